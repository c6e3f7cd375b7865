// The batch player: deals many seeded games of the registered solitaire rule classes, plays
// each by the move search (hints), automatic moves, taps and drops until no move is left,
// and counts per game the wins and every fault it sees: assertions, illegal builds,
// inconsistent boards (cards lost or doubled, bad board-state round trips), wins the game
// did not detect and offered moves that a real drag could not make. With a search budget it
// also steps back from dead ends, and it can hand each win on with its moves (checked by
// playing them again). Headless, virtual clock, main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A deal the player won, with the moves that win it from the dealt board.
struct WonDeal {
    int number = 0;
    std::string className;
    std::uint64_t seed = 0;
    std::string board;  // board-state text of the dealt table
    std::vector<std::string> moves;
    int score = 0;
    int turns = 0;    // turn records, as a shared won game counts them
    int seconds = 0;  // virtual time the play took
};

struct GameReport {
    int number = 0;
    std::string className;
    int deals = 0;
    int won = 0;
    long moves = 0;
    int illegalMoves = 0;
    int assertions = 0;
    int inconsistentBoards = 0;
    int undetectedWins = 0;
    int refusedDrags = 0;             // a drag the move search offered but the rules refused when dragged
    std::vector<std::string> faults;  // the first few, for the log

    bool clean() const {
        return illegalMoves == 0 && assertions == 0 && inconsistentBoards == 0 && undetectedWins == 0 &&
               refusedDrags == 0;
    }
};

struct BatchOptions {
    std::vector<int> games;  // game numbers; empty: every registered solitaire game
    std::uint64_t firstSeed = 1;
    int deals = 100;
    int maxMoves = 400;
    bool verbose = false;
    // Moves tried per deal by a search that steps back from dead ends (0: hint play only).
    int searchBudget = 0;
    // Boards expanded per deal by the best-first solver (Solver.h) in place of the player's own
    // play (0: the player plays), and its processor time per deal.
    int solveExpansions = 0;
    double solveSeconds = 20;
    int wantWins = 0;           // a game stops after this many wins, replayed ones with onWin (0: every deal)
    double secondsPerGame = 0;  // a game stops after this much processor time (0: no limit)
    // Called for each win whose moves replay to a win from the board text.
    std::function<void(const WonDeal&)> onWin;
    // Called as each game's deals are done, before the next game starts.
    std::function<void(const GameReport&)> onGameDone;
    // Where runBatchPlayer adds each game's replayed wins (DIR/winnableNN.txt; empty: nowhere).
    std::string poolDir;
};

std::vector<GameReport> runBatch(const BatchOptions& options);
// The batch player's whole run (BatchRun.cpp): runBatch with the pools of poolDir kept up to date
// as wins come, each game's report printed. The exit status: 0 clean, 1 when a game shows a
// fault, 2 when a pool file could not be written.
int runBatchPlayer(BatchOptions options);
std::string formatReport(const GameReport& report);
