// Miss Milligan: two decks, eight foundations built up in suit, eight piles built down in
// alternate colours with kings on empty piles, a stock that deals a row of eight per tap and,
// once it is used up, a ninth pile that serves as a reserve for any card or run.
#pragma once

#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

class MissMilligan : public SolitaireGame {
  public:
    bool gameCanAutoMove() override { return true; }
    bool canStillRedeal() override { return false; }

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;
    // Also shows the reserve and its marker exactly when the restored stock is empty (or the
    // reserve holds cards), so the marker follows the board.
    void undoActionFinished() override;
    bool redeal() { return false; }

    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::vector<std::shared_ptr<Deck>>& foundations() const { return aces_; }
    // Pile 0 is the reserve, 1 to 8 the tableau.
    const std::vector<std::shared_ptr<Stack>>& piles() const { return foundations_; }
    const std::shared_ptr<MenuBit>& reserveMarker() const { return hiddenBit_; }

  private:
    void showReserve(bool shown);

    std::shared_ptr<Deck> deck_;
    std::vector<std::shared_ptr<Deck>> aces_;
    std::vector<std::shared_ptr<Stack>> foundations_;
    std::shared_ptr<MenuBit> hiddenBit_;

  protected:
    // The piles hang below the top row, sized by the piles on the table (two packs let one grow
    // to twice a suit's length); the top row's own width sets the least allowance.
    std::optional<PileFit> pileFit() const override;
};
