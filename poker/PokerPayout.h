// The Texas Hold'em payout as a pure function: per-seat stakes, live flags and hand scores in,
// what each seat gets back out, split into the main pot and side pots. No table, layer or clock;
// 64-bit amounts throughout. The odd chips of a split pot all go to ONE winner: the first tied
// winner in seat order counting from `oddChipSeat` (wrapping), so the result is deterministic
// and the total paid always equals the total staked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PayoutSeat {
    std::int64_t stake = 0;  // everything the seat put in this hand (>= 0)
    bool live = false;       // still in the hand at the showdown (not folded, not gone)
    std::int32_t score = 0;  // hand score, larger is better; read for live seats only
};

struct PayoutInput {
    std::vector<PayoutSeat> seats;  // by seat number
    // Where the search for the odd-chip winner starts (usually the seat after the dealer).
    // Values outside the seat range read as 0.
    int oddChipSeat = 0;
};

// One layer of the pot: what every seat put in between two live stake levels, won by the best
// live seats that reached the top of the layer. A refunded layer lies above every live stake
// (folded seats' excess, or everything when no seat is live) and goes back to who put it in.
struct PayoutPot {
    std::int64_t amount = 0;
    std::vector<int> eligible;  // live seats that contributed the whole layer, in seat order
    std::vector<int> winners;   // best of eligible; empty for a refunded layer
    bool refunded = false;
    int oddChipWinner = -1;  // the winner who took the remainder; -1 when the split was even
};

struct PayoutResult {
    bool ok = false;                     // false: input refused (see error); winnings = stakes
    std::string error;                   // why the input was refused
    std::vector<std::int64_t> winnings;  // per seat: everything paid to it, refunds included
    std::vector<std::int64_t> refunds;   // per seat: the part of winnings that is its own money back
    std::vector<PayoutPot> pots;         // main pot first, then side pots, then refunds
    std::int64_t total = 0;              // the sum of stakes, equal to the sum of winnings
};

// Main pot and side pots by the live seats' stake levels: a layer is shared only by the winners
// that contributed all of it; money above every live stake returns to its seats. A negative
// stake or a total beyond 64 bits is refused (ok false, every seat gets its own stake back, or
// nothing for a negative one).
[[nodiscard]] PayoutResult ComputePayout(const PayoutInput& input);

// The category name of a hand ("High Card" .. "Royal Flush"); empty outside 0..9.
const char* PokerHandName(int category);
