#include "poker/ai/tth_card_mask.h"

#include <bit>
#include <memory>

#include "poker/ai/hand_rank_core.h"
#include "poker/ai/tth_card.h"

namespace mapoker {

namespace {

constexpr std::uint32_t packTop(unsigned ranks, int count) {
    // The `count` highest ranks of the set, packed from bit 16 downwards.
    std::uint32_t out = 0;
    int shift = 16;
    for (int r = 12; r >= 0 && count > 0; --r) {
        if (ranks & (1u << r)) {
            out |= static_cast<std::uint32_t>(r) << shift;
            shift -= 4;
            --count;
        }
    }
    return out;
}

constexpr RankSetTables buildTables() {
    RankSetTables t{};
    for (unsigned s = 0; s < 8192; ++s) {
        t.bitCount[s] = static_cast<std::uint8_t>(std::popcount(s));
        t.topCard[s] = s ? static_cast<std::uint8_t>(31 - std::countl_zero(s)) : 0;
        t.topFive[s] = packTop(s, 5);
        // The ace also plays below the deuce: A-2-3-4-5 is a straight with the five on top.
        std::uint8_t top = 0;
        for (int hi = 12; hi >= 4 && !top; --hi) {
            unsigned run = 0x1fu << (hi - 4);
            if ((s & run) == run)
                top = static_cast<std::uint8_t>(hi);
        }
        if (!top && (s & 0x100fu) == 0x100fu)
            top = 3;
        t.straightTop[s] = top;
    }
    return t;
}

constexpr RankSetTables kTables = buildTables();

constexpr HandValue make(int type, std::uint32_t ranks) {
    return (static_cast<HandValue>(type) << 24) | ranks;
}

}  // namespace

const RankSetTables& rankSetTables() {
    return kTables;
}

namespace {

// The value of any number of cards by the rules, rank set by rank set. Evaluations of five to
// seven cards go through the shared class tables instead; this serves fewer cards and maps each
// class to its value once.
HandValue evalByRules(CardMask cards) {
    const auto& t = kTables;
    unsigned suit[4];
    for (int s = 0; s < 4; ++s)
        suit[s] = suitRanks(cards, s);
    const unsigned all = suit[0] | suit[1] | suit[2] | suit[3];

    // Rank sets by multiplicity: at least two, three and four of a rank.
    const unsigned two =
        (suit[0] & suit[1]) | (suit[2] & suit[3]) | ((suit[0] | suit[1]) & (suit[2] | suit[3]));
    const unsigned three =
        (suit[0] & suit[1] & (suit[2] | suit[3])) | (suit[2] & suit[3] & (suit[0] | suit[1]));
    const unsigned four = suit[0] & suit[1] & suit[2] & suit[3];

    int flushSuit = -1;
    for (int s = 0; s < 4; ++s) {
        if (t.bitCount[suit[s]] >= 5)
            flushSuit = s;
    }
    if (flushSuit >= 0 && t.straightTop[suit[flushSuit]]) {
        return make(kStraightFlush, static_cast<std::uint32_t>(t.straightTop[suit[flushSuit]]) << 16);
    }
    if (four) {
        unsigned q = t.topCard[four];
        unsigned rest = all & ~(1u << q);
        return make(kQuads, (q << 16) | (rest ? static_cast<std::uint32_t>(t.topCard[rest]) << 12 : 0));
    }
    if (three) {
        unsigned trips = t.topCard[three];
        unsigned pairs = two & ~(1u << trips);
        if (pairs)
            return make(kFullHouse, (trips << 16) | (static_cast<std::uint32_t>(t.topCard[pairs]) << 12));
    }
    if (flushSuit >= 0)
        return make(kFlush, t.topFive[suit[flushSuit]]);
    if (t.straightTop[all])
        return make(kStraight, static_cast<std::uint32_t>(t.straightTop[all]) << 16);
    if (three) {
        unsigned trips = t.topCard[three];
        unsigned rest = all & ~(1u << trips);
        return make(kTrips, (trips << 16) | ((t.topFive[rest] >> 4) & 0xff00u));
    }
    if (two) {
        unsigned high = t.topCard[two];
        unsigned lowPairs = two & ~(1u << high);
        if (lowPairs) {
            unsigned low = t.topCard[lowPairs];
            unsigned rest = all & ~(1u << high) & ~(1u << low);
            return make(kTwoPair, (high << 16) | (low << 12) | ((t.topFive[rest] >> 8) & 0xf00u));
        }
        unsigned rest = all & ~(1u << high);
        return make(kOnePair, (high << 16) | ((t.topFive[rest] >> 4) & 0xfff0u));
    }
    return make(kHighCard, t.topFive[all]);
}

// The value of every class (index 0 unused), from a representative hand of the class.
const std::array<HandValue, handrank::kClassCount + 1>& valueOfClass() {
    static const auto values = [] {
        auto v = std::make_unique<std::array<HandValue, handrank::kClassCount + 1>>();
        (*v)[0] = 0;
        for (int c = 1; c <= handrank::kClassCount; ++c) {
            const handrank::FiveCards five = handrank::representativeOfClass(c);
            CardMask mask = 0;
            for (std::size_t i = 0; i < 5; ++i)
                mask |= cardMask(five.rank[i] + 13 * five.suit[i]);
            (*v)[static_cast<std::size_t>(c)] = evalByRules(mask);
        }
        return v;
    }();
    return *values;
}

}  // namespace

HandValue evalN(CardMask cards, int /*n*/) {
    // The count picks the evaluation; counted without a library call, as the build targets
    // processors without a population-count instruction.
    cards &= kFullDeck;
    std::uint64_t x = cards - ((cards >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    const int count = static_cast<int>((x * 0x0101010101010101ull) >> 56);
    const auto& values = valueOfClass();
    const auto& t = handrank::tables();
    switch (count) {
        case 7:
            return values[static_cast<std::size_t>(handrank::classOfMask<7>(t, cards))];
        case 6:
            return values[static_cast<std::size_t>(handrank::classOfMask<6>(t, cards))];
        case 5:
            return values[static_cast<std::size_t>(handrank::classOfMask<5>(t, cards))];
        default:
            return evalByRules(cards);
    }
}

}  // namespace mapoker
