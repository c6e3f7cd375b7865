// Shared ground of the solitaire rule classes: one player, the card-size formula of the board
// set-up, empty-pile markers, tap-to-play flights that report the move when the card lands,
// and small readers of piles that avoid the holders' traps (a Stack always calls itself
// empty; a Deck's topCard is null between a removal by serial and the next show).
// Built on the card table engine (table/). Main thread only.
#pragma once

#include <map>
#include <memory>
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

class SolitaireGame : public CardGame {
  public:
    void init() override;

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

  protected:
    struct Layout {
        double W = 0, H = 0, BH = 0, e = 0;
        double a = 0, w = 0, h = 0, g = 0;
    };
    // Pitch a = floor(W / columns), card w = round(0.9 a), h = round(1.5 w), gap g = a - w;
    // sets the class-wide card size. e is the landscape allowance (the caller adds it to columns).
    Layout beginLayout(double columns, double allowance);
    double mirrored(double x) const { return righty() ? layout_.W - x : x; }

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
    // A tapped run goes to dst at once (the shared flight carries single cards only) and the
    // move is reported.
    void playRun(const std::shared_ptr<Bit>& run, const std::shared_ptr<BitHolder>& src,
                 const std::shared_ptr<Stack>& dst);
    // A column topped by a complete suit (ace on top, king 13 cards down, all face up) loses
    // those cards at once to the first empty foundation, king at the bottom; each card is
    // scored as a move to the foundation. True when a suit left.
    bool moveCompleteSuit(const std::shared_ptr<Stack>& column,
                          const std::vector<std::shared_ptr<Deck>>& foundations);
    // The holder a tapped bit came from (a tapped run still hangs under its pile).
    static std::shared_ptr<BitHolder> sourceOf(const std::shared_ptr<Bit>& bit);

    Layout layout_;
    platform::Size layoutCardSize_;
    std::string stockFelt_;
    std::vector<std::shared_ptr<MenuBit>> markers_;
    std::map<const platform::Layer*, std::string> imageNames_;
};
