// Moves of the batch player written as short texts, so a won deal can be stored with the moves
// that win it and played again later through the same code: "auto" (automatic moves),
// "drop:S:H:P>D" (card serial S at position P of holder H dropped on holder D), "tap:S:H:P",
// "stock:H" (tap the stock's top card), "redeal:H" (the empty stock's action) and "top:H" (tap
// the top card of pile H). Holders are named by their undo tag. Depends on table/ and rules/.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Random.h"

class BitHolder;
class Card;
class CardGame;
class VUZLayer;
namespace platform {
class Layer;
}

// The cards of a pile or deck, bottom first.
std::vector<std::shared_ptr<Card>> cardsInHolder(const std::shared_ptr<BitHolder>& holder);

// Performs one move on the game; false when the text is malformed or names a card that is not
// where it says (nothing is changed then). A legal-looking move the rules refuse changes nothing
// and still answers true: the caller compares boards.
bool performMove(CardGame& game, const std::string& move);
// The texts performMove reads: a holder's name (its undo tag), and a drop of card `serial` at
// `position` of `from` onto `to`.
std::string holderTag(const std::shared_ptr<BitHolder>& holder);
std::string dropMove(int serial, const std::shared_ptr<BitHolder>& from, int position,
                     const std::shared_ptr<BitHolder>& to);
// Lets flights land on the virtual clock, as the player does after every move; given the game,
// also waits (up to five seconds) for the work it has scheduled, such as Memory's pair check.
void settleTable(const CardGame* game = nullptr);

// A table with one freshly dealt game, made as the batch player makes it (device, seeds, size).
struct DealTable {
    std::shared_ptr<platform::Layer> root;
    std::shared_ptr<VUZLayer> table;
    std::shared_ptr<CardGame> game;
};
// Seeds the shuffles with `seed` and deals the game; nothing for an unknown class name. Needs
// the rules registered, a virtual clock and a device profile.
std::optional<DealTable> dealTable(const std::string& className, std::uint64_t seed);
void clearTable(DealTable& table);

// The shuffle source as dealTable leaves it once it has dealt `className` with `seed`: where a
// stored win's own shuffles (Montana's and La Belle Lucie's redeals) were drawn from, so a deal
// laid on another table replays its win only from there. It deals a scratch copy of the game off
// the table in play, whose holder numbering, card size, board height and random() stream stay as
// they were (call it with no card in flight). Nothing for an unknown class name.
std::optional<platform::ShuffleSource> shufflesAsDealt(const std::string& className, std::uint64_t seed);

struct ReplayResult {
    bool won = false;
    std::string error;  // why the replay failed
    int score = 0;
    int turns = 0;    // turn records, counted as a shared won game counts them
    int seconds = 0;  // virtual time the moves took
};
// Deals the game with `seed`, lays `board` over it and plays `moves`; won when the game
// declares a winner after the last move (and not before it).
ReplayResult replayWin(const std::string& className, std::uint64_t seed, const std::string& board,
                       const std::vector<std::string>& moves);
