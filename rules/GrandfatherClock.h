// Grandfather's Clock: twelve clock piles start with fixed cards and build up in suit (king
// to ace turning) until each shows its hour; the other forty cards lie face up in eight
// columns that build down regardless of suit. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class GrandfatherClock : public SolitaireGame {
  public:
    bool gameCanAutoMove() override { return false; }
    bool canStillRedeal() override { return redeals_ > 0 || redeals_ == -1; }
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>&) override { return false; }
    void undoActionFinished() override {}

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    // The tag-based score, then 1000 for the card that completes its hour, else 100 for a
    // card reaching the clock.
    void scoreMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;

    // Serial of the start card of clock slot i (hour i + 1).
    static int startSerial(int slot);

    const std::vector<std::shared_ptr<Deck>>& clockPiles() const { return foundations_; }
    const std::vector<std::shared_ptr<Stack>>& columns() const { return columns_; }

  protected:
    // The columns, sized by the columns on the table: where their room is too short for them with
    // readable ranks, they run on down towards the menu bar (nothing lies under them there), and
    // where that is still too short the cards shrink.
    std::optional<PileFit> pileFit() const override;

  private:
    // Where the clock and the columns stand at a board's units.
    struct Plan {
        double u = 0, height = 0, step = 0, y = 0, x0 = 0, rx = 0, ry = 0;
        platform::Point centre;
        bool fits = true;  // the clock and the columns lie clear of each other and on the table
    };
    Plan plan(const BoardUnits& b) const;

    std::vector<std::shared_ptr<Deck>> foundations_;
    std::vector<std::shared_ptr<Stack>> columns_;
};
