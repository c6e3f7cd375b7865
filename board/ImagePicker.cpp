#include "board/ImagePicker.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/CustomImages.h"
#include "board/SaveOnMain.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveQueue.h"
#include "table/BoardUIView.h"

namespace {

std::shared_ptr<ImagePicker>& sharedSlot() {
    static std::shared_ptr<ImagePicker> picker;
    return picker;
}

// A path typed or given on the command line can be long, but not unboundedly so.
constexpr long kMaxPathLength = 4096;

void deliverLater(ImagePicker::Completion done, ImagePicker::Pick pick) {
    platform::RunLoop::main().dispatchAsync(
        [done = std::move(done), pick = std::move(pick)]() mutable { done(std::move(pick)); });
}

// Reads the picture on the run loop's worker thread, so a large or slow file never stalls the
// window; the pick arrives on the main thread once it is read. Memory running out while it is read
// refuses the picture: the exception must not leave the worker, which would end the program.
void loadLater(std::string path, bool cardBack, ImagePicker::Reader reader, ImagePicker::Completion done) {
    platform::RunLoop::main().runInBackground([path = std::move(path), cardBack, reader = std::move(reader),
                                               done = std::move(done)]() mutable -> std::function<void()> {
        ImagePicker::Pick pick;
        try {
            pick = reader(path, cardBack);
        } catch (const std::bad_alloc&) {
            pick = {std::nullopt, platform::printableName(path) + " is too large to read in the memory left"};
        }
        return [done = std::move(done), pick = std::move(pick)]() mutable { done(std::move(pick)); };
    });
}

}  // namespace

std::shared_ptr<ImagePicker> ImagePicker::shared() {
    if (!sharedSlot())
        sharedSlot() = std::make_shared<PathImagePicker>();
    return sharedSlot();
}

void ImagePicker::setShared(std::shared_ptr<ImagePicker> picker) {
    sharedSlot() = std::move(picker);
}

ImagePicker::Pick ImagePicker::readPicture(const std::string& path, bool cardBack) {
    std::error_code ec;
    if (path.empty())
        return {};
    const std::string shown = platform::printableName(path);
    if (!std::filesystem::is_regular_file(path, ec))
        return {std::nullopt, shown + " is not a picture file"};
    std::string refusal;
    auto image = platform::Image::loadFitting(path, CustomImageTarget(cardBack), 1, &refusal);
    if (!image || !*image)
        return {std::nullopt, shown + " is not a picture that can be used (" + refusal + ")"};
    return {std::move(*image), {}};
}

bool PathImagePicker::present(bool editing, Completion done) {
    if (!done)
        return false;
    if (paths_.empty()) {
        deliverLater(std::move(done), {});
        return true;
    }
    loadLater(std::move(paths_.front()), editing, reader_, std::move(done));
    paths_.pop_front();
    return true;
}

bool PromptImagePicker::present(bool editing, Completion done) {
    BoardController* board = BoardController::instance();
    if (!done || !board)
        return false;
    auto prompt = BlockTextPromptAlertView::promptWithTitle(editing ? "Card back" : "Wallpaper",
                                                            "Type the path of a PNG or JPEG picture.");
    prompt->maxLength = kMaxPathLength;
    // One completion, whichever way the prompt leaves.
    auto once = std::make_shared<Completion>(std::move(done));
    auto finish = [once](Pick pick) {
        if (!*once)
            return;
        auto callback = std::move(*once);
        *once = nullptr;
        callback(std::move(pick));
    };
    std::weak_ptr<BlockTextPromptAlertView> weakPrompt = prompt;
    std::weak_ptr<BoardController> weakBoard = board->weak_from_this();
    prompt->setCancelButtonWithTitle("Cancel", [weakBoard, finish] {
        if (auto b = weakBoard.lock())
            b->setAlert(nullptr);
        finish({});
    });
    prompt->addButtonWithTitle("Open", [weakBoard, weakPrompt, finish, editing] {
        std::string path;
        if (auto p = weakPrompt.lock(); p && p->textField())
            path = p->textField()->text;
        if (auto b = weakBoard.lock())
            b->setAlert(nullptr);
        loadLater(path, editing, readPicture, finish);
    });
    board->presentAlert(prompt);
    return true;
}

bool PickCustomImage(BoardController& board, bool cardBack) {
    auto picker = ImagePicker::shared();
    if (!picker)
        return false;
    // The wallpaper choice may already read "custom" by the time the pick arrives; what was shown
    // before is what a cancelled or failed pick goes back to.
    const int previousWallpaper = board.wallpaperChoice();
    std::weak_ptr<BoardController> weak = board.weak_from_this();
    return picker->present(cardBack, [weak, cardBack, previousWallpaper](ImagePicker::Pick pick) {
        if (auto b = weak.lock())
            CustomImagePicked(*b, cardBack, previousWallpaper, std::move(pick));
    });
}

void CustomImagePicked(BoardController& board, bool cardBack, int previousWallpaper, ImagePicker::Pick pick) {
    auto keepWallpaper = [&] {
        if (!cardBack && board.wallpaperChoice() != previousWallpaper)
            board.setWallpaperforChoice(previousWallpaper, {});
    };
    if (!pick.image) {
        // Nothing picked: the stored back or wallpaper stays as it is.
        if (!pick.error.empty())
            board.showFailureAlert(pick.error);
        keepWallpaper();
        return;
    }
    auto dir = platform::Paths::shared().documentsDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    auto bytes = EncodeCustomImage(*pick.image, cardBack, &error);
    if (!bytes) {
        board.showFailureAlert(error);
        keepWallpaper();
        return;
    }
    // Written on the save thread, after the saves asked before it; the main thread takes its report
    // on a later turn and shows the picture once it is stored (the stored file is what is shown).
    std::weak_ptr<BoardController> weak = board.weak_from_this();
    writeReportingOnMain(dir / (cardBack ? kCustomCardBackFile : kCustomWallpaperFile), std::move(*bytes),
                         [weak, cardBack, previousWallpaper](const platform::SaveReport& report) {
                             if (auto b = weak.lock())
                                 CustomImageStored(*b, cardBack, previousWallpaper, report);
                         });
}

void CustomImageStored(BoardController& board, bool cardBack, int previousWallpaper,
                       const platform::SaveReport& report) {
    if (report.outcome == platform::SaveOutcome::Replaced)
        return;  // a later pick of the same picture stands for it
    if (!report.written()) {
        platform::logLine("board", "the picked picture could not be stored: %s", report.error.c_str());
        board.showFailureAlert(
            "the picture could not be stored: " + CustomImageWriteFault(report.errorNumber) + ".");
        if (!cardBack && board.wallpaperChoice() != previousWallpaper)
            board.setWallpaperforChoice(previousWallpaper, {});
        return;
    }
    if (cardBack) {
        board.resetCustomImage();
        board.setCardBack(1);
        // Already on the custom back: the cards still show the new picture.
        if (auto* view = board.contentView())
            view->reloadCardBacks();
        return;
    }
    // The stored picture, not the one picked: that is fitted to the screen from the photo's own
    // size, where a layer's fill would stretch a reduced decode by the part of a pixel its last row
    // or column stands for; and it is what the next launch shows.
    board.stopMovie();
    board.showCustomWallpaper();
}
