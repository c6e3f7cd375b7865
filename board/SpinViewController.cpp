/*
 * Runs rounds of a three-reel slot machine as timed steps on the main run loop. spin() starts a
 * 0.05 s timer that scatters the offsets of the free reels, and schedules the three stops and the
 * evaluation. Each stop fixes one free reel's final offset, and checkFowWin() turns the three
 * offsets into symbols and a payout. numSpins_ carries the round along: it counts the spins made,
 * and a value of 3 also blocks further spins once no daily spin is left. State lives in plain
 * structs, which changed() has the view redraw.
 */
#include "board/SpinViewController.h"

#include <cmath>
#include <cstdio>

#include "board/SpinMachineView.h"
#include "platform/foundation/RunLoop.h"
#include "table/Bit.h"

namespace {

// Indexed [reel][row]. Each reel holds the symbols 0 to 4 once, in its own order, and the values
// also index kPays, so a new symbol needs an entry there too.
constexpr int kSymbols[3][5] = {{0, 1, 2, 3, 4}, {1, 0, 3, 4, 2}, {3, 0, 2, 4, 1}};

struct Pay {
    int payout;
    const char* sound;
    const char* coins;
};
// The position is the symbol number: three 1s pay the most, 200, and three 4s the least, 25.
constexpr Pay kPays[5] = {{150, "Win2", "Coins Medium"},
                          {200, "Win1", "Coins Large"},
                          {50, "Win3", "Coins Small"},
                          {100, "Win2", "Coins Medium"},
                          {25, "Win3", "Coins Small"}};

}  // namespace

// view_ is still null when viewDidLoad() runs, so its changed() draws nothing; the first drawing
// comes with loadView().
std::shared_ptr<SpinViewController> SpinViewController::make() {
    auto machine = std::make_shared<SpinViewController>();
    machine->viewDidLoad();
    return machine;
}

void SpinViewController::setSpinMultiplier(int multiplier) {
    spinm_ = multiplier < 2 ? 1 : multiplier;
    multiplierText_ = std::to_string(spinm_) + "x";
    changed();
}

void SpinViewController::loadView(const std::string& interfaceFile) {
    // weak_from_this() gives a usable pointer only while a shared_ptr owns the machine, as make()
    // arranges.
    view_ = SpinMachineView::make(interfaceFile, weak_from_this());
    changed();
}

void SpinViewController::changed() {
    if (view_)
        view_->update(*this);
}

void SpinViewController::viewDidLoad() {
    isSpinning_ = false;
    for (int i = 0; i < 3; ++i) {
        holdButtons_[i] = Button{i + 1, true, true, false, {}};
        reels_[i].strip = "b" + std::to_string(i);
        reels_[i].turning = false;
    }
    spinButton_ = Button{0, false, true, false, "spin_on.png"};
    payTableHidden_ = false;
    multiplierHidden_ = true;
    multiplierText_ = std::to_string(spinm_) + "x";
    returnHidden_ = false;
    numSpins_ = 0;
    changed();
}

int SpinViewController::rowForOffset(double offset) {
    // Offset 0 has row 1 on the pay line, the middle of the three visible rows. Offset 156 gives
    // 156 / 78 + 1 = row 3, and 312 gives 5 % 5 = row 0, as the strip repeats every five rows (390
    // units). A negative remainder is lifted back into 0 to 4.
    int row = static_cast<int>(offset / kRowHeight + 1) % 5;
    return row < 0 ? row + 5 : row;
}

int SpinViewController::symbolAt(int reel, int row) {
    if (reel < 0 || reel > 2 || row < 0 || row > 4)
        return -1;
    return kSymbols[reel][row];
}

int SpinViewController::payoutForSymbol(int symbol) {
    return symbol >= 0 && symbol < 5 ? kPays[symbol].payout : 0;
}

void SpinViewController::play(const std::string& title) {
    if (auto c = controller_.lock())
        c->playTitle(title);
}

void SpinViewController::after(const char* selector, double delay, void (SpinViewController::*step)()) {
    std::weak_ptr<SpinViewController> weak = weak_from_this();
    // The perform is registered with this object as its target, which is what lets
    // cancelAllPerforms(this) in close() find it.
    platform::RunLoop::main().perform(shared_from_this(), selector, {}, delay, [weak, step] {
        if (auto self = weak.lock())
            (self.get()->*step)();
    });
}

void SpinViewController::close() {
    // Closing mid-spin must leave nothing scheduled against the removed machine.
    closed_ = true;
    if (spinTimer_)
        spinTimer_->invalidate();
    spinTimer_.reset();
    platform::RunLoop::main().cancelAllPerforms(this);
    isSpinning_ = false;
    if (view_)
        view_->removeFromSuperview();
    // The owner is told last, so no member is touched after a call in which it may let go of the
    // machine.
    if (auto c = controller_.lock())
        c->removeSlotMachine();
}

void SpinViewController::spin(const Button& sender) {
    if (sender.tag == kCloseTag) {
        close();
        return;
    }
    // The third spin leaves numSpins_ at 3, which refuses another one until endRound() sets it
    // back to 0.
    if (closed_ || numSpins_ > 2 || isSpinning_)
        return;
    payTableHidden_ = true;
    returnHidden_ = true;
    multiplierHidden_ = true;
    // Holds belong to one round, so the first spin of a new one releases them all.
    if (numSpins_ == 0)
        for (auto& b : holdButtons_)
            b.selected = false;
    play("CoinDrop");
    isSpinning_ = true;
    spinButton_.enabled = false;
    play("Spinning");
    for (auto& r : reels_)
        r.turning = true;
    std::weak_ptr<SpinViewController> weak = weak_from_this();
    spinTimer_ = platform::RunLoop::main().scheduleTimer(0.05, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->spinningTimer();
    });
    // The order of the delays matters: the evaluation at 2.1 s reads the offsets that the stops at
    // 1.2, 1.5 and 2.0 s have set.
    after("stopBlurring0", 1.2, &SpinViewController::stopBlurring0);
    after("stopBlurring1", 1.5, &SpinViewController::stopBlurring1);
    after("stopBlurring2", 2.0, &SpinViewController::stopBlurring2);
    after("unhideShortPicker", 2.1, &SpinViewController::unhideShortPicker);
    ++numSpins_;
    for (int i = 0; i < 3; ++i) {
        // A held reel keeps its clear strip, its offset and its visible hold button through the
        // spin.
        if (holdButtons_[i].selected)
            continue;
        reels_[i].strip = "b" + std::to_string(i) + "a";
        holdButtons_[i].hidden = true;
    }
    changed();
}

void SpinViewController::hold(int index) {
    // Refusing taps during a spin keeps the set of held reels fixed from the start of the spin to
    // the last stop.
    if (isSpinning_ || index < 0 || index > 2)
        return;
    auto& b = holdButtons_[index];
    play(b.selected ? "Alert" : "Alert4x");
    b.selected = !b.selected;
    changed();
}

void SpinViewController::spinningTimer() {
    // Clearing `turning` at a reel's stop protects its final offset from the ticks that go on for
    // the later reels.
    for (int i = 0; i < 3; ++i)
        if (reels_[i].turning && !holdButtons_[i].selected)
            reels_[i].offset = RandomIntBetween(0, kMaxOffset);
    changed();
}

void SpinViewController::stopBlurring(int reel) {
    // Reel 2 stops last, so the shared timer ends with it.
    if (reel == 2) {
        if (spinTimer_)
            spinTimer_->invalidate();
        spinTimer_.reset();
    }
    if (!holdButtons_[reel].selected) {
        reels_[reel].strip = "b" + std::to_string(reel);
        finalizeBar(reel);
    }
    reels_[reel].turning = false;
    if (reel == 2)
        isSpinning_ = false;
    changed();
}

void SpinViewController::finalizeBar(int reel) {
    // From a random offset the reel pans to its stop over |78e - s| / 400 s; the model value is
    // the stop at once, the view animates toward it.
    const double start = RandomIntBetween(0, kMaxOffset);
    const int stop = RandomIntBetween(0, 5);
    // For a start of 500 and a stop of 2 the model jumps to 156 and the view pans for 344 / 400 =
    // 0.86 s. The evaluation reads the model, so it need not wait for the pan.
    reels_[reel].offset = kRowHeight * stop;
    changed();
    if (view_)
        view_->pan(reel, start, reels_[reel].offset, std::abs(reels_[reel].offset - start) / 400);
}

void SpinViewController::endRound() {
    // Reads the daily total after setDailyWin() has been called for the round, so both callers
    // must keep that order.
    if (auto c = controller_.lock(); c && c->getDailySpinTotal() >= 1) {
        spinButton_.enabled = true;
        spinButton_.image = "spin_on.png";
        numSpins_ = 0;
    } else {
        spinButton_.image = "spin_off.png";
        spinButton_.enabled = false;
        numSpins_ = 3;
    }
}

void SpinViewController::unhideShortPicker() {
    switch (numSpins_) {
        case 1:
        case 2:
            for (auto& b : holdButtons_) {
                b.hidden = false;
                b.enabled = true;
            }
            // These values are set before the check because a win hides the hold buttons again and
            // lets endRound() replace the spin button's state.
            spinButton_.enabled = true;
            spinButton_.image = numSpins_ == 1 ? "spin_2.png" : "spin_1.png";
            checkFowWin();
            break;
        case 3:
            for (auto& b : holdButtons_)
                b.hidden = true;
            spinButton_.enabled = false;
            // A win has already been reported and the round ended inside checkFowWin(); only a
            // loss is settled here.
            if (!checkFowWin()) {
                play("Crowd Lose");
                if (auto c = controller_.lock())
                    c->setDailyWin(0);
                endRound();
            }
            break;
        default:
            break;
    }
    play("Ting");
    changed();
}

bool SpinViewController::checkFowWin() {
    int symbols[3];
    for (int i = 0; i < 3; ++i)
        symbols[i] = symbolAt(i, rowForOffset(reels_[i].offset));
    // Offsets 156, 78 and 312 give rows 3, 2 and 0, which hold symbol 3 on all three reels: payout
    // 100, or 200 with a multiplier of 2. The test for a negative symbol keeps -1 from indexing
    // kPays.
    if (symbols[0] != symbols[1] || symbols[1] != symbols[2] || symbols[0] < 0)
        return false;
    const Pay& pay = kPays[symbols[0]];
    play(pay.sound);
    // The coins are a delayed request to the sound side, not a step of the machine: closing the
    // machine right after a win leaves them playing.
    if (auto c = controller_.lock()) {
        std::string coins = pay.coins;
        std::weak_ptr<SpinMachineController> controller = c;
        platform::RunLoop::main().perform(c, "playTitle:", coins, 1.5, [controller, coins] {
            if (auto owner = controller.lock())
                owner->playTitle(coins);
        });
    }
    if (auto c = controller_.lock())
        c->setDailyWin(pay.payout * spinm_);
    for (auto& b : holdButtons_)
        b.hidden = true;
    endRound();
    return true;
}
