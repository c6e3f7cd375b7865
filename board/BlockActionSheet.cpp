/*
 * Stacks button sheets on one shared dimming overlay and moves them in and out with delayed steps
 * on the main run loop. A sheet collects its buttons first; showing it lays them out from top to
 * bottom, hands the view to the overlay and schedules the rise. Dismissing cancels those steps,
 * runs the chosen handler and then takes the view off, at once or after a delay. The overlay lets
 * only its topmost view take touches and hides when the last one leaves. A sheet's view pointer is
 * null once it has left, which the later steps check.
 */
#include "board/BlockActionSheet.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "table/VUZLayer.h"

namespace {

// Returns a reference to the slot itself, so resetShared can empty it and a leaving sheet can look
// for an overlay without creating one.
std::shared_ptr<BlockBackground>& sharedOverlay() {
    static std::shared_ptr<BlockBackground> overlay;
    return overlay;
}

void shiftCenter(platform::View& v, double dx, double dy) {
    auto c = v.center();
    v.setCenter({c.x + dx, c.y + dy});
}

}  // namespace

// ---- Overlay window ---------------------------------------------------------------------------------

BlockBackground::BlockBackground() {
    setHidden(true);
    layer()->setBackgroundColor(platform::Color{0.1, 0.1, 0.1, 0.7});
}

std::shared_ptr<BlockBackground> BlockBackground::sharedInstance() {
    auto& overlay = sharedOverlay();
    if (!overlay) {
        overlay = std::make_shared<BlockBackground>();
        // Called after construction because attaching needs sharedSelf, which a constructor cannot
        // supply. Without a host the overlay stays unattached, and addToMainWindow tries again.
        overlay->setRotation();
    }
    return overlay;
}

void BlockBackground::resetShared() {
    if (auto& overlay = sharedOverlay()) {
        overlay->removeFromSuperview();
        overlay.reset();
    }
}

void BlockBackground::setRotation() {
    auto host = BlockAlertView::host();
    if (!host)
        return;
    // The frame is refitted on every call, while the attaching below happens only when the overlay
    // has no superview.
    setFrame(host->alertBoardFrame());
    if (superview())
        return;
    // The top of the host's view tree stands for the application's window.
    auto root = host->alertRootView();
    if (!root)
        return;
    platform::View* top = root.get();
    while (top->superview())
        top = top->superview();
    if (auto shared = top->sharedSelf())
        shared->addSubview(sharedSelf());
}

std::vector<std::shared_ptr<platform::View>> BlockBackground::stacked() const {
    return subviews();
}

void BlockBackground::addToMainWindow(const std::shared_ptr<platform::View>& view) {
    setRotation();
    // A view that is already stacked is left as it is, so adding it twice changes nothing.
    if (!view || view->superview() == this)
        return;
    if (isHidden()) {
        // Coming out of hiding, the overlay starts fully transparent; the sheet's first step sets
        // it to 1. If another sheet is already up, the current opacity is kept.
        setAlpha(0);
        setHidden(false);
        setUserInteractionEnabled(true);
    }
    if (superview())  // on top of everything the window shows
        superview()->sharedSelf()->addSubview(sharedSelf());
    // Only the newest view takes touches. This must come before addSubview, while back() is still
    // the previous top; removeView gives that view its touches back.
    if (!subviews().empty())
        subviews().back()->setUserInteractionEnabled(false);
    addSubview(view);
}

void BlockBackground::reduceAlphaIfEmpty() {
    // Called while the leaving view is still stacked, so a count of 1 means nothing will remain.
    // With two sheets up the overlay stays dark for the one underneath.
    if (subviews().size() == 1) {
        setAlpha(0);
        setUserInteractionEnabled(false);
    }
}

void BlockBackground::removeView(const std::shared_ptr<platform::View>& view) {
    if (!view || view->superview() != this)
        return;
    view->removeFromSuperview();
    if (!subviews().empty()) {
        subviews().back()->setUserInteractionEnabled(true);
    } else {
        setHidden(true);
        setUserInteractionEnabled(false);
    }
}

// ---- Action sheet -----------------------------------------------------------------------------------

std::shared_ptr<BlockActionSheet> BlockActionSheet::sheetWithTitle(std::optional<std::string> title,
                                                                   const platform::Image& image) {
    return std::make_shared<BlockActionSheet>(std::move(title), image);
}

BlockActionSheet::BlockActionSheet(std::optional<std::string> title, const platform::Image& image)
    : title_(std::move(title)) {
    if (image)
        image_ = MakeRoundedImage(image, false, 8, 512, 100);
    view_ = platform::View::make(BlockBackground::sharedInstance()->bounds());
}

BlockActionSheet::~BlockActionSheet() {
    removeFromOverlay();
}

void BlockActionSheet::addButtonWithTitle(const std::string& title, const std::string& color, Handler block,
                                          int index) {
    Entry entry{std::move(block), title, color};
    // An entry's position here becomes its button's tag in showInView, and a press looks the
    // handler up by that position. Buttons therefore belong in the list before the sheet is shown.
    if (index < 0 || index >= static_cast<int>(blocks_.size()))
        blocks_.push_back(std::move(entry));
    else
        blocks_.insert(blocks_.begin() + index, std::move(entry));
}

// height_ serves as the running y position. With no picture or title and two buttons, it starts at
// 15, the buttons go to 15 and 70, it ends at 125 and the panel is 135 high.
void BlockActionSheet::showInView() {
    if (!view_)
        return;
    auto overlay = BlockBackground::sharedInstance();
    overlay->setRotation();
    view_->setFrame({0, view_->frame().origin.y, overlay->bounds().size.width, view_->frame().size.height});
    const double w = view_->frame().size.width;
    if (image_) {
        auto picture = platform::View::make({10, 0, w - 20, image_.size().height});
        picture->layer()->setContents(image_);
        picture->layer()->setContentsGravity("resizeAspect");
        view_->addSubview(picture);
        // The picture sits at y 0, so the position becomes 15 + its height - 10: whatever follows
        // starts 5 points below it.
        height_ += image_.size().height - 10;
    }
    if (title_) {
        double th = BlockAlertView::measureHeight(*title_, false, 18, w - 20);
        auto label = std::make_shared<AlertText>();
        label->text = *title_;
        label->setFrame({10, height_, w - 20, th});
        view_->addSubview(label);
        height_ += th + 5;
    }
    // The sheet owns the view, which holds the buttons and their actions. A strong pointer in an
    // action would close that ring and keep the sheet alive.
    std::weak_ptr<BlockActionSheet> weak = weak_from_this();
    for (size_t i = 0; i < blocks_.size(); ++i) {
        auto button = std::make_shared<AlertButton>();
        button->title = blocks_[i].title;
        button->imageName = "action-" + blocks_[i].color + "-button.png";
        button->tag = static_cast<int>(i) + 1;
        button->action = [weak](AlertButton& b) {
            if (auto self = weak.lock())
                self->buttonClicked(b.tag);
        };
        button->setFrame({10, height_, w - 20, 45});
        view_->addSubview(button);
        height_ += 55;
    }
    // Made last because it needs the final height, then inserted at index 0 so that it lies behind
    // the buttons.
    auto background = platform::View::make({0, 0, w, height_ + 10});
    background->setUserInteractionEnabled(false);
    if (auto panel = GetCGImageNamed("action-sheet-panel.png"))
        background->layer()->setContents(panel);
    view_->insertSubview(background, 0);
    overlay->addToMainWindow(view_);
    const double overlayHeight = overlay->bounds().size.height;
    // With an overlay 768 high and height_ 125, the top starts at 446.5 and the centre at 514.
    // Rising 135 brings the centre to 379, and settling 10 leaves it at 389, against a middle of
    // 384.
    view_->setFrame({0, overlayHeight / 2 + height_ / 2, w, height_ + 10});
    // Rise in 0.4 s while the overlay fades in, then settle 10 points down (0.1 s); the sheet rests
    // with its centre 5 points below the middle of the overlay. Values change as each step ends.
    auto self = shared_from_this();
    platform::RunLoop::main().perform(self, "sheetIn", {}, 0.4, [this] {
        if (!view_)
            return;
        BlockBackground::sharedInstance()->setAlpha(1);
        shiftCenter(*view_, 0, -(height_ + 10));
        platform::RunLoop::main().perform(shared_from_this(), "sheetSettle", {}, 0.1, [this] {
            if (view_)
                shiftCenter(*view_, 0, 10);
        });
    });
}

void BlockActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    auto keep = shared_from_this();  // the handler may drop the caller's last reference
    auto& loop = platform::RunLoop::main();
    // Entry steps still waiting are dropped, or they would move the view while it is leaving.
    loop.cancelPerforms(this, "sheetIn", {});
    loop.cancelPerforms(this, "sheetSettle", {});
    // An index outside the list runs no handler but still dismisses the sheet.
    if (index >= 0 && index < static_cast<int>(blocks_.size()) && blocks_[index].handler)
        blocks_[index].handler();
    // view_ is tested after the handler because the handler may itself have taken the sheet down.
    if (!animated || !view_) {
        removeFromOverlay();
        return;
    }
    loop.perform(keep, "sheetOut", {}, 0.4, [this] {
        if (view_) {
            shiftCenter(*view_, 0, view_->frame().size.height);
            // Has to run before removeFromOverlay, since it counts the leaving view.
            BlockBackground::sharedInstance()->reduceAlphaIfEmpty();
        }
        removeFromOverlay();
    });
}

// Clearing view_ makes a second call harmless, so the destructor can call this after a normal
// dismissal. The direct removeFromSuperview covers a view that the current overlay does not hold,
// as after resetShared.
void BlockActionSheet::removeFromOverlay() {
    if (!view_)
        return;
    if (auto& overlay = sharedOverlay())
        overlay->removeView(view_);
    view_->removeFromSuperview();
    view_.reset();
}
