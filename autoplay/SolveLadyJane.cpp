/*
 * Looks for a winning line in a LadyJane game by searching a compact copy of its table, and
 * answers it as move texts. The copy is read off the holders once, and a table that does not fit
 * its fixed arrays is refused there. The depth-first search then drives the copy: it asks for the
 * children of a board, each a move with the home moves that follow it, ranks them by score and
 * tells repeats by key. A winning path is shortened through exactKey and apply, then its holder
 * numbers are turned back into the table's holders.
 */
#include "autoplay/SolveLadyJane.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <tuple>

#include "autoplay/DealMoves.h"
#include "autoplay/OrderedDepthFirst.h"
#include "autoplay/TableCopy.h"
#include "rules/LadyJane.h"

namespace lady_jane_copy {

using table_copy::mixIn;
using table_copy::rankOf;
using table_copy::suitOf;
using table_copy::u8;

constexpr int kPiles = 10;
constexpr int kHomes = 8;
// A pile holds at most nine face-down cards under a run of thirteen (each card one rank below
// the one it lies on).
constexpr int kPileRoom = 24;
// Waste and stock each get room for both together, because turning the stock moves all of its
// cards to the waste and a redeal moves them back. The solver refuses a start whose two counts add
// up to more than this, so the moves themselves need no bounds check on either array.
constexpr int kTalonRoom = 64;
constexpr int kTurn = 3;

// Positions 0 to down - 1 are face down, the rest face up. A pile with cards always has its top
// card face up (down < n); the run scans start at the top and count on it.
struct Pile {
    std::uint8_t n = 0;
    std::uint8_t down = 0;  // face-down cards at the bottom
    std::array<std::uint8_t, kPileRoom> cards{};
    // Needs a pile with cards: with n at 0 the index would be -1.
    int top() const { return cards[n - 1]; }
};

struct Board {
    std::array<Pile, kPiles> piles;
    std::array<std::uint8_t, kHomes> home{};  // top card serial, 0: empty
    std::array<std::uint8_t, kHomes> homeCount{};
    std::array<std::uint8_t, kTalonRoom> waste{};  // top card last
    std::array<std::uint8_t, kTalonRoom> stock{};  // top card last
    std::uint8_t wasteCount = 0;
    std::uint8_t stockCount = 0;
    std::uint8_t redeals = 0;
};

// Holders: pile p is p, foundation f is kHome + f, the waste kWaste.
constexpr int kHome = 100;
// The three ranges, 0 to 9, 100 to 107 and 200, do not overlap and fit the 8-bit fields of Step.
// Code that tells them apart by >= has to test for the waste before the foundations.
constexpr int kWaste = 200;

// The shared pruning code reads kind, card, from and to by these names and compares kind with
// Step::Drop. Stock and Redeal leave the other fields at 0, since they concern only the stock and
// waste.
struct Step {
    enum Kind : std::uint8_t { Drop, Stock, Redeal } kind = Drop;
    std::uint8_t card = 0;
    std::uint8_t from = 0;
    std::uint8_t position = 0;
    std::uint8_t to = 0;
};

using Kid = ordered_dfs::Child<Board, Step>;

class Copy {
  public:
    // Goes by the counts alone: eight foundations of 13 make 104 cards, both decks. A foundation
    // topped by a king takes nothing more, so a count built up from an ace stops at 13.
    bool won(const Board& b) const {
        for (auto n : b.homeCount)
            if (n < 13)
                return false;
        return true;
    }

    // Piles in any order are alike, and so are two foundations of one suit.
    std::uint64_t key(const Board& b) const {
        // Each pile is hashed on its own and the hashes are sorted before mixing, so boards that
        // differ only in which pile stands where get one key. The face-down count goes in too, as
        // the same cards with another one turned up allow other moves.
        std::array<std::uint64_t, kPiles> piles{};
        for (int p = 0; p < kPiles; ++p) {
            const Pile& pile = b.piles[p];
            std::uint64_t h = 1469598103934665603ull ^ pile.down;
            for (int i = 0; i < pile.n; ++i)
                h = (h ^ pile.cards[i]) * 1099511628211ull;
            piles[p] = h;
        }
        std::sort(piles.begin(), piles.end());
        std::array<int, kHomes> homes{};
        // Suit and count share one number: suit 2 with 5 cards gives 2 * 16 + 5 = 37. Counts up to
        // 13 stay below 16, so they cannot run into the suit.
        for (int f = 0; f < kHomes; ++f)
            homes[f] = b.home[f] ? suitOf(b.home[f]) * 16 + b.homeCount[f] : 255;
        std::sort(homes.begin(), homes.end());
        std::uint64_t h = b.redeals;
        for (auto part : piles)
            h = mixIn(h, part);
        for (int part : homes)
            h = mixIn(h, static_cast<std::uint64_t>(part));
        std::uint64_t talon = 7;
        for (int i = 0; i < b.wasteCount; ++i)
            talon = (talon ^ b.waste[i]) * 1099511628211ull;
        // Marks where the waste ends. Serials stop at 52, so 0xFF is no card; without it, waste 5
        // with stock 9 would hash like waste 5, 9 with an empty stock.
        talon = (talon ^ 0xFF) * 1099511628211ull;
        for (int i = 0; i < b.stockCount; ++i)
            talon = (talon ^ b.stock[i]) * 1099511628211ull;
        return mixIn(h, talon);
    }

    // The board as it lies, holders in their own order.
    std::uint64_t exactKey(const Board& b) const {
        // No sorting here, unlike key: steps name their holders by number, so a path may only be
        // joined to a later board when every pile and foundation stands in the same place.
        std::uint64_t h = 1469598103934665603ull ^ b.redeals;
        auto add = [&h](int v) { h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull; };
        for (const Pile& pile : b.piles) {
            // The numbers from 100 up separate the parts and cannot be mistaken for a serial,
            // which is at most 52. Without them a card moved from the top of one pile to the
            // bottom of the next could leave the sequence unchanged.
            add(100 + pile.down);
            for (int i = 0; i < pile.n; ++i)
                add(pile.cards[i]);
        }
        for (int f = 0; f < kHomes; ++f) {
            add(b.home[f]);
            add(b.homeCount[f]);
        }
        add(200);
        for (int i = 0; i < b.wasteCount; ++i)
            add(b.waste[i]);
        add(201);
        for (int i = 0; i < b.stockCount; ++i)
            add(b.stock[i]);
        return h;
    }

    // Cards home first; then face-down cards, empty piles, runs in suit and the cards lying on
    // the lowest ranks not yet home.
    int score(const Board& b) const {
        int home = 0, lowest = 13;
        for (int f = 0; f < kHomes; ++f) {
            home += b.homeCount[f];
            lowest = std::min(lowest, static_cast<int>(b.homeCount[f]));
        }
        int down = 0, empty = 0, suited = 0, covering = 0;
        for (const Pile& pile : b.piles) {
            down += pile.down;
            empty += pile.n == 0;
            for (int i = 0; i < pile.n; ++i) {
                const int card = pile.cards[i];
                // The cards wanted soon are those up to two ranks above the shortest foundation.
                // With the shortest at 4, a six under three other cards adds 3 to covering, which
                // costs 18 points. Face-down cards are counted as well.
                if (rankOf(card) <= lowest + 2)
                    covering += pile.n - 1 - i;
                if (i > pile.down) {
                    const int under = pile.cards[i - 1];
                    suited += suitOf(under) == suitOf(card) && rankOf(under) == rankOf(card) + 1;
                }
            }
        }
        // For example 10 cards home, 20 face down, one empty pile, 5 suited pairs and 8 covering
        // give 1000 - 400 + 25 + 30 - 48 = 607. The sums stay far below the 1 << 30 that the
        // search gives a won board, so a win sorts first.
        return 100 * home - 20 * down + 25 * empty + 6 * suited - 6 * covering;
    }

    // Lists the moves from b, each made on its own copy of the board so that b stays as it is for
    // the next one. Key and score are left for the search to fill in. The order matters little, as
    // the search sorts by score, but it decides between equal scores.
    void children(const Board& b, std::vector<Kid>& out) const {
        for (int p = 0; p < kPiles; ++p) {
            const Pile& pile = b.piles[p];
            if (pile.n == 0)
                continue;
            // Only a run in suit moves as one.
            int first = pile.n - 1;
            // Stops at the lowest face-up card, so a face-down card never joins a run even when
            // its suit and rank would fit.
            while (first > pile.down && suitOf(pile.cards[first - 1]) == suitOf(pile.cards[first]) &&
                   rankOf(pile.cards[first - 1]) == rankOf(pile.cards[first]) + 1)
                --first;
            // Every tail of the run is a move of its own: with 9, 8, 7 of one suit at positions 4
            // to 6, s = 6 moves the 7, s = 5 the 8 and 7, and s = 4 all three.
            for (int s = pile.n - 1; s >= first; --s) {
                const int card = pile.cards[s];
                // Foundations take one card at a time, so only the top card is tried there.
                if (s == pile.n - 1)
                    if (int f = homeFor(b, card); f >= 0) {
                        Board nb = b;
                        takeFromPile(nb, p, s);
                        putHome(nb, f, card);
                        emit(out, nb, {Step::Drop, u8(card), u8(p), u8(s), u8(kHome + f)});
                    }
                const int count = pile.n - s;
                // Starts afresh for every s, because each tail laid on an empty pile leaves a
                // different board.
                bool emptyTried = false;
                for (int q = 0; q < kPiles; ++q) {
                    const Pile& onto = b.piles[q];
                    // The target must have room for the whole tail: 20 cards and a tail of 5 would
                    // make 25, one more than the array holds.
                    if (q == p || onto.n + count > kPileRoom)
                        continue;
                    if (onto.n == 0) {
                        // One empty pile stands for all; a whole pile gains nothing there.
                        if (emptyTried || s == 0)
                            continue;
                        emptyTried = true;
                    } else if (rankOf(onto.top()) != rankOf(card) + 1) {
                        continue;
                    }
                    Board nb = b;
                    Pile& dst = nb.piles[q];
                    std::copy(pile.cards.begin() + s, pile.cards.begin() + pile.n, dst.cards.begin() + dst.n);
                    dst.n = u8(dst.n + count);
                    takeFromPile(nb, p, s);
                    emit(out, nb, {Step::Drop, u8(card), u8(p), u8(s), u8(q)});
                }
            }
        }
        if (b.wasteCount > 0) {
            const int card = b.waste[b.wasteCount - 1];
            const int position = b.wasteCount - 1;
            if (int f = homeFor(b, card); f >= 0) {
                Board nb = b;
                --nb.wasteCount;
                putHome(nb, f, card);
                emit(out, nb, {Step::Drop, u8(card), u8(kWaste), u8(position), u8(kHome + f)});
            }
            // A waste card may go to an empty pile without the whole-pile exception made above,
            // since it uncovers the waste card below it.
            bool emptyTried = false;
            for (int q = 0; q < kPiles; ++q) {
                const Pile& onto = b.piles[q];
                if (onto.n >= kPileRoom)
                    continue;
                if (onto.n == 0) {
                    if (emptyTried)
                        continue;
                    emptyTried = true;
                } else if (rankOf(onto.top()) != rankOf(card) + 1) {
                    continue;
                }
                Board nb = b;
                --nb.wasteCount;
                nb.piles[q].cards[nb.piles[q].n++] = u8(card);
                emit(out, nb, {Step::Drop, u8(card), u8(kWaste), u8(position), u8(q)});
            }
        }
        if (b.stockCount > 0) {
            Board nb = b;
            // Cards go over one at a time, so their order turns round: with 5, 9, 12 on the stock,
            // 12 on top, the waste gets 12, 9, 5 and the 5 can be played. The last turn may have
            // only one or two cards.
            for (int i = 0; i < kTurn && nb.stockCount > 0; ++i)
                nb.waste[nb.wasteCount++] = nb.stock[--nb.stockCount];
            emit(out, nb, {Step::Stock, 0, 0, 0, 0});
        } else if (b.redeals > 0 && b.wasteCount > 0) {
            // The waste goes back face down, the first card turned on top again.
            Board nb = b;
            // Waste 12, 9, 5 with the 5 on top becomes stock 5, 9, 12, and the 12 is turned first
            // again. The counts are read from b, which does not change while nb is filled.
            for (int i = 0; i < b.wasteCount; ++i)
                nb.stock[i] = b.waste[b.wasteCount - 1 - i];
            nb.stockCount = b.wasteCount;
            nb.wasteCount = 0;
            --nb.redeals;
            emit(out, nb, {Step::Redeal, 0, 0, 0, 0});
        }
    }

    // Plays one step of a found path on the board when the rules allow it there, finding the
    // card's position afresh (the path is being shortened); false when they do not.
    bool apply(Board& b, Step& step) const {
        // Each refusal comes before the first change, so on false both board and step are as they
        // were. No home moves are added here: those found by settle are steps in the list
        // themselves, which lets pruning drop them one by one.
        if (step.kind == Step::Stock) {
            if (b.stockCount == 0)
                return false;
            for (int i = 0; i < kTurn && b.stockCount > 0; ++i)
                b.waste[b.wasteCount++] = b.stock[--b.stockCount];
            return true;
        }
        if (step.kind == Step::Redeal) {
            if (b.stockCount > 0 || b.redeals == 0 || b.wasteCount == 0)
                return false;
            for (int i = 0; i < b.wasteCount; ++i)
                b.stock[i] = b.waste[b.wasteCount - 1 - i];
            b.stockCount = b.wasteCount;
            b.wasteCount = 0;
            --b.redeals;
            return true;
        }
        const int card = step.card;
        int position = -1, count = 1;
        if (step.from == kWaste) {
            if (b.wasteCount == 0 || b.waste[b.wasteCount - 1] != card)
                return false;
            position = b.wasteCount - 1;
        } else if (step.from < kPiles) {
            const Pile& pile = b.piles[step.from];
            int first = pile.n - 1;
            while (first > pile.down && suitOf(pile.cards[first - 1]) == suitOf(pile.cards[first]) &&
                   rankOf(pile.cards[first - 1]) == rankOf(pile.cards[first]) + 1)
                --first;
            // Only the run in suit at the end of the pile is searched. Ranks fall by one along it,
            // so a serial occurs there at most once, though two decks put each serial in the game
            // twice. An empty pile gives first = -1 and leaves position at -1, which is refused
            // below.
            for (int i = pile.n - 1; i >= std::max(first, 0) && position < 0; --i)
                if (pile.cards[i] == card)
                    position = i;
            count = pile.n - position;
        }
        if (position < 0)
            return false;
        if (step.to >= kHome && step.to < kHome + kHomes) {
            const int top = b.home[step.to - kHome];
            if (count != 1 || !(top == 0 ? rankOf(card) == 1
                                         : suitOf(top) == suitOf(card) && rankOf(card) == rankOf(top) + 1))
                return false;
            putHome(b, step.to - kHome, card);
        } else if (step.to < kPiles && step.to != step.from) {
            Pile& onto = b.piles[step.to];
            if (onto.n + count > kPileRoom || (onto.n > 0 && rankOf(onto.top()) != rankOf(card) + 1))
                return false;
            // The cards are copied before the source is cut. Source and target are never the same
            // pile, as the branch above requires, so the copy cannot overlap.
            const std::uint8_t* from = step.from == kWaste ? b.waste.data() : b.piles[step.from].cards.data();
            std::copy(from + position, from + position + count, onto.cards.begin() + onto.n);
            onto.n = u8(onto.n + count);
        } else {
            return false;
        }
        if (step.from == kWaste)
            --b.wasteCount;
        else
            takeFromPile(b, step.from, position);
        // The found position is written back into the step, so a list that has been replayed in
        // full names positions that are right for its own order of moves.
        step.position = u8(position);
        return true;
    }

  private:
    // The first foundation that takes the card, or -1.
    static int homeFor(const Board& b, int card) {
        // Two foundations can wait for the same card, as there are two decks; the lower number
        // takes it. Any empty foundation takes any ace.
        for (int f = 0; f < kHomes; ++f) {
            const int top = b.home[f];
            if (top == 0 ? rankOf(card) == 1 : suitOf(top) == suitOf(card) && rankOf(card) == rankOf(top) + 1)
                return f;
        }
        return -1;
    }
    // Top card and count must change together: homeFor goes by the card, while won, score and
    // settle go by the count.
    static void putHome(Board& b, int f, int card) {
        b.home[f] = u8(card);
        ++b.homeCount[f];
    }
    // Cards from position `s` up leave pile p, whose new top card turns up.
    static void takeFromPile(Board& b, int p, int s) {
        Pile& pile = b.piles[p];
        // Positions count from 0, so s is also the number of cards left. With 4 face down and s =
        // 4, n becomes 4 and down drops to 3: the card at position 3 is now face up.
        pile.n = u8(s);
        if (pile.down > 0 && pile.down == pile.n)
            --pile.down;
    }

    // Sends home every card that nothing can need any more: an ace or two, or a card whose next
    // lower rank is home in all eight suits and decks (only those could lie on it).
    static void settle(Board& b, std::vector<Step>& steps) {
        for (bool moved = true; moved;) {
            moved = false;
            // Taken once per sweep. Counts only grow, so an old value can only hold a card back,
            // and the next sweep picks it up. With the shortest foundation at 4, cards up to rank
            // 5 qualify. The loop ends because each further sweep needs a card to have gone home.
            const int lowest = *std::min_element(b.homeCount.begin(), b.homeCount.end());
            auto safe = [&](int card) { return rankOf(card) <= 2 || lowest >= rankOf(card) - 1; };
            for (int p = 0; p < kPiles; ++p) {
                Pile& pile = b.piles[p];
                if (pile.n == 0 || !safe(pile.top()))
                    continue;
                const int card = pile.top();
                if (int f = homeFor(b, card); f >= 0) {
                    steps.push_back({Step::Drop, u8(card), u8(p), u8(pile.n - 1), u8(kHome + f)});
                    takeFromPile(b, p, pile.n - 1);
                    putHome(b, f, card);
                    moved = true;
                }
            }
            if (b.wasteCount > 0 && safe(b.waste[b.wasteCount - 1])) {
                const int card = b.waste[b.wasteCount - 1];
                if (int f = homeFor(b, card); f >= 0) {
                    steps.push_back({Step::Drop, u8(card), u8(kWaste), u8(b.wasteCount - 1), u8(kHome + f)});
                    --b.wasteCount;
                    putHome(b, f, card);
                    moved = true;
                }
            }
        }
    }

    // Changes the caller's board: settle plays the home moves on b and appends them to the steps,
    // and only then is b stored. Board and steps thus describe the same position, with the chosen
    // move first.
    static void emit(std::vector<Kid>& out, Board& b, Step step) {
        Kid kid;
        kid.steps.push_back(step);
        settle(b, kid.steps);
        kid.board = b;
        out.push_back(std::move(kid));
    }
};

std::optional<std::vector<std::string>> solve(LadyJane& game, const SolveLimits& limits) {
    const auto& piles = game.piles();
    const auto& homes = game.foundations();
    // The arrays have fixed sizes, so another number of piles or foundations cannot be copied.
    if (piles.size() != kPiles || homes.size() != kHomes || !game.stock() || !game.waste() ||
        game.redeals() < 0)
        return std::nullopt;
    // The board now, read off the table; anything the copy cannot hold answers nothing.
    Board start;
    // Gives 0 for a null card or a serial outside 1 to 52. The callers take 0 as a reason to give
    // up, since in the copy it stands for an empty foundation.
    auto serialOf = [](const std::shared_ptr<Card>& card) {
        const int serial = card ? card->serialNumber() : 0;
        return serial >= 1 && serial <= 52 ? serial : 0;
    };
    for (int p = 0; p < kPiles; ++p) {
        Pile& pile = start.piles[p];
        for (auto& card : cardsInHolder(piles[p])) {
            const int serial = serialOf(card);
            if (!serial || pile.n >= kPileRoom)
                return std::nullopt;
            // Cards come bottom first, so a face-down card is in order only while all cards before
            // it were face down too, that is while down equals n.
            if (!card->faceUp()) {
                if (pile.down != pile.n)
                    return std::nullopt;  // face-down cards lie under the face-up ones only
                ++pile.down;
            }
            pile.cards[pile.n++] = static_cast<std::uint8_t>(serial);
        }
        // A pile with nothing face up would break the rule that the top card is turned up, and its
        // top card would be moved as if it were.
        if (pile.n > 0 && pile.down == pile.n)
            return std::nullopt;
    }
    for (int f = 0; f < kHomes; ++f) {
        // Only the top card and the number of cards are kept; the cards beneath play no part in
        // any move of the copy.
        auto cards = cardsInHolder(homes[f]);
        if (cards.size() > 13 || (!cards.empty() && !serialOf(cards.back())))
            return std::nullopt;
        start.home[f] = static_cast<std::uint8_t>(cards.empty() ? 0 : serialOf(cards.back()));
        start.homeCount[f] = static_cast<std::uint8_t>(cards.size());
    }
    // Both holders are cast to the base pointer so that the two tuples have one type, which the
    // braced list needs. Cards come bottom first, so the last one stored is the top, as the moves
    // expect.
    for (auto [holder, list, count] :
         {std::tuple{std::shared_ptr<BitHolder>(game.waste()), &start.waste, &start.wasteCount},
          std::tuple{std::shared_ptr<BitHolder>(game.stock()), &start.stock, &start.stockCount}}) {
        for (auto& card : cardsInHolder(holder)) {
            const int serial = serialOf(card);
            if (!serial || *count >= kTalonRoom)
                return std::nullopt;
            (*list)[(*count)++] = static_cast<std::uint8_t>(serial);
        }
    }
    // The copy plays one redeal at most, so a win it finds needs no more than one even when the
    // game allows several.
    start.redeals = static_cast<std::uint8_t>(std::min(game.redeals(), 1));
    // A waste and stock longer than the two of them can ever hold after a redeal.
    if (start.wasteCount + start.stockCount > kTalonRoom)
        return std::nullopt;

    Copy copy;
    ordered_dfs::Outcome outcome;
    // The limits are boards, seconds and moves on one path, in that order: 1000 expansions allow
    // 20000 boards. The template arguments are named because Step cannot be deduced from the call.
    auto steps = ordered_dfs::search<Board, Step>(
        start, copy, {static_cast<long>(limits.expansions) * 20, limits.seconds, 3000}, outcome);
    if (!steps) {
        if (limits.verbose)
            std::fprintf(stderr, "  lady jane search: %ld boards%s\n", outcome.boards,
                         outcome.stopped ? ", budget spent" : ", every board seen");
        return std::nullopt;
    }
    // The waste is tested first: its 200 is also above kHome and would otherwise be taken for
    // foundation 100.
    auto holderOf = [&](int h) -> std::shared_ptr<BitHolder> {
        if (h == kWaste)
            return game.waste();
        if (h >= kHome)
            return homes[static_cast<size_t>(h - kHome)];
        return piles[static_cast<size_t>(h)];
    };
    std::vector<std::string> moves;
    // The home moves appear as ordinary drops, and each position holds only for the board left by
    // the steps before it, so the texts have to be played in this order from the table as it was
    // read.
    for (const Step& step : *steps) {
        switch (step.kind) {
            case Step::Stock:
                moves.push_back("stock:" + holderTag(game.stock()));
                break;
            case Step::Redeal:
                moves.push_back("redeal:" + holderTag(game.stock()));
                break;
            case Step::Drop:
                moves.push_back(dropMove(step.card, holderOf(step.from), step.position, holderOf(step.to)));
                break;
        }
    }
    return moves;
}

}  // namespace lady_jane_copy

// An empty list means the game is already won as it lies. Nothing means that the table did not fit
// the copy or that the search ended without a win, be it for lack of budget or of further boards.
std::optional<std::vector<std::string>> solveLadyJane(LadyJane& game, const SolveLimits& limits) {
    return lady_jane_copy::solve(game, limits);
}
