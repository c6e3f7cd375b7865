// Captive Queens: eight foundations in a ring, each started by a 5 (built down to the ace,
// then the king) or a 6 (built up to the jack); the queens are held on four piles in the
// middle. The stock turns one card at a time onto a waste; two redeals. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class CaptiveQueens : public SolitaireGame {
  public:
    bool gameCanAutoMove() override { return false; }
    bool canStillRedeal() override { return redeals_ > 0 || redeals_ == -1; }

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) override;
    // The tag-based score (nothing here), then 1000 for a king or a jack, 100 for any other.
    void scoreMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;
    void undoActionFinished() override;

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<Deck>& waste() const { return sink_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return foundations_; }
    const std::vector<std::shared_ptr<Deck>>& queenPiles() const { return queens_; }

  private:
    std::shared_ptr<Deck> deck_;
    std::shared_ptr<Deck> sink_;
    std::vector<std::shared_ptr<Deck>> foundations_;
    std::vector<std::shared_ptr<Deck>> queens_;
};
