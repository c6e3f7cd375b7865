#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "artwork/Frame.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "poker/PokerBank.h"
#include "poker/PokerMenuBar.h"
#include "poker/TexasHoldEm.h"
#include "poker/TexasHoldEmPro.h"
#include "poker/ai/betting_state.h"
#include "poker/ai/poker_ai_bridge.h"
#include "poker/ai/tth_params.h"
#include "tests/poker/PokerFakes.h"
#include "tests/table/TableFixture.h"

namespace {

// The board's side of the table: the bank, and a record of what the cards and the bar were told.
class FakeHoldEmHost : public HoldEmHost {
  public:
    explicit FakeHoldEmHost(PokerBank& b) : bank_(b) {}
    PokerBank* bank() override { return &bank_; }
    std::vector<std::string> playerUDIDList(int seats) const override {
        if (!ids.empty())
            return std::vector<std::string>(ids.begin(),
                                            ids.begin() + std::min<std::size_t>(ids.size(), seats));
        return HoldEmHost::playerUDIDList(seats);
    }
    int blinds() const override { return storedBlinds; }
    void setBlinds(int t) override { storedBlinds = t; }
    void positionUserCard(platform::Point p, const std::string& udid) override { cardAt[udid] = p; }
    void setUserCardStatus(const std::string& status, const std::string& udid) override {
        statuses[udid].push_back(status);
    }
    void setDealer(int mark, const std::string& udid) override { marks[udid] = mark; }
    void updateCanPlayPoker() override { ++barUpdates; }
    void newCallRaiseAmounts() override { ++amountRedraws; }
    void incStat(int index) override { ++stats[index]; }

    std::string lastStatus(const std::string& udid) const {
        auto it = statuses.find(udid);
        return it == statuses.end() || it->second.empty() ? "" : it->second.back();
    }

    PokerBank& bank_;
    std::vector<std::string> ids;
    int storedBlinds = 0;
    std::map<std::string, platform::Point> cardAt;
    std::map<std::string, std::vector<std::string>> statuses;
    std::map<std::string, int> marks;
    std::map<int, int> stats;
    int barUpdates = 0;
    int amountRedraws = 0;
};

class SeatsHost : public PokerHost {
  public:
    int numberOfPlayers() const override { return seats; }
    int seats = 4;
};

// A table whose computer seats play a script of action codes, one a turn, as the seat to act.
template <class Table>
class ScriptedSeats : public Table {
  public:
    std::deque<int> script;

  protected:
    // Plays the script's next code; false, playing nothing, once the script has run out.
    bool playScripted() {
        if (script.empty())
            return false;
        if (!this->takeTicket())
            return true;
        const int code = script.front();
        script.pop_front();
        --this->pushCount_;
        this->networkActionRecieved(code, this->UDIDForPosition(this->localPlayerNum()), 0);
        return true;
    }
};

// Computer seats that play a script of action codes (the built-in rules once it runs out).
class ScriptedHoldEm : public ScriptedSeats<TexasHoldEm> {
  public:
    void AIPlay() override {
        if (!playScripted())
            TexasHoldEm::AIPlay();
    }
    void setRaises(int r) { raises_ = r; }
    std::string seatUdid(int seat) const { return udidOfSeat(seat); }
    void setDead(int seat) { deadPlayer_[static_cast<std::size_t>(seat)] = true; }
    void setBetLevel(std::int64_t b) { bet_ = b; }
    // Puts the card of that serial into the slot, wherever it was (a slot it leaves gets the
    // card the target slot held, or the deck's top card).
    void place(const std::shared_ptr<CardHolder>& target, int serial) {
        if (target->topCard() && target->topCard()->serialNumber() == serial)
            return;
        auto old = target->removeCard();
        auto card = deck_->removeCardWithSerialNumber(serial);
        if (!card) {
            std::vector<std::shared_ptr<CardHolder>> slots(board_.begin(), board_.end());
            for (int seat = 0; seat < kMaxSeats; ++seat)
                for (int k = 0; k < 2; ++k)
                    if (auto slot = holeSlot(seat, k))
                        slots.push_back(slot);
            for (const auto& slot : slots) {
                if (slot->topCard() && slot->topCard()->serialNumber() == serial) {
                    card = slot->removeCard();
                    auto refill = old ? old : deck_->removeTopCard();
                    old.reset();
                    slot->addCard(refill);
                    break;
                }
            }
        }
        if (old)
            deck_->addCardAtBottom(old);
        target->addCard(card);
    }
    void give(int seat, int first, int second) {
        place(holeSlot(seat, 0), first);
        place(holeSlot(seat, 1), second);
    }
    void putOnBoard(int slot, int serial) { place(board_[static_cast<std::size_t>(slot)], serial); }
};

// The harder table with every action it takes held against the AI's copy of the hand right after
// the copy booked it: the kind booked (a fold, chips put in, all in), the chips and whether it
// raised, every seat's standing and bet, and whether the betting round goes on; and no computer
// seat folds when it could check. The first disagreement is kept for the row to report.
class CheckedPro : public TexasHoldEmPro {
  public:
    void actionTaken(int seat, const TakenAction& action) override {
        const bool live = bridge() && !aiAborting();
        TexasHoldEmPro::actionTaken(seat, action);
        if (!live || aiAborting() || !disagreement.empty())
            return;
        ++booked;
        if (action.code == kBust)
            ++busts;
        // Raises stop at four bets; an all-in raise after that is short of a full raise.
        if ((action.code == kAllIn || action.code == kRaiseAllIn) && action.raised && raises() >= 4)
            ++allInsAfterTheCap;
        const auto& b = bridge()->getDealer()->betting();
        const int stage = streetCode();
        const auto place = bridge()->bridgeSeatOfPlace(seat);
        std::string why;
        const auto& list = b.actions(stage);
        if (!place || list.empty() || list.back().seat != *place) {
            why = "the action was booked for another seat";
        } else {
            const auto& entry = list.back();
            const bool out = action.code == kFold || action.code == kBust;
            const int kind = out ? mapoker::kFold : action.allIn ? mapoker::kPutInAllIn : mapoker::kPutIn;
            if (entry.kind != kind)
                why = "booked as kind " + std::to_string(entry.kind) + ", taken as " + std::to_string(kind);
            else if (!out && (entry.amount != action.chips || entry.raised != action.raised))
                why = "booked " + std::to_string(entry.amount) + (entry.raised ? " raising" : "") +
                      ", taken " + std::to_string(action.chips) + (action.raised ? " raising" : "");
        }
        for (int s = 0; s < seatCount() && why.empty(); ++s) {
            const auto bs = bridge()->bridgeSeatOfPlace(s);
            if (!bs)
                continue;
            const int standing = isDead(s) ? mapoker::kOut : isAllIn(s) ? mapoker::kAllIn : mapoker::kActive;
            if (b.status(*bs) != standing)
                why = "seat " + std::to_string(s) + " stands " + std::to_string(b.status(*bs)) +
                      " in the copy, " + std::to_string(standing) + " at the table";
            else if (b.stage() == stage && b.roundBet(*bs) != playerBet(s))
                why = "seat " + std::to_string(s) + " bet " + std::to_string(b.roundBet(*bs)) +
                      " in the copy, " + std::to_string(playerBet(s)) + " at the table";
        }
        // A fold leaves the bets as they were: a computer seat never throws away a free check.
        if (why.empty() && action.code == kFold && !isUserSeat(seat) && toCallFor(seat) <= 0)
            why = "a computer seat folded with nothing to call";
        if (why.empty() && activePlayerCount(0) > 1 && (b.stage() == stage) != (playersToBet() > 0))
            why = std::string("the round ") + (playersToBet() > 0 ? "goes on" : "is over") +
                  " at the table only";
        if (!why.empty())
            disagreement = "seat " + std::to_string(seat) + "'s action " + std::to_string(action.code) +
                           ": " + why + " | " + handSummary();
    }
    std::string disagreement;
    int booked = 0;
    int busts = 0;
    int allInsAfterTheCap = 0;
};

// The harder table whose computer seats play a script of action codes (the AI once it runs out);
// the AI's copy of the hand books each as the table takes it, as for the AI's own choices.
class ScriptedPro : public ScriptedSeats<CheckedPro> {
  public:
    void AIPlay() override {
        if (aiAborting() || !playScripted())
            TexasHoldEmPro::AIPlay();
    }
};

// Serials: rank r (1 ace .. 13 king) of suit s (0 clubs, 1 diamonds, 2 hearts, 3 spades).
int serial(int rank, int suit) {
    return suit * 13 + rank;
}

class HoldEmTest : public TableTest {
  protected:
    void SetUp() override {
        TableTest::SetUp();
        bank.localServerLoad();
        bankServices.stats[PokerBank::kStatLadyLuck] = 0;  // no free money in the middle of a test
        bankServices.aiEntries.clear();
        for (int i = 0; i < 16; ++i) {
            bankServices.aiEntries.push_back({i, 0.5, "Bot " + std::to_string(i)});
            bankServices.ai[{PokerBank::kAIBankroll, i}] = 100000000;
        }
        bank.loadAIs();
        PokerHost::install(&seatsHost);
        HoldEmHost::install(&host);
        platform::Paths::shared().setBundleDir(VELMORA_BUNDLE_DIR);  // the AI's parameter sets
    }
    void TearDown() override {
        HoldEmHost::install(nullptr);
        PokerHost::install(nullptr);
        platform::Paths::reset();
        mapoker::ParamCatalogue::instance().reset();
        TableTest::TearDown();
    }

    template <class T = ScriptedHoldEm>
    std::shared_ptr<T> start(int seats, double w = 1024, double h = 768) {
        seatsHost.seats = seats;
        auto game = Game::make<T>();
        table = VUZLayer::make();
        table->setFrame({0, 0, w, h});
        root->addSublayer(table);
        game->initNewGameWithTable(table);
        return game;
    }

    // What the board does for every hand: buy-ins of the unseated, then the deal; the first turn
    // starts 0.2 s later.
    void deal(TexasHoldEm& game, int dealerBefore = -1) {
        for (const auto& id : game.udidList())
            if (auto r = bank.userInfoForUDID(id); r && !r->useBuyIn)
                bank.rebuyin(id, game.blinds());
        if (dealerBefore >= 0)
            game.setCurrentDealer(dealerBefore);
        game.resetHand();
        clock.advance(0.2);
    }

    // Runs the table until the user must act or the hand is over and paid.
    void runUntilUserOrEnd(TexasHoldEm& game) {
        for (int i = 0; i < 400; ++i) {
            if (game.waitingOnHuman() && game.localPlayerNum() == 0 &&
                game.turnNo() != TexasHoldEm::kHandOver)
                return;
            if (game.turnNo() == TexasHoldEm::kHandOver && game.pushCount() <= 0 &&
                clock.loop().pendingPerforms(&game, "decideWinner") == 0)
                return;
            clock.advance(0.25);
        }
    }

    // The user folds whenever asked until the hand is over.
    void foldOut(TexasHoldEm& game) {
        for (int i = 0; i < 20; ++i) {
            runUntilUserOrEnd(game);
            if (game.turnNo() == TexasHoldEm::kHandOver)
                return;
            game.menuAction(TexasHoldEm::kFold);
        }
    }

    std::int64_t totalMoney() const {
        std::int64_t sum = 0;
        for (const auto& r : bank.userInfoList())
            sum += r->money();
        return sum;
    }
    std::shared_ptr<UserInfo> me() const { return bank.userInfoForUDID("localPlayer"); }

    FakeBankServices bankServices;
    PokerBank bank{bankServices};
    SeatsHost seatsHost;
    FakeHoldEmHost host{bank};
};

}  // namespace

TEST(HoldEmLayoutRules, CardSizeSeatsAndBluff) {
    EXPECT_EQ(HoldEmCardSize(59).width, 54);
    EXPECT_EQ(HoldEmCardSize(59).height, 82);
    EXPECT_EQ(HoldEmSeatSpacing(768, 1024, true), 59);
    // Phone: (w - margin) / 16 with the 4:3 design space centred.
    EXPECT_EQ(HoldEmSeatSpacing(667, 375, false), 36);
    // Six players take places 0, 3, 4, 5, 6, 8; the phone's place 4 sits higher.
    const double tabletY[] = {129, 395, 576, 676, 676, 395};
    const double phoneY[] = {129, 300, 500, 626, 626, 300};
    const double x[] = {670, 120, 120, 358, 620, 926};
    for (int seat = 0; seat < 6; ++seat) {
        EXPECT_EQ(HoldEmSeatPoint(seat, 6, true).x, x[seat]) << seat;
        EXPECT_EQ(HoldEmSeatPoint(seat, 6, true).y, tabletY[seat]) << seat;
        EXPECT_EQ(HoldEmSeatPoint(seat, 6, false).y, phoneY[seat]) << seat;
    }
    // The place of each seat for 2 to 8 players (tablet points of the ten places): no two seats
    // share one.
    const double placeX[] = {670, 358, 120, 120, 120, 358, 620, 926, 926, 926};
    const double placeY[] = {129, 129, 224, 395, 576, 676, 676, 576, 395, 224};
    const std::vector<int> places[] = {{0, 5},
                                       {0, 5, 6},
                                       {0, 3, 5, 6},
                                       {0, 3, 5, 6, 8},
                                       {0, 3, 4, 5, 6, 8},
                                       {0, 3, 4, 5, 6, 7, 8},
                                       {0, 1, 3, 4, 5, 6, 7, 8}};
    for (int players = 2; players <= 8; ++players) {
        const std::vector<int>& taken = places[players - 2];
        ASSERT_EQ(static_cast<int>(taken.size()), players);
        std::set<std::pair<double, double>> points;
        for (int seat = 0; seat < players; ++seat) {
            const auto p = HoldEmSeatPoint(seat, players, true);
            const auto place = static_cast<std::size_t>(taken[static_cast<std::size_t>(seat)]);
            EXPECT_EQ(p.x, placeX[place]) << players << " players, seat " << seat;
            EXPECT_EQ(p.y, placeY[place]) << players << " players, seat " << seat;
            EXPECT_TRUE(points.insert({p.x, p.y}).second)
                << players << " players: seat " << seat << " shares its place";
        }
    }
    struct Bluff {
        double bluff, money, threshold;
    } cases[] = {{0.5, 500, 0.25}, {0.5, 5000, 0.5}, {0.5, 1000, 0.5}, {0.9, 0, 0}, {0, 500, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(HoldEmBluffThreshold(c.bluff, c.money), c.threshold) << c.money;
}

TEST_F(HoldEmTest, TabletTableLayout) {
    auto game = start(6, 768, 1024);
    EXPECT_EQ(game->seatSpacing(), 59);
    EXPECT_EQ(Card::cardSize().width, 54);
    EXPECT_EQ(Card::cardSize().height, 82);
    const double x0 = EvenFloor(768 / 2.0 - 3 * 59);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(game->boardSlots()[static_cast<std::size_t>(k)]->position().x, x0 + (k + 1) * 59);
        EXPECT_EQ(game->boardSlots()[static_cast<std::size_t>(k)]->tag(), TexasHoldEm::kBoardTag);
    }
    EXPECT_EQ(game->holeSlot(0, 0)->tag(), TexasHoldEm::kUserHoleTag);
    EXPECT_EQ(game->holeSlot(3, 1)->tag(), TexasHoldEm::kHoleTag);
    EXPECT_FALSE(game->holeSlot(6, 0));
    // The user's card at its design point, hole slots beside it, 50 points up.
    const auto layout = HoldEmLayout::forTable(768, 1024);
    const auto c = layout.point(670, 768 - 129);
    EXPECT_EQ(host.cardAt["localPlayer"].x, c.x - 20);
    EXPECT_EQ(game->holeSlot(0, 0)->position().x, c.x - 20 + 18);
    EXPECT_EQ(game->holeSlot(0, 0)->position().y, c.y - 50);
    EXPECT_EQ(game->holeSlot(0, 1)->position().x, c.x - 20 + 28 + 54)
        << "28 points past the player card, then the slot's width";
    EXPECT_EQ(game->holeSlot(0, 1)->position().y, c.y - 50);
    EXPECT_EQ(game->holeSlot(2, 0)->position().y, layout.point(120, 768 - 576).y - 30);
    // Before the first hand: only the play and seat buttons, and the table's banner.
    EXPECT_TRUE(game->readyToPlay());
    EXPECT_TRUE(game->actionIsVisible(TexasHoldEm::kPlayHand));
    EXPECT_TRUE(game->actionIsVisible(TexasHoldEm::kAddSeat));
    EXPECT_FALSE(game->actionIsVisible(TexasHoldEm::kFold));
    EXPECT_EQ(game->bannerText(), "Table buy in is $200");
    EXPECT_EQ(game->scoreType(), kScoreTypeCash);
}

TEST_F(HoldEmTest, PhoneTableLayout) {
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    auto game = start(6, 667, 375);
    EXPECT_EQ(game->seatSpacing(), 36);
    EXPECT_EQ(Card::cardSize().width, 32);
    EXPECT_EQ(Card::cardSize().height, 48);
    const auto layout = HoldEmLayout::forTable(667, 375);
    EXPECT_EQ(host.cardAt["AI:2"].y, layout.point(120, 768 - 500).y);
}

// Every seat's player card shows whole on the screen and clear of the community cards, on the
// phone and the notched phone on their sides and on the tablet, with every seat taken; the names
// of the player list and the largest amounts fit their lines whole. (The top seats' places put
// half a phone card's status line above the screen: the cards come down to stay whole.)
TEST_F(HoldEmTest, EverySeatStaysOnScreenClearOfTheBoardWithItsTextsWhole) {
    using platform::DeviceProfile;
    struct Device {
        const char* name;
        DeviceProfile profile;
        double w, h;
    };
    const Device devices[] = {{"phone", DeviceProfile::phone(), 667, 375},
                              {"notched phone", DeviceProfile::notchedPhone(), 844, 390},
                              {"tablet", DeviceProfile::tablet(), 1024, 768}};
    for (const auto& d : devices) {
        for (int seats : {9, 10}) {
            SCOPED_TRACE(std::string(d.name) + ", " + std::to_string(seats) + " seats");
            auto device = d.profile;
            device.orientation = platform::Orientation::LandscapeLeft;
            DeviceProfile::setCurrent(device);
            host.cardAt.clear();
            auto game = start(seats, d.w, d.h);
            const bool tablet = device.isTablet();
            for (int seat = 0; seat < seats; ++seat) {
                const auto at = host.cardAt[game->seatUdid(seat)];
                // What the card draws of its 230 x 147 bounds (the cell fitted into them): the
                // phone cell's board, avatar and lines (the name's and money's boxes) in its top
                // left, the tablet cell all across.
                const platform::Rect card{at.x - 115, at.y - 73.5, 230, 147};
                const platform::Rect content =
                    tablet ? platform::Rect{card.origin.x + 2, card.origin.y + 4, 228, 139}
                           : platform::Rect{card.origin.x + 29, card.origin.y, 99, 77};
                EXPECT_GE(content.origin.x, 0) << "seat " << seat;
                EXPECT_GE(content.origin.y, 0) << "seat " << seat;
                EXPECT_LE(content.origin.x + content.size.width, d.w) << "seat " << seat;
                EXPECT_LE(content.origin.y + content.size.height, d.h) << "seat " << seat;
                for (const auto& slot : game->boardSlots()) {
                    const auto f = slot->frame();
                    const bool overlap = content.origin.x < f.origin.x + f.size.width &&
                                         f.origin.x < content.origin.x + content.size.width &&
                                         content.origin.y < f.origin.y + f.size.height &&
                                         f.origin.y < content.origin.y + content.size.height;
                    EXPECT_FALSE(overlap) << "seat " << seat << " covers a community card";
                }
            }
            game.reset();
            table->removeFromSuperlayer();
        }
    }
    // The longest names of the player list and the largest amounts fit their lines whole, at no
    // less than half their size; a longer text is cut with an ellipsis.
    struct Line {
        double size, width;
    };
    const Line phoneName{16, 96}, tabletName{30, 150}, phoneMoney{16, 117}, tabletMoney{30, 144};
    for (const char* name : {"Professor Quill", "Tommy Two-Pair", "Nina Blackwood", "Rosie Malone"})
        for (const Line& line : {phoneName, tabletName}) {
            const auto fitted =
                stylekit::fitTextToWidth(name, "Futura-CondensedExtraBold", line.size, line.width);
            EXPECT_EQ(fitted.text, name);
            EXPECT_GE(fitted.size, line.size / 2);
        }
    for (const char* money : {"$200M", "$1,000,000,000", "-$9,999,999"})
        for (const Line& line : {phoneMoney, tabletMoney})
            EXPECT_EQ(
                stylekit::fitTextToWidth(money, "Futura-CondensedExtraBold", line.size, line.width).text,
                money);
    const auto cut =
        stylekit::fitTextToWidth("Professor Quill the Third of Velmora", "Futura-CondensedExtraBold", 16, 96);
    EXPECT_EQ(cut.size, 8);
    EXPECT_NE(cut.text.find("\u2026"), std::string::npos);
    EXPECT_EQ(cut.text.rfind("Professor", 0), 0u);
    // The cut falls between characters, never inside one.
    std::string accents;
    for (int i = 0; i < 40; ++i)
        accents += "\xc3\xa9";
    const auto cutAccents = stylekit::fitTextToWidth(accents, "Futura-CondensedExtraBold", 16, 96);
    const std::string kept = cutAccents.text.substr(0, cutAccents.text.rfind("\u2026"));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.size() % 2, 0u);
    EXPECT_EQ(static_cast<unsigned char>(kept.back()), 0xa9);
}

TEST_F(HoldEmTest, TableChoiceChangesAtTheNextHand) {
    auto game = start(4);
    game->changeBuyInTo(3);
    EXPECT_EQ(game->bannerText(), "Table buy in is $2,000");
    EXPECT_EQ(host.storedBlinds, 3);
    EXPECT_EQ(game->bigBlind(), 10);  // until the next deal
    game->changeBuyInTo(8);
    EXPECT_EQ(game->blinds(), 3);
    EXPECT_EQ(game->bannerText(), "Table buy in is $2,000");
}

TEST_F(HoldEmTest, BlindsAndFirstDealer) {
    auto game = start(4);
    deal(*game, 0);
    EXPECT_EQ(game->currentDealer(), 1);
    EXPECT_EQ(game->smallBlindPosition(), 2);
    EXPECT_EQ(game->bigBlindPosition(), 3);
    EXPECT_EQ(game->playerBet(2), 5);
    EXPECT_EQ(game->playerBet(3), 10);
    EXPECT_EQ(game->pot(), 15);
    EXPECT_EQ(game->bet(), 10);
    EXPECT_EQ(game->raises(), 1);
    EXPECT_EQ(host.marks["AI:1"], 0);
    EXPECT_EQ(host.marks["AI:2"], 2);
    EXPECT_EQ(host.marks["AI:3"], 1);
    EXPECT_EQ(bank.userInfoForUDID("AI:3")->buyIn, 190);
    // The user acts first, with two face-up hole cards; the others' are face down. The game
    // model's turn is the user's too.
    EXPECT_EQ(game->localPlayerNum(), 0);
    EXPECT_EQ(game->currentPlayer()->index(), 0);
    EXPECT_TRUE(game->waitingOnHuman());
    EXPECT_TRUE(game->holeSlot(0, 0)->topCard()->faceUp());
    EXPECT_FALSE(game->holeSlot(2, 1)->topCard()->faceUp());
    EXPECT_EQ(game->deck()->cards().size(), 52u - 8u);

    // Heads-up: two computer seats are bust, the dealer posts the small blind and acts first.
    bank.userInfoForUDID("AI:1")->info["money"] = "0";
    bank.userInfoForUDID("AI:1")->useBuyIn = false;
    bank.userInfoForUDID("AI:2")->info["money"] = "0";
    bank.userInfoForUDID("AI:2")->useBuyIn = false;
    game->menuAction(TexasHoldEm::kFold);
    runUntilUserOrEnd(*game);
    deal(*game);
    EXPECT_EQ(game->activePlayerCount(0), 2);
    EXPECT_TRUE(game->isDead(1));
    EXPECT_EQ(host.lastStatus("AI:1"), "BROKE");
    EXPECT_FALSE(game->holeSlot(1, 0)->topCard());
    EXPECT_EQ(game->smallBlindPosition(), game->currentDealer());
    EXPECT_EQ(game->localPlayerNum(), game->currentDealer());
    EXPECT_EQ(game->currentPlayer()->index(), game->currentDealer());
}

TEST_F(HoldEmTest, WholeHandStreetByStreet) {
    auto game = start(4);
    const auto before = totalMoney();
    deal(*game, 0);  // dealer 1, blinds 2 and 3, the user first
    ASSERT_TRUE(game->waitingOnHuman());
    EXPECT_TRUE(game->actionIsVisible(TexasHoldEm::kCall));
    EXPECT_FALSE(game->actionIsVisible(TexasHoldEm::kCheck));
    EXPECT_EQ(game->currentCallMarker(), 10);
    EXPECT_EQ(game->currentRaiseMarker(), 20);

    // Pre-flop: the user calls, seats 1 and 2 call, the big blind checks; on the flop the
    // seats after the dealer (2, 3) check to the user.
    game->script = {TexasHoldEm::kCall, TexasHoldEm::kCall, TexasHoldEm::kCheck, TexasHoldEm::kCheck,
                    TexasHoldEm::kCheck};
    game->menuAction(TexasHoldEm::kCall);
    EXPECT_EQ(host.lastStatus("localPlayer"), "Call $10");
    EXPECT_EQ(me()->buyIn, 190);
    EXPECT_FALSE(game->waitingOnHuman());
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->localPlayerNum(), 0);
    EXPECT_EQ(game->turnNo(), TexasHoldEm::kFlop);
    EXPECT_TRUE(game->boardSlots()[2]->topCard());
    EXPECT_FALSE(game->boardSlots()[3]->topCard());
    EXPECT_EQ(host.lastStatus("AI:3"), "Check");
    EXPECT_EQ(game->pot(), 40);
    EXPECT_EQ(game->raises(), 0);
    EXPECT_TRUE(game->actionIsVisible(TexasHoldEm::kCheck));
    EXPECT_FALSE(game->actionIsVisible(TexasHoldEm::kCall));

    // Flop: the user bets one unit; seat 1 folds, 2 and 3 call; on the turn 2 and 3 check.
    game->script = {TexasHoldEm::kFold, TexasHoldEm::kCall, TexasHoldEm::kCall, TexasHoldEm::kCheck,
                    TexasHoldEm::kCheck};
    game->menuAction(TexasHoldEm::kRaise);
    EXPECT_EQ(game->bet(), 10);
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->localPlayerNum(), 0);
    EXPECT_EQ(game->turnNo(), TexasHoldEm::kTurn);
    EXPECT_TRUE(game->isDead(1));
    EXPECT_EQ(host.lastStatus("AI:1"), "Fold");
    EXPECT_EQ(game->deck()->cards().size(), 52u - 8u - 4u + 2u);  // the folded cards went back
    EXPECT_EQ(game->pot(), 70);

    // Turn and river: everybody checks; the showdown pays the pot.
    game->script = {TexasHoldEm::kCheck, TexasHoldEm::kCheck};
    game->menuAction(TexasHoldEm::kCheck);
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->localPlayerNum(), 0);
    EXPECT_EQ(game->turnNo(), TexasHoldEm::kRiver);
    EXPECT_TRUE(game->boardSlots()[4]->topCard());
    game->menuAction(TexasHoldEm::kCheck);
    runUntilUserOrEnd(*game);
    EXPECT_EQ(game->turnNo(), TexasHoldEm::kHandOver);
    EXPECT_TRUE(game->actionIsVisible(TexasHoldEm::kNextHand));
    EXPECT_FALSE(game->actionIsVisible(TexasHoldEm::kCall));
    EXPECT_EQ(game->currentCallMarker(), 0);
    EXPECT_EQ(totalMoney(), before);
    std::int64_t net = 0;
    for (int seat = 0; seat < 4; ++seat)
        net += game->winnings(seat);
    EXPECT_EQ(net, 0);
    EXPECT_EQ(game->winnings(1), -10);
    EXPECT_EQ(host.stats[TexasHoldEm::kStatWon] + host.stats[TexasHoldEm::kStatLost], 1);
    EXPECT_TRUE(game->holeSlot(2, 0)->topCard()->faceUp());
}

TEST_F(HoldEmTest, LimitRaisesCostOneUnitAndStopAtFourBets) {
    auto game = start(4);
    deal(*game, 0);
    ASSERT_TRUE(game->actionIsVisible(TexasHoldEm::kRaise));
    game->script = {TexasHoldEm::kRaise, TexasHoldEm::kRaise, TexasHoldEm::kCall};
    game->menuAction(TexasHoldEm::kRaise);
    EXPECT_EQ(game->playerBet(0), 20);
    EXPECT_EQ(game->bet(), 20);
    EXPECT_EQ(game->raises(), 2);
    EXPECT_EQ(host.lastStatus("localPlayer"), "Raise $20");
    EXPECT_EQ(host.stats[TexasHoldEm::kStatRaise], 1);
    runUntilUserOrEnd(*game);
    // Two re-raises later the blind and three raises are in: no raise button, a call of 20.
    ASSERT_EQ(game->localPlayerNum(), 0);
    EXPECT_EQ(game->raises(), 4);
    EXPECT_EQ(game->bet(), 40);
    EXPECT_FALSE(game->actionIsVisible(TexasHoldEm::kRaise));
    EXPECT_FALSE(game->actionIsVisible(TexasHoldEm::kRaiseAllIn));
    EXPECT_TRUE(game->actionIsVisible(TexasHoldEm::kCall));
    EXPECT_EQ(game->currentCallMarker(), 20);
    EXPECT_EQ(game->currentRaiseMarker(), 0);
    // A raise the bar does not offer is refused, not booked; the check is no answer to a bet.
    for (int code : {TexasHoldEm::kRaise, TexasHoldEm::kCheck, TexasHoldEm::kBet}) {
        game->menuAction(code);
        EXPECT_TRUE(game->waitingOnHuman());
        EXPECT_EQ(game->playerBet(0), 20);
    }
}

TEST_F(HoldEmTest, NoLimitRaiseBuildsUpCappedAtTheBank) {
    me()->info["money"] = "1000000";
    auto game = start(4);
    game->changeBuyInTo(5);
    const auto before = totalMoney();
    game->script = {TexasHoldEm::kCall, TexasHoldEm::kCall, TexasHoldEm::kCall};
    deal(*game, 1);  // dealer 2, the user posts the big blind and is asked last
    EXPECT_TRUE(game->noLimitGame());
    EXPECT_EQ(game->bigBlind(), 20000);
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->localPlayerNum(), 0);
    ASSERT_EQ(game->bet() - game->playerBet(0), 0);
    const auto playersToBet = game->playersToBet();
    for (int press = 0; press < 3; ++press)
        game->menuAction(TexasHoldEm::kRaise);
    EXPECT_EQ(game->raiseBet(), 60000);
    EXPECT_EQ(game->playersToBet(), playersToBet);  // nothing is committed yet
    EXPECT_TRUE(game->actionIsVisible(TexasHoldEm::kBet));
    EXPECT_FALSE(game->actionIsVisible(TexasHoldEm::kBetAllIn));
    EXPECT_FALSE(game->actionIsVisible(TexasHoldEm::kCheck));
    EXPECT_EQ(game->currentCallMarker(), 60000);
    EXPECT_EQ(game->currentRaiseMarker(), 20000);
    // More presses stop at the chips on the table (380000 after the blind).
    for (int press = 0; press < 30; ++press)
        game->menuAction(TexasHoldEm::kRaise);
    EXPECT_EQ(game->raiseBet(), 380000);
    EXPECT_TRUE(game->actionIsVisible(TexasHoldEm::kBetAllIn));
    EXPECT_EQ(game->currentRaiseMarker(), 380000);  // the bet's all-in button: every chip
    game->menuAction(TexasHoldEm::kBet);
    EXPECT_EQ(game->playerBet(0), 400000);
    EXPECT_EQ(game->bet(), 400000);
    EXPECT_EQ(me()->buyIn, 0);
    EXPECT_EQ(game->raiseBet(), 0);
    game->script = {TexasHoldEm::kFold, TexasHoldEm::kFold, TexasHoldEm::kFold};
    runUntilUserOrEnd(*game);
    EXPECT_EQ(game->turnNo(), TexasHoldEm::kHandOver);
    EXPECT_EQ(me()->buyIn, 400000 + 60000);
    EXPECT_EQ(totalMoney(), before);
}

TEST_F(HoldEmTest, AllInReplacesCallWhenTheCallTakesEverything) {
    auto game = start(4);
    deal(*game, 1);  // the user posts the big blind
    me()->buyIn = 15;
    game->script = {TexasHoldEm::kRaise, TexasHoldEm::kRaise, TexasHoldEm::kCall};
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->localPlayerNum(), 0);
    ASSERT_EQ(game->bet() - game->playerBet(0), 20);
    EXPECT_FALSE(game->actionIsVisible(TexasHoldEm::kCall));
    EXPECT_TRUE(game->actionIsVisible(TexasHoldEm::kAllIn));
    EXPECT_EQ(game->currentCallMarker(), 15);
    EXPECT_EQ(game->currentRaiseMarker(), 15);  // what the all-in button shows: the chips it puts in
    const auto toBet = game->playersToBet();
    game->menuAction(TexasHoldEm::kAllIn);
    EXPECT_TRUE(game->isAllIn(0));
    EXPECT_EQ(game->playerBet(0), 25);
    EXPECT_EQ(game->bet(), 30);
    EXPECT_GE(toBet, 1);
    EXPECT_EQ(host.lastStatus("localPlayer"), "ALL IN $15");
    EXPECT_EQ(host.stats[TexasHoldEm::kStatAllIn], 1);
}

// A computer seat whose raise took its last chips is all in: it is not asked again, so it never
// goes all in for nothing ("ALL IN $0").
TEST_F(HoldEmTest, ARaiseOfTheLastChipsIsAllIn) {
    auto game = start(4);
    deal(*game, 0);  // dealer 1, blinds 2 and 3: the user first, then seat 1
    bank.userInfoForUDID("AI:1")->buyIn = 20;
    game->script = {TexasHoldEm::kRaise, TexasHoldEm::kCall, TexasHoldEm::kCall};
    game->menuAction(TexasHoldEm::kCall);
    clock.advance(1.6);
    EXPECT_EQ(host.lastStatus("AI:1"), "Raise $20");
    EXPECT_TRUE(game->isAllIn(1));
    // The flop: the blinds check, then the user; an all-in the script still holds goes to a seat
    // that has chips.
    game->script = {TexasHoldEm::kCheck, TexasHoldEm::kCheck, TexasHoldEm::kAllIn, TexasHoldEm::kFold};
    for (int i = 0; i < 6 && game->turnNo() != TexasHoldEm::kHandOver; ++i) {
        runUntilUserOrEnd(*game);
        if (game->turnNo() == TexasHoldEm::kPreFlop)
            game->menuAction(TexasHoldEm::kCall);
        else if (game->waitingOnHuman())
            game->menuAction(game->actionIsVisible(TexasHoldEm::kCheck) ? TexasHoldEm::kCheck
                                                                        : TexasHoldEm::kFold);
    }
    for (const auto& [udid, said] : host.statuses)
        for (const auto& status : said)
            EXPECT_NE(status, "ALL IN $0") << udid;
    EXPECT_EQ(std::count(host.statuses["AI:1"].begin(), host.statuses["AI:1"].end(), "Raise $20"), 1);
}

TEST_F(HoldEmTest, AnEmptyBankBustsTheUserOnceWhenTheTurnStarts) {
    auto game = start(4);
    deal(*game, 1);  // the user posts the big blind
    me()->buyIn = 0;
    game->script = {TexasHoldEm::kRaise, TexasHoldEm::kCall, TexasHoldEm::kCall};
    runUntilUserOrEnd(*game);
    EXPECT_TRUE(game->isDead(0));
    EXPECT_EQ(host.statuses["localPlayer"].back(), "BUST!");
    EXPECT_FALSE(game->holeSlot(0, 0)->topCard());
    // Asking about buttons changes nothing.
    const auto statuses = host.statuses["localPlayer"].size();
    const auto toBet = game->playersToBet();
    for (int code : {TexasHoldEm::kAllIn, TexasHoldEm::kCall, TexasHoldEm::kNextHand})
        game->actionIsVisible(code);
    EXPECT_EQ(host.statuses["localPlayer"].size(), statuses);
    EXPECT_EQ(game->playersToBet(), toBet);
}

TEST_F(HoldEmTest, AbleToRedealOnlyAsks) {
    auto game = start(4);
    deal(*game, 0);
    game->menuAction(TexasHoldEm::kFold);
    game->script = {TexasHoldEm::kFold, TexasHoldEm::kFold};
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->turnNo(), TexasHoldEm::kHandOver);
    // Two computer seats run out of money: still two seats can play.
    for (const char* id : {"AI:1", "AI:2"}) {
        bank.userInfoForUDID(id)->info["money"] = "0";
        bank.userInfoForUDID(id)->useBuyIn = false;
    }
    std::vector<bool> dead;
    for (int seat = 0; seat < 4; ++seat)
        dead.push_back(game->isDead(seat));
    for (int ask = 0; ask < 2; ++ask) {
        EXPECT_TRUE(game->ableToRedeal());
        for (int seat = 0; seat < 4; ++seat)
            EXPECT_EQ(game->isDead(seat), dead[static_cast<std::size_t>(seat)]);
        EXPECT_NE(host.lastStatus("AI:1"), "BROKE");
    }
    bank.userInfoForUDID("AI:3")->buyIn = 0;
    bank.userInfoForUDID("AI:3")->info["money"] = "0";
    EXPECT_FALSE(game->ableToRedeal());
    EXPECT_FALSE(game->isDead(3));
    // The next deal marks them, once.
    deal(*game);
    EXPECT_TRUE(game->isDead(1));
    EXPECT_EQ(host.lastStatus("AI:1"), "BROKE");
    // Only the user can play: the table waits between hands with the deal and seat buttons.
    EXPECT_EQ(game->activePlayerCount(0), 1);
    EXPECT_TRUE(game->actionIsVisible(TexasHoldEm::kNextHand));
    EXPECT_TRUE(game->actionIsVisible(TexasHoldEm::kAddSeat));
    EXPECT_FALSE(game->ableToRedeal());
}

TEST_F(HoldEmTest, AStakeCountsOnlyWhenTheMoneyWasTaken) {
    host.ids = {"localPlayer", "AI:1", "AI:99", "AI:3"};
    auto game = start(4);
    deal(*game, 0);
    EXPECT_TRUE(game->isDead(2));
    EXPECT_EQ(host.lastStatus("AI:99"), "BROKE");
    const auto pot = game->pot();
    EXPECT_FALSE(game->chipBet(2, 10, 0));
    EXPECT_EQ(game->totalPlayerBet(2), 0);
    EXPECT_EQ(game->playerBet(2), 0);
    EXPECT_EQ(game->pot(), pot);
    EXPECT_EQ(game->winnings(2), 0);
    // A real bet throws 13 as 10, 1, 1, 1.
    const auto chips = game->chipPile().count();
    EXPECT_TRUE(game->chipBet(1, 13, 0));
    EXPECT_EQ(game->chipPile().count(), chips + 4);
    EXPECT_EQ(game->pot(), pot + 13);
}

TEST_F(HoldEmTest, BuiltInComputerDecisions) {
    auto game = start(4);
    deal(*game, 0);  // the user first; seat 1 is no blind
    auto decide = [&](float draw) { return game->builtInDecision(1, [draw] { return draw; }); };
    // No pair facing a bet: the draw against bluff 0.5 x money; the money here is large.
    game->give(1, serial(2, 0), serial(9, 1));
    EXPECT_EQ(decide(0.5f), TexasHoldEm::kFold);
    EXPECT_EQ(decide(0.51f), TexasHoldEm::kCall);
    bank.userInfoForUDID("AI:1")->info["money"] = "500";
    EXPECT_EQ(decide(0.26f), TexasHoldEm::kCall);
    EXPECT_EQ(decide(0.25f), TexasHoldEm::kFold);
    // A pocket pair before the flop raises until four bets are in, then calls.
    game->give(1, serial(12, 0), serial(12, 2));
    EXPECT_EQ(decide(0), TexasHoldEm::kRaise);
    game->setRaises(4);
    EXPECT_EQ(decide(0), TexasHoldEm::kCall);
    game->setRaises(1);
    // A pair that lies on the board, with higher board cards than the hole cards: the hole cards
    // add nothing, so call, never raise.
    game->give(1, serial(2, 0), serial(3, 1));
    const int board[] = {serial(5, 0), serial(5, 1), serial(11, 3), serial(12, 2), serial(13, 1)};
    for (int k = 0; k < 5; ++k)
        game->putOnBoard(k, board[k]);
    EXPECT_EQ(decide(0), TexasHoldEm::kCall);
    // Too poor to raise: all in with any pair, even with nothing to call.
    bank.userInfoForUDID("AI:1")->buyIn = 10;
    game->setBetLevel(game->playerBet(1));
    EXPECT_EQ(decide(0), TexasHoldEm::kAllIn);
    game->give(1, serial(3, 0), serial(9, 1));
    game->putOnBoard(0, serial(4, 0));
    EXPECT_EQ(decide(0), TexasHoldEm::kFold);
}

TEST_F(HoldEmTest, StaleDecisionsDoNothing) {
    auto game = start<TexasHoldEm>(4);
    deal(*game, 3);  // dealer 0: seat 3 acts first, a computer
    ASSERT_EQ(game->localPlayerNum(), 3);
    ASSERT_GT(clock.loop().pendingPerforms(game.get(), "AIPlay"), 0);
    clock.advance(0.74);  // the computer thinks 0.75 to 1.5 s
    ASSERT_GT(clock.loop().pendingPerforms(game.get(), "AIPlay"), 0);
    const auto ticket = game->check();
    game->resetHand();  // a new hand before the decision arrives
    EXPECT_EQ(clock.loop().pendingPerforms(game.get(), "AIPlay"), 0);
    EXPECT_NE(ticket, game->localPlayerNum() + 16 * game->turnNo() + 256 * game->gameID());
    const auto toBet = game->playersToBet();
    const auto statuses = host.statuses["AI:3"].size();
    game->AIPlay();
    EXPECT_EQ(game->playersToBet(), toBet);
    EXPECT_EQ(host.statuses["AI:3"].size(), statuses);
}

TEST_F(HoldEmTest, BustSeatsAndRebuys) {
    auto game = start(4);
    // AI:2 can buy in once more; AI:3 has too little money left to sit down at all.
    bank.userInfoForUDID("AI:3")->info["money"] = "150";
    game->script = {TexasHoldEm::kFold, TexasHoldEm::kFold};
    deal(*game, 0);
    EXPECT_TRUE(game->isDead(3));
    EXPECT_EQ(host.lastStatus("AI:3"), "BROKE");
    EXPECT_FALSE(game->holeSlot(3, 0)->topCard());
    EXPECT_EQ(game->bigBlindPosition(), 0);  // the blind skips the bust seat
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->turnNo(), TexasHoldEm::kHandOver);
    auto two = bank.userInfoForUDID("AI:2");
    two->buyIn = 3;  // less than both blinds: the next deal buys in again
    deal(*game);
    EXPECT_EQ(two->buyIn, 200 - (game->smallBlindPosition() == 2 ? 5
                                 : game->bigBlindPosition() == 2 ? 10
                                                                 : 0));
    EXPECT_NE(std::find(host.statuses["AI:2"].begin(), host.statuses["AI:2"].end(), "BUY IN"),
              host.statuses["AI:2"].end());
    EXPECT_FALSE(game->isDead(2));

    // The user out of chips at the end of a hand buys in again with the rebuy button.
    foldOut(*game);
    me()->buyIn = 0;
    game->menuAction(TexasHoldEm::kRebuy);
    EXPECT_EQ(me()->buyIn, 200);
    EXPECT_FALSE(game->isDead(0));
}

TEST_F(HoldEmTest, HundredHandsOfComputersConserveMoney) {
    platform::ScopedAssertionRecorder asserts;
    me()->info["money"] = "0";  // the user sits out every hand
    // Some computers can buy in only a few times, so seats go bust along the way.
    for (int i = 1; i <= 9; ++i)
        bank.userInfoForUDID("AI:" + std::to_string(i))->info["money"] =
            std::to_string(i % 3 == 0 ? 450 : 5000);
    auto game = start<TexasHoldEm>(10);
    const auto before = totalMoney();
    int hands = 0;
    int showdowns = 0;
    for (; hands < 100; ++hands) {
        deal(*game);
        if (game->activePlayerCount(0) < 2)
            break;
        EXPECT_TRUE(game->isDead(0));
        runUntilUserOrEnd(*game);
        ASSERT_EQ(game->turnNo(), TexasHoldEm::kHandOver) << "hand " << hands;
        if (game->bannerText() != "Fold")
            ++showdowns;
        ASSERT_EQ(totalMoney(), before) << "hand " << hands;
        for (int seat = 0; seat < 10; ++seat)
            ASSERT_GE(bank.userInfoForUDID(game->UDIDForPosition(seat))->money(), 0);
    }
    EXPECT_EQ(hands, 100);
    EXPECT_GT(showdowns, 10);
    EXPECT_EQ(asserts.count(), 0) << (asserts.count() ? asserts.last() : "");
    std::int64_t net = 0;
    for (int seat = 0; seat < 10; ++seat)
        net += game->winnings(seat);
    EXPECT_EQ(net, 0);
}

TEST_F(HoldEmTest, RegisteredByClassName) {
    RegisterTexasHoldEmGames();
    EXPECT_TRUE(std::dynamic_pointer_cast<TexasHoldEm>(GameRegistry::create("TexasHoldEm")));
    EXPECT_TRUE(std::dynamic_pointer_cast<TexasHoldEmPro>(GameRegistry::create("TexasHoldEmPro")));
}

TEST_F(HoldEmTest, HarderTableStartsAtTheStoredTable) {
    host.storedBlinds = 2;
    auto game = start<TexasHoldEmPro>(4);
    EXPECT_EQ(game->blinds(), 2);
    EXPECT_EQ(game->bannerText(), "Table buy in is $1,000");
    ASSERT_EQ(game->buyInMenu().size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const auto& button = game->buyInMenu()[static_cast<std::size_t>(k)];
        EXPECT_EQ(button->tag(), 87 + k);
        EXPECT_EQ(button->selected(), k == 2);
    }
    game->changeBuyInTo(1);
    EXPECT_TRUE(game->buyInMenu()[1]->selected());
    EXPECT_FALSE(game->buyInMenu()[2]->selected());
    auto first = game->buyInMenu()[0];
    deal(*game);
    EXPECT_TRUE(game->buyInMenu().empty());
    EXPECT_EQ(first->superlayer(), nullptr);
    EXPECT_EQ(game->bigBlind(), 20);
}

TEST_F(HoldEmTest, HarderTablePlaysThroughTheBridge) {
    auto game = start<TexasHoldEmPro>(4);
    const auto before = totalMoney();
    for (int hand = 0; hand < 5; ++hand) {
        deal(*game);
        ASSERT_TRUE(game->bridge()) << "hand " << hand;
        EXPECT_FALSE(game->aiAborting());
        EXPECT_TRUE(game->playsBridgeHand(0));
        foldOut(*game);
        ASSERT_EQ(game->turnNo(), TexasHoldEm::kHandOver);
        EXPECT_FALSE(game->aiAborting()) << "hand " << hand;  // every decision came from the AI
        EXPECT_FALSE(game->bridge());                         // released at the showdown
        EXPECT_EQ(totalMoney(), before);
    }
}

TEST_F(HoldEmTest, HarderTableFallsBackWhenTheBridgeFails) {
    auto game = start<TexasHoldEmPro>(4);
    const auto before = totalMoney();
    deal(*game, 3);  // a computer seat acts first
    ASSERT_TRUE(game->bridge());
    ASSERT_NE(game->localPlayerNum(), 0);
    // The bridge's hand ends under the table: its next decision fails.
    (void)game->bridge()->runShowdown();
    clock.advance(0.3);  // the computer thinks 0.1 to 0.25 s
    EXPECT_TRUE(game->aiAborting());
    EXPECT_NE(host.lastStatus(game->UDIDForPosition(3)), "Ready!");  // the built-in rules acted
    foldOut(*game);
    EXPECT_EQ(game->turnNo(), TexasHoldEm::kHandOver);
    EXPECT_EQ(totalMoney(), before);
    // The next hand has a bridge again.
    deal(*game);
    EXPECT_TRUE(game->bridge());
    EXPECT_FALSE(game->aiAborting());
}

// Every kind of action the table takes, booked in the AI's copy of the hand as the table took it:
// raises up to the cap of four bets, the last of them a computer's last chips; an all-in after the
// cap, short of a full raise; the calls it leaves, the user's among them; a check, a bet on the
// flop and a fold. Checked after each action (CheckedPro) and by the hand playing on through the AI.
TEST_F(HoldEmTest, HarderTableFollowsShortAllInsAfterCappedRaises) {
    using T = TexasHoldEm;
    host.storedBlinds = 1;  // blinds 10 and 20
    auto game = start<ScriptedPro>(4);
    for (const auto& id : game->udidList())
        bank.rebuyin(id, game->blinds());
    bank.userInfoForUDID("AI:1")->buyIn = 90;
    bank.userInfoForUDID("AI:3")->buyIn = 80;
    // Pre-flop: seat 1 calls 40; seat 2 raises to 60, seat 3 to 80 with its last chips (the fourth
    // bet); after the user's call seat 1 goes all in for 50 over a call of 40, and seat 2 calls.
    // The flop: seat 2 bets; the turn: seat 2 checks; the river: seat 2 bets.
    game->script = {T::kCall, T::kRaise, T::kRaise, T::kAllIn, T::kCall, T::kRaise, T::kCheck, T::kRaise};
    deal(*game, 0);  // dealer 1, blinds 2 and 3: the user first
    ASSERT_TRUE(game->bridge());
    const int user[] = {T::kRaise, T::kCall, T::kCall, T::kCall, T::kCheck, T::kFold};
    for (int code : user) {
        runUntilUserOrEnd(*game);
        ASSERT_TRUE(game->waitingOnHuman()) << game->handSummary();
        ASSERT_TRUE(game->actionIsVisible(code)) << code << ": " << game->handSummary();
        if (code == T::kCall && game->turnNo() == T::kPreFlop && game->isAllIn(1)) {
            EXPECT_EQ(game->raises(), 4);
            EXPECT_EQ(game->bet() - game->playerBet(0), 10);  // what seat 1's all-in added
            EXPECT_EQ(host.lastStatus("AI:1"), "ALL IN $50");
            EXPECT_EQ(host.lastStatus("AI:3"), "Raise $60");
            EXPECT_TRUE(game->isAllIn(3));
        }
        game->menuAction(code);
        ASSERT_FALSE(game->aiAborting()) << game->handSummary();
    }
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->turnNo(), T::kHandOver);
    EXPECT_TRUE(game->script.empty());
    EXPECT_FALSE(game->aiAborting());
    EXPECT_EQ(game->disagreement, "");
    EXPECT_EQ(game->allInsAfterTheCap, 1);
    EXPECT_EQ(game->booked, 14);
}

// The AI's choice as the table's action: a fold with nothing to call is a check; a raise after
// four bets, or without the chips for it, a call; without the chips for more than a raise, all in.
TEST(HoldEmHarderChoices, AChoiceBecomesAnActionTheTableAllows) {
    using T = TexasHoldEm;
    struct Case {
        int choice;
        std::int64_t toCall;
        int raises;
        bool ableToRaise, ableToFullRaise;
        int code;
    };
    const Case cases[] = {
        {0, 10, 1, true, true, T::kFold},   {0, 0, 1, true, true, T::kCheck},
        {2, 10, 3, true, true, T::kRaise},  {2, 10, 4, true, true, T::kCall},
        {2, 10, 1, false, true, T::kAllIn}, {1, 10, 1, true, true, T::kCall},
        {1, 0, 1, true, true, T::kCheck},   {1, 10, 1, false, false, T::kAllIn},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            TexasHoldEmPro::codeForChoice(c.choice, c.toCall, c.raises, c.ableToRaise, c.ableToFullRaise),
            c.code)
            << c.choice << " facing " << c.toCall << " after " << c.raises;
}

// A rebuy during the user's turn leaves the turn with the user, and adds to the user's chips in
// the AI's copy of the hand too.
TEST_F(HoldEmTest, HarderTableFollowsARebuyDuringTheHand) {
    auto game = start<CheckedPro>(4);
    for (const auto& id : game->udidList())
        bank.rebuyin(id, game->blinds());
    me()->buyIn = 15;
    deal(*game, 0);  // dealer 1, blinds 2 and 3: the user first, facing the big blind
    ASSERT_TRUE(game->waitingOnHuman());
    EXPECT_FALSE(game->actionIsVisible(TexasHoldEm::kRaise));
    game->menuAction(TexasHoldEm::kRebuy);
    EXPECT_EQ(me()->buyIn, 200);
    EXPECT_TRUE(game->waitingOnHuman());
    ASSERT_TRUE(game->actionIsVisible(TexasHoldEm::kRaise));
    EXPECT_EQ(game->currentRaiseMarker(), 20);
    game->menuAction(TexasHoldEm::kRaise);
    foldOut(*game);
    EXPECT_FALSE(game->aiAborting());
    EXPECT_EQ(game->disagreement, "");
}

// A seat whose chips are gone when its turn comes facing a bet is bust, and the AI's copy of the
// hand books it as out of the hand: the computers play the rest of it through the AI.
TEST_F(HoldEmTest, HarderTableBooksABustAtATurn) {
    auto game = start<CheckedPro>(4);
    const auto before = totalMoney();
    for (const auto& id : game->udidList())
        bank.rebuyin(id, game->blinds());
    game->setCurrentDealer(0);
    game->resetHand();  // dealer 1, blinds 2 and 3: the user acts first, facing the big blind
    ASSERT_TRUE(game->bridge());
    me()->buyIn = 0;  // the chips leave the table before the user's turn starts
    clock.advance(0.2);
    EXPECT_TRUE(game->isDead(0));
    EXPECT_EQ(host.lastStatus("localPlayer"), "BUST!");
    EXPECT_EQ(game->busts, 1);
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->turnNo(), TexasHoldEm::kHandOver);
    EXPECT_FALSE(game->aiAborting());
    EXPECT_GT(game->booked, 1);
    EXPECT_EQ(game->disagreement, "");
    EXPECT_EQ(totalMoney(), before);
}

// The harder table's computer seats play every hand through the AI whatever the user does with
// the bar: each action it offers at each street, clicks at a steady, a slow or a hurried pace
// (out of turn too, as quick clicks land), short stacks going all in, a no-limit table's bets. A
// hand that falls back to the built-in play fails the row, and so does any action the AI's copy of
// the hand booked otherwise than the table took it. (The AI seldom raises to the cap: the next
// row plays that hand on purpose.)
TEST_F(HoldEmTest, HarderPlayHoldsThroughEveryActionTheBarOffers) {
    using T = TexasHoldEm;
    struct Line {
        const char* name;
        std::vector<int> prefer;  // the first offered is played; empty: any offered, at random
        double pace;              // seconds between the user's clicks
        int table;
        int seats;
        int from = T::kPreFlop;  // the street the line starts on: before it, checks and calls
    };
    const Line lines[] = {
        {"raises, then calls",
         {T::kRaise, T::kBet, T::kRaiseAllIn, T::kCall, T::kCheck, T::kAllIn},
         1.3,
         1,
         6},
        {"calls to the turn, then raises", {T::kRaise, T::kCall, T::kCheck, T::kAllIn}, 0.9, 2, 4, T::kTurn},
        {"calls and checks", {T::kCall, T::kCheck, T::kAllIn, T::kRaiseAllIn}, 1.3, 0, 4},
        {"checks, else folds", {T::kCheck, T::kFold}, 0.6, 3, 10},
        {"any action, quick clicks", {}, 0.05, 1, 8},
        {"any action, slow clicks", {}, 4, 0, 5},
        {"any action, a no-limit table", {}, 0.7, 5, 6},
    };
    const int betting[] = {T::kCall,       T::kFold, T::kRaise,    T::kCheck,
                           T::kRaiseAllIn, T::kBet,  T::kBetAllIn, T::kAllIn};
    // Each action the user took, by street (pre-flop 0 to river 3).
    std::map<int, std::set<int>> played;
    for (const auto& line : lines) {
        SCOPED_TRACE(line.name);
        platform::ShuffleSource::shared().seed(static_cast<std::uint64_t>(line.seats) * 7919);
        platform::RandomSource::shared().seed(static_cast<std::uint32_t>(line.table + 11 * line.seats));
        std::mt19937 clicks(static_cast<std::uint32_t>(line.seats));
        host.storedBlinds = line.table;
        me()->info["money"] = "1000000";
        auto game = start<CheckedPro>(line.seats);
        for (int hand = 0; hand < 12; ++hand) {
            // Short stacks: some seats sit down with a few blinds, so all-ins come often.
            for (const auto& id : game->udidList())
                if (auto r = bank.userInfoForUDID(id)) {
                    r->useBuyIn = true;
                    const std::int64_t blind = PokerGame::blindsForTable(line.table);
                    r->buyIn = (hand + static_cast<int>(id.size()) + static_cast<int>(id.back())) % 3 == 0
                                   ? blind * (2 + hand % 3)
                                   : std::max<std::int64_t>(r->buyIn, 4 * blind);
                }
            deal(*game);
            ASSERT_TRUE(game->bridge()) << "hand " << hand;
            for (int click = 0; click < 400 && game->turnNo() != T::kHandOver; ++click) {
                clock.advance(line.pace);
                const bool mine = game->waitingOnHuman() && game->localPlayerNum() == 0;
                std::vector<int> offered;
                for (int code : betting)
                    if (game->actionIsVisible(code))
                        offered.push_back(code);
                int code = betting[clicks() % std::size(betting)];  // out of turn: refused
                if (mine && !offered.empty()) {
                    code = offered[clicks() % offered.size()];
                    static const std::vector<int> calls{T::kCheck, T::kCall, T::kAllIn};
                    const auto& prefer = game->turnNo() < line.from ? calls : line.prefer;
                    for (auto it = prefer.rbegin(); it != prefer.rend(); ++it)
                        if (std::find(offered.begin(), offered.end(), *it) != offered.end())
                            code = *it;
                    // A no-limit raise only builds the bet up; the bet is the action.
                    if (code == T::kRaise && game->noLimitGame()) {
                        game->menuAction(code);
                        code = game->actionIsVisible(T::kBetAllIn) ? T::kBetAllIn : T::kBet;
                    }
                    played[game->turnNo()].insert(code);
                }
                game->menuAction(code);
                ASSERT_FALSE(game->aiAborting())
                    << "hand " << hand << ", the user's " << code << " at street " << game->turnNo() << ": "
                    << game->handSummary();
            }
            runUntilUserOrEnd(*game);
            ASSERT_EQ(game->turnNo(), T::kHandOver) << "hand " << hand;
            EXPECT_FALSE(game->aiAborting()) << "hand " << hand << ": " << game->handSummary();
            ASSERT_EQ(game->disagreement, "") << "hand " << hand;
        }
        EXPECT_GT(game->booked, 0);
        clock.loop().reset();
        clock.loop().useVirtualClock(0);
        table->removeFromSuperlayer();
    }
    // The row did play what it is for: raise, call, check and fold on every street, and all-ins.
    for (int street = T::kPreFlop; street <= T::kRiver; ++street)
        for (int code : {T::kRaise, T::kCall, T::kCheck, T::kFold})
            EXPECT_TRUE(played[street].count(code) || (street == T::kPreFlop && code == T::kCheck))
                << "street " << street << " never saw " << code;
    int allIns = 0;
    for (const auto& [street, codes] : played)
        allIns += static_cast<int>(codes.count(T::kAllIn) + codes.count(T::kRaiseAllIn) +
                                   codes.count(T::kBetAllIn));
    EXPECT_GT(allIns, 0);
}

TEST_F(HoldEmTest, ShowdownNamesPaysAndHighlights) {
    auto game = start(4);
    const auto before = totalMoney();
    // Everybody checks down; seats 2 and 3 hold the same straight on the board's help, the
    // user and seat 1 a lower pair.
    deal(*game, 0);  // dealer 1, blinds 2 and 3, the user first
    game->give(0, serial(2, 0), serial(7, 1));
    game->give(1, serial(2, 1), serial(8, 2));
    game->give(2, serial(9, 0), serial(10, 1));
    game->give(3, serial(9, 2), serial(10, 3));
    const int board[] = {serial(11, 0), serial(12, 1), serial(13, 2), serial(2, 3), serial(4, 0)};
    // Pre-flop seats 1 and 2 call and the big blind checks; then three checks on every street.
    game->script = {TexasHoldEm::kCall, TexasHoldEm::kCall, TexasHoldEm::kCheck};
    for (int k = 0; k < 9; ++k)
        game->script.push_back(TexasHoldEm::kCheck);
    game->menuAction(TexasHoldEm::kCall);
    for (int street = 1; street <= 3; ++street) {
        runUntilUserOrEnd(*game);
        ASSERT_EQ(game->turnNo(), street);
        // The streets come from the shuffled deck; the test lays its own board over them.
        for (int k = 0; k < 5 && game->boardSlots()[static_cast<std::size_t>(k)]->topCard(); ++k)
            game->putOnBoard(k, board[k]);
        game->menuAction(TexasHoldEm::kCheck);
    }
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->turnNo(), TexasHoldEm::kHandOver);
    EXPECT_EQ(game->bannerText(), "Straight");
    EXPECT_EQ(host.lastStatus("AI:2"), "TIED!");
    EXPECT_EQ(host.lastStatus("AI:3"), "TIED!");
    EXPECT_EQ(host.lastStatus("AI:1"), "One Pair");
    // A pot of 40 split in two; the losers paid their 10 each.
    EXPECT_EQ(game->winnings(2), 10);
    EXPECT_EQ(game->winnings(3), 10);
    EXPECT_EQ(game->winnings(0), -10);
    EXPECT_EQ(totalMoney(), before);
    EXPECT_EQ(host.stats[TexasHoldEm::kStatLost], 1);
    // The winners' straight cards rock; the losers' do not.
    EXPECT_EQ(game->holeSlot(2, 0)->topCard()->gameTag(), 1);
    EXPECT_EQ(game->holeSlot(3, 1)->topCard()->gameTag(), 1);
    EXPECT_TRUE(game->holeSlot(3, 1)->topCard()->animationForKey("wiggle"));
    EXPECT_EQ(game->holeSlot(1, 0)->topCard()->gameTag(), 0);
    EXPECT_TRUE(game->holeSlot(1, 0)->topCard()->faceUp());
}

TEST_F(HoldEmTest, AllInDealsTheRestOfTheBoardOutAndDecides) {
    auto game = start(4);
    const auto before = totalMoney();
    deal(*game, 0);    // the user first
    me()->buyIn = 18;  // less than a raise: all in offered as a raise
    game->showMarkersForUser();
    EXPECT_FALSE(game->actionIsVisible(TexasHoldEm::kRaise));
    ASSERT_TRUE(game->actionIsVisible(TexasHoldEm::kRaiseAllIn));
    EXPECT_EQ(game->currentRaiseMarker(), 18);  // the all-in puts in 18, short of the raise's 20
    game->script = {TexasHoldEm::kFold, TexasHoldEm::kFold, TexasHoldEm::kCall};
    game->menuAction(TexasHoldEm::kRaiseAllIn);
    EXPECT_EQ(game->bet(), 18);
    EXPECT_TRUE(game->isAllIn(0));
    // Seats 1 and 2 fold, the big blind calls: nobody is left to act.
    for (int i = 0; i < 40 && game->turnNo() != TexasHoldEm::kHandOver; ++i)
        clock.advance(0.1);
    ASSERT_EQ(game->turnNo(), TexasHoldEm::kHandOver);
    EXPECT_FALSE(game->boardSlots()[0]->topCard());
    EXPECT_TRUE(game->holeSlot(3, 0)->topCard()->faceUp());
    clock.advance(1.0);
    EXPECT_TRUE(game->boardSlots()[4]->topCard());
    clock.advance(0.8);
    EXPECT_EQ(clock.loop().pendingPerforms(game.get(), "decideWinner"), 0);
    EXPECT_EQ(totalMoney(), before);
    EXPECT_EQ(game->winnings(0) + game->winnings(1) + game->winnings(2) + game->winnings(3), 0);
    EXPECT_NE(host.lastStatus("AI:3"), "Call $8");
}

TEST_F(HoldEmTest, LoneSeatWinsWhenEverybodyFolds) {
    auto game = start(4);
    deal(*game, 2);  // dealer 3: the user posts the small blind, seat 1 the big one
    game->script = {TexasHoldEm::kFold, TexasHoldEm::kFold};
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->localPlayerNum(), 0);
    game->script = {};
    game->menuAction(TexasHoldEm::kRaise);
    game->script = {TexasHoldEm::kFold};
    runUntilUserOrEnd(*game);
    ASSERT_EQ(game->turnNo(), TexasHoldEm::kHandOver);
    EXPECT_EQ(game->bannerText(), "Fold");
    EXPECT_EQ(host.stats[TexasHoldEm::kStatWonByFolds], 1);
    EXPECT_EQ(host.stats[TexasHoldEm::kStatWon], 1);
    EXPECT_EQ(host.lastStatus("localPlayer"), "WINNER!");
    EXPECT_FALSE(game->boardSlots()[0]->topCard());  // no board for a hand won by folds
    EXPECT_EQ(game->winnings(0), 10);
}

TEST_F(HoldEmTest, WinnersKickerRocksGentlyAgainstTheSamePair) {
    auto game = start(4);
    const auto before = totalMoney();
    deal(*game, 0);
    // Queens on the board; seat 2's ace beats seat 3's king; seats 0 and 1 are out.
    const int board[] = {serial(12, 0), serial(12, 1), serial(7, 2), serial(4, 3), serial(2, 0)};
    for (int k = 0; k < 5; ++k)
        game->putOnBoard(k, board[k]);
    game->give(2, serial(1, 2), serial(9, 3));
    game->give(3, serial(13, 2), serial(9, 1));
    game->setDead(0);
    game->setDead(1);
    game->decideWinner();
    EXPECT_EQ(game->bannerText(), "One Pair");
    EXPECT_EQ(host.lastStatus("AI:2"), "WINNER!");
    auto ace = game->holeSlot(2, 0)->topCard();
    ASSERT_TRUE(ace->animationForKey("wiggle"));
    EXPECT_DOUBLE_EQ(ace->animationForKey("wiggle")->duration(), 0.5);  // the kicker: gently
    EXPECT_EQ(ace->gameTag(), 1);
    EXPECT_FALSE(game->holeSlot(2, 1)->topCard()->animationForKey("wiggle"));
    auto queen = game->boardSlots()[0]->topCard();
    ASSERT_TRUE(queen->animationForKey("wiggle"));
    EXPECT_DOUBLE_EQ(queen->animationForKey("wiggle")->duration(), 0.4);  // the made hand
    EXPECT_FALSE(game->holeSlot(3, 0)->topCard()->animationForKey("wiggle"));
    EXPECT_EQ(totalMoney(), before);
    // The small blind wins 5 from the big blind; the big blind's other 5 was never covered.
    EXPECT_EQ(game->winnings(2), 5);
    EXPECT_EQ(game->winnings(3), -5);
}

TEST_F(HoldEmTest, MenuBarFollowsTheHand) {
    auto game = start(4);
    PokerMenuBarState bar;
    bar.update(*game, bank, 1, 0);
    EXPECT_TRUE(bar.nextHand.visible);  // the first hand's button
    EXPECT_FALSE(bar.call.visible);
    EXPECT_FALSE(bar.fold.visible);

    deal(*game, 0);  // the user's turn, facing the big blind
    bar.update(*game, bank, 1, 0);
    EXPECT_TRUE(bar.call.visible);
    EXPECT_TRUE(bar.fold.visible);
    EXPECT_FALSE(bar.check.visible);
    EXPECT_EQ(bar.raise.tag, TexasHoldEm::kRaise);
    EXPECT_TRUE(bar.raise.visible);
    EXPECT_FALSE(bar.deal.visible);
    EXPECT_TRUE(bar.potShown);

    foldOut(*game);
    bar.update(*game, bank, 1, 0);
    EXPECT_TRUE(bar.deal.visible);
    EXPECT_EQ(bar.deal.tag, TexasHoldEm::kNextHand);  // 73: the next hand can be dealt
    EXPECT_FALSE(bar.call.visible);
    EXPECT_FALSE(bar.raise.visible);
    EXPECT_TRUE(bar.addSeat.visible);
}

TEST_F(HoldEmTest, ComputersHurryOnceTheUserFolded) {
    auto game = start<TexasHoldEm>(4);
    deal(*game, 0);  // the user first
    game->menuAction(TexasHoldEm::kFold);
    EXPECT_TRUE(game->isDead(0));
    EXPECT_EQ(game->holeSlot(0, 0)->topCard()->opacity(), 0.5);  // the user's cards stay, dimmed
    EXPECT_EQ(host.stats[TexasHoldEm::kStatFold], 1);
    // A quarter of 0.75 to 1.5 s.
    clock.advance(0.18);
    EXPECT_GT(clock.loop().pendingPerforms(game.get(), "AIPlay"), 0);
    clock.advance(0.2);
    EXPECT_NE(host.lastStatus("AI:1"), "Ready!");
}

TEST_F(HoldEmTest, OutOfTurnActionsAreDropped) {
    auto game = start(4);
    deal(*game, 0);  // the user's turn
    const auto pot = game->pot();
    game->networkActionRecieved(TexasHoldEm::kCall, "AI:1", 0);
    EXPECT_EQ(game->pot(), pot);
    EXPECT_TRUE(game->waitingOnHuman());
    game->script = {TexasHoldEm::kCall};
    game->menuAction(TexasHoldEm::kCall);
    ASSERT_EQ(game->localPlayerNum(), 1);
    // Seat 3 speaks while seat 1 is to act: after a short grace it is ignored.
    const auto toBet = game->playersToBet();
    game->networkActionRecieved(TexasHoldEm::kRaise, "AI:3", 0);
    EXPECT_EQ(game->playersToBet(), toBet);
    EXPECT_EQ(game->playerBet(3), 10);
    EXPECT_NE(host.lastStatus("AI:3"), "Raise $10");
}

// Opt-in stress run (--gtest_also_run_disabled_tests): twelve seeds, both tables, the user
// playing a simple line with random raises; no assertion, money conserved, nobody below zero, and
// the harder table's AI following every action.
TEST_F(HoldEmTest, DISABLED_StressSeedsWithTheUserPlaying) {
    platform::ScopedAssertionRecorder asserts;
    for (int seed = 1; seed <= 12; ++seed) {
        platform::ShuffleSource::shared().seed(static_cast<std::uint64_t>(seed) * 7919);
        platform::RandomSource::shared().seed(static_cast<std::uint32_t>(seed));
        for (int i = 1; i <= 9; ++i) {
            auto r = bank.userInfoForUDID("AI:" + std::to_string(i));
            r->info["money"] = std::to_string(i % 3 == 0 ? 450 : 3000);
            r->useBuyIn = false;
            r->buyIn = 0;
        }
        me()->info["money"] = seed % 2 ? "0" : "100000";
        me()->useBuyIn = false;
        me()->buyIn = 0;
        std::shared_ptr<TexasHoldEm> game;
        if (seed % 3 == 0)
            game = start<CheckedPro>(seed % 2 ? 10 : 6);
        else
            game = start<TexasHoldEm>(seed % 2 ? 10 : 6);
        const auto before = totalMoney();
        for (int hand = 0; hand < 60; ++hand) {
            deal(*game);
            if (game->activePlayerCount(0) < 2)
                break;
            for (int i = 0; i < 100 && game->turnNo() != TexasHoldEm::kHandOver; ++i) {
                runUntilUserOrEnd(*game);
                if (!game->waitingOnHuman() || game->localPlayerNum() != 0 ||
                    game->turnNo() == TexasHoldEm::kHandOver)
                    continue;
                int code = TexasHoldEm::kFold;
                for (int c : {TexasHoldEm::kRaise, TexasHoldEm::kCheck, TexasHoldEm::kCall,
                              TexasHoldEm::kAllIn, TexasHoldEm::kRaiseAllIn}) {
                    if (game->actionIsVisible(c) &&
                        (c != TexasHoldEm::kRaise || RandomIntBetween(0, 3) == 0)) {
                        code = c;
                        break;
                    }
                }
                game->menuAction(code);
            }
            runUntilUserOrEnd(*game);
            ASSERT_EQ(game->turnNo(), TexasHoldEm::kHandOver) << seed << " " << hand;
            ASSERT_EQ(totalMoney(), before) << seed << " " << hand;
            if (auto checked = std::dynamic_pointer_cast<CheckedPro>(game)) {
                ASSERT_FALSE(checked->aiAborting()) << seed << " " << hand;
                ASSERT_EQ(checked->disagreement, "") << seed << " " << hand;
            }
            for (const auto& r : bank.userInfoList())
                ASSERT_GE(r->money(), 0) << seed << " " << hand << " " << r->udid();
        }
        clock.loop().reset();
        clock.loop().useVirtualClock(0);
        table->removeFromSuperlayer();
    }
    EXPECT_EQ(asserts.count(), 0) << (asserts.count() ? asserts.last() : "");
}
