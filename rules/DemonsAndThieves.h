// Demons and Thieves: two decks, a thirteen-card reserve, eight foundations built up in suit,
// four piles built down in alternate colours and five built down in suit (an ace may go on a
// king in both), a stock turned one card at a time with two redeals. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class DemonsAndThieves : public SolitaireGame {
  public:
    int turnOverCardCount() const { return 1; }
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
    // Piles 0 to 3 build in alternate colours, 4 to 8 in suit.
    const std::vector<std::shared_ptr<Stack>>& piles() const { return foundations_; }
    const std::shared_ptr<Stack>& reserve() const { return reserve_; }

  private:
    // Whether `card` may lie on `top` of pile k (one lower, or an ace on a king).
    static bool follows(const PlayingCard& card, const PlayingCard& top, size_t k);

    std::shared_ptr<Deck> deck_;
    std::shared_ptr<MultiDeck> sink_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
    std::shared_ptr<Stack> reserve_;
};
