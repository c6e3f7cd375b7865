// Klondike and its parameter variants (one-card turn, Vegas cash scoring), on a rules base
// that Double Klondike shares: a stock turned onto a waste, tableau piles built down in
// alternate colours with kings on empty piles, foundations built up in suit from the ace,
// redeals with the dead-deck test. Built on SolitaireGame (rules/) and the card table engine.
#pragma once

#include <memory>
#include <vector>

#include "rules/BoardFit.h"
#include "rules/SolitaireGame.h"

// The rules of the Klondike games, sized by the number of packs, foundations and piles.
class KlondikeRules : public SolitaireGame {
  public:
    virtual int turnOverCardCount() const { return 3; }
    // Redeals at the deal; -1 unlimited.
    virtual int redealCount() const { return -1; }
    bool insetRequired() const override { return true; }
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
    bool canStillRedeal() override;
    void undoActionFinished() override;
    // Turns the waste over into the stock; false when no redeal is left or the stock holds cards.
    bool redeal();

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<MultiDeck>& waste() const { return sink_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& tableau() const { return foundations_; }

  protected:
    virtual int packCount() const { return 1; }
    virtual int foundationCount() const { return 4; }
    virtual int pileCount() const { return 7; }
    // Centre x of foundation i (unmirrored), given the stock's x0.
    virtual double foundationX(int i, double x0) const;
    // Left edge of the first tableau pile.
    virtual double pileOriginX() const;
    // Columns the layout keeps spare beside the piles: the landscape allowance.
    virtual double layoutAllowance() const { return iOS(); }
    // The piles hang below the top row; where they are too short for the piles on the table with
    // readable ranks (a phone on its side), the cards narrow as a further allowance narrows them.
    std::optional<PileFit> pileFit() const override;

    std::shared_ptr<Deck> deck_;
    std::shared_ptr<MultiDeck> sink_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
};

class KlondikeGame : public KlondikeRules {};

class KlondikeOneCard : public KlondikeGame {
  public:
    int turnOverCardCount() const override { return 1; }
};

class VegasSolitaire : public KlondikeGame {
  public:
    int turnOverCardCount() const override { return 1; }
    int redealCount() const override { return 0; }
    int scoreType() const override { return kScoreTypeCash; }
    // The stake of 52, paid when the board controller starts the game.
    int chipsIn() override;
};
