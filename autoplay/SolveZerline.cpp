#include "autoplay/SolveZerline.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "autoplay/DealMoves.h"
#include "autoplay/OrderedDepthFirst.h"
#include "autoplay/TableCopy.h"
#include "rules/Zerline.h"

namespace zerline_copy {

using table_copy::mixIn;
using table_copy::rankOf;
using table_copy::suitOf;
using table_copy::u8;

constexpr int kPiles = 8;
constexpr int kHomes = 8;
constexpr int kCells = 4;
// Five cards dealt, then at most the eleven ranks below a queen lying on them.
constexpr int kPileRoom = 24;
constexpr int kTalonRoom = 64;

struct Pile {
    std::uint8_t n = 0;
    std::array<std::uint8_t, kPileRoom> cards{};
    int top() const { return cards[n - 1]; }
};

struct Board {
    std::array<Pile, kPiles> piles;
    std::array<std::uint8_t, kCells> cells{};  // 0: empty
    // Cards on each foundation above its king: the rank of its top card, 0 for the king itself.
    std::array<std::uint8_t, kHomes> level{};
    std::array<std::uint8_t, kTalonRoom> waste{};  // top card last
    std::uint8_t wasteCount = 0;
    std::uint8_t stockLeft = 0;  // the stock is never turned over: what is left is a prefix of it
};

// Holders: pile p is p, cell k is kCell + k, foundation f is kHome + f, the waste kWaste.
constexpr int kCell = 50;
constexpr int kHome = 100;
constexpr int kWaste = 200;

struct Step {
    enum Kind : std::uint8_t { Drop, Stock } kind = Drop;
    std::uint8_t card = 0;
    std::uint8_t from = 0;
    std::uint8_t position = 0;
    std::uint8_t to = 0;
};

using Kid = ordered_dfs::Child<Board, Step>;

class Copy {
  public:
    Copy(std::array<int, kHomes> homeSuit, std::vector<std::uint8_t> stock)
        : homeSuit_(homeSuit), stock_(std::move(stock)) {}

    bool won(const Board& b) const {
        for (auto level : b.level)
            if (level < 12)
                return false;
        return true;
    }

    // Piles in any order are alike, so are the cells, and so are two foundations of one suit.
    std::uint64_t key(const Board& b) const {
        std::array<std::uint64_t, kPiles> piles{};
        for (int p = 0; p < kPiles; ++p) {
            std::uint64_t h = 1469598103934665603ull;
            for (int i = 0; i < b.piles[p].n; ++i)
                h = (h ^ b.piles[p].cards[i]) * 1099511628211ull;
            piles[p] = h;
        }
        std::sort(piles.begin(), piles.end());
        auto cells = b.cells;
        std::sort(cells.begin(), cells.end());
        std::array<int, kHomes> homes{};
        for (int f = 0; f < kHomes; ++f)
            homes[f] = homeSuit_[f] * 16 + b.level[f];
        std::sort(homes.begin(), homes.end());
        std::uint64_t h = b.stockLeft;
        for (auto part : piles)
            h = mixIn(h, part);
        for (int part : homes)
            h = mixIn(h, static_cast<std::uint64_t>(part));
        for (int part : cells)
            h = mixIn(h, static_cast<std::uint64_t>(part));
        std::uint64_t waste = 7;
        for (int i = 0; i < b.wasteCount; ++i)
            waste = (waste ^ b.waste[i]) * 1099511628211ull;
        return mixIn(h, waste);
    }

    // The board as it lies, holders in their own order.
    std::uint64_t exactKey(const Board& b) const {
        std::uint64_t h = 1469598103934665603ull ^ b.stockLeft;
        auto add = [&h](int v) { h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull; };
        for (const Pile& pile : b.piles) {
            add(100);
            for (int i = 0; i < pile.n; ++i)
                add(pile.cards[i]);
        }
        for (auto cell : b.cells)
            add(cell);
        for (auto level : b.level)
            add(level);
        add(200);
        for (int i = 0; i < b.wasteCount; ++i)
            add(b.waste[i]);
        return h;
    }

    // Cards home first; then empty piles and cells, and the cards lying on the lowest ranks not
    // yet home or on a card they do not follow.
    int score(const Board& b) const {
        int home = 0, lowest = 12;
        for (auto level : b.level) {
            home += level;
            lowest = std::min(lowest, static_cast<int>(level));
        }
        int empty = 0, covering = 0, disorder = 0, used = 0;
        for (const Pile& pile : b.piles) {
            empty += pile.n == 0;
            for (int i = 0; i < pile.n; ++i) {
                const int card = pile.cards[i];
                if (rankOf(card) <= lowest + 2)
                    covering += pile.n - 1 - i;
                if (i > 0 && rankOf(pile.cards[i - 1]) != rankOf(card) + 1)
                    ++disorder;
            }
        }
        for (auto cell : b.cells)
            used += cell != 0;
        return 100 * home + 30 * empty - 15 * used - 6 * covering - 4 * disorder;
    }

    void children(const Board& b, std::vector<Kid>& out) const {
        // Where a card can go: home, onto a pile, and (from a pile only) into a cell.
        auto place = [&](int card, int from, int position, auto take) {
            if (int f = homeFor(b, card); f >= 0) {
                Board nb = b;
                take(nb);
                ++nb.level[f];
                emit(out, nb, {Step::Drop, u8(card), u8(from), u8(position), u8(kHome + f)});
            }
            bool emptyTried = false;
            for (int q = 0; q < kPiles; ++q) {
                const Pile& onto = b.piles[q];
                if (q == from || onto.n >= kPileRoom)
                    continue;
                if (onto.n == 0) {
                    // One empty pile stands for all, and a queen alone in its pile gains nothing.
                    if (rankOf(card) != 12 || emptyTried || (from < kPiles && b.piles[from].n == 1))
                        continue;
                    emptyTried = true;
                } else if (rankOf(onto.top()) != rankOf(card) + 1) {
                    continue;
                }
                Board nb = b;
                take(nb);
                nb.piles[q].cards[nb.piles[q].n++] = u8(card);
                emit(out, nb, {Step::Drop, u8(card), u8(from), u8(position), u8(q)});
            }
            if (from >= kPiles)
                return;
            for (int k = 0; k < kCells; ++k)
                if (b.cells[k] == 0) {
                    Board nb = b;
                    take(nb);
                    nb.cells[k] = u8(card);
                    emit(out, nb, {Step::Drop, u8(card), u8(from), u8(position), u8(kCell + k)});
                    break;  // one empty cell stands for all
                }
        };
        for (int p = 0; p < kPiles; ++p)
            if (const Pile& pile = b.piles[p]; pile.n > 0)
                place(pile.top(), p, pile.n - 1, [p](Board& nb) { --nb.piles[p].n; });
        for (int k = 0; k < kCells; ++k)
            if (b.cells[k] != 0)
                place(b.cells[k], kCell + k, 0, [k](Board& nb) { nb.cells[k] = 0; });
        if (b.wasteCount > 0)
            place(b.waste[b.wasteCount - 1], kWaste, b.wasteCount - 1, [](Board& nb) { --nb.wasteCount; });
        if (b.stockLeft > 0) {
            Board nb = b;
            nb.waste[nb.wasteCount++] = stock_[--nb.stockLeft];
            emit(out, nb, {Step::Stock, 0, 0, 0, 0});
        }
    }

    // The first foundation that takes the card, or -1: its suit, the next rank up, and not
    // complete (a queen ends it).
    int homeFor(const Board& b, int card) const {
        for (int f = 0; f < kHomes; ++f)
            if (homeSuit_[f] == suitOf(card) && b.level[f] < 12 && rankOf(card) == b.level[f] + 1)
                return f;
        return -1;
    }

    // Plays one step of a found path on the board when the rules allow it there, finding the
    // card's position afresh (the path is being shortened); false when they do not.
    bool apply(Board& b, Step& step) const {
        if (step.kind == Step::Stock) {
            if (b.stockLeft == 0)
                return false;
            b.waste[b.wasteCount++] = stock_[--b.stockLeft];
            return true;
        }
        const int card = step.card;
        int position = 0;
        if (step.from == kWaste) {
            if (b.wasteCount == 0 || b.waste[b.wasteCount - 1] != card)
                return false;
            position = b.wasteCount - 1;
        } else if (step.from >= kCell && step.from < kCell + kCells) {
            if (b.cells[step.from - kCell] != card)
                return false;
        } else if (step.from < kPiles) {
            const Pile& pile = b.piles[step.from];
            if (pile.n == 0 || pile.top() != card)
                return false;
            position = pile.n - 1;
        } else {
            return false;
        }
        if (step.to >= kHome && step.to < kHome + kHomes) {
            const int f = step.to - kHome;
            if (homeSuit_[f] != suitOf(card) || b.level[f] >= 12 || rankOf(card) != b.level[f] + 1)
                return false;
            ++b.level[f];
        } else if (step.to >= kCell && step.to < kCell + kCells) {
            if (step.from >= kPiles || b.cells[step.to - kCell] != 0)
                return false;
            b.cells[step.to - kCell] = u8(card);
        } else if (step.to < kPiles && step.to != step.from) {
            Pile& onto = b.piles[step.to];
            if (onto.n >= kPileRoom ||
                (onto.n == 0 ? rankOf(card) != 12 : rankOf(onto.top()) != rankOf(card) + 1))
                return false;
            onto.cards[onto.n++] = u8(card);
        } else {
            return false;
        }
        if (step.from == kWaste)
            --b.wasteCount;
        else if (step.from >= kCell)
            b.cells[step.from - kCell] = 0;
        else
            --b.piles[step.from].n;
        step.position = u8(position);
        return true;
    }

  private:
    // Sends home every card that nothing can need any more: an ace, or a card whose next lower
    // rank is home in all eight suits and decks (only those could lie on it).
    void settle(Board& b, std::vector<Step>& steps) const {
        for (bool moved = true; moved;) {
            moved = false;
            const int lowest = *std::min_element(b.level.begin(), b.level.end());
            auto send = [&](int card, int from, int position) {
                if (rankOf(card) > 1 && lowest < rankOf(card) - 1)
                    return false;
                const int f = homeFor(b, card);
                if (f < 0)
                    return false;
                ++b.level[f];
                steps.push_back({Step::Drop, u8(card), u8(from), u8(position), u8(kHome + f)});
                return moved = true;
            };
            for (int p = 0; p < kPiles; ++p)
                if (Pile& pile = b.piles[p]; pile.n > 0 && send(pile.top(), p, pile.n - 1))
                    --pile.n;
            for (int k = 0; k < kCells; ++k)
                if (b.cells[k] != 0 && send(b.cells[k], kCell + k, 0))
                    b.cells[k] = 0;
            if (b.wasteCount > 0 && send(b.waste[b.wasteCount - 1], kWaste, b.wasteCount - 1))
                --b.wasteCount;
        }
    }

    void emit(std::vector<Kid>& out, Board& b, Step step) const {
        Kid kid;
        kid.steps.push_back(step);
        settle(b, kid.steps);
        kid.board = b;
        out.push_back(std::move(kid));
    }

    std::array<int, kHomes> homeSuit_;
    std::vector<std::uint8_t> stock_;  // top card last
};

std::optional<std::vector<std::string>> solve(Zerline& game, const SolveLimits& limits) {
    const auto& piles = game.piles();
    const auto& homes = game.foundations();
    const auto& cells = game.cells();
    if (piles.size() != kPiles || homes.size() != kHomes || cells.size() != kCells || !game.stock() ||
        !game.waste())
        return std::nullopt;
    auto serialOf = [](const std::shared_ptr<Card>& card) {
        const int serial = card ? card->serialNumber() : 0;
        return serial >= 1 && serial <= 52 ? serial : 0;
    };
    // The board now, read off the table; anything the copy cannot hold answers nothing.
    Board start;
    for (int p = 0; p < kPiles; ++p) {
        Pile& pile = start.piles[p];
        for (auto& card : cardsInHolder(piles[p])) {
            const int serial = serialOf(card);
            if (!serial || !card->faceUp() || pile.n >= kPileRoom)
                return std::nullopt;
            pile.cards[pile.n++] = u8(serial);
        }
    }
    for (int k = 0; k < kCells; ++k) {
        auto cards = cardsInHolder(cells[k]);
        if (cards.size() > 1 || (!cards.empty() && !serialOf(cards.back())))
            return std::nullopt;
        start.cells[k] = u8(cards.empty() ? 0 : serialOf(cards.back()));
    }
    // Every foundation holds its king (all eight start the foundations), then ace, two, ... in its suit.
    std::array<int, kHomes> homeSuit{};
    for (int f = 0; f < kHomes; ++f) {
        auto cards = cardsInHolder(homes[f]);
        if (cards.empty() || cards.size() > 13 || !serialOf(cards.front()) || !serialOf(cards.back()) ||
            rankOf(serialOf(cards.front())) != 13)
            return std::nullopt;
        homeSuit[f] = suitOf(serialOf(cards.front()));
        start.level[f] = u8(static_cast<int>(cards.size()) - 1);
    }
    for (auto& card : cardsInHolder(game.waste())) {
        const int serial = serialOf(card);
        if (!serial || start.wasteCount >= kTalonRoom)
            return std::nullopt;
        start.waste[start.wasteCount++] = u8(serial);
    }
    std::vector<std::uint8_t> stock;
    for (auto& card : cardsInHolder(game.stock())) {
        const int serial = serialOf(card);
        if (!serial)
            return std::nullopt;
        stock.push_back(u8(serial));
    }
    if (stock.size() + start.wasteCount > kTalonRoom)
        return std::nullopt;
    start.stockLeft = u8(static_cast<int>(stock.size()));

    Copy copy(homeSuit, std::move(stock));
    ordered_dfs::Outcome outcome;
    auto steps = ordered_dfs::search<Board, Step>(
        start, copy, {static_cast<long>(limits.expansions) * 20, limits.seconds, 3000}, outcome);
    if (!steps) {
        if (limits.verbose)
            std::fprintf(stderr, "  zerline search: %ld boards%s\n", outcome.boards,
                         outcome.stopped ? ", budget spent" : ", every board seen");
        return std::nullopt;
    }
    auto holderOf = [&](int h) -> std::shared_ptr<BitHolder> {
        if (h == kWaste)
            return game.waste();
        if (h >= kHome)
            return homes[static_cast<size_t>(h - kHome)];
        if (h >= kCell)
            return cells[static_cast<size_t>(h - kCell)];
        return piles[static_cast<size_t>(h)];
    };
    std::vector<std::string> moves;
    for (const Step& step : *steps) {
        if (step.kind == Step::Stock)
            moves.push_back("stock:" + holderTag(game.stock()));
        else
            moves.push_back(dropMove(step.card, holderOf(step.from), step.position, holderOf(step.to)));
    }
    return moves;
}

}  // namespace zerline_copy

std::optional<std::vector<std::string>> solveZerline(Zerline& game, const SolveLimits& limits) {
    return zerline_copy::solve(game, limits);
}
