/*
 * Checks the rules around a poker table before cards are played: which stored seat settings are
 * accepted, when a deal goes ahead or is refused, and which buttons the menu bar offers. A fake
 * table answers visibility and blind questions from plain fields, and a bank loaded from fake
 * services supplies the players' money. The deal tests pass table, bank, defaults and hooks to one
 * redeal call, then read the result code and the side effects. The bar tests build the bar first,
 * then update it from table and bank, because the expected buttons depend on both steps.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/DeviceProfile.h"
#include "poker/PokerBank.h"
#include "poker/PokerGame.h"
#include "poker/PokerMenuBar.h"
#include "poker/PokerTableStart.h"
#include "tests/poker/PokerFakes.h"

namespace {

// A table game that answers the bar's questions from fields.
class FakeTable : public PokerGame {
  public:
    FakeTable() = default;
    bool actionIsVisible(int tag) override { return shown.count(tag) != 0; }
    bool ableToRedeal() override { return redeal; }
    bool playerIsPlaying(const std::string&) override { return playing; }
    std::int64_t bigBlind() override { return blind; }
    int activePlayerCount(int) override { return active; }
    // Counts hands instead of dealing one, so a refused deal shows up as a count that stays at 0.
    void resetHand() override { ++deals; }
    void showPotLabel() override { pot = true; }
    void hidePotLabel() override { pot = false; }

    // Action tags the table currently offers. A test replaces the whole set, and the bar sees the
    // change at its next update.
    std::set<int> shown;
    bool redeal = true;
    bool playing = false;
    std::int64_t blind = 20;
    int active = 4;
    int deals = 0;
    bool pot = false;
};

class PokerTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The device profile is shared by the whole process, so TearDown has to reset it or the
        // tablet setting would leak into later tests.
        platform::DeviceProfile::current().idiom = platform::Idiom::Tablet;
        services.aiEntries.clear();
        // The sixteen computer players must be in the services before the bank loads. DealRefusals
        // later looks them up by the names AI:0 to AI:15.
        for (int i = 0; i < 16; ++i)
            services.aiEntries.push_back({i, 0.1 * i, "Player " + std::to_string(i)});
        bank.localServerLoad();
        table = Game::make<FakeTable>();
    }
    void TearDown() override { platform::DeviceProfile::reset(); }

    // Declared before the bank, which is constructed from it; members are built in declaration
    // order and destroyed in reverse.
    FakeBankServices services;
    PokerBank bank{services};
    std::shared_ptr<FakeTable> table;
    PokerMenuBarState bar;
};

}  // namespace

TEST(PokerDefaults, SeatsAndComputerPlayers) {
    struct Case {
        std::map<std::string, int> stored;
        int maxPlayers, seats;
        std::array<int, 10> ai;
    };
    // The computer player for each seat when nothing usable is stored. Seat index 9 holds 0, which
    // is why a full table of ten ends with AI:0.
    const std::array<int, 10> identity{0, 1, 2, 3, 4, 5, 6, 7, 8, 0};
    // A stored count of 2 rises to 4 seats, 0 or a missing value gives the maximum, and 12 is cut
    // to a maximum of 8. Stored computer players 12 and 13 are kept, but using 5 twice, or a
    // number as high as 40, brings back the default line-up.
    const Case cases[] = {
        {{{"defaultPlayers", 2}}, 10, 4, identity},
        {{{"defaultPlayers", 0}}, 10, 10, identity},
        {{{"defaultPlayers", 0}}, 8, 8, identity},
        {{{"defaultPlayers", 12}}, 8, 8, identity},
        {{}, 10, 10, identity},
        {{{"ai1", 5}, {"ai2", 5}}, 10, 10, identity},
        {{{"ai1", 12}, {"ai2", 13}}, 10, 10, {0, 12, 13, 3, 4, 5, 6, 7, 8, 0}},
        {{{"ai3", 40}}, 10, 10, identity},
    };
    for (const auto& c : cases) {
        auto d = PokerDefaults::load(
            [&](const std::string& key) -> std::optional<int> {
                // A missing key yields no value rather than 0, so the loader can tell an unset
                // seat count from a stored one.
                auto it = c.stored.find(key);
                return it == c.stored.end() ? std::nullopt : std::optional<int>(it->second);
            },
            c.maxPlayers);
        EXPECT_EQ(d.seats, c.seats);
        EXPECT_EQ(d.ai, c.ai);
    }
    PokerDefaults ten;
    EXPECT_EQ(ten.playerUDIDList().back(), "AI:0");
    EXPECT_EQ(ten.playerUDIDList().front(), "localPlayer");
    // At a limit the change is refused: the call returns false and the seat count stays as it was,
    // at 10 going up and at 4 going down.
    EXPECT_FALSE(ten.changePlayerCount(true, 4, 10));
    EXPECT_EQ(ten.seats, 10);
    PokerDefaults four;
    four.seats = 4;
    EXPECT_FALSE(four.changePlayerCount(false, 4, 10));
    EXPECT_EQ(four.seats, 4);
    EXPECT_TRUE(four.changePlayerCount(true, 4, 10));
}

TEST_F(PokerTableTest, DealBuysEveryoneIn) {
    PokerDefaults d;
    d.seats = 4;
    bool started = false;
    std::optional<std::int64_t> banner;
    // The two refusal hooks stay null because this deal succeeds; the third receives the buy-in
    // amount, 200 at the default blinds.
    PokerDealHooks hooks{nullptr, nullptr, [&](std::int64_t amount) { banner = amount; }};
    EXPECT_EQ(RedealPokerHand(*table, bank, d, hooks, &started), PokerDealResult::Dealt);
    EXPECT_TRUE(started);
    EXPECT_EQ(table->deals, 1);
    EXPECT_EQ(table->udidList().size(), 4u);
    EXPECT_EQ(banner, 200);
    EXPECT_TRUE(bank.myUInfo()->useBuyIn);
}

TEST_F(PokerTableTest, DealRefusals) {
    PokerDefaults d;
    d.seats = 4;
    d.blinds = 7;  // 20,000,000 to sit
    int notEnough = 0, sorry = 0;
    PokerDealHooks hooks{[&] { ++notEnough; }, [&] { ++sorry; }, nullptr};
    // The null last argument shows that the started flag is optional. A refusal must reach its
    // hook and leave the table undealt.
    EXPECT_EQ(RedealPokerHand(*table, bank, d, hooks, nullptr), PokerDealResult::NotEnoughToPlay);
    EXPECT_EQ(notEnough, 1);
    EXPECT_EQ(table->deals, 0);
    // Only the user can pay: every computer player is bust.
    d.blinds = 0;
    // Money is kept as text in the record, so going bust means storing "0". The lookup result is
    // tested first, since it can be empty.
    for (int i = 0; i < 16; ++i)
        if (auto r = bank.userInfoForUDID("AI:" + std::to_string(i)))
            r->info["money"] = "0";
    EXPECT_EQ(RedealPokerHand(*table, bank, d, hooks, nullptr), PokerDealResult::TooManyBust);
    EXPECT_EQ(sorry, 1);
    // A refused deal must not leave the user marked as seated on a buy-in.
    EXPECT_FALSE(bank.myUInfo()->useBuyIn);
}

TEST_F(PokerTableTest, MenuBarStates) {
    // The rows below are positional, so the order of these fields is part of the table: eleven
    // visibility flags, then the three tags. A new flag has to be added at the same place in each
    // row.
    struct Case {
        const char* what;
        std::set<int> shown;
        bool seatedShort;
        int spins;
        bool deal, nextHand, rules, fold, call, check, allIn, raise, bet, leave, slot;
        int dealTag, raiseTag, betTag;
    };
    const Case cases[] = {
        {"between hands",
         {73},
         false,
         1,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         true,
         73,
         59,
         62},
        {"facing a bet",
         {57, 58, 59, 64},
         false,
         0,
         false,
         false,
         true,
         true,
         true,
         false,
         true,
         true,
         false,
         false,
         false,
         73,
         59,
         62},
        // Check shown, all in never with it (a fresh bar's all in would lie over check).
        {"checked to",
         {60, 58, 62, 61},
         false,
         1,
         false,
         false,
         true,
         false,
         false,
         true,
         false,
         true,
         true,
         false,
         true,
         73,
         61,
         62},
        {"all the chips as a bet",
         {63},
         false,
         1,
         false,
         false,
         true,
         false,
         false,
         false,
         false,
         false,
         true,
         false,
         true,
         73,
         59,
         63},
        {"hand over",
         {69},
         false,
         1,
         false,
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         73,
         59,
         62},
        {"short and nothing offered: rebuy",
         {},
         true,
         1,
         true,
         false,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         65,
         59,
         62},
    };
    for (const auto& c : cases) {
        // One bar serves all the cases, so build and update together must clear what the last case
        // left. The raise tag is 61 after "checked to" and has to be back at 59 in the next case.
        bar.build(c.spins, 6, 10);
        table->shown = c.shown;
        auto me = bank.myUInfo();
        me->useBuyIn = c.seatedShort;
        // The short case leaves 5 on the buy-in against the fake table's big blind of 20, which
        // turns the deal button into tag 65.
        me->buyIn = c.seatedShort ? 5 : 0;
        bar.update(*table, bank, c.spins, 0);
        EXPECT_EQ(bar.deal.visible, c.deal) << c.what;
        EXPECT_EQ(bar.nextHand.visible, c.nextHand) << c.what;
        EXPECT_EQ(bar.rules.visible, c.rules) << c.what;
        EXPECT_EQ(bar.fold.visible, c.fold) << c.what;
        EXPECT_EQ(bar.call.visible, c.call) << c.what;
        EXPECT_EQ(bar.check.visible, c.check) << c.what;
        EXPECT_EQ(bar.allIn.visible, c.allIn) << c.what;
        EXPECT_EQ(bar.raise.visible, c.raise) << c.what;
        EXPECT_EQ(bar.bet.visible, c.bet) << c.what;
        EXPECT_EQ(bar.leave.visible, c.leave) << c.what;
        EXPECT_EQ(bar.slot.visible, c.slot) << c.what;
        // The badge follows the slot button, so both disappear when there are no spins.
        EXPECT_EQ(bar.badge.visible, c.slot) << c.what;
        EXPECT_EQ(bar.deal.tag, c.dealTag) << c.what;
        EXPECT_EQ(bar.raise.tag, c.raiseTag) << c.what;
        EXPECT_EQ(bar.bet.tag, c.betTag) << c.what;
        // Tag 69, the end of a hand, is the one that takes the pot off the display.
        EXPECT_EQ(bar.potShown, !c.shown.count(69)) << c.what;
    }
    bar.hidePokerGameUI();
    EXPECT_FALSE(bar.call.visible || bar.bet.visible || bar.fold.visible || bar.check.visible ||
                 bar.allIn.visible || bar.raise.visible);
}

TEST(PokerMenuBar, SeatButtonsAtTheLimits) {
    PokerMenuBarState bar;
    // The arguments are spins, seats and the seat maximum. With 4 seats the remove button goes,
    // with 10 of 10 the add button goes, and no spins hide the slot button.
    bar.build(0, 4, 10);
    EXPECT_FALSE(bar.removeSeat.visible);
    EXPECT_TRUE(bar.addSeat.visible);
    EXPECT_FALSE(bar.slot.visible);
    bar.build(2, 10, 10);
    EXPECT_FALSE(bar.addSeat.visible);
    EXPECT_TRUE(bar.removeSeat.visible);
    EXPECT_TRUE(bar.slot.visible);
}
