/*
 * Plays poker hands through vlsPokerAI and checks turn order, bets, board cards, chip totals and
 * the way failures are returned. A typical test installs parameter sets in the shared catalogue,
 * then calls startAI, setDealer, the seat adders and doPreflop, in that order. After that each
 * runRoundForStateForAIPlayer call plays one seat's decision, with board cards set between the
 * streets. A simulated table goes further: its own BettingState decides the money while the bridge
 * follows the same hand, and chips must add up after every hand. The closing tests read parameter
 * texts, both shipped and deliberately broken.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <sstream>

#include "PokerAiFixture.h"
#include "poker/ai/poker_ai_bridge.h"
#include "poker/ai/tth_hole.h"
#include "poker/ai/tth_misc.h"
#include "poker/ai/tth_params.h"

using namespace mapoker;
using namespace pokerai_test;

namespace {

// The catalogue entries the bridge's computer seats use, reset after each test.
struct Catalogue {
    // The catalogue is one instance for the whole process, and entries 2 to 8 all share the same
    // set object. Keep a Catalogue alive for as long as its test adds or runs computer seats.
    explicit Catalogue(std::shared_ptr<const ParamSet> set) {
        for (int e = 2; e <= 8; ++e)
            ParamCatalogue::instance().setEntry(e, set);
    }
    // Runs even when an ASSERT leaves the test early, so the next test doesn't inherit these
    // entries.
    ~Catalogue() { ParamCatalogue::instance().reset(); }
};

// Plays sensibly enough: calls with most hands, raises the better ones, calls down with a pair.
std::shared_ptr<const ParamSet> steadySet() {
    // The same triples and code fill every situation, so a test's outcome doesn't hinge on which
    // table row a hand falls into.
    return uniformSet({100, 5, 5}, {60, 10, 12}, "P2");
}

// The part of a table game the bridge reads: places that play the hand and card texts.
class FakeLink : public PokerTableLink {
  public:
    std::vector<bool> live;
    int parseCardString(std::string_view text) const override { return parseCardText(text); }
    int placeCount() const override { return static_cast<int>(live.size()); }
    // at() throws for a place outside `live`, so a caller has to compare with placeCount first.
    bool placeIsLive(int place) const override { return live.at(place); }
};

}  // namespace

TEST(PokerAiBridge, HumanRunLeavesNoAIAction) {
    Catalogue catalogue(steadySet());
    vlsPokerAI ai;
    ASSERT_TRUE(ai.startAI(2));
    ASSERT_TRUE(ai.setDealer(0));
    ASSERT_TRUE(ai.addHumanPlayerWithChips(1000));
    ASSERT_TRUE(ai.addAIPlayerWithChips(1, 1000));
    ASSERT_TRUE(ai.setPresetHandForPlayers({"Ah Kh", "2c 7d"}));
    ASSERT_TRUE(ai.doPreflop());
    // With two seats the dealer posts the small blind and acts first before the flop, so dealer 0
    // means the human opens.
    EXPECT_EQ(ai.getCurrentPlayer(), 0);
    // The human's decision has to be stored before seat 0 is run, because the run takes no
    // decision as an argument. Here 0 folds, 1 checks or calls and 2 bets or raises.
    ai.setHumanAction(1);
    ASSERT_TRUE(ai.runRoundForStateForAIPlayer(1, 0));
    // -1 says that no computer seat decided anything in this run; a table must not read it as a
    // move.
    EXPECT_EQ(ai.getLastAction(), -1);
    EXPECT_EQ(ai.getCurrentPlayer(), 1);
    ASSERT_TRUE(ai.runRoundForStateForAIPlayer(1, 1));
    EXPECT_NE(ai.getLastAction(), -1);
}

TEST(PokerAiBridge, RaiseAtTheCapIsACallButReportedAsARaise) {
    // Computer seats call before the flop and answer every bet with a raise ("CA") after it.
    Catalogue catalogue(uniformSet({100, 2, 2}, {0, 15, 15}, "CA"));
    vlsPokerAI ai;
    ASSERT_TRUE(ai.startAI(3));
    ASSERT_TRUE(ai.setDealer(0));
    ASSERT_TRUE(ai.addHumanPlayerWithChips(1000));
    ASSERT_TRUE(ai.addAIPlayerWithChips(1, 1000));
    ASSERT_TRUE(ai.addAIPlayerWithChips(2, 1000));
    ASSERT_TRUE(ai.doPreflop());
    ai.setHumanAction(1);
    ASSERT_TRUE(ai.runRoundForStateForAIPlayer(1, 0));
    ASSERT_TRUE(ai.setFlop({"2h 2h", "7c 7c", "Jd Jd"}));  // the blinds' checks are played out
    ASSERT_TRUE(ai.runRoundForStateForAIPlayer(3, 1));     // checks
    ASSERT_TRUE(ai.runRoundForStateForAIPlayer(3, 2));     // checks
    ai.setHumanAction(2);
    ASSERT_TRUE(ai.runRoundForStateForAIPlayer(3, 0));  // bets 10
    ASSERT_TRUE(ai.runRoundForStateForAIPlayer(3, 1));  // 20
    ASSERT_TRUE(ai.runRoundForStateForAIPlayer(3, 2));  // 30
    ASSERT_TRUE(ai.runRoundForStateForAIPlayer(3, 0));  // 40
    // The bets of 10, 20, 30 and 40 use up the four units of 10 allowed on this street.
    ASSERT_EQ(ai.getDealer()->betting().betLevel(), 40);
    ASSERT_TRUE(ai.runRoundForStateForAIPlayer(3, 1));  // wants a fifth unit
    // The reported action is the wish, not the money. Seat 1 had 20 in and only calls the other
    // 20, so its round bet ends at 40 and the level stays there. A table reading a 2 must
    // therefore check for itself whether a raise is still allowed.
    EXPECT_EQ(ai.getLastAction(), 2);
    EXPECT_EQ(ai.getDealer()->betting().betLevel(), 40);
    EXPECT_EQ(ai.getDealer()->betting().roundBet(1), 40);
}

TEST(PokerAiBridge, BoardTextsAndUnknownHands) {
    Catalogue catalogue(steadySet());
    vlsPokerAI ai;
    ASSERT_TRUE(ai.startAI(2));
    ASSERT_TRUE(ai.setDealer(1));
    ASSERT_TRUE(ai.addHumanPlayerWithChips(1000));
    ASSERT_TRUE(ai.addAIPlayerWithChips(1, 1000));
    ASSERT_TRUE(ai.setPresetHandForPlayers({"Kh Kd", "Qs ?"}));
    ASSERT_TRUE(ai.doPreflop());
    const int dealt = ai.getDealer()->holeClass(1);
    // The hole class is an index into the catalogue of hands, whose card masks can be compared. A
    // zero overlap shows that filling in the "?" took neither king.
    EXPECT_EQ(holeCatalogue()[dealt].mask & hole("Kh", "Kd").mask, 0u);  // random, not the human's
    // The flop comes as three texts that each name one card twice.
    ASSERT_TRUE(ai.setFlop({"Ah Ah", "7c 7c", "Td Td"}));
    const auto& board = ai.getDealer()->board();
    EXPECT_EQ(board[0], card("Ah"));
    EXPECT_EQ(board[1], card("7c"));
    EXPECT_EQ(board[2], card("Td"));
    EXPECT_EQ(ai.getState(), 3);  // the pending pre-flop betting was played out first
    ASSERT_TRUE(ai.setTurn("2s"));
    // Odd states are betting streets and even ones wait for cards: 3 is the flop betting, 5 the
    // turn, 7 the river. Setting the turn card moved past the flop betting although no seat was
    // run for it.
    ASSERT_EQ(ai.getState(), 5);
    // The river arrives while the turn still waits for decisions: none is made, the river betting starts.
    ASSERT_TRUE(ai.setRiver("9s"));
    EXPECT_EQ(ai.getState(), 7);
    EXPECT_EQ(ai.getDealer()->betting().betLevel(), 0);
    EXPECT_EQ(ai.getDealer()->board()[4], card("9s"));
    ASSERT_TRUE(ai.runShowdown());
    // Whoever wins, the two stacks of 1000 must still add up after the pot is paid out.
    EXPECT_EQ(ai.getDealer()->chips(0) + ai.getDealer()->chips(1), 2000);
}

TEST(PokerAiBridge, FullTableIgnoresAnotherSeat) {
    Catalogue catalogue(steadySet());
    vlsPokerAI ai;
    ASSERT_TRUE(ai.startAI(2));
    ASSERT_TRUE(ai.addAIPlayerWithChips(1, 500));
    ASSERT_TRUE(ai.addAIPlayerWithChips(2, 600));
    // The extra seat is reported as success but changes nothing, so the return value can't tell a
    // caller that the table was full. The odd amount of 9999 would show up below if it had
    // replaced a stack.
    EXPECT_TRUE(ai.addHumanPlayerWithChips(9999));
    EXPECT_EQ(ai.getDealer()->chips(0), 500);
    EXPECT_EQ(ai.getDealer()->chips(1), 600);
    EXPECT_EQ(ai.getDealer()->seatedCount(), 2);
}

TEST(PokerAiBridge, FailuresAreReportedNotCrashes) {
    Catalogue catalogue(steadySet());
    {
        // Before startAI there is no dealer to ask, so each call must return false or an empty
        // optional instead of touching one.
        vlsPokerAI ai;  // no engine yet
        EXPECT_FALSE(ai.setDealer(0));
        EXPECT_FALSE(ai.doPreflop());
        EXPECT_FALSE(ai.runRoundForStateForAIPlayer(1, 0));
        EXPECT_FALSE(ai.getCurrentPlayer().has_value());
        EXPECT_FALSE(ai.setTurn("2h"));
        EXPECT_FALSE(ai.startAI(1));
        EXPECT_FALSE(ai.startAI(11));
    }
    vlsPokerAI ai;
    ASSERT_TRUE(ai.startAI(3));
    EXPECT_FALSE(ai.setDealer(3));
    EXPECT_FALSE(ai.setDealer(-1));
    ASSERT_TRUE(ai.setDealer(0));
    // A refused call must leave the bridge usable: the same object is filled with seats afterwards
    // and then deals normally.
    EXPECT_FALSE(ai.doPreflop());    // seats still empty
    EXPECT_FALSE(ai.runShowdown());  // no hand dealt, seats half filled
    ASSERT_TRUE(ai.addHumanPlayerWithChips(1000));
    ASSERT_TRUE(ai.addAIPlayerWithChips(3, 1000));
    ASSERT_TRUE(ai.addAIPlayerWithChips(4, 1000));
    // The refused texts don't block the hand, as doPreflop succeeds right after with no preset
    // accepted.
    EXPECT_FALSE(ai.setPresetHandForPlayers({"Ah Kh", "2c 2d", "3c 3d", "4c 4d"}));  // more texts than seats
    ASSERT_TRUE(ai.doPreflop());
    // Dealer 0 at three seats puts the blinds on 1 and 2, so seat 0 acts first. The last case
    // below is then seat 1, which exists but is out of turn.
    const int toAct = *ai.getCurrentPlayer();
    struct Case {
        int seat;
    } seats[] = {{3}, {-1}, {99}, {(toAct + 1) % 3}};
    for (const Case& c : seats) {
        EXPECT_FALSE(ai.runRoundForStateForAIPlayer(1, c.seat)) << c.seat;
        // Seats 0 to 2 are real and marking one all in would change the hand, so for those the
        // call uses 99 instead.
        EXPECT_FALSE(ai.setPlayerAllIn(c.seat < 0 || c.seat > 2 ? c.seat : 99)) << c.seat;
    }
    EXPECT_FALSE(ai.lastError().empty());
    EXPECT_EQ(ai.getCurrentPlayer(), toAct);                // nothing moved
    EXPECT_FALSE(ai.setFlop({"Ah Ah", "?", "Td Td"}));      // an unknown board card
    EXPECT_FALSE(ai.setFlop({"Ah Ah", "Ah Ah", "Td Td"}));  // a repeated one
    // A computer seat whose level has no parameter set is refused when it is added.
    ParamCatalogue::instance().setEntry(5, nullptr);
    // A new bridge is needed because the seats of the first one are already filled. The refusal
    // comes at seating, before any card is dealt.
    vlsPokerAI other;
    ASSERT_TRUE(other.startAI(2));
    EXPECT_FALSE(other.addAIPlayerWithChips(6, 100));
}

TEST(PokerAiBridge, AllInSeatIsMappedFromTablePlaces) {
    Catalogue catalogue(steadySet());
    // The bridge holds a pointer to the link, so the link is declared first and outlives it.
    FakeLink link;
    link.live = {true, false, true, true, false, true};  // places 1 and 4 sit out
    vlsPokerAI ai(&link);
    ASSERT_TRUE(ai.startAI(4));
    ASSERT_TRUE(ai.setDealer(0));
    ASSERT_TRUE(ai.addHumanPlayerWithChips(1000));
    // Places are added in rising order so that the seats line up with the mapping, which counts
    // live places from the left: 0, 2, 3 and 5 become seats 0, 1, 2 and 3.
    for (int place : {2, 3, 5})
        ASSERT_TRUE(ai.addAIPlayerWithChips(place, 1000));
    ASSERT_TRUE(ai.doPreflop());
    struct Case {
        int place;
        std::optional<int> seat;
    } cases[] = {{0, 0},
                 {1, std::nullopt},
                 {2, 1},
                 {3, 2},
                 {4, std::nullopt},
                 {5, 3},
                 {6, std::nullopt},
                 {-1, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(ai.bridgeSeatOfPlace(c.place), c.seat) << "place " << c.place;
    ASSERT_TRUE(ai.setPlayerAllInAtTablePlace(5));
    EXPECT_EQ(ai.getDealer()->betting().status(3), kAllIn);
    // A place that sits out must be refused, not passed on to a neighbouring seat.
    EXPECT_FALSE(ai.setPlayerAllInAtTablePlace(4));
}

TEST(PokerAiBridge, PokerEvalOfSevenCards) {
    int royal[7] = {card("Ah"), card("Kh"), card("Qh"), card("Jh"), card("Th"), card("2c"), card("3d")};
    // The result packs 8 into the top byte and 12 into the next, 0x080C0000. The low sixteen bits
    // are zero, so the spare 2c and 3d leave no trace.
    EXPECT_EQ(vlsPokerAI::pokerEval(royal), (8u << 24) | (12u << 16));
    int repeated[7] = {0, 0, 1, 2, 3, 4, 5};
    // Cards run from 0 to 51, so 52 is the first number out of range.
    int outside[7] = {0, 1, 2, 3, 4, 5, 52};
    EXPECT_FALSE(vlsPokerAI::pokerEval(repeated).has_value());
    EXPECT_FALSE(vlsPokerAI::pokerEval(outside).has_value());
    EXPECT_FALSE(vlsPokerAI::pokerEval(nullptr).has_value());
}

namespace {

// A stand-in for the harder-AI table: its own fixed-limit rules decide the money, the bridge
// mirrors every hand and answers the computer seats; a failed bridge call hands the rest of the
// hand to a built-in rule (call everything), as the real table's guard does.
class FakeProTable : public FakeLink {
  public:
    explicit FakeProTable(std::vector<int> chips) : chips_(std::move(chips)) {
        live.assign(chips_.size(), true);
    }

    int total() const { return std::accumulate(chips_.begin(), chips_.end(), 0); }
    // A finished hand adds to exactly one of the two hand counters; `allIns` counts single actions
    // and can rise several times in a hand.
    int bridgeHands = 0, fallbackHands = 0, allIns = 0;

    // `number` picks the dealer and the bridge's seed. Once `aborting` is set it stays set for the
    // hand: the bridge is not called again and every later decision is a call, while `real`
    // carries on to the payout.
    void playHand(int number, RandomSource& rng, bool breakBridge) {
        std::vector<int> places;
        for (int p = 0; p < static_cast<int>(chips_.size()); ++p) {
            live[p] = chips_[p] > 0;
            // `places` turns a hand seat into a table place. With 400, 150, 90, 0, 300 and 220
            // chips it holds 0, 1, 2, 4, 5, so seat 3 is place 4. The bridge reads the same `live`
            // flags, which is why they are refreshed before it is built.
            if (live[p])
                places.push_back(p);
        }
        const int n = static_cast<int>(places.size());
        if (n < 2)
            return;
        // The dealer is a seat among the live places, not a table place: hand 7 with five players
        // gives seat 2.
        const int dealer = number % n;
        // Deal.
        std::vector<int> deck(52);
        std::iota(deck.begin(), deck.end(), 0);
        // Each card is swapped with one at or below its own position, so the deck remains a
        // permutation and no card is dealt twice.
        for (int i = 51; i > 0; --i)
            std::swap(deck[i], deck[rng.next() % (i + 1)]);
        std::vector<HoleRecord> holes(n);
        std::vector<std::string> texts(n);
        for (int k = 0; k < n; ++k) {
            holes[k] = HoleRecord{cardMask(deck[2 * k]) | cardMask(deck[2 * k + 1]), true};
            texts[k] = cardText(deck[2 * k]) + " " + cardText(deck[2 * k + 1]);
        }
        // The hole cards use the first 2n entries, so with five players the board is entries 10 to
        // 14. The pointer stays good because `deck` is never resized.
        const int* board = &deck[2 * n];

        vlsPokerAI ai(this, 1000 + static_cast<std::uint64_t>(number));
        bool aborting = !(ai.startAI(n) && ai.setDealer(dealer));
        std::vector<int> stacks(n);
        for (int k = 0; k < n && !aborting; ++k) {
            stacks[k] = chips_[places[k]];
            aborting = places[k] == 0 ? !ai.addHumanPlayerWithChips(stacks[k])
                                      : !ai.addAIPlayerWithChips(places[k], stacks[k]);
        }
        // The seating loop stops at the first refusal and may leave zeros behind. `real` needs
        // every stack even when the bridge has failed, so all are filled again.
        for (int k = 0; k < n; ++k)
            stacks[k] = chips_[places[k]];
        aborting = aborting || !ai.setPresetHandForPlayers(texts) || !ai.doPreflop();

        BettingState real;
        real.setLimits(5, 10, 10, 10, n == 2);
        std::vector<int> blinds(n, 0);
        // Heads-up the dealer posts the small blind; otherwise the next two seats post. Five
        // players with dealer 3 put 5 on seat 4 and 10 on seat 0. The bridge must have the same
        // seats to act, or its rounds would be refused as out of turn.
        blinds[n == 2 ? dealer : (dealer + 1) % n] = 5;
        blinds[n == 2 ? 1 - dealer : (dealer + 2) % n] = 10;
        bool noAllIn[kMaxSeats] = {};
        real.startHand(stacks, std::span<const bool>(noAllIn, n), dealer, blinds, holes, 2);

        bool broke = false;
        auto street = [&](int stage) {
            // The guard ends a street that makes no progress; the hand then misses stage 9 and
            // fails the assertion at the end.
            for (int guard = 0; real.stage() == stage && guard < 200; ++guard) {
                const int seat = real.seatToAct();
                int decision = 1;
                if (!aborting) {
                    if (breakBridge && !broke) {
                        broke = true;
                        // The failed call sets `aborting` itself, so the rest of the hand runs on
                        // the fallback from the first decision on.
                        aborting = !ai.runRoundForStateForAIPlayer(stage, 42);  // a seat nobody has
                    } else if (places[seat] == 0) {
                        // The user can only fold when there is something to call.
                        decision = static_cast<int>(rng.next() % 3);
                        if (decision == 0 && real.amountToCall() == 0)
                            decision = 1;
                        ai.setHumanAction(decision);
                        // Place 0 is the lowest, so whenever the user is in the hand the bridge
                        // seat is 0 as well.
                        aborting = !ai.runRoundForStateForAIPlayer(stage, 0);
                    } else {
                        aborting = !ai.runRoundForStateForAIPlayer(stage, seat);
                        decision = ai.getLastAction();
                    }
                    if (aborting)
                        decision = 1;
                }
                // Taken from `real` before the action is applied, since applying it changes what
                // is owed and whose turn it is.
                const int toCall = real.amountToCall();
                // Facing 10 with a unit of 10, a raise puts in 20. At the cap it puts in only the
                // 10, which matches what the bridge books for a raise it can't make.
                int amount = decision == 0                            ? -1
                             : (decision == 2 && real.raiseAllowed()) ? toCall + real.betUnit()
                                                                      : toCall;
                if (amount < 0) {
                    // A fold with nothing owed becomes a check, so no seat gives up a free look.
                    real.applyAction(seat, toCall > 0 ? kFold : kPutIn, 0);
                } else if (amount >= real.chipsLeft(seat)) {
                    ++allIns;
                    // A seat with 7 left that owes 10 puts in 7. A bet of exactly the whole stack
                    // also lands here, because it leaves nothing to act with.
                    real.applyAction(seat, kPutInAllIn, real.chipsLeft(seat));
                    if (!aborting)
                        aborting = !ai.setPlayerAllInAtTablePlace(places[seat]);
                } else {
                    real.applyAction(seat, kPutIn, amount);
                }
            }
        };
        street(1);
        // If everyone but one seat has folded, the stage is 10 and all three board steps are
        // skipped. With at most one seat able to act, the stage passes over the betting and street
        // returns at once.
        if (real.stage() == 2) {
            real.flopDealt({board[0], board[1], board[2]});
            std::array<std::string, 3> flop;
            // setFlop expects each card named twice in its text, unlike the turn and river, which
            // take a single card.
            for (int i = 0; i < 3; ++i)
                flop[i] = cardText(board[i]) + " " + cardText(board[i]);
            if (!aborting)
                aborting = !ai.setFlop(flop);
            street(3);
        }
        if (real.stage() == 4) {
            real.cardDealt(board[3], 0);
            if (!aborting)
                aborting = !ai.setTurn(cardText(board[3]));
            street(5);
        }
        if (real.stage() == 6) {
            real.cardDealt(board[4], 1);
            if (!aborting)
                aborting = !ai.setRiver(cardText(board[4]));
            street(7);
        }
        // Mucking lets the last seat collect without showing and moves the stage to 9, so the
        // showdown step below doesn't run too.
        if (real.stage() == 10)
            real.applyAction(real.seatToAct(), kMuck, 0);
        if (real.stage() == 8)
            real.showHands(holes);
        // A failure here returns from playHand only, before any stack is changed or the hand is
        // counted.
        ASSERT_EQ(real.stage(), 9);
        auto net = real.netResults();
        // The net results are per hand seat and sum to zero, so mapping them back to places keeps
        // the table total.
        for (int k = 0; k < n; ++k)
            chips_[places[k]] += net[k];
        (aborting ? fallbackHands : bridgeHands)++;
    }

    const std::vector<int>& chips() const { return chips_; }

  private:
    std::vector<int> chips_;
};

}  // namespace

TEST(PokerAiBridge, HarderTablePlaysOneHundredHandsWithMoneyConserved) {
    Catalogue catalogue(steadySet());
    FakeProTable table({400, 150, 90, 0, 300, 220});  // place 3 sits out from the start
    const int total = table.total();
    // One generator with a fixed seed serves all hands, so a failing hand number can be reproduced
    // only by playing the ones before it.
    RandomSource rng(2024);
    for (int hand = 0; hand < 100; ++hand) {
        // Hands 9, 19 and so on up to 99 break the bridge, ten in all.
        table.playHand(hand, rng, hand % 10 == 9);
        ASSERT_EQ(table.total(), total) << "hand " << hand;
        for (int c : table.chips())
            ASSERT_GE(c, 0) << "hand " << hand;
    }
    EXPECT_GE(table.fallbackHands, 10);  // every broken bridge fell back to the built-in rule
    // A hand with fewer than two live places counts nowhere, so this bound also shows that play
    // didn't end early.
    EXPECT_GT(table.bridgeHands, 50);
    EXPECT_GT(table.allIns, 0);
}

TEST(PokerAiBridge, ShippedParameterSetsLoad) {
    const std::string folder = std::string(VELMORA_TEST_FIXTURES) + "/../../../resources/poker";
    // A local catalogue keeps the loaded sets out of the shared instance.
    ParamCatalogue catalogue;
    ASSERT_EQ(catalogue.loadFolder(folder), 7);
    for (int e = 2; e <= 8; ++e) {
        std::ifstream file(folder + "/" + paramSetFileName(e));
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        auto set = ParamSet::fromText(text.str(), &error);
        ASSERT_TRUE(set) << error;
        EXPECT_EQ(set->bytes(), catalogue.entry(e)->bytes());
        // Writing the set out and reading it back must give the same bytes, so toText loses
        // nothing that fromText accepts.
        auto again = ParamSet::fromText(set->toText(), &error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->bytes(), set->bytes());
    }
}

TEST(PokerAiBridge, ParameterTextIsRefusedWhenBroken) {
    // Apart from the half text, each broken case is this accepted text plus one bad line, so the
    // refusal can only come from that line.
    std::string good = uniformSet({100, 5, 5}, {50, 10, 12})->toText();
    std::string error;
    ASSERT_TRUE(ParamSet::fromText(good, &error)) << error;
    struct Case {
        std::string text;
    } cases[] = {
        {good.substr(0, good.size() / 2)},                        // incomplete
        {good + "codes nopair 61 P0 P0 P0 P0 P0 P0 P0 P0 P0\n"},  // no such row
        {good + "codes pair 3 P0 P0 Z9 P0 P0 P0 P0 P0 P0\n"},     // bad code
        {good + "pre pair 0 call 101/2/2 1/1/1 1/1/1 1/1/1 1/1/1 1/1/1 1/1/1\n"},
        {good + "threshold T9 1 2 3\n"},
        {good + "whatever\n"},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that a message left by the previous one can't satisfy the
        // check.
        error.clear();
        EXPECT_FALSE(ParamSet::fromText(c.text, &error));
        EXPECT_FALSE(error.empty());
    }
}

// The rows that the shipped sets must keep whatever the tuning does: entry 3's strong and weak
// unpaired-board rows, no draw code on the river, and entry 2 never raising a pair pre-flop.
TEST(PokerAiBridge, ShippedParameterSetsKeepTheirFixedRows) {
    const std::string folder = std::string(VELMORA_TEST_FIXTURES) + "/../../../resources/poker";
    ParamCatalogue catalogue;
    ASSERT_EQ(catalogue.loadFolder(folder), 7);
    const auto three = catalogue.entry(3);
    const char* row41[9] = {"A3", "A3", "A3", "CR", "S3", "A3", "B3", "B3", "B3"};
    const char* row26[9] = {"P0", "P0", "x1", "x1", "P0", "P0", "P0", "P0", "x1"};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(three->code(0, 41, k), parse_bv(row41[k])) << "row 41 code " << k;
        EXPECT_EQ(three->code(0, 26, k), parse_bv(row26[k])) << "row 26 code " << k;
    }
    for (int row = 1; row <= 20; ++row)
        for (int k = 6; k < 9; ++k)
            EXPECT_EQ(three->code(0, row, k).kind, kNoCode) << "draw row " << row;
    const auto two = catalogue.entry(2);
    for (int situation = 0; situation < 6; ++situation)
        for (int seat = 0; seat < 7; ++seat) {
            // Section 0 is the pairs. Only `first` and `second` are pinned here, so tuning may
            // still change the rest of the triple.
            const PreflopTriple raise = two->preflop(0, situation, seat, true);
            EXPECT_EQ(raise.first, 15);
            EXPECT_EQ(raise.second, 15);
        }
}
