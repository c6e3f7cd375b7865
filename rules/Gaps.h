// Gaps and Montana: 52 cards in four rows of thirteen with the aces removed; a card moves
// into a gap when it follows the card left of the gap in suit (a gap in column 0 takes a
// two). Two redeals gather the cards not yet in their row's run and deal them again, in
// gathering order (Gaps) or shuffled (Montana). Built on SolitaireGame.
#pragma once

#include <array>
#include <memory>

#include "rules/SolitaireGame.h"

class Gaps : public SolitaireGame {
  public:
    static constexpr int kRedealMenuTag = 5;

    unsigned families() const override { return kFamilyGaps; }
    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) override;
    bool fromMenuClick(const std::shared_ptr<MenuBit>& menuBit) override;
    std::shared_ptr<Player> checkForWinner() override;
    bool canStillRedeal() override;
    void undoActionFinished() override;

    // The length of row r's run: a two in column 0 followed by the same suit rising by one.
    int runLength(int row) const;
    bool allRowsComplete() const;

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<Deck>& place(int i) const { return gaps_[static_cast<size_t>(i)]; }

  protected:
    // The stock hides where it meets the grid (a board on its side).
    Deck* stockShownByLayout() const override { return deck_.get(); }

  private:
    bool redeal();

    std::shared_ptr<Deck> deck_;
    std::shared_ptr<Deck> untracked_;
    std::array<std::shared_ptr<Deck>, 52> gaps_{};
};

// Redeals shuffle the gathered cards.
class Montana : public Gaps {};
