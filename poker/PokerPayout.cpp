#include "poker/PokerPayout.h"

#include <algorithm>

namespace {

PayoutResult refuse(const PayoutInput& input, std::string why) {
    PayoutResult result;
    result.ok = false;
    result.error = std::move(why);
    const std::size_t n = input.seats.size();
    result.winnings.assign(n, 0);
    result.refunds.assign(n, 0);
    // Every seat keeps its own money; nothing is invented for a negative stake.
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t stake = std::max<std::int64_t>(0, input.seats[i].stake);
        result.winnings[i] = stake;
        result.refunds[i] = stake;
        if (__builtin_add_overflow(result.total, stake, &result.total))
            result.total = INT64_MAX;
    }
    return result;
}

}  // namespace

PayoutResult ComputePayout(const PayoutInput& input) {
    const auto& seats = input.seats;
    const int n = static_cast<int>(seats.size());
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        if (seats[i].stake < 0)
            return refuse(input, "seat " + std::to_string(i) + " has a negative stake");
        if (__builtin_add_overflow(total, seats[i].stake, &total))
            return refuse(input, "the stakes add up to more than 64 bits hold");
    }

    PayoutResult result;
    result.ok = true;
    result.total = total;
    result.winnings.assign(n, 0);
    result.refunds.assign(n, 0);
    const int oddStart = (input.oddChipSeat >= 0 && input.oddChipSeat < n) ? input.oddChipSeat : 0;

    // Layer tops are the distinct stakes of live seats: at each one at least one live seat has put
    // in all it has, so the seats that may win the layer above shrink.
    std::vector<std::int64_t> levels;
    for (const auto& seat : seats)
        if (seat.live && seat.stake > 0)
            levels.push_back(seat.stake);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());

    std::int64_t floor = 0;
    for (const std::int64_t top : levels) {
        PayoutPot pot;
        for (int i = 0; i < n; ++i) {
            const std::int64_t part = std::min(seats[i].stake, top) - floor;
            if (part > 0)
                pot.amount += part;
            if (seats[i].live && seats[i].stake >= top)
                pot.eligible.push_back(i);
        }
        std::int32_t best = INT32_MIN;
        for (const int i : pot.eligible)
            best = std::max(best, seats[i].score);
        for (const int i : pot.eligible)
            if (seats[i].score == best)
                pot.winners.push_back(i);

        const auto count = static_cast<std::int64_t>(pot.winners.size());
        const std::int64_t share = pot.amount / count;
        const std::int64_t remainder = pot.amount % count;
        for (const int i : pot.winners)
            result.winnings[i] += share;
        if (remainder > 0) {
            // The first winner at or after the odd-chip seat, wrapping round the table.
            int pick = pot.winners.front();
            for (const int i : pot.winners) {
                if (i >= oddStart) {
                    pick = i;
                    break;
                }
            }
            result.winnings[pick] += remainder;
            pot.oddChipWinner = pick;
        }
        result.pots.push_back(std::move(pot));
        floor = top;
    }

    // Money above every live stake (or all of it when no seat is live) cannot be won by anyone:
    // it goes back to the seats that put it in.
    PayoutPot refund;
    refund.refunded = true;
    for (int i = 0; i < n; ++i) {
        const std::int64_t excess = seats[i].stake - std::min(seats[i].stake, floor);
        if (excess > 0) {
            result.winnings[i] += excess;
            result.refunds[i] += excess;
            refund.amount += excess;
        }
    }
    if (refund.amount > 0)
        result.pots.push_back(std::move(refund));
    return result;
}

const char* PokerHandName(int category) {
    static constexpr const char* kNames[] = {"High Card",      "One Pair",   "Two Pairs",  "Three of a Kind",
                                             "Straight",       "Flush",      "Full House", "Four of a Kind",
                                             "Straight Flush", "Royal Flush"};
    if (category < 0 || category > 9)
        return "";
    return kNames[category];
}
