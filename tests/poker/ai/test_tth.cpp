#include <gtest/gtest.h>

#include "PokerAiFixture.h"
#include "poker/ai/tth.h"
#include "poker/ai/tth_hole.h"

using namespace mapoker;
using namespace pokerai_test;

namespace {

// A table whose seat `tthSeat` plays a Tth with `set`; the others follow scripts.
struct TthTable {
    RandomSource random{11};
    HoldemTable table;
    Tth* tth = nullptr;

    TthTable(int n, int dealer, int tthSeat, std::shared_ptr<const ParamSet> set,
             std::vector<std::vector<int>> scripts = {})
        : table(n, random) {
        for (int s = 0; s < n; ++s) {
            if (s == tthSeat) {
                auto p = std::make_unique<Tth>(set);
                tth = p.get();
                table.addPlayer(std::move(p), 1000);
            } else {
                table.addPlayer(std::make_unique<Scripted>(
                                    s < static_cast<int>(scripts.size()) ? scripts[s] : std::vector<int>{}),
                                1000);
            }
        }
        table.setDealer(dealer);
    }
};

struct CatalogueGuard {
    ~CatalogueGuard() { ParamCatalogue::instance().reset(); }
};

}  // namespace

TEST(PokerAiTth, PreflopTriplesDecideTheDraw) {
    struct Case {
        PreflopTriple call, raise;
        double fold, callP, raiseP;
    } cases[] = {
        {{100, 9, 9}, {0, 15, 15}, 0, 1, 0},    // nines always call
        {{100, 15, 15}, {0, 15, 15}, 1, 0, 0},  // 15 is above every face value
        {{100, 9, 9}, {50, 15, 15}, 0, 1, 0},   // no raise
        {{100, 9, 9}, {75, 2, 15}, 0, 0.25, 0.75},
        {{40, 2, 15}, {0, 15, 15}, 0.6, 0.4, 0},
        {{40, 15, 2}, {0, 15, 15}, 0.4, 0.6, 0},
        {{0, 15, 15}, {30, 15, 9}, 0, 0.3, 0.7},  // v at least t2 only: raise 1 - p
    };
    for (const Case& c : cases) {
        TthTable t(3, 0, 0, uniformSet(c.call, c.raise));
        t.table.setPresetHands({hole("9h", "9d")});
        t.table.doPreflop();
        PreflopOdds odds = t.tth->preflopOdds(t.table.betting(), 0, hole("9h", "9d"));
        EXPECT_DOUBLE_EQ(odds.fold, c.fold);
        EXPECT_DOUBLE_EQ(odds.call, c.callP);
        EXPECT_DOUBLE_EQ(odds.raise, c.raiseP);
    }
}

TEST(PokerAiTth, PreflopDrawFollowsTheOdds) {
    auto set = uniformSet({100, 9, 9}, {75, 2, 15});
    int raises = 0;
    const int hands = 2000;
    for (int i = 0; i < hands; ++i) {
        TthTable t(3, 0, 0, set);
        t.random.seed(static_cast<std::uint64_t>(i) + 1);
        t.table.setPresetHands({hole("9h", "9d")});
        t.table.doPreflop();
        raises += t.tth->choose_action(t.table) == 2 ? 1 : 0;
    }
    EXPECT_NEAR(raises / double(hands), 0.75, 0.04);
}

TEST(PokerAiTth, PreflopSituationAndSeatClassPickTheTriple) {
    // Each call triple's percentage names its (situation, seat class); thresholds make it the call odds.
    auto set = std::make_shared<ParamSet>(*uniformSet({0, 15, 15}, {0, 15, 15}));
    for (int sec = 0; sec < kPreflopSections; ++sec)
        for (int sit = 0; sit < 6; ++sit)
            for (int seat = 0; seat < 7; ++seat)
                set->setPreflop(sec, sit, seat, false, {sit * 10 + seat, 2, 15});
    struct Case {
        int n, dealer, seat;
        std::vector<std::vector<int>> scripts;  // actions before the seat's turn, by seat
        int situation, seatClass;
    } cases[] = {
        {6, 0, 3, {}, 0, 2},                             // first in, right after the big blind
        {6, 0, 4, {{}, {}, {}, {1}}, 1, 4},              // after a call, two before the dealer
        {6, 0, 5, {{}, {}, {}, {2}, {1}}, 2, 5},         // after one raise, just before the dealer
        {6, 0, 0, {{}, {}, {}, {2}, {2}, {}}, 3, 6},     // the dealer after two raises
        {6, 0, 2, {{1}, {1}, {}, {2}, {1}, {1}}, 4, 1},  // the big blind facing one unit
        {2, 1, 1, {}, 0, 6},                             // heads-up dealer (small blind) first in
        {9, 0, 5, {{}, {}, {}, {1}, {1}}, 1, 4},         // nine seats, four before the dealer
    };
    for (const Case& c : cases) {
        TthTable t(c.n, c.dealer, c.seat, set, c.scripts);
        t.table.setPresetHands(std::vector<HoleRecord>(c.n));
        t.table.doPreflop();
        for (int guard = 0; t.table.currentPlayer() != c.seat && guard < 20; ++guard) {
            t.table.playTurn(t.table.currentPlayer());
        }
        ASSERT_EQ(t.table.currentPlayer(), c.seat);
        PreflopOdds odds =
            t.tth->preflopOdds(t.table.betting(), c.seat, holeCatalogue()[t.table.holeClass(c.seat)]);
        EXPECT_NEAR(odds.call, (c.situation * 10 + c.seatClass) / 100.0, 1e-9)
            << "n " << c.n << " seat " << c.seat << " expected situation " << c.situation << " class "
            << c.seatClass;
    }
}

TEST(PokerAiTth, FactoryAndAdvisorPickCatalogueEntries) {
    CatalogueGuard guard;
    auto& catalogue = ParamCatalogue::instance();
    for (int e = 2; e <= 8; ++e)
        catalogue.setEntry(e, uniformSet({e, 15, 15}, {0, 15, 15}));
    auto entryOf = [](Player& p) { return static_cast<Tth&>(p).params()->preflop(0, 0, 0, false).percent; };
    struct Case {
        int level, entry;
    } cases[] = {{1, 2}, {2, 2}, {3, 2}, {4, 3}, {7, 6}, {8, 7}, {12, 7}};
    for (const Case& c : cases) {
        auto s = make_strategy(c.level);
        EXPECT_EQ(entryOf(*s), c.entry) << "level " << c.level;
    }
    EXPECT_EQ(Tth_advisor::entryForSeats(2), 3);
    EXPECT_EQ(Tth_advisor::entryForSeats(6), 7);
    EXPECT_EQ(Tth_advisor::entryForSeats(8), 8);
    RandomSource random;
    HoldemTable table(8, random);
    auto advisor = make_strategy(0);
    auto* held = static_cast<Tth_advisor*>(advisor.get());
    table.addPlayer(std::move(advisor), 100);
    for (int s = 1; s < 8; ++s)
        table.addPlayer(std::make_unique<Scripted>(), 100);
    table.doPreflop();
    ASSERT_NE(held->held().params(), nullptr);
    EXPECT_EQ(held->held().params()->preflop(0, 0, 0, false).percent, 8);
}

TEST(PokerAiTth, TracksTheLastBettorAndItsPassivity) {
    TthTable t(3, 0, 2, uniformSet({100, 2, 2}, {0, 15, 15}, "P3"), {{1, 1, 1}, {1, 1, 2, 1}});
    t.table.doPreflop();
    t.table.finishPreflop();             // everyone calls or checks
    EXPECT_EQ(t.tth->trackedSeat(), 0);  // the first seat that called
    t.table.dealFlop();
    t.table.playTurn(1);  // checks
    t.table.playTurn(2);  // the Tth: all codes P3, checks
    t.table.playTurn(0);  // checks
    t.table.dealTurn();
    t.table.playTurn(1);  // bets
    EXPECT_EQ(t.tth->trackedSeat(), 1);
    EXPECT_FALSE(t.tth->passive());
    t.table.playTurn(2);  // calls
    t.table.playTurn(0);  // calls
    t.table.dealRiver();
    t.table.playTurn(1);  // checks though a raise was allowed
    EXPECT_EQ(t.tth->trackedSeat(), 1);
    EXPECT_TRUE(t.tth->passive());
}

TEST(PokerAiTth, ClassifiesBoardsDrawsAndMadeHands) {
    struct Case {
        const char* a;
        const char* b;
        std::vector<const char*> board;
        int boardKind, madeRow, flags, draw1Row, draw2Row;
    } cases[] = {
        {"Ad", "Kh", {"Ah", "7c", "2d"}, 0, 37, 0, 0, 0},       // top pair, king kicker
        {"7h", "7d", {"Ah", "7c", "2d"}, 0, 54, 0, 0, 0},       // a set
        {"Kh", "Kd", {"9c", "7s", "2d"}, 0, 41, 0, 0, 0},       // kings over the board
        {"9h", "8h", {"7h", "6c", "2h"}, 0, 22, 3, 7, 14},      // two-hole straight draw + flush draw
        {"Ah", "Kd", {"9c", "9s", "2d"}, 1, 9, 0, 0, 0},        // only the board pair, two big cards
        {"9h", "Kd", {"9c", "9s", "2d"}, 1, 24, 0, 0, 0},       // trips, kicker above T5 = 0
        {"Ah", "5h", {"9h", "9c", "2h"}, 1, 11, 2, 0, 5},       // nut flush draw on a paired board
        {"Ah", "Kd", {"9c", "9s", "2d", "2s"}, 2, 4, 0, 0, 0},  // ace-king on two board pairs
        {"Ah", "Kd", {"9c", "9s", "9d"}, 3, 4, 0, 0, 0},
        {"Ah", "Kd", {"9c", "9s", "9d", "9h", "2c"}, 4, 0, 0, 0, 0},   // four of a kind on the board
        {"9h", "8h", {"7h", "6c", "2h", "Kd", "3s"}, 0, 26, 0, 0, 0},  // river: no draws
    };
    for (const Case& c : cases) {
        auto set = uniformSet({100, 2, 2}, {0, 15, 15});
        TthTable t(2, 0, 0, set);
        t.table.setPresetHands({hole(c.a, c.b)});
        t.table.presetFlop({card(c.board[0]), card(c.board[1]), card(c.board[2])});
        if (c.board.size() > 3)
            t.table.presetTurn(card(c.board[3]));
        if (c.board.size() > 4)
            t.table.presetRiver(card(c.board[4]));
        t.table.doPreflop();
        t.table.finishPreflop();
        t.table.dealFlop();
        if (c.board.size() > 3) {
            t.table.finishFlop();
            t.table.dealTurn();
        }
        if (c.board.size() > 4) {
            t.table.finishTurn();
            t.table.dealRiver();
        }
        t.tth->analyse(t.table.betting(), 0, hole(c.a, c.b));
        const TthAnalysis& a = t.tth->analysis();
        std::string what = std::string(c.a) + c.b;
        EXPECT_EQ(a.boardKind, c.boardKind) << what;
        EXPECT_EQ(a.madeRow, c.madeRow) << what;
        EXPECT_EQ(a.flags, c.flags) << what;
        if (c.flags & 1) {
            EXPECT_EQ(a.draw1Row, c.draw1Row) << what;
        }
        if (c.flags & 2) {
            EXPECT_EQ(a.draw2Row, c.draw2Row) << what;
        }
        if (c.boardKind == 4) {
            EXPECT_EQ(a.madeCode, parse_bv("A3"));
        }
    }
}

TEST(PokerAiTth, NoCodeMeansFoldAndCodesAnswerByBetLevel) {
    // All codes "-": without draws the made hand's -1 loses to the fold of "no draw".
    {
        TthTable t(2, 0, 0, uniformSet({100, 2, 2}, {0, 15, 15}, "--"), {{}, {1, 1, 2}});
        t.table.setPresetHands({hole("2h", "7d")});
        t.table.presetFlop({card("Ah"), card("Kc"), card("Qs")});
        t.table.doPreflop();
        t.table.finishPreflop();
        t.table.dealFlop();
        t.table.playTurn(1);  // checks
        EXPECT_EQ(t.tth->choose_action(t.table), 0);
    }
    // Answers of a few codes at a bet level of one unit with one unit to call.
    struct Case {
        const char* code;
        int answer;
    } cases[] = {{"P0", 0}, {"P1", 1}, {"P3", 1}, {"B2", 1}, {"R1", 2}, {"A3", 2}, {"X1", 0},
                 {"CA", 2}, {"PN", 1}, {"BN", 1}, {"RN", 2}, {"HU", 1}, {"--", -1}};
    TthTable t(2, 0, 0, uniformSet({100, 2, 2}, {0, 15, 15}), {{}, {1, 2}});
    t.table.doPreflop();
    t.table.finishPreflop();
    t.table.dealFlop();
    t.table.playTurn(1);  // bets one unit
    ASSERT_EQ(t.table.currentPlayer(), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(t.tth->answerOf(parse_bv(c.code), t.table.betting(), 0), c.answer) << c.code;
    }
}

TEST(PokerAiTth, AStrategyWithoutParametersFailsItsCheck) {
    TthTable t(2, 0, 0, nullptr);
    t.table.doPreflop();
    EXPECT_THROW(t.table.playTurn(0), CheckFailure);
}
