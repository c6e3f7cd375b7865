#include "poker/PokerHandEvaluator.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int kNonFlushSize[3] = {6175, 18395, 49205};  // five, six, seven cards

struct Tables {
    std::array<std::uint16_t, 52> suitBit{};
    std::array<std::uint16_t, 52> rankBit{};
    std::array<std::uint8_t, 4096> suit{};
    std::array<std::uint16_t, 8192> flush{};
    int dp[5][14][8] = {};
    std::vector<std::uint16_t> noFlush[3];
    // The quinary hash split in two additive keys: base-5 counts of the six low ranks and of the
    // seven high ranks. Each card adds its packed increments (suit bit, low key, high key) to one
    // 64-bit sum; the hash is then lowPart[n][low] + highPart[high].
    std::array<std::uint64_t, 52> packed{};
    std::vector<std::uint16_t> lowPart[3];
    std::vector<std::uint16_t> highPart;
};

constexpr int kLowPlaces = 6;
constexpr int kLowKeys = 15625;   // 5^6
constexpr int kHighKeys = 78125;  // 5^7

bool isStraightMask(unsigned mask5, int* top) {
    for (int hi = 12; hi >= 4; --hi) {
        unsigned run = 0x1Fu << (hi - 4);
        if ((mask5 & run) == run) {
            *top = hi;
            return true;
        }
    }
    if (mask5 == 0x100Fu) {  // A-2-3-4-5
        *top = 3;
        return true;
    }
    return false;
}

// The five-card class of distinct ranks (as a mask) of one suit or of mixed suits, following
// the published order: straight flushes, quads, full houses, flushes, straights, trips, two
// pairs, pairs, high cards.
struct FiveCardOrder {
    std::array<std::uint16_t, 8192> flushClass{};     // for 5-bit masks
    std::array<std::uint16_t, 8192> highCardClass{};  // for 5-bit masks, no straight
    std::array<std::uint16_t, 8192> straightClass{};  // for 5-bit straight masks
    int quads[13][13] = {};
    int fullHouse[13][13] = {};
    int trips[13][13][13] = {};
    int twoPairs[13][13][13] = {};
    int pair[13][13][13][13] = {};

    FiveCardOrder() {
        // Distinct-rank masks, best first: compare ranks from the highest down.
        std::vector<unsigned> masks;
        for (unsigned m = 0; m < 8192; ++m)
            if (__builtin_popcount(m) == 5)
                masks.push_back(m);
        std::sort(masks.begin(), masks.end(), [](unsigned a, unsigned b) { return a > b; });
        std::vector<unsigned> plain;
        for (unsigned m : masks) {
            int top;
            if (!isStraightMask(m, &top))
                plain.push_back(m);
        }
        int cls = 1;
        for (int top = 12; top >= 3; --top) {
            unsigned m = top == 3 ? 0x100Fu : (0x1Fu << (top - 4));
            flushClass[m] = static_cast<std::uint16_t>(cls);
            straightClass[m] = static_cast<std::uint16_t>(cls + 1599);
            ++cls;
        }
        for (int q = 12; q >= 0; --q)
            for (int k = 12; k >= 0; --k)
                if (k != q)
                    quads[q][k] = cls++;
        for (int t = 12; t >= 0; --t)
            for (int p = 12; p >= 0; --p)
                if (p != t)
                    fullHouse[t][p] = cls++;
        for (unsigned m : plain)
            flushClass[m] = static_cast<std::uint16_t>(cls++);
        cls += 10;  // straights
        for (int t = 12; t >= 0; --t)
            for (int a = 12; a >= 0; --a)
                for (int b = a - 1; b >= 0; --b)
                    if (a != t && b != t)
                        trips[t][a][b] = cls++;
        for (int h = 12; h >= 0; --h)
            for (int l = h - 1; l >= 0; --l)
                for (int k = 12; k >= 0; --k)
                    if (k != h && k != l)
                        twoPairs[h][l][k] = cls++;
        for (int p = 12; p >= 0; --p)
            for (int a = 12; a >= 0; --a)
                for (int b = a - 1; b >= 0; --b)
                    for (int c = b - 1; c >= 0; --c)
                        if (a != p && b != p && c != p)
                            pair[p][a][b][c] = cls++;
        for (unsigned m : plain)
            highCardClass[m] = static_cast<std::uint16_t>(cls++);
    }

    // Class of five cards with these rank counts, suits ignored.
    int nonFlushClass(const unsigned char counts[13]) const {
        int four = -1, three = -1, pairs[2] = {-1, -1}, np = 0, singles[5], ns = 0;
        unsigned mask = 0;
        for (int r = 12; r >= 0; --r) {
            switch (counts[r]) {
                case 4:
                    four = r;
                    break;
                case 3:
                    three = r;
                    break;
                case 2:
                    pairs[np++] = r;
                    break;
                case 1:
                    singles[ns++] = r;
                    mask |= 1u << r;
                    break;
                default:
                    break;
            }
        }
        if (four >= 0)
            return quads[four][singles[0]];
        if (three >= 0 && np == 1)
            return fullHouse[three][pairs[0]];
        if (three >= 0)
            return trips[three][singles[0]][singles[1]];
        if (np == 2)
            return twoPairs[pairs[0]][pairs[1]][singles[0]];
        if (np == 1)
            return pair[pairs[0]][singles[0]][singles[1]][singles[2]];
        int top;
        return isStraightMask(mask, &top) ? straightClass[mask] : highCardClass[mask];
    }
};

void fillQuinaryDigits(int dp[5][14][8]) {
    // ways[n][s]: strings of n digits 0..4 adding up to s.
    int ways[14][8] = {};
    ways[0][0] = 1;
    for (int n = 1; n < 14; ++n)
        for (int s = 0; s < 8; ++s)
            for (int d = 0; d <= 4 && d <= s; ++d)
                ways[n][s] += ways[n - 1][s - d];
    for (int a = 0; a < 5; ++a)
        for (int n = 1; n < 14; ++n)
            for (int k = 0; k < 8; ++k)
                for (int d = 0; d < a && d <= k; ++d)
                    dp[a][n][k] += ways[n][k - d];
}

int hashWith(const int dp[5][14][8], const unsigned char counts[], int length, int k) {
    int sum = 0;
    for (int i = 0; i < length; ++i) {
        sum += dp[counts[i]][length - i - 1][k];
        k -= counts[i];
        if (k <= 0)
            break;
    }
    return sum;
}

// Every vector of 13 counts (0..4) with the given total, visited in any order.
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

std::unique_ptr<Tables> buildTables() {
    auto t = std::make_unique<Tables>();
    const auto order = std::make_unique<FiveCardOrder>();
    for (int id = 0; id < 52; ++id) {
        t->suitBit[id] = static_cast<std::uint16_t>(1u << (3 * (id % 4)));
        t->rankBit[id] = static_cast<std::uint16_t>(1u << (id / 4));
    }
    for (int h = 0; h < 4096; ++h) {
        for (int s = 0; s < 4; ++s)
            if (((h >> (3 * s)) & 7) >= 5)
                t->suit[h] = static_cast<std::uint8_t>(s + 1);
    }
    for (unsigned m = 0; m < 8192; ++m) {
        int bits = __builtin_popcount(m);
        if (bits < 5 || bits > 7)
            continue;
        int best = 7463;
        for (unsigned sub = m; sub; sub = (sub - 1) & m)
            if (__builtin_popcount(sub) == 5)
                best = std::min<int>(best, order->flushClass[sub]);
        t->flush[m] = static_cast<std::uint16_t>(best);
    }
    fillQuinaryDigits(t->dp);
    {
        int pow5[13];
        pow5[0] = 1;
        for (int i = 1; i < 13; ++i)
            pow5[i] = pow5[i - 1] * 5;
        for (int id = 0; id < 52; ++id) {
            const int rank = id / 4;
            const std::uint64_t low = rank < kLowPlaces ? static_cast<std::uint64_t>(pow5[rank]) : 0;
            const std::uint64_t high =
                rank >= kLowPlaces ? static_cast<std::uint64_t>(pow5[rank - kLowPlaces]) : 0;
            t->packed[static_cast<std::size_t>(id)] =
                t->suitBit[static_cast<std::size_t>(id)] | (low << 16) | (high << 32);
        }
        for (int n = 5; n <= 7; ++n) {
            auto& part = t->lowPart[n - 5];
            part.assign(kLowKeys, 0);
            for (int key = 0; key < kLowKeys; ++key) {
                int k = n, sum = 0, rest = key;
                for (int i = 0; i < kLowPlaces; ++i, rest /= 5) {
                    const int c = rest % 5;
                    if (k >= 0 && k < 8)
                        sum += t->dp[c][12 - i][k];
                    k -= c;
                }
                part[static_cast<std::size_t>(key)] = static_cast<std::uint16_t>(k >= 0 ? sum : 0);
            }
        }
        t->highPart.assign(kHighKeys, 0);
        for (int key = 0; key < kHighKeys; ++key) {
            int counts[7], k = 0, rest = key;
            for (int i = 0; i < 7; ++i, rest /= 5)
                k += counts[i] = rest % 5;
            if (k > 7)
                continue;
            int sum = 0;
            for (int i = 0; i < 7; ++i) {
                sum += t->dp[counts[i]][12 - (i + kLowPlaces)][k];
                k -= counts[i];
            }
            t->highPart[static_cast<std::size_t>(key)] = static_cast<std::uint16_t>(sum);
        }
    }
    for (int n = 5; n <= 7; ++n) {
        auto& table = t->noFlush[n - 5];
        table.assign(static_cast<std::size_t>(kNonFlushSize[n - 5]), 0);
        forEachCountVector(n, [&](unsigned char* counts) {
            // Best five of these ranks: drop n - 5 cards in every way.
            int best = 7463;
            unsigned char five[13];
            auto drop = [&](auto&& self, int from, int left) -> void {
                if (left == 0) {
                    best = std::min(best, order->nonFlushClass(five));
                    return;
                }
                for (int r = from; r < 13; ++r) {
                    if (five[r] == 0)
                        continue;
                    --five[r];
                    self(self, r, left - 1);
                    ++five[r];
                }
            };
            std::copy(counts, counts + 13, five);
            drop(drop, 0, n - 5);
            table[static_cast<std::size_t>(hashWith(t->dp, counts, 13, n))] =
                static_cast<std::uint16_t>(best);
        });
    }
    return t;
}

const Tables* gReady = nullptr;  // set once the tables are built; spares the hot path the guard

const Tables& tables() {
    static const std::unique_ptr<Tables> built = buildTables();
    gReady = built.get();
    return *built;
}

inline const Tables& readyTables() {
    return gReady ? *gReady : tables();
}

template <int N>
inline int evaluate(const int (&ids)[N]) {
    const Tables& t = readyTables();
    std::uint64_t sum = 0;
    for (int id : ids)
        sum += t.packed[static_cast<std::size_t>(id)];
    if (int suit = t.suit[sum & 0xFFFF]) {
        unsigned mask = 0;
        for (int id : ids)
            if (id % 4 == suit - 1)
                mask |= t.rankBit[static_cast<std::size_t>(id)];
        return t.flush[mask];
    }
    const std::size_t hash = std::size_t{t.lowPart[N - 5][static_cast<std::size_t>((sum >> 16) & 0xFFFF)]} +
                             t.highPart[static_cast<std::size_t>(sum >> 32)];
    return t.noFlush[N - 5][hash];
}

}  // namespace

int EvaluateFiveCards(int a, int b, int c, int d, int e) {
    const int ids[5] = {a, b, c, d, e};
    return evaluate(ids);
}

int EvaluateSixCards(int a, int b, int c, int d, int e, int f) {
    const int ids[6] = {a, b, c, d, e, f};
    return evaluate(ids);
}

int EvaluateSevenCards(int a, int b, int c, int d, int e, int f, int g) {
    const int ids[7] = {a, b, c, d, e, f, g};
    return evaluate(ids);
}

int EvaluateCards(const int* ids, int count) {
    std::uint64_t seen = 0;
    for (int i = 0; i < count; ++i) {
        if (ids[i] < 0 || ids[i] > 51 || (seen >> ids[i]) & 1u)
            return 0;
        seen |= std::uint64_t{1} << ids[i];
    }
    switch (count) {
        case 5:
            return EvaluateFiveCards(ids[0], ids[1], ids[2], ids[3], ids[4]);
        case 6:
            return EvaluateSixCards(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
        case 7:
            return EvaluateSevenCards(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]);
        default:
            return 0;
    }
}

int HashQuinary(const unsigned char counts[], int length, int k) {
    if (length < 0 || length > 14 || k < 0 || k > 7)
        return 0;
    for (int i = 0; i < length; ++i)
        if (counts[i] > 4)
            return 0;
    return hashWith(tables().dp, counts, length, k);
}

int CategoryOfHandClass(int v) {
    if (v < 1 || v > 7462)
        return kHighCard;
    if (v >= 6186)
        return kHighCard;
    if (v >= 3326)
        return kOnePair;
    if (v >= 2468)
        return kTwoPairs;
    if (v >= 1610)
        return kThreeOfAKind;
    if (v >= 1600)
        return kStraight;
    if (v >= 323)
        return kFlush;
    if (v >= 167)
        return kFullHouse;
    if (v >= 11)
        return kFourOfAKind;
    if (v >= 2)
        return kStraightFlush;
    return kRoyalFlush;
}

void PrepareHandEvaluator() {
    (void)tables();
}
