/*
 * Deals the pack as a grid of 4 by 13 and pairs cards off through a queue of taps. clickedBit
 * records the place of a tap and, on every second one, schedules checkBoard, which judges the
 * pairs in tap order. himarker_ counts the taps recorded and lowmarker_ the taps judged, so the
 * gap between them is the work still open.
 */
#include "rules/Memory.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "rules/CardSlots.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

void Memory::setUpBoard() {
    auto l = beginLayout(13, 0);
    const double a = l.a;
    deck_ = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    for (auto& card : deck_->cards()) {
        // Folds the four suits onto serials 14 to 26, so equal serials mean equal ranks, which is
        // what checkBoard compares. Serials 1 and 40 both become 14: 0 % 13 + 14 and 39 % 13 + 14.
        card->setToSerialNumber((card->serialNumber() - 1) % 13 + 14);
        card->resetFrontImage();
    }
    deck_->shuffle();
    deck_->flip();
    // On its side the stock stands at the foot of the board, under the grid's first column, and
    // hides when it meets the bottom row. Upright the board's foot lies under the menu bar, so
    // the stock takes the place of a fifth row beneath the grid.
    const double rowTop = std::floor(l.BH - l.H + l.h / 2 + (a - l.w));
    const double rowPitch = l.h + (a - l.w);
    double y = l.W < l.H ? rowTop + 4 * rowPitch : std::floor(l.BH - l.h);
    deck_->setPosition({std::floor((a - l.w) + l.w / 2), y});
    setHolderImage(deck_, "felt_02.png");
    deck_->setBackgroundColor(SharedQuarterBlackColor());
    deck_->setTag(HolderTagStock);
    table_->addSublayer(deck_);

    for (int i = 0; i < 52; ++i) {
        int r = i / 13, c = i % 13;
        auto place = makeDeckAt({std::floor(a / 2) + c * a, rowTop + r * rowPitch}, HolderTagTableau);
        setHolderImage(place, "felt_02.png");
        if (auto card = deck_->removeTopCard()) {
            card->setFaceUp(false);
            place->addCard(card);
        }
        // The tag is the place's index in gaps_; clickedBit records it.
        place->setGameTag(i);
        gaps_[static_cast<size_t>(i)] = place;
    }
    if (RectsOverlap(PositionRect(*deck_), PositionRect(*gaps_[39])))
        hideStockByLayout();
    redeals_ = 0;
    himarker_ = lowmarker_ = 0;
    checking_ = false;
    checksDue_ = 0;
}

bool Memory::canBitMoveFrom(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>& src) {
    return !cardMoveAnimating() && src && src != deck_;
}

// Answers false even for a tap it has recorded. Tapping one card twice fills a pair too;
// checkBoard then finds the same card in both places and treats it as a miss.
bool Memory::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto holder = card->holder();
    if (!holder || holder == deck_ || holder->gameTag() < 0 || holder->gameTag() > 51)
        return false;
    card->setFaceUpPretty(true);
    // The ring holds places, not cards, and wraps: after 256 taps the next one overwrites slot 0.
    index_[static_cast<size_t>(himarker_ % 256)] = static_cast<int>(holder->gameTag());
    // Read before the count goes up: with himarker_ at 1, this tap is the second of its pair.
    bool second = himarker_ % 2 == 1;
    ++himarker_;
    if (second) {
        std::weak_ptr<Game> weakSelf = weak_from_this();
        platform::RunLoop::main().perform(
            shared_from_this(), "checkBoard", himarker_, kCheckDelay, [weakSelf] {
                if (auto self = std::static_pointer_cast<Memory>(weakSelf.lock()))
                    self->checkBoard();
            });
    }
    return false;
}

void Memory::checkBoard() {
    if (lowmarker_ + 2 > himarker_)
        return;
    if (checking_) {
        // The previous pair is still on its way to the stock: this check runs once it lands.
        ++checksDue_;
        return;
    }
    auto first = gaps_[static_cast<size_t>(index_[static_cast<size_t>(lowmarker_ % 256)])];
    auto second = gaps_[static_cast<size_t>(index_[static_cast<size_t>((lowmarker_ + 1) % 256)])];
    auto r = topPlayingCard(first);
    auto s = topPlayingCard(second);
    // A place emptied meanwhile, or a card that an earlier pair has turned back, fails this test,
    // and the pair counts as different.
    if (r && s && r != s && r->faceUp() && s->faceUp() && r->serialNumber() == s->serialNumber()) {
        checking_ = true;
        r->setSelected(false);
        s->setSelected(false);
        std::weak_ptr<Game> weakSelf = weak_from_this();
        // The second card leaves only once the first has landed: one flight at a time.
        animateAndPlace(r, first, deck_, [weakSelf, s, second](bool) {
            auto self = std::static_pointer_cast<Memory>(weakSelf.lock());
            if (!self)
                return;
            self->animateAndPlace(s, second, self->deck_, [weakSelf](bool finished) {
                auto me = std::static_pointer_cast<Memory>(weakSelf.lock());
                if (!me)
                    return;
                if (finished)
                    me->setScore(me->score() + 500);
                // Done even when the flight did not finish; only the score depends on that. Both
                // fields change before pairDone, whose checkBoard would otherwise find checking_
                // set and merely be put off again.
                me->lowmarker_ += 2;
                me->checking_ = false;
                me->endTurn();
                me->pairDone();
            });
        });
        return;
    }
    for (auto& card : {r, s}) {
        if (!card)
            continue;
        card->setFaceUpPretty(false);
        card->setSelected(false);
    }
    setScore(score() - 10);
    lowmarker_ += 2;
    endTurn();
}

void Memory::pairDone() {
    if (checksDue_ > 0) {
        --checksDue_;
        checkBoard();
    }
}

// The deal empties the stock, so 52 cards there mean that all 26 pairs have come back.
std::shared_ptr<Player> Memory::checkForWinner() {
    return cardCount(deck_) == 52 ? currentPlayer() : nullptr;
}

// Offers no hint: the code reports a real move whatever the board shows, and the list stays empty.
std::vector<std::shared_ptr<Bit>> Memory::isThereAMove(int* resultCode) {
    if (resultCode)
        *resultCode = kRealMove;
    return {};
}

void registerMemoryFamily() {
    addSolitaireGame<Memory>(69, "Memory", "Memory");
}
