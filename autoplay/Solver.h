// A solver over the real rule classes: a best-first search through the boards that a dealt
// game's own legal moves reach (every card the rules let go, dropped on every holder that takes
// it, taps, the stock and its redeal, automatic moves). Boards are told apart by a hash of their
// board-state text, so a board reached twice is expanded once; the next board expanded is the
// one with the most cards home, the fewest face-down or covering cards and the longest built
// runs. Games whose rule is short (Golf, Accordion, Spider, Mrs. Mop and Scorpion, the open tables
// of the Freecell, Beleaguered Castle, Baker's Dozen and Forty Thieves families, The Fan, Trefoil
// with its shuffled redeals, Lady Jane and Zerline, Royal Parade, Texas Patience and Texas Fury)
// are searched on a small copy of the table instead, which reaches far more boards; Memory, whose
// cards the player turns up in pairs, is played by tapping equal cards two at a time. Headless,
// virtual clock, main thread; the moves found are replayed on the real game before they count.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CardGame;

struct SolveLimits {
    int expansions = 2000;  // boards expanded per deal
    double seconds = 20;    // processor time per deal
    bool verbose = false;   // a line on standard error for each deal it could not win
};

// The moves (DealMoves.h texts) that win the game on the table from its board now, or nothing
// when the limits ran out first. The board is left wherever the search stopped.
std::optional<std::vector<std::string>> solveDeal(const std::shared_ptr<CardGame>& game,
                                                  const SolveLimits& limits);
