// Texas Patience and Texas Fury: two decks, ten piles dealt in a peak with only the top card
// face up, a row of six face-up waste cards to play from, eight foundations built up in suit,
// piles built down in alternate colours with kings on empty piles, and a stock that deals a
// row of up to ten cards per tap. Texas Fury is stricter about runs and the waste.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class TexasPatience : public SolitaireGame {
  public:
    // Texas Fury: runs must go down in alternate colours, and waste cards go only to the
    // foundations.
    virtual bool isFury() const { return false; }

    bool insetRequired() const override { return true; }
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
    // The stock's row deal (not a redeal): one card onto each of the first piles.
    bool redeal();

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<Stack>& waste() const { return sink_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& piles() const { return foundations_; }

  protected:
    // The ten piles hang below the top row: where they are too short for the piles on the table
    // with readable ranks, the cards narrow by spare columns.
    std::optional<PileFit> pileFit() const override;

  private:
    std::shared_ptr<Deck> deck_;
    std::shared_ptr<Stack> sink_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
};

class TexasFury : public TexasPatience {
  public:
    bool isFury() const override { return true; }
};
