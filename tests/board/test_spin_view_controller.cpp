/*
 * Drives the three-reel spin machine on a virtual clock with a seeded random source, so spins,
 * delayed sounds and pans happen at repeatable times. A fake owner records the payouts, sounds and
 * removal that the machine reports. Some tests place the reels by offset and ask for the win
 * directly, others play whole rounds of up to three spins. The on-screen tests put the same
 * machine in a view tree, drive it with taps and compare rendered pixels with the strip pictures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/SpinMachineView.h"
#include "board/SpinViewController.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Compositor.h"
#include "platform/ui/Touch.h"
#include "table/VUZLayer.h"

namespace {

// Recording owner for the machine. Each reported result uses up one daily spin, a result of 0
// included, so a lost round lowers spinsLeft just as a won one does.
struct FakeOwner : SpinMachineController {
    std::vector<int> wins;
    std::vector<std::string> sounds;
    int spinsLeft = 5;
    int removed = 0;
    void setDailyWin(int amount) override {
        wins.push_back(amount);
        --spinsLeft;
    }
    int getDailySpinTotal() override { return spinsLeft; }
    void removeSlotMachine() override { ++removed; }
    void playTitle(const std::string& title) override { sounds.push_back(title); }
};

struct SlotFixture : ::testing::Test {
    // Declared first so that virtual time is in force before the machine is built and until after
    // it is destroyed.
    platform::ScopedVirtualClock clock;
    std::shared_ptr<FakeOwner> owner = std::make_shared<FakeOwner>();
    std::shared_ptr<SpinViewController> machine = SpinViewController::make();
    SlotFixture() {
        // The random source is shared by the whole process, so the destructor resets it. Tests
        // that play from a fresh machine rely on this seed giving a first spin that does not win,
        // and assert it.
        platform::RandomSource::shared().seed(7);
        machine->setController(owner);
    }
    ~SlotFixture() override { platform::RandomSource::resetShared(); }
    void place(double a, double b, double c) {
        machine->setReelOffset(0, a);
        machine->setReelOffset(1, b);
        machine->setReelOffset(2, c);
    }
};

TEST(SlotMachineReels, PayLineRowsAndSymbols) {
    struct Case {
        double offset;
        int row;
    } rows[] = {{0, 1}, {77, 1}, {78, 2}, {234, 4}, {312, 0}, {390, 1}, {560, 3}};
    // A row is 78 points high and a strip repeats after five rows, so the expected row is
    // (floor(offset / 78) + 1) mod 5. Offset 77 is still stop 0 and row 1, 312 is stop 4 and row
    // 0, and 560 is stop 7 and row 3.
    for (auto c : rows)
        EXPECT_EQ(SpinViewController::rowForOffset(c.offset), c.row) << c.offset;
    // Offset 0 on every reel reads symbols 1, 0, 0: no win.
    EXPECT_EQ(SpinViewController::symbolAt(0, 1), 1);
    EXPECT_EQ(SpinViewController::symbolAt(1, 1), 0);
    EXPECT_EQ(SpinViewController::symbolAt(2, 1), 0);
    // There are only reels 0 to 2; an index past them answers -1 instead of a symbol.
    EXPECT_EQ(SpinViewController::symbolAt(3, 0), -1);
}

TEST_F(SlotFixture, EveryWinningRowPaysItsAmountTimesTheMultiplier) {
    machine->setSpinMultiplier(3);
    struct Case {
        int rows[3];
        int pay;
    } cases[] = {{{0, 1, 1}, 150}, {{1, 0, 4}, 200}, {{2, 4, 2}, 50}, {{3, 2, 0}, 100}, {{4, 3, 3}, 25}};
    for (auto& c : cases) {
        owner->wins.clear();
        // Row r sits at stop (r + 4) mod 5.
        place(78.0 * ((c.rows[0] + 4) % 5), 78.0 * ((c.rows[1] + 4) % 5), 78.0 * ((c.rows[2] + 4) % 5));
        EXPECT_TRUE(machine->checkFowWin());
        EXPECT_EQ(owner->wins, std::vector<int>{c.pay * 3});
    }
    place(0, 0, 0);
    EXPECT_FALSE(machine->checkFowWin());
    // 390 is five rows of 78, one full turn, so each reel is back on row 1 and the result must
    // match offset 0.
    place(390, 390, 390);
    EXPECT_FALSE(machine->checkFowWin());
}

TEST_F(SlotFixture, MultiplierBelowTwoStoresOne) {
    for (int m : {-5, 0, 1}) {
        machine->setSpinMultiplier(m);
        EXPECT_EQ(machine->spinMultiplier(), 1);
    }
    machine->setSpinMultiplier(4);
    EXPECT_EQ(machine->multiplierText(), "4x");
}

TEST_F(SlotFixture, WinSoundAndDelayedCoins) {
    place(312, 0, 0);  // stops 4, 0, 0: symbol 0 on all reels
    ASSERT_TRUE(machine->checkFowWin());
    EXPECT_EQ(owner->sounds.back(), "Win2");
    // At 1.4 s the win sound is still the latest; at 1.6 s the coins have followed, so the delay
    // must fall between the two.
    clock.advance(1.4);
    EXPECT_EQ(owner->sounds.back(), "Win2");
    clock.advance(0.2);
    EXPECT_EQ(owner->sounds.back(), "Coins Medium");
    EXPECT_EQ(machine->numSpins(), 0);
    EXPECT_EQ(machine->spinButton().image, "spin_on.png");
}

TEST_F(SlotFixture, ClosingRightAfterAWinKeepsItsCoinSound) {
    place(312, 0, 0);
    ASSERT_TRUE(machine->checkFowWin());
    clock.advance(0.5);
    // The coin sound must survive both the close and the release of the machine. It is due by 1.6
    // s after the win, which is the 0.5 s before closing plus the 1.1 s after.
    machine->close();
    machine.reset();
    clock.advance(1.1);
    EXPECT_EQ(owner->sounds.back(), "Coins Medium");
}

// A round is three spins, and the button picture counts those left: spin_2, then spin_1. Only the
// third loss reports a result, which is 0, and then the spin count returns to 0.
TEST_F(SlotFixture, LossOnTheThirdSpinSendsTheResultOnce) {
    machine->spin();
    EXPECT_TRUE(machine->isSpinning());
    machine->spin();  // refused while spinning
    EXPECT_EQ(machine->numSpins(), 1);
    // 2.2 s is long enough for all three reels to stop and the spin to be judged.
    clock.advance(2.2);
    ASSERT_TRUE(owner->wins.empty()) << "seed gives a first-spin win";
    EXPECT_EQ(machine->spinButton().image, "spin_2.png");
    // Hold two reels on different symbols so no later spin can win.
    machine->setReelOffset(0, 0);   // symbol 1
    machine->setReelOffset(1, 78);  // symbol 3
    machine->hold(0);
    machine->hold(1);
    machine->spin();
    clock.advance(0.5);
    EXPECT_EQ(machine->reel(0).offset, 0);
    EXPECT_EQ(machine->reel(1).offset, 78);
    // The strip name has a trailing "a" while a reel turns and loses it once the reel stops.
    EXPECT_EQ(machine->reel(2).strip, "b2a");
    machine->hold(0);  // refused while spinning
    EXPECT_TRUE(machine->holdButton(0).selected);
    clock.advance(1.7);
    EXPECT_EQ(machine->spinButton().image, "spin_1.png");
    machine->spin();
    clock.advance(2.2);
    EXPECT_EQ(owner->wins, std::vector<int>{0});
    EXPECT_EQ(owner->sounds.back(), "Ting");
    EXPECT_EQ(machine->numSpins(), 0);
    // The extra ten seconds would expose a second result sent by a leftover timer.
    clock.advance(10);
    EXPECT_EQ(owner->wins.size(), 1u);
    // A new round clears the holds.
    machine->spin();
    EXPECT_FALSE(machine->holdButton(0).selected);
    EXPECT_EQ(machine->reel(0).strip, "b0a");
}

TEST_F(SlotFixture, LastDailySpinTurnsTheMachineOff) {
    owner->spinsLeft = 1;
    machine->spin();
    clock.advance(2.2);
    ASSERT_TRUE(owner->wins.empty());
    // Symbols 1 and 3 on the two held reels rule out a win, whatever the third reel shows.
    place(0, 78, 0);
    machine->hold(0);
    machine->hold(1);
    // Spins two and three end the round. The reported 0 takes spinsLeft from 1 to 0, so the
    // machine turns off and the spin count stays at 3 instead of starting over.
    for (int i = 0; i < 2; ++i) {
        machine->spin();
        clock.advance(2.2);
    }
    EXPECT_EQ(owner->wins, std::vector<int>{0});
    EXPECT_EQ(machine->numSpins(), 3);
    EXPECT_EQ(machine->spinButton().image, "spin_off.png");
    EXPECT_FALSE(machine->spinButton().enabled);
    machine->spin();
    EXPECT_FALSE(machine->isSpinning());
}

TEST_F(SlotFixture, CloseDuringASpinLeavesNothingScheduled) {
    machine->spin();
    clock.advance(0.5);
    // Counted before the close, so a sound made by closing would fail the check as well as one
    // played later.
    auto sounds = owner->sounds.size();
    SpinViewController::Button closeButton;
    closeButton.tag = SpinViewController::kCloseTag;
    // The spin and close buttons share this handler, and the tag decides; a button with kCloseTag
    // closes the machine even in the middle of a spin.
    machine->spin(closeButton);
    EXPECT_EQ(owner->removed, 1);
    EXPECT_EQ(platform::RunLoop::main().pendingPerforms(machine.get()), 0);
    EXPECT_EQ(platform::RunLoop::main().pendingCount(), 0u);
    double offset = machine->reel(2).offset;
    // Releasing the machine before time moves on means that any callback left behind would run
    // without it.
    machine.reset();  // the owner drops the machine
    clock.advance(5);
    EXPECT_EQ(owner->sounds.size(), sounds);
    EXPECT_TRUE(owner->wins.empty());
    (void)offset;
}

// ---- On screen --------------------------------------------------------------------------------

struct SlotOnScreen : SlotFixture {
    std::shared_ptr<platform::View> root = platform::View::make({0, 0, 1024, 768});
    platform::TouchFeeder feeder{root};
    SlotOnScreen() {
        machine->loadView(SpinMachineView::kTabletInterface);
        machine->view()->setFrame({300, 100, 320, 500});
        root->addSubview(machine->view());
    }
    const SpinMachineView& view() const { return *machine->view(); }
    void tapOn(const platform::View& target) {
        // The feeder takes points in root coordinates, so the centre of the target's own bounds is
        // converted first.
        auto c = target.convertPointToView({target.bounds().size.width / 2, target.bounds().size.height / 2},
                                           root.get());
        feeder.tap(c.x, c.y);
    }
    // Mean colour difference between the pay-line row shown in reel i's window and row `row` of
    // the clear strip picture.
    double payLineAgainstRow(const platform::Image& shot, int i, int row) const {
        const auto strip = GetCGImageNamed("b" + std::to_string(i) + ".png");
        const auto& window = *view().scrollBar(i);
        double total = 0;
        int n = 0;
        // Samples every third point and keeps a few points inside the 96 by 78 row, so that edges
        // and neighbouring rows do not affect the mean.
        for (double dy = 4; dy < 74; dy += 3)
            for (double dx = 3; dx < 93; dx += 3) {
                // The window shows three rows of 78 points and the pay line is the middle one,
                // hence the 78 added to dy. The shot is rendered at scale 1, so root points serve
                // directly as pixel positions.
                auto p = window.convertPointToView({dx, 78 + dy}, root.get());
                auto a = shot.pixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
                // The strip picture may hold several pixels per point, so points are multiplied by
                // its scale: row 2 at dy 4 is point 160, or pixel 320 at scale 2.
                auto b = strip.pixelAt(static_cast<int>(dx * strip.scale()),
                                       static_cast<int>((row * 78 + dy) * strip.scale()));
                total +=
                    (std::fabs(a.red - b.red) + std::fabs(a.green - b.green) + std::fabs(a.blue - b.blue)) /
                    3;
                ++n;
            }
        return total / n;
    }
};

TEST_F(SlotOnScreen, LoadsItsInterfaceWithClearReelsAndThePayTable) {
    for (const char* file : {SpinMachineView::kTabletInterface, SpinMachineView::kPhoneInterface}) {
        auto l = SpinMachineView::layoutFor(file);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(l.reels[i].size, (platform::Size{96, 234})) << file;
            EXPECT_LE(l.holds[i].origin.y, l.size.height - l.holds[i].size.height) << file;
        }
        EXPECT_LE(l.spin.origin.x + l.spin.size.width, l.size.width) << file;
        EXPECT_LE(l.spin.origin.y + l.spin.size.height, l.size.height) << file;
    }
    EXPECT_EQ(SpinMachineView::layoutFor("SpinViewController").size, (platform::Size{320, 500}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view().stripShown(i), "b" + std::to_string(i));
        ASSERT_TRUE(view().bar(i)->layer()->contents()) << "the strip pictures are in the bundle";
        // 858 is eleven rows of 78, so an offset of up to 624 still fills the 234-point window.
        EXPECT_EQ(view().bar(i)->frame().size.height, 858);
        EXPECT_TRUE(view().holdButton(i)->isHidden());
    }
    EXPECT_FALSE(view().spinScores()->isHidden());
    EXPECT_TRUE(view().spinScores()->layer()->contents());
    EXPECT_FALSE(view().returnPicture()->isHidden());
    EXPECT_TRUE(view().spinMultiply()->isHidden());
    EXPECT_EQ(view().spinButton()->imageName, "spin_on.png");
}

TEST_F(SlotOnScreen, TapsSpinHoldAndCloseAndTheReelsShowTheirRows) {
    tapOn(*view().spinButton());
    ASSERT_TRUE(machine->isSpinning());
    EXPECT_TRUE(view().spinScores()->isHidden());
    EXPECT_TRUE(view().returnPicture()->isHidden());
    EXPECT_EQ(view().stripShown(0), "b0a");
    EXPECT_EQ(view().spinButton()->layer()->opacity(), 0.5)
        << "the spin button looks disabled while spinning";
    clock.advance(0.06);
    EXPECT_EQ(view().bar(1)->frame().origin.y, -machine->reel(1).offset) << "the ticks move the strips";

    // Reel 0 stops at 1.2 s and pans to its stop; the other two still turn.
    clock.advance(1.2 - 0.06 - 2 * feeder.stepInterval() + 0.03);
    EXPECT_EQ(view().stripShown(0), "b0");
    EXPECT_EQ(view().stripShown(2), "b2a");
    auto pan = view().bar(0)->layer()->animationForKey("pan");
    ASSERT_TRUE(pan);
    // The bound is 560 points at 400 points a second, or 1.4 s.
    EXPECT_LE(pan->duration(), 560.0 / 400);
    // The reel's offset is already on a whole row while the strip on screen is still panning
    // towards it.
    EXPECT_EQ(std::fmod(machine->reel(0).offset, 78.0), 0);

    clock.advance(3);  // every reel settled, every pan over
    ASSERT_TRUE(owner->wins.empty()) << "the seed gives a first-spin win";
    EXPECT_FALSE(machine->isSpinning());
    auto shot =
        platform::Compositor::renderImage(*root->layer(), {1024, 768}, 1, platform::RunLoop::main().now());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view().bar(i)->frame().origin.y, -machine->reel(i).offset);
        const int row = SpinViewController::rowForOffset(machine->reel(i).offset);
        const double shown = payLineAgainstRow(shot, i, row);
        EXPECT_LT(shown, 0.03) << "the pay line shows the reel's row";
        // A small difference alone would prove little if rows looked alike, so each other row must
        // differ by at least 0.05 more than the one shown.
        for (int other = 0; other < 5; ++other) {
            if (other != row) {
                EXPECT_GT(payLineAgainstRow(shot, i, other), shown + 0.05) << other;
            }
        }
        EXPECT_FALSE(view().holdButton(i)->isHidden());
    }
    EXPECT_EQ(view().spinButton()->imageName, "spin_2.png");
    EXPECT_EQ(view().spinButton()->layer()->opacity(), 1.0);

    tapOn(*view().holdButton(1));
    EXPECT_TRUE(machine->holdButton(1).selected);
    EXPECT_EQ(view().holdButton(1)->imageName, "spin_held.png");
    const double held = machine->reel(1).offset;
    tapOn(*view().spinButton());
    // Half a second in, the free reels are still turning, so the close below happens during a
    // spin.
    clock.advance(0.5);
    EXPECT_EQ(view().stripShown(1), "b1") << "a held reel keeps its clear strip";
    EXPECT_EQ(view().bar(1)->frame().origin.y, -held);
    EXPECT_TRUE(view().holdButton(0)->isHidden());

    tapOn(*view().closeButton());
    EXPECT_EQ(owner->removed, 1);
    EXPECT_TRUE(machine->closed());
    EXPECT_FALSE(machine->view()->superview()) << "closed mid-spin, the machine leaves the screen";
}

}  // namespace
