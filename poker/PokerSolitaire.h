// Poker Solitaire: the cards of one shuffled deck are placed one at a time on a 5 by 5 grid;
// a full grid scores each row and column as a poker hand. Six variants (plain, 60 and 120
// second clocks, Switcheroo, Connected, Freecell) are marker subclasses registered by class
// name for games 74 to 79. Depends on table/ and PokerGame. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "poker/PokerGame.h"

class Deck;
class MenuBit;

class PokerSolitaire : public PokerGame {
  public:
    enum class Variant { None, Sixty, OneTwenty, Switcheroo, Connected, Freecell };
    static constexpr int kGridSlots = 25;

    PokerSolitaire() = default;
    virtual Variant variant() const { return Variant::None; }

    void init() override;
    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    bool actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) override;
    std::shared_ptr<Player> checkForWinner() override;
    void timerFinished() override;
    void undoActionFinished() override;
    void scoreMovedFromTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&,
                          const std::shared_ptr<BitHolder>&) override {}
    bool canStillRedeal() override { return false; }
    // The 60 and 120 second grids.
    bool isTimed() const override { return variant() == Variant::Sixty || variant() == Variant::OneTwenty; }
    bool gameStacksAlternateColors() override { return false; }
    // Pause or resume the clock; grid cards turn face down while paused.
    void toggleTimer() override;
    void pokerSolitaireWin() override;
    void menuAction(int tag) override;

    bool hasCardAtXY(int row, int column) const;
    bool gameOver() const { return gameOver_; }
    const std::shared_ptr<Deck>& stock() const { return deck_; }
    const std::shared_ptr<Deck>& waste() const { return sink_; }
    const std::shared_ptr<Deck>& slot(int index) const {
        return foundations_[static_cast<std::size_t>(index)];
    }
    const std::vector<std::shared_ptr<Deck>>& cells() const { return cells_; }

    // Points and label of a row or column by hand category.
    static int pointsForCategory(int category);
    static const char* nameOfCategory(int category);

    // The score of a grid: each of the five rows, then columns, ranked; cards given in
    // row-major order (an absent card ends its line).
    struct GridScore {
        int score = 0;
        std::array<int, 10> counts{};
        std::array<int, 10> totals{};
    };
    static GridScore scoreGrid(const std::array<std::optional<PokerCardValue>, kGridSlots>& grid);
    const GridScore& lastScore() const { return lastScore_; }

    // One bar of the final score display: a result bar (tag 3000 + category), the score and
    // high-score bars (tag 11) and the help bar, with their texts (left and right aligned).
    struct ResultBar {
        int tag = 0;
        double x = 0, y = 0;
        std::string left, right, centre;
        double scale = 1;  // of the 310 x 28 bar, on a board too small for them all at full size
    };
    // The bars for a score on a table of width W and height H with board height T: the result
    // bars, the final and high score and the help bar, in that order, clear of the grid's cards
    // and of the menu bars.
    static std::vector<ResultBar> layoutResultBars(const GridScore& score, int highScore, double W, double H,
                                                   double T);
    const std::vector<ResultBar>& resultBars() const { return resultBars_; }
    // The "Touch scores to highlight hands!" bar once the score is shown; hidden by a highlight.
    const std::shared_ptr<MenuBit>& touchHelp() const { return touchHelp_; }

  protected:
    // A finished grid's result bars take their places on the new table.
    void didLayOutTableAgain(const CardGame& twin) override;

  private:
    bool isGridSlot(const std::shared_ptr<BitHolder>& holder) const;
    bool isCell(const std::shared_ptr<BitHolder>& holder) const;
    int slotIndex(const std::shared_ptr<BitHolder>& holder) const;
    bool gridIsEmpty() const;
    void dealToWaste();
    void resumeIfPaused();
    // The result bars of lastScore_ on this table (the stock, waste and cells hidden); `wiggle`:
    // the final score swells to draw the eye, as when the grid is scored.
    void showResultBars(bool wiggle);
    // Scores the full grid (the board's score and high score too) and shows its result bars.
    void scoreGridAndShow(bool wiggle);
    // The highlight of a touched result bar from the grid line `line` on (rows, then columns).
    void highlightFrom(int category, int line);

    std::shared_ptr<Deck> deck_;
    std::shared_ptr<Deck> sink_;
    std::array<std::shared_ptr<Deck>, kGridSlots> foundations_;
    std::vector<std::shared_ptr<Deck>> cells_;
    bool gameOver_ = false;
    // Over because the clock ran out: a loss, with no winner and no score.
    bool lostOnTime_ = false;
    bool highlighting_ = false;
    GridScore lastScore_;
    std::vector<ResultBar> resultBars_;
    // The bars' layers, one for each of resultBars_ (null where none could be made), and the high
    // score they show.
    std::vector<std::shared_ptr<MenuBit>> resultBarLayers_;
    int shownHighScore_ = 0;
    std::shared_ptr<MenuBit> touchHelp_;
};

class PokerSolitaireNone : public PokerSolitaire {};
class PokerSolitaire60 : public PokerSolitaire {
  public:
    Variant variant() const override { return Variant::Sixty; }
};
class PokerSolitaire120 : public PokerSolitaire {
  public:
    Variant variant() const override { return Variant::OneTwenty; }
};
class PokerSolitaireSwitcheroo : public PokerSolitaire {
  public:
    Variant variant() const override { return Variant::Switcheroo; }
};
class PokerSolitaireConnected : public PokerSolitaire {
  public:
    Variant variant() const override { return Variant::Connected; }
};
class PokerSolitaireFreecell : public PokerSolitaire {
  public:
    Variant variant() const override { return Variant::Freecell; }
};

// Registers the six variants with the game registry under their class names.
void RegisterPokerSolitaireGames();
