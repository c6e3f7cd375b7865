// Double Klondike: Klondike's rules with two packs, eight foundations and ten tableau piles,
// three or one card per stock tap, unlimited redeals. Shares KlondikeRules (rules/KlondikeGame.h).
#pragma once

#include "rules/KlondikeGame.h"

class DoubleKlondikeGame : public KlondikeRules {
  protected:
    int packCount() const override { return 2; }
    int foundationCount() const override { return 8; }
    int pileCount() const override { return 10; }
    double foundationX(int i, double x0) const override;
    double pileOriginX() const override;
    // The foundation row is 4.5 gaps wider than the ten piles: upright, where there is no landscape
    // allowance, half a column is kept spare so that row stays on the table.
    double layoutAllowance() const override;
};

class DoubleKlondikeOneCard : public DoubleKlondikeGame {
  public:
    int turnOverCardCount() const override { return 1; }
};
