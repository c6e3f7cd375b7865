// Piles that show only their top card: stocks, wastes, foundations. A deck makes the cards
// of one or more packs of a card class, shuffles them (shared shuffle source, seedable in
// tests), turns the pile over, sorts it and can show a count badge. Only the shown top card
// is normally in the layer tree. MultiDeck can fan the two cards under its top.
#pragma once

#include <memory>
#include <vector>

#include "table/BitHolder.h"
#include "table/Card.h"

class CustomBadge;

class Deck : public BitHolder {
  public:
    Deck() = default;
    const char* className() const override { return "Deck"; }
    Deck* asDeck() override { return this; }
    static std::shared_ptr<Deck> make() { return create<Deck>(); }
    // The cards of `packs` packs of the class, serials ascending, face down, not shuffled.
    static std::shared_ptr<Deck> makeWithCards(const CardClass& cardClass, int packs);

    const std::vector<std::shared_ptr<Card>>& cards() const { return cards_; }
    std::shared_ptr<Card> topCard();
    const std::shared_ptr<CustomBadge>& badge() const { return badge_; }

    void shuffle();
    void pshuffle();
    void flip();
    void faceUp();
    void faceDown();
    void sort();
    void addCard(const std::shared_ptr<Card>& card);
    void addCardAtBottom(const std::shared_ptr<Card>& card);
    void addCards(const std::vector<std::shared_ptr<Card>>& cards);
    void addCardsNoPeeking(const std::vector<std::shared_ptr<Card>>& cards);
    bool addBit(const std::shared_ptr<Bit>& bit);
    std::shared_ptr<Card> removeTopCard();
    std::shared_ptr<Card> removeCardWithSerialNumber(int serial);
    std::vector<std::shared_ptr<Card>> removeAllCards();
    void showCount(bool show);
    // Rescales every card of the pile (most are not in the layer tree).
    static void resize(Deck& deck, double xMul, double yMul);

    // Every card of the list takes its twin's size (those out of sight are shown later), and the
    // cards on the table lie where the pile shows them (placeShownCards).
    void takeLayoutFrom(const BitHolder& twin) override;
    void setBit(const std::shared_ptr<Bit>& bit) override;
    void setHighlighted(bool highlighted) override;
    std::shared_ptr<Bit> canDragBit(const std::shared_ptr<Bit>& bit) override;
    void cancelDragBit(const std::shared_ptr<Bit>& bit) override;
    void draggedBitTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&) override {}
    bool canDropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point p) override;
    bool dropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point p) override;

    // Detaches a replaced top card that is still in the pile and not shown again (a card the pile
    // shows under its top by its list now stays).
    void removeObsoleteCard(const std::shared_ptr<Card>& card);
    // The cards on the table where the pile shows them for its list as it is now: the top card at
    // the centre (and a replaced top still under it).
    virtual void placeShownCards();

    // Whether the pile shows this card of its list under its top as the list is now.
    virtual bool showsUnderTop(const Card&) const { return false; }

  protected:
    void didRegister() override;
    virtual void showTopCard();
    void updateBadge();

    std::vector<std::shared_ptr<Card>> cards_;
    std::shared_ptr<CustomBadge> badge_;
};

class MultiDeck : public Deck {
  public:
    MultiDeck() = default;
    const char* className() const override { return "MultiDeck"; }
    static std::shared_ptr<MultiDeck> make() { return create<MultiDeck>(); }

    // Fanned, the pile shows its top five cards: the top and the two under it fanned, the two
    // below those behind the third.
    static constexpr size_t kFanShown = 5;

    bool showMultiple() const { return showMultiple_; }
    void setShowMultiple(bool on) { showMultiple_ = on; }
    void showCardAt(const std::shared_ptr<Card>& card, platform::Point p, int index);
    // Fanned: the top card at the centre, the one under it a sixth of the width to the side, the
    // rest that still show a third to the side.
    void placeShownCards() override;
    bool showsUnderTop(const Card& card) const override;

  protected:
    void didRegister() override;
    // The fanned way: what shows is a function of the list, whatever the pile showed before (a
    // card that comes back within the top five as the cards on it leave is shown again).
    void showTopCard() override;

  private:
    bool showMultiple_ = false;
};

// The count badge of decks. The board controller's menus draw the real artwork; this one
// keeps the text, the size and the scale factor and draws a plain badge.
class CustomBadge : public VUZLayer {
  public:
    CustomBadge() = default;
    const char* className() const override { return "CustomBadge"; }
    static std::shared_ptr<CustomBadge> customBadgeWithString(const std::string& text);
    void autoBadgeSizeWithString(const std::string& text);
    const std::string& text() const { return text_; }
    double badgeScaleFactor() const { return scaleFactor_; }
    void setBadgeScaleFactor(double factor) { scaleFactor_ = factor; }

  private:
    std::string text_;
    double scaleFactor_ = 1;
};

// A holder that hands out copies of a prototype bit, one at a time, `quantity` times. No game
// of the system lays one out; it is a complete holder kind all the same.
class Dispenser : public BitHolder {
  public:
    Dispenser(std::shared_ptr<Bit> prototype, unsigned quantity, platform::Rect frame)
        : initialPrototype_(std::move(prototype)), initialQuantity_(quantity), initialFrame_(frame) {}
    const char* className() const override { return "Dispenser"; }
    static std::shared_ptr<Dispenser> make(std::shared_ptr<Bit> prototype, unsigned quantity,
                                           platform::Rect frame) {
        return create<Dispenser>(std::move(prototype), quantity, frame);
    }

    const std::shared_ptr<Bit>& prototype() const { return prototype_; }
    void setPrototype(std::shared_ptr<Bit> prototype);
    unsigned quantity() const { return quantity_; }
    void setQuantity(unsigned quantity);
    // A copy of the prototype placed at the centre of the dispenser.
    std::shared_ptr<Bit> createBit();

    std::shared_ptr<Bit> canDragBit(const std::shared_ptr<Bit>& bit) override;
    void cancelDragBit(const std::shared_ptr<Bit>& bit) override;
    void draggedBitTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& dst) override;
    bool canDropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point p) override;
    bool dropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point p) override;

  protected:
    void didRegister() override;

  private:
    void regenerateCurrentBit();
    void removeHeldCopy();

    std::shared_ptr<Bit> prototype_;
    unsigned quantity_ = 0;
    std::shared_ptr<Bit> initialPrototype_;
    unsigned initialQuantity_;
    platform::Rect initialFrame_;
};
