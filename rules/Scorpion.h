// Scorpion, Scorpion 2, Wasp and Three Blind Mice: one pack in seven (ten) columns with some
// cards face down, any face-up group moves onto the next higher card of its suit, and a
// complete suit at a column's top leaves for a foundation. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class Scorpion : public SolitaireGame {
  public:
    unsigned families() const override { return kFamilyScorpion; }
    bool canStillRedeal() override { return false; }
    bool gameStacksAlternateColors() override { return false; }
    virtual int numberOfDecks() const { return 1; }
    virtual int tableauCount() const { return 7; }
    virtual CardClass cardClass() const { return PlayingCard::cardClass(); }

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;
    bool checkForStackToMove(const std::shared_ptr<Stack>& column);

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& tableau() const { return foundations_; }

  protected:
    // The columns hang below the top row; where they are too short for the columns on the table
    // with readable ranks, the cards narrow by spare columns, the board centred between them.
    std::optional<PileFit> pileFit() const override;
    // Which member of the family the game is: each member class answers for itself (a virtual
    // query, asked in the move search, where a dynamic_cast of this is costly).
    virtual bool isWasp() const { return false; }
    virtual bool isThreeBlindMice() const { return false; }

    std::shared_ptr<Deck> deck_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
};

class Scorpion2 : public Scorpion {};
class Wasp : public Scorpion {
  protected:
    bool isWasp() const override { return true; }
};
class ThreeBlindMice : public Scorpion {
  public:
    int tableauCount() const override { return 10; }

  protected:
    bool isThreeBlindMice() const override { return true; }
};
