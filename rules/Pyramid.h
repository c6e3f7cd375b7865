// Pyramid: 21 face-up cards in six rows; two uncovered cards whose ranks add up to 13 (or a
// king alone) go to the discard pile; the stock turns one card at a time onto a waste that
// may be turned back twice. Won when the apex card is gone. Built on SolitaireGame.
#pragma once

#include <array>
#include <memory>

#include "rules/SolitaireGame.h"

// The allowance, in card columns added to `columns`, that lets a pyramid of `rows` rows (each
// 0.45 of a card below the last, the top row one gap below the board's top) end above the
// menu bar: from `allowance` it grows by quarter columns until the rows fit. W and H are the
// table's bounds. Pyramid and Pyramid Golf size their cards by it.
double PyramidAllowance(double W, double H, double columns, double allowance, int rows);

class Pyramid : public SolitaireGame {
  public:
    static constexpr int kSlots = 21;

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) override;
    std::shared_ptr<Player> checkForWinner() override;
    bool canStillRedeal() override;
    void undoActionFinished() override;

    bool redeal();
    // Slot s of row r is covered by slots s + r + 1 and s + r + 2; the bottom row never is.
    static bool isCoveredSlot(int slot);

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<Deck>& waste() const { return sink_; }
    const std::shared_ptr<Deck>& pile() const { return pile_; }
    const std::shared_ptr<Deck>& slot(int i) const { return pyramid_[static_cast<size_t>(i)]; }

  private:
    // `lifted` is a holder whose card is in the player's hand: it still covers what lies under it.
    bool isFree(const std::shared_ptr<BitHolder>& holder,
                const std::shared_ptr<BitHolder>& lifted = nullptr) const;
    void hideIfEmptied(const std::shared_ptr<BitHolder>& holder);

    std::shared_ptr<Deck> deck_, sink_, pile_;
    std::array<std::shared_ptr<Deck>, kSlots> pyramid_{};
};
