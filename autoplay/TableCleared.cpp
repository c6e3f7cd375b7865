/*
 * Answers by probing the game's concrete class with one cast after another, then counting cards in
 * the place where that class gathers or loses them. Nothing is remembered between calls, and an
 * empty optional means that no cast matched.
 */
#include "autoplay/TableCleared.h"

#include "rules/Accordian.h"
#include "rules/Gaps.h"
#include "rules/Golf.h"
#include "rules/Memory.h"
#include "rules/Pyramid.h"
#include "rules/SolitaireMinute.h"

std::optional<bool> tableCleared(const std::shared_ptr<CardGame>& game) {
    if (auto pyramid = std::dynamic_pointer_cast<Pyramid>(game))
        return SolitaireGame::cardCount(pyramid->slot(0)) == 0;
    // The sum must account for a full deck: 16 in the stock and 35 discarded make 51, so a card is
    // still out.
    if (auto golf = std::dynamic_pointer_cast<Golf>(game))
        return SolitaireGame::cardCount(golf->stock()) + SolitaireGame::cardCount(golf->discardPile()) == 52;
    if (auto gaps = std::dynamic_pointer_cast<Gaps>(game))
        return gaps->allRowsComplete();
    if (auto memory = std::dynamic_pointer_cast<Memory>(game))
        return SolitaireGame::cardCount(memory->stock()) == 52;
    if (auto accordion = std::dynamic_pointer_cast<Accordian>(game))
        return SolitaireGame::cardCount(accordion->pile(0)) == 52;
    if (auto minute = std::dynamic_pointer_cast<SolitaireMinute>(game)) {
        // A level with no pieces yet would fall through the loop to true.
        if (!minute->levelLoaded())
            return false;
        for (int i = 0; i < minute->numCards(); ++i)
            if (SolitaireGame::cardCount(minute->piece(i)) > 0)
                return false;
        return true;
    }
    return std::nullopt;
}
