#include "poker/ai/hand_rank_core.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace handrank {

namespace {

// The smallest increasing keys (chosen greedily, deuce first) for which two different rank
// multisets of equal size up to seven cards, at most four of a rank, never have the same sum.
// The largest seven-card sum is 4 x 1479181 + 3 x 636345 = 7825759, under 2^23.
constexpr std::uint32_t kRankKey[13] = {0,    1,     5,     22,     98,     453,    2031,
                                        8698, 22854, 83661, 262349, 636345, 1479181};

// The top rank of the highest five-rank run in a rank mask (3 for A-2-3-4-5), or -1.
int straightTop(unsigned mask) {
    for (int hi = 12; hi >= 4; --hi) {
        const unsigned run = 0x1Fu << (hi - 4);
        if ((mask & run) == run)
            return hi;
    }
    return (mask & 0x100Fu) == 0x100Fu ? 3 : -1;
}

unsigned runOf(int top) {
    return top == 3 ? 0x100Fu : 0x1Fu << (top - 4);
}

// The `count` highest ranks of a mask.
unsigned topRanks(unsigned mask, int count) {
    unsigned out = 0;
    for (int r = 12; r >= 0 && count > 0; --r)
        if (mask & (1u << r)) {
            out |= 1u << r;
            --count;
        }
    return out;
}

int highest(unsigned mask) {
    return 31 - std::countl_zero(mask);
}

// The five-card classes, best first: straight flushes, quads, full houses, flushes, straights,
// trips, two pairs, pairs, high cards; within a category by the deciding ranks from the top.
struct FiveCardOrder {
    std::array<std::uint16_t, 8192> flushClass{};     // 5-bit masks
    std::array<std::uint16_t, 8192> highCardClass{};  // 5-bit masks
    int quads[13][13] = {};
    int fullHouse[13][13] = {};
    int trips[13][13][13] = {};
    int twoPairs[13][13][13] = {};
    int pair[13][13][13][13] = {};
    std::array<FiveCards, kClassCount + 1> representative{};

    void note(int cls, std::initializer_list<int> ranks, bool flush) {
        FiveCards& f = representative[static_cast<std::size_t>(cls)];
        std::size_t i = 0;
        int seen[13] = {};
        bool distinct = true;
        for (int r : ranks) {
            // Suited when a flush; otherwise copies of a rank take suits 0, 1, 2, 3.
            f.rank[i] = static_cast<std::uint8_t>(r);
            f.suit[i] = static_cast<std::uint8_t>(flush ? 0 : seen[r]);
            distinct = distinct && seen[r] == 0;
            ++seen[r];
            ++i;
        }
        if (distinct && !flush)
            f.suit[0] = 1;  // five distinct ranks must not all share a suit
    }
    void noteMask(int cls, unsigned mask, bool flush) {
        int r[5], n = 0;
        for (int b = 12; b >= 0; --b)
            if (mask & (1u << b))
                r[n++] = b;
        note(cls, {r[0], r[1], r[2], r[3], r[4]}, flush);
    }

    FiveCardOrder() {
        std::vector<unsigned> plain;  // five distinct ranks, no straight, best first
        for (unsigned m = 8191; m > 0; --m)
            if (std::popcount(m) == 5 && straightTop(m) < 0)
                plain.push_back(m);
        int cls = 1;
        for (int top = 12; top >= 3; --top, ++cls) {
            const unsigned m = runOf(top);
            flushClass[m] = static_cast<std::uint16_t>(cls);
            highCardClass[m] = static_cast<std::uint16_t>(cls + 1599);
            noteMask(cls, m, true);
            noteMask(cls + 1599, m, false);
        }
        for (int q = 12; q >= 0; --q)
            for (int k = 12; k >= 0; --k)
                if (k != q) {
                    note(cls, {q, q, q, q, k}, false);
                    quads[q][k] = cls++;
                }
        for (int t = 12; t >= 0; --t)
            for (int p = 12; p >= 0; --p)
                if (p != t) {
                    note(cls, {t, t, t, p, p}, false);
                    fullHouse[t][p] = cls++;
                }
        for (unsigned m : plain) {
            noteMask(cls, m, true);
            flushClass[m] = static_cast<std::uint16_t>(cls++);
        }
        cls += 10;  // straights, numbered with the straight flushes above
        for (int t = 12; t >= 0; --t)
            for (int a = 12; a >= 0; --a)
                for (int b = a - 1; b >= 0; --b)
                    if (a != t && b != t) {
                        note(cls, {t, t, t, a, b}, false);
                        trips[t][a][b] = cls++;
                    }
        for (int h = 12; h >= 0; --h)
            for (int l = h - 1; l >= 0; --l)
                for (int k = 12; k >= 0; --k)
                    if (k != h && k != l) {
                        note(cls, {h, h, l, l, k}, false);
                        twoPairs[h][l][k] = cls++;
                    }
        for (int p = 12; p >= 0; --p)
            for (int a = 12; a >= 0; --a)
                for (int b = a - 1; b >= 0; --b)
                    for (int c = b - 1; c >= 0; --c)
                        if (a != p && b != p && c != p) {
                            note(cls, {p, p, a, b, c}, false);
                            pair[p][a][b][c] = cls++;
                        }
        for (unsigned m : plain) {
            noteMask(cls, m, false);
            highCardClass[m] = static_cast<std::uint16_t>(cls++);
        }
    }

    // Class of the best five of 5 to 7 cards with these rank counts, suits ignored.
    int bestOfCounts(const unsigned char counts[13]) const {
        unsigned any = 0, two = 0, three = 0, four = 0;
        for (int r = 0; r < 13; ++r) {
            const unsigned bit = 1u << r;
            any |= counts[r] >= 1 ? bit : 0;
            two |= counts[r] >= 2 ? bit : 0;
            three |= counts[r] >= 3 ? bit : 0;
            four |= counts[r] >= 4 ? bit : 0;
        }
        if (four) {
            const int q = highest(four);
            return quads[q][highest(any & ~(1u << q))];
        }
        if (three) {
            const int t = highest(three);
            if (const unsigned pairs = two & ~(1u << t))
                return fullHouse[t][highest(pairs)];
        }
        if (const int top = straightTop(any); top >= 0)
            return highCardClass[runOf(top)];
        if (three) {
            const int t = highest(three);
            const unsigned k = topRanks(any & ~(1u << t), 2);
            return trips[t][highest(k)][std::countr_zero(k)];
        }
        if (two) {
            const int h = highest(two);
            if (const unsigned lower = two & ~(1u << h)) {
                const int l = highest(lower);
                return twoPairs[h][l][highest(any & ~(1u << h) & ~(1u << l))];
            }
            const unsigned k = topRanks(any & ~(1u << h), 3);
            const int k0 = highest(k), k2 = std::countr_zero(k);
            return pair[h][k0][highest(k & ~(1u << k0))][k2];
        }
        return highCardClass[topRanks(any, 5)];
    }
};

// Every vector of 13 rank counts (0..4) adding up to `total`.
template <class F>
void forEachCountVector(int total, F&& f) {
    unsigned char counts[13] = {};
    auto rec = [&](auto&& self, int place, int left) -> void {
        if (place == 12) {
            if (left > 4)
                return;
            counts[12] = static_cast<unsigned char>(left);
            f(counts);
            return;
        }
        for (int d = 0; d <= 4 && d <= left; ++d) {
            counts[place] = static_cast<unsigned char>(d);
            self(self, place + 1, left - d);
        }
        counts[place] = 0;
    };
    rec(rec, 0, total);
}

struct Entry {
    std::uint32_t key;
    std::uint16_t cls;
};

// Packs the keys' classes into one array. A key's row is its low kRowBits bits and its column
// the rest; each row is placed at the lowest offset where its classes fall on empty cells or on
// cells already holding the same class, rows with more keys first. Low bits of key sums are well
// mixed, so the rows are sparse and interleave almost without gaps.
void packRows(const std::vector<Entry>& entries, int rowBits, std::vector<std::uint16_t>& rowOffset,
              std::vector<std::uint16_t>& packed) {
    const std::uint32_t kRows = 1u << rowBits;
    std::uint32_t maxKey = 0;
    for (const Entry& e : entries)
        maxKey = std::max(maxKey, e.key);
    const std::size_t width = (maxKey >> rowBits) + 1;
    std::vector<std::vector<Entry>> byRow(kRows);
    for (const Entry& e : entries)
        byRow[e.key & (kRows - 1)].push_back({e.key >> rowBits, e.cls});
    std::vector<std::uint32_t> order(kRows);
    for (std::uint32_t i = 0; i < kRows; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return byRow[a].size() > byRow[b].size(); });

    // nextFree[i]: the first empty cell at or after i (a union-find with path halving).
    std::vector<std::uint32_t> nextFree;
    auto grow = [&](std::size_t size) {
        const std::size_t old = packed.size();
        packed.resize(size, 0);
        nextFree.resize(size + 1);
        for (std::size_t i = old; i <= size; ++i)
            nextFree[i] = static_cast<std::uint32_t>(i);
    };
    auto findFree = [&](std::uint32_t i) {
        while (nextFree[i] != i) {
            nextFree[i] = nextFree[nextFree[i]];
            i = nextFree[i];
        }
        return i;
    };
    grow(entries.size() + 2 * width);
    rowOffset.assign(kRows, 0);
    constexpr int kMaxTries = 16;
    std::size_t frontier = 0;  // one row width below the last taken cell
    for (std::uint32_t row : order) {
        const auto& cells = byRow[row];
        if (cells.empty())
            continue;
        // Try offsets that put the row's first key on an empty cell.
        const std::uint32_t first = cells.front().key;
        std::uint32_t cell = findFree(first);
        int tries = 0;
        for (;;) {
            const std::size_t off = cell - first;
            if (off + width > packed.size())
                grow(off + width + width);
            bool fits = true;
            for (const Entry& c : cells) {
                const std::uint16_t v = packed[off + c.key];
                if (v != 0 && v != c.cls) {
                    fits = false;
                    break;
                }
            }
            if (fits)
                break;
            // A row that finds no place among the early holes goes to the frontier: this keeps
            // the build to milliseconds for a few per cent of space.
            cell = findFree(++tries < kMaxTries ? cell + 1 : std::max<std::size_t>(cell + 1, frontier));
        }
        const std::size_t off = cell - first;
        for (const Entry& c : cells) {
            frontier = std::max<std::size_t>(frontier, off + c.key + 1 > width ? off + c.key + 1 - width : 0);
            packed[off + c.key] = c.cls;
            nextFree[off + c.key] = static_cast<std::uint32_t>(off + c.key + 1);
        }
        if (off > 0xFFFF)
            std::abort();  // the offsets are 16-bit: the row split above must keep tables this small
        rowOffset[row] = static_cast<std::uint16_t>(off);
    }
    // Every row must reach its widest column.
    std::size_t used = packed.size();
    while (used > 0 && packed[used - 1] == 0)
        --used;
    for (std::uint32_t row = 0; row < kRows; ++row)
        if (!byRow[row].empty())
            used = std::max<std::size_t>(used, rowOffset[row] + byRow[row].back().key + 1);
    packed.resize(used);
    packed.shrink_to_fit();
}

template <std::size_t Rows, std::size_t Cells>
void packInto(const std::vector<Entry>& entries, int rowBits, std::array<std::uint16_t, Rows>& rowOffset,
              std::array<std::uint16_t, Cells>& packed) {
    std::vector<std::uint16_t> offsets, cells;
    packRows(entries, rowBits, offsets, cells);
    if (offsets.size() != Rows || cells.size() > Cells)
        std::abort();  // the fixed table sizes no longer fit the packing
    std::copy(offsets.begin(), offsets.end(), rowOffset.begin());
    std::fill(packed.begin(), packed.end(), 0);
    std::copy(cells.begin(), cells.end(), packed.begin());
}

void build(Tables* t) {
    const auto order = std::make_unique<FiveCardOrder>();
    for (int id = 0; id < 52; ++id)
        t->cardKey[static_cast<std::size_t>(id)] =
            kRankKey[id / 4] | (std::uint64_t{1} << (32 + 4 * (id % 4)));
    for (unsigned m = 0; m < 8192; ++m) {
        std::uint32_t key = 0;
        for (int r = 0; r < 13; ++r)
            if (m & (1u << r))
                key += kRankKey[r];
        const int bits = std::popcount(m);
        t->rankSetKey[m] = key | (bits >= 5 ? 0x80000000u : 0u);
        if (bits < 5 || bits > 7)
            continue;
        const int top = straightTop(m);
        t->flush[m] = order->flushClass[top >= 0 ? runOf(top) : topRanks(m, 5)];
    }
    for (int n = 5; n <= 7; ++n) {
        std::vector<Entry> entries;
        forEachCountVector(n, [&](const unsigned char* counts) {
            std::uint32_t key = 0;
            for (int r = 0; r < 13; ++r)
                key += counts[r] * kRankKey[r];
            entries.push_back({key, static_cast<std::uint16_t>(order->bestOfCounts(counts))});
        });
        if (n == 5)
            packInto(entries, kRowBits[0], t->rowOffset5, t->packed5);
        else if (n == 6)
            packInto(entries, kRowBits[1], t->rowOffset6, t->packed6);
        else
            packInto(entries, kRowBits[2], t->rowOffset7, t->packed7);
    }
}

const FiveCardOrder& fiveCardOrder() {
    static const std::unique_ptr<FiveCardOrder> order = std::make_unique<FiveCardOrder>();
    return *order;
}

}  // namespace

namespace detail {

Tables gTables;
std::atomic<bool> gTablesReady{false};

void buildTablesOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        build(&gTables);
        gTablesReady.store(true, std::memory_order_release);
    });
}

}  // namespace detail

std::unique_ptr<Tables> buildTablesForMeasurement() {
    auto t = std::make_unique<Tables>();
    build(t.get());
    return t;
}

namespace detail {

int flushClassOfMask(std::uint64_t mask) {
    const Tables& t = tables();
    unsigned ranks = 0;
    for (int group = 0; group < 4; ++group) {
        const unsigned set = static_cast<unsigned>(mask >> (16 * group)) & 0x1fffu;
        ranks = (t.rankSetKey[set] & 0x80000000u) ? set : ranks;
    }
    return t.flush[ranks];
}

}  // namespace detail

int categoryOfClass(int v) {
    if (v >= 6186)
        return 0;
    if (v >= 3326)
        return 1;
    if (v >= 2468)
        return 2;
    if (v >= 1610)
        return 3;
    if (v >= 1600)
        return 4;
    if (v >= 323)
        return 5;
    if (v >= 167)
        return 6;
    if (v >= 11)
        return 7;
    return 8;
}

FiveCards representativeOfClass(int handClass) {
    if (handClass < 1 || handClass > kClassCount)
        std::abort();  // a programming error: classes come from the evaluator
    return fiveCardOrder().representative[static_cast<std::size_t>(handClass)];
}

}  // namespace handrank
