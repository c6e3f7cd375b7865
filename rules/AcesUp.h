// Aces Up: four columns dealt four cards at a time; a card whose suit shows a higher card on
// another column's top may be thrown away, and the game is won when only the aces are left.
// Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class AcesUp : public SolitaireGame {
  public:
    int redealCount() const { return -1; }
    bool canStillRedeal() override { return false; }
    bool gameCanAutoMove() override { return false; }
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>&) override { return false; }

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    void scoreMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;

    // A higher card of the same suit tops a column other than `own`.
    bool canDiscard(const PlayingCard& card, const std::shared_ptr<BitHolder>& own) const;

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<Deck>& discardPile() const { return discard_; }
    const std::vector<std::shared_ptr<Stack>>& tableau() const { return foundations_; }

  private:
    std::shared_ptr<Deck> deck_;
    std::shared_ptr<Deck> discard_;
    std::vector<std::shared_ptr<Stack>> foundations_;

  protected:
    // The columns hang below the top row; where they are too short for the columns on the table
    // with readable ranks (a phone on its side), the cards narrow by spare columns.
    std::optional<PileFit> pileFit() const override;
};
