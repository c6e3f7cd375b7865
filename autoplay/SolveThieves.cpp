#include "autoplay/SolveThieves.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <queue>
#include <unordered_set>

#include "autoplay/DealMoves.h"
#include "rules/ThievesOfEgypt.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/Stack.h"

namespace suited_thieves {

// Holders in a step: column c is c, foundation f is kHome + f, the waste kWaste.
constexpr int kHome = 200;
constexpr int kWaste = 300;
// Boards kept at most: a board costs some 150 bytes, and several searches share the machine.
constexpr size_t kMaxBoards = 4'000'000;
// Boards each stock position expands in a round. A plain best-first search dives after the
// boards with the most cards home and stays in the first deep branch it finds; going round
// the stock positions keeps the early choices in play.
constexpr int kQuota = 20;

struct Board {
    std::vector<std::string> columns;  // serials, bottom first
    std::string waste;                 // top last
    int stockLeft = 0;
    std::vector<int> homeSuit;  // per foundation, -1 while empty
    std::vector<int> homeCount;
};

// A move of the search: a stock turn (from -1), the top card of a column or the waste home
// (to kHome + f), or the `count` top cards of a column (or the waste's top card) onto a column.
struct Move {
    int from = -1, to = -1, count = 0;
};

// One drop on the real table; a stock turn has from -1.
struct Step {
    int card, from, position, to;
};

int rankOf(char card) {
    return RankOfSerial(static_cast<unsigned char>(card));
}
int suitOf(char card) {
    return SuitOfSerial(static_cast<unsigned char>(card));
}
// `card` lies on `parent` as the columns build: one rank down in suit.
bool fits(char card, char parent) {
    return suitOf(card) == suitOf(parent) && rankOf(card) + 1 == rankOf(parent);
}

class Search {
  public:
    Search(const Board& start, std::vector<char> stock, int decks, const SolveLimits& limits)
        : start_(start), stock_(std::move(stock)), decks_(decks), limits_(limits) {}

    // The moves of a win from the start board, or nothing.
    std::optional<std::vector<Move>> run() {
        Board b = start_;
        settle(b, nullptr);
        if (won(b))
            return std::vector<Move>{};
        open_.resize(stock_.size() + 1);
        add(b, -1, {});
        const std::clock_t started = std::clock();
        const long maxExpanded = static_cast<long>(limits_.expansions) * 20;
        long expanded = 0;
        std::vector<Move> moves;
        bool stopped = false;
        while (!stopped && nodes_.size() < kMaxBoards) {
            bool any = false;
            // Each stock position in turn expands its best few boards, from the deal on.
            for (size_t level = open_.size(); level-- > 0 && !stopped;) {
                auto& open = open_[level];
                for (int n = 0; n < kQuota && !open.empty(); ++n) {
                    any = true;
                    if (++expanded >= maxExpanded ||
                        (expanded % 1024 == 0 &&
                         static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC > limits_.seconds)) {
                        stopped = true;
                        break;
                    }
                    const int index = open.top().second;
                    open.pop();
                    const Board board = unpack(nodes_[static_cast<size_t>(index)].board);
                    movesOf(board, moves);
                    for (const Move& move : moves) {
                        Board child = board;
                        apply(child, move, nullptr);
                        settle(child, nullptr);
                        if (won(child))
                            return pathTo(index, move);
                        add(child, index, move);
                    }
                }
            }
            if (!any)
                break;
        }
        if (limits_.verbose) {
            size_t open = 0;
            for (auto& level : open_)
                open += level.size();
            std::fprintf(stderr, "  thieves search: %zu boards, %zu still open, %ld expanded, best home %d\n",
                         nodes_.size(), open, expanded, bestHome_);
        }
        return std::nullopt;
    }

    // Plays `moves` from the start board, answering every drop they take on the real table.
    std::vector<Step> steps(const std::vector<Move>& moves) const {
        std::vector<Step> out;
        Board b = start_;
        settle(b, &out);
        for (const Move& move : moves) {
            apply(b, move, &out);
            settle(b, &out);
        }
        return out;
    }

  private:
    struct Node {
        std::string board;
        int parent;
        Move move;
    };

    static int homeCount(const Board& b) {
        int n = 0;
        for (int c : b.homeCount)
            n += c;
        return n;
    }

    static std::string pack(const Board& b) {
        std::string out;
        out += static_cast<char>(b.stockLeft);
        out += static_cast<char>(b.waste.size());
        out += b.waste;
        for (size_t f = 0; f < b.homeSuit.size(); ++f) {
            out += static_cast<char>(b.homeSuit[f] + 1);
            out += static_cast<char>(b.homeCount[f]);
        }
        for (auto& column : b.columns) {
            out += static_cast<char>(column.size());
            out += column;
        }
        return out;
    }

    Board unpack(const std::string& text) const {
        Board b;
        size_t at = 0;
        auto next = [&] { return static_cast<unsigned char>(text[at++]); };
        b.stockLeft = next();
        size_t n = next();
        b.waste = text.substr(at, n);
        at += n;
        for (size_t f = 0; f < start_.homeSuit.size(); ++f) {
            b.homeSuit.push_back(next() - 1);
            b.homeCount.push_back(next());
        }
        for (size_t c = 0; c < start_.columns.size(); ++c) {
            n = next();
            b.columns.push_back(text.substr(at, n));
            at += n;
        }
        return b;
    }

    // Boards are told apart in any order of columns and of the foundations of one suit: two
    // cards of one rank and suit are alike.
    static std::uint64_t key(const Board& b) {
        auto mix = [](std::uint64_t h, std::uint64_t v) { return (h ^ v) * 1099511628211ull; };
        std::uint64_t h = mix(1469598103934665603ull, static_cast<std::uint64_t>(b.stockLeft));
        for (char c : b.waste)
            h = mix(h, static_cast<unsigned char>(c));
        std::vector<int> homes;
        for (size_t f = 0; f < b.homeSuit.size(); ++f)
            homes.push_back(b.homeSuit[f] < 0 ? 0 : b.homeSuit[f] * 16 + b.homeCount[f]);
        std::sort(homes.begin(), homes.end());
        for (int home : homes)
            h = mix(h, static_cast<std::uint64_t>(home) + 7);
        std::vector<std::uint64_t> parts;
        for (auto& column : b.columns) {
            std::uint64_t p = 1469598103934665603ull;
            for (char c : column)
                p = mix(p, static_cast<unsigned char>(c));
            parts.push_back(p * 0x9E3779B97F4A7C15ull);
        }
        std::sort(parts.begin(), parts.end());
        for (auto part : parts)
            h = (h ^ part) * 1099511628211ull + 0x632BE59BD9B4E019ull;
        return h;
    }

    // A foundation taking the card, or -1.
    static int homeFor(const Board& b, char card) {
        const int rank = rankOf(card), suit = suitOf(card);
        for (size_t f = 0; f < b.homeSuit.size(); ++f)
            if (rank == 1 ? b.homeSuit[f] < 0 : b.homeSuit[f] == suit && b.homeCount[f] == rank - 1)
                return static_cast<int>(f);
        return -1;
    }

    // A card home can no longer take a card on it in a column; that costs nothing once every
    // card one rank lower of its suit is home too (an ace needs no place in a column: an empty
    // foundation always waits for it).
    bool safeHome(const Board& b, char card) const {
        const int rank = rankOf(card), suit = suitOf(card);
        if (rank <= 2)
            return true;
        int lowerHome = 0;
        for (size_t f = 0; f < b.homeSuit.size(); ++f)
            lowerHome += b.homeSuit[f] == suit && b.homeCount[f] >= rank - 1;
        return lowerHome >= decks_;
    }

    static bool won(const Board& b) {
        return std::all_of(b.homeCount.begin(), b.homeCount.end(), [](int n) { return n == 13; });
    }

    void home(Board& b, int from, int f, std::vector<Step>* steps) const {
        std::string& pile = from == kWaste ? b.waste : b.columns[static_cast<size_t>(from)];
        const char card = pile.back();
        if (steps)
            steps->push_back(
                {static_cast<unsigned char>(card), from, static_cast<int>(pile.size() - 1), kHome + f});
        pile.pop_back();
        b.homeSuit[static_cast<size_t>(f)] = suitOf(card);
        ++b.homeCount[static_cast<size_t>(f)];
    }

    void settle(Board& b, std::vector<Step>* steps) const {
        for (bool moved = true; moved;) {
            moved = false;
            for (size_t c = 0; c <= b.columns.size(); ++c) {
                const int from = c == b.columns.size() ? kWaste : static_cast<int>(c);
                const std::string& pile = from == kWaste ? b.waste : b.columns[c];
                if (pile.empty() || !safeHome(b, pile.back()))
                    continue;
                if (int f = homeFor(b, pile.back()); f >= 0) {
                    home(b, from, f, steps);
                    moved = true;
                }
            }
        }
    }

    static void single(Board& b, int from, int to, std::vector<Step>* steps) {
        std::string& src = from == kWaste ? b.waste : b.columns[static_cast<size_t>(from)];
        const char card = src.back();
        if (steps)
            steps->push_back({static_cast<unsigned char>(card), from, static_cast<int>(src.size() - 1), to});
        src.pop_back();
        b.columns[static_cast<size_t>(to)].push_back(card);
    }

    // Carries `count` cards of a suited run one at a time through the empty columns `spare`:
    // half of them to a spare column, the rest to the target, then the half onto them.
    static void carry(Board& b, int count, int from, int to, std::vector<int> spare,
                      std::vector<Step>* steps) {
        if (count == 1) {
            single(b, from, to, steps);
            return;
        }
        const int via = spare.back();
        spare.pop_back();
        carry(b, count / 2, from, via, spare, steps);
        carry(b, count - count / 2, from, to, spare, steps);
        carry(b, count / 2, via, to, spare, steps);
    }

    void apply(Board& b, const Move& move, std::vector<Step>* steps) const {
        if (move.from < 0) {
            const char card = stock_[static_cast<size_t>(--b.stockLeft)];
            b.waste.push_back(card);
            if (steps)
                steps->push_back({static_cast<unsigned char>(card), -1, 0, kWaste});
            return;
        }
        if (move.to >= kHome) {
            home(b, move.from, move.to - kHome, steps);
            return;
        }
        std::vector<int> spare;
        for (size_t c = 0; c < b.columns.size(); ++c)
            if (b.columns[c].empty() && static_cast<int>(c) != move.to)
                spare.push_back(static_cast<int>(c));
        carry(b, move.count, move.from, move.to, spare, steps);
    }

    void movesOf(const Board& b, std::vector<Move>& out) const {
        out.clear();
        int empty = 0, firstEmpty = -1;
        for (size_t c = 0; c < b.columns.size(); ++c)
            if (b.columns[c].empty()) {
                ++empty;
                if (firstEmpty < 0)
                    firstEmpty = static_cast<int>(c);
            }
        // Home moves first: the rest are sorted by their boards' worth anyway.
        for (size_t c = 0; c <= b.columns.size(); ++c) {
            const int from = c == b.columns.size() ? kWaste : static_cast<int>(c);
            const std::string& pile = from == kWaste ? b.waste : b.columns[c];
            if (!pile.empty())
                if (int f = homeFor(b, pile.back()); f >= 0)
                    out.push_back({from, kHome + f, 1});
        }
        for (size_t a = 0; a < b.columns.size(); ++a) {
            const std::string& src = b.columns[a];
            if (src.empty())
                continue;
            // Only a whole suited run moves: a card already on the card above it in suit gains
            // nothing by going to the other card of that rank and suit.
            size_t first = src.size() - 1;
            while (first > 0 && fits(src[first], src[first - 1]))
                --first;
            const int count = static_cast<int>(src.size() - first);
            for (size_t t = 0; t < b.columns.size(); ++t)
                if (t != a && !b.columns[t].empty() && fits(src[first], b.columns[t].back()) &&
                    count <= (1 << empty))
                    out.push_back({static_cast<int>(a), static_cast<int>(t), count});
            // Into an empty column, unless the run is the whole column.
            if (first > 0 && empty > 0 && count <= (1 << (empty - 1)))
                out.push_back({static_cast<int>(a), firstEmpty, count});
        }
        if (!b.waste.empty()) {
            for (size_t t = 0; t < b.columns.size(); ++t)
                if (!b.columns[t].empty() && fits(b.waste.back(), b.columns[t].back()))
                    out.push_back({kWaste, static_cast<int>(t), 1});
            if (empty > 0)
                out.push_back({kWaste, firstEmpty, 1});
        }
        if (b.stockLeft > 0)
            out.push_back({-1, kWaste, 1});
    }

    // How promising a board looks: cards home first, then empty columns, less the cards that
    // lie out of suit order and the cards covering the next ones each foundation waits for.
    int score(const Board& b) const {
        int home = 0, empty = 0, broken = 0, covering = 0, wasteCovering = 0;
        for (int n : b.homeCount)
            home += n;
        // The next rank each suit's foundations wait for, the lower of the two.
        int next[4] = {99, 99, 99, 99};
        int emptyHomes = 0;
        for (size_t f = 0; f < b.homeSuit.size(); ++f) {
            if (b.homeSuit[f] < 0)
                ++emptyHomes;
            else
                next[b.homeSuit[f]] = std::min(next[b.homeSuit[f]], b.homeCount[f] + 1);
        }
        auto soon = [&](char card) {
            const int rank = rankOf(card);
            return rank <= 1 + (emptyHomes > 0 ? 1 : 0) || rank <= next[suitOf(card)] + 1;
        };
        for (auto& column : b.columns) {
            empty += column.empty();
            for (size_t i = 0; i < column.size(); ++i) {
                if (i > 0 && !fits(column[i], column[i - 1]))
                    ++broken;
                if (soon(column[i]))
                    covering += static_cast<int>(column.size() - 1 - i);
            }
        }
        for (size_t i = 0; i < b.waste.size(); ++i)
            if (soon(b.waste[i]))
                wasteCovering += static_cast<int>(b.waste.size() - 1 - i);
        return 100 * home + 25 * empty - 6 * broken - 10 * covering - 2 * wasteCovering;
    }

    void add(const Board& b, int parent, const Move& move) {
        if (!seen_.insert(key(b)).second)
            return;
        nodes_.push_back({pack(b), parent, move});
        bestHome_ = std::max(bestHome_, homeCount(b));
        open_[static_cast<size_t>(b.stockLeft)].push({score(b), static_cast<int>(nodes_.size() - 1)});
    }

    std::vector<Move> pathTo(int index, const Move& last) const {
        std::vector<Move> out{last};
        for (int i = index; i > 0; i = nodes_[static_cast<size_t>(i)].parent)
            out.push_back(nodes_[static_cast<size_t>(i)].move);
        std::reverse(out.begin(), out.end());
        return out;
    }

    Board start_;
    std::vector<char> stock_;  // top card last
    int decks_;
    SolveLimits limits_;
    int bestHome_ = 0;
    std::vector<Node> nodes_;
    // Per stock cards left: score, node; later nodes first among equals.
    std::vector<std::priority_queue<std::pair<int, int>>> open_;

    std::unordered_set<std::uint64_t> seen_;
};

}  // namespace suited_thieves

std::optional<std::vector<std::string>> solveSuitedThieves(ThievesOfEgypt& game, const SolveLimits& limits) {
    namespace st = suited_thieves;
    if (!game.fortyThievesVariation() || game.gameStacksAlternateColors() || game.columns().empty())
        return std::nullopt;
    st::Board start;
    for (auto& column : game.columns()) {
        start.columns.emplace_back();
        for (auto& card : cardsInHolder(column)) {
            if (!card || !card->faceUp())
                return std::nullopt;
            start.columns.back() += static_cast<char>(card->serialNumber());
        }
    }
    for (auto& card : cardsInHolder(game.waste()))
        start.waste += static_cast<char>(card->serialNumber());
    std::vector<char> stock;
    for (auto& card : cardsInHolder(game.stock()))
        stock.push_back(static_cast<char>(card->serialNumber()));
    start.stockLeft = static_cast<int>(stock.size());
    for (auto& pile : game.foundations()) {
        auto cards = cardsInHolder(pile);
        start.homeSuit.push_back(cards.empty() ? -1 : SuitOfSerial(cards.front()->serialNumber()));
        start.homeCount.push_back(static_cast<int>(cards.size()));
    }
    const int decks = std::max(1, static_cast<int>(game.foundations().size()) / 4);
    st::Search search(start, std::move(stock), decks, limits);
    auto found = search.run();
    if (!found)
        return std::nullopt;
    auto holderOf = [&](int h) -> std::shared_ptr<BitHolder> {
        if (h == st::kWaste)
            return game.waste();
        if (h >= st::kHome)
            return game.foundations()[static_cast<size_t>(h - st::kHome)];
        return game.columns()[static_cast<size_t>(h)];
    };
    std::vector<std::string> moves;
    for (const st::Step& step : search.steps(*found))
        if (step.from < 0)
            moves.push_back("stock:" + holderTag(game.stock()));
        else
            moves.push_back(dropMove(step.card, holderOf(step.from), step.position, holderOf(step.to)));
    return moves;
}
