// Beleaguered Castle and Fortress: no stock; four foundations in a column in the middle and
// tableau rows fanned sideways on both sides. Castle builds rows down in any suit, Fortress
// up or down in suit. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class Castle : public SolitaireGame {
  public:
    bool insetRequired() const override { return true; }
    bool gameStacksAlternateColors() override { return false; }
    bool canStillRedeal() override { return false; }
    bool gameCanAutoMove() override { return true; }
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>&) override { return false; }

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    std::shared_ptr<Player> checkForWinner() override;

    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& rows() const { return tableaus_; }

  protected:
    bool isFortress() const;

    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> tableaus_;
};

class Fortress : public Castle {};
