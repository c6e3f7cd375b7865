// The finished table of the games that are not won by filling foundations (Pyramid, the Golf
// family, Gaps, Memory, Accordion and the timed level games), for the batch player's
// every-win-detected check.
#pragma once

#include <memory>
#include <optional>

class CardGame;

// Whether the game's table is finished; nothing for games won by their foundations.
std::optional<bool> tableCleared(const std::shared_ptr<CardGame>& game);
