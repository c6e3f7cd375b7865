// The Texas Hold'em table (game 71): the user at seat 0 against computer seats, playing for
// the poker money kept by the board controller. Set-up and seat layout, the hand flow through
// the game model's turns, betting, chips and markers, the showdown and the built-in computer
// play. Depends on poker/ (bank, game base, chips, payout, table layers) and table/. Main
// thread only; pauses between steps are delayed performs on the main run loop.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "poker/PokerChips.h"
#include "poker/PokerGame.h"

class Card;
class CardHolder;
class Deck;
class MenuBit;
class PokerBank;
struct UserInfo;

namespace platform {
class Layer;
}

// What the hold'em table asks of the board controller: the bank, the player cards, the menu
// bar, statistics and the stored table number. The board installs its own; the defaults
// answer for a table without a board (no bank: every money question is refused).
class HoldEmHost {
  public:
    virtual ~HoldEmHost() = default;

    // The money rules; null when there is none (every seat then counts as without record).
    virtual PokerBank* bank() { return nullptr; }
    virtual std::string cashString(std::int64_t amount) const;
    // The user's player number and id.
    virtual int myIDNumber() const { return 0; }
    virtual std::string myID() const { return "localPlayer"; }
    // The player ids of a table with that many seats.
    virtual std::vector<std::string> playerUDIDList(int seats) const;
    // The table number the board stored (the harder table starts at it) and the store.
    virtual int blinds() const { return 0; }
    virtual void setBlinds(int) {}

    // ---- Player cards (point: table layer coordinates) -------------------------------------
    virtual void positionUserCard(platform::Point, const std::string& /*udid*/) {}
    virtual void setUserCardStatus(const std::string& /*status*/, const std::string& /*udid*/) {}
    // 0 dealer, 1 big blind, 2 small blind, 3 no mark.
    virtual void setDealer(int /*mark*/, const std::string& /*udid*/) {}
    virtual void showWinnings(const std::string& /*udid*/, std::int64_t /*amount*/) {}
    virtual void startTimerOnUserCard(const std::string& /*udid*/, int /*seconds*/) {}
    virtual void hideTimerOnUserCard(const std::string& /*udid*/) {}
    virtual void hideAllTimers() {}

    // ---- Menu bar, statistics, deal --------------------------------------------------------
    virtual void updateCanPlayPoker() {}
    virtual void newCallRaiseAmounts() {}
    virtual void incStat(int /*index*/) {}
    virtual void writeStats() {}
    virtual void updateServer(const std::string& /*udid*/) {}
    virtual void setRedealPressed(bool) {}
    virtual int gameState() const { return 0; }
    virtual void redealHand() {}

    static HoldEmHost& get();
    // The caller keeps the host alive while installed; nullptr restores the defaults.
    static void install(HoldEmHost* host);
};

// The table's own copy of the layout scale (the 1024 x 768 design space centred on the
// table layer), computed from the table layer's bounds as the poker menu bar does.
struct HoldEmLayout {
    double margin = 0;
    double xScale = 1;
    double yScale = 1;

    static HoldEmLayout forTable(double width, double height);
    platform::Point point(double x, double y) const;
    platform::Rect rect(double x, double y, double w, double h) const;
};

// Seat spacing of a table layer: w / 13 on a tablet, (w - margin) / 16 on a phone.
int HoldEmSeatSpacing(double width, double height, bool tablet);
// Card size for a seat spacing: c = round(0.45 s), 2c by 2 round(1.5 c). 59 gives 54 x 82.
platform::Size HoldEmCardSize(int seatSpacing);
// Design point (y from the top, 1024 x 768) of each seat for n players.
platform::Point HoldEmSeatPoint(int seat, int players, bool tablet);
// The built-in computer's chance of folding a hand without a pair to a bet: b x m / 1000 below
// 1000 of money, else b.
double HoldEmBluffThreshold(double bluff, double money);

class TexasHoldEm : public PokerGame {
  public:
    // Action codes (the poker buttons' menu tags).
    enum Action : int {
        kCall = 57,
        kFold = 58,
        kRaise = 59,
        kCheck = 60,
        kRaiseAllIn = 61,
        kBet = 62,
        kBetAllIn = 63,
        kAllIn = 64,
        kRebuy = 65,
        kAddSeat = 66,
        kRemoveSeat = 67,
        kBust = 68,
        kPlayHand = 69,
        kNextHand = 73,
    };
    // Streets.
    static constexpr int kPreFlop = 0, kFlop = 1, kTurn = 2, kRiver = 3, kHandOver = 5;
    // Holder tags of the table.
    static constexpr int kBoardTag = 7, kUserHoleTag = 8, kHoleTag = 9;
    // Statistics the table counts.
    static constexpr int kStatWon = 1, kStatLost = 2, kStatFold = 15, kStatRaise = 16, kStatCheck = 17,
                         kStatCall = 18, kStatAllIn = 20, kStatWonByFolds = 26, kStatWonWith = 27;

    TexasHoldEm() = default;
    ~TexasHoldEm() override;

    int scoreType() const override { return kScoreTypeCash; }
    static bool landscapeOriented() { return true; }
    static bool networked() { return true; }
    // The harder table overrides these.
    virtual bool isPro() const { return false; }
    virtual double thinkingDelayLow() const { return 0.75; }
    virtual double thinkingDelayHigh() const { return 1.5; }

    // ---- Set-up and layout ----------------------------------------------------------------
    void setUpBoard() override;
    void orientateGame();
    void layoutPlayers() { orientateGame(); }
    // A hand in play (cards, pot, bets, the seat to act and its pending steps) goes on through a
    // rebuild: the seat spacing and card size are those of a table set up at the new size; the
    // felt, the board's five slots, the deck, the table buttons and, through orientateGame, the
    // seats, hole cards, pot, banner and markers take their places and sizes for it.
    bool layOutTableAgain() override;
    void setupBigSmallBlinds();
    // Tables 0 to 7; any other number changes nothing.
    void changeBuyInTo(int table) override;
    // Identity seats and a random first dealer.
    void orderPlayers();
    // The table playing by itself for show (nothing in the program switches it on): pending
    // steps are dropped, then a hand starts (on) or the step count is cleared (off).
    void setAttractMode(bool on);
    bool clickedBit(const std::shared_ptr<Bit>&) override { return false; }
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>&) override { return false; }
    std::shared_ptr<Player> checkForWinner() override { return nullptr; }

    // ---- Hand flow --------------------------------------------------------------------------
    void resetHand() override;
    // The turn the table opens goes to the seat it chose (the one named with theNextPlayer).
    std::shared_ptr<Player> playerForNextTurn(const std::shared_ptr<Turn>& latest) override;
    void gameUpdate();
    void nextRound();
    void dealCardTo(const std::shared_ptr<CardHolder>& holder);
    int activePlayerCount(int flag) override;
    bool anyoneAllIn() const;
    bool playerIsPlaying(const std::string& udid) override;
    bool gameGoodForAmount(std::int64_t amount, const std::string& udid);
    bool anyBustPlayers();
    // Whether the next hand can be dealt: more than one seat can pay the big blind. Only asks.
    bool ableToRedeal() override;
    void startTimer(int seconds, int seat);
    void stopAllTimers();
    void timerOver(int secondsLeft);
    void playerLeftTable(const std::string& udid);
    void aiLeftTable(const std::string& udid);
    std::int64_t bigBlind() override { return bigBlind_; }

    // ---- Chips, bets, markers ---------------------------------------------------------------
    // Books the bet and throws its chips; false (nothing counted) when the money could not be
    // taken from the seat.
    bool chipBet(int seat, std::int64_t amount, int callOrRaise);
    void xChipBet(int seat, std::int64_t chipValue, int callOrRaise);
    void winChips(std::int64_t amount, int seat);
    void xWinChips();
    void openingBet();
    void showCallMarkerFor(std::int64_t amount);
    void showRaiseMarkerFor(std::int64_t amount);
    void hideCall();
    void hideRaise();
    void showPotLabel() override;
    void hidePotLabel() override;
    void showPot(const std::string& text);
    void clearPush() { pushCount_ = 0; }

    // ---- Showdown -------------------------------------------------------------------------
    void forceShowdown();
    void decideWinner();
    // Winnings per seat from the stakes and the scores (0 for seats out of the showdown).
    std::array<std::int64_t, kMaxSeats> payWinnings(const std::array<int, kMaxSeats>& scores);
    void wiggleCard(const std::shared_ptr<Card>& card);
    void antiWiggleCardForPlayer(int seat, int pokerRank);
    void showBanner(const std::string& text) override;
    void hideBanner() override;
    void showChanceOfWin() {}
    static const char* handName(int category);

    // ---- Computer play --------------------------------------------------------------------
    virtual void AIPlay();
    virtual void setUPAI() {}
    virtual void updateAI() {}
    virtual void gameOverForAI() {}
    // What one betting action did at the table: the action as taken (a call or raise the seat
    // could not pay in full is an all-in for what it had; an all-in with no chips a check, or a
    // bust when it faced a bet), the chips it put in, whether the seats that acted before must
    // act again, and whether the seat has no chips left after it.
    struct TakenAction {
        int code = 0;
        std::int64_t chips = 0;
        bool raised = false;
        bool allIn = false;
    };
    // A betting action the table has just taken for `seat`, the seat to act (the user's, a
    // computer seat's, a bust): called once by the betting step, before the turn passes on.
    virtual void actionTaken(int /*seat*/, const TakenAction& /*action*/) {}
    // The built-in decision for the seat (an action code); foldDraw is asked only when the seat
    // holds no pair and faces a bet.
    int builtInDecision(int seat, const std::function<float()>& foldDraw);

    // ---- Actions ----------------------------------------------------------------------------
    void menuAction(int code) override;
    // A computer seat's action. One that names a seat whose turn it is not is looked at again
    // 0.1 s later (a delayed step) and dropped if that seat is still not to act.
    virtual void networkActionRecieved(int code, const std::string& udid, std::int64_t amount);
    // Which of the user's buttons shows now. A pure question: the markers follow the user's
    // turn through showMarkersForUser().
    bool actionIsVisible(int code) override;
    void showMarkersForUser();
    // Whether a button of the user counts now: betting actions only on the user's turn and only
    // those the bar offers; the between-hand and seat buttons at any time.
    bool userMayAct(int code);

    // ---- State (read by the board and by tests) --------------------------------------------
    // One line of the hand in play: street, pot, bet, raises, the turn and the seat to act, the
    // board's cards, and for each seat its hole cards, bets and marks. Two tables in the same state
    // give the same line (the host prints it for scripts; tests compare it across a rebuild).
    std::string handSummary() const;
    int turnNo() const { return turnNo_; }
    int smallBlind() const { return smallBlind_; }
    std::int64_t raiseBet() const { return raiseBet_; }
    bool waitingOnHuman() const { return waitingOnHuman_; }
    int currentDealer() const { return currentDealer_; }
    void setCurrentDealer(int seat) { currentDealer_ = seat; }
    bool readyToPlay() const { return readyToPlay_; }
    bool noLimitGame() const { return noLimitGame_; }
    std::int64_t bet() const { return bet_; }
    std::int64_t pot() const { return pot_; }
    int minBet() const { return minBet_; }
    int raises() const { return raises_; }
    int playersToBet() const { return playersToBet_; }
    int localPlayerNum() const { return localPlayerNum_; }
    int smallBlindPosition() const { return smallBlindPosition_; }
    int bigBlindPosition() const { return bigBlindPosition_; }
    int gameID() const { return gameID_; }
    int check() const { return check_; }
    int pushCount() const { return pushCount_; }
    bool isDead(int seat) const { return at(deadPlayer_, seat); }
    bool isAllIn(int seat) const { return at(allInPot_, seat); }
    bool hasLeftTable(int seat) const { return at(leftTable_, seat); }
    std::int64_t playerBet(int seat) const { return at(playerBet_, seat); }
    std::int64_t totalPlayerBet(int seat) const { return at(totalPlayerBet_, seat); }
    std::int64_t winnings(int seat) const { return at(winnings_, seat); }
    int seatCount() const { return static_cast<int>(players().size()); }
    const std::shared_ptr<Deck>& deck() const { return deck_; }
    const std::array<std::shared_ptr<CardHolder>, 5>& boardSlots() const { return board_; }
    std::shared_ptr<CardHolder> holeSlot(int seat, int which) const;
    const ChipPile& chipPile() const { return chipPile_; }
    const std::string& bannerText() const { return bannerText_; }
    bool bannerHidden() const { return winHidden_; }
    // The table's banner layer (the buy-in and winner line); null before the first banner.
    const std::shared_ptr<platform::Layer>& bannerLayer() const { return win_; }
    const std::shared_ptr<platform::Layer>& pokerTable() const { return pokerTable_; }
    const std::vector<std::shared_ptr<MenuBit>>& buyInMenu() const { return buyInMenu_; }
    const ChipMarker& callMarker() const { return callMarker_; }
    const ChipMarker& raiseMarker() const { return raiseMarker_; }
    platform::Point seatCardPoint(int seat) const { return cardPoint_[clampSeat(seat)]; }
    int seatSpacing() const { return seatSpacing_; }
    // The seat's seat record (null without one).
    std::shared_ptr<UserInfo> recordOfSeat(int seat) const;
    // Seats that are live (0) or can still act (not 0): the same count as activePlayerCount.
    bool canAct(int seat) const;
    bool isLive(int seat) const;

    // The chips the seat has on the table: its buy-in, or its money when it plays without one.
    std::int64_t chipsOf(int seat) const;

  protected:
    // The action of the seat to act, applied (networkActionRecieved's checks passed).
    void applyNetworkAction(int code, const std::string& udid, std::int64_t amount);
    // The one betting step of the table, which the user's buttons and the computer seats'
    // actions all go through: the action `code` of `seat`, the seat to act, applied to its chips,
    // the bet, the pot, the raises, the count of seats still to act and the seat's marks, then
    // booked with the computer play (actionTaken) once. `betAmount` is a no-limit bet's amount.
    // The callers add only what is shown and counted (texts, sounds, statistics, cards).
    TakenAction takeBettingAction(int seat, int code, std::int64_t betAmount);
    // A blind: taken like a bet, and a seat it leaves without chips is all in.
    void postBlind(int seat, std::int64_t amount);
    // The text a seat's action shows ("Call $20", "ALL IN $15").
    std::string actionText(const TakenAction& action) const;
    // The placements the set-up and a relayout share, for the table's present size and seat
    // spacing: the felt, the board's five slots, the buy-in buttons of the harder table.
    void placeFelt();
    void placeBoardSlots();
    void placeBuyInMenu();
    // The ticket check of a scheduled computer decision: false (and nothing else but the count
    // of pending steps) when nobody has to act, the hand is over or the decision is stale;
    // otherwise the ticket is used up.
    bool takeTicket();
    // Ends the current turn and starts the next seat's (the one named by theNextPlayer, else
    // the seat after the current one), then runs the start of that turn.
    void endTurnAndAdvance();
    std::string udidOfSeat(int seat) const { return UDIDForPosition(seat); }
    bool isUserSeat(int seat) const;
    std::int64_t toCallFor(int seat) const;
    // The user's chips on the table (the bank's getBank).
    std::int64_t userBank() const;
    // Position of a seat's first hole slot.
    platform::Point holePoint(int seat) const;
    std::shared_ptr<platform::Layer> makeBubble(int seat);
    // The banner's bounds on this table (smaller on a phone).
    platform::Rect bannerBounds() const;
    // Puts the table's layers that `order` lists back in that order.
    static void restoreOrder(platform::Layer& table,
                             const std::vector<std::shared_ptr<platform::Layer>>& order);
    void setBubbleText(const std::shared_ptr<platform::Layer>& bubble, const std::string& text);
    // A seat without chips that faces a bet at its turn is bust: out of the hand, booked as such.
    void bustSeat(int seat);
    void moveHoleCardsToDeck(int seat);
    void scheduleDecideWinner(double delay);
    void schedule(const std::string& selector, double delay, std::function<void()> action);
    static std::size_t clampSeat(int seat) {
        return seat >= 0 && seat < kMaxSeats ? static_cast<std::size_t>(seat) : 0;
    }
    template <class T>
    static T at(const std::array<T, kMaxSeats>& a, int seat) {
        return seat >= 0 && seat < kMaxSeats ? a[static_cast<std::size_t>(seat)] : T{};
    }

    // Used by the harder table.
    bool aiAborting_ = false;
    int aiOnPlayer_ = 0;

    std::shared_ptr<Deck> deck_;
    std::array<std::shared_ptr<CardHolder>, 5> board_{};
    std::array<std::array<std::shared_ptr<CardHolder>, 2>, kMaxSeats> hole_{};
    std::shared_ptr<platform::Layer> win_;
    std::shared_ptr<platform::Layer> potText_;
    bool winHidden_ = true;
    std::string bannerText_;
    std::array<bool, kMaxSeats> deadPlayer_{};
    std::array<bool, kMaxSeats> leftTable_{};
    std::array<std::int64_t, kMaxSeats> playerBet_{};
    std::array<std::int64_t, kMaxSeats> totalPlayerBet_{};
    std::array<bool, kMaxSeats> allInPot_{};
    std::array<std::int64_t, kMaxSeats> winnings_{};
    ChipMarker callMarker_;
    ChipMarker raiseMarker_;
    std::vector<std::shared_ptr<MenuBit>> buyInMenu_;
    ChipPile chipPile_;
    bool readyToPlay_ = false;
    bool networkGame_ = false;
    bool waitingOnHuman_ = false;
    std::int64_t bet_ = 0;
    std::int64_t pot_ = 0;
    int smallBlind_ = 0;
    int bigBlind_ = 0;
    int smallBlindPosition_ = 0;
    int bigBlindPosition_ = 0;
    int minBet_ = 0;
    int turnNo_ = 0;
    int currentDealer_ = 0;
    int playersToBet_ = 0;
    int raises_ = 0;
    int localPlayerNum_ = 0;
    std::int64_t raiseBet_ = 0;
    bool noLimitGame_ = false;
    int gameID_ = 0;
    int check_ = -1;
    int pushCount_ = 0;
    int pendingTurnSeat_ = -1;
    platform::Point bannerPos_{}, potPos_{}, callm0_{}, callm1_{};
    std::shared_ptr<platform::Layer> pokerTable_;
    HoldEmLayout layout_;
    int seatSpacing_ = 0;
    std::array<platform::Point, kMaxSeats> cardPoint_{};
    // What a relayout must place again that the table keeps no other record of: each speech
    // bubble still shown with its seat, and each chip thrown into the pot with its landing point
    // in the 1024 x 768 design space (a point on the table is rounded, so it cannot be scaled).
    struct ShownBubble {
        std::weak_ptr<platform::Layer> layer;
        int seat = 0;
    };
    std::vector<ShownBubble> bubbles_;
    struct ThrownChip {
        std::weak_ptr<MenuBit> chip;
        platform::Point design;
    };
    std::vector<ThrownChip> thrownChips_;
};

// Registers "TexasHoldEm" and "TexasHoldEmPro" with the game registry.
void RegisterTexasHoldEmGames();
