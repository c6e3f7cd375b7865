// Yukon and Russian Solitaire: every card dealt at once into seven piles, any face-up card
// moves with everything above it, piles build down in alternate colours (Russian Solitaire:
// in suit), foundations up in suit from the ace; cash scoring. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class Yukon : public SolitaireGame {
  public:
    int scoreType() const override { return kScoreTypeCash; }
    bool insetRequired() const override { return true; }
    bool gameCanAutoMove() override { return true; }
    bool canStillRedeal() override { return false; }
    int redealCount() const { return -1; }
    int chipsIn() override;
    // A wide landscape table (notched and large phones): foundations in a column at the right.
    bool wideScreen() const;
    static void resetWideScreen();

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;

    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& tableau() const { return foundations_; }

  protected:
    // The piles are sized by the piles on the table; where too short for them with readable
    // ranks, the cards narrow by a further allowance, the board centred in the columns it leaves
    // spare.
    std::optional<PileFit> pileFit() const override;
    // Whether card b may go onto pile top t (both face up).
    virtual bool buildsOn(const PlayingCard& b, const PlayingCard& t) const;

    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
};

class RussianSolitaire : public Yukon {
  public:
    bool gameStacksAlternateColors() override { return false; }
    unsigned families() const override { return kFamilyRussianSolitaire; }

  protected:
    bool buildsOn(const PlayingCard& b, const PlayingCard& t) const override;
};
