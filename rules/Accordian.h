// Accordion: 52 cards dealt face up in a line of piles (four rows of thirteen); a top card may
// go onto the pile just before it or three before it when the two share a rank or a suit,
// and the line closes up at once. Won when one pile holds every card. The class keeps the
// name "Accordian" (that spelling is how saved games and the game table name it).
#pragma once

#include <array>
#include <memory>

#include "rules/SolitaireGame.h"

class Accordian : public SolitaireGame {
  public:
    bool clickedBit(const std::shared_ptr<Bit>&) override { return false; }
    bool canStillRedeal() override { return false; }
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>&) override { return false; }
    bool fromMenuClick(const std::shared_ptr<MenuBit>&) override { return false; }
    void undoActionFinished() override {}

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;
    std::vector<std::shared_ptr<Bit>> isThereAMove(int* resultCode) override;

    const std::shared_ptr<Deck>& pile(int i) const { return gaps_[static_cast<size_t>(i)]; }

  private:
    std::shared_ptr<Deck> dealer_, untracked_;
    std::array<std::shared_ptr<Deck>, 52> gaps_{};
};
