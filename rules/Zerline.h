// Zerline: two decks, eight foundations started by the kings and built up in suit from the
// king (then ace to queen), eight piles built down regardless of suit with a queen heading an
// empty pile, four single-card cells fed from the piles, and a stock turned once, one card at
// a time. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class Zerline : public SolitaireGame {
  public:
    int turnOverCardCount() const { return 1; }
    bool gameStacksRegardlessOfSuit() override { return true; }
    bool gameCanAutoMove() override { return true; }
    bool canStillRedeal() override { return false; }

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
    // There is no redeal: always refused.
    bool redeal() { return false; }

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<Deck>& waste() const { return sink_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& piles() const { return foundations_; }
    const std::vector<std::shared_ptr<Deck>>& cells() const { return reserve_; }

  private:
    // Whether a foundation topped by `top` takes `card` (king, ace, two ... queen).
    static bool foundationTakes(const PlayingCard* top, const PlayingCard& card);

    std::shared_ptr<Deck> deck_;
    std::shared_ptr<Deck> sink_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
    std::vector<std::shared_ptr<Deck>> reserve_;
};
