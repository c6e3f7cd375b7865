// SpinViewController: the daily bonus slot machine of the poker tables (three reels, holds, up to
// three spins a round, three equal symbols on the pay line pay poker money).
// Builds on platform/foundation (run loop timers and delayed performs) and table (RandomIntBetween).
// Main thread only. The machine holds its controller weakly; closing it cancels every pending tick
// and delayed step, so nothing runs on a removed machine.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace platform {
class Timer;
}
class SpinMachineView;

// What the machine needs of its owner (the board controller).
class SpinMachineController {
  public:
    virtual ~SpinMachineController() = default;
    // 0 for a lost round, the payout for a win; credits the money and uses up one daily spin.
    virtual void setDailyWin(int amount) = 0;
    virtual int getDailySpinTotal() = 0;
    virtual void removeSlotMachine() = 0;
    virtual void playTitle(const std::string& title) = 0;
};

class SpinViewController : public std::enable_shared_from_this<SpinViewController> {
  public:
    static constexpr int kCloseTag = 9999;
    static constexpr double kRowHeight = 78;
    static constexpr int kMaxOffset = 560;

    // The state of a button outlet: the machine's interface is drawn from these.
    struct Button {
        int tag = 0;
        bool hidden = false;
        bool enabled = true;
        bool selected = false;
        std::string image;
    };
    // A reel: the scroll view's vertical content offset and the strip it shows.
    struct Reel {
        double offset = 0;
        std::string strip;  // "b0" clear, "b0a" blurred
        bool turning = false;
    };

    static std::shared_ptr<SpinViewController> make();

    void setController(std::weak_ptr<SpinMachineController> controller) {
        controller_ = std::move(controller);
    }
    // Values below 2 store 1.
    void setSpinMultiplier(int multiplier);
    int spinMultiplier() const { return spinm_; }

    void viewDidLoad();
    // Builds the machine's views from an interface file ("SpinViewController" on a tablet,
    // "SpinViewControllerPhone" on a phone); from then on they show every change.
    void loadView(const std::string& interfaceFile);
    const std::shared_ptr<SpinMachineView>& view() const { return view_; }
    // Action of the spin button and of the close button (tag 9999).
    void spin(const Button& sender);
    void spin() { spin(spinButton_); }
    void close();
    // index 0..2
    void hold(int index);

    // Steps of a spin, public for the timer and the delayed performs.
    void spinningTimer();
    void stopBlurring(int reel);
    void stopBlurring0() { stopBlurring(0); }
    void stopBlurring1() { stopBlurring(1); }
    void stopBlurring2() { stopBlurring(2); }
    void unhideShortPicker();
    void finalizeBar(int reel);
    bool checkFowWin();

    // The pay-line row of a reel at a content offset, and the symbol of that row on a reel.
    static int rowForOffset(double offset);
    static int symbolAt(int reel, int row);
    // Payout before the multiplier for a symbol, 0 for none.
    static int payoutForSymbol(int symbol);

    bool isSpinning() const { return isSpinning_; }
    int numSpins() const { return numSpins_; }
    const Reel& reel(int i) const { return reels_[i]; }
    // Tests and restores: place a reel at an offset.
    void setReelOffset(int i, double offset) { reels_[i].offset = offset; }
    const Button& spinButton() const { return spinButton_; }
    const Button& holdButton(int i) const { return holdButtons_[i]; }
    bool payTableHidden() const { return payTableHidden_; }
    bool returnHidden() const { return returnHidden_; }
    bool multiplierHidden() const { return multiplierHidden_; }
    const std::string& multiplierText() const { return multiplierText_; }
    bool closed() const { return closed_; }

  private:
    void changed();
    void endRound();
    void play(const std::string& title);
    void after(const char* selector, double delay, void (SpinViewController::*step)());

    std::weak_ptr<SpinMachineController> controller_;
    bool isSpinning_ = false;
    int numSpins_ = 0;
    int spinm_ = 1;
    std::shared_ptr<platform::Timer> spinTimer_;
    std::array<Reel, 3> reels_{};
    std::array<Button, 3> holdButtons_{};
    Button spinButton_;
    bool payTableHidden_ = false;
    bool returnHidden_ = false;
    bool multiplierHidden_ = true;
    std::string multiplierText_;
    bool closed_ = false;
    std::shared_ptr<SpinMachineView> view_;
};
