// Clock Patience and German Clock, laid out as a clock face: rank piles ace to queen around
// the clock (the ace at one o'clock), kings in the middle. Clock Patience plays the turned-up
// card to its rank and turns up the pile standing at that hour; German Clock turns a stock
// onto a waste and fills the rank piles suit by suit in alternating colours. The clock-face
// positions are shared with Grandfather's Clock. Built on SolitaireGame.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "rules/SolitaireGame.h"

// Where hour slot i (rank i + 1) stands on a clock face of radii (rx, ry) about the centre,
// y growing downward; also its step k, so that rotations read 180 - 30 k.
platform::Point ClockFacePoint(int slot, platform::Point centre, double rx, double ry, int* step = nullptr);
// Turns a holder about its centre ("transform.rotation").
void RotateHolder(const std::shared_ptr<BitHolder>& holder, double degrees);
// The lowest y of the table that a clock face may reach: the board's height less the part of the
// menu bar lying over its foot (nothing while a phone on its side keeps its bar at the top).
double ClockFaceFloor();
// The least radius of a ring of twelve piles, each turned along its radius, at which neighbouring
// piles of cards w x h stay apart (with a point or two to spare for rounding).
double ClockRingRadius(double w, double h);
// The empty rank-pile images, indexed by rank - 1.
extern const char* const ClockRankImages[13];

class ClockGame : public SolitaireGame {
  public:
    bool insetRequired() const override { return true; }
    bool gameCanAutoMove() override { return false; }
    bool canStillRedeal() override { return false; }
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>&) override { return false; }
    void undoActionFinished() override {}

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    // The tag-based score, then 100 points for every move.
    void scoreMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;

    // Clock Patience: the centre stock; German Clock: the stock.
    const std::shared_ptr<Deck>& stock() const { return deck_; }
    // Clock Patience: the king pile; German Clock: the waste.
    const std::shared_ptr<Deck>& sink() const { return sink_; }
    // Clock Patience: the twelve outer piles; German Clock: the thirteen rank piles.
    const std::vector<std::shared_ptr<Deck>>& piles() const { return foundations_; }
    // Clock Patience: the twelve rank piles, ace to queen.
    const std::vector<std::shared_ptr<Deck>>& rankPiles() const { return destination_; }

  protected:
    bool isGermanClock() const;
    // Cards from the centre take the unit from the longer side of the table.
    Layout beginClockLayout(double unit);

    std::shared_ptr<Deck> deck_;
    std::shared_ptr<Deck> sink_;
    std::vector<std::shared_ptr<Deck>> foundations_;
    std::vector<std::shared_ptr<Deck>> destination_;
};

class GermanClock : public ClockGame {
  public:
    bool canStillRedeal() override;
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) override;
    void undoActionFinished() override;

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    std::shared_ptr<Player> checkForWinner() override;

    // The suit that must be played next (0 clubs ... 3 spades), or -1 for any.
    int currentSuit() const { return currentRank_; }

  private:
    // The card turned from the stock onto the waste after a move or by a tap; `then` runs
    // once it lies on the waste (also when the flight was cut short or refused).
    void dealToWaste(std::function<void()> then);

    int currentRank_ = -1;
};
