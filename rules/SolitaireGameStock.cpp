// SolitaireGame's helpers for the games that turn a stock onto a waste and build foundations
// up in suit from the ace (declared in SolitaireGame.h).
#include <cstdint>

#include "rules/PileCover.h"
#include "rules/SolitaireGame.h"
#include "table/VUZLayer.h"

std::shared_ptr<MultiDeck> SolitaireGame::makeWaste(platform::Point centre, bool showMultiple) {
    auto waste = MultiDeck::make();
    waste->setPosition(centre);
    waste->setTag(HolderTagTurnedWaste);
    waste->setBackgroundColor(std::nullopt);
    waste->setShowMultiple(showMultiple);
    waste->showCount(false);
    if (table_)
        table_->addSublayer(waste);
    return waste;
}

// The preference tag equals the place in the list, and suitFoundationFor relies on that when it
// compares tags with indexes.
std::vector<std::shared_ptr<Deck>> SolitaireGame::makeSuitFoundations(
    int count, const std::function<platform::Point(int)>& centreOf) {
    std::vector<std::shared_ptr<Deck>> out;
    for (int i = 0; i < count; ++i) {
        auto f = makeDeckAt(centreOf(i), HolderTagFoundation);
        setHolderImage(f, "felt_a.png");
        f->setPreferenceTag(i);
        out.push_back(f);
    }
    return out;
}

bool SolitaireGame::suitFoundationTakes(const std::shared_ptr<Bit>& bit,
                                        const std::shared_ptr<BitHolder>& src,
                                        const std::shared_ptr<BitHolder>& foundation) {
    auto card = movingCard(bit);
    // The move search also asks about cards inside a pile: only the top one goes home.
    if (!card || isRun(bit) || isCoveredIn(src, bit))
        return false;
    auto top = topPlayingCard(foundation);
    // On the five of hearts only the six of hearts fits, and a king ends the pile because no card
    // has rank 14. An empty foundation takes an ace of any suit.
    return top ? top->suit() == card->suit() && card->rank() == top->rank() + 1 : card->rank() == 1;
}

std::shared_ptr<BitHolder> SolitaireGame::suitFoundationFor(
    const PlayingCard& card, const std::vector<std::shared_ptr<Deck>>& foundations) {
    std::shared_ptr<BitHolder> target;
    // The later foundation wins a tie; each one's preference tag is its index.
    std::int64_t chosen = -999;
    for (size_t i = 0; i < foundations.size(); ++i) {
        auto top = topPlayingCard(foundations[i]);
        bool takes = top ? top->suit() == card.suit() && top->rank() == card.rank() - 1 : card.rank() == 1;
        // For an ace and four empty foundations, chosen goes from -999 to 0, 1, 2 and 3, so the
        // last one is returned. A foundation that does not take the card leaves the choice as it
        // was.
        if (takes && foundations[i]->preferenceTag() > chosen) {
            target = foundations[i];
            chosen = static_cast<std::int64_t>(i);
        }
    }
    return target;
}

// A single card passes whichever way it faces; only a run has its bottom card checked.
bool SolitaireGame::canPickUpFaceUpRun(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (isRun(bit)) {
        auto bottom = movingCard(bit);
        return bottom && bottom->faceUp();
    }
    return true;
}

bool SolitaireGame::isSuitedRun(const std::vector<std::shared_ptr<PlayingCard>>& cards) {
    if (cards.empty() || !cards.front()->faceUp())
        return false;
    // Each card is measured against the first, not its neighbour: from a nine, k = 1 must be an
    // eight and k = 2 a seven of the same suit. A single face-up card counts as a run, an empty
    // list does not.
    for (size_t k = 1; k < cards.size(); ++k)
        if (cards[k]->suit() != cards[0]->suit() ||
            cards[k]->rank() != cards[0]->rank() - static_cast<int>(k))
            return false;
    return true;
}

// The game's own canBitMoveFromTo decides, in list order. True means that a flight has started;
// the move itself is reported when the run lands.
bool SolitaireGame::playRunOnFirstPile(const std::shared_ptr<Bit>& run,
                                       const std::vector<std::shared_ptr<Stack>>& piles) {
    auto src = sourceOf(run);
    for (auto& pile : piles) {
        if (pile != src && canBitMoveFromTo(run, src, pile)) {
            playRun(run, src, pile);
            return true;
        }
    }
    return false;
}

// A short stock gives what it has: a count of 3 with 2 cards left turns 2. The last card turned
// ends on top of the waste. The deal and the end of the turn follow even if no card was turned.
void SolitaireGame::turnStockOnto(const std::shared_ptr<Deck>& stock, const std::shared_ptr<Deck>& waste,
                                  int count) {
    for (int i = 0; i < count && !stock->cards().empty(); ++i) {
        auto top = stock->removeTopCard();
        waste->addCard(top);
        top->setFaceUpPretty(true);
    }
    deckDeal();
    endTurn();
}

// A count of -1 means redeals without limit, and 0 means none are left.
bool SolitaireGame::mayTurnWasteOver(const std::shared_ptr<Deck>& stock) const {
    return (redeals_ == -1 || redeals_ >= 1) && stock && stock->cards().empty();
}

void SolitaireGame::turnWasteOver(const std::shared_ptr<Deck>& stock, const std::shared_ptr<Deck>& waste) {
    stock->addCardsNoPeeking(waste->removeAllCards());
    stock->flip();
    // Only a positive count is used up, so -1 stays -1 and keeps its felt. From 1 the count drops
    // to 0, the felt becomes felt_0.png and mayTurnWasteOver then refuses.
    if (redeals_ > 0) {
        --redeals_;
        setStockFelt(stock, redeals_);
    }
    endTurn();
    deckDeal();
}

// Unlike mayTurnWasteOver, this does not need an empty stock; it asks whether a redeal could still
// bring cards round at all.
bool SolitaireGame::stockCanRedeal(const std::shared_ptr<Deck>& stock,
                                   const std::shared_ptr<Deck>& waste) const {
    if (cardCount(stock) == 0 && cardCount(waste) == 0)
        return false;
    return redeals_ > 0 || redeals_ == -1;
}

bool SolitaireGame::wasteStillPlays(const std::shared_ptr<Deck>& waste, int turnCount,
                                    const std::vector<std::shared_ptr<Deck>>& decks,
                                    const std::vector<std::shared_ptr<Stack>>& stacks) {
    const auto& cards = waste->cards();
    // Index 0 is the waste's bottom card. Turning 3 at a time from a waste of nine tests the cards
    // at indexes 2, 5 and 8, while turning 1 tests every card.
    for (size_t i = static_cast<size_t>(turnCount - 1); i < cards.size();
         i += static_cast<size_t>(turnCount)) {
        for (auto& d : decks)
            if (canBitMoveFromTo(cards[i], waste, d))
                return true;
        for (auto& s : stacks)
            if (canBitMoveFromTo(cards[i], waste, s))
                return true;
    }
    return false;
}

std::shared_ptr<Player> SolitaireGame::winnerWhenFoundationsFull(
    const std::vector<std::shared_ptr<Deck>>& foundations) const {
    for (auto& f : foundations)
        if (cardCount(f) < 13)
            return nullptr;
    // Without this test a game with no foundations would pass the loop and count as won.
    return foundations.empty() ? nullptr : currentPlayer();
}

// The index passed to takes is the place in the whole list, so skipping src does not shift the
// later piles' numbers.
std::shared_ptr<BitHolder> SolitaireGame::firstPileTaking(
    const std::vector<std::shared_ptr<Stack>>& piles, const std::shared_ptr<BitHolder>& src,
    const std::function<bool(const PlayingCard* top, size_t index)>& takes) {
    for (size_t k = 0; k < piles.size(); ++k) {
        if (piles[k] == src)
            continue;
        auto top = topPlayingCard(piles[k]);
        if (takes(top.get(), k))
            return piles[k];
    }
    return nullptr;
}

// A foundation is preferred to any pile. The card must not be null, and true means only that its
// flight has begun.
bool SolitaireGame::playToSuitFoundationOrPile(
    const std::shared_ptr<PlayingCard>& card, const std::shared_ptr<BitHolder>& src,
    const std::vector<std::shared_ptr<Deck>>& foundations, const std::vector<std::shared_ptr<Stack>>& piles,
    const std::function<bool(const PlayingCard* top, size_t index)>& takes) {
    auto target = suitFoundationFor(*card, foundations);
    if (!target)
        target = firstPileTaking(piles, src, takes);
    if (!target)
        return false;
    playCard(card, src, target);
    return true;
}

// A face-up card is left as it is and gives false, so the caller can go on to play it.
bool SolitaireGame::turnUpTapped(const std::shared_ptr<Card>& card) {
    if (card->faceUp())
        return false;
    card->setFaceUpPretty(true);
    return true;
}
