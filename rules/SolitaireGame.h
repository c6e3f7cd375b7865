// Shared ground of the solitaire rule classes: one player, the card-size formula of the board
// set-up, empty-pile markers, tap-to-play flights that report the move when the card lands,
// and small readers of piles that avoid the holders' traps (a Stack always calls itself
// empty; a Deck's topCard is null between a removal by serial and the next show).
// Built on the card table engine (table/). Main thread only.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "table/Bit.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Deck.h"
#include "table/Stack.h"

// The empty-slot image names by card rank (0 and 1 the ace).
extern const char* const RankFeltImages[14];

// The units of a board set-up: card pitch a, card width w and height h, gap g (points).
struct BoardUnits {
    double a = 0, w = 0, h = 0, g = 0;
};

// The room a game's fanned piles hang in: the top and bottom of their frame, in the table's space
// (y down).
struct PileRoom {
    double top = 0, bottom = 0;
    double length() const { return bottom - top; }
};

// What a game whose fanned piles grow asks of its card size: its board is `columns` card pitches
// across the table (the allowance added), `allowance` is the least its layout takes on this
// screen, and `rooms` give its piles' room at the units an allowance gives: its own first, then any
// longer ones the piles may take instead before the cards shrink (a column run on down towards the
// bar, fans fewer to a row). The piles fan down their room, or across it. The set-up lays its piles
// in the room chosen (PileLayoutChoice::room), so the fitting and the layout never part.
struct PileFit {
    using Room = std::function<PileRoom(const BoardUnits&)>;
    PileFit(double columns, double allowance, std::vector<Room> rooms, bool across = false)
        : columns(columns), allowance(allowance), rooms(std::move(rooms)), across(across) {}
    double columns;
    double allowance;
    std::vector<Room> rooms;
    bool across;
};

class SolitaireGame : public CardGame {
  public:
    void init() override;

    // Points of the board's bottom that the table's menu bar lies over (the table's one rule,
    // BoardFootCover, which the piles' fitting reads too).
    static double bottomBarCover();
    // The card size the last board set-up computed (before the card class evens it out).
    platform::Size layoutCardSize() const { return layoutCardSize_; }
    // The image name last given to the stock (redeal felt); empty when none was set.
    const std::string& stockFelt() const { return stockFelt_; }
    const std::vector<std::shared_ptr<MenuBit>>& emptyMarkers() const { return markers_; }
    // The image name this game last gave a holder or marker (empty when none).
    std::string imageNameOf(const platform::Layer* layer) const;

    // ---- Pile readers ------------------------------------------------------------------------
    static int cardCount(const std::shared_ptr<BitHolder>& holder);
    // The top card of a stack or deck read from its list, so it is right at any moment.
    static std::shared_ptr<PlayingCard> topPlayingCard(const std::shared_ptr<BitHolder>& holder);
    static std::shared_ptr<PlayingCard> playingCard(const std::shared_ptr<Bit>& bit);
    // A single card, or the bottom card of a run (a dragged run or a search probe).
    static std::shared_ptr<PlayingCard> movingCard(const std::shared_ptr<Bit>& bit);
    static bool isRun(const std::shared_ptr<Bit>& bit);
    static std::vector<std::shared_ptr<PlayingCard>> runCards(const std::shared_ptr<Bit>& bit);
    // A card still in its pile with cards on it: it can only move with them, as a run. (The move
    // search asks about a run by its first card; a dragged card has already left its pile.)
    static bool hasCardsOn(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src);
    template <class List>
    static bool isOneOf(const List& list, const std::shared_ptr<BitHolder>& holder) {
        for (const auto& h : list)
            if (h == holder)
                return true;
        return false;
    }
    // Puts a card on top of a stack or deck without animation.
    static void putCard(const std::shared_ptr<Card>& card, const std::shared_ptr<BitHolder>& holder);
    // Turns a stack's top card face up; true when it was face down.
    static bool turnUpTop(const std::shared_ptr<Stack>& stack);

    // CardGame's, then a stock the layout hides hides again.
    void setStateString(const std::string& state) override;
    // What pileFit() gives piles of these lengths, afresh or by the calm rule from the size in play
    // (see CardGame::cardSizeFor and calmPileChoice); nothing for a game without one.
    std::optional<PileLayoutChoice> cardSizeFor(const std::vector<PileLength>& piles,
                                                const std::optional<PileLayoutChoice>& inPlay,
                                                bool mayGrow) const override;
    std::optional<PileLayoutChoice> cardSizeHeld(const std::vector<PileLength>& piles,
                                                 const PileLayoutChoice& kept) const override;

  protected:
    // A game whose fanned piles grow says what its layout needs of them; none by default.
    virtual std::optional<PileFit> pileFit() const { return std::nullopt; }
    // The layout values (pitch, card size) follow the twin's, for what the rules place later, and
    // a stock whose showing depends on the table's size shows as the twin's.
    void didLayOutTableAgain(const CardGame& twin) override;
    // A stock the set-up hides or shows by where it stands on a table of this size; none here.
    virtual Deck* stockShownByLayout() const { return nullptr; }
    // Set-up: that stock would meet a pile on this table, so it hides, and stays hidden on any
    // board dealt to the table (a restore or an undo shows every holder again).
    void hideStockByLayout();

    struct Layout : BoardUnits {
        double W = 0, H = 0, BH = 0, e = 0;
    };
    // The units boardUnits gives `columns` across the table's width; sets the class-wide card
    // size. e is the landscape allowance (the caller adds it to columns).
    Layout beginLayout(double columns, double allowance);
    // The set-up's layout (beginLayout) at pileFit()'s columns and allowance: the size a relayout's
    // twin is told, else pileFit()'s choice for the piles it lays the table out for, noted
    // (cardSizeChoice() then tells the room as well). The columns a game fits are stated once, in
    // its pileFit().
    Layout beginFittedLayout();
    double mirrored(double x) const { return righty() ? layout_.W - x : x; }
    // A row of cards h high centred at y, moved up as far as it must go to end above the menu
    // bar at the bottom of the board.
    static double clearOfBar(double y, double h) {
        return std::min(y, std::floor(BoardHeight() - bottomBarCover() - h / 2));
    }

    std::shared_ptr<Deck> makeStock(const CardClass& cardClass, int packs, platform::Point centre);
    std::shared_ptr<Deck> makeDeckAt(platform::Point centre, std::int64_t tag);
    std::shared_ptr<Stack> makePile(platform::Rect frame, double step, std::int64_t tag, bool dragAsStacks);
    // An empty-pile marker at the bottom of the table; not a holder.
    std::shared_ptr<MenuBit> addEmptyMarker(const std::string& image, platform::Point centre);
    void setStockFelt(const std::shared_ptr<Deck>& stock, int redeals);
    void setHolderImage(const std::shared_ptr<BitHolder>& holder, const std::string& image);

    // Flies the card from src to dst and reports the move once it has landed.
    void playCard(const std::shared_ptr<Card>& card, const std::shared_ptr<BitHolder>& src,
                  const std::shared_ptr<BitHolder>& dst);
    // Flies a tapped run (still hanging under src) to dst and reports the move once it has
    // landed; a refused flight puts the run back on src.
    void playRun(const std::shared_ptr<Bit>& run, const std::shared_ptr<BitHolder>& src,
                 const std::shared_ptr<Stack>& dst);
    // A column topped by a complete suit (ace on top, king 13 cards down, all face up) loses
    // those cards at once to the first empty foundation, king at the bottom; each card is
    // scored as a move to the foundation. True when a suit left.
    bool moveCompleteSuit(const std::shared_ptr<Stack>& column,
                          const std::vector<std::shared_ptr<Deck>>& foundations);
    // The holder a tapped bit came from (a tapped run still hangs under its pile).
    static std::shared_ptr<BitHolder> sourceOf(const std::shared_ptr<Bit>& bit);

    // ---- Stock, waste and suit foundations (SolitaireGameStock.cpp) ----------------------------
    // For the games that turn a stock onto a waste and build foundations up in suit from the ace.
    std::shared_ptr<MultiDeck> makeWaste(platform::Point centre, bool showMultiple);
    // `count` foundations with the ace felt at centreOf(i), preference tags 0, 1, ... in order.
    std::vector<std::shared_ptr<Deck>> makeSuitFoundations(
        int count, const std::function<platform::Point(int)>& centreOf);
    // A single card not buried in its pile, one above the foundation's top in suit (an ace on
    // an empty one).
    static bool suitFoundationTakes(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                    const std::shared_ptr<BitHolder>& foundation);
    // Where a tap sends a card among such foundations, or null.
    static std::shared_ptr<BitHolder> suitFoundationFor(
        const PlayingCard& card, const std::vector<std::shared_ptr<Deck>>& foundations);
    // Any single card; a run whose bottom card is face up. Nothing while a card flies.
    static bool canPickUpFaceUpRun(const std::shared_ptr<Bit>& bit);
    // Face-up cards stepping down by one in one suit.
    static bool isSuitedRun(const std::vector<std::shared_ptr<PlayingCard>>& cards);
    // Plays a tapped run onto the first pile other than its own that takes it.
    bool playRunOnFirstPile(const std::shared_ptr<Bit>& run,
                            const std::vector<std::shared_ptr<Stack>>& piles);
    // Turns up to `count` cards from the stock onto the waste, deals and ends the turn.
    void turnStockOnto(const std::shared_ptr<Deck>& stock, const std::shared_ptr<Deck>& waste, int count);
    // A redeal is left and the stock is empty.
    bool mayTurnWasteOver(const std::shared_ptr<Deck>& stock) const;
    // The waste goes back face down as the stock, one redeal is used, the turn ends.
    void turnWasteOver(const std::shared_ptr<Deck>& stock, const std::shared_ptr<Deck>& waste);
    bool stockCanRedeal(const std::shared_ptr<Deck>& stock, const std::shared_ptr<Deck>& waste) const;
    // Whether a card that a pass of `turnCount` cards at a time leaves on the waste's top could
    // go to one of the holders (the dead-deck test).
    bool wasteStillPlays(const std::shared_ptr<Deck>& waste, int turnCount,
                         const std::vector<std::shared_ptr<Deck>>& decks,
                         const std::vector<std::shared_ptr<Stack>>& stacks);
    // The current player once every foundation holds 13 cards.
    std::shared_ptr<Player> winnerWhenFoundationsFull(
        const std::vector<std::shared_ptr<Deck>>& foundations) const;
    // The first of the piles, src left out, whose top card (null when empty) `takes` accepts;
    // `index` is the pile's place in the list.
    static std::shared_ptr<BitHolder> firstPileTaking(
        const std::vector<std::shared_ptr<Stack>>& piles, const std::shared_ptr<BitHolder>& src,
        const std::function<bool(const PlayingCard* top, size_t index)>& takes);
    // Plays a tapped face-up card from src to its suit foundation, else to the first pile that
    // firstPileTaking finds with `takes`; false when none takes it.
    bool playToSuitFoundationOrPile(const std::shared_ptr<PlayingCard>& card,
                                    const std::shared_ptr<BitHolder>& src,
                                    const std::vector<std::shared_ptr<Deck>>& foundations,
                                    const std::vector<std::shared_ptr<Stack>>& piles,
                                    const std::function<bool(const PlayingCard* top, size_t index)>& takes);
    // A tapped card that is face down turns up; true when it did.
    static bool turnUpTapped(const std::shared_ptr<Card>& card);

    Layout layout_;
    platform::Size layoutCardSize_;
    std::string stockFelt_;
    std::vector<std::shared_ptr<MenuBit>> markers_;
    std::map<const platform::Layer*, std::string> imageNames_;
    bool stockHiddenByLayout_ = false;
};
