// Bisley: the aces start four ace piles that build up in suit; four king piles take the king
// of their suit and build down. Thirteen columns hand out their top card, which goes onto a
// column top of its suit one rank away or to a foundation. No stock. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class Bisley : public SolitaireGame {
  public:
    bool gameCanAutoMove() override { return true; }
    bool canStillRedeal() override { return false; }
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>&) override { return false; }
    void undoActionFinished() override {}

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;

    // Slot i of each takes suit i (clubs, diamonds, hearts, spades).
    const std::vector<std::shared_ptr<Deck>>& acePiles() const { return aces_; }
    const std::vector<std::shared_ptr<Deck>>& kingPiles() const { return kings_; }
    const std::vector<std::shared_ptr<Stack>>& columns() const { return foundations_; }

  private:
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Deck>> kings_;
    std::vector<std::shared_ptr<Stack>> foundations_;
};
