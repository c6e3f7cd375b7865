/*
 * Forwards alert calls to whichever presenter the variant holds, an action sheet or a block alert.
 * The show and button methods ask for a sheet first and otherwise go through blockAlertView(). The
 * overloads without an index pass -1 to the indexed ones, where the branching is done. An empty
 * pointer on either side makes a call do nothing.
 */
#include "board/UniversalAlert.h"

std::shared_ptr<BlockAlertUniversal> BlockAlertUniversal::alertWithTitle(std::optional<std::string> title,
                                                                         std::optional<std::string> message,
                                                                         const platform::Image& image) {
    // Whatever the device, the wrapper holds a block alert.
    return std::make_shared<BlockAlertUniversal>(
        BlockAlertView::alertWithTitle(std::move(title), std::move(message), image));
}

// Null has two causes here: the variant holds a sheet, or it holds an alert pointer that is itself
// empty. Callers need only the one test.
std::shared_ptr<BlockAlertView> BlockAlertUniversal::blockAlertView() const {
    auto* alert = std::get_if<std::shared_ptr<BlockAlertView>>(&blockAlert_);
    return alert ? *alert : nullptr;
}

void BlockAlertUniversal::showInView() {
    if (auto* sheet = std::get_if<std::shared_ptr<BlockActionSheet>>(&blockAlert_)) {
        // Holding the sheet alternative does not mean there is a sheet: get_if succeeds for an
        // empty pointer too, hence this second test.
        if (*sheet)
            (*sheet)->showInView();
    } else if (auto alert = blockAlertView()) {
        alert->show();
    }
}

void BlockAlertUniversal::setCancelButtonWithTitle(const std::string& title, Handler block) {
    setCancelButtonWithTitle(title, -1, std::move(block));
}

void BlockAlertUniversal::setDestructiveButtonWithTitle(const std::string& title, Handler block) {
    setDestructiveButtonWithTitle(title, -1, std::move(block));
}

void BlockAlertUniversal::addButtonWithTitle(const std::string& title, Handler block) {
    addButtonWithTitle(title, -1, std::move(block));
}

void BlockAlertUniversal::setCancelButtonWithTitle(const std::string& title, int, Handler block) {
    // The cancel button always goes last on a sheet too: the index is dropped.
    if (auto* sheet = std::get_if<std::shared_ptr<BlockActionSheet>>(&blockAlert_)) {
        if (*sheet)
            (*sheet)->setCancelButtonWithTitle(title, std::move(block));
    } else if (auto alert = blockAlertView()) {
        alert->setCancelButtonWithTitle(title, std::move(block));
    }
}

// The sheet takes the handler before the index, the reverse of this signature. Only one branch
// runs, so the handler is moved at most once.
void BlockAlertUniversal::setDestructiveButtonWithTitle(const std::string& title, int index, Handler block) {
    if (auto* sheet = std::get_if<std::shared_ptr<BlockActionSheet>>(&blockAlert_)) {
        if (*sheet)
            (*sheet)->setDestructiveButtonWithTitle(title, std::move(block), index);
    } else if (auto alert = blockAlertView()) {
        alert->setDestructiveButtonWithTitle(title, std::move(block));
    }
}

void BlockAlertUniversal::addButtonWithTitle(const std::string& title, int index, Handler block) {
    if (auto* sheet = std::get_if<std::shared_ptr<BlockActionSheet>>(&blockAlert_)) {
        if (*sheet)
            (*sheet)->addButtonWithTitle(title, std::move(block), index);
    } else if (auto alert = blockAlertView()) {
        alert->addButtonWithTitle(title, std::move(block));
    }
}

// On a sheet the player and the handler are simply released on return, and the handler never runs.
void BlockAlertUniversal::addVideo(std::shared_ptr<MoviePlayer> player, Handler block) {
    if (auto alert = blockAlertView())
        alert->addVideo(std::move(player), std::move(block));
}
