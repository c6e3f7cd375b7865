// SpinMachineView: the daily slot machine on screen, the views its interface file lays out (the
// tablet's "SpinViewController", 320 x 500, shown in a popover; the phone's
// "SpinViewControllerPhone", 460 x 300, shown centred on the table): three reel windows whose strip
// pictures scroll to the reels' content offsets, a hold button under each reel, the spin and close
// buttons, the return picture, the pay-table picture and the multiplier label. It draws what the
// SpinViewController holds and hands the taps back to it. Builds on platform/ui and the table's
// bundle pictures. Main thread only; points, y down.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

class SpinViewController;
class VUZTextLayer;

// A picture button of the machine: a touch that ends inside runs its action when enabled.
class SpinMachineButton : public platform::View {
  public:
    int tag = 0;
    bool enabled = true;
    std::string imageName;
    std::function<void()> action;
    void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override {}
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
};

class SpinMachineView : public platform::View {
  public:
    static constexpr const char* kTabletInterface = "SpinViewController";
    static constexpr const char* kPhoneInterface = "SpinViewControllerPhone";

    // Where the outlets sit in an interface (view space of the machine).
    struct Layout {
        platform::Size size;
        std::array<platform::Rect, 3> reels;  // the windows (scroll views); three rows show
        std::array<platform::Rect, 3> holds;
        platform::Rect spin, close, returnPicture, payTable, multiplier;
    };
    // The tablet layout for any name but the phone's.
    static Layout layoutFor(const std::string& interfaceFile);

    // Loads the interface and its six strip pictures; taps go to the controller.
    static std::shared_ptr<SpinMachineView> make(const std::string& interfaceFile,
                                                 std::weak_ptr<SpinViewController> controller);

    // Shows the controller's state: strips and offsets, buttons, pictures and label.
    void update(const SpinViewController& machine);
    // The settling reel's "pan": from offset `from` to the model offset over `seconds`.
    void pan(int reel, double from, double to, double seconds);

    const Layout& layout() const { return layout_; }
    const std::shared_ptr<platform::View>& scrollBar(int i) const {
        return scrollBars_[static_cast<size_t>(i)];
    }
    const std::shared_ptr<platform::View>& bar(int i) const { return bars_[static_cast<size_t>(i)]; }
    const std::shared_ptr<SpinMachineButton>& holdButton(int i) const {
        return holdButtons_[static_cast<size_t>(i)];
    }
    const std::shared_ptr<SpinMachineButton>& spinButton() const { return spinButton_; }
    const std::shared_ptr<SpinMachineButton>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::View>& returnPicture() const { return returnPicture_; }
    const std::shared_ptr<platform::View>& spinScores() const { return spinScores_; }
    const std::shared_ptr<platform::View>& spinMultiply() const { return spinMultiply_; }
    // The strip picture a reel shows ("b0" clear, "b0a" blurred).
    const std::string& stripShown(int i) const { return stripShown_[static_cast<size_t>(i)]; }

  private:
    Layout layout_;
    std::array<std::shared_ptr<platform::View>, 3> scrollBars_, bars_;
    std::array<std::shared_ptr<SpinMachineButton>, 3> holdButtons_;
    std::shared_ptr<SpinMachineButton> spinButton_, closeButton_;
    std::shared_ptr<platform::View> returnPicture_, spinScores_, spinMultiply_;
    std::shared_ptr<VUZTextLayer> multiplierText_;
    std::array<std::string, 3> stripShown_;
    std::array<double, 3> offsets_{};
};
