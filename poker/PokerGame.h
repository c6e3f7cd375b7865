// The base of every poker game (the hold'em tables and Poker Solitaire): the table catalogue,
// seat limits, the seating maps between player numbers, positions and player ids, the
// attract-mode sound gate, and hand ranking (table category plus a rule-based analysis that
// finds the tie-breaks and marks the cards of the made hand). Depends on table/. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/CardGame.h"

class PlayingCard;

// What a poker game asks of the board controller. The board installs its own; until then the
// defaults answer (no stored seat count, never a public table).
class PokerHost {
  public:
    virtual ~PokerHost() = default;
    // The stored number of seats; 0 when none is stored.
    virtual int numberOfPlayers() const { return 0; }
    virtual bool publicTable() const { return false; }
    // A finished Poker Solitaire grid: the board records the score (statistics value 4, the
    // game's high score) and redraws its score label.
    virtual void pokerSolitaireScored(int /*score*/) {}
    // The stored high score of the running game (after pokerSolitaireScored).
    virtual int pokerSolitaireHighScore() const { return 0; }
    // A timed Poker Solitaire grid ran out of time: the board counts the game as one loss.
    virtual void loseGame() {}

    static PokerHost& get();
    // The caller keeps the host alive while installed; nullptr restores the defaults.
    static void install(PokerHost* host);
};

// Card index 0 to 51 of a two-character card text (rank, then suit; deuce..ace plus 13 x suit
// in the order hearts, diamonds, clubs, spades), -1 for a missing text or one starting "?".
// Unknown rank letters read as the deuce and unknown suit letters as hearts.
int ParseCardString(const char* text);
int ParseCardString(std::string_view text);

// One card as the hand analysis sees it.
struct PokerCardValue {
    int rank;  // poker rank 2 to 14
    int suit;  // 0 clubs, 1 diamonds, 2 hearts, 3 spades
};

// The result of one rule-based evaluation.
struct PokerHandResult {
    std::array<int, 6> rankings{};         // category, then up to five tie-break ranks
    std::array<unsigned char, 7> marks{};  // 1 for each card of the made hand, in input order
    bool wheelingAce = false;              // the hand holds a five-high straight
    int score = 0;                         // larger is better
};

// Ranks up to seven cards read in the given order (callers sort with SortForPokerEvaluation
// first when order should not matter). More than seven cards are refused: nullopt.
std::optional<PokerHandResult> AnalysePokerHand(const std::vector<PokerCardValue>& cards);

// Descending poker rank, equal ranks by suit (clubs first), so the order, and with it the
// tie-breaks and marks, is the same on every run.
void SortForPokerEvaluation(std::vector<PokerCardValue>& cards);
void SortForPokerEvaluation(std::vector<std::shared_ptr<PlayingCard>>& cards);

class PokerGame : public CardGame {
  public:
    static constexpr int kMaxSeats = 10;
    static constexpr int kNoSeat = -1;

    void init() override;
    bool isPokerGame() const override { return true; }

    // ---- Table catalogue (by table number) ------------------------------------------------
    static std::int64_t blindsForTable(int table);
    static std::int64_t buyInForTable(int table);
    static bool isNoLimitTable(int table);
    // 10 on a tablet, 8 otherwise.
    static int maxPlayers();
    static int minPlayers() { return 4; }

    int blinds() const { return blinds_; }
    void setBlinds(int table) { blinds_ = table; }
    // Only tables 0 to 7 are taken; any other number leaves the table as it is. The hold'em
    // table adds its banner and stores the choice (the board's dispatch calls it through here).
    virtual void changeBuyInTo(int table);

    // ---- Seats -----------------------------------------------------------------------------
    void orderPlayers();
    // kNoSeat for a value outside the seats (instead of reading outside the maps).
    int positionForPlayer(int player) const;
    int playerForPosition(int position) const;
    std::string UDIDForPlayer(int player) const;
    std::string UDIDForPosition(int position) const;
    int positionForUDID(const std::string& udid) const;
    // The player who gets the next turn.
    void theNextPlayer(const std::shared_ptr<Player>& player) { nextPlayer_ = player; }
    std::shared_ptr<Player> nextPlayer() const { return nextPlayer_.lock(); }

    // ---- Sound -----------------------------------------------------------------------------
    bool attractMode() const { return attractMode_; }
    void setAttractMode(bool on) { attractMode_ = on; }
    // Nothing in attract mode.
    void playSFX(const std::string& title, float delay);

    // ---- Hand ranking ----------------------------------------------------------------------
    // Fills rankings() and, when marks is given (at least seven bytes), the marks; answers the
    // score. Five to seven cards take the table's category.
    int evaluateHandForPlayer(const std::vector<std::shared_ptr<PlayingCard>>& cards, unsigned char* marks);
    // Category from the table evaluator; 0 unless five to seven cards.
    int fancyEvaluateHandForPlayer(const std::vector<std::shared_ptr<PlayingCard>>& cards) const;
    const std::array<int, 6>& rankings() const { return rankings_; }
    bool wheelingAce() const { return wheelingAce_; }

    // ---- Markers and hooks -----------------------------------------------------------------
    std::int64_t currentCallMarker() const { return currentCallMarker_; }
    std::int64_t currentRaiseMarker() const { return currentRaiseMarker_; }
    void setMarkers(std::int64_t call, std::int64_t raise) {
        currentCallMarker_ = call;
        currentRaiseMarker_ = raise;
    }

    bool canBitMoveFrom(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&) override {
        return false;
    }
    bool canBitMoveFromTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&,
                          const std::shared_ptr<BitHolder>&) override {
        return false;
    }
    bool clickedBit(const std::shared_ptr<Bit>&) override { return false; }
    virtual bool actionIsVisible(int) { return false; }
    virtual bool ableToRedeal() { return false; }
    virtual bool playerIsPlaying(const std::string&) { return false; }
    virtual std::int64_t bigBlind() { return 0; }
    virtual int activePlayerCount(int) { return 0; }
    virtual void showPotLabel() {}
    virtual void hidePotLabel() {}
    virtual void menuAction(int) {}
    virtual void hoverToMenuBit(int) {}
    virtual void resetHand() {}
    virtual void showBanner(const std::string&) {}
    virtual void hideBanner() {}
    virtual void pokerSolitaireWin() {}

  protected:
    PokerGame() = default;

  private:
    std::array<int, 6> rankings_{};
    int blinds_ = 0;
    bool attractMode_ = false;
    std::weak_ptr<Player> nextPlayer_;
    bool wheelingAce_ = false;
    std::array<int, kMaxSeats> pid_{};
    std::array<int, kMaxSeats> rip_{};
    std::int64_t currentCallMarker_ = 0;
    std::int64_t currentRaiseMarker_ = 0;
};
