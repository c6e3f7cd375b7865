// Fanned piles (tableau piles, reserve fans): cards laid out from a start position with a
// per-card spacing (half for face-down cards), squeezed when the fan would leave the pile's
// frame (the room its game gives it) or the board the player sees (under the menu bar, off the
// screen), face-down steps first, then the extra gap after a card that starts a run the player
// may pick up, then face-up ones, never closer than the fan's floors while the room allows: a few
// points a face-down card, a rank corner a face-up one (a step shorter than that is let out to
// it). The floors are the table's one rule for what a pile needs (lengthAtFloors), which the
// games' card size follows too. The fitting pass is debounced by 0.3 s on the main run loop.
// DraggedStack carries a run during a drag; DraggedStackTest stands for a run in the move search
// without touching any layer.
#pragma once

#include <memory>
#include <vector>

#include "table/BitHolder.h"

// The cards of a fanned pile by kind, face-down ones under face-up ones: what its length at the
// fan's floors depends on.
struct PileLength {
    int down = 0, up = 0;
    // The longest run at its top the rules let leave it (0 where none may, or unknown): what the
    // card size keeps room for, never what the pile needs.
    int run = 0;
    bool operator==(const PileLength&) const = default;
};

class Stack : public BitHolder {
  public:
    static constexpr double kFittingDelay = 0.3;
    // Spacing multipliers of a fan: of its face-up steps, of its face-down ones, and of the extra
    // half step after a card that starts a run the player may pick up (a revealed card).
    struct Fan {
        double up = 1, down = 1, revealed = 1;
    };
    // The fan's floors. A face-down card keeps kDownStepFloor points of itself showing, so a pile
    // still shows how many it hides; a face-up card its rank corner, in whole points and a quarter
    // (each card's place is floored, which must not eat into the corner).
    static constexpr double kDownStepFloor = 3;
    static double upStepFloor(double cornerSide);
    // The length along its fan of a pile of cards `cardSide` long, whose rank corner is
    // `cornerSide` long that way, at the floors: the shortest it can be with every covered card
    // readable.
    static double lengthAtFloors(double cardSide, double cornerSide, PileLength pile);

    Stack(platform::Point startPos, platform::Size spacing, int wrapInterval = 2147483647,
          platform::Size wrapSpacing = {});
    const char* className() const override { return "Stack"; }
    Stack* asStack() override { return this; }
    static std::shared_ptr<Stack> make(platform::Point startPos, platform::Size spacing) {
        return create<Stack>(startPos, spacing);
    }

    platform::Point startPos() const { return startPos_; }
    void setStartPos(platform::Point p) { startPos_ = p; }
    platform::Size spacing() const { return spacing_; }
    void setSpacing(platform::Size s) { spacing_ = s; }
    platform::Size wrapSpacing() const { return wrapSpacing_; }
    void setWrapSpacing(platform::Size s) { wrapSpacing_ = s; }
    int wrapInterval() const { return wrapInterval_; }
    bool dragAsStacks() const { return dragAsStacks_; }
    void setDragAsStacks(bool on) { dragAsStacks_ = on; }
    bool upsideDown() const { return upsideDown_; }
    void setUpsideDown(bool on) { upsideDown_ = on; }
    bool shrinkFaceup() const { return shrinkFaceup_; }
    void setShrinkFaceup(bool on) { shrinkFaceup_ = on; }
    double stackMul() const { return stackMul_; }

    const std::vector<std::shared_ptr<Bit>>& bits() const { return bits_; }
    unsigned numberOfBits() const { return static_cast<unsigned>(bits_.size()); }
    // Its cards counted by kind (a card that is not face up counts as face-down).
    PileLength length() const;
    // Only shortens: a larger number is a programming error.
    void setNumberOfBits(unsigned n);
    std::shared_ptr<Bit> topBit() const { return bits_.empty() ? nullptr : bits_.back(); }

    // Where the card at index goes, in the stack's own coordinates; *returnedHeight gets the
    // board y of that card's lower edge for a stack whose frame ends at the board's bottom.
    // The multiplier scales the face-up steps, and the face-down ones as far as the last
    // fitting pass's face-down multiplier; revealed gaps keep the last pass's. Needs at least
    // one card.
    platform::Point positionForIndex(int index, double multiplier, double* returnedHeight = nullptr) const;
    // The same with both multipliers given.
    platform::Point positionForIndex(int index, Fan fan, double* returnedHeight = nullptr) const;
    // The room the fan may fill, in the stack's own space: its frame, cut to the board the player
    // sees (the board's width, and its height down to the menu bar over its foot).
    platform::Rect fanRoom() const;
    // The spacing multipliers at which the top card ends inside fanRoom(), the first card staying
    // where it is. A face-up step shorter than the floor is let out to it (a multiplier over 1)
    // where the room allows. Past the room, the face-down steps give way first, down to their
    // floor; then the revealed gaps, to nothing; then the face-up steps, down to their floor
    // (Card::rankCornerSize); only a room too short for the floors breaks them.
    Fan fittingFan() const;
    // The face-down and revealed-gap multipliers the last fitting pass chose (stackMul() is the
    // face-up one).
    double downMul() const { return downMul_; }
    double revealedMul() const { return revealedMul_; }
    // The fitting pass: every card to its place at fittingMultiplier().
    void shrinkStack();
    void queueShrinkMission();
    void shrinkMission();
    bool onShrinkMission() const { return onShrinkMission_; }

    void addBit(const std::shared_ptr<Bit>& bit);
    void addBitAtBottom(const std::shared_ptr<Bit>& bit);
    // Takes the bit out of the list and leaves its layer where it is.
    void removeBitFromStack(const std::shared_ptr<Bit>& bit);
    void removeBit(const std::shared_ptr<Bit>& bit);
    std::vector<std::shared_ptr<Bit>> removeAllBits();
    // The place the next card would take, in the coordinates of the bit's superlayer (the
    // start position, unchanged, when the stack is empty).
    bool finalPositionFor(const std::shared_ptr<Bit>& bit, platform::Point* point) const;

    // The twin's start and spacings, then the fan fitted to the new board at once.
    void takeLayoutFrom(const BitHolder& twin) override;
    void setHighlighted(bool highlighted) override;
    std::shared_ptr<Bit> canDragBit(const std::shared_ptr<Bit>& bit) override;
    void cancelDragBit(const std::shared_ptr<Bit>& bit) override;
    void draggedBitTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& dst) override;
    bool dropBitAtPoint(const std::shared_ptr<Bit>& bit, platform::Point p) override;
    // A stack never uses the single-bit slot: it stays empty whatever the stack holds.
    std::shared_ptr<Bit> bit() override { return nullptr; }
    bool isEmpty() override { return true; }

  protected:
    void didRegister() override;

  private:
    platform::Point startPos_;
    platform::Size spacing_;
    platform::Size wrapSpacing_;
    int wrapInterval_;
    std::vector<std::shared_ptr<Bit>> bits_;
    bool dragAsStacks_ = false;
    bool upsideDown_ = true;
    bool shrinkFaceup_ = false;
    bool onShrinkMission_ = false;
    double stackMul_ = 1;
    double downMul_ = 1;
    double revealedMul_ = 1;
};

class DraggedStack : public Bit {
  public:
    DraggedStack() = default;
    const char* className() const override { return "DraggedStack"; }
    DraggedStack* asDraggedStack() override { return this; }
    // Carries the bits as sublayers, keeping their positions: its bounds are the smallest
    // rectangle with the origin and every bit's frame.
    static std::shared_ptr<DraggedStack> make(const std::vector<std::shared_ptr<Bit>>& bits);
    virtual std::vector<std::shared_ptr<Bit>> bits() const;
    // The run's first (bottom) bit, null for an empty run: what bits().front() answers, without
    // the list (the move search asks it of its probe for every pile position).
    virtual std::shared_ptr<Bit> firstBit() const;
};

class DraggedStackTest : public DraggedStack {
  public:
    DraggedStackTest(std::shared_ptr<Stack> stack, size_t location, size_t length)
        : originalStack_(std::move(stack)), location_(location), length_(length) {}
    const char* className() const override { return "DraggedStackTest"; }
    // The stack's current cards cut to the range; they stay in their stack.
    std::vector<std::shared_ptr<Bit>> bits() const override;
    std::shared_ptr<Bit> firstBit() const override;
    std::shared_ptr<BitHolder> holder() const override { return nullptr; }
    const std::shared_ptr<Stack>& originalStack() const { return originalStack_; }
    // Points the probe at another range, so a move search reuses one probe for every pile
    // position instead of making a layer for each.
    void setRange(std::shared_ptr<Stack> stack, size_t location, size_t length) {
        originalStack_ = std::move(stack);
        location_ = location;
        length_ = length;
    }

  private:
    std::shared_ptr<Stack> originalStack_;
    size_t location_;
    size_t length_;
};

// The usable height of the board in points, set when a table is laid out.
double BoardHeight();
void SetBoardHeight(double height);
// Points of the board's foot that the table's menu bar lies over: its backing strip is 96 high
// and centred half a button above the bottom upright (80 on a tablet, 70 on a phone), 50 high on
// a board on its side, and on a phone's side it may stand at the top instead (0).
double BoardFootCover();
