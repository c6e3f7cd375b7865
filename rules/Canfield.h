// Canfield, Canfield 1 Card Turn, Double Canfield, Demon and Storehouse: a stock turned onto
// a waste, a reserve that refills emptied columns, foundations built up in suit from a base
// rank set at the deal and wrapping from king to ace. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class Canfield : public SolitaireGame {
  public:
    virtual int turnOverCardCount() const { return 3; }
    // Redeals at the deal; -1 unlimited.
    virtual int redealCount() const { return -1; }
    int scoreType() const override { return kScoreTypeCash; }
    bool gameCanAutoMove() override { return true; }
    int chipsIn() override;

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

    int baseRank() const { return baseRank_; }
    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<MultiDeck>& waste() const { return sink_; }
    const std::shared_ptr<Stack>& reserve() const { return reserve_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& tableau() const { return foundations_; }

  protected:
    // The piles hang below the top row; where they are too short for the piles on the table with
    // readable ranks (a phone on its side), the cards narrow by spare columns, the board centred
    // between them.
    std::optional<PileFit> pileFit() const override;
    // Which member of the family the game is: each member class answers for itself (a virtual
    // query, asked in the move search, where a dynamic_cast of this is costly).
    virtual bool isDouble() const { return false; }
    virtual bool isDemon() const { return false; }
    virtual bool isStoreHouse() const { return false; }
    int reserveCount() const;
    bool redeal();
    // Fills an emptied column, then ends the move that emptied it.
    void refillThenFinish(const std::shared_ptr<Stack>& column, const std::shared_ptr<Bit>& bit,
                          const std::shared_ptr<BitHolder>& src, const std::shared_ptr<BitHolder>& dst);
    void turnStockCardOntoWaste();

    std::shared_ptr<Deck> deck_;
    std::shared_ptr<MultiDeck> sink_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::shared_ptr<Stack> reserve_;
    std::vector<std::shared_ptr<Stack>> foundations_;
    int baseRank_ = 1;
    int numAces_ = 4;
};

class CanfieldOneCard : public Canfield {
  public:
    int turnOverCardCount() const override { return 1; }
};

class DoubleCanfield : public Canfield {
  protected:
    bool isDouble() const override { return true; }
};

class Demon : public Canfield {
  public:
    int scoreType() const override { return kScoreTypePoints; }
    int chipsIn() override { return 0; }

  protected:
    bool isDemon() const override { return true; }
};

class StoreHouse : public Canfield {
  public:
    int turnOverCardCount() const override { return 1; }
    int redealCount() const override { return 2; }
    bool canStillRedeal() override;

  protected:
    bool isStoreHouse() const override { return true; }
};
