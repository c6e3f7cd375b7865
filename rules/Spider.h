// Spider in one to four suits and Mrs. Mop: two packs (three with three suits) in ten
// columns (Mrs. Mop: thirteen, all face up, no stock); runs of one suit move, and a column
// topped by a complete suit from king to ace loses it to a foundation. Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class Spider : public SolitaireGame {
  public:
    bool canStillRedeal() override { return false; }
    bool gameStacksAlternateColors() override { return false; }
    virtual int numberOfDecks() const { return 2; }
    virtual CardClass cardClass() const { return PlayingCard::cardClass(); }

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;

    // How far the top card's suit runs down the column in rank order (ranking tap targets).
    int stackLength(const std::shared_ptr<Stack>& column) const;
    // Clears a complete suit from the column's top to the first empty foundation.
    bool checkForStackToMove(const std::shared_ptr<Stack>& column);

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& tableau() const { return foundations_; }

  protected:
    // The columns hang below the top row; where they are too short for the columns on the table
    // with readable ranks (a phone on its side), the cards narrow as a further allowance narrows
    // them.
    std::optional<PileFit> pileFit() const override;
    bool dealFromStock();
    std::shared_ptr<Stack> bestColumnFor(const PlayingCard& card, const std::shared_ptr<Bit>& moving,
                                         const std::shared_ptr<BitHolder>& src, bool sameSuitOnly,
                                         bool allowEmpty);

    std::shared_ptr<Deck> deck_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
    std::vector<std::shared_ptr<Stack>> stack_;
    int numFoundations_ = 10;
    int numAces_ = 8;
};

class SpiderOneSuite : public Spider {
  public:
    int numberOfDecks() const override { return 8; }
    CardClass cardClass() const override { return PlayingCardOneSuit::cardClass(); }
};

class SpiderTwoSuite : public Spider {
  public:
    int numberOfDecks() const override { return 4; }
    CardClass cardClass() const override { return PlayingCardTwoSuit::cardClass(); }
};

class SpiderThreeSuite : public Spider {
  public:
    int numberOfDecks() const override { return 3; }
    CardClass cardClass() const override { return PlayingCardThreeSuit::cardClass(); }
};

class MrsMop : public Spider {
  public:
    void setUpBoard() override;

  protected:
    // Thirteen columns under two rows of foundations, sized as Spider's are.
    std::optional<PileFit> pileFit() const override;
};
