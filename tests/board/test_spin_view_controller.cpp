#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/SpinViewController.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"

namespace {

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
    platform::ScopedVirtualClock clock;
    std::shared_ptr<FakeOwner> owner = std::make_shared<FakeOwner>();
    std::shared_ptr<SpinViewController> machine = SpinViewController::make();
    SlotFixture() {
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
    for (auto c : rows)
        EXPECT_EQ(SpinViewController::rowForOffset(c.offset), c.row) << c.offset;
    // Offset 0 on every reel reads symbols 1, 0, 0: no win.
    EXPECT_EQ(SpinViewController::symbolAt(0, 1), 1);
    EXPECT_EQ(SpinViewController::symbolAt(1, 1), 0);
    EXPECT_EQ(SpinViewController::symbolAt(2, 1), 0);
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
    clock.advance(1.4);
    EXPECT_EQ(owner->sounds.back(), "Win2");
    clock.advance(0.2);
    EXPECT_EQ(owner->sounds.back(), "Coins Medium");
    EXPECT_EQ(machine->numSpins(), 0);
    EXPECT_EQ(machine->spinButton().image, "spin_on.png");
}

TEST_F(SlotFixture, LossOnTheThirdSpinSendsTheResultOnce) {
    machine->spin();
    EXPECT_TRUE(machine->isSpinning());
    machine->spin();  // refused while spinning
    EXPECT_EQ(machine->numSpins(), 1);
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
    place(0, 78, 0);
    machine->hold(0);
    machine->hold(1);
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
    auto sounds = owner->sounds.size();
    SpinViewController::Button closeButton;
    closeButton.tag = SpinViewController::kCloseTag;
    machine->spin(closeButton);
    EXPECT_EQ(owner->removed, 1);
    EXPECT_EQ(platform::RunLoop::main().pendingPerforms(machine.get()), 0);
    EXPECT_EQ(platform::RunLoop::main().pendingCount(), 0u);
    double offset = machine->reel(2).offset;
    machine.reset();  // the owner drops the machine
    clock.advance(5);
    EXPECT_EQ(owner->sounds.size(), sounds);
    EXPECT_TRUE(owner->wins.empty());
    (void)offset;
}

}  // namespace
