// The hold'em table's poker defaults (table number, the computer player of each seat, the
// number of seats), the seat-count buttons and the deal of each hand with its buy-ins.
// The board controller stores the defaults and shows what these answers say. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class PokerBank;
class PokerGame;

struct PokerDefaults {
    int blinds = 0;
    // Computer player of each seat; seat 0 is the user. Only seats 0 to 8 are stored, so
    // seat 9 (a ten-seat table) is computer player 0.
    std::array<int, 10> ai{0, 1, 2, 3, 4, 5, 6, 7, 8, 0};
    int seats = 10;
    bool firstTimePlay = true;

    // Reads "blinds", "ai0".."ai8", "defaultPlayers" and "firstTimePlay" (nullopt = not stored,
    // the registered default applies); duplicate seat assignments fall back to 0..8.
    static PokerDefaults load(const std::function<std::optional<int>(const std::string&)>& integer,
                              int maxPlayers);
    // "localPlayer", then "AI:%d" of each further seat.
    std::vector<std::string> playerUDIDList() const;
    // Add or remove a seat within [minPlayers, maxPlayers]; answers whether the add-seat
    // (adding) or remove-seat (removing) button stays shown.
    bool changePlayerCount(bool add, int minPlayers, int maxPlayers);
};

// What a deal needs of the board controller besides the bank.
struct PokerDealHooks {
    std::function<void()> notEnoughToPlay;
    std::function<void()> tooManyBust;              // the "Sorry!" alert
    std::function<void(std::int64_t)> buyInBanner;  // "Buy in for %@" with the amount
};

enum class PokerDealResult { NotEnoughToPlay, TooManyBust, NoActivePlayers, Dealt };

// The next hand: buy-ins of every unseated player, then the deal when more than one can play.
PokerDealResult RedealPokerHand(PokerGame& game, PokerBank& bank, const PokerDefaults& defaults,
                                const PokerDealHooks& hooks, bool* gameStarted);
