// Places on the table that hold bits, the drag-and-drop contract they all answer, and the
// program-wide holder registry: holders in creation order since the last reset, whose
// indexes (undo tags) number the holders of the board-state string and order the move
// search. The registry keeps its holders alive until the next reset. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "table/Bit.h"

class Card;
class CardHolder;
class Deck;
class Stack;

// Holder tags.
inline constexpr std::int64_t HolderTagStock = 0;
inline constexpr std::int64_t HolderTagTableau = 1;
inline constexpr std::int64_t HolderTagFoundation = 2;
inline constexpr std::int64_t HolderTagWaste = 3;
inline constexpr std::int64_t HolderTagTurnedWaste = 4;
inline constexpr std::int64_t HolderTagReserve = 5;
inline constexpr std::int64_t HolderTagFreeCell = 6;
inline constexpr std::int64_t HolderTagSeatCard = 7;
inline constexpr std::int64_t HolderTagCaptiveQueensWaste = 13;
inline constexpr std::int64_t HolderTagUntracked = 99999;

class BitHolder : public VUZLayer {
  public:
    static constexpr int kRegistrySize = 512;

    ~BitHolder() override;
    const char* className() const override { return "BitHolder"; }

    // ---- Registry -------------------------------------------------------------------------------
    static void resetForNewUndos();
    // The holder in that slot; null for an empty slot or an index outside the registry.
    static std::shared_ptr<BitHolder> getUndoBitFor(int index);
    static int getNumberBits();
    static void removeFromUndo(const BitHolder* holder);
    // The registered holders in slot order, taken out of the registry (which is then empty, so a
    // scratch table registers from slot 0), and put back in their slots with their undo tags:
    // the table in play keeps its numbering across a scratch deal.
    static std::vector<std::shared_ptr<BitHolder>> takeRegistry();
    static void putBackRegistry(std::vector<std::shared_ptr<BitHolder>> holders);
    // Every slot of the registry by undo tag (null for a freed one).
    static std::vector<std::shared_ptr<BitHolder>> registeredHolders();

    // ---- The drag-and-drop contract ---------------------------------------------------------
    virtual void destroyBit();
    // The bit that will really be dragged (already out of the holder's bookkeeping) or null.
    virtual std::shared_ptr<Bit> canDragBit(const std::shared_ptr<Bit>& bit);
    virtual void cancelDragBit(const std::shared_ptr<Bit>& bit);
    virtual void draggedBitTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& dst);
    virtual bool canDropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point p);
    virtual void willNotDropBit(const std::shared_ptr<Bit>& bit);
    virtual bool dropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point p);
    // The single held bit; forgotten (null) once it is neither a sublayer nor picked up.
    virtual std::shared_ptr<Bit> bit();
    virtual void setBit(const std::shared_ptr<Bit>& bit);
    virtual bool isEmpty() { return bit() == nullptr; }

    // ---- Laying out again ----------------------------------------------------------------------
    // Takes the place, size and turn of `twin` (this holder on the same game's table laid out
    // afresh for a new size), and so do the bits it holds; they keep all else they are.
    virtual void takeLayoutFrom(const BitHolder& twin);

    // The holder as one of its kinds, or null (cheaper than a dynamic_cast in the move search).
    virtual Stack* asStack() { return nullptr; }
    virtual Deck* asDeck() { return nullptr; }
    virtual CardHolder* asCardHolder() { return nullptr; }
    bool highlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }
    std::int64_t gameTag() const { return gameTag_; }
    void setGameTag(std::int64_t tag) { gameTag_ = tag; }
    std::int64_t undotag() const { return undotag_; }
    void setUndotag(std::int64_t tag) { undotag_ = tag; }
    std::int64_t preferenceTag() const { return preferenceTag_; }
    void setPreferenceTag(std::int64_t tag) { preferenceTag_ = tag; }

    // Registers a new holder. Holders are made only through this (or a subclass's create),
    // because registration needs the shared owner.
    template <class T, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        auto holder = std::make_shared<T>(std::forward<Args>(args)...);
        std::shared_ptr<BitHolder> base = holder;
        registerHolder(base);
        base->didRegister();
        return holder;
    }

  protected:
    BitHolder();
    // Set-up that a subclass does once registered (its "init" body).
    virtual void didRegister() {}
    std::shared_ptr<Bit> bit_;

  private:
    static void registerHolder(const std::shared_ptr<BitHolder>& holder);
    bool highlighted_ = false;
    std::int64_t undotag_ = -1;
    std::int64_t tag_ = 0;
    std::int64_t gameTag_ = 0;
    std::int64_t preferenceTag_ = 0;
};

// While one lives, new holders register in a registry of their own (a scratch table set up beside
// the game's); the game's registry is back as it was when it goes, and the scratch holders keep no
// slot. Main thread only; not nested.
class ScratchHolderRegistry {
  public:
    ScratchHolderRegistry();
    ~ScratchHolderRegistry();
    ScratchHolderRegistry(const ScratchHolderRegistry&) = delete;
    ScratchHolderRegistry& operator=(const ScratchHolderRegistry&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// A one-card slot (poker seats and board cards). Never written to board-state strings.
class CardHolder : public BitHolder {
  public:
    CardHolder() = default;
    const char* className() const override { return "CardHolder"; }
    CardHolder* asCardHolder() override { return this; }
    static std::shared_ptr<CardHolder> make() { return create<CardHolder>(); }

    std::shared_ptr<Card> topCard() const;
    // Programming error: cards go in with addCard or addBit.
    void setBit(const std::shared_ptr<Bit>& bit) override;
    void addCard(const std::shared_ptr<Card>& card);
    std::shared_ptr<Card> removeCard();
    bool addBit(const std::shared_ptr<Bit>& bit);

    std::shared_ptr<Bit> canDragBit(const std::shared_ptr<Bit>& bit) override;
    void cancelDragBit(const std::shared_ptr<Bit>& bit) override;
    void draggedBitTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&) override {}
    void setHighlighted(bool highlighted) override;
    bool canDropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point p) override;
    bool dropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point p) override;

  protected:
    void didRegister() override;
};

// The holder as a stack, a deck or a one-card slot, sharing its owner; null when it is not one
// (or is null). Same answers as std::dynamic_pointer_cast, at the cost of a virtual call.
inline std::shared_ptr<Stack> stackOf(const std::shared_ptr<BitHolder>& holder) {
    Stack* stack = holder ? holder->asStack() : nullptr;
    return stack ? std::shared_ptr<Stack>(holder, stack) : nullptr;
}
inline std::shared_ptr<Deck> deckOf(const std::shared_ptr<BitHolder>& holder) {
    Deck* deck = holder ? holder->asDeck() : nullptr;
    return deck ? std::shared_ptr<Deck>(holder, deck) : nullptr;
}
inline std::shared_ptr<CardHolder> cardHolderOf(const std::shared_ptr<BitHolder>& holder) {
    CardHolder* slot = holder ? holder->asCardHolder() : nullptr;
    return slot ? std::shared_ptr<CardHolder>(holder, slot) : nullptr;
}
