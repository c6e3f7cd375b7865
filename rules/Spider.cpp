/*
 * Lays out and plays the Spider games and Mrs. Mop. The names need care: foundations_ and stack_
 * both hold the same tableau columns, while aces_ holds the foundations for finished suits. A tap
 * picks a target through bestColumnFor(), which asks canBitMoveFromTo() whether the move is legal
 * and stackLength() which column is better. After a move or a stock deal the columns are searched
 * for complete suits, and the game is won when the foundations are full. Mrs. Mop shares these
 * rules but leaves deck_ null, so code using the stock has to test for that.
 */
#include "rules/Spider.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"

namespace {
// Mrs. Mop's below its two rows of foundations.
PileRoom mrsMopRoom(double H, const BoardUnits& b) {
    // With H 600, b.h 100 and b.g 4 the length is 600 - 300 - 24 = 276. The top then lies 480
    // above BoardHeight() and the bottom 204 above it.
    const double v = H - 3 * b.h - 6 * b.g;
    const double top = std::floor(BoardHeight() - b.g - 2 * b.h - v);
    return {top, top + v};
}
}  // namespace

// The lambda keeps its own copy of H and uses the same room function as setUpBoard(), so the
// fitted card size and the columns drawn rest on the same height. Without a table H is 0.
std::optional<PileFit> Spider::pileFit() const {
    const double H = table_ ? table_->bounds().height() : 0;
    return PileFit{10, iOS(), {[H](const BoardUnits& b) { return roomBelowTopRow(H, b); }}};
}

// Same scheme as Spider's, but with thirteen columns and mrsMopRoom(), which setUpBoard() below
// uses too.
std::optional<PileFit> MrsMop::pileFit() const {
    const double H = table_ ? table_->bounds().height() : 0;
    return PileFit{13, iOS(), {[H](const BoardUnits& b) { return mrsMopRoom(H, b); }}};
}

void Spider::setUpBoard() {
    auto l = beginFittedLayout();
    const double e = l.e;
    const double P = l.a;
    aces_.clear();
    foundations_.clear();
    stack_.clear();
    numFoundations_ = 10;

    double topY = std::floor(l.BH - l.H + l.h / 2 + l.g);
    // This is the centre of the first column, so the stock stands in line with the tableau.
    double stockX = l.w / 2 + e * l.w / 2 + std::floor(l.g / 2);
    deck_ = makeStock(cardClass(), numberOfDecks(), {mirrored(stockX), topY});
    table_->addSublayer(deck_);
    // Must be read while the stock is still full. The division drops the remainder: 104 cards give
    // 8 foundations and 117 give 9.
    numAces_ = static_cast<int>(deck_->cards().size()) / 12;

    for (int i = 0; i < numAces_; ++i) {
        // Both cases end above the tenth column: with 8 foundations the last is at 7 + 2 = 9
        // steps, with 9 it is at 8 + 1 = 9. Eight leave a gap of one column beside the stock.
        double x = stockX + (numAces_ == 8 ? i + 2 : i + 1) * P;
        auto f = makeDeckAt({mirrored(x), topY}, HolderTagFoundation);
        f->setPreferenceTag(i);
        setHolderImage(f, "felt_02.png");
        aces_.push_back(f);
    }

    const PileRoom room = roomBelowTopRow(l.H, l);
    const double v = room.length();
    // The first bound lets fifteen cards fit in the column, the second keeps short columns from
    // spreading too far. With v 450 and l.h 100 the step is min(25, 40) = 25; with v 800 it is
    // min(50, 40) = 40.
    double step = std::min(std::floor((v - l.h) / 14), 0.4 * l.h);
    for (int i = 0; i < numFoundations_; ++i) {
        double x = std::floor(l.g / 2) + e * l.w / 2 + i * P;
        auto column = makePile({x, room.top, l.w, v}, step, HolderTagTableau, true);
        sizeCardsBy(column);
        foundations_.push_back(column);
        stack_.push_back(column);
        // Four columns of six and six of five take 54 cards; from 104 that leaves 50, or five full
        // rows of ten.
        int count = i < 4 ? 6 : 5;
        for (int k = 0; k < count; ++k)
            if (auto card = deck_->removeTopCard())
                column->addBit(card);
        turnUpTop(column);
    }
}

void MrsMop::setUpBoard() {
    auto l = beginFittedLayout();
    const double e = l.e;
    const double P = l.a;
    aces_.clear();
    foundations_.clear();
    stack_.clear();
    numFoundations_ = 13;
    numAces_ = 8;

    // The pack is registered (holder 0) but never placed: Mrs. Mop has no stock.
    auto pack = Deck::makeWithCards(cardClass(), numberOfDecks());
    pack->setTag(HolderTagStock);
    pack->shuffle();
    // The null stock is what canBitMoveFromTo() and clickedBit() test for, and it also drops a
    // stock left from an earlier layout.
    deck_.reset();

    double topY = std::floor(l.BH - l.H + l.h / 2 + l.g);
    // Eight foundations over thirteen columns leave five free, so a shift of 2.5 columns centres
    // the row.
    double x0 = l.w / 2 + e * l.w / 2 + std::floor(l.g / 2) + 2.5 * P;
    for (int i = 0; i < numAces_; ++i) {
        auto f = makeDeckAt({x0 + i * P, topY}, HolderTagFoundation);
        setHolderImage(f, "felt_02.png");
        aces_.push_back(f);
    }

    const PileRoom room = mrsMopRoom(l.H, l);
    const double v = room.length();
    // Twelve steps plus one whole card: thirteen cards fit before the 0.4 cap applies.
    double step = std::min(std::floor((v - l.h) / 12), 0.4 * l.h);
    for (int i = 0; i < numFoundations_; ++i) {
        double x = std::floor(l.g / 2) + e * l.w / 2 + i * P;
        auto column = makePile({x, room.top, l.w, v}, step, HolderTagTableau, true);
        sizeCardsBy(column);
        foundations_.push_back(column);
        stack_.push_back(column);
        // Thirteen columns of eight use up all 104 cards of two packs.
        for (int k = 0; k < 8; ++k) {
            if (auto card = pack->removeTopCard()) {
                column->addBit(card);
                card->setFaceUp(true);
            }
        }
    }
}

bool Spider::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (src && src->tag() == HolderTagFoundation)
        return false;
    // The checks below concern runs only; a single bit has passed by now.
    if (!isRun(bit))
        return true;
    auto cards = runCards(bit);
    if (cards.empty() || !cards.front()->faceUp())
        return false;
    // Each card must share the first card's suit and rank one below the card before it: 9, 8, 7 of
    // hearts may move, 9 of hearts with 8 of spades may not.
    for (size_t i = 1; i < cards.size(); ++i)
        if (cards[i]->suit() != cards.front()->suit() || cards[i]->rank() != cards[i - 1]->rank() - 1)
            return false;
    return true;
}

bool Spider::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                              const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst)
        return false;
    // The null test matters in Mrs. Mop: without it a null src would equal the null deck_ and the
    // move would be refused.
    if (deck_ && (src == deck_ || dst == deck_))
        return false;
    // These are the tableau columns, so a player's move onto a foundation is refused here; suits
    // get there through checkForStackToMove().
    if (!isOneOf(foundations_, dst))
        return false;
    auto b = movingCard(bit);
    if (!b)
        return false;
    // An empty column takes any card. Otherwise suit plays no part: any 8 goes on a face-up 9.
    auto t = topPlayingCard(dst);
    if (!t)
        return true;
    return t->faceUp() && t->rank() == b->rank() + 1;
}

int Spider::stackLength(const std::shared_ptr<Stack>& column) const {
    if (!column || column->numberOfBits() == 0)
        return 0;
    const auto& bits = column->bits();
    auto top = playingCardOf(bits.back());
    if (!top)
        return 0;
    int length = 0;
    int n = static_cast<int>(bits.size());
    // Walks from the top card towards the bottom, expecting one rank more at each step: from a 5
    // of hearts it looks for the 6, then the 7 of hearts. A king ends the walk, as nothing ranks
    // above it.
    for (int d = 0; d < n; ++d) {
        auto card = playingCardOf(bits[static_cast<size_t>(n - 1 - d)]);
        ++length;
        int expected = top->rank() + d;
        if (!card || !card->faceUp() || card->suit() != top->suit() || card->rank() != expected ||
            expected == 13)
            break;
    }
    return length;
}

std::shared_ptr<Stack> Spider::bestColumnFor(const PlayingCard& card, const std::shared_ptr<Bit>& moving,
                                             const std::shared_ptr<BitHolder>& src, bool sameSuitOnly,
                                             bool allowEmpty) {
    std::shared_ptr<Stack> best;
    // Starts below 0, the length of an empty column, so that an empty column can still be chosen
    // when allowed.
    int bestLength = -1;
    for (auto& column : foundations_) {
        if (column == src)
            continue;
        auto top = topPlayingCard(column);
        if (!top && !allowEmpty)
            continue;
        // This also rules out empty columns, even when allowEmpty is set.
        if (sameSuitOnly && (!top || top->suit() != card.suit()))
            continue;
        if (!canBitMoveFromTo(moving, src, column))
            continue;
        int length = stackLength(column);
        // Strictly greater, so on a tie the earlier column stays the choice.
        if (length > bestLength) {
            best = column;
            bestLength = length;
        }
    }
    return best;
}

bool Spider::dealFromStock() {
    // The whole row is checked before a card is dealt, so a refusal changes nothing. One empty
    // column is enough to refuse the deal. The caller must have made sure that deck_ is not null.
    for (auto& column : stack_) {
        auto top = topPlayingCard(column);
        if (!top || !top->faceUp())
            return false;
    }
    for (auto& column : stack_) {
        // The last row may be short: 63 cards give six rows of ten and one of three.
        if (deck_->cards().empty())
            break;
        auto card = deck_->removeTopCard();
        column->addBit(card);
        card->setFaceUpPretty(true);
        checkForStackToMove(column);
    }
    deckDeal();
    endTurn();
    return true;
}

bool Spider::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (isRun(bit)) {
        auto bottom = movingCard(bit);
        auto src = sourceOf(bit);
        if (!bottom)
            return false;
        // A matching suit comes first because only one-suit runs can be moved on together. The
        // second try accepts any legal column, empty ones included.
        auto target = bestColumnFor(*bottom, bit, src, true, true);
        if (!target)
            target = bestColumnFor(*bottom, bit, src, false, true);
        if (!target)
            return false;
        playRun(bit, src, target);
        return true;
    }
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (deck_ && src == deck_)
        return dealFromStock();
    if (!src || src->tag() == HolderTagFoundation)
        return false;
    // Unlike a run, a tapped single card is not sent to an empty column; both tries forbid it.
    auto target = bestColumnFor(*card, card, src, true, false);
    if (!target)
        target = bestColumnFor(*card, card, src, false, false);
    if (target) {
        playCard(card, src, target);
        return true;
    }
    if (!card->faceUp()) {
        // A turn of its own, so undo and the saved game keep the card face up.
        card->setFaceUpPretty(true);
        endTurn();
        return true;
    }
    return false;
}

bool Spider::checkForStackToMove(const std::shared_ptr<Stack>& column) {
    return moveCompleteSuit(column, aces_);
}

void Spider::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                            const std::shared_ptr<BitHolder>& dst) {
    // Complete suits are cleared before the source's new top card is turned up and before the base
    // class handles the move.
    for (auto& column : foundations_)
        checkForStackToMove(column);
    turnUpTop(stackOf(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> Spider::checkForWinner() {
    // Without this test a game with no board yet would pass the loop below and count as won.
    if (aces_.empty())
        return nullptr;
    for (auto& f : aces_)
        if (cardCount(f) < 13)
            return nullptr;
    return currentPlayer();
}

void registerSpiderFamily() {
    // The numbers must differ across all families, since addSolitaireGame() replaces the list
    // entry of a number it already knows.
    addSolitaireGame<Spider>(12, "Spider", "Spider 4 Suit");
    addSolitaireGame<SpiderOneSuite>(13, "SpiderOneSuite", "Spider 1 Suit");
    addSolitaireGame<SpiderTwoSuite>(14, "SpiderTwoSuite", "Spider 2 Suit");
    addSolitaireGame<SpiderThreeSuite>(67, "SpiderThreeSuite", "Spider 3 Suit");
    addSolitaireGame<MrsMop>(23, "MrsMop", "Mrs. Mop");
}
