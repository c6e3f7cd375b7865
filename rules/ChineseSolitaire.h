// Chinese Solitaire and Australian Patience: a stock turned one card at a time, four
// foundations built up in suit, seven columns from which any face-up card moves with
// everything on it when the card itself fits; only a king heads an empty column. Chinese
// builds in alternate colours with unlimited redeals, Australian in suit with none.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class ChineseSolitaire : public SolitaireGame {
  public:
    virtual int turnOverCardCount() const { return 1; }
    virtual int redealCount() const { return -1; }
    // True when the columns build in suit (Australian Patience), else in alternate colours.
    virtual bool buildsInSuit() const { return false; }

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
    const std::vector<std::shared_ptr<Stack>>& columns() const { return foundations_; }

  protected:
    // The columns hang below the top row; where they are too short for the columns on the table
    // with readable ranks (a phone on its side), the cards narrow by spare columns.
    std::optional<PileFit> pileFit() const override;
    // Whether `card` may lie on `top` in a column.
    bool fitsOn(const PlayingCard& card, const PlayingCard& top) const;

    std::shared_ptr<Deck> deck_;
    std::shared_ptr<MultiDeck> sink_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
};

class AustralianPatience : public ChineseSolitaire {
  public:
    int redealCount() const override { return 0; }
    bool buildsInSuit() const override { return true; }
    bool gameStacksAlternateColors() override { return false; }
};
