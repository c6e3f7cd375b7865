#include "rules/DoubleKlondikeGame.h"

#include <algorithm>
#include <cmath>

#include "rules/SolitaireRules.h"

// The foundation row is wider than the tableau; the table centres the whole layout afterwards.
double DoubleKlondikeGame::foundationX(int i, double x0) const {
    const auto& l = layout_;
    return x0 + l.a + l.g + 4.5 * l.g + (i + 1) * l.a;
}

double DoubleKlondikeGame::pileOriginX() const {
    const auto& l = layout_;
    return std::floor(3 * l.g) + l.e * l.w / 2;
}

double DoubleKlondikeGame::layoutAllowance() const {
    return std::max(iOS(), 0.5);
}

void registerDoubleKlondikeFamily() {
    addSolitaireGame<DoubleKlondikeGame>(63, "DoubleKlondikeGame", "Double Klondike");
    addSolitaireGame<DoubleKlondikeOneCard>(64, "DoubleKlondikeOneCard", "Double Klondike 1 Card");
}
