/*
 * Builds the spin machine's views and keeps them in step with its controller. make places reels,
 * buttons and pictures by the Layout chosen for the interface name; update then copies the
 * controller's state into them, loading a picture again only when its name has changed. pan slides
 * a strip to the place update has already given it, so update has to come first. Taps travel the
 * other way, through button actions that hold the controller weakly, so the view does not keep it
 * alive and a tap after it has gone does nothing.
 */
#include "board/SpinMachineView.h"

#include <cmath>

#include "board/SpinViewController.h"
#include "platform/layers/Animation.h"
#include "platform/ui/Touch.h"
#include "table/VUZLayer.h"

namespace {

// Each strip is 96 points wide; three of its 78-point rows show, the middle one on the pay line.
constexpr double kReelWidth = 96;
// With rows of 78 points this is 234, the figure behind the hold buttons' y in layoutFor: 12 + 234
// + 8 = 254 on the phone and 56 + 234 + 8 = 298 in the other layout.
constexpr double kWindowHeight = 3 * SpinViewController::kRowHeight;

std::shared_ptr<platform::View> pictureView(const platform::Rect& frame, const std::string& picture) {
    auto view = platform::View::make(frame);
    view->layer()->setContents(GetCGImageNamed(picture));
    view->setUserInteractionEnabled(false);
    return view;
}

std::string stripFile(const std::string& strip) {
    return strip + ".png";
}

}  // namespace

void SpinMachineButton::touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent&) {
    if (touches.empty() || !enabled || isHidden() || !action)
        return;
    // The action runs on release and just when the finger is still inside, so sliding off the
    // button cancels the tap.
    if (pointInside(touches.front()->locationInView(this))) {
        auto run = action;  // the action may close the machine and drop this button
        run();
    }
}

SpinMachineView::Layout SpinMachineView::layoutFor(const std::string& interfaceFile) {
    Layout l;
    if (interfaceFile == kPhoneInterface) {
        // Landscape phone: reels on the left, the controls in a column on the right.
        l.size = {460, 300};
        // Reels stand side by side at x 12, 108 and 204 and end at 300, which leaves 16 points
        // before the control column at 316. An 80-point hold button is centred under its 96-point
        // reel by starting 8 points in. The pay table takes the same rectangle as the three reels
        // together.
        for (int i = 0; i < 3; ++i) {
            l.reels[static_cast<size_t>(i)] = {12 + kReelWidth * i, 12, kReelWidth, kWindowHeight};
            l.holds[static_cast<size_t>(i)] = {20 + kReelWidth * i, 254, 80, 36};
        }
        l.payTable = {12, 12, 3 * kReelWidth, kWindowHeight};
        l.close = {420, 8, 32, 32};
        l.returnPicture = {316, 48, 136, 36};
        l.multiplier = {316, 100, 136, 30};
        l.spin = {316, 150, 136, 57};
        return l;
    }
    // Any name other than kPhoneInterface gets this upright layout.
    l.size = {320, 500};
    for (int i = 0; i < 3; ++i) {
        l.reels[static_cast<size_t>(i)] = {16 + kReelWidth * i, 56, kReelWidth, kWindowHeight};
        l.holds[static_cast<size_t>(i)] = {24 + kReelWidth * i, 298, 80, 36};
    }
    l.payTable = {16, 56, 3 * kReelWidth, kWindowHeight};
    l.close = {280, 8, 32, 32};
    l.returnPicture = {16, 8, 200, 36};
    l.multiplier = {220, 12, 56, 28};
    l.spin = {40, 352, 240, 100};
    return l;
}

std::shared_ptr<SpinMachineView> SpinMachineView::make(const std::string& interfaceFile,
                                                       std::weak_ptr<SpinViewController> controller) {
    auto v = std::make_shared<SpinMachineView>();
    const Layout l = layoutFor(interfaceFile);
    v->layout_ = l;
    v->setFrame({0, 0, l.size.width, l.size.height});
    auto* layer = v->layer().get();
    layer->setBackgroundColor(platform::Color{0.36, 0.04, 0.06, 1});
    layer->setCornerRadius(14);
    layer->setBorderWidth(3);
    layer->setBorderColor(platform::Color{0.93, 0.74, 0.25, 1});

    for (int i = 0; i < 3; ++i) {
        const auto at = static_cast<size_t>(i);
        auto window = platform::View::make(l.reels[at]);
        // The strip is taller than its window and is moved behind it; without the mask the rows
        // above and below would show.
        window->layer()->setMasksToBounds(true);
        window->layer()->setBackgroundColor(platform::Color{0.97, 0.96, 0.92, 1});
        window->setUserInteractionEnabled(false);
        // A starting size only; update gives the strip the size of its picture.
        auto strip = platform::View::make({0, 0, kReelWidth, kWindowHeight});
        window->addSubview(strip);
        v->addSubview(window);
        v->scrollBars_[at] = window;
        v->bars_[at] = strip;

        auto hold = std::make_shared<SpinMachineButton>();
        hold->setFrame(l.holds[at]);
        // The tag counts from 1, while the controller's hold takes the reel index from 0.
        hold->tag = i + 1;
        hold->action = [controller, i] {
            if (auto c = controller.lock())
                c->hold(i);
        };
        v->addSubview(hold);
        v->holdButtons_[at] = hold;
    }
    // The pay line across the middle row of the reels.
    auto line = platform::Layer::make();
    const auto& first = l.reels[0];
    // In the phone layout the line's y is 12 + 117 - 1 = 128, so its 2 points straddle the
    // window's middle at 129. It sticks out 4 points on both sides of the reels.
    line->setFrame({first.origin.x - 4, first.origin.y + kWindowHeight / 2 - 1, 3 * kReelWidth + 8, 2});
    line->setBackgroundColor(platform::Color{0.9, 0.1, 0.1, 0.8});
    layer->addSublayer(line);

    v->spinScores_ = pictureView(l.payTable, "spin_scores.png");
    v->addSubview(v->spinScores_);
    v->returnPicture_ = pictureView(l.returnPicture, "spin_return.png");
    v->addSubview(v->returnPicture_);
    v->spinMultiply_ = platform::View::make(l.multiplier);
    v->spinMultiply_->setUserInteractionEnabled(false);
    v->multiplierText_ = VUZTextLayer::textLayerInSuperlayer(v->spinMultiply_->layer(), "", 22.0, 0);
    v->multiplierText_->setFrame({0, 0, l.multiplier.size.width, l.multiplier.size.height});
    v->multiplierText_->setAlignmentMode("center");
    v->multiplierText_->setForegroundColor(platform::Color{1, 0.85, 0.3, 1});
    v->addSubview(v->spinMultiply_);

    v->spinButton_ = std::make_shared<SpinMachineButton>();
    v->spinButton_->setFrame(l.spin);
    // The button state is read at the time of the tap, so spin receives the current tag and not
    // the one from when the view was made.
    v->spinButton_->action = [controller] {
        if (auto c = controller.lock())
            c->spin(c->spinButton());
    };
    v->addSubview(v->spinButton_);
    v->closeButton_ = std::make_shared<SpinMachineButton>();
    v->closeButton_->setFrame(l.close);
    v->closeButton_->tag = SpinViewController::kCloseTag;
    v->closeButton_->imageName = "ip_close.png";
    v->closeButton_->layer()->setContents(GetCGImageNamed("ip_close.png"));
    v->closeButton_->action = [controller] {
        // Closing goes through the same spin call, told apart by the tag.
        SpinViewController::Button close;
        close.tag = SpinViewController::kCloseTag;
        if (auto c = controller.lock())
            c->spin(close);
    };
    v->addSubview(v->closeButton_);
    return v;
}

void SpinMachineView::update(const SpinViewController& machine) {
    for (int i = 0; i < 3; ++i) {
        const auto at = static_cast<size_t>(i);
        const auto& reel = machine.reel(i);
        auto& strip = bars_[at];
        if (stripShown_[at] != reel.strip) {
            stripShown_[at] = reel.strip;
            strip->layer()->setContents(GetCGImageNamed(stripFile(reel.strip)));
        }
        // The image view takes its picture's size; the content offset moves it up in the window.
        const auto& picture = strip->layer()->contents();
        const platform::Size size = picture ? picture.size() : platform::Size{kReelWidth, kWindowHeight};
        offsets_[at] = reel.offset;
        // An offset of 156 is two rows of 78, so the strip starts at y -156 and rows 2, 3 and 4,
        // counted from 0, fill the window with row 3 on the pay line.
        strip->setFrame({0, -reel.offset, size.width, size.height});

        const auto& state = machine.holdButton(i);
        auto& hold = holdButtons_[at];
        hold->setHidden(state.hidden);
        hold->enabled = state.enabled;
        const std::string picture2 = state.selected ? "spin_held.png" : "spin_hold.png";
        if (hold->imageName != picture2) {
            hold->imageName = picture2;
            hold->layer()->setContents(GetCGImageNamed(picture2));
        }
    }
    const auto& spin = machine.spinButton();
    spinButton_->enabled = spin.enabled;
    // A disabled button looks it, as a system button would (the "no spins" picture is grey).
    spinButton_->layer()->setOpacity(spin.enabled || spin.image == "spin_off.png" ? 1.0 : 0.5);
    spinButton_->tag = spin.tag;
    if (spinButton_->imageName != spin.image) {
        spinButton_->imageName = spin.image;
        spinButton_->layer()->setContents(GetCGImageNamed(spin.image));
    }
    spinScores_->setHidden(machine.payTableHidden());
    returnPicture_->setHidden(machine.returnHidden());
    spinMultiply_->setHidden(machine.multiplierHidden());
    if (multiplierText_->string() != machine.multiplierText())
        multiplierText_->setString(machine.multiplierText());
}

void SpinMachineView::pan(int reel, double from, double to, double seconds) {
    // A bad index or a duration of zero or less adds no animation; the strip simply stands where
    // update put it.
    if (reel < 0 || reel > 2 || seconds <= 0)
        return;
    auto& strip = bars_[static_cast<size_t>(reel)];
    const platform::Point end = strip->layer()->position();
    auto slide = platform::BasicAnimation::make("position");
    // A strip's y is its negative offset, so the start lies to - from below the end. From offset 0
    // to 156 the slide starts 156 points lower, where the strip stood at offset 0, and moves up.
    // As the layer's own position is already the end, nothing jumps when the animation is over.
    slide->setFromValue(platform::Point{end.x, end.y + to - from});
    slide->setToValue(end);
    slide->setDuration(seconds);
    slide->setTimingFunction(platform::TimingFunction::EaseOut);
    strip->layer()->addAnimation(*slide, "pan");
}
