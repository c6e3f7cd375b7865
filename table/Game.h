// The model of one game on the table: its table layer, players and turns. Every move ends
// a turn that records the board-state string of the table, so undo and restart jump back
// in the turn list and re-deal the recorded board. Main thread only. The game owns its
// players and turns; they point back weakly. The table layer refers to its game weakly
// (the board view owns both), which is how any layer finds its game.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/Archive.h"

class VUZLayer;
class Bit;
class BitHolder;
class MenuBit;
class Game;
class Turn;

// Values kept under undeclared keys of a game or a player (the key-value fallbacks).
using ExtraValue = std::variant<std::int64_t, double, std::string>;
using ExtraValues = std::map<std::string, ExtraValue>;

// Score types answered by scoreType(): the character codes of 's' and '$'.
inline constexpr int kScoreTypePoints = 115;
inline constexpr int kScoreTypeCash = 36;

// The notification posted with the ended Turn as its object after every ended turn.
inline constexpr const char* kTurnCompleteNotification = "TurnComplete";

class Player : public std::enable_shared_from_this<Player>, public platform::Archivable {
  public:
    Player() = default;
    explicit Player(const std::shared_ptr<Game>& game);

    std::shared_ptr<Game> game() const { return game_.lock(); }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Position of this player (by identity) among the game's players; -1 when absent.
    int index() const;
    // The player after this one; the last player's next is the first.
    std::shared_ptr<Player> nextPlayer() const;
    // Friendly while this player is the game's current player.
    bool isFriendly() const;
    bool isUnfriendly() const { return !isFriendly(); }

    std::optional<ExtraValue> valueForKey(const std::string& key) const;
    // Null (nullopt) removes the key.
    void setValueForKey(const std::string& key, std::optional<ExtraValue> value);
    const ExtraValues& extraValues() const { return extraValues_; }

    std::string description() const;

    // Saved-game keys "game", "name", "extraValues".
    std::string archiveClassName() const override { return "Player"; }
    void encode(platform::ArchiveWriter& writer) const override;
    bool decode(platform::ArchiveReader& reader) override;

  private:
    friend class Game;
    std::weak_ptr<Game> game_;
    std::string name_;
    ExtraValues extraValues_;
};

class Turn : public std::enable_shared_from_this<Turn>, public platform::Archivable {
  public:
    enum Status : int { kOpen = 0, kEnded = 2, kFinished = 3 };

    // A turn for the player's move: score and board of the game's latest turn.
    static std::shared_ptr<Turn> withPlayer(const std::shared_ptr<Player>& player);
    // The start-of-game turn: finished, board from the game's initialStateString().
    static std::shared_ptr<Turn> startOfGame(const std::shared_ptr<Game>& game);

    std::shared_ptr<Game> game() const { return game_.lock(); }
    std::shared_ptr<Player> player() const { return player_.lock(); }
    int status() const { return status_; }
    // A non-zero status stamps the date with now; 0 clears the date and the move.
    void setStatus(int status);
    const std::optional<std::string>& move() const { return move_; }
    const std::string& boardState() const { return boardState_; }
    std::optional<double> date() const { return date_; }
    const std::optional<std::string>& comment() const { return comment_; }
    int score() const { return score_; }
    bool replaying() const { return replaying_; }

    // The board state becomes the game's current stateString() (not while replaying or
    // without a table).
    void captureBoardState();
    // Replaces the recorded board as given (a challenge's or a winnable deal's board).
    void overrideState(std::string boardState) {
        touch();
        boardState_ = std::move(boardState);
    }
    void undoScore(int score) {
        touch();
        score_ = score;
    }
    // Changes with every change of the turn, and differs from every other turn's: what a save packed
    // of it still holds while this stays the same.
    std::uint64_t revision() const { return revision_; }

    int turnNumber() const;
    bool isLatestTurn() const;
    std::shared_ptr<Turn> previousTurn() const;
    std::shared_ptr<Player> nextPlayer() const;
    std::string description() const;

    // Saved-game keys "game", "player", "status", "move", "boardState", "date", "comment", "score".
    std::string archiveClassName() const override { return "Turn"; }
    void encode(platform::ArchiveWriter& writer) const override;
    bool decode(platform::ArchiveReader& reader) override;
    // For the archive registry only.
    static std::shared_ptr<Turn> makeEmpty() { return std::shared_ptr<Turn>(new Turn()); }
    // For the game's packed turn list only: a turn of the game, then what the list recorded of it.
    static std::shared_ptr<Turn> makeForGame(const std::weak_ptr<Game>& game) {
        auto turn = makeEmpty();
        turn->game_ = game;
        return turn;
    }
    void setPlayerForArchive(const std::shared_ptr<Player>& player) {
        touch();
        player_ = player;
    }
    void restoreFromArchive(int status, std::optional<std::string> move, std::string boardState,
                            std::optional<double> date, std::optional<std::string> comment, int score) {
        touch();
        status_ = status;
        move_ = std::move(move);
        boardState_ = std::move(boardState);
        date_ = date;
        comment_ = std::move(comment);
        score_ = score;
    }

  private:
    friend class Game;
    Turn() = default;
    static std::uint64_t nextRevision() {
        static std::atomic<std::uint64_t> last{0};
        return ++last;
    }
    void touch() { revision_ = nextRevision(); }
    std::uint64_t revision_ = nextRevision();
    std::weak_ptr<Game> game_;
    std::weak_ptr<Player> player_;
    int status_ = kOpen;
    std::optional<std::string> move_;
    std::string boardState_;
    std::optional<double> date_;
    std::optional<std::string> comment_;
    int score_ = 0;
    bool replaying_ = false;
};

class Game : public std::enable_shared_from_this<Game>, public platform::Archivable {
  public:
    using Factory = std::function<std::shared_ptr<Game>()>;
    using PlayerObserver = std::function<void(const std::shared_ptr<Player>&)>;
    using Completion = std::function<void(bool finished)>;

    virtual ~Game();

    // Two-phase creation: construct, then init() (which must call setNumberOfPlayers()).
    template <class T>
    static std::shared_ptr<T> make() {
        auto game = std::make_shared<T>();
        game->init();
        return game;
    }
    virtual void init();

    // The class name the registry made this game under (empty for games made directly).
    const std::string& className() const { return className_; }
    void setClassName(std::string name) { className_ = std::move(name); }

    // ---- Life of a game ---------------------------------------------------------------------
    // initNewGameWithTable: the table, then the assertion that init set up players and turns.
    void initNewGameWithTable(const std::shared_ptr<VUZLayer>& table);
    // A game read from a saved game: table, board set-up, then the current turn's board.
    void setUpOldGameWithTable(const std::shared_ptr<VUZLayer>& table);
    // Resets the holder registry, puts the game on the table, sets up the board and centres it.
    void setTable(const std::shared_ptr<VUZLayer>& table);
    const std::shared_ptr<VUZLayer>& table() const { return table_; }
    void centerTable();

    // ---- Rule interface (permissive defaults; rule classes override) -------------------------
    virtual void setUpBoard();
    virtual bool canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src);
    virtual bool canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                  const std::shared_ptr<BitHolder>& dst);
    // Ends the turn.
    virtual void bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                const std::shared_ptr<BitHolder>& dst);
    virtual bool actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder);
    virtual bool clickedBit(const std::shared_ptr<Bit>& bit);
    virtual std::shared_ptr<Player> checkForWinner();
    // Game's version does nothing and never runs the completion.
    virtual void animateAndPlace(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                 const std::shared_ptr<BitHolder>& dst, Completion completion);
    virtual bool fromMenuClick(const std::shared_ptr<MenuBit>& menuBit);
    virtual void stopGame();
    virtual int chipsIn();
    virtual void spendMoney(int amount);
    virtual std::string initialStateString();
    virtual int scoreType() const { return kScoreTypePoints; }
    virtual bool insetRequired() const { return false; }
    // The board-state string; CardGame answers them, Game writes nothing and reads nothing.
    virtual std::string stateString();
    virtual void setStateString(const std::string& state);
    // Whether setStateString would lay the board without moving a card first (an undo to a turn
    // whose board cannot be laid is refused before anything moves); false with the reason in *why.
    virtual bool boardCanBeLaid(const std::string&, std::string*) { return true; }
    virtual void undoActionFinished();
    // Poker games (the table leaves their layout alone and the move search skips them).
    virtual bool isPokerGame() const { return false; }
    // The table layer has a new size: lays the running game out again on it, keeping every
    // piece and everything under way (a card on its way, a clock, pending steps). False when it
    // cannot, which for a game on the board is a programming error: the game then stays as it lies.
    virtual bool layOutTableAgain() { return false; }
    // The move search; Game has no moves. resultCode may be null.
    virtual std::vector<std::shared_ptr<Bit>> isThereAMove(int* resultCode);

    // ---- Players and turns ------------------------------------------------------------------
    // Who plays the turn opened after `latest` (a finished turn): by default the player after
    // latest's player. Games that choose the next player themselves (a poker table skipping
    // folded seats) override it; a null answer keeps the default.
    virtual std::shared_ptr<Player> playerForNextTurn(const std::shared_ptr<Turn>& latest);
    void setNumberOfPlayers(unsigned count);
    const std::vector<std::shared_ptr<Player>>& players() const { return players_; }
    void setPlayers(std::vector<std::shared_ptr<Player>> players) { players_ = std::move(players); }
    // At least 2 (poker games).
    int getNumberOfPlayers() const;
    void setUDIDList(std::vector<std::string> list) { udidList_ = std::move(list); }
    const std::vector<std::string>& udidList() const { return udidList_; }

    std::shared_ptr<Player> winner() const { return winner_.lock(); }
    void setWinner(const std::shared_ptr<Player>& winner);

    const std::vector<std::shared_ptr<Turn>>& turns() const { return turns_; }
    unsigned currentTurnNo() const { return currentTurnNo_; }
    // Undo and restart: jumps to turn n and re-deals its board (see Game.cpp).
    // Answers false when the jump was refused (a card in flight, a bad turn number).
    bool setCurrentTurnNo(unsigned n);
    std::shared_ptr<Turn> currentTurn() const;
    std::shared_ptr<Turn> latestTurn() const;
    std::shared_ptr<Player> currentPlayer() const;
    unsigned maxTurnNo() const { return turns_.empty() ? 0 : static_cast<unsigned>(turns_.size() - 1); }
    bool isLatestTurn() const { return !turns_.empty() && currentTurnNo_ == turns_.size() - 1; }
    // Keeps the start of the game and the latest turn (the one in play, made current) and drops
    // the turns between. For a table that plays round after round with no step back (hold'em, a
    // hand after another): it keeps one round's turns, not every round's. Nothing happens while
    // an earlier turn is current.
    void forgetFinishedTurns();

    // A rule class sends endTurn when a move of its own is complete. Overrides call Game's
    // endTurn first, then reset whatever they count per turn.
    virtual void endTurn();
    void confirmCurrentTurn();
    void incrementRealNumberOfTurns() { ++realNumberOfMoves_; }
    int realNumberOfMoves() const { return realNumberOfMoves_; }

    int score() const { return score_; }
    void setScore(int score) { score_ = score; }
    bool deckIsDead() const { return deckIsDead_; }
    void setDeckIsDead(bool dead) { deckIsDead_ = dead; }

    // ---- Observation ------------------------------------------------------------------------
    // Observers of currentPlayer are told whenever currentTurnNo changes (also when the player
    // stays the same); with initial, once at once. Answers an id for removeObserver().
    int observeCurrentPlayer(PlayerObserver observer, bool initial);
    int observeWinner(PlayerObserver observer);
    // Told after every change of the turn list (a turn added or the list cut).
    int observeTurns(std::function<void()> observer);
    void removeObserver(int id);

    // ---- Key-value fallbacks ----------------------------------------------------------------
    std::optional<ExtraValue> valueForKey(const std::string& key) const;
    void setValueForKey(const std::string& key, std::optional<ExtraValue> value);
    const ExtraValues& extraValues() const { return extraValues_; }

    std::string description() const;

    // ---- Saved game -------------------------------------------------------------------------
    // Recorded under the rule class's name; keys "players", "winner", "turns", "extraValues",
    // "realNumberOfMoves". The table, score and current turn are not archived: reading makes
    // the last turn current, and the table is dealt from its board state.
    std::string archiveClassName() const override { return className_; }
    void encode(platform::ArchiveWriter& writer) const override;
    // Refuses (false) an archive without players or turns, or with a turn of another game.
    bool decode(platform::ArchiveReader& reader) override;
    // The turns are written packed under "turnList": each board as its change from the board before
    // (some tens of bytes a move where a whole board is hundreds); games saved before read from
    // "turns". The reader rebuilds at most kMaxArchivedBoardBytes of board text in all.
    static constexpr size_t kMaxArchivedBoardBytes = size_t{64} << 20;
    // A save that must stay within what the reader accepts leaves out the oldest turns that undo
    // could reach, never the start and the deal (turns 0 and 1, so a restart still deals it) nor the
    // latest. 0 (the default) writes every turn.
    void setTurnsLeftOutOfArchive(size_t count) { turnsLeftOut_ = count; }
    // The turns the next archive leaves out (after the clamp above), and the board text it holds.
    size_t turnsLeftOutOfArchive() const;
    size_t archivedBoardBytes() const;

  protected:
    Game() = default;
    // Around the board set-up of setTable (after it, the board as the set-up dealt it).
    virtual void willSetUpBoard() {}
    virtual void didSetUpBoard() {}
    // After a fresh game's deal is on its table (initNewGameWithTable), and after every ended
    // turn: the board has changed. Nothing by default.
    virtual void boardWasDealt() {}
    // After a saved game's board is laid again (setUpOldGameWithTable): what the game keeps among
    // its own saved values besides its turns comes back. Nothing by default.
    virtual void didRestoreBoard() {}
    virtual void didEndTurn() {}
    std::shared_ptr<VUZLayer> table_;

  private:
    void startTurn();
    void notifyCurrentPlayer();
    void notifyTurns();

    std::string className_;
    std::vector<std::shared_ptr<Player>> players_;
    std::weak_ptr<Player> winner_;
    std::vector<std::shared_ptr<Turn>> turns_;
    unsigned currentTurnNo_ = 0;
    ExtraValues extraValues_;
    int score_ = 0;
    bool deckIsDead_ = false;
    std::vector<std::string> udidList_;
    int realNumberOfMoves_ = 0;
    size_t turnsLeftOut_ = 0;
    // What the last archive packed of each turn it wrote (GameArchive.cpp): a save after a move
    // packs again only the turns that changed since, not the whole game.
    struct PackedTurns {
        std::vector<std::pair<const Turn*, std::uint64_t>> turns;  // each turn and its revision
        std::vector<size_t> ends;                                  // where its record ends in bytes
        std::vector<std::int64_t> dates;                           // the date in force after it
        std::vector<std::uint8_t> bytes;                           // the records, one after another
        size_t leftOut = 0;
        std::vector<const Player*> players;  // players are written by their place among these
    };
    mutable PackedTurns packed_;

    struct Observer {
        int id;
        int kind;
        PlayerObserver player;
        std::function<void()> plain;
    };
    std::vector<Observer> observers_;
    int nextObserverId_ = 1;
};

// Rule classes by name (the game table's class names). Registration is explicit, by a call
// the application makes at start-up, never by static initialisers.
class GameRegistry {
  public:
    static void registerClass(const std::string& name, Game::Factory factory);
    template <class T>
    static void registerClass(const std::string& name) {
        registerClass(name, [] { return std::static_pointer_cast<Game>(Game::make<T>()); });
    }
    static bool hasClass(const std::string& name);
    // A new game of that class (init run), or null for an unknown name.
    static std::shared_ptr<Game> create(const std::string& name);
    static void reset();
};

// Registers "Player" and "Turn" with the archive registry (rule classes are registered there
// by GameRegistry::registerClass).
void RegisterTableArchiveClasses();
