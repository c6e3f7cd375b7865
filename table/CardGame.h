// The base of every card game: redeal count, right-handed layout, top-card services, the
// animated placement of one card at a time (CardMoveAnimating), the move sound, scoring by
// holder tags, the move search behind hints and automatic moves, the countdown clock and
// the board-state string. Main thread only; flights, ticks and automatic moves arrive
// through the main run loop.
//
//   class KlondikeGame : public CardGame {          // a rule class
//     void init() override { CardGame::init(); setNumberOfPlayers(1); }
//     void setUpBoard() override {                   // holders in creation order = undo tags
//       Card::setCardSize({w, h});
//       auto stock = Deck::makeWithCards(PlayingCard::cardClass(), 1);
//       stock->setTag(HolderTagStock); table()->addSublayer(stock);
//       addEmptySlot(stock->position(), "felt_03.png");
//     }
//     bool canBitMoveFrom(...) override { if (cardMoveAnimating()) return false; ... }
//   };
//   GameRegistry::registerClass<KlondikeGame>("KlondikeGame");   // explicit, at start-up
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "table/Game.h"
#include "table/Stack.h"

class Card;
class DraggedStack;
class DraggedStackTest;
class Deck;
class VUZLayer;

namespace platform {
class Layer;
class Timer;
}  // namespace platform

// One card flight at a time for the whole program; every rule answer that would start or
// accept a move refuses while it is set.
bool cardMoveAnimating();
void setCardMoveAnimating(bool on);
// Stops the card in flight at once (a table being removed): the flag is cleared now and the
// flight's completion reports false when its stop arrives.
void CancelCardFlight();
// Set when a board-state string could not be restored as written.
bool restoredBoardInvalid();
void setRestoredBoardInvalid(bool on);

// The key under which a timed game keeps its clock among its own saved values: the seconds left
// (a real). A game saved without it (before clocks were kept) deals its whole clock again.
inline constexpr const char* kClockSecondsLeftKey = "clockSecondsLeft";

// Move search result codes.
inline constexpr int kNoMove = 0;
inline constexpr int kRealMove = 1;
inline constexpr int kWeakMove = 2;

// Families the shared rules tell apart (instead of asking a rule class's lineage).
enum GameFamily : unsigned {
    kFamilyNone = 0,
    kFamilyGaps = 1u << 0,
    kFamilyFortyThieves = 1u << 1,
    kFamilyGolf = 1u << 2,
    kFamilyScorpion = 1u << 3,
    kFamilyRussianSolitaire = 1u << 4,
    kFamilyOsmosis = 1u << 5,
};

// What a board set-up chose for the lengths of the piles its card size follows: a further
// allowance of card columns (smaller cards) and which of its rooms the piles hang in (0 its own,
// 1 a longer one they may run on into). Equal choices lay a table out alike.
struct PileLayoutChoice {
    double allowance = 0;
    int room = 0;
    bool operator==(const PileLayoutChoice&) const = default;
};

// Points for a move between holders of these tags (the first matching row of the table).
int PointsForMove(std::int64_t sourceTag, std::int64_t targetTag);

class CardGame : public Game {
  public:
    ~CardGame() override;
    void init() override;

    // ---- Hooks for rule classes ----------------------------------------------------------------
    virtual unsigned families() const { return kFamilyNone; }
    bool isFamily(GameFamily f) const { return (families() & f) != 0; }
    virtual bool canStillRedeal() { return true; }
    virtual bool gameCanAutoMove() { return false; }
    virtual int multiplier() { return 1; }
    virtual bool gameStacksAlternateColors() { return true; }
    virtual bool gameStacksRegardlessOfSuit() { return false; }
    virtual bool foundationsBuildInSuit() { return false; }
    virtual void timerFinished() {}
    void undoActionFinished() override {}
    virtual void scoreMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                  const std::shared_ptr<BitHolder>& dst);

    // ---- Services -------------------------------------------------------------------------------
    int redeals() const { return redeals_; }
    void setRedeals(int redeals) { redeals_ = redeals; }
    bool righty() const { return righty_; }
    void setRighty(bool righty) { righty_ = righty; }
    bool canAutoMove() const { return canAutoMove_; }
    int autoMoveSrc() const { return autoMoveSrc_; }
    int autoMoveDst() const { return autoMoveDst_; }
    int currentRet() const { return currentRet_; }
    const std::shared_ptr<Card>& cardCanMove() const { return cardCanMove_; }

    // The landscape allowance in card columns.
    double iOS() const;
    static void resetLandscapeAllowance();
    std::shared_ptr<Card> getCard(const std::shared_ptr<BitHolder>& holder) const;
    // Whether getCard finds a card, without making a pointer to it (the move search asks this
    // for every pair of piles).
    bool holdsCard(const std::shared_ptr<BitHolder>& holder) const;
    std::shared_ptr<Card> getSecondCard(const std::shared_ptr<BitHolder>& holder) const;
    void deckDeal();
    // The picture of an empty pile: a menu bit (tag -1) of the card's size, slot colour and
    // corner radius 12, beneath everything else on the table, centred at the point (table
    // coordinates). Null without a table.
    std::shared_ptr<MenuBit> addEmptySlot(platform::Point centre, const std::string& imageName);
    void playSFX(const std::string& title, float delay);

    // Flies the card from src to dst (0.2 s) and adds it there; completion(true) once it has
    // landed. Refused (completion(false) at once, nothing moves) when the card is not in src
    // or another card is flying. A flight cut short still lands the card and clears the flag,
    // but reports false; a move is reported only for a finished flight.
    // A tapped run (a DraggedStack hanging under src, as the touch view leaves it) flies the
    // same way as one layer, its first card to the place dst gives the next card, and is added
    // to dst on landing; refused when it does not hang under src (it then stays there).
    void animateAndPlace(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                         const std::shared_ptr<BitHolder>& dst, Completion completion) override;
    // Move sound, scoring, then the end of the turn.
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;

    std::vector<std::shared_ptr<Bit>> isThereAMove(int* resultCode) override;
    bool redundantMoveFromTo(const std::shared_ptr<BitHolder>& src, const std::shared_ptr<BitHolder>& dst);
    bool redundantMoveFromIndexTo(const std::shared_ptr<Stack>& src, int position,
                                  const std::shared_ptr<BitHolder>& dst);
    bool playerHint();

    // ---- Scoring, automatic moves, clock ---------------------------------------------------
    void spendMoney(int amount) override;
    void autoMove(bool keepGoing);
    void startTimer(int seconds, platform::Point centre, float scale);
    void addTime(int seconds);
    // A game played against a countdown (the clock runs from its first move): no restart is
    // offered, a relaunch brings its clock back as it was left.
    virtual bool isTimed() const { return false; }
    // The seconds left on the running clock (0 without one).
    double secondsLeft() const;
    // The deal started again: its whole clock back, standing until the first move as when dealt.
    void restartTimer();
    // Pauses or resumes the clock (games that hide their cards while paused override it).
    virtual void toggleTimer();
    void stopTimer();
    void stopGame() override;
    static int timeBonus();
    // One tick of the clock (30 a second, and once at the start or after addTime). Games with
    // their own once-a-second work override it, call CardGame's tick first and then count.
    virtual void timerTick();
    bool paused() const { return paused_; }
    int timerTop() const { return timerTop_; }
    float timerTopAngle() const { return timerTopAngle_; }
    void throwCard(const std::shared_ptr<platform::Layer>& card);
    // The clock's layers (null while stopped): faces 0 and 1, two-digit and three-digit display.
    std::shared_ptr<VUZLayer> timerLayer(int index) const;

    // ---- Laying the table out again (CardGameRelayout.cpp) --------------------------------------
    // What a table laid out again shows is a function of the game's state and the new table, never
    // of what it showed before: every holder, card (in a pile, in the stock, in flight), empty-pile
    // picture, label and the clock lie, are sized and are ordered as on a table set up afresh for
    // that board at that size. A twin of this game is set up on a scratch table of the new size and
    // dealt this board; each holder, card, empty-pile marker and the clock take their twin's place
    // and size, and the rule class then lays out what it made in play (didLayOutTableAgain).
    // Everything else runs on. False, changing nothing and with a log line, when the twin cannot
    // stand for this table: other holders, another board, or a running card without its twin.
    // The card size is chosen afresh for the piles (a turn or a resize starts the size in play
    // anew).
    bool layOutTableAgain() override { return layOutTableAgain(false); }
    // The same, the pieces gliding to their new places and sizes when animated, at the card size
    // given (the size in play the piles' fitting chose) or, without one, chosen afresh.
    bool layOutTableAgain(bool animated, std::optional<PileLayoutChoice> size = std::nullopt);

    // ---- Card size from the piles on the table (CardGameRelayout.cpp) ------------------------
    // A rule class whose piles grow sizes its cards by the piles its table shows now, never by
    // the longest its rules could grow: its set-up names those piles (sizeCardsBy) and notes the
    // size it chose for their lengths (noteCardSizeChoice), and cardSizeFor answers that choice
    // for any lengths (equal choices, equal layouts). A new deal, a restart, a device turn or a
    // resize chooses afresh: the largest size the piles allow. From there the size in play is
    // calm: after every change of the board (an ended turn, a card let go) it changes only when a
    // pile no longer fits, or grows back only when they all fit a larger card with room to spare
    // (see cardSizeFor). Since the size so kept depends on the way the board came, it is part of
    // the game's state: kept for each turn with the turn's board and the table's size, saved with
    // the game, and laid again by an undo to that turn or a relaunch (setStateString), which choose
    // afresh where nothing was kept for that board on a table of this size.
    // The size piles of these lengths take: kept or changed from the size in play by the calm
    // rule, or chosen afresh without one; nothing for a game that does not size by its piles.
    // It grows only where mayGrow (the size in play has been kept for kCalmTurns turns).
    virtual std::optional<PileLayoutChoice> cardSizeFor(const std::vector<PileLength>& piles,
                                                        const std::optional<PileLayoutChoice>& inPlay,
                                                        bool mayGrow) const {
        (void)piles;
        (void)inPlay;
        (void)mayGrow;
        return std::nullopt;
    }
    // Turns a size in play is kept before it may grow back: more than the ten moves within which
    // no change may be undone.
    static constexpr int kCalmTurns = 11;
    // A kept size (a saved game's, an undone turn's) as the table lays it out for these piles;
    // nothing where it cannot hold them.
    virtual std::optional<PileLayoutChoice> cardSizeHeld(const std::vector<PileLength>& piles,
                                                         const PileLayoutChoice& kept) const {
        (void)piles;
        (void)kept;
        return std::nullopt;
    }
    // The lengths of the named piles, in the order they were named, each with the longest run the
    // rules let leave it.
    std::vector<PileLength> sizedPileLengths() const;
    // The choice the last set-up (or the twin of the last relayout) made: the size in play.
    std::optional<PileLayoutChoice> cardSizeChoice() const { return cardSizeChoice_; }
    // Lays the table out again (animated or not) when the calm rule changes the size in play for
    // the piles as they are; true when it did. Nothing while a move is under way (a card in
    // flight, a piece held by a finger): the end of that move asks again.
    bool fitTableToPiles(bool animated);

    // The size in play kept for a turn: the turn's board (a digest of its text), the choice and
    // the table's size it was chosen on.
    struct KeptCardSize {
        std::uint64_t board = 0;
        PileLayoutChoice choice;
        double width = 0, height = 0;
        bool operator==(const KeptCardSize&) const = default;
    };
    // By turn number (none where the turn kept nothing).
    const std::vector<std::optional<KeptCardSize>>& keptCardSizes() const { return keptSizes_; }
    // The digest kept for a board's text (FNV-1a, the same in every build and on every machine).
    static std::uint64_t boardDigest(const std::string& board);

    // ---- Board-state string -----------------------------------------------------------------
    std::string stateString() override;
    // Validates the whole string first; a malformed one (or any restore while a card flies)
    // sets RestoredBoardInvalid and leaves the table untouched.
    void setStateString(const std::string& state) override;
    // Whether setStateString would lay the string: well formed, naming only holders it writes and
    // only cards on the table. False with the reason in *why.
    bool boardCanBeLaid(const std::string& state, std::string* why) override;
    std::string initialStateString() override { return ""; }
    // Adds the key "redeals" to the saved game.
    void encode(platform::ArchiveWriter& writer) const override;
    bool decode(platform::ArchiveReader& reader) override;

    static std::shared_ptr<Card> removeSerialNumberFromArray(int serial,
                                                             std::vector<std::shared_ptr<Card>>& cards);

  protected:
    CardGame() = default;
    // Set-up: the pile is one whose length the card size follows.
    void sizeCardsBy(const std::shared_ptr<Stack>& pile);
    // The cards of the longest run at the pile's top the rules let leave it now (a top card
    // counts as a run of one); 0 where none may.
    int longestRunLeaving(const std::shared_ptr<Stack>& pile) const;
    // The pile lengths the set-up lays the table out for: those of the board a relayout's twin is
    // to be dealt, or none (a fresh deal, a restore: the piles are measured once dealt, and the
    // table laid out again for them where they ask for another size).
    const std::vector<PileLength>& pilesToLayOut() const { return pilesToLayOut_; }
    // The size a relayout's twin is to lay its table out at (the size in play), or none (a fresh
    // set-up, a turn: the set-up chooses for pilesToLayOut()).
    const std::optional<PileLayoutChoice>& sizeToLayOut() const { return sizeToLayOut_; }
    void noteCardSizeChoice(PileLayoutChoice choice) { cardSizeChoice_ = choice; }
    void willSetUpBoard() override;
    void didSetUpBoard() override;
    void boardWasDealt() override;
    void didEndTurn() override;
    // Before the twin's set-up: what it needs to lay out the table this game laid out (a level).
    virtual void prepareLayoutTwin(CardGame& twin) const { (void)twin; }
    // After the holders, cards and clock took their places: the rest of the rule class's layout
    // (layout values it keeps, pieces it made in play) follows the twin. CardGame takes the hand.
    virtual void didLayOutTableAgain(const CardGame& twin);
    // A twin set up only to be measured: its clock does not run and it makes no sound.
    bool isLayoutTwin() const { return layoutTwin_; }
    int redeals_ = 0;

  private:
    // A card flies, or a run is lifted off its pile.
    bool moveUnderWay();
    // The fitting without asking whether a move is under way (a board just dealt or restored): to
    // the size given (one kept for the board laid), else by the calm rule from the size in play, or
    // afresh where none is in play.
    bool fitToPilesNow(bool animated, std::optional<PileLayoutChoice> kept = std::nullopt);
    // The size in play, kept for the current turn.
    void keepSizeInPlay();
    // How many turns before the current one kept the size in play on a table of this size, back
    // to the last change.
    int turnsSizeKept() const;
    // The size kept for this board at the current turn on a table of this size, as it holds the
    // piles now; nothing (with a log line for one refused) where there is none.
    std::optional<PileLayoutChoice> keptSizeFor(const std::string& board) const;
    // The fitting after an ended turn, on the run loop `delay` seconds on.
    void queueFitToPiles(double delay);
    void animateRunAndPlace(const std::shared_ptr<DraggedStack>& run, const std::shared_ptr<BitHolder>& src,
                            const std::shared_ptr<BitHolder>& dst, Completion completion);
    void autoMoveStep(bool keepGoing);
    void showDigits(int value, bool threeDigits);
    // The clock's face for the time gone (the pie over face 0).
    void drawTimerFace();
    // The seconds left go with the game's saved values (kClockSecondsLeftKey).
    void keepClockWithGame();
    // A restored game's clock as it was saved (didRestoreBoard): standing with the seconds it had
    // left until the next move, or run out at its first tick where none were left.
    void restoreClock();
    void didRestoreBoard() override { restoreClock(); }

  protected:
    // Pulses a clock digit that just changed ("transform" under "toggle", 0.15 s, reversed,
    // once) to digitPulseScale(): 1.4 here; the timed level games pulse to 1.1.
    virtual void featureLayer(const std::shared_ptr<VUZLayer>& layer);
    virtual double digitPulseScale() const { return 1.4; }

  private:
    std::shared_ptr<Card> cardCanMove_;
    // The run probe of the move search, kept between searches (aimed at no stack meanwhile).
    std::shared_ptr<DraggedStackTest> searchProbe_;
    bool canAutoMove_ = false;
    int autoMoveSrc_ = 0;
    int autoMoveDst_ = 0;
    int currentRet_ = 0;
    bool righty_ = false;
    std::shared_ptr<VUZLayer> timer0_, timer1_, n0_, n1_, h0_, h1_, h2_;
    std::shared_ptr<platform::Layer> timerMask_;
    int timerTop_ = 0;
    // The whole clock of the deal, as started (a restart gives it back).
    int timerWhole_ = 0;
    // The clock a saved game was read with (kClockSecondsLeftKey), until its board is laid again.
    std::optional<ExtraValue> archivedClock_;
    float timerTopAngle_ = 0;
    float timerAnglePerTick_ = 0;
    float timerScale_ = 1;
    std::shared_ptr<platform::Timer> timerTimer_;
    bool paused_ = false;
    bool layoutTwin_ = false;
    // The piles the card size follows (their holders' places in the registry, and the piles, to
    // tell them from another table's), what the set-up chose for them, and what it was told.
    std::vector<std::pair<int, std::weak_ptr<Stack>>> sizedPiles_;
    std::optional<PileLayoutChoice> cardSizeChoice_;
    // Whether cardSizeChoice_ is a size in play the calm rule keeps (false after a set-up: the next
    // fitting chooses afresh).
    bool sizeInPlay_ = false;
    std::vector<std::optional<KeptCardSize>> keptSizes_;
    std::vector<PileLength> pilesToLayOut_;
    std::optional<PileLayoutChoice> sizeToLayOut_;
    // What the set-up put on the table besides holders and cards (empty-pile pictures, markers,
    // labels): what a relayout pairs with its twin's, never what others lay on the table later.
    std::vector<std::weak_ptr<platform::Layer>> setUpLayers_;
};
