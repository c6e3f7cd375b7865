/*
 * Runs a game as a history of turns. The history opens with a finished turn that has no player;
 * startTurn appends an open turn once the latest is finished, and endTurn closes the current one,
 * opens the next, looks for a winner and tells the observers. setCurrentTurnNo either steps onto a
 * turn just added or jumps, which lays that turn's saved board and cuts the later turns. Players
 * and turns hold their game weakly and answer with -1, null or false once it is gone. setTable
 * builds and centres the board before a saved state is laid on it, and GameRegistry makes rule
 * classes by name for new games and for the archive.
 */
#include "table/Game.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Assert.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "table/Bit.h"
#include "table/BitHolder.h"
#include "table/CardGame.h"
#include "table/TableServices.h"
#include "table/VUZLayer.h"

namespace {
enum ObserverKind { kCurrentPlayerObserver, kWinnerObserver, kTurnsObserver };

// Built on first use, so classes can be registered at any time, even during static initialisation.
std::map<std::string, Game::Factory>& gameClasses() {
    static std::map<std::string, Game::Factory> classes;
    return classes;
}

// The format must take exactly two strings. Anything past 511 characters is cut off.
std::string format(const char* fmt, const std::string& a, const std::string& b) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, fmt, a.c_str(), b.c_str());
    return buffer;
}
}  // namespace

// ---- Player ---------------------------------------------------------------------------------

Player::Player(const std::shared_ptr<Game>& game) : game_(game) {}

// Found by identity, not by name. The result is -1 when the game is gone or the player is not in
// its list.
int Player::index() const {
    auto game = game_.lock();
    if (!game)
        return -1;
    const auto& players = game->players();
    for (size_t i = 0; i < players.size(); ++i)
        if (players[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

std::shared_ptr<Player> Player::nextPlayer() const {
    auto game = game_.lock();
    if (!game || game->players().empty())
        return nullptr;
    const auto& players = game->players();
    int i = index();
    // Wraps round the table: with three players, index 2 leads to 3 % 3 = 0. A player missing from
    // the list has index -1 and so leads to the first player.
    return players[static_cast<size_t>(i + 1) % players.size()];
}

// Friendly means no more than that it is this player's turn.
bool Player::isFriendly() const {
    auto game = game_.lock();
    return game && game->currentPlayer().get() == this;
}

std::optional<ExtraValue> Player::valueForKey(const std::string& key) const {
    auto it = extraValues_.find(key);
    if (it == extraValues_.end())
        return std::nullopt;
    return it->second;
}

// Passing no value removes the key, so valueForKey then finds nothing. Game keeps its own extra
// values by the same rule.
void Player::setValueForKey(const std::string& key, std::optional<ExtraValue> value) {
    if (value)
        extraValues_[key] = std::move(*value);
    else
        extraValues_.erase(key);
}

std::string Player::description() const {
    return format("%s[%s]", "Player", name_);
}

// ---- Turn -----------------------------------------------------------------------------------

std::shared_ptr<Turn> Turn::withPlayer(const std::shared_ptr<Player>& player) {
    VELMORA_ASSERT(player != nullptr, "Invalid parameter not satisfying: %s", "player!=nil");
    if (!player)
        return nullptr;
    auto turn = std::shared_ptr<Turn>(new Turn());
    auto game = player->game();
    turn->game_ = game;
    turn->player_ = player;
    turn->status_ = kOpen;
    // The new turn is not in the history yet, so the latest turn is the one before it. Its board
    // is a starting value that captureBoardState replaces when there is a table; the score is kept
    // so that a jump back can restore it.
    if (game) {
        turn->score_ = game->score();
        if (auto latest = game->latestTurn())
            turn->boardState_ = latest->boardState();
    }
    return turn;
}

// Makes entry 0 of the history. It is finished from the start because startTurn refuses to follow
// an unfinished turn, and it has no player, which makes Turn::nextPlayer pick the first one.
std::shared_ptr<Turn> Turn::startOfGame(const std::shared_ptr<Game>& game) {
    VELMORA_ASSERT(game != nullptr, "Invalid parameter not satisfying: %s", "game!=nil");
    if (!game)
        return nullptr;
    auto turn = std::shared_ptr<Turn>(new Turn());
    turn->game_ = game;
    turn->status_ = kFinished;
    turn->boardState_ = game->initialStateString();
    turn->date_ = platform::RunLoop::main().wallTime();
    turn->score_ = game->score();
    return turn;
}

void Turn::setStatus(int status) {
    touch();
    status_ = status;
    // Any status but 0 stamps the time of the change; going back to 0 clears the date and the
    // recorded move, as the turn is to be played again.
    if (status != 0) {
        date_ = platform::RunLoop::main().wallTime();
    } else {
        date_.reset();
        move_.reset();
    }
}

// Leaves the board as it is while the turn is replaying, and for a game without a table, where
// there is no layout to read.
void Turn::captureBoardState() {
    if (replaying_)
        return;
    auto game = game_.lock();
    if (!game || !game->table())
        return;
    touch();
    boardState_ = game->stateString();
}

// The number is the turn's place in the history, looked up each time because jumps and
// forgetFinishedTurns shift or drop entries. A turn that has been cut gets -1.
int Turn::turnNumber() const {
    auto game = game_.lock();
    if (!game)
        return -1;
    const auto& turns = game->turns();
    for (size_t i = 0; i < turns.size(); ++i)
        if (turns[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

bool Turn::isLatestTurn() const {
    auto game = game_.lock();
    return game && !game->turns().empty() && game->turns().back().get() == this;
}

std::shared_ptr<Turn> Turn::previousTurn() const {
    auto game = game_.lock();
    int n = turnNumber();
    // Covers both the opening turn, which has nothing before it, and a turn that is no longer in
    // the history.
    if (!game || n <= 0)
        return nullptr;
    return game->turns()[static_cast<size_t>(n - 1)];
}

// A turn without a player, such as the opening one, passes to the first player of the game.
std::shared_ptr<Player> Turn::nextPlayer() const {
    if (auto player = player_.lock())
        return player->nextPlayer();
    auto game = game_.lock();
    if (!game || game->players().empty())
        return nullptr;
    return game->players().front();
}

std::string Turn::description() const {
    auto game = game_.lock();
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "Turn[%s, #%i, %s]", game ? game->className().c_str() : "(null)",
                  turnNumber(), move_ ? move_->c_str() : "(null)");
    return buffer;
}

// ---- Game -----------------------------------------------------------------------------------

Game::~Game() = default;

void Game::init() {
    deckIsDead_ = false;
}

void Game::initNewGameWithTable(const std::shared_ptr<VUZLayer>& table) {
    setTable(table);
    if (table)
        boardWasDealt();
    // Players and opening turns are made by setNumberOfPlayers, which a rule class must have
    // called by this point.
    VELMORA_ASSERT(!players_.empty() && !turns_.empty(), "%s failed to set numberOfPlayers",
                   description().c_str());
}

// The board is first dealt as for a new game, so that all holders and cards exist, and then
// rearranged to match the current turn.
void Game::setUpOldGameWithTable(const std::shared_ptr<VUZLayer>& table) {
    setTable(table);
    if (auto turn = currentTurn()) {
        // A saved turn's board holds every card of the table: one that leaves a card out (only a
        // damaged file) is refused as one naming a card the table lacks, before a card moves.
        std::string why;
        if (boardCanBeLaid(turn->boardState(), &why)) {
            setStateString(turn->boardState());
        } else {
            platform::logLine("table", "the saved board cannot be laid: %s", why.c_str());
            // The freshly set up board stays on the table, and the flag records that it is not the
            // saved one.
            setRestoredBoardInvalid(true);
        }
    }
    if (table)
        didRestoreBoard();
    VELMORA_ASSERT(!players_.empty() && !turns_.empty(), "%s failed to set numberOfPlayers",
                   description().c_str());
}

// The order matters: the holder numbering is reset before setUpBoard makes new holders, and
// centerTable then walks them by number. Without a table the game runs on its turns alone and no
// board is built.
void Game::setTable(const std::shared_ptr<VUZLayer>& table) {
    table_ = table;
    if (!table)
        return;
    BitHolder::resetForNewUndos();
    table->setGame(weak_from_this());
    willSetUpBoard();
    setUpBoard();
    centerTable();
    didSetUpBoard();
}

void Game::setUpBoard() {
    VELMORA_ASSERT(false, "%s forgot to implement -setUpBoard", description().c_str());
}

bool Game::canBitMoveFrom(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&) {
    return true;
}

bool Game::canBitMoveFromTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&,
                            const std::shared_ptr<BitHolder>&) {
    return true;
}

// By default a single move is a whole turn.
void Game::bitMovedFromTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&,
                          const std::shared_ptr<BitHolder>&) {
    endTurn();
}

bool Game::actionForEmptyHolder(const std::shared_ptr<BitHolder>&) {
    return false;
}
bool Game::clickedBit(const std::shared_ptr<Bit>&) {
    return true;
}
std::shared_ptr<Player> Game::checkForWinner() {
    return nullptr;
}
void Game::animateAndPlace(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&,
                           const std::shared_ptr<BitHolder>&, Completion) {}
bool Game::fromMenuClick(const std::shared_ptr<MenuBit>&) {
    return false;
}
void Game::stopGame() {}
int Game::chipsIn() {
    return 0;
}
void Game::spendMoney(int) {}
std::string Game::initialStateString() {
    return "";
}
std::string Game::stateString() {
    return "";
}
void Game::setStateString(const std::string&) {}
void Game::undoActionFinished() {}
std::vector<std::shared_ptr<Bit>> Game::isThereAMove(int* resultCode) {
    if (resultCode)
        *resultCode = 0;
    return {};
}

// Starts the game over: new players, no winner and a history of two turns, the opening one and the
// first player's open one. It uses shared_from_this, so the game must already be owned by a shared
// pointer.
void Game::setNumberOfPlayers(unsigned count) {
    std::vector<std::shared_ptr<Player>> players;
    auto self = shared_from_this();
    for (unsigned i = 1; i <= count; ++i) {
        auto player = std::make_shared<Player>(self);
        player->setName("Player " + std::to_string(i));
        players.push_back(player);
    }
    // The players must be in place before startTurn, which asks the opening turn for the first of
    // them.
    players_ = std::move(players);
    setWinner(nullptr);
    realNumberOfMoves_ = 0;
    turns_.clear();
    turns_.push_back(Turn::startOfGame(self));
    notifyTurns();
    startTurn();
}

// Never reports fewer than two, so a game with one player or none also gives 2.
int Game::getNumberOfPlayers() const {
    return std::max(2, static_cast<int>(players_.size()));
}

void Game::setWinner(const std::shared_ptr<Player>& winner) {
    winner_ = winner;
    // Goes through a copy, so an observer may add or remove observers while it is called. One
    // removed during the round is still called in that round.
    for (auto& o : std::vector<Observer>(observers_))
        if (o.kind == kWinnerObserver)
            o.player(winner);
}

// Null while the number lies outside the history, as before the first turns are made.
std::shared_ptr<Turn> Game::currentTurn() const {
    return currentTurnNo_ < turns_.size() ? turns_[currentTurnNo_] : nullptr;
}

std::shared_ptr<Turn> Game::latestTurn() const {
    return turns_.empty() ? nullptr : turns_.back();
}

std::shared_ptr<Player> Game::currentPlayer() const {
    auto turn = currentTurn();
    return turn ? turn->player() : nullptr;
}

std::shared_ptr<Player> Game::playerForNextTurn(const std::shared_ptr<Turn>& latest) {
    return latest ? latest->nextPlayer() : nullptr;
}

// Needs a finished latest turn, so at most one open turn is ever appended at a time.
void Game::startTurn() {
    auto latest = latestTurn();
    VELMORA_ASSERT(latest && latest->status() == Turn::kFinished,
                   "Can't _startTurn till previous turn is finished");
    if (!latest || latest->status() != Turn::kFinished)
        return;
    auto next = playerForNextTurn(latest);
    // A rule class may answer null to leave the choice to the usual order round the table.
    if (!next)
        next = latest->nextPlayer();
    auto turn = Turn::withPlayer(next);
    if (!turn)
        return;
    // The turn has to be in the history before it can become current. Observers told here still
    // find the previous turn as the current one.
    turns_.push_back(turn);
    notifyTurns();
    setCurrentTurnNo(static_cast<unsigned>(turns_.size() - 1));
}

// Returns false when the change is refused, and then nothing has been altered. Asking for the turn
// that is already current succeeds without notifying anyone.
bool Game::setCurrentTurnNo(unsigned n) {
    VELMORA_ASSERT(n <= maxTurnNo(), "Invalid parameter not satisfying: %s", "turnNo<=self.maxTurnNo");
    if (n > maxTurnNo())
        return false;
    if (n == currentTurnNo_)
        return true;
    // Without a table only the number moves: no board is laid and no later turn is cut.
    if (!table_) {
        currentTurnNo_ = n;
        notifyCurrentPlayer();
        return true;
    }
    unsigned old = currentTurnNo_;
    auto target = turns_[n];
    // The usual case from startTurn: with turn 4 current and 5 just appended, the table already
    // shows the right layout and needs no laying.
    bool stepForward = n == old + 1;
    std::string board;
    if (!stepForward) {
        // A jump re-deals the table; a card in flight would land on a table it no longer
        // belongs to, so the jump waits until the flight is over.
        if (cardMoveAnimating()) {
            platform::logLine("table", "turn change to #%u refused while a card is flying", n);
            return false;
        }
        // A turn that has been played carries its own board. An open one falls back on the board
        // of the turn before it.
        if (target->status() != Turn::kOpen) {
            board = target->boardState();
        } else if (auto previous = target->previousTurn()) {
            board = previous->boardState();
        }
        VELMORA_ASSERT(!board.empty(), "empty boardState at turn #%i", static_cast<int>(n));
        if (board.empty())
            return false;
        // Only a damaged saved game reaches a board the table cannot lay: refused before anything
        // moves, so no card leaves the table and no save makes that for good.
        std::string why;
        if (!boardCanBeLaid(board, &why)) {
            platform::logLine("table", "turn change to #%u refused: its board cannot be laid (%s)", n,
                              why.c_str());
            return false;
        }
    }
    currentTurnNo_ = n;
    notifyCurrentPlayer();
    if (stepForward) {
        // Replaces the board copied from the previous turn with the layout now on the table, which
        // is what a later jump to this turn lays out.
        target->captureBoardState();
        return true;
    }
    // Cards must appear in their restored places at once instead of flying there. The move count
    // is set back to the turn number, and the score to the one the turn was opened with.
    SuspendImplicitAnimations();
    realNumberOfMoves_ = static_cast<int>(n);
    setStateString(board);
    score_ = target->score();
    ResumeImplicitAnimations();
    // Cut everything after the target, however far back the jump goes, so no stale turn of
    // an undone branch stays in the history.
    if (n == 1) {
        turns_ = {turns_.front(), target};
    } else {
        // Keeps turns 0 to n: a jump from 7 to 4 leaves five entries.
        turns_.resize(n + 1);
    }
    notifyTurns();
    // With the later turns gone the target is both current and latest, so endTurn accepts it again
    // once it is open.
    target->setStatus(Turn::kOpen);
    target->captureBoardState();
    return true;
}

// Keeps the opening turn and the latest one, so ten turns shrink to two and turn 9 becomes turn 1.
// Refused while an earlier turn is current, as that turn would be dropped.
void Game::forgetFinishedTurns() {
    if (turns_.size() <= 2 || !isLatestTurn())
        return;
    turns_ = {turns_.front(), turns_.back()};
    currentTurnNo_ = 1;
    notifyTurns();
    notifyCurrentPlayer();
}

// Ignored unless the current turn is also the latest and is not being replayed, so that moves made
// while showing history add no turns.
void Game::endTurn() {
    auto turn = currentTurn();
    if (!turn || turn != latestTurn() || turn->replaying())
        return;
    turn->setStatus(Turn::kEnded);
    incrementRealNumberOfTurns();
    confirmCurrentTurn();
    // Checked after confirmCurrentTurn, so the next turn is normally open already and
    // currentPlayer is the player who follows the one that just moved.
    if (auto winner = checkForWinner())
        setWinner(winner);
    // The object is the ended turn; user info "turn" keeps it alive for observers that store it.
    platform::NotificationCenter::defaultCenter().post(kTurnCompleteNotification, turn.get(),
                                                       {{"turn", std::any(turn)}});
    didEndTurn();
}

// Ended and finished are separate steps, and startTurn insists on the second. Once a winner is set
// no further turn is opened.
void Game::confirmCurrentTurn() {
    auto turn = currentTurn();
    if (turn && turn->status() == Turn::kEnded)
        turn->setStatus(Turn::kFinished);
    if (!winner())
        startTurn();
}

int Game::observeCurrentPlayer(PlayerObserver observer, bool initial) {
    int id = nextObserverId_++;
    // Called before the observer is stored, while the function is still there to call; the push
    // below moves it away.
    if (initial)
        observer(currentPlayer());
    observers_.push_back({id, kCurrentPlayerObserver, std::move(observer), {}});
    return id;
}

int Game::observeWinner(PlayerObserver observer) {
    int id = nextObserverId_++;
    observers_.push_back({id, kWinnerObserver, std::move(observer), {}});
    return id;
}

int Game::observeTurns(std::function<void()> observer) {
    int id = nextObserverId_++;
    observers_.push_back({id, kTurnsObserver, {}, std::move(observer)});
    return id;
}

void Game::removeObserver(int id) {
    observers_.erase(
        std::remove_if(observers_.begin(), observers_.end(), [id](const Observer& o) { return o.id == id; }),
        observers_.end());
}

// Observers get the player of the current turn, which is null for the opening turn. The list is
// copied for the same reason as in setWinner.
void Game::notifyCurrentPlayer() {
    auto player = currentPlayer();
    for (auto& o : std::vector<Observer>(observers_))
        if (o.kind == kCurrentPlayerObserver)
            o.player(player);
}

void Game::notifyTurns() {
    for (auto& o : std::vector<Observer>(observers_))
        if (o.kind == kTurnsObserver)
            o.plain();
}

std::optional<ExtraValue> Game::valueForKey(const std::string& key) const {
    auto it = extraValues_.find(key);
    if (it == extraValues_.end())
        return std::nullopt;
    return it->second;
}

void Game::setValueForKey(const std::string& key, std::optional<ExtraValue> value) {
    if (value)
        extraValues_[key] = std::move(*value);
    else
        extraValues_.erase(key);
}

std::string Game::description() const {
    return className_.empty() ? std::string("Game") : className_;
}

// ---- Registry -------------------------------------------------------------------------------

void GameRegistry::registerClass(const std::string& name, Game::Factory factory) {
    // Saved games name their rule class: the archive makes it the same way (init run, so the
    // archived players and turns replace fresh ones).
    platform::ArchiveRegistry::shared().registerClass(
        name, [factory, name]() -> std::shared_ptr<platform::Archivable> {
            auto game = factory();
            // The name it was registered under is stored in the game, whichever of the two routes
            // made it.
            if (game)
                game->setClassName(name);
            return game;
        });
    // Moved only now, after the archive's function above has taken its own copy.
    gameClasses()[name] = std::move(factory);
}

bool GameRegistry::hasClass(const std::string& name) {
    return gameClasses().count(name) != 0;
}

// Null for an unknown name, or when the factory itself makes nothing.
std::shared_ptr<Game> GameRegistry::create(const std::string& name) {
    auto it = gameClasses().find(name);
    if (it == gameClasses().end())
        return nullptr;
    auto game = it->second();
    if (game)
        game->setClassName(name);
    return game;
}

// Empties this map only; what registerClass gave to the archive registry stays there.
void GameRegistry::reset() {
    gameClasses().clear();
}

// ---- Centring ---------------------------------------------------------------------------------

void Game::centerTable() {
    if (isPokerGame() || !table_)
        return;
    int n = BitHolder::getNumberBits();
    bool any = false;
    platform::Rect box(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        auto holder = BitHolder::getUndoBitFor(i);
        // A holder that is not on the table does not count towards the box, though the loop below
        // still shifts it.
        if (!holder || !holder->superlayer())
            continue;
        platform::Rect f = holder->frame();
        box = any ? box.unionWith(f) : f;
        any = true;
    }
    // Brings the middle of the box to the middle of the table: on a table 1024 wide, a box from
    // 100 to 800 has its middle at 450 and moves by 62. Only x is shifted; y is just rounded down
    // to whole points.
    float dx = std::floor(static_cast<float>(table_->bounds().width() * 0.5 - (box.x() + box.width() * 0.5)));
    auto shift = [dx](platform::Layer& layer) {
        platform::Point p = layer.position();
        layer.setPosition({std::floor(static_cast<float>(p.x + dx)), std::floor(static_cast<float>(p.y))});
    };
    for (int i = 0; i < n; ++i)
        if (auto holder = BitHolder::getUndoBitFor(i))
            shift(*holder);
    // Menu bits that overlap the holders move along with them, the others stay. The box is still
    // the one from before the shift, which matches menu bits that have not moved yet.
    for (auto& layer : std::vector<std::shared_ptr<platform::Layer>>(table_->sublayers())) {
        auto menuBit = std::dynamic_pointer_cast<MenuBit>(layer);
        if (menuBit && !menuBit->frame().intersection(box).isEmpty())
            shift(*menuBit);
    }
}
