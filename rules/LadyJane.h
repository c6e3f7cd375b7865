// Lady Jane: two decks, ten piles dealt in a staircase with only the top card face up,
// eight foundations built up in suit, piles built down regardless of suit (runs move only
// in suit), a stock turned three at a time with one redeal and the dead-deck test.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class LadyJane : public SolitaireGame {
  public:
    int turnOverCardCount() const { return 3; }
    bool insetRequired() const override { return true; }
    bool gameStacksAlternateColors() override { return false; }
    bool gameCanAutoMove() override { return true; }
    bool canStillRedeal() override;

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;
    void undoActionFinished() override;
    bool redeal();

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<MultiDeck>& waste() const { return sink_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& piles() const { return foundations_; }

  private:
    std::shared_ptr<Deck> deck_;
    std::shared_ptr<MultiDeck> sink_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
};
