// Pieces on the table that can be picked up, dragged, selected, tapped and destroyed (cards,
// menu bits, dragged runs), and the program's small random functions. Main thread only.
// The random functions draw from the process-wide random() stream of platform/foundation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/layers/Transform3D.h"
#include "table/VUZLayer.h"

class BitHolder;
class Card;
class DraggedStack;
class Player;
class PlayingCard;

class Bit : public VUZLayer {
  public:
    const char* className() const override { return "Bit"; }

    // "transform.scale" (stored in single precision) and "transform.rotation" in degrees.
    double scale() const;
    void setScale(double scale);
    int rotation() const;
    void setRotation(int degrees);

    bool pickedUp() const { return pickedUp_; }
    // Lifts the bit (scaled up, zPosition 20) or puts it back to its resting look.
    void setPickedUp(bool up);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool revealed() const { return revealed_; }
    void setRevealed(bool revealed) { revealed_ = revealed; }

    // A picked-up bit, or one that takes no touches, is transparent to hit tests, so they find
    // what lies under it.
    bool containsPoint(platform::Point p) const override;
    // Off for a card thrown off the table at a loss: it may come to lie over the bar's buttons,
    // whose taps must reach them.
    void setTakesTouches(bool takes) { takesTouches_ = takes; }
    bool takesTouches() const { return takesTouches_; }

    // The first holder up the layer tree; null when another bit comes first (a card carried
    // in a dragged run) or there is none.
    virtual std::shared_ptr<BitHolder> holder() const;

    // Grows and fades out, then leaves its superlayer one second later.
    virtual void destroy();

    // The bit as one of its kinds, or null: the move search asks these for every card many
    // times per move, where a dynamic_cast (a walk up the class tree) costs far more.
    virtual Card* asCard() { return nullptr; }
    virtual PlayingCard* asPlayingCard() { return nullptr; }
    virtual DraggedStack* asDraggedStack() { return nullptr; }

    std::shared_ptr<Player> owner() const { return owner_; }
    void setOwner(std::shared_ptr<Player> owner) { owner_ = std::move(owner); }
    bool isFriendly() const;
    bool isUnfriendly() const;

    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }
    std::int64_t gameTag() const { return gameTag_; }
    void setGameTag(std::int64_t tag) { gameTag_ = tag; }

    int restingZ() const { return restingZ_; }

  protected:
    Bit() = default;
    // Owner, tag and game tag (not the picked-up, selected or revealed state).
    void copyFieldsFrom(const VUZLayer& other) override;

  private:
    int restingZ_ = 0;
    platform::Transform3D restingTransform_;
    bool pickedUp_ = false;
    bool takesTouches_ = true;
    std::shared_ptr<Player> owner_;
    std::int64_t tag_ = 0;
    bool selected_ = false;
    bool revealed_ = false;
    std::int64_t gameTag_ = 0;
};

// An image button on the table; its tag is the menu-bit tag the board controller dispatches.
class MenuBit : public Bit {
  public:
    MenuBit() = default;
    const char* className() const override { return "MenuBit"; }

    static std::shared_ptr<MenuBit> menuBitInSuperlayer(const std::shared_ptr<platform::Layer>& superlayer,
                                                        const std::string& imageName, int tag,
                                                        platform::Rect bounds, platform::Point position);
    // A menu bit of the same class and tag.
    bool isLayoutTwinOf(const platform::Layer& other) const override;

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<MenuBit>(); }
};

// The bit as a card, a playing card or a dragged run, sharing its owner; null when it is not
// one (or is null). Same answers as std::dynamic_pointer_cast, at the cost of a virtual call.
inline std::shared_ptr<Card> cardOf(const std::shared_ptr<Bit>& bit) {
    Card* card = bit ? bit->asCard() : nullptr;
    return card ? std::shared_ptr<Card>(bit, card) : nullptr;
}
inline std::shared_ptr<PlayingCard> playingCardOf(const std::shared_ptr<Bit>& bit) {
    PlayingCard* card = bit ? bit->asPlayingCard() : nullptr;
    return card ? std::shared_ptr<PlayingCard>(bit, card) : nullptr;
}
inline std::shared_ptr<DraggedStack> draggedStackOf(const std::shared_ptr<Bit>& bit) {
    DraggedStack* run = bit ? bit->asDraggedStack() : nullptr;
    return run ? std::shared_ptr<DraggedStack>(bit, run) : nullptr;
}

// ---- Random functions (draws from the shared random() stream) -----------------------------------
int RandomIntBetween(int low, int high);
float RandomFloatBetween(float low, float high);
// Not the previous result when the range has three or more values (at most ten draws).
int RandomIntBetweenNoRepeat(int low, int high);
long RandomLongBetween(long low, long high);
double EvenFloor(double x);
// Forgets the remembered no-repeat result (tests).
void ResetRandomNoRepeat();
