/*
 * Converts cards between index, one-bit mask and two-character text. Indices run suit by suit,
 * while a mask keeps each suit in its own 16-bit lane, so the set search takes one lane at a time.
 * Reader and writer use the same rank and suit order, so the text of a known card reads back to
 * the same index.
 */
#include "poker/ai/tth_card.h"

#include <bit>
#include <cctype>
#include <string>

namespace mapoker {

const std::array<CardMask, 52>& cardMasks() {
    static const std::array<CardMask, 52> masks = [] {
        std::array<CardMask, 52> m{};
        for (int c = 0; c < 52; ++c)
            m[c] = cardMask(c);
        return m;
    }();
    return masks;
}

int cardOfMask(CardMask cards, bool highest) {
    // Card index order is suit-major (hearts first), so scan the suits in index order.
    if (!highest) {
        for (int suit = 0; suit < 4; ++suit) {
            unsigned ranks = suitRanks(cards, suit);
            if (ranks)
                return std::countr_zero(ranks) + 13 * suit;
        }
    } else {
        // Highest refers to the index, not the rank: of the ace of hearts (12) and the deuce of
        // spades (39), this returns 39.
        for (int suit = 3; suit >= 0; --suit) {
            unsigned ranks = suitRanks(cards, suit);
            if (ranks)
                return 31 - std::countl_zero(ranks) + 13 * suit;
        }
    }
    // 0 is also the index of the deuce of hearts, so callers must rule out an empty set
    // themselves.
    return 0;
}

int countCards(CardMask cards) {
    return std::popcount(cards & kFullDeck);
}

int parseCardText(std::string_view text, std::size_t* used) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i >= text.size() || text[i] == '?') {
        if (used)
            *used = i < text.size() ? i + 1 : i;
        return kUnknownCard;
    }
    static constexpr std::string_view kRanks = "23456789TJQKA";
    char r = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
    std::size_t rank = kRanks.find(r);
    if (rank == std::string_view::npos)
        rank = 0;
    int suit = 0;
    // A missing suit leaves hearts and consumes nothing more. "Td" gives rank 8 and suit 1, so 8 +
    // 13 = 21.
    if (i < text.size()) {
        switch (std::tolower(static_cast<unsigned char>(text[i]))) {
            case 'd':
                suit = 1;
                break;
            case 'c':
                suit = 2;
                break;
            case 's':
                suit = 3;
                break;
            default:
                suit = 0;
                break;
        }
        ++i;
    }
    if (used)
        *used = i;
    return static_cast<int>(rank) + 13 * suit;
}

std::string cardText(int card) {
    if (!cardKnown(card))
        return "??";
    static constexpr std::string_view kRanks = "23456789TJQKA";
    static constexpr std::string_view kSuits = "hdcs";
    return std::string{kRanks[cardRank(card)], kSuits[cardSuit(card)]};
}

}  // namespace mapoker
