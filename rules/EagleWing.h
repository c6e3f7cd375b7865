// Eagle Wing: one deck; the first card dealt fixes the foundations' base rank (they build up
// in suit, king to ace wrapping). Eight wings of at most three cards build down in suit and
// are refilled at once from the trunk (reserve), then the waste, then the stock. The stock
// turns one card at a time and may be gone through three times. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class EagleWing : public SolitaireGame {
  public:
    virtual int turnOverCardCount() const { return 1; }
    virtual int redealCount() const { return 2; }
    bool gameStacksAlternateColors() override { return false; }
    bool gameCanAutoMove() override { return true; }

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
    // The base rank read from the first recorded board that has a foundation card; 0 when none.
    int baseRankFromHistory() const;

    int baseRank() const { return baseRank_; }
    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<MultiDeck>& waste() const { return sink_; }
    const std::shared_ptr<Deck>& reserve() const { return reserve_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& wings() const { return foundations_; }

  private:
    bool fitsFoundation(const PlayingCard& card, const std::shared_ptr<Deck>& foundation) const;
    void turnStockCardOntoWaste();
    void turnUpReserve();
    // Fills an emptied wing, then finishes the move that emptied it.
    void refillThenFinish(const std::shared_ptr<Stack>& wing, const std::shared_ptr<Bit>& bit,
                          const std::shared_ptr<BitHolder>& src, const std::shared_ptr<BitHolder>& dst);

    std::shared_ptr<Deck> deck_;
    std::shared_ptr<MultiDeck> sink_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::shared_ptr<Deck> reserve_;
    std::vector<std::shared_ptr<Stack>> foundations_;
    int baseRank_ = 1;
    int numAces_ = 4;
};
