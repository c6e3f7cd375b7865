// Baker's Dozen, Spanish Patience, Castles in Spain, Portuguese Solitaire and Good Measure:
// one deck dealt into a row of piles (kings moved to the bottom, except in Castles in Spain),
// no stock; four foundations build up from the aces. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class BakersDozen : public SolitaireGame {
  public:
    // Unlimited, written as 9 in the board-state string, although there is no stock.
    virtual int redealsAtStart() const { return -1; }
    bool gameStacksRegardlessOfSuit() override { return true; }
    bool canStillRedeal() override { return false; }
    bool gameCanAutoMove() override { return true; }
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

    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& piles() const { return foundations_; }

  protected:
    // Which member of the family the game is: each member class answers for itself (a virtual
    // query, asked in the move search, where a dynamic_cast of this is costly).
    virtual bool isSpanish() const { return false; }
    virtual bool isCastles() const { return false; }
    virtual bool isPortuguese() const { return false; }
    virtual bool isGoodMeasure() const { return false; }
    bool fitsFoundation(const PlayingCard& card, const std::shared_ptr<Deck>& foundation) const;

    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
};

class SpanishPatience : public BakersDozen {
  public:
    bool gameStacksRegardlessOfSuit() override { return false; }

  protected:
    bool isSpanish() const override { return true; }
};
class CastlesInSpain : public BakersDozen {
  protected:
    bool isCastles() const override { return true; }
};
class PortugueseSolitaire : public BakersDozen {
  protected:
    bool isPortuguese() const override { return true; }
};
class GoodMeasure : public BakersDozen {
  protected:
    bool isGoodMeasure() const override { return true; }
};
