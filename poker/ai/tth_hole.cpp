/*
 * Numbers the two-card hands and answers lookups from tables filled together on first use. A hand
 * arrives as text, mask or two card indices; masks are split into indices, and these form a key
 * into the lookup table. The resulting class number addresses both the catalogue and the
 * attributes, so all three tables must be filled with the same counter.
 */
#include "poker/ai/tth_hole.h"

#include <cctype>

#include "poker/ai/tth_card.h"

namespace mapoker {

namespace {

// The largest key is 12 x 256 + 3 x 64 + 12 x 4 + 3 = 3315, within the 4096 slots. Slots no hand
// uses stay 0, which is also a real class, so keys must come from checked cards.
struct HoleTables {
    std::array<HoleRecord, kHoleClassCount> catalogue{};
    std::array<HoleAttributes, kHoleClassCount> attributes{};
    // Key: rank(lower) x 256 + suit(lower) x 64 + rank(higher) x 4 + suit(higher).
    std::array<std::int32_t, 4096> lookup{};
};

const HoleTables& tables() {
    static const HoleTables t = [] {
        HoleTables h;
        int k = 0;
        for (int i = 0; i < 51; ++i) {
            for (int j = i + 1; j < 52; ++j, ++k) {
                h.catalogue[k] = HoleRecord{cardMask(i) | cardMask(j), true};
                // Index order is not rank order: the ace of hearts (12) precedes the deuce of
                // diamonds (13), yet lo must be 0 and hi 12, giving gap 11.
                int lo = cardRank(i) <= cardRank(j) ? cardRank(i) : cardRank(j);
                int hi = cardRank(i) <= cardRank(j) ? cardRank(j) : cardRank(i);
                h.attributes[k] =
                    HoleAttributes{cardSuit(i) == cardSuit(j) ? 1 : 0, lo == hi ? 1 : 0, hi - lo - 1, lo, hi};
                h.lookup[cardRank(i) * 256 + cardSuit(i) * 64 + cardRank(j) * 4 + cardSuit(j)] = k;
            }
        }
        return h;
    }();
    return t;
}

int readDefault(std::string_view text, const void*) {
    return parseCardText(text);
}

}  // namespace

const std::array<HoleRecord, kHoleClassCount>& holeCatalogue() {
    return tables().catalogue;
}

const HoleAttributes& holeAttributes(int holeClass) {
    MAPOKER_CHECK(holeClass >= 0 && holeClass < kHoleClassCount);
    return tables().attributes[holeClass];
}

int holeClassOfCards(int a, int b) {
    MAPOKER_CHECK(a >= 0 && a < 52 && b >= 0 && b < 52 && a != b);
    int lo = a < b ? a : b;
    int hi = a < b ? b : a;
    return tables().lookup[cardRank(lo) * 256 + cardSuit(lo) * 64 + cardRank(hi) * 4 + cardSuit(hi)];
}

int holeClassIndex(const HoleRecord& h) {
    MAPOKER_CHECK(h.known);
    // countCards ignores bits outside the deck, so the second test is needed to refuse a mask with
    // stray bits.
    MAPOKER_CHECK(countCards(h.mask) == 2 && (h.mask & ~kFullDeck) == 0);
    return holeClassOfCards(cardOfMask(h.mask, false), cardOfMask(h.mask, true));
}

HoleRecord parseHoleCards(std::string_view text, CardTextReader readCard, const void* context) {
    if (!readCard)
        readCard = readDefault;
    // A token ends at a blank or after two characters, so "AhKd" splits the same way as "Ah Kd".
    // Text after the second token is not looked at.
    auto token = [&text](std::size_t& pos) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        std::size_t start = pos;
        while (pos < text.size() && pos - start < 2 && !std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        return text.substr(start, pos - start);
    };
    std::size_t pos = 0;
    std::string_view first = token(pos);
    if (first.empty())
        return {};
    std::string_view second = token(pos);
    if (second.empty())
        return {};
    int a = readCard(first, context);
    int b = readCard(second, context);
    // Two equal cards would merge into a one-bit mask, which holeClassIndex refuses.
    if (!cardKnown(a) || !cardKnown(b) || a == b)
        return {};
    return HoleRecord{cardMask(a) | cardMask(b), true};
}

}  // namespace mapoker
