/*
 * Gives a solitaire rule class its board measurements, piles, pile readers and tap-driven flights.
 * A set-up starts with beginLayout, or beginFittedLayout when the game describes its fanned piles.
 * That fills layout_, which the makers of piles and markers then read, so they must run after it.
 * A played card or run flies first, and bitMovedFromTo hears of the move only from the callback
 * once the flight has finished. The layout also remembers whether it hid the stock, so that a
 * restored state or a relayout from a twin game can bring the same showing back.
 */
#include "rules/SolitaireGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Assert.h"
#include "rules/BoardFit.h"
#include "table/VUZLayer.h"

// Indexed directly by rank, so 1 gives the ace, 11 the jack and 13 the king. An index must stay
// within 0 to 13.
const char* const RankFeltImages[14] = {"felt_a.png",  "felt_a.png", "felt_2.png", "felt_3.png", "felt_4.png",
                                        "felt_5.png",  "felt_6.png", "felt_7.png", "felt_8.png", "felt_9.png",
                                        "felt_10.png", "felt_j.png", "felt_q.png", "felt_k.png"};

void SolitaireGame::init() {
    CardGame::init();
    setNumberOfPlayers(1);
}

// The readers below ask the kinds through raw pointers: they run for every card and pile of
// every move the search weighs, where each shared-pointer copy is an atomic count.
int SolitaireGame::cardCount(const std::shared_ptr<BitHolder>& holder) {
    if (!holder)
        return 0;
    if (auto* stack = holder->asStack())
        return static_cast<int>(stack->numberOfBits());
    if (auto* deck = holder->asDeck())
        return static_cast<int>(deck->cards().size());
    return 0;
}

std::shared_ptr<PlayingCard> SolitaireGame::topPlayingCard(const std::shared_ptr<BitHolder>& holder) {
    if (!holder)
        return nullptr;
    if (auto* stack = holder->asStack())
        return stack->bits().empty() ? nullptr : playingCardOf(stack->bits().back());
    if (auto* deck = holder->asDeck())
        return deck->cards().empty() ? nullptr : playingCardOf(deck->cards().back());
    return nullptr;
}

std::shared_ptr<PlayingCard> SolitaireGame::playingCard(const std::shared_ptr<Bit>& bit) {
    return playingCardOf(bit);
}

bool SolitaireGame::isRun(const std::shared_ptr<Bit>& bit) {
    return bit && bit->asDraggedStack();
}

// Looks the bit up by identity and asks whether anything follows it in the list. In a pile of
// five, the card at index 3 has cards on it and the one at index 4 has none. A bit that is not in
// the pile's list gives false.
bool SolitaireGame::hasCardsOn(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) {
    auto pile = stackOf(src);
    if (!pile || isRun(bit))
        return false;
    const auto& bits = pile->bits();
    const auto at = std::find(bits.begin(), bits.end(), bit);
    return at != bits.end() && at + 1 != bits.end();
}

// Lists the cards from the bottom of the run upwards. A lone playing card comes back as a list of
// one, so callers can treat both cases alike, and bits that are not playing cards are left out.
std::vector<std::shared_ptr<PlayingCard>> SolitaireGame::runCards(const std::shared_ptr<Bit>& bit) {
    std::vector<std::shared_ptr<PlayingCard>> out;
    if (auto* run = bit ? bit->asDraggedStack() : nullptr) {
        auto bits = run->bits();
        out.reserve(bits.size());
        for (auto& b : bits)
            if (auto card = playingCardOf(b))
                out.push_back(std::move(card));
    } else if (auto card = playingCardOf(bit)) {
        out.push_back(card);
    }
    return out;
}

std::shared_ptr<PlayingCard> SolitaireGame::movingCard(const std::shared_ptr<Bit>& bit) {
    if (auto run = bit ? bit->asDraggedStack() : nullptr)
        return playingCardOf(run->firstBit());
    return playingCardOf(bit);
}

void SolitaireGame::putCard(const std::shared_ptr<Card>& card, const std::shared_ptr<BitHolder>& holder) {
    if (!card)
        return;
    if (auto stack = stackOf(holder))
        stack->addBit(card);
    else if (auto deck = deckOf(holder))
        deck->addCard(card);
}

bool SolitaireGame::turnUpTop(const std::shared_ptr<Stack>& stack) {
    if (!stack)
        return false;
    auto card = cardOf(stack->topBit());
    if (!card || card->faceUp())
        return false;
    card->setFaceUpPretty(true);
    return true;
}

double SolitaireGame::bottomBarCover() {
    return BoardFootCover();
}

// With a size in play the calm rule decides, and mayGrow matters only there; without one the piles
// are fitted afresh. No pile description or no table means no answer, since the fit needs the
// table's width.
std::optional<PileLayoutChoice> SolitaireGame::cardSizeFor(const std::vector<PileLength>& piles,
                                                           const std::optional<PileLayoutChoice>& inPlay,
                                                           bool mayGrow) const {
    const auto fit = pileFit();
    if (!fit || !table_)
        return std::nullopt;
    const double W = table_->bounds().width();
    return inPlay ? calmPileChoice(W, *fit, piles, *inPlay, mayGrow) : pileChoice(W, *fit, piles);
}

std::optional<PileLayoutChoice> SolitaireGame::cardSizeHeld(const std::vector<PileLength>& piles,
                                                            const PileLayoutChoice& kept) const {
    const auto fit = pileFit();
    if (!fit || !table_)
        return std::nullopt;
    return heldPileChoice(table_->bounds().width(), *fit, piles, kept);
}

// The size handed to a relayout's twin wins over a fresh fit, so that the twin is laid out at
// exactly that size. Without a table there is no width to fit, so the least allowance and the
// first room (index 0) stand in.
SolitaireGame::Layout SolitaireGame::beginFittedLayout() {
    const auto fit = pileFit();
    VELMORA_ASSERT(fit.has_value(), "%s sizes its cards by piles it does not describe", className().c_str());
    if (!fit)
        return beginLayout(0, 0);
    PileLayoutChoice choice;
    if (sizeToLayOut())
        choice = *sizeToLayOut();
    else
        choice = table_ ? pileChoice(table_->bounds().width(), *fit, pilesToLayOut())
                        : PileLayoutChoice{fit->allowance, 0};
    noteCardSizeChoice(choice);
    // The allowance widens the board in card pitches: 7 columns with an allowance of 1 share the
    // table's width as 8 pitches.
    return beginLayout(fit->columns + choice.allowance, choice.allowance);
}

// Starts a set-up from a clean slate, so it must come before any pile, marker or hideStockByLayout
// call: it forgets the old markers and image names and resets the hidden-stock flag. Without a
// table the width and height stay 0.
SolitaireGame::Layout SolitaireGame::beginLayout(double columns, double allowance) {
    Layout l;
    if (table_) {
        l.W = table_->bounds().width();
        l.H = table_->bounds().height();
    }
    l.BH = BoardHeight();
    l.e = allowance;
    // Assigns only the BoardUnits part of the layout, so W, H, BH and e set above keep their
    // values.
    static_cast<BoardUnits&>(l) = boardUnits(l.W, columns);
    layoutCardSize_ = {l.w, l.h};
    Card::setCardSize({l.w, l.h});
    markers_.clear();
    // The keys are raw layer addresses; an entry left from the old board could otherwise answer
    // for a new layer at the same address.
    imageNames_.clear();
    stockHiddenByLayout_ = false;
    layout_ = l;
    return l;
}

// The flag is set even when there is no stock to hide yet, so a later setStateString still hides
// it.
void SolitaireGame::hideStockByLayout() {
    stockHiddenByLayout_ = true;
    if (Deck* stock = stockShownByLayout()) {
        stock->setHidden(true);
        stock->setOpacity(0);
    }
}

// The hiding has to follow the base call, which would otherwise undo it.
void SolitaireGame::setStateString(const std::string& state) {
    CardGame::setStateString(state);
    if (stockHiddenByLayout_)
        hideStockByLayout();
}

// Both the hidden state and the opacity are copied, so a stock hidden at the old table size can
// also show again at the new one. A twin that is not a solitaire game changes nothing here.
void SolitaireGame::didLayOutTableAgain(const CardGame& twin) {
    CardGame::didLayOutTableAgain(twin);
    auto* solitaire = dynamic_cast<const SolitaireGame*>(&twin);
    if (!solitaire)
        return;
    layout_ = solitaire->layout_;
    layoutCardSize_ = solitaire->layoutCardSize_;
    stockHiddenByLayout_ = solitaire->stockHiddenByLayout_;
    Deck* mine = stockShownByLayout();
    const Deck* theirs = solitaire->stockShownByLayout();
    if (mine && theirs) {
        mine->setHidden(theirs->isHidden());
        mine->setOpacity(theirs->opacity());
    }
}

// Unlike makeDeckAt and makePile, this does not add the stock to the table; that is left to the
// caller.
std::shared_ptr<Deck> SolitaireGame::makeStock(const CardClass& cardClass, int packs,
                                               platform::Point centre) {
    auto stock = Deck::makeWithCards(cardClass, packs);
    stock->shuffle();
    stock->setPosition(centre);
    stock->setTag(HolderTagStock);
    return stock;
}

std::shared_ptr<Deck> SolitaireGame::makeDeckAt(platform::Point centre, std::int64_t tag) {
    auto deck = Deck::make();
    deck->setPosition(centre);
    deck->setTag(tag);
    deck->showCount(false);
    if (table_)
        table_->addSublayer(deck);
    return deck;
}

// Half a card's width and height come from layout_, so the layout must have begun. For a card 60
// by 84 that pair is 30 and 42. The step has no x part, so the pile fans vertically.
std::shared_ptr<Stack> SolitaireGame::makePile(platform::Rect frame, double step, std::int64_t tag,
                                               bool dragAsStacks) {
    auto pile = Stack::make({layout_.w / 2, layout_.h / 2}, {0, step});
    pile->setFrame(frame);
    pile->setBackgroundColor(std::nullopt);
    pile->setDragAsStacks(dragAsStacks);
    pile->setTag(tag);
    if (table_)
        table_->addSublayer(pile);
    return pile;
}

// The marker is created without a superlayer and then inserted at index 0, which keeps it beneath
// the piles and cards. markers_ holds it, so its address in imageNames_ stays valid until
// beginLayout clears both.
std::shared_ptr<MenuBit> SolitaireGame::addEmptyMarker(const std::string& image, platform::Point centre) {
    auto marker = MenuBit::menuBitInSuperlayer(nullptr, image, -1, {0, 0, layout_.w, layout_.h}, centre);
    marker->setBackgroundColor(SharedSlotColor());
    marker->setCornerRadius(12);
    imageNames_[marker.get()] = image;
    if (table_)
        table_->insertSublayer(marker, 0);
    markers_.push_back(marker);
    return marker;
}

// A negative count, which marks redeals without limit, has its own image; otherwise 2 gives
// felt_2.png. stockFelt_ is updated even when the stock is null.
void SolitaireGame::setStockFelt(const std::shared_ptr<Deck>& stock, int redeals) {
    char name[32];
    if (redeals < 0)
        std::snprintf(name, sizeof name, "felt_03.png");
    else
        std::snprintf(name, sizeof name, "felt_%d.png", redeals);
    stockFelt_ = name;
    setHolderImage(stock, name);
}

void SolitaireGame::setHolderImage(const std::shared_ptr<BitHolder>& holder, const std::string& image) {
    if (!holder)
        return;
    holder->setContents(GetCGImageNamed(image));
    imageNames_[holder.get()] = image;
}

// A bit that names its holder is answered at once. Otherwise the walk climbs the superlayers to
// the nearest holder, which is how a tapped run finds its pile. The result is null when neither
// way finds one.
std::shared_ptr<BitHolder> SolitaireGame::sourceOf(const std::shared_ptr<Bit>& bit) {
    if (!bit)
        return nullptr;
    if (auto holder = bit->holder())
        return holder;
    for (platform::Layer* l = bit->superlayer(); l; l = l->superlayer())
        if (auto holder = dynamic_cast<BitHolder*>(l))
            return std::static_pointer_cast<BitHolder>(holder->sharedSelf());
    return nullptr;
}

// The callback holds the game weakly, so a flight does not keep a closed game alive, but it holds
// the card and both holders strongly until it ends. An unfinished flight reports no move.
void SolitaireGame::playCard(const std::shared_ptr<Card>& card, const std::shared_ptr<BitHolder>& src,
                             const std::shared_ptr<BitHolder>& dst) {
    std::weak_ptr<Game> weakSelf = weak_from_this();
    animateAndPlace(card, src, dst, [weakSelf, card, src, dst](bool finished) {
        auto self = weakSelf.lock();
        if (self && finished)
            self->bitMovedFromTo(card, src, dst);
    });
}

// The check for a run still under its source comes before the check on the game, so the run is put
// back even if the game has gone meanwhile.
void SolitaireGame::playRun(const std::shared_ptr<Bit>& run, const std::shared_ptr<BitHolder>& src,
                            const std::shared_ptr<Stack>& dst) {
    if (!run || !dst)
        return;
    std::weak_ptr<Game> weakSelf = weak_from_this();
    animateAndPlace(run, src, dst, [weakSelf, run, src, dst](bool finished) {
        auto self = weakSelf.lock();
        // A refused flight leaves the run hanging under its pile: it goes back, no move.
        if (auto pile = stackOf(src); pile && run->superlayer() == pile.get()) {
            pile->cancelDragBit(run);
            return;
        }
        if (self && finished)
            self->bitMovedFromTo(run, src, dst);
    });
}

std::string SolitaireGame::imageNameOf(const platform::Layer* layer) const {
    auto it = imageNames_.find(layer);
    return it == imageNames_.end() ? std::string() : it->second;
}

bool SolitaireGame::moveCompleteSuit(const std::shared_ptr<Stack>& column,
                                     const std::vector<std::shared_ptr<Deck>>& foundations) {
    if (!column || column->numberOfBits() < 13)
        return false;
    const auto& bits = column->bits();
    size_t n = bits.size();
    auto top = playingCardOf(bits.back());
    if (!top)
        return false;
    // Reads from the top down. In a column of 15 cards, d = 0 looks at index 14 and wants the ace,
    // and d = 12 looks at index 2 and wants the king. Nothing is moved until all 13 have passed
    // and an empty foundation is found.
    for (size_t d = 0; d < 13; ++d) {
        auto card = playingCardOf(bits[n - 1 - d]);
        if (!card || !card->faceUp() || card->suit() != top->suit() ||
            card->rank() != static_cast<int>(d) + 1)
            return false;
    }
    std::shared_ptr<Deck> empty;
    for (auto& f : foundations) {
        if (f && f->cards().empty()) {
            empty = f;
            break;
        }
    }
    if (!empty)
        return false;
    // The ace leaves first and each later card slides in beneath the ones before it, so the
    // foundation ends with the ace on top.
    for (int k = 0; k < 13; ++k) {
        auto card = cardOf(column->topBit());
        column->removeBit(card);
        empty->addCardAtBottom(card);
        scoreMovedFromTo(card, column, empty);
    }
    // The card under the suit may be face down and is now the top one, so it turns up. An emptied
    // column has nothing to turn.
    turnUpTop(column);
    column->shrinkStack();
    return true;
}
