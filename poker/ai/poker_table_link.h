// What the poker AI bridge needs from the table game that drives it: the table's card-text
// reader and which table places play the current hand (to map table seats onto bridge seats).
// The hold'em table implements it; tests use a small fake.
#pragma once

#include <string_view>

namespace mapoker {

class PokerTableLink {
  public:
    virtual ~PokerTableLink() = default;
    // Card index (rank + 13 x suit) of a card text, -1 for an unknown card.
    virtual int parseCardString(std::string_view text) const = 0;
    // Number of places at the table, and whether a place plays the current hand.
    virtual int placeCount() const = 0;
    virtual bool placeIsLive(int place) const = 0;
};

}  // namespace mapoker
