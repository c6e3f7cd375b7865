// Osmosis and Osmosis By The Book: four reserve piles beside four foundation rows. The top
// row takes the base card's suit in any order; each lower row is started by a card of the
// base card's rank and then takes its suit, but only ranks already shown in the deciding row
// (the top row in Osmosis, the row directly above in By The Book). Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class Osmosis : public SolitaireGame {
  public:
    // Cards turned per stock tap; redeals at the deal (-1 unlimited).
    virtual int turnOverCardCount() const { return 1; }
    virtual int redealCount() const { return 0; }
    // True when a lower row is decided by the row directly above it (By The Book).
    virtual bool decidesByRowAbove() const { return false; }

    unsigned families() const override { return kFamilyOsmosis; }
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
    void scoreMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;
    // Reads the base suit and first rank back from the top row; an empty top row cannot come
    // from a real game, so the board is marked invalid and the old values are kept.
    void undoActionFinished() override;
    // Turns the waste over into the stock with the dead-deck test; false when refused.
    bool redeal();

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<MultiDeck>& waste() const { return sink_; }
    // The reserve piles, slot 0 lowest on the table.
    const std::vector<std::shared_ptr<Deck>>& reserves() const { return aces_; }
    // The foundation rows, slot 0 lowest, slot 3 the top row.
    const std::vector<std::shared_ptr<Stack>>& rows() const { return foundations_; }
    // The base card's suit (0 clubs to 3 spades) and rank.
    int baseSuit() const { return baseRank_; }
    int firstRank() const { return firstRank_; }

  protected:
    std::shared_ptr<Deck> deck_;
    std::shared_ptr<MultiDeck> sink_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
    // Despite its name, the base card's suit (kept under the rule's own names).
    int baseRank_ = 0;
    int firstRank_ = 0;
};

class OsmosisByTheBook : public Osmosis {
  public:
    int turnOverCardCount() const override { return 3; }
    int redealCount() const override { return -1; }
    bool decidesByRowAbove() const override { return true; }
};
