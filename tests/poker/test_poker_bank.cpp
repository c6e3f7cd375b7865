/*
 * Runs PokerBank against fake services, so a test can plant stored values, move the clock or mark
 * keys as tampered, and then read back what the bank stored, drew or announced. Apart from the
 * level formula, the tests begin with localServerLoad, which fills the player records from the
 * store and hands out the daily grants. Changes made to a record afterwards live in memory until
 * the bank writes them out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/SaveQueue.h"
#include "poker/PokerBank.h"
#include "tests/poker/PokerFakes.h"

namespace {

// Each test gets a fresh fixture. The bank is constructed from the services, so services has to
// stay declared first.
class PokerBankTest : public ::testing::Test {
  protected:
    FakeBankServices services;
    PokerBank bank{services};
};

}  // namespace

// L / 10 is an integer division: level 81 gives 455 x (648 + 51 x 8) = 480480. Level 0 is priced
// as level 1, and a result beyond 32 bits stops at INT32_MAX instead of wrapping.
TEST(PokerLevels, XpForLevel) {
    // (5L + 50) x (8L + x): x = 0 up to 28; 1, 3, 6 at 29..31; 5L - 150 to 79; (L - 30) x (L / 10) from 80.
    const std::pair<int, int> cases[] = {{1, 440},     {10, 8000},   {28, 42560},   {29, 45435},
                                         {30, 48600},  {31, 52070},  {32, 55860},   {79, 390265},
                                         {80, 468000}, {81, 480480}, {100, 825000}, {0, 440}};
    for (auto [level, xp] : cases)
        EXPECT_EQ(PokerBank::xpForLevel(level), xp) << level;
    EXPECT_EQ(PokerBank::xpForLevel(100000), INT32_MAX);
}

TEST_F(PokerBankTest, FirstRun) {
    bank.localServerLoad();
    auto me = bank.myUInfo();
    ASSERT_TRUE(me);
    EXPECT_TRUE(me->isMe);
    EXPECT_EQ(me->value("money"), "1000");
    EXPECT_EQ(me->value("level"), "1");
    EXPECT_EQ(me->value("fame"), "0");
    EXPECT_EQ(services.stats[PokerBank::kStatLadyLuck], 3);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((services.ai[{PokerBank::kAIBankroll, i}]), 200000000) << i;
    // One bonus spin stored; the load reports the total before it.
    EXPECT_EQ(services.integers["mspin"], 1);
    // Computer players loaded with their 64-bit bankrolls; the richest first.
    auto ai15 = bank.userInfoForUDID("AI:15");
    ASSERT_TRUE(ai15);
    EXPECT_EQ(ai15->value("money"), "200000000");
    EXPECT_EQ(ai15->indexForAI, 15);
    // The list is ordered by money, so a computer player with 200000000 comes before the local
    // player with 1000.
    EXPECT_EQ(bank.userInfoList().front()->isAI, true);
    EXPECT_EQ(bank.userInfoForUDID()->udid(), "localPlayer");
}

TEST_F(PokerBankTest, SecondLoadSameDayRenewsNothingButANewDayAddsToBankrolls) {
    bank.localServerLoad();
    // Values that differ from the grants, so a second renewal on the same day would show.
    services.ai[{PokerBank::kAIBankroll, 3}] = 5;
    services.stats[PokerBank::kStatLadyLuck] = 1;
    bank.localServerLoad();
    EXPECT_EQ(services.integers["mspin"], 1);
    EXPECT_EQ(services.stats[PokerBank::kStatLadyLuck], 1);
    EXPECT_EQ((services.ai[{PokerBank::kAIBankroll, 3}]), 5);
    // The next day (last load yesterday): grants renew and bankrolls grow past 32 bits.
    services.ai[{PokerBank::kAIBankroll, 3}] = 4000000000LL;
    // One day in seconds. The grant is added to what a bankroll holds: 4000000000 + 200000000 for
    // AI:3, and 200000000 twice for AI:1. The Lady Luck count is set back to 3 rather than raised
    // by 3.
    services.clock += 86400;
    bank.localServerLoad();
    EXPECT_EQ(services.stats[PokerBank::kStatLadyLuck], 3);
    EXPECT_EQ((services.ai[{PokerBank::kAIBankroll, 3}]), 4200000000LL);
    EXPECT_EQ(bank.userInfoForUDID("AI:1")->value("money"), "400000000");
    EXPECT_EQ(services.integers["mspin"], 2);
    // Handing over writes the full 64-bit bankroll back.
    auto bo = bank.userInfoForUDID("AI:1");
    // This changes the bank's own record only; the stored bankroll follows when handOver is
    // called.
    bo->info["money"] = "6000000000";
    bank.handOver("AI:1");
    EXPECT_EQ((services.ai[{PokerBank::kAIBankroll, 1}]), 6000000000LL);
}

TEST_F(PokerBankTest, SignedLocalRecordRoundTripAndTampering) {
    // mkdtemp replaces the X characters in place, so the path must be a writable string, and tmpl
    // then names the new directory.
    std::string tmpl = (std::filesystem::temp_directory_path() / "pokerbankXXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    services.cloud = std::make_unique<PokerCloudStore>(std::filesystem::path(tmpl) / "cloud.plist");
    bank.localServerLoad();
    bank.addToScore(123456789012LL, "localPlayer", false);
    bank.myUInfo()->info["fbname"] = "Sam";
    bank.localServerWrite(true);
    EXPECT_EQ(services.strings["localMoney"], "123456790012");
    // Handed to the save thread, never waited for here (the application's synchronize waits).
    platform::SaveQueue::shared().waitUntilDone();
    auto cloudText = platform::readFile(services.cloud->file());
    ASSERT_TRUE(cloudText);
    EXPECT_NE(cloudText->find("123456790012"), std::string::npos);
    EXPECT_NE(cloudText->find("mspin"), std::string::npos);

    // A second bank on the same services has no records in memory, so the amount it reports must
    // come from the store.
    PokerBank reloaded(services);
    reloaded.localServerLoad();
    EXPECT_EQ(reloaded.getBigBank(), 123456790012LL);

    // Keys that fail their check fall back to the first-run values: money 1000 and level 1. The
    // level statistic is planted as 7 to show that the load overwrites it as well.
    services.tampered = {"localMoney", "level", "fame"};
    services.stats[PokerBank::kStatLevel] = 7;
    PokerBank tampered(services);
    tampered.localServerLoad();
    EXPECT_EQ(tampered.getBigBank(), 1000);
    EXPECT_EQ(tampered.myUInfo()->value("level"), "1");
    EXPECT_EQ(services.stats[PokerBank::kStatLevel], 1);
    std::filesystem::remove_all(tmpl);
}

TEST_F(PokerBankTest, FameAndAtMostOneLevelPerGain) {
    bank.localServerLoad();
    // A gain of three times the need still raises one level; the rest stays as fame.
    ASSERT_TRUE(bank.addToScore(1320, "localPlayer", true));
    EXPECT_EQ(bank.myUInfo()->value("level"), "2");
    EXPECT_EQ(bank.myUInfo()->value("fame"), "880");
    EXPECT_EQ(services.stats[PokerBank::kStatLevel], 2);
    EXPECT_EQ(services.stats[PokerBank::kStatFame], 880);
    EXPECT_EQ(services.sounds.back(), "Long Alert");
    // A loss while seated lowers money and chips, not fame.
    auto me = bank.myUInfo();
    me->useBuyIn = true;
    me->buyIn = 200;
    bank.addToScore(-50, "localPlayer", true);
    EXPECT_EQ(me->buyIn, 150);
    EXPECT_EQ(me->money(), 2270);
    EXPECT_EQ(me->value("fame"), "880");
    // While useBuyIn is set, getBank reports the chips at the seat, not the player's money.
    EXPECT_EQ(bank.getBank(), 150);
    EXPECT_FALSE(bank.addToScore(10, "AI:99", true));
}

TEST_F(PokerBankTest, LadyLuckAmountsAndDailyLimit) {
    bank.localServerLoad();
    const std::int64_t before = bank.getBigBank();
    services.nextDraw = 2;
    EXPECT_EQ(bank.myRichUncle(), 10 * (150 + 100));
    EXPECT_EQ(services.draws.back(), (std::pair<int, int>{0, 2}));
    EXPECT_EQ(services.alerts.back().title, "Lady Luck smiles on you!");
    // The reason text is filled, never used as a format.
    EXPECT_EQ(services.alerts.back().message, "100% luck: $2,500 %d %s");
    EXPECT_EQ(bank.getBigBank(), before + 2500);
    services.nextDraw = 0;
    // The grant allows three wins a day: 2500, then twice 10 x (100 + 100) = 2000. The fourth call
    // pays 0 and shows the other alert.
    EXPECT_EQ(bank.myRichUncle(), 2000);
    EXPECT_EQ(bank.myRichUncle(), 2000);
    EXPECT_EQ(bank.myRichUncle(), 0);
    EXPECT_EQ(services.alerts.back().title, "Lady Luck runs out");
    EXPECT_EQ(services.alerts.back().buttons, std::vector<std::string>{"Okay!"});
    // Every base amount pays 10 x (base + 100): 1500 to 11000.
    int low = 1 << 30, high = 0;
    for (int b : PokerBank::kLadyLuckBase) {
        low = std::min(low, 10 * (b + 100));
        high = std::max(high, 10 * (b + 100));
    }
    EXPECT_EQ(low, 1500);
    EXPECT_EQ(high, 11000);
}

TEST_F(PokerBankTest, BuyInsAndSpins) {
    bank.localServerLoad();
    EXPECT_TRUE(bank.rebuyin("AI:0", 7));
    EXPECT_EQ(bank.userInfoForUDID("AI:0")->buyIn, 20000000);
    EXPECT_FALSE(bank.rebuyin("localPlayer", 7));  // 1000 cannot pay 20,000,000 even with Lady Luck
    EXPECT_TRUE(bank.rebuyin("localPlayer", 0));
    EXPECT_EQ(bank.getBank(), 200);

    EXPECT_EQ(bank.getDailySpinTotal(), 1);
    EXPECT_TRUE(bank.setDailyWin(40));
    EXPECT_EQ(bank.getDailySpinTotal(), 0);
    // The total does not go below zero.
    EXPECT_EQ(bank.addToDailySpinTotal(-1), 0);
    services.tampered.insert("mspin");
    // With the stored count tampered, the five spins are not credited: the call answers 0 and the
    // next read gives 1.
    EXPECT_EQ(bank.addToDailySpinTotal(5), 0);
    EXPECT_EQ(bank.getDailySpinTotal(), 1);

    EXPECT_EQ(bank.onLevel(), 1);
    EXPECT_EQ(services.prefs["gameLevel"], 1);
    bank.resetGameToLevel(4);
    EXPECT_EQ(bank.onLevel(), 4);
}

TEST_F(PokerBankTest, ResetCashOnlyOnYes) {
    bank.localServerLoad();
    bank.addToScore(500, "localPlayer", false);
    bank.resetCash();
    // The handler receives the index of the chosen button. Index 0 leaves the 1500 alone and index
    // 1 restores the starting 1000; resetCash by itself changes nothing.
    services.alerts.back().handler(0);
    EXPECT_EQ(bank.getBigBank(), 1500);
    services.alerts.back().handler(1);
    EXPECT_EQ(bank.getBigBank(), 1000);
}
