/*
 * Turns move texts such as a drop or a tap into calls on a live card game, and deals, settles,
 * clears and replays whole tables. A replay deals the seed, lays the board text over it, then for
 * each move performs it, runs the clock until the table is still and compares the board state
 * before and after. Moves name holders by their number in the BitHolder registry, which is shared,
 * as are the random sources, the run loop and the board height. So a table is cleared before the
 * next is dealt, or the registry is set aside first.
 */
#include "autoplay/DealMoves.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Layer.h"
#include "rules/SolitaireRules.h"
#include "table/BitHolder.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "table/VUZLayer.h"

// The order matters: a position in a move text is an index into this list, and its last entry is
// the card that "stock" and "top" tap. A holder that is neither stack nor deck, or null to both
// lookups, gives an empty list.
std::vector<std::shared_ptr<Card>> cardsInHolder(const std::shared_ptr<BitHolder>& holder) {
    std::vector<std::shared_ptr<Card>> out;
    if (auto stack = stackOf(holder)) {
        for (auto& bit : stack->bits())
            out.push_back(cardOf(bit));
    } else if (auto deck = deckOf(holder)) {
        out = deck->cards();
    }
    return out;
}

namespace {

// Reads the unsigned numbers of a move after its name, split by any of `separators`.
std::optional<std::vector<int>> numbersOf(std::string_view text, size_t count) {
    std::vector<int> out;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    while (p < end) {
        int v = 0;
        auto [next, ec] = std::from_chars(p, end, v);
        // A number too large for int fails here through ec, and a minus sign is caught by the test
        // on v, since from_chars accepts one.
        if (ec != std::errc() || v < 0)
            return std::nullopt;
        out.push_back(v);
        p = next;
        if (p < end) {
            if (*p != ':' && *p != '>')
                return std::nullopt;
            ++p;
            // A separator must be followed by another number: "12:3:0>5" gives 12, 3, 0, 5, while
            // "12:3:" is refused.
            if (p == end)
                return std::nullopt;
        }
    }
    if (out.size() != count)
        return std::nullopt;
    return out;
}

std::shared_ptr<BitHolder> holderNumbered(int n) {
    if (n < 0 || n >= BitHolder::getNumberBits())
        return nullptr;
    return BitHolder::getUndoBitFor(n);
}

// The card at `position` of holder `holder`, when it has serial `serial`.
std::shared_ptr<Card> cardAt(int serial, const std::shared_ptr<BitHolder>& holder, int position) {
    if (!holder)
        return nullptr;
    auto cards = cardsInHolder(holder);
    if (position < 0 || static_cast<size_t>(position) >= cards.size())
        return nullptr;
    auto card = cards[static_cast<size_t>(position)];
    // The serial confirms that the board is the one the move was written for; another card in that
    // place makes the move fail instead of moving the wrong card.
    return card && card->serialNumber() == serial ? card : nullptr;
}

void drop(CardGame& game, const std::shared_ptr<Card>& card, const std::shared_ptr<BitHolder>& src,
          const std::shared_ptr<BitHolder>& dst) {
    auto piece = src->canDragBit(card);
    if (!piece)
        return;
    // From here the piece is being dragged, so a refusal has to hand it back to its source. The
    // caller is not told; a refused drop shows only as an unchanged board.
    if (!game.canBitMoveFrom(piece, src) || !game.canBitMoveFromTo(piece, src, dst)) {
        src->cancelDragBit(piece);
        return;
    }
    // The target takes the piece first, then the source learns where it went, and the game hears
    // last, when both holders are up to date.
    dst->dropBitAtPoint(piece, {});
    src->draggedBitTo(piece, dst);
    game.bitMovedFromTo(piece, src, dst);
}

// As the touch view does it: a single card goes back to its holder before the game hears of
// the tap; a run stays off its pile until the game refuses it.
void tap(CardGame& game, const std::shared_ptr<Card>& card, const std::shared_ptr<BitHolder>& src) {
    auto piece = src->canDragBit(card);
    if (!piece)
        return;
    if (!game.canBitMoveFrom(piece, src)) {
        src->cancelDragBit(piece);
        return;
    }
    if (draggedStackOf(piece)) {
        if (!game.clickedBit(piece))
            src->cancelDragBit(piece);
        return;
    }
    src->cancelDragBit(piece);
    game.clickedBit(piece);
}

}  // namespace

std::string holderTag(const std::shared_ptr<BitHolder>& holder) {
    return std::to_string(holder->undotag());
}

// Serial 17 at position 4 of holder 3, dropped on holder 8, gives "drop:17:3:4>8"; performMove
// reads the four numbers back in that order. Both holders must be non-null.
std::string dropMove(int serial, const std::shared_ptr<BitHolder>& from, int position,
                     const std::shared_ptr<BitHolder>& to) {
    return "drop:" + std::to_string(serial) + ":" + holderTag(from) + ":" + std::to_string(position) + ">" +
           holderTag(to);
}

// True means that the text was well formed and fitted the board, so the move was tried, not that
// the rules accepted it. On false nothing has been done to the game, as each check comes before
// the action.
bool performMove(CardGame& game, const std::string& move) {
    std::string_view text = move;
    auto colon = text.find(':');
    std::string_view name = text.substr(0, colon);
    std::string_view args = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
    if (name == "auto" && args.empty()) {
        game.autoMove(false);
        return true;
    }
    if (name == "drop") {
        auto n = numbersOf(args, 4);
        if (!n)
            return false;
        auto src = holderNumbered((*n)[1]);
        auto dst = holderNumbered((*n)[3]);
        auto card = cardAt((*n)[0], src, (*n)[2]);
        if (!card || !dst || dst == src)
            return false;
        drop(game, card, src, dst);
        return true;
    }
    if (name == "tap") {
        auto n = numbersOf(args, 3);
        if (!n)
            return false;
        auto src = holderNumbered((*n)[1]);
        auto card = cardAt((*n)[0], src, (*n)[2]);
        if (!card)
            return false;
        tap(game, card, src);
        return true;
    }
    if (name == "stock" || name == "top" || name == "redeal") {
        auto n = numbersOf(args, 1);
        auto holder = n ? holderNumbered((*n)[0]) : nullptr;
        if (!holder)
            return false;
        auto cards = cardsInHolder(holder);
        if (name == "redeal") {
            if (!cards.empty())
                return false;
            game.actionForEmptyHolder(holder);
            return true;
        }
        // The empty test must come first, because back() on an empty vector is undefined.
        if (cards.empty() || !cards.back())
            return false;
        tap(game, cards.back(), holder);
        return true;
    }
    return false;
}

// Waits at most 20 steps of 0.25, so 5 seconds on the loop's clock, plus a last 0.05. A table
// still after the third step costs 0.8. With a null game only the card animation is waited for.
void settleTable(const CardGame* game) {
    auto& loop = platform::RunLoop::main();
    for (int i = 0; i < 20; ++i) {
        loop.advance(0.25);
        if (!cardMoveAnimating() && (!game || loop.pendingPerforms(static_cast<const Game*>(game)) == 0))
            break;
    }
    platform::RunLoop::main().advance(0.05);
}

// Both sources are seeded before the game is made, so its shuffles follow from the seed.
// RandomSource gets only the low 32 bits: seeds 1 and 4294967297 start it alike. The flags are
// global and may be left over from an earlier table. A class name that yields no CardGame gives
// nullopt.
std::optional<DealTable> dealTable(const std::string& className, std::uint64_t seed) {
    platform::ShuffleSource::shared().seed(seed);
    platform::RandomSource::shared().seed(static_cast<std::uint32_t>(seed));
    setCardMoveAnimating(false);
    setRestoredBoardInvalid(false);
    SetBoardHeight(768);
    DealTable out;
    out.root = platform::Layer::make();
    out.table = VUZLayer::make();
    out.table->setFrame({0, 0, 1024, 768});
    out.root->addSublayer(out.table);
    out.game = std::dynamic_pointer_cast<CardGame>(GameRegistry::create(className));
    if (!out.game)
        return std::nullopt;
    out.game->initNewGameWithTable(out.table);
    if (auto turn = out.game->currentTurn())
        turn->captureBoardState();
    return out;
}

// The game is stopped before the clock runs on, and the table's objects are held until the end, so
// work that comes due in those 2 seconds still finds them. The null checks let an already cleared
// table be passed again.
void clearTable(DealTable& table) {
    if (table.game)
        table.game->stopGame();
    CancelCardFlight();
    platform::RunLoop::main().advance(2);
    BitHolder::resetForNewUndos();
    if (table.table)
        table.table->removeFromSuperlayer();
    table = {};
}

// Deals a second table beside a live one to learn the shuffle state right after that deal.
// clearTable would not do here, as it resets the registry and advances the shared loop. The shared
// ShuffleSource is not among the values put back: it stays as this deal left it.
std::optional<platform::ShuffleSource> shufflesAsDealt(const std::string& className, std::uint64_t seed) {
    auto holders = BitHolder::takeRegistry();
    const platform::Size cardSize = Card::cardSize();
    const double boardHeight = BoardHeight();
    const platform::RandomSource randoms = platform::RandomSource::shared();
    std::optional<platform::ShuffleSource> after;
    if (auto dealt = dealTable(className, seed)) {
        after = platform::ShuffleSource::shared();
        dealt->game->stopGame();
        dealt->table->removeFromSuperlayer();
    }
    BitHolder::putBackRegistry(std::move(holders));
    Card::setCardSize(cardSize);
    SetBoardHeight(boardHeight);
    platform::RandomSource::shared() = randoms;
    return after;
}

// A win counts only if each move fits, each changes the board and the winner appears after the
// last one. The first failure ends the replay and is described in `error`.
ReplayResult replayWin(const std::string& className, std::uint64_t seed, const std::string& board,
                       const std::vector<std::string>& moves) {
    ReplayResult result;
    auto dealt = dealTable(className, seed);
    if (!dealt) {
        result.error = "no rule class " + className;
        return result;
    }
    CardGame& game = *dealt->game;
    // Laid as the board controller lays a stored deal: the board text becomes turn 1.
    game.setStateString(board);
    if (restoredBoardInvalid()) {
        result.error = "the board text was refused";
        clearTable(*dealt);
        return result;
    }
    if (game.turns().size() > 1)
        game.turns()[1]->overrideState(board);
    game.undoActionFinished();
    // Reading the state back proves that the text survives the round trip, so the moves start from
    // exactly the board they were recorded on.
    if (game.stateString() != board) {
        result.error = "the laid board differs from the board text";
        clearTable(*dealt);
        return result;
    }
    const double started = platform::RunLoop::main().now();
    for (size_t i = 0; i < moves.size(); ++i) {
        // Checked before each move, so surplus moves are an error: three moves that win after the
        // second give "won before move 3".
        if (game.winner()) {
            result.error = "won before move " + std::to_string(i + 1);
            break;
        }
        std::string before = game.stateString();
        if (!performMove(game, moves[i])) {
            result.error = "move " + std::to_string(i + 1) + " (" + moves[i] + ") does not fit the board";
            break;
        }
        settleTable(&game);
        // This is where a drop or tap that the rules refused comes to light, since performMove
        // returns true for it.
        if (game.stateString() == before) {
            result.error = "move " + std::to_string(i + 1) + " (" + moves[i] + ") changed nothing";
            break;
        }
    }
    if (result.error.empty()) {
        result.won = game.winner() != nullptr;
        if (!result.won)
            result.error = "no winner after the last move";
    }
    // These are read before clearTable, which lets go of the game that `game` refers to. Time
    // counts from the laid board and is rounded: 0.6 seconds becomes 1.
    result.score = game.score();
    result.turns = static_cast<int>(game.turns().size());
    result.seconds = static_cast<int>(std::lround(platform::RunLoop::main().now() - started));
    clearTable(*dealt);
    return result;
}
