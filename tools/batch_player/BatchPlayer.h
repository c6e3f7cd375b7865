// The batch player: deals many seeded games of the registered solitaire rule classes, plays
// each by the move search (hints), automatic moves, taps and drops until no move is left,
// and counts per game the wins and every fault it sees: assertions, illegal builds,
// inconsistent boards (cards lost or doubled, bad board-state round trips), wins the game
// did not detect and offered moves that a real drag could not make. Runs headless on a virtual clock. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BatchOptions {
    std::vector<int> games;  // game numbers; empty: every registered solitaire game
    std::uint64_t firstSeed = 1;
    int deals = 100;
    int maxMoves = 400;
    bool verbose = false;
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

std::vector<GameReport> runBatch(const BatchOptions& options);
std::string formatReport(const GameReport& report);
