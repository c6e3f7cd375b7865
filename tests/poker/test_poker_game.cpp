/*
 * Covers the rules around a poker table: reading card texts, the blinds and buy-ins of each table,
 * the number of seats, seat lookups, and the rule-based evaluator that also marks the cards
 * forming the hand. The game tests share a fixture that installs a fake host and changes the
 * device profile, both global, and puts them back afterwards. The evaluator tests need no game:
 * they build cards from short texts and call AnalysePokerHand directly, and the last test goes
 * through PokerGame with card objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "poker/PokerGame.h"
#include "poker/PokerHandEvaluator.h"
#include "table/Card.h"

namespace {

// Gives Game::make a type with a public default constructor.
class TestPokerGame : public PokerGame {
  public:
    TestPokerGame() = default;
};

// Stands in for the stored seat count. Zero means that no count was chosen, and the device then
// decides.
struct FixedSeats : PokerHost {
    int numberOfPlayers() const override { return seats; }
    int seats = 0;
};

class PokerGameTest : public ::testing::Test {
  protected:
    // The profile is copied before a test changes it. TearDown must uninstall the host, because
    // host_ dies with the fixture while the installed pointer would live on.
    void SetUp() override {
        saved_ = platform::DeviceProfile::current();
        PokerHost::install(&host_);
    }
    void TearDown() override {
        PokerHost::install(nullptr);
        platform::DeviceProfile::current() = saved_;
    }
    void device(platform::Idiom idiom) { platform::DeviceProfile::current().idiom = idiom; }

    FixedSeats host_;
    platform::DeviceProfile saved_;
};

// Ranks become 2 to 14 and suits 0 to 3 in the order c, d, h, s, so "Td" is {10, 1}. The text must
// be a rank in upper case followed by a suit in lower case.
PokerCardValue card(const char* text) {
    const std::string ranks = "23456789TJQKA", suits = "cdhs";
    return {static_cast<int>(ranks.find(text[0])) + 2, static_cast<int>(suits.find(text[1]))};
}

std::vector<PokerCardValue> hand(std::initializer_list<const char*> texts) {
    std::vector<PokerCardValue> out;
    for (const char* t : texts)
        out.push_back(card(t));
    return out;
}

}  // namespace

TEST(ParseCardString, Cases) {
    struct Case {
        const char* text;
        int expected;
    };
    // The index is rank 0 to 12 plus 13 times the suit, in the order hearts, diamonds, clubs,
    // spades: "Td" is 8 + 13 = 21 and "Kc" is 11 + 26 = 37. Leading space and letter case do not
    // matter, as " as" and "9S" show.
    const Case cases[] = {{"2h", 0}, {"Ah", 12},  {"Td", 21}, {"?x", -1}, {"?", -1},
                          {"", -1},  {" as", 51}, {"xz", 0},  {"Kc", 37}, {"9S", 46}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseCardString(c.text), c.expected) << c.text;
    // The cast passes a null C string, which must answer -1 like an empty text.
    EXPECT_EQ(ParseCardString(static_cast<const char*>(nullptr)), -1);
}

TEST(PokerCatalogue, TablesBlindsAndBuyIns) {
    struct Row {
        int table;
        std::int64_t blind, buyIn;
        bool noLimit;
    };
    // For the listed tables the buy-in is 20 blinds, and no-limit play starts at table 5. Tables
    // 100 and 101 repeat the terms of 0 and 6. Ids outside the catalogue get a blind of 5, a
    // buy-in of 200 and a limit game.
    const Row rows[] = {{0, 10, 200, false},          {1, 20, 400, false},          {2, 50, 1000, false},
                        {3, 100, 2000, false},        {4, 2000, 40000, false},      {5, 20000, 400000, true},
                        {6, 200000, 4000000, true},   {7, 1000000, 20000000, true}, {100, 10, 200, false},
                        {101, 200000, 4000000, true}, {8, 5, 200, false},           {-1, 5, 200, false}};
    for (const auto& r : rows) {
        EXPECT_EQ(PokerGame::blindsForTable(r.table), r.blind) << r.table;
        EXPECT_EQ(PokerGame::buyInForTable(r.table), r.buyIn) << r.table;
        EXPECT_EQ(PokerGame::isNoLimitTable(r.table), r.noLimit) << r.table;
    }
}

TEST_F(PokerGameTest, SeatCountFollowsTheDeviceAndTheStoredCount) {
    struct Case {
        platform::Idiom idiom;
        int stored, expected;
    };
    // A phone has 8 seats whatever is stored, and so does an unspecified device. A tablet uses 10
    // when nothing is stored and raises a count of 2 to 4.
    const Case cases[] = {{platform::Idiom::Phone, 10, 8},
                          {platform::Idiom::Phone, 0, 8},
                          {platform::Idiom::Tablet, 0, 10},
                          {platform::Idiom::Tablet, 2, 4},
                          {platform::Idiom::Unspecified, 12, 8}};
    for (const auto& c : cases) {
        // Device and stored count are set before make, since the new game already has its players.
        device(c.idiom);
        host_.seats = c.stored;
        auto game = Game::make<TestPokerGame>();
        EXPECT_EQ(static_cast<int>(game->players().size()), c.expected);
    }
}

TEST_F(PokerGameTest, SeatLookupsAnswerNoSeatOutsideTheTable) {
    device(platform::Idiom::Phone);
    auto game = Game::make<TestPokerGame>();
    std::vector<std::string> ids = {"localPlayer", "AI:1", "AI:2", "AI:3", "AI:4", "AI:5", "AI:6", "AI:7"};
    // The ids are assigned first and then ordered, after which player and position numbers agree
    // for these eight seats.
    game->setUDIDList(ids);
    game->orderPlayers();
    EXPECT_EQ(game->positionForPlayer(3), 3);
    EXPECT_EQ(game->UDIDForPlayer(2), "AI:2");
    EXPECT_EQ(game->UDIDForPlayer(8), "Empty");
    EXPECT_EQ(game->UDIDForPlayer(-1), "Empty");
    EXPECT_EQ(game->UDIDForPosition(-1), "Empty");
    EXPECT_EQ(game->UDIDForPosition(12), "Empty");
    EXPECT_EQ(game->positionForPlayer(-1), PokerGame::kNoSeat);
    EXPECT_EQ(game->playerForPosition(10), PokerGame::kNoSeat);
    EXPECT_EQ(game->positionForUDID("AI:5"), 5);
    EXPECT_EQ(game->positionForUDID("AI:99"), -1);
}

TEST_F(PokerGameTest, TableChoice) {
    auto game = Game::make<TestPokerGame>();
    game->changeBuyInTo(3);
    // Choices outside the tables are ignored and the earlier 3 stands. blinds() answers the table
    // id, not the amount, which would be 100 for table 3.
    game->changeBuyInTo(8);
    game->changeBuyInTo(-1);
    EXPECT_EQ(game->blinds(), 3);
    game->setBlinds(101);
    EXPECT_EQ(game->blinds(), 101);
}

TEST(HandAnalysis, RowsOfTheRuleBasedEvaluator) {
    struct Case {
        const char* what;
        std::vector<PokerCardValue> cards;
        std::array<int, 6> rankings;
        std::array<unsigned char, 7> marks;
    };
    // rankings holds the category and then the ranks that break ties; quads keep the kicker in the
    // fourth slot and leave the third at 0. marks follows the order of the input cards and flags
    // those that form the hand, without kickers. Entries beyond the last card stay 0, as in the
    // four-card row.
    const Case cases[] = {
        {"quads with a king kicker",
         hand({"9c", "9d", "9h", "9s", "Kc", "4d", "2h"}),
         {7, 9, 0, 13, 0, 0},
         {1, 1, 1, 1, 0, 0, 0}},
        {"three pairs: the kicker from the third pair",
         hand({"Ac", "Ad", "Kh", "Ks", "Qc", "Qd", "2h"}),
         {2, 14, 13, 12, 0, 0},
         {1, 1, 1, 1, 0, 0, 0}},
        {"two trips make a full house, two of the lower marked",
         hand({"Jc", "Jd", "Jh", "7s", "7c", "7d", "2h"}),
         {6, 11, 7, 0, 0, 0},
         {1, 1, 1, 1, 1, 0, 0}},
        {"the wheel marks its ace",
         hand({"Ac", "9d", "5h", "4s", "3c", "2d", "2h"}),
         {4, 5, 0, 0, 0, 0},
         {1, 0, 1, 1, 1, 1, 0}},
        {"straight flush with a paired card inside the run",
         hand({"9s", "8s", "8h", "7s", "6s", "5s", "2c"}),
         {8, 9, 0, 0, 0, 0},
         {1, 1, 0, 1, 1, 1, 0}},
        {"king-high straight flush beside an off-suit ace",
         hand({"Ah", "Ks", "Qs", "Js", "Ts", "9s", "2c"}),
         {8, 13, 0, 0, 0, 0},
         {0, 1, 1, 1, 1, 1, 0}},
        {"one card of the suit below the run is not marked",
         hand({"9h", "8h", "7h", "6h", "5h", "4h", "2c"}),
         {8, 9, 0, 0, 0, 0},
         {1, 1, 1, 1, 1, 0, 0}},
        {"four cards: pair with kickers", hand({"Qc", "Qd", "8h", "3s"}), {1, 12, 8, 3, 0, 0}, {1, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        auto r = AnalysePokerHand(c.cards);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->rankings, c.rankings) << c.what;
        EXPECT_EQ(r->marks, c.marks) << c.what;
    }
    // Seven cards are the limit; an eighth gives no result, even though these form a straight
    // flush.
    EXPECT_FALSE(AnalysePokerHand(hand({"2c", "3c", "4c", "5c", "6c", "7c", "8c", "9c"})));
}

TEST(HandAnalysis, RoyalFlushOutranksKingHighStraightFlush) {
    auto royal = AnalysePokerHand(hand({"As", "Ks", "Qs", "Js", "Ts"}));
    auto kingHigh = AnalysePokerHand(hand({"Ks", "Qs", "Js", "Ts", "9s"}));
    // The ace counts as low here, so the score must fall below the king-high run although the hand
    // holds an ace.
    auto fiveHigh = AnalysePokerHand(hand({"Ah", "5h", "4h", "3h", "2h"}));
    ASSERT_TRUE(royal && kingHigh && fiveHigh);
    EXPECT_EQ(royal->rankings[0], kRoyalFlush);
    EXPECT_GT(royal->score, kingHigh->score);
    EXPECT_GT(kingHigh->score, fiveHigh->score);
    EXPECT_TRUE(fiveHigh->wheelingAce);
    // A later evaluation does not inherit the wheel mark.
    EXPECT_FALSE(AnalysePokerHand(hand({"Ah", "Kd", "4h", "3c", "2h"}))->wheelingAce);
}

TEST(HandAnalysis, EqualRanksSortTheSameWhateverTheInputOrder) {
    // The same seven cards in two orders. marks goes by position, so the two results can match
    // only if the sort also settles the order of equal ranks.
    auto a = hand({"8h", "8c", "Kd", "8s", "Ks", "2c", "3d"});
    auto b = hand({"3d", "8s", "Ks", "8c", "2c", "8h", "Kd"});
    SortForPokerEvaluation(a);
    SortForPokerEvaluation(b);
    auto ra = AnalysePokerHand(a), rb = AnalysePokerHand(b);
    EXPECT_EQ(ra->rankings, rb->rankings);
    EXPECT_EQ(ra->marks, rb->marks);
    EXPECT_EQ(ra->rankings[0], kFullHouse);
}

TEST_F(PokerGameTest, GameEvaluatesCardObjects) {
    auto game = Game::make<TestPokerGame>();
    // Serials: suit (serial-1)/13 clubs..spades, rank (serial-1)%13+1.
    std::vector<std::shared_ptr<PlayingCard>> cards;
    // Serial 40 is suit 39 / 13 = 3 and rank 39 % 13 + 1 = 1, the ace of spades; 52 is its king.
    for (int serial : {40, 52, 51, 50, 49})
        cards.push_back(PlayingCard::make(serial));  // A K Q J T of spades
    // Filled with 9 to show that all seven entries are written, including the two zeros past a
    // five-card hand.
    unsigned char marks[7] = {9, 9, 9, 9, 9, 9, 9};
    int score = game->evaluateHandForPlayer(cards, marks);
    EXPECT_EQ(game->rankings()[0], kRoyalFlush);
    // The score weighs the category by 13^5 = 371293 and the first rank by 13^4 = 28561, here
    // 3741491 in all.
    EXPECT_EQ(score, 9 * 371293 + 14 * 28561);
    EXPECT_EQ(std::vector<int>(marks, marks + 7), (std::vector<int>{1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(game->fancyEvaluateHandForPlayer(cards), kRoyalFlush);
    // Without the ten, four cards remain that make neither a straight nor a flush, and the
    // category drops to 0.
    cards.pop_back();
    EXPECT_EQ(game->fancyEvaluateHandForPlayer(cards), 0);
}
