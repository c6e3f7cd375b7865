// A proven winnable deal of the repository's pools laid over the fresh deal on the board, as the
// board starts a winnable deal, with the stored moves that win it. Header only, for the board
// tests that play a game on to its end.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "autoplay/WinnablePool.h"
#include "board/BoardController.h"
#include "table/CardGame.h"

// The stored moves of deal `index` (taken modulo the pool's size) of the current game's pool,
// whose board now lies on the table; empty (the fresh deal left) when the game has no pool.
inline std::vector<std::string> layWinnableDeal(BoardController& board, size_t index) {
    auto game = std::dynamic_pointer_cast<CardGame>(board.game());
    if (!game || game->isPokerGame())
        return {};
    // Each pool read once per test program.
    static std::map<int, std::optional<std::vector<WonDeal>>> pools;
    auto [pool, fresh] = pools.try_emplace(board.iCurrentGameNumber());
    if (fresh) {
        char name[32];
        std::snprintf(name, sizeof name, "winnable%02d.txt", board.iCurrentGameNumber());
        pool->second = readPool(std::filesystem::path(VELMORA_TEST_FIXTURES) /
                                "../../resources/backend/winnable" / name);
    }
    const auto& deals = pool->second;
    if (!deals || deals->empty())
        return {};
    const auto& deal = (*deals)[index % deals->size()];
    setRestoredBoardInvalid(false);
    game->setStateString(deal.board);
    EXPECT_FALSE(restoredBoardInvalid()) << "the pool's deal fits the board's table";
    if (game->turns().size() > 1)
        game->turns()[1]->overrideState(deal.board);
    game->undoActionFinished();
    board.updateCanPlay();
    return deal.moves;
}
