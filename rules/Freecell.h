// Freecell, Baker's Game, Eight Off, Penguin Solitaire and Seahaven Towers: every card dealt
// face up into columns, spare cards parked in free cells, runs limited by the free places.
// All rules live in Freecell, which asks which variant it is. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class Freecell : public SolitaireGame {
  public:
    static constexpr std::int64_t kFoundationGameTag = 88;
    static constexpr std::int64_t kFreeCellGameTag = 99;

    bool canStillRedeal() override { return false; }
    bool gameCanAutoMove() override { return true; }

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    std::shared_ptr<Player> checkForWinner() override;
    std::vector<std::shared_ptr<Bit>> isThereAMove(int* resultCode) override;
    void undoActionFinished() override;

    // Empty free cells plus the empty columns beyond the first.
    int freeCells() const;
    int beak() const { return beak_; }
    int beakMinusOne() const { return beakMinusOne_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Deck>>& cells() const { return freecells_; }
    const std::vector<std::shared_ptr<Stack>>& tableau() const { return foundations_; }

  protected:
    // The plain deal's columns: sized by the columns on the table (see setUpBoard).
    std::optional<PileFit> pileFit() const override;
    // Which member of the family the game is: each member class answers for itself (a virtual
    // query, asked in the move search, where a dynamic_cast of this is costly).
    // Baker's Game and the games built on it build in suit.
    virtual bool inSuit() const { return false; }
    virtual bool isEightOffKind() const { return false; }
    virtual bool isPenguin() const { return false; }
    virtual bool isSeahaven() const { return false; }
    bool isEightOff() const;
    // The column rule for card b onto top card t (null: an empty column).
    bool columnTakes(const PlayingCard& b, const PlayingCard* t) const;
    void setBeak(int beak);
    int freeCellsWithout(const Stack* emptied) const;

    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Deck>> freecells_;
    std::vector<std::shared_ptr<Stack>> foundations_;
    std::vector<std::shared_ptr<MenuBit>> backs_;
    int numCells_ = 4;
    int numFoundations_ = 8;
    int beak_ = 1;
    int beakMinusOne_ = 13;
};

class BakersGame : public Freecell {
  public:
    bool gameStacksAlternateColors() override { return false; }
    bool foundationsBuildInSuit() override { return true; }

  protected:
    bool inSuit() const override { return true; }
};

class EightOff : public BakersGame {
  public:
    bool gameStacksAlternateColors() override { return true; }
    bool foundationsBuildInSuit() override { return false; }

  protected:
    bool isEightOffKind() const override { return true; }
};

class PenguinSolitaire : public EightOff {
  public:
    bool gameStacksAlternateColors() override { return false; }
    bool foundationsBuildInSuit() override { return true; }

  protected:
    bool isPenguin() const override { return true; }
};

class SeahavenTowers : public BakersGame {
  protected:
    bool isSeahaven() const override { return true; }
};
