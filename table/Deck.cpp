/*
 * Keeps a pile as the list cards_, bottom first and top last, and keeps the layer tree in step
 * with it. Most changes edit the list and then call showTopCard, which compares the new top with
 * bit_, the card shown so far, attaches the one and retires the other. A replaced top can stay
 * attached for a second until removeObsoleteCard looks at the list again and takes it off.
 * MultiDeck swaps in a fanned showTopCard, whose positions and range of shown cards must agree
 * with placeShownCards and showsUnderTop. Dispenser is a separate holder that keeps one copy of
 * its prototype in bit_ and lowers quantity_ when a copy is moved elsewhere.
 */
#include "table/Deck.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "table/Stack.h"
#include "table/TableServices.h"

namespace {
bool isTablet() {
    return platform::DeviceProfile::current().isTablet();
}
}  // namespace

// The bounds come first because showCount places the badge by the frame's height. MultiDeck widens
// the bounds after this has run, which leaves the badge at the left edge.
void Deck::didRegister() {
    auto size = Card::cardSize();
    setBounds({0, 0, size.width, size.height});
    setCornerRadius(8);
    setBackgroundColor(SharedSlotColor());
    setBorderColor(SharedSlotBorderColor());
    if (TableServices::get().badgesOn())
        showCount(true);
}

// Packs are laid one after the other, so with location 1, length 52 and two packs the pile holds
// 104 cards, each serial twice, with serial 52 on top. A class without a make function gives an
// empty deck. The list is filled directly and shown once, so the cards below the top never get a
// layer.
std::shared_ptr<Deck> Deck::makeWithCards(const CardClass& cardClass, int packs) {
    auto deck = make();
    for (int pack = 0; pack < packs; ++pack)
        for (int serial = cardClass.location; serial < cardClass.location + cardClass.length; ++serial)
            if (cardClass.make)
                deck->cards_.push_back(cardClass.make(serial, {0, 0}));
    deck->showTopCard();
    return deck;
}

// Gives the card that is shown, not the end of the list. The two differ after addCardsNoPeeking or
// pshuffle until showTopCard runs again. The cast holds because this class puts nothing but cards
// in bit_.
std::shared_ptr<Card> Deck::topCard() {
    return std::static_pointer_cast<Card>(bit_);
}

void Deck::shuffle() {
    pshuffle();
    showTopCard();
}

// Draws a random card from those left and appends it to the new list until none remain. The
// display is not touched, so bit_ may lie anywhere in the pile until showTopCard is called. A pile
// of fewer than two cards takes no number from the shared source.
void Deck::pshuffle() {
    if (cards_.size() < 2)
        return;
    std::vector<std::shared_ptr<Card>> shuffled;
    shuffled.reserve(cards_.size());
    auto& source = platform::ShuffleSource::shared();
    while (!cards_.empty()) {
        size_t i = source.below(static_cast<std::uint32_t>(cards_.size()));
        shuffled.push_back(cards_[i]);
        cards_.erase(cards_.begin() + static_cast<long>(i));
    }
    cards_.swap(shuffled);
}

// Turns the pile over as a whole: the order is reversed and each card shows its other side. A pile
// of A, B, C with C on top becomes C, B, A with A on top.
void Deck::flip() {
    std::vector<std::shared_ptr<Card>> flipped;
    flipped.reserve(cards_.size());
    platform::Point centre{bounds().midX(), bounds().midY()};
    for (auto it = cards_.rbegin(); it != cards_.rend(); ++it) {
        auto& card = *it;
        card->setPosition(centre);
        // Saved before resetCard, so that the toggle works from the side shown before the reset,
        // whatever the reset does to it.
        bool wasUp = card->faceUp();
        card->resetCard();
        card->setFaceUp(!wasUp);
        card->setZPosition(0);
        flipped.push_back(card);
    }
    cards_.swap(flipped);
    showTopCard();
}

void Deck::faceUp() {
    for (auto it = cards_.rbegin(); it != cards_.rend(); ++it)
        (*it)->setFaceUp(true);
    showTopCard();
}

void Deck::faceDown() {
    for (auto it = cards_.rbegin(); it != cards_.rend(); ++it)
        (*it)->resetCard();
    showTopCard();
}

// Sorts by falling serial, so the lowest ends up last and thus on top: 3, 1, 2 becomes 3, 2, 1.
// This is the reverse of the order makeWithCards builds. Equal serials from several packs keep
// their relative order.
void Deck::sort() {
    std::stable_sort(cards_.begin(), cards_.end(),
                     [](const auto& a, const auto& b) { return a->serialNumber() > b->serialNumber(); });
    showTopCard();
}

void Deck::addCard(const std::shared_ptr<Card>& card) {
    if (!card)
        return;
    cards_.push_back(card);
    showTopCard();
}

void Deck::addCardAtBottom(const std::shared_ptr<Card>& card) {
    if (!card)
        return;
    cards_.insert(cards_.begin(), card);
    // An insert at the front leaves the top as it was, except in an empty pile, where the new card
    // is the top as well.
    if (cards_.size() == 1)
        showTopCard();
}

void Deck::addCards(const std::vector<std::shared_ptr<Card>>& cards) {
    for (auto& card : cards)
        if (card)
            cards_.push_back(card);
    showTopCard();
}

// Grows the list without showing anything: bit_ and the badge keep their old state until the next
// showTopCard.
void Deck::addCardsNoPeeking(const std::vector<std::shared_ptr<Card>>& cards) {
    for (auto& card : cards)
        if (card)
            cards_.push_back(card);
}

// Takes a single card or a whole dragged run. A run is added in its own order, so its last card
// ends up on top; anything that is neither a run nor a card is refused.
bool Deck::addBit(const std::shared_ptr<Bit>& bit) {
    if (auto run = draggedStackOf(bit)) {
        for (auto& carried : run->bits())
            if (!addBit(carried))
                return false;
        // Each addCard made its card the top and so moved that layer over to this deck. The run's
        // own layer goes once nothing is left in it.
        if (run->sublayers().empty())
            run->removeFromSuperlayer();
        return true;
    }
    if (auto card = cardOf(bit)) {
        addCard(card);
        return true;
    }
    return false;
}

std::shared_ptr<Card> Deck::removeTopCard() {
    if (cards_.empty())
        return nullptr;
    auto card = cards_.back();
    card->setZPosition(0);
    cards_.pop_back();
    // Cleared before showTopCard, which would otherwise take this card for a replaced top and
    // detach its layer. The card keeps its place on the table, so a drag can carry on from there.
    if (bit_ == card)
        bit_.reset();
    showTopCard();
    return card;
}

std::shared_ptr<Card> Deck::removeCardWithSerialNumber(int serial) {
    // The search starts at the bottom, so of two cards with the same serial the deeper one is
    // taken.
    auto it = std::find_if(cards_.begin(), cards_.end(),
                           [serial](const auto& c) { return c->serialNumber() == serial; });
    if (it == cards_.end())
        return nullptr;
    auto card = *it;
    cards_.erase(it);
    bit_.reset();
    return card;
}

// The list is emptied first, so showTopCard finds no top and clears bit_. The cards are returned
// bottom first.
std::vector<std::shared_ptr<Card>> Deck::removeAllCards() {
    std::vector<std::shared_ptr<Card>> old;
    old.swap(cards_);
    for (auto& card : old)
        card->removeFromSuperlayer();
    showTopCard();
    // Needed for a fanned MultiDeck, whose showTopCard does not refresh the badge.
    updateBadge();
    return old;
}

void Deck::takeLayoutFrom(const BitHolder& twin) {
    BitHolder::takeLayoutFrom(twin);
    auto* deck = dynamic_cast<const Deck*>(&twin);
    if (!deck)
        return;
    // Paired by the list: the order of the deck's sublayers (its top card and its badge) follows
    // its history. A card that still lies under a new top until its tidy-up takes the new size as
    // well (it would show at the old size when it comes back to the top).
    std::vector<std::shared_ptr<platform::Layer>> mine, twins;
    for (const auto& card : cards_)
        mine.push_back(card);
    for (const auto& card : deck->cards_)
        twins.push_back(card);
    PairLayoutTwins(mine, twins, CopyLayerGeometry);
    // Where they lie follows this list, not the twin's: a card on its way away from this pile
    // lies on the twin's still.
    placeShownCards();
}

void Deck::placeShownCards() {
    const platform::Point centre{bounds().midX(), bounds().midY()};
    for (const auto& card : cards_)
        if (card->superlayer() == this)
            card->setPosition(centre);
}

// The shown card has to follow from cards_, so it cannot be set from outside; cards come in
// through addCard and its relatives.
void Deck::setBit(const std::shared_ptr<Bit>&) {
    VELMORA_ASSERT(false, "Don't call -setBit");
}

void Deck::setHighlighted(bool highlighted) {
    BitHolder::setHighlighted(highlighted);
    setBorderWidth(highlighted ? 4 : 0);
}

// Only the top card can be dragged, and only while the list and the display agree on it. The card
// leaves the pile as soon as the drag starts, which is why cancelDragBit adds it again and
// draggedBitTo has nothing left to do.
std::shared_ptr<Bit> Deck::canDragBit(const std::shared_ptr<Bit>& bit) {
    if (!bit || bit != bit_ || cards_.empty() || cards_.back() != bit)
        return nullptr;
    return removeTopCard();
}

void Deck::cancelDragBit(const std::shared_ptr<Bit>& bit) {
    addCard(cardOf(bit));
}

bool Deck::canDropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point) {
    return cardOf(bit) || draggedStackOf(bit);
}

bool Deck::dropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point) {
    return addBit(bit);
}

// Does its layer work only when the top has changed; the badge is refreshed either way, as the
// count can change under the same top.
void Deck::showTopCard() {
    std::shared_ptr<Card> top = cards_.empty() ? nullptr : cards_.back();
    std::shared_ptr<Card> old = std::static_pointer_cast<Card>(bit_);
    if (top != old) {
        if (old) {
            bool oldInPile = std::find(cards_.begin(), cards_.end(), old) != cards_.end();
            // The old top stays only if it is still in the pile and the new top already has a
            // layer somewhere, so that it has a way to travel. A new top without a layer appears
            // at once and covers the place, so the old one can go immediately.
            if (oldInPile && top && top->superlayer()) {
                // The old card stays visible under the new top while that slides in.
                auto self = std::static_pointer_cast<Deck>(shared_from_this());
                // The name and the card together are the key under which MultiDeck cancels this
                // call.
                platform::RunLoop::main().perform(self, "x_removeObsoleteCard:", old, 1.0,
                                                  [raw = self.get(), old] { raw->removeObsoleteCard(old); });
            } else {
                DetachLayerInstantly(old);
            }
        }
        bit_ = top;
        if (top) {
            platform::Point centre{bounds().midX(), bounds().midY()};
            // A card already on this deck, such as a replaced top not yet tidied up, is taken out
            // and added again to bring it in front of its siblings. That swap is done quietly;
            // only the move to the centre after it may animate.
            if (top->superlayer() == this) {
                auto keep = top;
                {
                    platform::TransactionScope quiet(true);
                    top->removeFromSuperlayer();
                    addSublayer(keep);
                }
                top->setPosition(centre);
            } else if (top->superlayer()) {
                // The card changes parent without moving on screen, so that setting the position
                // afterwards makes it slide in from where it lay.
                ReparentLayerInPlace(top, shared_from_this(), -1);
                top->setPosition(centre);
            } else {
                // The position is set before the layer is added, so the card appears at the centre
                // instead of moving there.
                top->setPosition(centre);
                addSublayer(top);
            }
        }
    }
    updateBadge();
}

// Does nothing without a badge, so callers need not know whether counting is on. The count shows
// from two cards up; for one card or none the badge is hidden but kept.
void Deck::updateBadge() {
    if (!badge_)
        return;
    if (cards_.size() > 1) {
        badge_->autoBadgeSizeWithString(std::to_string(cards_.size()));
        badge_->setHidden(false);
    } else {
        badge_->setHidden(true);
    }
}

// Runs a second after it was asked for, so it checks everything again. A card that has left the
// pile may lie on another holder by now, and its layer must be left alone; one that is the top
// again or belongs to the fan stays.
void Deck::removeObsoleteCard(const std::shared_ptr<Card>& card) {
    bool inPile = std::find(cards_.begin(), cards_.end(), card) != cards_.end();
    if (inPile && card != bit_ && !showsUnderTop(*card)) {
        card->setZPosition(0);
        DetachLayerInstantly(card);
    }
}

// Calling it twice with the same value changes nothing. The starting text only fills the badge
// until updateBadge puts in the real count.
void Deck::showCount(bool show) {
    if (show && !badge_) {
        badge_ = TableServices::get().makeBadge("52");
        if (!badge_)
            return;
        // Above the cards, which this code keeps at 0 to 2.
        badge_->setZPosition(99);
        addSublayer(badge_);
        if (!isTablet())
            badge_->setBadgeScaleFactor(0.75);
        auto bf = badge_->frame();
        // Puts the badge against the left edge and the far end of the height: a 32 by 32 badge on
        // a deck 100 high is centred at 16, 84.
        badge_->setPosition({bf.width() / 2, frame().height() - bf.height() / 2});
        updateBadge();
    } else if (!show && badge_) {
        badge_->removeFromSuperlayer();
        badge_.reset();
    }
}

void Deck::resize(Deck& deck, double xMul, double yMul) {
    for (auto it = deck.cards_.rbegin(); it != deck.cards_.rend(); ++it) {
        auto& card = *it;
        auto b = card->bounds();
        card->setBounds({b.x() * xMul, b.y() * xMul, b.width() * xMul, b.height() * yMul});
        auto p = card->position();
        card->setPosition({p.x * xMul, p.y * yMul});
        card->xMulYMul(xMul, yMul);
    }
}

// ---- MultiDeck -------------------------------------------------------------------------------

void MultiDeck::didRegister() {
    Deck::didRegister();
    auto b = bounds();
    // Works on the card width the base has just set, so the base call must come first. A card 71
    // wide gives floor(106.5), a deck 106 wide.
    setBounds({b.x(), b.y(), std::floor(b.width() * 1.5), b.height()});
}

// The same three cases as in Deck::showTopCard, but for a place of the caller's choice. The index
// counts only when the card comes over from another parent.
void MultiDeck::showCardAt(const std::shared_ptr<Card>& card, platform::Point p, int index) {
    if (!card)
        return;
    if (card->superlayer() == this) {
        auto keep = card;
        {
            platform::TransactionScope quiet(true);
            card->removeFromSuperlayer();
            addSublayer(keep);
        }
        card->setPosition(p);
    } else if (card->superlayer()) {
        ReparentLayerInPlace(card, shared_from_this(), index);
        card->setPosition(p);
    } else {
        card->setPosition(p);
        addSublayer(card);
    }
}

// Lays out the fan from the list in this order: depth of old and new top, places of the second and
// third card, cards too deep to show, cards that come back, and last the top itself.
void MultiDeck::showTopCard() {
    if (!showMultiple_) {
        Deck::showTopCard();
        return;
    }
    std::shared_ptr<Card> top = cards_.empty() ? nullptr : cards_.back();
    std::shared_ptr<Card> old = std::static_pointer_cast<Card>(bit_);
    if (top == old)
        return;
    // Set before the loops below give the second and third card their own depth, so an old top
    // that is now third still ends at 0.
    if (old)
        old->setZPosition(1);
    if (top)
        top->setZPosition(2);
    double cx = bounds().midX();
    // With a deck 106 wide the centre is 53 and the step about 17.67, so the second card lies at
    // 70 and the third at 88.
    float step = static_cast<float>(bounds().width() / 6);
    size_t n = cards_.size();
    if (n >= 2) {
        auto& under = cards_[n - 2];
        under->setPosition({std::floor(cx + step), under->position().y});
        under->setZPosition(1);
    }
    if (n >= 3) {
        auto& third = cards_[n - 3];
        third->setPosition({std::floor(cx + 2 * step), third->position().y});
        third->setZPosition(0);
    }
    // Below the top five nothing shows: a card still on the deck leaves (after the top's slide
    // when that is under way). Within them, a card off the table (it left while more cards lay
    // on it) comes back behind the cards over it, at the third's place; its pending tidy-up, if
    // any, no longer applies.
    auto& loop = platform::RunLoop::main();
    auto self = std::static_pointer_cast<Deck>(shared_from_this());
    const bool sliding = top && top->superlayer();
    // With seven cards this is 2: cards 0 and 1 are hidden, 2 to 6 shown. The test keeps the
    // unsigned subtraction from wrapping in a small pile.
    const size_t firstShown = n > kFanShown ? n - kFanShown : 0;
    for (size_t i = 0; i < firstShown; ++i) {
        auto card = cards_[i];
        if (card->superlayer() != this)
            continue;
        if (sliding) {
            // Cancelled first, so that a card has one tidy-up pending at most and its second
            // counts from the latest change.
            loop.cancelPerforms(self.get(), "x_removeObsoleteCard:", card);
            loop.perform(self, "x_removeObsoleteCard:", card, 1.0,
                         [raw = self.get(), card] { raw->removeObsoleteCard(card); });
        } else {
            card->setZPosition(0);
            DetachLayerInstantly(card);
        }
    }
    // Runs from the top down, so a card's upper neighbours are already on the deck when it looks
    // for one to go under. Testing before the decrement lets the loop end at index 0 without
    // wrapping.
    for (size_t i = n; i-- > firstShown;) {
        auto card = cards_[i];
        // The top is attached at the very end, and a card that still has a parent, here or
        // elsewhere, stays where it is.
        if (i + 1 == n || card->superlayer())
            continue;
        loop.cancelPerforms(self.get(), "x_removeObsoleteCard:", card);
        card->setZPosition(i + 2 == n ? 1 : 0);
        card->setPosition({i + 2 == n ? std::floor(cx + step) : std::floor(cx + 2 * step), bounds().midY()});
        // Under the next card up that lies on the deck: the deck's layers keep the list's order.
        std::shared_ptr<Card> above;
        for (size_t j = i + 1; j < n && !above; ++j)
            if (cards_[j]->superlayer() == this)
                above = cards_[j];
        platform::TransactionScope quiet(true);
        if (above)
            insertSublayerBelow(card, above.get());
        else
            addSublayer(card);
    }
    bit_ = top;
    if (top)
        showCardAt(top, {bounds().midX(), bounds().midY()}, -1);
}

// Also true for the top card itself; removeObsoleteCard has ruled that one out before it asks.
bool MultiDeck::showsUnderTop(const Card& card) const {
    if (!showMultiple_)
        return false;
    const size_t n = cards_.size();
    for (size_t i = n > kFanShown ? n - kFanShown : 0; i < n; ++i)
        if (cards_[i].get() == &card)
            return true;
    return false;
}

void MultiDeck::placeShownCards() {
    if (!showMultiple_) {
        Deck::placeShownCards();
        return;
    }
    const double cx = bounds().midX(), cy = bounds().midY();
    const float step = static_cast<float>(bounds().width() / 6);
    const size_t n = cards_.size();
    for (size_t i = 0; i < n; ++i) {
        if (cards_[i]->superlayer() != this)
            continue;
        // Must give the same places as showTopCard. A deeper card still waiting for its tidy-up
        // also goes to the third's place, behind the fan.
        const double x = i + 1 == n ? cx : i + 2 == n ? std::floor(cx + step) : std::floor(cx + 2 * step);
        cards_[i]->setPosition({x, cy});
    }
}

// ---- CustomBadge -----------------------------------------------------------------------------

std::shared_ptr<CustomBadge> CustomBadge::customBadgeWithString(const std::string& text) {
    auto badge = std::make_shared<CustomBadge>();
    badge->setBounds({0, 0, 32, 32});
    badge->setBackgroundColor(SharedBlueColor());
    badge->setBorderColor(SharedWhiteColor());
    badge->setBorderWidth(2);
    badge->setCornerRadius(16);
    badge->text_ = text;
    return badge;
}

// Changes only the text and asks for a redraw; the bounds keep the size they were made with.
void CustomBadge::autoBadgeSizeWithString(const std::string& text) {
    text_ = text;
    setNeedsDisplay();
}

std::shared_ptr<CustomBadge> TableServices::makeBadge(const std::string& text) {
    return CustomBadge::customBadgeWithString(text);
}

// ---- Dispenser -------------------------------------------------------------------------------

void Dispenser::didRegister() {
    // The constructor only stores its arguments; they are applied here, as making the first copy
    // adds a sublayer. The frame must be set first because createBit centres on the bounds.
    // quantity_ is still 0 when the prototype is set, so it is setQuantity that makes the first
    // copy.
    setBackgroundColor(SharedQuarterBlackColor());
    setBorderColor(SharedHalfBlackColor());
    setBorderWidth(3);
    setCornerRadius(16);
    setZPosition(0);
    setFrame(initialFrame_);
    setPrototype(std::move(initialPrototype_));
    setQuantity(initialQuantity_);
}

std::shared_ptr<Bit> Dispenser::createBit() {
    if (!prototype_)
        return nullptr;
    auto copy = std::dynamic_pointer_cast<Bit>(prototype_->copy());
    if (copy)
        copy->setPosition({bounds().midX(), bounds().midY()});
    return copy;
}

// Callers make sure that no copy is held. Gives up quietly when createBit has nothing to offer.
void Dispenser::regenerateCurrentBit() {
    VELMORA_ASSERT(bit_ == nullptr, "Already have a currentBit");
    if (bit_)
        return;
    auto copy = createBit();
    if (!copy)
        return;
    platform::Point place = copy->position();
    // Attaching the copy 70 points off its place must not animate; only the move after the resume
    // does.
    SuspendImplicitAnimations();
    bit_ = copy;
    copy->setPosition({place.x, place.y + 70});
    addSublayer(copy);
    ResumeImplicitAnimations();
    copy->setPosition(place);  // slides up into the dispenser
}

void Dispenser::removeHeldCopy() {
    if (!bit_)
        return;
    bit_->removeFromSuperlayer();
    bit_.reset();
}

void Dispenser::setPrototype(std::shared_ptr<Bit> prototype) {
    prototype_ = std::move(prototype);
    // The held copy was made from the old prototype, and regenerateCurrentBit needs an empty bit_.
    removeHeldCopy();
    if (prototype_ && quantity_ > 0)
        regenerateCurrentBit();
}

// Going from one nonzero quantity to another keeps the copy that is held.
void Dispenser::setQuantity(unsigned quantity) {
    quantity_ = quantity;
    if (quantity == 0)
        removeHeldCopy();
    else if (!bit_ && prototype_)
        regenerateCurrentBit();
}

// The dispenser counts as empty once the drag begins, but quantity_ drops only when draggedBitTo
// reports that the copy has landed elsewhere.
std::shared_ptr<Bit> Dispenser::canDragBit(const std::shared_ptr<Bit>& b) {
    auto answer = BitHolder::canDragBit(b);
    if (answer && answer == bit_)
        bit_.reset();
    return answer;
}

void Dispenser::cancelDragBit(const std::shared_ptr<Bit>& b) {
    if (!b)
        return;
    // A new copy may have been made during the drag, for example by setQuantity. The returning one
    // is then discarded, so that a single copy is held.
    if (bit_) {
        b->removeFromSuperlayer();
    } else {
        bit_ = b;
        ReparentLayerInPlace(b, shared_from_this(), -1);
        b->setPosition({bounds().midX(), bounds().midY()});
    }
}

// A quantity of 3 drops to 2 and a new copy follows; a quantity of 1 drops to 0 and the dispenser
// stays empty.
void Dispenser::draggedBitTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&) {
    if (quantity_ > 0)
        --quantity_;
    if (quantity_ == 0)
        return;
    auto self = std::static_pointer_cast<Dispenser>(shared_from_this());
    // The refill waits for the run loop, and by then a copy may be held or the quantity set to 0,
    // so both are checked again.
    platform::RunLoop::main().perform(self, "x_regenerateCurrentBit", nullptr, 0, [raw = self.get()] {
        if (!raw->bit_ && raw->quantity_ > 0)
            raw->regenerateCurrentBit();
    });
}

bool Dispenser::canDropBitAtPoint(const std::shared_ptr<Bit>& b, platform::Point) {
    return b && b == bit_;
}

bool Dispenser::dropBitAtPoint(const std::shared_ptr<Bit>& b, platform::Point) {
    if (b)
        b->removeFromSuperlayer();
    return true;
}
