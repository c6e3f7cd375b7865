#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/foundation/RunLoop.h"

#include "poker/PokerSolitaire.h"
#include "tests/table/TableFixture.h"

namespace {

using Grid = std::array<std::optional<PokerCardValue>, PokerSolitaire::kGridSlots>;

// A latin square of ranks with no straight; suits cycle so no line is a flush.
Grid highCardGrid() {
    const int ranks[5] = {2, 4, 6, 9, 13};
    Grid grid;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            grid[static_cast<std::size_t>(5 * i + j)] = PokerCardValue{ranks[(i + j) % 5], (i + j) % 4};
    return grid;
}

class PokerSolitaireTest : public TableTest {
  protected:
    template <class T>
    std::shared_ptr<T> start() {
        auto game = Game::make<T>();
        table = VUZLayer::make();
        table->setFrame({0, 0, 1024, 768});
        root->addSublayer(table);
        game->initNewGameWithTable(table);
        return game;
    }
    // Places the waste card on a grid slot as a tap on the empty slot does.
    template <class T>
    bool place(const std::shared_ptr<T>& game, int slot) {
        return game->actionForEmptyHolder(game->slot(slot));
    }
};

}  // namespace

TEST(PokerSolitaireScore, PointsAndNames) {
    const int points[10] = {0, 2, 5, 10, 15, 20, 25, 50, 75, 100};
    for (int c = 0; c <= 9; ++c)
        EXPECT_EQ(PokerSolitaire::pointsForCategory(c), points[c]);
    EXPECT_STREQ(PokerSolitaire::nameOfCategory(1), "One Pair");
    EXPECT_STREQ(PokerSolitaire::nameOfCategory(9), "Royal Flush");
}

TEST(PokerSolitaireScore, GridsScoreEachRowAndColumn) {
    auto none = PokerSolitaire::scoreGrid(highCardGrid());
    EXPECT_EQ(none.score, 0);
    EXPECT_EQ(none.counts[0], 10);

    // Copying each row's diagonal card one place right gives every row and column one pair.
    Grid pairs = highCardGrid();
    // The copy takes a suit no card of its rank in its row or column has, as in a real deck.
    for (int i = 0; i < 5; ++i) {
        const int at = 5 * i + (i + 1) % 5;
        auto& copy = *pairs[static_cast<std::size_t>(at)];
        copy.rank = pairs[static_cast<std::size_t>(6 * i)]->rank;
        for (int suit = 0; suit < 4; ++suit) {
            bool clash = false;
            for (int k = 0; k < 5; ++k)
                for (int other : {5 * i + k, 5 * k + at % 5})
                    if (other != at && pairs[static_cast<std::size_t>(other)]->rank == copy.rank &&
                        pairs[static_cast<std::size_t>(other)]->suit == suit)
                        clash = true;
            if (!clash) {
                copy.suit = suit;
                break;
            }
        }
    }
    auto ten = PokerSolitaire::scoreGrid(pairs);
    EXPECT_EQ(ten.score, 20);
    EXPECT_EQ(ten.counts[1], 10);
    EXPECT_EQ(ten.totals[1], 20);

    // A royal flush row and an empty slot that cuts a column short.
    Grid royal = highCardGrid();
    for (int j = 0; j < 5; ++j)
        royal[static_cast<std::size_t>(j)] = PokerCardValue{10 + j, 3};
    royal[24].reset();
    auto mixed = PokerSolitaire::scoreGrid(royal);
    EXPECT_EQ(mixed.counts[9], 1);
    EXPECT_EQ(mixed.score, mixed.totals[9] + mixed.totals[1] + mixed.totals[2] + mixed.totals[3]);
    EXPECT_GE(mixed.score, 100);

    // The score display: no result bar for a zero score, then the final score, the high score and
    // the help bar. Where they lie on each board: the board fits test.
    auto zeroBars = PokerSolitaire::layoutResultBars(none, 40, 1024, 768, 700);
    ASSERT_EQ(zeroBars.size(), 3u);
    EXPECT_EQ(zeroBars[0].left, "FINAL SCORE");
    EXPECT_EQ(zeroBars[0].right, "0 points");
    EXPECT_EQ(zeroBars[1].right, "40 points");
    EXPECT_EQ(zeroBars[2].centre, "Touch scores to highlight hands!");
    auto pairBars = PokerSolitaire::layoutResultBars(ten, 20, 1024, 768, 700);
    ASSERT_EQ(pairBars.size(), 4u);
    EXPECT_EQ(pairBars[0].tag, 3001);
    EXPECT_EQ(pairBars[0].left, "10 x One Pair");
    EXPECT_EQ(pairBars[0].right, "20 points");
    EXPECT_EQ(pairBars[1].left, "FINAL SCORE");
}

TEST_F(PokerSolitaireTest, VariantsRegisterAndDeal) {
    RegisterPokerSolitaireGames();
    const std::pair<const char*, PokerSolitaire::Variant> variants[] = {
        {"PokerSolitaireNone", PokerSolitaire::Variant::None},
        {"PokerSolitaire60", PokerSolitaire::Variant::Sixty},
        {"PokerSolitaire120", PokerSolitaire::Variant::OneTwenty},
        {"PokerSolitaireSwitcheroo", PokerSolitaire::Variant::Switcheroo},
        {"PokerSolitaireConnected", PokerSolitaire::Variant::Connected},
        {"PokerSolitaireFreecell", PokerSolitaire::Variant::Freecell}};
    for (auto [name, variant] : variants) {
        auto game = std::dynamic_pointer_cast<PokerSolitaire>(GameRegistry::create(name));
        ASSERT_TRUE(game) << name;
        EXPECT_EQ(game->variant(), variant);
    }
    auto game = start<PokerSolitaireFreecell>();
    EXPECT_EQ(game->stock()->cards().size(), 51u);
    ASSERT_TRUE(game->waste()->topCard());
    EXPECT_TRUE(game->waste()->topCard()->faceUp());
    EXPECT_EQ(game->cells().size(), 4u);
    EXPECT_EQ(game->slot(7)->gameTag(), 7);
    EXPECT_EQ(game->slot(7)->tag(), 2);
    // Free cell moves: waste to cell, cell to grid; never cell to cell or grid to cell.
    auto card = game->waste()->topCard();
    EXPECT_TRUE(game->canBitMoveFromTo(card, game->waste(), game->cells()[0]));
    EXPECT_TRUE(game->canBitMoveFromTo(card, game->cells()[0], game->slot(3)));
    EXPECT_FALSE(game->canBitMoveFromTo(card, game->cells()[0], game->cells()[1]));
    EXPECT_FALSE(game->canBitMoveFromTo(card, game->slot(3), game->cells()[1]));
    EXPECT_FALSE(game->canBitMoveFrom(card, game->slot(3)));
}

TEST_F(PokerSolitaireTest, ConnectedAndSwitcherooRules) {
    auto connected = start<PokerSolitaireConnected>();
    EXPECT_TRUE(place(connected, 12));
    EXPECT_TRUE(connected->hasCardAtXY(2, 2));
    EXPECT_FALSE(connected->hasCardAtXY(5, 0));
    EXPECT_FALSE(place(connected, 18));  // diagonal
    EXPECT_TRUE(place(connected, 13));
    EXPECT_EQ(connected->stock()->cards().size(), 49u);

    auto swap = start<PokerSolitaireSwitcheroo>();
    EXPECT_TRUE(place(swap, 0));
    EXPECT_TRUE(place(swap, 1));
    auto card = swap->slot(0)->topCard();
    EXPECT_TRUE(swap->canBitMoveFrom(card, swap->slot(0)));
    EXPECT_TRUE(swap->canBitMoveFromTo(card, swap->slot(0), swap->slot(4)));
    EXPECT_FALSE(swap->canBitMoveFromTo(card, swap->slot(0), swap->slot(1)));
    // A tap on the stock while the waste holds a card does nothing.
    EXPECT_FALSE(swap->clickedBit(swap->stock()->topCard()));
}

TEST_F(PokerSolitaireTest, FullGridWinsAndScores) {
    auto game = start<PokerSolitaireNone>();
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(place(game, i)) << i;
    EXPECT_TRUE(game->deckIsDead());
    EXPECT_TRUE(game->winner());
    game->pokerSolitaireWin();
    EXPECT_EQ(game->score(), game->lastScore().score);
    EXPECT_TRUE(game->stock()->isHidden());
    EXPECT_EQ(game->resultBars().back().centre, "Touch scores to highlight hands!");
}

// Touching the "One Pair" bar hides the help bar and shows, line by line for a second each, the
// two cards of each one-pair hand in red, then takes the highlight off. The touch returns with the
// first line lit and the seconds pass on the run loop, so a window draws each line; a second
// touch meanwhile starts nothing.
TEST_F(PokerSolitaireTest, OnePairBarHighlightsEachPairInTurn) {
    auto game = start<PokerSolitaireNone>();
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(place(game, i)) << i;
    game->pokerSolitaireWin();
    const auto& bars = game->resultBars();
    auto pairs = std::find_if(bars.begin(), bars.end(), [](const auto& b) { return b.tag == 3001; });
    ASSERT_NE(pairs, bars.end()) << "this deal scores at least one pair";
    const int count = std::stoi(pairs->left);  // "%d x One Pair"
    ASSERT_TRUE(game->touchHelp());
    EXPECT_FALSE(game->touchHelp()->isHidden());

    // What the table shows half way through each second of the highlight.
    std::vector<std::vector<int>> shown;
    std::function<void()> sample = [&] {
        std::vector<int> lit;
        for (int i = 0; i < PokerSolitaire::kGridSlots; ++i)
            if (game->slot(i)->highlighted())
                lit.push_back(i);
        if (lit.empty())
            return;
        shown.push_back(lit);
        const platform::Color red{1, 0, 0, 1};
        for (int i : lit)
            EXPECT_EQ(game->slot(i)->borderColor(), red);
    };
    auto token = std::make_shared<int>(0);
    for (int k = 0; k < 10; ++k)
        platform::RunLoop::main().perform(token, "sample", {}, 0.5 + k, sample);
    game->menuAction(3001);
    int litAtOnce = 0;
    for (int i = 0; i < PokerSolitaire::kGridSlots; ++i)
        litAtOnce += game->slot(i)->highlighted();
    EXPECT_EQ(litAtOnce, 2) << "the touch returns with the first pair lit, for the next frame to show";
    game->menuAction(3001);
    platform::RunLoop::main().advance(11);
    platform::RunLoop::main().cancelPerforms(token.get(), "sample", {});

    EXPECT_TRUE(game->touchHelp()->isHidden()) << "the help bar goes with the first touch";
    ASSERT_EQ(static_cast<int>(shown.size()), count) << "one second per one-pair line";
    for (const auto& lit : shown) {
        ASSERT_EQ(lit.size(), 2u) << "the two cards of the pair, nothing else";
        auto a = game->slot(lit[0])->topCard(), b = game->slot(lit[1])->topCard();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(RankOfSerial(a->serialNumber()), RankOfSerial(b->serialNumber()));
        EXPECT_TRUE(lit[0] / 5 == lit[1] / 5 || lit[0] % 5 == lit[1] % 5) << "in one row or column";
    }
    for (int i = 0; i < PokerSolitaire::kGridSlots; ++i)
        EXPECT_FALSE(game->slot(i)->highlighted()) << "slot " << i << " is lit after the highlight";
}

// A grid whose clock runs out is lost: no winner, the loss reported to the host once, score 0.
TEST_F(PokerSolitaireTest, ClockRunsFromTheFirstMoveAndTimeOutScoresZero) {
    struct Host : PokerHost {
        int losses = 0;
        void loseGame() override { ++losses; }
        ~Host() override { PokerHost::install(nullptr); }
    } host;
    PokerHost::install(&host);
    auto game = start<PokerSolitaire60>();
    EXPECT_TRUE(game->paused());
    platform::RunLoop::main().advance(90);
    EXPECT_FALSE(game->gameOver());  // paused until the first move
    ASSERT_TRUE(place(game, 0));
    EXPECT_FALSE(game->paused());
    platform::RunLoop::main().advance(61);
    EXPECT_TRUE(game->gameOver());
    EXPECT_FALSE(game->winner()) << "a grid lost on time names no winner";
    EXPECT_EQ(host.losses, 1);
    EXPECT_EQ(game->score(), 0);
    EXPECT_FALSE(place(game, 1));
    EXPECT_FALSE(game->hasCardAtXY(0, 0));
}
