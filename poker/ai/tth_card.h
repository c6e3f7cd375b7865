// Card indices (rank + 13 x suit; ranks 0..12 for 2..A, suits hearts, diamonds, clubs, spades),
// their 64-bit masks, the lowest/highest card of a set and the plain card-text reader.
#pragma once

#include <array>
#include <string_view>

#include "poker/ai/tth_types.h"

namespace mapoker {

inline constexpr int kUnknownCard = -1;

constexpr int cardRank(int card) {
    return card % 13;
}
constexpr int cardSuit(int card) {
    return card / 13;
}
constexpr bool cardKnown(int card) {
    return card >= 0 && card < 52;
}

constexpr CardMask cardMask(int card) {
    return CardMask{1} << (16 * (3 - cardSuit(card)) + cardRank(card));
}

// The 52 single-card masks by card index, and the complete deck.
const std::array<CardMask, 52>& cardMasks();
inline constexpr CardMask kFullDeck = 0x1fff1fff1fff1fffULL;

// The 13-bit rank set of one suit (0 hearts .. 3 spades) in a card set.
constexpr unsigned suitRanks(CardMask cards, int suit) {
    return static_cast<unsigned>(cards >> (16 * (3 - suit))) & 0x1fffu;
}

// The lowest card index in the set, or the highest when `highest`; 0 for an empty set.
int cardOfMask(CardMask cards, bool highest);

int countCards(CardMask cards);

// Reads a card text: leading blanks skipped, a rank character ("2".."9", "T", "J", "Q", "K",
// "A", any case; anything else reads as the deuce) and a suit character ("d", "c", "s"; anything
// else reads as hearts). Empty text, or text starting with "?", is the unknown card (-1).
// `used`, when given, receives how many characters were consumed.
int parseCardText(std::string_view text, std::size_t* used = nullptr);

// Two-character text of a card ("Ah", "Td"), "??" for an unknown card.
std::string cardText(int card);

}  // namespace mapoker
