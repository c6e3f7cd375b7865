// The Golf family: Golf, Golf Around Corner, Tri Peaks and Pyramid Golf. Face-up cards go to
// one discard pile when their rank is one above or below its top card; a stock tap turns the
// next card. Every card played in a row raises the score multiplier (the streak); a stock tap
// resets it. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class Golf : public SolitaireGame {
  public:
    unsigned families() const override { return kFamilyGolf; }
    bool insetRequired() const override { return true; }
    bool canStillRedeal() override { return false; }
    int multiplier() override { return multiply_; }
    virtual bool allowTurnAroundCorner() const { return false; }
    virtual int turnOverCardCount() const { return 1; }

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    std::shared_ptr<Player> checkForWinner() override;
    void undoActionFinished() override;

    int streak() const { return multiply_; }
    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<Deck>& discardPile() const { return sink_; }
    const std::vector<std::shared_ptr<Stack>>& columns() const { return columns_; }

  protected:
    // The stock and discard pile at the stock row of the slot layouts (gameTag 99).
    void makeStockAndPile(double stockX, double pileX, double y);
    void dealFirstDiscard();

    std::shared_ptr<Deck> deck_, sink_;
    std::vector<std::shared_ptr<Stack>> columns_;
    int multiply_ = 1;
};

class GolfAround : public Golf {
  public:
    bool allowTurnAroundCorner() const override { return true; }
};

// The slot layouts: single-card slots, some covered by two later ones; emptied slots hide.
class GolfSlotGame : public Golf {
  public:
    bool allowTurnAroundCorner() const override { return true; }
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    void undoActionFinished() override;

    // The two slots covering a slot, or {-1, -1} for an uncovered one.
    virtual std::pair<int, int> coveringSlots(int slot) const = 0;
    const std::vector<std::shared_ptr<Deck>>& slots() const { return pyramid_; }

  protected:
    std::vector<std::shared_ptr<Deck>> pyramid_;
};

class TriPeaks : public GolfSlotGame {
  public:
    void setUpBoard() override;
    std::pair<int, int> coveringSlots(int slot) const override;
};

class PyramidGolf : public GolfSlotGame {
  public:
    bool insetRequired() const override { return false; }
    void setUpBoard() override;
    std::pair<int, int> coveringSlots(int slot) const override;
    void undoActionFinished() override;
};
