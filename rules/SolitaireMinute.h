// The timed level games: Solitaire Minute (60 s), Solitaire Minute Two (120 s) and the level
// game. Pieces read from a level file are played Golf fashion onto discard piles, key cards
// open locked piles, a wild card waits from level 15 on, and a paused countdown clock starts
// with the first move. Built on SolitaireGame and LevelFile; the board controller's level
// store is reached through LevelServices. Main thread only; the clock runs on the main loop.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "rules/LevelFile.h"
#include "rules/SolitaireGame.h"

// What the level games use of the board controller: its remembered level and the loss.
// The board controller installs the real one; the default keeps the level in memory.
class LevelServices {
  public:
    virtual ~LevelServices() = default;
    // Never 0: the default starts at level 1.
    virtual int onLevel();
    virtual void resetGameToLevel(int level);
    virtual void loseGame() {}

    static LevelServices& get();
    // install(nullptr) restores the default (whose level returns to 1); the caller keeps the
    // object alive while installed.
    static void install(LevelServices* services);

  private:
    int level_ = 1;
};

class SolitaireMinute : public SolitaireGame {
  public:
    static constexpr int kMaxLevel = 29;
    static constexpr int kMaxPieces = LevelFile::kMaxPieces;

    ~SolitaireMinute() override;
    bool canStillRedeal() override { return false; }
    bool isTimed() const override { return true; }
    bool allowTurnAroundCorner() const { return true; }
    int multiplier() override { return multiply_; }

    void setUpBoard() override;
    bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) override;
    bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                        const std::shared_ptr<BitHolder>& dst) override;
    void scoreMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) override;
    bool clickedBit(const std::shared_ptr<Bit>& bit) override;
    std::shared_ptr<Player> checkForWinner() override;
    void undoActionFinished() override;
    std::vector<std::shared_ptr<Bit>> isThereAMove(int* resultCode) override;
    void timerFinished() override;
    // CardGame's tick, then once a second the clock's sounds and the dead-end test.
    void timerTick() override;
    // Every ended turn resets the idle count.
    void endTurn() override;
    // The process-wide tick count restarts at 0 (tests).
    static void resetClockTicks();

    // The idle-hint tick the board controller sends once a second.
    void secondTimer();
    void startCountdownFrom(int seconds);
    void setupAttack();
    void unlockKey();
    void checkForEndGame();
    void doubleCheckEndGame();

    int timeSinceLastMove() const { return timeSinceLastMove_; }
    void setTimeSinceLastMove(int seconds) { timeSinceLastMove_ = seconds; }
    int streak() const { return multiply_; }
    int numSinks() const { return numSinks_; }
    bool gameOver() const { return gameOver_; }
    bool levelLoaded() const { return levelLoaded_; }
    int onLevel() const { return onLevel_; }
    int playedWild() const { return playedWild_; }
    int numCards() const { return numCards_; }
    const std::shared_ptr<Deck>& stock() const { return deck_; }
    // Null for pile 3 on a level with three piles.
    const std::shared_ptr<Deck>& sink(int i) const { return sink_[static_cast<size_t>(i)]; }
    const std::shared_ptr<Deck>& wildCardHolder() const { return wildCard_; }
    const std::shared_ptr<Deck>& piece(int i) const { return pyramid_[static_cast<size_t>(i)]; }
    const std::vector<int>& keyHighs() const { return keyHighs_; }
    const std::vector<int>& keyDowns() const { return keyDowns_; }

  protected:
    // The twin lays out the level this table shows, whatever level the store has moved on to.
    void prepareLayoutTwin(CardGame& twin) const override;
    // The cards thrown at a loss lie where the throw sent them on the new table.
    void didLayOutTableAgain(const CardGame& twin) override;
    // The clock's digits pulse gently.
    double digitPulseScale() const override { return 1.1; }
    // Pieces by number (the frames of turned pieces are their bounding boxes).
    void addPieceAtPosition(int index, bool rotate, double x, double y);

  private:
    bool isOpenSink(const std::shared_ptr<BitHolder>& holder) const;
    bool fitsPile(const PlayingCard& card, const std::shared_ptr<Deck>& pile) const;
    platform::Rect pieceFrame(int index) const;
    void startClockIfPaused();
    void hideHolders();
    // Lays each thrown card at its landing place on this table, at this table's card size.
    void layThrownCards();

    std::shared_ptr<Deck> deck_;
    std::array<std::shared_ptr<Deck>, 4> sink_{};
    std::array<std::shared_ptr<Deck>, kMaxPieces> pyramid_{};
    std::array<bool, kMaxPieces> rotated_{};
    std::shared_ptr<Deck> wildCard_;
    std::vector<int> keyHighs_, keyDowns_;
    int numSinks_ = 1;
    int multiply_ = 1;
    bool gameOver_ = false;
    bool won_ = false;
    bool levelLoaded_ = false;
    bool extraKeys_ = false;
    bool lowerKeys_ = false;
    int timeSinceLastMove_ = 0;
    int onStar_ = 0;
    int numCards_ = 0;
    int playedWild_ = 0;
    int onLevel_ = 1;
    // The level this table was set up for (0 before its set-up: the level store decides).
    int layoutLevel_ = 0;
    // The cards thrown off the table at a loss on time: where each lands, as a share of the
    // table's width and height (so any table size places it), and how it is turned. A thrown card
    // is a copy; its serial's card stays in its hidden piece.
    struct ThrownCard {
        int serial = 0;
        double across = 0, down = 0, angle = 0;
        std::shared_ptr<platform::Layer> layer;
    };
    std::vector<ThrownCard> thrown_;
    // Lost on time: the holders stay hidden under the thrown cards, whatever board a later
    // restore lays in them, so no card shows twice.
    bool lost_ = false;
};

class SolitaireMinuteTwo : public SolitaireMinute {};
class SolitaireMinuteProgression : public SolitaireMinute {};
