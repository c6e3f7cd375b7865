/*
 * Keeps the numbered list of holders and moves bits in and out of them. A holder's number is its
 * slot, and the list shares ownership, so a registered holder is destroyed only after its slot
 * lets go; its destructor then searches the list once more. A plain holder keeps its bit on record
 * during a drag and works out afterwards whether it left, while a card slot forgets the card at
 * pick-up and takes it back on cancel.
 */
#include "table/BitHolder.h"

#include <algorithm>
#include <array>

#include "platform/foundation/Assert.h"
#include "table/Card.h"

// The registry's slots (named outside an unnamed namespace: a scratch registry keeps one).
struct HolderRegistrySlots {
    std::array<std::shared_ptr<BitHolder>, BitHolder::kRegistrySize> slots;
    // The next number to give out. Freed slots below it still count: with holders in 0, 1 and 2,
    // freeing 1 leaves it at 3, and freeing 2 afterwards lowers it to 2, though slot 1 is empty.
    int count = 0;
};

namespace {
HolderRegistrySlots& registry() {
    static HolderRegistrySlots r;
    return r;
}
}  // namespace

BitHolder::BitHolder() = default;

BitHolder::~BitHolder() {
    removeFromUndo(this);
}

void BitHolder::registerHolder(const std::shared_ptr<BitHolder>& holder) {
    auto& r = registry();
    // The last slot stays free, and a registration beyond it must never write past the
    // registry: the holder then gets no slot (undo tag -1) and is left out of the table's
    // strings and searches.
    if (r.count >= kRegistrySize - 1) {
        VELMORA_ASSERT(false, "too many BitHolders");
        if (r.count >= kRegistrySize)
            return;
    }
    holder->undotag_ = r.count;
    r.slots[static_cast<size_t>(r.count)] = holder;
    ++r.count;
}

void BitHolder::resetForNewUndos() {
    auto& r = registry();
    // Move the holders out first: their destructors call back into the registry.
    auto old = std::move(r.slots);
    r.slots = {};
    r.count = 0;
    old = {};
}

std::vector<std::shared_ptr<BitHolder>> BitHolder::takeRegistry() {
    auto& r = registry();
    // Freed slots come along as nulls, so that positions in the vector still match the undo tags.
    std::vector<std::shared_ptr<BitHolder>> taken(r.slots.begin(), r.slots.begin() + r.count);
    r.slots = {};
    r.count = 0;
    return taken;
}

void BitHolder::putBackRegistry(std::vector<std::shared_ptr<BitHolder>> holders) {
    auto& r = registry();
    // The scratch holders leave after the registry is whole again: their destructors look
    // themselves up in it and find nothing.
    auto scratch = std::move(r.slots);
    r.slots = {};
    // Undo tags are not rewritten, so the vector must be in the order takeRegistry gave it, nulls
    // included.
    r.count = static_cast<int>(std::min<size_t>(holders.size(), kRegistrySize));
    for (int i = 0; i < r.count; ++i)
        r.slots[static_cast<size_t>(i)] = std::move(holders[static_cast<size_t>(i)]);
    scratch = {};
}

std::shared_ptr<BitHolder> BitHolder::getUndoBitFor(int index) {
    if (index < 0 || index >= kRegistrySize)
        return nullptr;
    return registry().slots[static_cast<size_t>(index)];
}

int BitHolder::getNumberBits() {
    return registry().count;
}

std::vector<std::shared_ptr<BitHolder>> BitHolder::registeredHolders() {
    const auto& r = registry();
    return {r.slots.begin(), r.slots.begin() + r.count};
}

struct ScratchHolderRegistry::Saved {
    HolderRegistrySlots registry;
};

ScratchHolderRegistry::ScratchHolderRegistry() : saved_(std::make_unique<Saved>()) {
    // The saved copy starts empty, so one swap both stores the game's slots and leaves a registry
    // that numbers from 0.
    std::swap(saved_->registry, registry());
}

ScratchHolderRegistry::~ScratchHolderRegistry() {
    // The scratch holders go after the game's registry is back: their destructors look for
    // themselves there and find nothing to free.
    HolderRegistrySlots scratch;
    std::swap(scratch, registry());
    std::swap(registry(), saved_->registry);
}

void BitHolder::removeFromUndo(const BitHolder* holder) {
    auto& r = registry();
    for (int i = 0; i < r.count; ++i) {
        if (r.slots[static_cast<size_t>(i)].get() == holder) {
            // Later holders are not shifted down, since their undo tags are their slot numbers.
            // Only freeing the last one lowers the count, and its number is then given out again.
            r.slots[static_cast<size_t>(i)].reset();
            if (i == r.count - 1)
                r.count = i;
            return;
        }
    }
}

void BitHolder::takeLayoutFrom(const BitHolder& twin) {
    // A turned holder (a level game's piece on its side) turns on the new table as well.
    setTransform(twin.transform());
    CopyLayerGeometry(*this, twin);
}

void BitHolder::destroyBit() {
    if (bit_) {
        bit_->destroy();
        bit_.reset();
    }
}

std::shared_ptr<Bit> BitHolder::bit() {
    // A bit that went to another parent is dropped here, on the next question, not when it leaves.
    // A picked-up one is kept, because a drag moves it into the view's layer before its fate is
    // known.
    if (bit_ && bit_->superlayer() != this && !bit_->pickedUp())
        bit_.reset();
    return bit_;
}

void BitHolder::setBit(const std::shared_ptr<Bit>& newBit) {
    // Asking bit() first forgets a piece that already moved on. After a drop, draggedBitTo passes
    // null: the piece lies in its new holder, bit() answers null and nothing more happens. Testing
    // bit_ instead would let the removal below pull the piece out of its new place.
    if (newBit == bit())
        return;
    if (bit_) {
        if (newBit)
            bit_->destroy();
        else
            bit_->removeFromSuperlayer();
    }
    bit_ = newBit;
    if (newBit)
        ReparentLayerInPlace(newBit, shared_from_this(), -1);
}

std::shared_ptr<Bit> BitHolder::canDragBit(const std::shared_ptr<Bit>& b) {
    if (b && b->superlayer() == this && !b->isUnfriendly())
        return b;
    return nullptr;
}

void BitHolder::cancelDragBit(const std::shared_ptr<Bit>&) {}
void BitHolder::draggedBitTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&) {
    setBit(nullptr);
}
bool BitHolder::canDropBitAtPoint(const std::shared_ptr<Bit>&, platform::Point) {
    return true;
}
void BitHolder::willNotDropBit(const std::shared_ptr<Bit>&) {}
bool BitHolder::dropBitAtPoint(const std::shared_ptr<Bit>& b, platform::Point) {
    setBit(b);
    return true;
}

// ---- CardHolder -----------------------------------------------------------------------------

void CardHolder::didRegister() {
    auto size = Card::cardSize();
    setBounds({0, 0, size.width, size.height});
    setCornerRadius(8);
    setBackgroundColor(SharedSlotColor());
    setBorderColor(SharedSlotBorderColor());
}

std::shared_ptr<Card> CardHolder::topCard() const {
    return std::static_pointer_cast<Card>(bit_);
}

void CardHolder::setBit(const std::shared_ptr<Bit>&) {
    VELMORA_ASSERT(false, "Don't call -setBit");
}

void CardHolder::addCard(const std::shared_ptr<Card>& card) {
    // A different card already here is detached, not destroyed, so adding null empties the slot.
    if (bit_ && bit_ != card)
        DetachLayerInstantly(bit_);
    bit_ = card;
    if (!card)
        return;
    platform::Point centre{bounds().midX(), bounds().midY()};
    if (card->superlayer() == this) {
        // Removing and adding again brings the card above its sibling layers. A cancelled drag
        // comes this way and is centred again.
        auto keep = card;
        card->removeFromSuperlayer();
        addSublayer(keep);
        card->setPosition(centre);
    } else if (card->superlayer()) {
        // Reparented first, because the centre is in this holder's coordinates and would mean
        // another place under the old parent.
        ReparentLayerInPlace(card, shared_from_this(), 0);
        card->setPosition(centre);
    } else {
        card->setPosition(centre);
        insertSublayer(card, 1);
    }
}

std::shared_ptr<Card> CardHolder::removeCard() {
    auto card = topCard();
    bit_.reset();
    if (card) {
        card->removeFromSuperlayer();
        card->removeAllAnimations();
    }
    if (tag() == HolderTagSeatCard)
        setContents(GetCGImageNamed("felt_02.png"));
    return card;
}

bool CardHolder::addBit(const std::shared_ptr<Bit>& b) {
    auto card = cardOf(b);
    if (!card)
        return false;
    addCard(card);
    return true;
}

std::shared_ptr<Bit> CardHolder::canDragBit(const std::shared_ptr<Bit>& b) {
    if (b && b == bit_) {
        // Unlike the base holder, the slot forgets the card at pick-up, so draggedBitTo has
        // nothing left to do and cancelDragBit must put the card back.
        bit_.reset();
        return b;
    }
    return nullptr;
}

void CardHolder::cancelDragBit(const std::shared_ptr<Bit>& b) {
    addCard(cardOf(b));
}

void CardHolder::setHighlighted(bool highlighted) {
    BitHolder::setHighlighted(highlighted);
    setBorderWidth(highlighted ? 6 : 0);
}

bool CardHolder::canDropBitAtPoint(const std::shared_ptr<Bit>& b, platform::Point) {
    // An occupied slot says yes too; the drop then detaches the card it held.
    return cardOf(b) != nullptr;
}

bool CardHolder::dropBitAtPoint(const std::shared_ptr<Bit>& b, platform::Point) {
    return addBit(b);
}
