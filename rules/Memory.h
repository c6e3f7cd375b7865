// Memory: 52 face-down cards, each shown as the diamond of its rank; taps turn cards up two
// at a time, and half a second after a pair is complete two equal ranks fly to the stock
// (+500) while two different ones turn back (-10). Pair checks run one at a time: a check
// that comes due while the previous pair is still flying waits for it. Built on SolitaireGame.
#pragma once

#include <array>
#include <memory>

#include "rules/SolitaireGame.h"

class Memory : public SolitaireGame {
  public:
    static constexpr double kCheckDelay = 0.5;

    bool canStillRedeal() override { return false; }
    bool gameCanAutoMove() override { return false; }
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>&) override { return false; }
    void undoActionFinished() override {}

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&,
                          const std::shared_ptr<BitHolder>&) override {
        return false;
    }
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    std::shared_ptr<Player> checkForWinner() override;
    std::vector<std::shared_ptr<Bit>> isThereAMove(int* resultCode) override;

    // Checks the next recorded pair (scheduled half a second after its second tap).
    void checkBoard();

    int taps() const { return himarker_; }
    int checkedTaps() const { return lowmarker_; }
    bool checking() const { return checking_; }
    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<Deck>& place(int i) const { return gaps_[static_cast<size_t>(i)]; }

  protected:
    // The stock hides where it meets the grid's last row (a board on its side).
    Deck* stockShownByLayout() const override { return deck_.get(); }

  private:
    void pairDone();

    std::shared_ptr<Deck> deck_;
    std::array<std::shared_ptr<Deck>, 52> gaps_{};
    std::array<int, 256> index_{};
    int himarker_ = 0;
    int lowmarker_ = 0;
    bool checking_ = false;  // a pair is being checked or flying to the stock
    int checksDue_ = 0;      // scheduled checks that came due while another was running
};
