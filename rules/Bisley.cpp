/*
 * Builds each suit from both ends: ace piles go up, king piles go down, and thirteen columns
 * accept a card one rank above or below in the same suit. setUpBoard moves the aces home first,
 * then deals the other 48. The gameTag tells the two kinds of foundation apart, and
 * canBitMoveFromTo relies on it. A tap tries the foundations before the columns, and after a move
 * bitMovedFromTo turns up the source column's new top card.
 */
#include "rules/Bisley.h"

#include <cmath>

#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

namespace {
// Ace piles carry gameTag -1; a king pile's gameTag is the suit it takes.
constexpr std::int64_t kAcePileTag = -1;
}  // namespace

void Bisley::setUpBoard() {
    double L = iOS();
    auto l = beginLayout(L + 13, L);
    const double u = l.a;
    aces_.clear();
    kings_.clear();
    foundations_.clear();
    double x0 = std::floor(l.g / 2) + L * l.w / 2;

    // The dealing deck is the first holder but never lies on the table.
    auto deck = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    deck->shuffle();

    double y = std::floor(l.BH - (l.H - l.h / 2 - l.g));
    for (int i = 0; i < 4; ++i) {
        auto pile = makeDeckAt({x0 + l.w / 2 + i * u, y}, HolderTagFoundation);
        pile->setGameTag(kAcePileTag);
        aces_.push_back(pile);
    }
    for (int i = 0; i < 4; ++i) {
        auto pile = makeDeckAt({x0 + l.w / 2 + i * u, y + l.h + l.g}, HolderTagFoundation);
        pile->setGameTag(i);
        setHolderImage(pile, "felt_k.png");
        kings_.push_back(pile);
    }

    // Aces to their piles in suit order; the other 48 keep their shuffled order.
    for (int n = 0; n < 52; ++n) {
        // Each of the 52 draws takes the top card and puts anything but an ace back underneath, so
        // the deck cycles exactly once; stopping early would leave it rotated.
        auto card = deck->removeTopCard();
        if (!card)
            break;
        if (RankOfSerial(card->serialNumber()) == 1) {
            aces_[static_cast<size_t>(SuitOfSerial(card->serialNumber()))]->addCard(card);
            card->setFaceUp(true);
        } else {
            deck->addCardAtBottom(card);
        }
    }

    // Leaves out the two foundation rows and four gaps; ten steps plus one full card then have to
    // fit in what remains.
    double v = l.H - 2 * l.h - 4 * l.g;
    double step = std::min(std::floor((v - l.h) / 10), 0.4 * l.h);
    for (int j = 0; j < 13; ++j) {
        auto column =
            makePile({x0 + j * u, std::floor(l.BH - l.g - v), l.w, v}, step, HolderTagTableau, false);
        foundations_.push_back(column);
        // Three cards in each of the first four columns and four in the other nine: 12 + 36 = 48,
        // so the deck runs out exactly.
        for (int n = 0; n < (j < 4 ? 3 : 4); ++n) {
            if (auto card = deck->removeTopCard()) {
                column->addBit(card);
                card->setFaceUp(true);
            }
        }
    }
    redeals_ = -1;
}

bool Bisley::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (!isRun(bit))
        return true;
    auto first = movingCard(bit);
    return first && first->faceUp();
}

bool Bisley::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&,
                              const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst)
        return false;
    auto c = movingCard(bit);
    if (!c)
        return false;
    if (isOneOf(aces_, dst) || isOneOf(kings_, dst)) {
        if (isRun(bit))
            return false;
        auto top = topPlayingCard(dst);
        // An empty ace pile takes an ace of any suit, and later cards must follow that ace's suit.
        if (dst->gameTag() == kAcePileTag)
            return top ? top->suit() == c->suit() && c->rank() == top->rank() + 1 : c->rank() == 1;
        // A king pile is tied to its own suit from the start and runs down from 13, so on a 10
        // only the 9 goes.
        if (c->suit() != dst->gameTag())
            return false;
        return top ? c->rank() == top->rank() - 1 : c->rank() == 13;
    }
    if (isOneOf(foundations_, dst)) {
        // Columns build either way: on a 7 goes the 6 or the 8 of its suit. Ranks do not wrap from
        // king to ace, and an emptied column takes nothing, since it has no top card.
        auto top = topPlayingCard(dst);
        return top && top->suit() == c->suit() && std::abs(top->rank() - c->rank()) == 1;
    }
    return false;
}

bool Bisley::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card || !card->faceUp())
        return false;
    auto src = card->holder();
    if (!src)
        return false;
    int n = card->rank();
    int s = card->suit();
    std::shared_ptr<BitHolder> target;
    // Suit by suit, the ace pile before the king pile: a card that fits both goes up.
    for (size_t i = 0; i < 4 && !target; ++i) {
        auto top = topPlayingCard(aces_[i]);
        if (aces_[i] != src && (top ? top->rank() == n - 1 && top->suit() == s : n == 1)) {
            target = aces_[i];
            break;
        }
        top = topPlayingCard(kings_[i]);
        // For an empty king pile the index i doubles as its suit, matching the gameTag set at the
        // deal.
        if (kings_[i] != src &&
            (top ? top->rank() == n + 1 && top->suit() == s : n == 13 && static_cast<int>(i) == s))
            target = kings_[i];
    }
    for (size_t j = 0; j < foundations_.size() && !target; ++j)
        if (foundations_[j] != src && canBitMoveFromTo(card, src, foundations_[j]))
            target = foundations_[j];
    if (!target)
        return false;
    playCard(card, src, target);
    return true;
}

void Bisley::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                            const std::shared_ptr<BitHolder>& dst) {
    if (auto column = stackOf(src))
        turnUpTop(column);
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> Bisley::checkForWinner() {
    // Count every card on the foundations: an ace may leave its own pile (to a column or a
    // king pile) and another suit's ace may start it, so pairing piles by suit is not enough.
    int home = 0;
    for (auto& pile : aces_)
        home += cardCount(pile);
    for (auto& pile : kings_)
        home += cardCount(pile);
    // Within a suit the split does not matter: an ace pile up to 7 and a king pile down to 8 give
    // 7 + 6 = 13.
    return home >= 52 ? currentPlayer() : nullptr;
}

void registerBisleyFamily() {
    addSolitaireGame<Bisley>(22, "Bisley", "Bisley");
}
