/*
 * Plays five related games from one class, with the differences chosen by the isSpanish,
 * isCastles, isPortuguese and isGoodMeasure queries. setUpBoard deals the pack, less two aces in
 * Good Measure, into the piles kept in foundations_, while the four real foundations are aces_.
 * Drags are judged by canBitMoveFromTo and taps by clickedBit, and both use fitsFoundation for the
 * foundations. One card moves at a time, and bitMovedFromTo then turns up the card left on top of
 * the source pile.
 */
#include "rules/BakersDozen.h"

#include <cmath>
#include <utility>

#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

void BakersDozen::setUpBoard() {
    double L = iOS();
    auto l = beginLayout(L + 13, L);
    const double P = l.a;
    aces_.clear();
    foundations_.clear();
    bool goodMeasure = isGoodMeasure();

    // The dealing deck never lies on the table; it is empty once the piles are dealt.
    auto deck = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    deck->shuffle();

    double topY = std::floor(l.BH - (l.H - l.h / 2 - l.g));
    for (int j = 0; j < 4; ++j) {
        auto f = makeDeckAt({l.W / 2 - 1.5 * l.w - 2 * l.g + j * P, topY}, HolderTagFoundation);
        f->setPreferenceTag(j);
        setHolderImage(f, "felt_a.png");
        aces_.push_back(f);
    }

    if (goodMeasure) {
        // Serial numbers of the four aces, 13 apart, one for each suit. Swapping random pairs
        // leaves it to chance which two open the foundations.
        int aces[4] = {1, 14, 27, 40};
        for (int n = 0; n < 100; ++n) {
            int a = RandomIntBetween(0, 3);
            int b = RandomIntBetween(0, 3);
            std::swap(aces[a], aces[b]);
        }
        // Two aces out leave 50 cards, which is exactly the 10 piles of 5 dealt below.
        for (size_t j = 0; j < 2; ++j) {
            if (auto ace = deck->removeCardWithSerialNumber(aces[j])) {
                ace->setFaceUp(true);
                aces_[j]->addCard(ace);
            }
        }
    }

    int piles = goodMeasure ? 10 : 13;
    size_t perPile = goodMeasure ? 5 : 4;
    double S = l.H - l.h - 4 * l.g;
    double step = std::min(std::floor((S - l.h) / 14), 0.4 * l.h);
    // Ten piles in a row laid out for thirteen leave three widths over, so Good Measure starts 1.5
    // pitches further in to stay centred.
    double x0 = std::floor(l.g / 2) + L * l.w / 2 + (goodMeasure ? 1.5 * P : 0);
    const char* emptyImage = isCastles() ? "felt_02.png" : isPortuguese() ? "felt_k.png" : nullptr;
    for (int k = 0; k < piles; ++k) {
        platform::Rect frame{x0 + k * P, std::floor(l.BH - (l.g + S)), l.w, S};
        auto pile = makePile(frame, step, HolderTagTableau, false);
        foundations_.push_back(pile);
        if (emptyImage)
            addEmptyMarker(emptyImage, {frame.x() + l.w / 2, std::floor(frame.y() + l.h / 2)});

        std::vector<std::shared_ptr<Card>> drawn;
        for (size_t n = 0; n < perPile; ++n)
            if (auto card = deck->removeTopCard())
                drawn.push_back(card);
        // Cards stay in the order drawn here, kings included, and only the top one is turned up.
        if (isCastles()) {
            for (auto& card : drawn)
                pile->addBit(card);
            turnUpTop(pile);
            continue;
        }
        // Kings go beneath the other cards of their pile, each group in the order drawn.
        for (int kings = 1; kings >= 0; --kings) {
            for (auto& card : drawn) {
                // The first pass takes the kings and the second the others: 5, K, 9, K as drawn
                // ends up as K, K, 5, 9 from the bottom.
                if ((RankOfSerial(card->serialNumber()) == 13) == (kings == 1)) {
                    pile->addBit(card);
                    card->setFaceUp(true);
                }
            }
        }
    }
    redeals_ = redealsAtStart();
}

bool BakersDozen::fitsFoundation(const PlayingCard& card, const std::shared_ptr<Deck>& foundation) const {
    auto top = topPlayingCard(foundation);
    // An ace of any suit may open an empty foundation; the top card then fixes the suit, except in
    // Spanish Patience, where only rank counts.
    if (!top)
        return card.rank() == 1;
    return card.rank() == top->rank() + 1 && (isSpanish() || card.suit() == top->suit());
}

bool BakersDozen::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (src && src->tag() == HolderTagFoundation)
        return false;
    if (isRun(bit)) {
        auto bottom = movingCard(bit);
        return bottom && bottom->faceUp();
    }
    return true;
}

bool BakersDozen::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&,
                                   const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || isRun(bit))
        return false;
    auto c = playingCard(bit);
    if (!c)
        return false;
    for (auto& f : aces_)
        if (f == dst)
            return fitsFoundation(*c, f);
    if (!isOneOf(foundations_, dst))
        return false;
    auto top = topPlayingCard(dst);
    // Castles builds down in alternating colours and fills an empty pile with any card. The other
    // games build down regardless of suit and leave an empty pile empty, save for a king in
    // Portuguese Solitaire.
    if (isCastles())
        return !top || (c->rank() == top->rank() - 1 && c->color() != top->color());
    if (!top)
        return isPortuguese() && c->rank() == 13;
    return c->rank() == top->rank() - 1;
}

bool BakersDozen::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card || !card->faceUp())
        return false;
    auto src = card->holder();
    if (!src || src->tag() == HolderTagFoundation)
        return false;
    std::shared_ptr<BitHolder> target;
    // The highest preferenceTag wins among the foundations that fit. With the tags 0 to 3 from the
    // deal, the first ace tapped goes to aces_[3].
    std::int64_t best = -1;
    for (auto& f : aces_) {
        if (fitsFoundation(*card, f) && f->preferenceTag() > best) {
            target = f;
            best = f->preferenceTag();
        }
    }
    if (!target) {
        // A pile is tried only when no foundation fits, and the first one that accepts the card is
        // taken.
        for (auto& pile : foundations_) {
            if (pile != src && canBitMoveFromTo(card, src, pile)) {
                target = pile;
                break;
            }
        }
    }
    if (!target)
        return false;
    playCard(card, src, target);
    return true;
}

void BakersDozen::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                 const std::shared_ptr<BitHolder>& dst) {
    if (auto pile = stackOf(src))
        turnUpTop(pile);
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> BakersDozen::checkForWinner() {
    for (auto& f : aces_)
        if (cardCount(f) < 13)
            return nullptr;
    return currentPlayer();
}

void registerBakersDozenFamily() {
    addSolitaireGame<BakersDozen>(50, "BakersDozen", "Baker's Dozen");
    addSolitaireGame<SpanishPatience>(51, "SpanishPatience", "Spanish Patience");
    addSolitaireGame<CastlesInSpain>(52, "CastlesInSpain", "Castles in Spain");
    addSolitaireGame<PortugueseSolitaire>(53, "PortugueseSolitaire", "Portuguese Solitaire");
    addSolitaireGame<GoodMeasure>(54, "GoodMeasure", "Good Measure");
}
