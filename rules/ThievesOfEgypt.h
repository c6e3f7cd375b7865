// The Forty Thieves family: Thieves of Egypt, Forty Thieves, Rank and File, Number Ten and
// Thirty Thieves. A stock, a waste, a row of foundations building up in suit and ten
// tableau columns; the members differ in decks, deal, building rule and redeals (decided in
// the base from fortyThievesVariation() and class tests). Built on SolitaireGame.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class ThievesOfEgypt : public SolitaireGame {
  public:
    virtual bool fortyThievesVariation() const { return false; }
    bool gameCanAutoMove() override { return true; }

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) override;
    std::shared_ptr<Player> checkForWinner() override;
    bool canStillRedeal() override;
    void undoActionFinished() override;

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<Deck>& waste() const { return sink_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    const std::vector<std::shared_ptr<Stack>>& columns() const { return foundations_; }

  protected:
    // The columns hang below the top row; where they are too short for the columns on the table
    // with readable ranks (a phone on its side, a long run of Rank and File), the cards narrow by
    // spare columns, the board centred between them.
    std::optional<PileFit> pileFit() const override;
    // Which member of the family the game is: each member class answers for itself (a virtual
    // query, asked in the move search, where a dynamic_cast of this is costly).
    virtual bool isRankAndFile() const { return false; }
    virtual bool isNumberTen() const { return false; }
    virtual bool isThirtyThieves() const { return false; }
    // Columns build in suit (Forty and Thirty Thieves) rather than in alternate colours.
    bool buildsInSuit() const { return fortyThievesVariation() && !isRankAndFile(); }
    bool fitsColumn(const PlayingCard& card, const PlayingCard& top) const;

    std::shared_ptr<Deck> deck_, sink_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
    int numAces_ = 8;
};

class FortyThieves : public ThievesOfEgypt {
  public:
    unsigned families() const override { return kFamilyFortyThieves; }
    bool fortyThievesVariation() const override { return true; }
    bool gameStacksAlternateColors() override { return false; }
};

class RankAndFile : public FortyThieves {
  public:
    bool gameStacksAlternateColors() override { return true; }

  protected:
    bool isRankAndFile() const override { return true; }
};

class NumberTen : public RankAndFile {
  protected:
    bool isNumberTen() const override { return true; }
};
class ThirtyThieves : public FortyThieves {
  protected:
    bool isThirtyThieves() const override { return true; }
};
