// Royal Parade and Royal Parade Suited: two decks on 24 positions in three rows that build
// by threes from their row's base rank (2, 5, 8, J / 3, 6, 9, Q / 4, 7, 10, K). Aces are
// thrown onto an ace pile; the stock deals a card onto each of eight reserve piles.
// Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class RoyalParade : public SolitaireGame {
  public:
    bool insetRequired() const override { return true; }
    bool gameStacksAlternateColors() override { return false; }
    bool canStillRedeal() override { return false; }
    bool gameCanAutoMove() override { return true; }

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<Deck>& acePile() const { return aces_; }
    // Rows of eight, first row first.
    const std::vector<std::shared_ptr<Deck>>& positions() const { return foundations_; }
    const std::vector<std::shared_ptr<Stack>>& reserve() const { return stacks_; }

  protected:
    // The piles under the grid take a card of each deal of the stock: where they are too short
    // for the piles on the table with readable ranks (a phone on its side), the cards narrow by
    // spare columns, the grid and the piles centred between them.
    std::optional<PileFit> pileFit() const override;
    bool isSuited() const;

    std::shared_ptr<Deck> deck_;
    std::shared_ptr<Deck> aces_;
    std::vector<std::shared_ptr<Deck>> foundations_;
    std::vector<std::shared_ptr<Stack>> stacks_;
};

// A card placed on an occupied position must also be of its top card's suit.
class RoyalParadeSuit : public RoyalParade {};
