#include "autoplay/SolveSpider.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "autoplay/DealMoves.h"
#include "rules/Spider.h"
#include "table/Bit.h"
#include "table/Stack.h"

namespace spider_solver {

// The copy's rule, as the game's: a run of one suit in falling rank moves onto a card one rank
// higher (any suit) or into an empty column; the stock deals one card to every column, in
// order, once no column is empty; a complete suit, king to ace with the ace on top, leaves its
// column at once; a column's top card turns up when uncovered. Two cards of the same rank and
// suit are alike (the packs share serial numbers), so a card is its rank and suit.
constexpr int kMaxColumns = 13;
constexpr int kColumnCap = 120;
constexpr std::uint8_t kDeal = 0xFF;

int rankOf(std::uint8_t code) {
    return code & 15;
}
int suitOf(std::uint8_t code) {
    return code >> 4;
}

struct Table {
    int columns = 0;
    int stockLeft = 0;
    int suitsHome = 0;
    std::array<std::uint8_t, kMaxColumns> len{}, down{};
    std::array<std::array<std::uint8_t, kColumnCap>, kMaxColumns> cards{};
};

struct Step {
    std::uint8_t from = 0, position = 0, to = 0, code = 0;  // to kDeal: a deal from the stock
};

// What a board is worth: suits home, then face-down cards, empty columns and the joins between
// face-up cards (of one suit, of rank only, or none).
struct Weights {
    int home, down, empty, suited, ranked, broken;
};

class Search {
  public:
    Search(std::vector<std::uint8_t> stock, int suitsToWin, const SolveLimits& limits)
        : stock_(std::move(stock)), suitsToWin_(suitsToWin), limits_(limits), started_(std::clock()) {}

    std::optional<std::vector<Step>> run(const Table& start);
    long expansions() const { return expansions_; }
    bool spent() const { return spent_; }

  private:
    struct Found {
        Table board;
        std::vector<Step> path;
        int score = 0;
    };
    struct Node {
        std::uint32_t offset;
        std::int32_t parent;
        Step step;
    };

    bool outOfBudget() {
        if (spent_)
            return true;
        // The limit counts as in the depth-first copy of the table: forty boards of the copy
        // for one of the general search, whose boards cost far more.
        if (expansions_ > static_cast<long>(limits_.expansions) * 40 ||
            ((expansions_ & 1023) == 0 &&
             static_cast<double>(std::clock() - started_) / CLOCKS_PER_SEC > limits_.seconds))
            spent_ = true;
        return spent_;
    }

    static void turnUp(Table& t, int c) {
        if (t.down[c] > 0 && t.down[c] == t.len[c])
            --t.down[c];
    }
    static bool clearSuit(Table& t, int c) {
        const int n = t.len[c];
        if (n - t.down[c] < 13)
            return false;
        const auto& col = t.cards[c];
        const int suit = suitOf(col[n - 1]);
        for (int d = 0; d < 13; ++d)
            if (suitOf(col[n - 1 - d]) != suit || rankOf(col[n - 1 - d]) != d + 1)
                return false;
        t.len[c] = static_cast<std::uint8_t>(n - 13);
        turnUp(t, c);
        ++t.suitsHome;
        return true;
    }
    static void move(Table& t, int from, int p, int to) {
        const int n = t.len[from];
        std::copy(t.cards[from].begin() + p, t.cards[from].begin() + n, t.cards[to].begin() + t.len[to]);
        t.len[to] = static_cast<std::uint8_t>(t.len[to] + n - p);
        t.len[from] = static_cast<std::uint8_t>(p);
        for (int c = 0; c < t.columns; ++c)
            clearSuit(t, c);
        turnUp(t, from);
    }
    static bool canDeal(const Table& t) {
        if (t.stockLeft == 0)
            return false;
        for (int c = 0; c < t.columns; ++c)
            if (t.len[c] == 0 || t.len[c] >= kColumnCap)
                return false;
        return true;
    }
    void deal(Table& t) const {
        for (int c = 0; c < t.columns && t.stockLeft > 0; ++c) {
            t.cards[c][t.len[c]++] = stock_[static_cast<size_t>(--t.stockLeft)];
            clearSuit(t, c);
        }
    }
    static int runStart(const Table& t, int c) {
        int i = t.len[c] - 1;
        while (i > t.down[c]) {
            const std::uint8_t above = t.cards[c][i], below = t.cards[c][i - 1];
            if (suitOf(below) != suitOf(above) || rankOf(below) != rankOf(above) + 1)
                break;
            --i;
        }
        return i;
    }
    int evaluate(const Table& t) const {
        const Weights& w = weights_;
        int down = 0, empty = 0, suited = 0, ranked = 0, broken = 0;
        for (int c = 0; c < t.columns; ++c) {
            const int n = t.len[c];
            if (n == 0) {
                ++empty;
                continue;
            }
            down += t.down[c];
            for (int i = std::max<int>(t.down[c], 1); i < n; ++i) {
                const std::uint8_t above = t.cards[c][i], below = t.cards[c][i - 1];
                if (rankOf(below) == rankOf(above) + 1)
                    ++(suitOf(below) == suitOf(above) ? suited : ranked);
                else
                    ++broken;
            }
        }
        return w.home * t.suitsHome - w.down * down + w.empty * empty + w.suited * suited +
               w.ranked * ranked - w.broken * broken;
    }
    // Boards are told apart by what each column holds and hides; once the stock is out, columns
    // swapped are alike too (before that, the deal gives each column its own card).
    static std::uint64_t columnHash(const Table& t, int c) {
        std::uint64_t h = 1469598103934665603ull ^ t.down[c];
        for (int i = 0; i < t.len[c]; ++i)
            h = (h ^ t.cards[c][i]) * 1099511628211ull;
        return (h ^ t.len[c]) * 0x9E3779B97F4A7C15ull;
    }
    static std::uint64_t key(const Table& t, bool ordered = false) {
        std::array<std::uint64_t, kMaxColumns> parts{};
        ordered = ordered || t.stockLeft > 0;
        for (int c = 0; c < t.columns; ++c)
            parts[c] = columnHash(t, c) + static_cast<std::uint64_t>(c) * ordered;
        if (!ordered)
            std::sort(parts.begin(), parts.begin() + t.columns);
        std::uint64_t out = static_cast<std::uint64_t>(t.stockLeft) * 0x632BE59BD9B4E019ull;
        for (int c = 0; c < t.columns; ++c)
            out = (out ^ parts[c]) * 1099511628211ull + 0x632BE59BD9B4E019ull;
        return out;
    }
    void store(const Table& t) {
        arena_.push_back(static_cast<std::uint8_t>(t.stockLeft));
        arena_.push_back(static_cast<std::uint8_t>(t.suitsHome));
        for (int c = 0; c < t.columns; ++c) {
            arena_.push_back(t.down[c]);
            arena_.push_back(t.len[c]);
            arena_.insert(arena_.end(), t.cards[c].begin(), t.cards[c].begin() + t.len[c]);
        }
    }
    void load(std::uint32_t offset, Table& t) const {
        const std::uint8_t* p = arena_.data() + offset;
        t.stockLeft = *p++;
        t.suitsHome = *p++;
        for (int c = 0; c < t.columns; ++c) {
            t.down[c] = *p++;
            t.len[c] = *p++;
            std::copy(p, p + t.len[c], t.cards[c].begin());
            p += t.len[c];
        }
    }
    std::vector<Step> pathTo(std::int32_t index) const {
        std::vector<Step> out;
        for (; index > 0; index = nodes_[static_cast<size_t>(index)].parent)
            out.push_back(nodes_[static_cast<size_t>(index)].step);
        std::reverse(out.begin(), out.end());
        return out;
    }

    std::vector<Step> shorten(const Table& start, const std::vector<Step>& path) const;

    // Best-first from `start` for at most `budget` boards. With cards in the stock it keeps the
    // `keep` best boards just after a deal; with none it looks for the win.
    std::optional<std::vector<Step>> phase(const Table& start, long budget, int keep,
                                           std::vector<Found>& next);

    std::vector<std::uint8_t> stock_;  // top card last
    int suitsToWin_;
    SolveLimits limits_;
    std::clock_t started_;
    long expansions_ = 0;
    bool spent_ = false;
    Weights weights_{};
    std::vector<std::uint8_t> arena_;
    std::vector<Node> nodes_;
};

std::optional<std::vector<Step>> Search::phase(const Table& start, long budget, int keep,
                                               std::vector<Found>& next) {
    arena_.clear();
    nodes_.clear();
    std::unordered_set<std::uint64_t> seen;
    std::priority_queue<std::pair<int, std::int32_t>> open;
    // The kept boards after a deal: score and node, the worst first.
    std::priority_queue<std::pair<int, std::int32_t>, std::vector<std::pair<int, std::int32_t>>,
                        std::greater<>>
        kept;
    auto add = [&](const Table& t, std::int32_t parent, Step step) -> std::int32_t {
        if (!seen.insert(key(t)).second)
            return -1;
        nodes_.push_back({static_cast<std::uint32_t>(arena_.size()), parent, step});
        store(t);
        const auto index = static_cast<std::int32_t>(nodes_.size() - 1);
        open.push({evaluate(t), index});
        if (keep > 0 && canDeal(t)) {
            Table dealt = t;
            deal(dealt);
            const int s = evaluate(dealt);
            if (static_cast<int>(kept.size()) < keep || s > kept.top().first) {
                kept.push({s, index});
                if (static_cast<int>(kept.size()) > keep)
                    kept.pop();
            }
        }
        return index;
    };
    if (start.suitsHome >= suitsToWin_)
        return std::vector<Step>{};
    add(start, -1, {});
    Table board, child;
    board.columns = child.columns = start.columns;
    // A cap on the boards kept: with their memory and queue, some 400 MB.
    for (long expanded = 0; !open.empty() && expanded < budget && nodes_.size() < 1500000; ++expanded) {
        ++expansions_;
        if (outOfBudget())
            break;
        const std::int32_t index = open.top().second;
        open.pop();
        load(nodes_[static_cast<size_t>(index)].offset, board);
        for (int from = 0; from < board.columns; ++from) {
            const int n = board.len[from];
            if (n == 0)
                continue;
            const int first = runStart(board, from);
            // The card the run lies on, when it is one rank higher in another suit: the run gains
            // nothing by moving onto another such card.
            const bool onRank = first > board.down[from] &&
                                rankOf(board.cards[from][first - 1]) == rankOf(board.cards[from][first]) + 1;
            for (int p = n - 1; p >= first; --p) {
                const std::uint8_t moving = board.cards[from][p];
                bool emptyTried = false;
                for (int to = 0; to < board.columns; ++to) {
                    if (to == from)
                        continue;
                    const int m = board.len[to];
                    if (m == 0) {
                        // One empty column stands for all (before the stock is out the deal
                        // tells them apart, but only by the card each gets); a whole column
                        // moved there gains nothing.
                        if (emptyTried || p == 0)
                            continue;
                        emptyTried = true;
                    } else {
                        const std::uint8_t onto = board.cards[to][m - 1];
                        if (rankOf(onto) != rankOf(moving) + 1 || m + n - p > kColumnCap)
                            continue;
                        const bool sameSuit = suitOf(onto) == suitOf(moving);
                        // Part of a run goes only where it stays in suit.
                        if (p != first && !sameSuit)
                            continue;
                        if (p == first && !sameSuit && onRank)
                            continue;
                    }
                    child = board;
                    move(child, from, p, to);
                    const auto made = add(child, index,
                                          {static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(p),
                                           static_cast<std::uint8_t>(to), moving});
                    if (made >= 0 && child.suitsHome >= suitsToWin_)
                        return pathTo(made);
                }
            }
        }
    }
    std::vector<std::pair<int, std::int32_t>> best;
    for (; !kept.empty(); kept.pop())
        best.push_back(kept.top());
    for (auto it = best.rbegin(); it != best.rend(); ++it) {
        Found f;
        f.board.columns = start.columns;
        load(nodes_[static_cast<size_t>(it->second)].offset, f.board);
        deal(f.board);
        f.path = pathTo(it->second);
        f.path.push_back({0, 0, kDeal, 0});
        f.score = it->first;
        next.push_back(std::move(f));
    }
    return std::nullopt;
}

// A best-first path wanders: it is cut short wherever one legal move reaches a board the path
// comes to later (columns in the same order, so the later moves still name the right ones).
std::vector<Step> Search::shorten(const Table& start, const std::vector<Step>& path) const {
    std::vector<Table> boards{start};
    boards.reserve(path.size() + 1);
    for (const Step& step : path) {
        boards.push_back(boards.back());
        if (step.to == kDeal)
            deal(boards.back());
        else
            move(boards.back(), step.from, step.position, step.to);
    }
    std::unordered_map<std::uint64_t, size_t> last;
    for (size_t i = 0; i < boards.size(); ++i)
        last[key(boards[i], true)] = i;
    std::vector<Step> out;
    Table child;
    for (size_t i = 0; i < path.size();) {
        if (size_t again = last[key(boards[i], true)]; again > i) {
            i = again;
            continue;
        }
        size_t best = i + 1;
        Step bestStep = path[i];
        const Table& board = boards[i];
        for (int from = 0; from < board.columns && path[i].to != kDeal; ++from) {
            for (int p = board.len[from] - 1; p >= 0 && p >= runStart(board, from); --p) {
                const std::uint8_t moving = board.cards[from][p];
                for (int to = 0; to < board.columns; ++to) {
                    const int m = board.len[to];
                    if (to == from || (m > 0 && rankOf(board.cards[to][m - 1]) != rankOf(moving) + 1) ||
                        m + board.len[from] - p > kColumnCap)
                        continue;
                    child = board;
                    move(child, from, p, to);
                    auto found = last.find(key(child, true));
                    if (found != last.end() && found->second > best) {
                        best = found->second;
                        bestStep = {static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(p),
                                    static_cast<std::uint8_t>(to), moving};
                    }
                }
            }
        }
        out.push_back(bestStep);
        i = best;
    }
    return out;
}

std::optional<std::vector<Step>> Search::run(const Table& start) {
    struct Attempt {
        int beam;
        long phaseBudget, finalBudget;
        Weights weights;
    };
    // Measured on four-suit deals: a suit home is worth about twice its twelve joins in suit,
    // and a join in suit five joins of rank only; the second set, tried when the first
    // fails, cares more for empty columns.
    const Weights first{1000, 30, 60, 40, 8, 6}, second{1000, 30, 100, 40, 4, 6};
    const Attempt attempts[] = {
        {1, 3000, 30000, first},      {4, 6000, 60000, first},     {4, 6000, 60000, second},
        {12, 10000, 100000, first},   {30, 20000, 200000, second}, {60, 20000, 200000, first},
        {100, 30000, 300000, second},
    };
    for (const Attempt& attempt : attempts) {
        weights_ = attempt.weights;
        std::vector<Found> level{{start, {}, 0}};
        while (!level.empty() && level.front().board.stockLeft > 0) {
            std::vector<Found> next;
            for (const Found& entry : level) {
                std::vector<Found> found;
                phase(entry.board, attempt.phaseBudget, attempt.beam, found);
                for (Found& f : found) {
                    f.path.insert(f.path.begin(), entry.path.begin(), entry.path.end());
                    next.push_back(std::move(f));
                }
                if (spent_)
                    return std::nullopt;
            }
            std::stable_sort(next.begin(), next.end(),
                             [](const Found& a, const Found& b) { return a.score > b.score; });
            std::unordered_set<std::uint64_t> distinct;
            level.clear();
            for (Found& f : next)
                if (static_cast<int>(level.size()) < attempt.beam && distinct.insert(key(f.board)).second)
                    level.push_back(std::move(f));
        }
        for (const Found& entry : level) {
            std::vector<Found> none;
            if (auto win = phase(entry.board, attempt.finalBudget, 0, none)) {
                std::vector<Step> path = entry.path;
                path.insert(path.end(), win->begin(), win->end());
                // Each pass can open shortcuts for the next.
                for (size_t before = path.size() + 1; path.size() < before;) {
                    before = path.size();
                    path = shorten(start, path);
                }
                return path;
            }
            if (spent_)
                return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace spider_solver

std::optional<std::vector<std::string>> solveSpider(Spider& game, const SolveLimits& limits) {
    const auto& tableau = game.tableau();
    if (tableau.empty() || tableau.size() > static_cast<size_t>(spider_solver::kMaxColumns) ||
        game.foundations().empty())
        return std::nullopt;
    std::map<std::uint8_t, int> serialOf;  // card code -> serial, for the move texts
    bool consistent = true;
    auto codeOf = [&](const std::shared_ptr<Card>& card) -> int {
        auto playing = playingCardOf(card);
        if (!playing || playing->rank() < 1 || playing->rank() > 13 || playing->suit() < 0 ||
            playing->suit() > 3)
            return -1;
        const auto code = static_cast<std::uint8_t>(playing->suit() << 4 | playing->rank());
        auto [it, added] = serialOf.emplace(code, card->serialNumber());
        consistent = consistent && (added || it->second == card->serialNumber());
        return code;
    };
    spider_solver::Table start;
    start.columns = static_cast<int>(tableau.size());
    for (size_t c = 0; c < tableau.size(); ++c) {
        auto cards = cardsInHolder(tableau[c]);
        if (cards.size() >= static_cast<size_t>(spider_solver::kColumnCap))
            return std::nullopt;
        bool seenUp = false;
        for (auto& card : cards) {
            const int code = card ? codeOf(card) : -1;
            if (code < 0)
                return std::nullopt;
            if (card->faceUp())
                seenUp = true;
            else if (seenUp)
                return std::nullopt;
            else
                ++start.down[c];
            start.cards[c][start.len[c]++] = static_cast<std::uint8_t>(code);
        }
        // A face-down top card is turned up by a tap, which the copy does not play.
        if (start.len[c] > 0 && start.down[c] == start.len[c])
            return std::nullopt;
    }
    std::vector<std::uint8_t> stock;
    if (game.stock())
        for (auto& card : cardsInHolder(game.stock())) {
            const int code = card ? codeOf(card) : -1;
            if (code < 0)
                return std::nullopt;
            stock.push_back(static_cast<std::uint8_t>(code));
        }
    if (!consistent || stock.size() > 255)
        return std::nullopt;
    start.stockLeft = static_cast<int>(stock.size());
    for (auto& home : game.foundations())
        start.suitsHome += SolitaireGame::cardCount(home) / 13;

    spider_solver::Search search(std::move(stock), static_cast<int>(game.foundations().size()), limits);
    auto path = search.run(start);
    if (!path) {
        if (limits.verbose)
            std::fprintf(stderr, "  spider search: %ld boards%s\n", search.expansions(),
                         search.spent() ? ", budget spent" : "");
        return std::nullopt;
    }
    // The copy's columns are the game's; a position counts the face-down cards too.
    std::vector<std::string> moves;
    for (const spider_solver::Step& step : *path) {
        if (step.to == spider_solver::kDeal)
            moves.push_back("stock:" + holderTag(game.stock()));
        else
            moves.push_back(
                dropMove(serialOf[step.code], tableau[step.from], step.position, tableau[step.to]));
    }
    return moves;
}
