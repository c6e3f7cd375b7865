// The one five-to-seven-card evaluator core behind both poker evaluators: the table's card ids
// ((poker rank - 2) x 4 + suit) and the AI's 64-bit masks (four 16-bit suit groups, ranks in the
// low 13 bits of each). Both give the class of the best five-card hand, 1 (a royal flush) to
// 7462 (7-5-4-3-2 unsuited), in the widely published order. No dependencies.
//
// How it works: every rank has a key such that the key sums of two different rank multisets of
// the same size (at most four of a rank, at most seven cards) never agree. A hand without a flush
// is then one key sum, mapped to its class by a row-displaced perfect hash (one small offset
// table, one class table per hand size). Flushes are read from a table of 13-bit rank masks.
// The tables are built once, on first use (thread-safe), in a few milliseconds.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>

namespace handrank {

inline constexpr int kClassCount = 7462;

// The perfect hash of n cards splits a key into a row (its low kRowBits[n - 5] bits) and a column.
inline constexpr int kRowBits[3] = {12, 13, 14};

// Cells of the packed class tables of 5, 6 and 7 cards (the build checks that they suffice).
inline constexpr std::size_t kPackedCells[3] = {8192, 20480, 50176};

struct Tables {
    // Per table card id: the rank key in bits 0..31, one 4-bit suit counter at bits 32 + 4 x suit.
    std::array<std::uint64_t, 52> cardKey;
    // Per 13-bit rank set: the sum of its rank keys, bit 31 set when the set has five or more ranks.
    std::array<std::uint32_t, 8192> rankSetKey;
    // Per 13-bit rank set of 5 to 7 ranks: the class of the best flush or straight flush.
    std::array<std::uint16_t, 8192> flush;
    // Per hand size: the offset of each row of keys in the packed classes.
    std::array<std::uint16_t, 1u << kRowBits[0]> rowOffset5;
    std::array<std::uint16_t, 1u << kRowBits[1]> rowOffset6;
    std::array<std::uint16_t, 1u << kRowBits[2]> rowOffset7;
    std::array<std::uint16_t, kPackedCells[0]> packed5;
    std::array<std::uint16_t, kPackedCells[1]> packed6;
    std::array<std::uint16_t, kPackedCells[2]> packed7;

    template <int N>
    const std::uint16_t* rowOffset() const {
        return N == 5 ? rowOffset5.data() : N == 6 ? rowOffset6.data() : rowOffset7.data();
    }
    template <int N>
    const std::uint16_t* packed() const {
        return N == 5 ? packed5.data() : N == 6 ? packed6.data() : packed7.data();
    }
};

namespace detail {
// The one instance, at a fixed address so the evaluators index it without a pointer load.
extern Tables gTables;
extern std::atomic<bool> gTablesReady;
void buildTablesOnce();
}  // namespace detail

// Built on first use (thread-safe); valid for the program's life.
inline const Tables& tables() {
    if (!detail::gTablesReady.load(std::memory_order_acquire)) [[unlikely]]
        detail::buildTablesOnce();
    return detail::gTables;
}

// A fresh build, for measuring how long one takes.
std::unique_ptr<Tables> buildTablesForMeasurement();

// Counters start at 3, so a suit holding five or more cards sets the top bit of its counter.
inline constexpr std::uint64_t kSuitCounterStart = 0x3333ull << 32;
inline constexpr std::uint64_t kSuitCounterTop = 0x8888ull << 32;

template <int N>
inline int nonFlushClass(const Tables& t, std::uint32_t key) {
    constexpr int bits = kRowBits[N - 5];
    return t.packed<N>()[t.rowOffset<N>()[key & ((1u << bits) - 1)] + (key >> bits)];
}

// The sum of the card keys of table card ids, suit counters included.
template <class... Id>
inline std::uint64_t keySumOfIds(const Tables& t, Id... ids) {
    return (kSuitCounterStart + ... + t.cardKey[static_cast<std::size_t>(ids)]);
}

namespace detail {
// The flush class of table card ids whose suit counters show a flush. Out of line and taking only
// the ids, so the evaluators reach it by a jump and keep their hot path free of a stack frame.
template <class... Id>
[[gnu::noinline, gnu::cold]] int flushClassOfIds(Id... ids) {
    const Tables& t = tables();
    const std::uint64_t sum = keySumOfIds(t, ids...);
    const unsigned suit = static_cast<unsigned>(std::countr_zero(sum & kSuitCounterTop) - 35) / 4;
    unsigned ranks = 0;
    // Without a branch per card: the flush suit's cards are a random few of the hand.
    ((ranks |= static_cast<unsigned>((static_cast<unsigned>(ids) & 3u) == suit)
               << (static_cast<unsigned>(ids) >> 2)),
     ...);
    return t.flush[ranks];
}

// The flush class of a mask whose suit of five or more cards carries the mark in its rank-set key.
[[gnu::cold]] int flushClassOfMask(std::uint64_t mask);
}  // namespace detail

// Class of 5, 6 or 7 distinct table card ids in 0..51.
template <class... Id>
inline int classOfIds(const Tables& t, Id... ids) {
    constexpr int n = sizeof...(ids);
    static_assert(n >= 5 && n <= 7);
    const std::uint64_t sum = keySumOfIds(t, ids...);
    if (sum & kSuitCounterTop) [[unlikely]]
        return detail::flushClassOfIds(ids...);
    return nonFlushClass<n>(t, static_cast<std::uint32_t>(sum));
}

namespace detail {
template <class... Id>
[[gnu::noinline, gnu::cold]] int classOfIdsFirstUse(Id... ids) {
    return classOfIds(tables(), ids...);
}
}  // namespace detail

// Class of table card ids through the shared tables, built on first use. The first use takes its
// own out-of-line path, so an evaluator that only forwards its ids here needs no stack frame.
template <class... Id>
inline int classOfIdsShared(Id... ids) {
    if (!detail::gTablesReady.load(std::memory_order_acquire)) [[unlikely]]
        return detail::classOfIdsFirstUse(ids...);
    return classOfIds(detail::gTables, ids...);
}

// Class of a mask in the AI's layout holding N (5, 6 or 7) cards and no bits outside the 52 card
// bits. The top three bits of every 16-bit suit group are then clear, so each group's rank set is
// a 16-bit half of one of the mask's 32-bit halves, picked without a separate mask.
template <int N>
inline int classOfMask(const Tables& t, std::uint64_t mask) {
    static_assert(N >= 5 && N <= 7);
    assert((mask & ~0x1fff1fff1fff1fffull) == 0);
    const auto low = static_cast<std::uint32_t>(mask), high = static_cast<std::uint32_t>(mask >> 32);
    const std::uint32_t key = t.rankSetKey[static_cast<std::uint16_t>(low)] + t.rankSetKey[low >> 16] +
                              t.rankSetKey[static_cast<std::uint16_t>(high)] + t.rankSetKey[high >> 16];
    // At most one suit of seven cards holds five; its entry carries the mark.
    if (key & 0x80000000u) [[unlikely]]
        return detail::flushClassOfMask(mask);
    return nonFlushClass<N>(t, key);
}

// The hand category of a class: 0 high card .. 8 straight flush (a royal flush is a straight flush).
int categoryOfClass(int handClass);

// Five-card hands in class order, for callers that map classes onto their own values: one
// representative hand per class as five (rank 0..12, suit 0..3) pairs, rank 12 the ace.
struct FiveCards {
    std::array<std::uint8_t, 5> rank;
    std::array<std::uint8_t, 5> suit;
};
FiveCards representativeOfClass(int handClass);

}  // namespace handrank
