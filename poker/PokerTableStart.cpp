/*
 * Turns stored settings into a playable table, keeps the seat count in range, and starts the next
 * hand. A deal takes the seat ids from the defaults, settles buy-ins with the bank, then hands ids
 * and blinds to the game; a deal that can't go ahead is reported by its result.
 */
#include "poker/PokerTableStart.h"

#include <algorithm>
#include <set>

#include "poker/PokerBank.h"
#include "poker/PokerGame.h"

PokerDefaults PokerDefaults::load(const std::function<std::optional<int>(const std::string&)>& integer,
                                  int maxPlayers) {
    PokerDefaults d;
    d.blinds = integer("blinds").value_or(0);
    std::set<int> seen;
    bool usable = true;
    // A missing entry counts as its own seat number and so can clash with a stored one: ai0 stored
    // as 3 with ai3 missing gives 3 twice, and all nine seats revert.
    for (int s = 0; s < 9; ++s) {
        const int ai = integer("ai" + std::to_string(s)).value_or(s);
        d.ai[static_cast<std::size_t>(s)] = ai;
        // A duplicate, or an index outside the computer players, falls back to the identity.
        usable = usable && seen.insert(ai).second && ai >= 0 && ai < PokerBank::kComputerPlayers;
    }
    if (!usable)
        for (int s = 0; s < 9; ++s)
            d.ai[static_cast<std::size_t>(s)] = s;
    d.ai[9] = 0;
    d.firstTimePlay = integer("firstTimePlay").value_or(1) != 0;
    d.seats = integer("defaultPlayers").value_or(10);
    if (d.seats == 0)
        d.seats = maxPlayers;
    if (d.seats <= 3)
        d.seats = 4;
    // Applied last, so maxPlayers wins over the minimum of four: a stored 2 becomes 4, but 3 when
    // maxPlayers is 3.
    if (d.seats > maxPlayers)
        d.seats = maxPlayers;
    return d;
}

std::vector<std::string> PokerDefaults::playerUDIDList() const {
    return PokerBank::playerUDIDList(seats, std::vector<int>(ai.begin(), ai.end()));
}

bool PokerDefaults::changePlayerCount(bool add, int minPlayers, int maxPlayers) {
    if (add) {
        ++seats;
        // False comes on reaching the limit, not on passing it: with a maximum of 9, going from 8
        // to 9 already returns false.
        if (seats >= maxPlayers) {
            seats = maxPlayers;
            return false;
        }
        return true;
    }
    --seats;
    if (seats <= minPlayers) {
        seats = minPlayers;
        return false;
    }
    return true;
}

PokerDealResult RedealPokerHand(PokerGame& game, PokerBank& bank, const PokerDefaults& defaults,
                                const PokerDealHooks& hooks, bool* gameStarted) {
    auto me = bank.myUInfo();
    const std::int64_t buyIn = PokerGame::buyInForTable(defaults.blinds);
    if (me && !me->useBuyIn && !bank.goodForAmount(buyIn, me->udid(), false)) {
        if (hooks.notEnoughToPlay)
            hooks.notEnoughToPlay();
        return PokerDealResult::NotEnoughToPlay;
    }
    const auto ids = defaults.playerUDIDList();
    int bust = 0;
    bool userBoughtIn = false;
    for (const auto& id : ids) {
        auto r = bank.userInfoForUDID(id);
        if (!r || r->useBuyIn)
            continue;
        if (bank.rebuyin(id, defaults.blinds)) {
            if (r->isMe)
                userBoughtIn = true;
        } else if (r->isAI) {
            ++bust;
        }
    }
    // Four seats with two bust leave 2, enough to deal; a third bust leaves 1 and ends in
    // TooManyBust.
    if (static_cast<int>(ids.size()) - bust > 1) {
        // Already true while the hand resets, and taken back if fewer than two players turn out
        // active.
        if (gameStarted)
            *gameStarted = true;
        game.setUDIDList(ids);
        game.resetHand();
        if (game.activePlayerCount(0) < 2) {
            if (gameStarted)
                *gameStarted = false;
            return PokerDealResult::NoActivePlayers;
        }
        game.setBlinds(defaults.blinds);
        if (userBoughtIn && hooks.buyInBanner)
            hooks.buyInBanner(buyIn);
        return PokerDealResult::Dealt;
    }
    if (hooks.tooManyBust)
        hooks.tooManyBust();
    if (me) {
        me->useBuyIn = false;
        bank.addToScore(0, me->udid(), false);
    }
    return PokerDealResult::TooManyBust;
}
