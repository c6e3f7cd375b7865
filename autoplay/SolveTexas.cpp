#include "autoplay/SolveTexas.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <queue>
#include <unordered_set>

#include "autoplay/DealMoves.h"
#include "autoplay/TableCopy.h"
#include "rules/TexasPatience.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/Stack.h"

namespace texas_copy {

using table_copy::colourOf;
using table_copy::rankOf;
using table_copy::suitOf;

constexpr int kPiles = 10;
constexpr int kHomes = 8;
constexpr int kCards = 104;
// The most cards one pile of the copy holds; a move that would pile up more is not tried (a pile
// of Texas Fury never comes near it).
constexpr int kDepth = 64;
// Holders of a step: piles 0 to 9, the waste, foundation f as kHome + f, the stock's row deal.
constexpr int kWaste = 10;
constexpr int kHome = 20;
constexpr int kDeal = -1;
// The most boards a search keeps (some 60 bytes each with their keys), so a long search stays
// within about half a gigabyte on a machine that runs other work.
constexpr size_t kMaxBoards = 8'000'000;

// Cards are their serials (1 to 52; the two decks' copies of a card share one).
// One rank lower and of the other colour: `card` may lie on `onto` in a pile.
bool buildsOn(int card, int onto) {
    return rankOf(onto) == rankOf(card) + 1 && colourOf(onto) != colourOf(card);
}

struct Board {
    std::array<std::array<std::uint8_t, kDepth>, kPiles> piles{};  // bottom first
    std::array<std::uint8_t, kPiles> size{};
    std::array<std::uint8_t, kPiles> down{};   // face-down cards at the bottom of each pile
    std::array<std::uint8_t, kHomes> homes{};  // each foundation's top card, 0 when empty
    std::uint8_t wasteLeft = 0;                // the waste's cards still there, played from the last
    std::uint8_t stockLeft = 0;                // the stock's cards still there
    std::uint8_t home = 0;                     // cards on the foundations

    int top(int pile) const { return size[pile] ? piles[pile][size[pile] - 1] : 0; }
    // The pile's new top card turns up.
    void uncover(int pile) {
        if (down[pile] > 0 && down[pile] == size[pile])
            --down[pile];
    }
};

struct Step {
    std::int8_t card;      // serial of the moving card (of the run's first card)
    std::int8_t from;      // holder, or kDeal for the stock's row deal
    std::int8_t position;  // of the card in its holder
    std::int8_t to;
};
// A step from numbers that fit it (serials, holders and positions are all below kDepth).
Step stepOf(int card, int from, int position, int to) {
    return {static_cast<std::int8_t>(card), static_cast<std::int8_t>(from),
            static_cast<std::int8_t>(position), static_cast<std::int8_t>(to)};
}

class Copy {
  public:
    Copy(bool fury, std::vector<int> waste, std::vector<int> stock, const SolveLimits& limits)
        : fury_(fury), waste_(std::move(waste)), stock_(std::move(stock)), limits_(limits) {}

    // The steps from `start` to a board with every card home, or nothing.
    std::optional<std::vector<Step>> solve(const Board& start) {
        started_ = std::clock();
        std::vector<Step> opening;
        Board b = start;
        settle(b, opening);
        return search(start, opening);
    }

    long visits() const { return visits_; }
    bool stopped() const { return stopped_; }
    int bestHome() const { return bestHome_; }

  private:
    // The foundation taking `card` now, or -1: an empty one takes an ace, the others the next
    // rank of their suit.
    static int homeFor(const Board& b, int card) {
        for (int f = 0; f < kHomes; ++f) {
            const int t = b.homes[f];
            if (t == 0 ? rankOf(card) == 1 : suitOf(t) == suitOf(card) && rankOf(card) == rankOf(t) + 1)
                return f;
        }
        return -1;
    }
    // The lower of the heights of the two foundations of `suit` (0 until both are started).
    static int suitFloor(const Board& b, int suit) {
        int heights[2] = {0, 0}, n = 0;
        for (int f = 0; f < kHomes; ++f)
            if (b.homes[f] != 0 && suitOf(b.homes[f]) == suit && n < 2)
                heights[n++] = rankOf(b.homes[f]);
        return n < 2 ? 0 : std::min(heights[0], heights[1]);
    }
    // A card may go home at once, with no search, when no card can ever be laid on it: every
    // card of the rank below and of the other colour is home already.
    static bool safeHome(const Board& b, int card) {
        const int rank = rankOf(card);
        if (rank <= 1)
            return true;
        for (int suit = 0; suit < 4; ++suit)
            if (colourOf(suit * 13 + 1) != colourOf(card) && suitFloor(b, suit) < rank - 1)
                return false;
        return true;
    }
    // Texas Fury's waste cards never go anywhere but home, so one goes home at once when that
    // cannot take a place its other copy needs: that copy is home, or the suit's other
    // foundation waits for this rank too.
    static bool safeWasteHome(const Board& b, int card) {
        int waiting = 0;
        for (int f = 0; f < kHomes; ++f) {
            const int t = b.homes[f];
            if (t != 0 && suitOf(t) == suitOf(card)) {
                if (rankOf(t) >= rankOf(card))
                    return true;
                waiting += rankOf(t) == rankOf(card) - 1;
            } else if (t == 0 && rankOf(card) == 1) {
                ++waiting;
            }
        }
        return waiting >= 2;
    }
    static void putHome(Board& b, int f, int card) {
        b.homes[f] = static_cast<std::uint8_t>(card);
        ++b.home;
    }

    // Sends home every card that is safe to send, recording the steps.
    void settle(Board& b, std::vector<Step>& steps) const {
        for (bool moved = true; moved;) {
            moved = false;
            for (int p = 0; p < kPiles; ++p) {
                const int card = b.top(p);
                if (card == 0)
                    continue;
                const int f = homeFor(b, card);
                if (f < 0 || !safeHome(b, card))
                    continue;
                steps.push_back(stepOf(card, p, b.size[p] - 1, kHome + f));
                --b.size[p];
                b.uncover(p);
                putHome(b, f, card);
                moved = true;
            }
            if (b.wasteLeft > 0) {
                const int card = waste_[b.wasteLeft - 1];
                const int f = homeFor(b, card);
                if (f >= 0 && (safeHome(b, card) || (fury_ && safeWasteHome(b, card)))) {
                    steps.push_back(stepOf(card, kWaste, b.wasteLeft - 1, kHome + f));
                    --b.wasteLeft;
                    putHome(b, f, card);
                    moved = true;
                }
            }
        }
    }

    // Boards are told apart by the cards of each pile (face-down ones too), the heights of each
    // suit's two foundations in either order, and what is left of the waste and the stock. Once
    // the stock is dealt, two piles swapped are the same board.
    std::uint64_t key(const Board& b) const {
        std::array<std::uint64_t, kPiles> parts{};
        for (int p = 0; p < kPiles; ++p) {
            std::uint64_t h = 1469598103934665603ull ^ b.down[p];
            for (int i = 0; i < b.size[p]; ++i)
                h = (h ^ b.piles[p][i]) * 1099511628211ull;
            parts[p] = (h ^ (h >> 29)) * 0x9E3779B97F4A7C15ull;
        }
        if (b.stockLeft == 0)
            std::sort(parts.begin(), parts.end());
        std::array<int, kHomes> heights{};
        for (int suit = 0, n = 0; suit < 4; ++suit) {
            int pair[2] = {0, 0}, k = 0;
            for (int f = 0; f < kHomes; ++f)
                if (b.homes[f] != 0 && suitOf(b.homes[f]) == suit && k < 2)
                    pair[k++] = rankOf(b.homes[f]);
            heights[n++] = std::min(pair[0], pair[1]);
            heights[n++] = std::max(pair[0], pair[1]);
        }
        std::uint64_t out = static_cast<std::uint64_t>(b.stockLeft) * 8 + b.wasteLeft;
        for (int h : heights)
            out = out * 14 + static_cast<std::uint64_t>(h);
        for (auto part : parts)
            out = (out ^ part) * 1099511628211ull + 0x632BE59BD9B4E019ull;
        return out;
    }

    // How promising a board looks: cards home first, then face-down cards turned up, fewer
    // cards lying on lower ones, empty piles and runs built, and the stock kept back.
    static int score(const Board& b) {
        int down = 0, empty = 0, buried = 0, built = 0;
        for (int p = 0; p < kPiles; ++p) {
            down += b.down[p];
            empty += b.size[p] == 0;
            int lowest = 99;
            for (int i = 0; i < b.size[p]; ++i) {
                const int rank = rankOf(b.piles[p][i]);
                buried += rank > lowest;
                lowest = std::min(lowest, rank);
                if (i > b.down[p] && buildsOn(b.piles[p][i], b.piles[p][i - 1]))
                    ++built;
            }
        }
        return 100 * b.home - 30 * down - 20 * buried + 30 * empty + 6 * built + 10 * b.stockLeft;
    }

    // Plays one step on the copy.
    void apply(Board& b, const Step& step) const {
        if (step.from == kDeal) {
            for (int p = 0; p < kPiles && b.stockLeft > 0; ++p)
                b.piles[p][b.size[p]++] = static_cast<std::uint8_t>(stock_[--b.stockLeft]);
            return;
        }
        if (step.from == kWaste)
            --b.wasteLeft;
        if (step.to >= kHome) {
            if (step.from != kWaste) {
                --b.size[step.from];
                b.uncover(step.from);
            }
            putHome(b, step.to - kHome, step.card);
            return;
        }
        if (step.from == kWaste) {
            b.piles[step.to][b.size[step.to]++] = static_cast<std::uint8_t>(step.card);
            return;
        }
        const int count = b.size[step.from] - step.position;
        std::copy(b.piles[step.from].begin() + step.position, b.piles[step.from].begin() + b.size[step.from],
                  b.piles[step.to].begin() + b.size[step.to]);
        b.size[step.to] = static_cast<std::uint8_t>(b.size[step.to] + count);
        b.size[step.from] = static_cast<std::uint8_t>(step.position);
        b.uncover(step.from);
    }

    // The moves worth trying on a board: cards home, runs onto piles that take them, waste cards
    // and the stock's row deal.
    void candidates(const Board& board, std::vector<Step>& out) const {
        out.clear();
        for (int from = 0; from < kPiles; ++from) {
            const int size = board.size[from];
            if (size == 0)
                continue;
            const int top = board.top(from);
            if (const int f = homeFor(board, top); f >= 0)
                out.push_back(stepOf(top, from, size - 1, kHome + f));
            // Texas Fury picks up only runs going down in alternate colours; Texas Patience any
            // face-up part of a pile.
            int first = size - 1;
            if (fury_)
                while (first > board.down[from] &&
                       buildsOn(board.piles[from][first], board.piles[from][first - 1]))
                    --first;
            else
                first = board.down[from];
            for (int p = size - 1; p >= first; --p) {
                const int moving = board.piles[from][p];
                // Part of a run taken off the card it is built on only frees that card: worth it
                // when the card can go home then (another card like the moving one can go where
                // the moving one would).
                if (p > board.down[from] && buildsOn(moving, board.piles[from][p - 1]) &&
                    homeFor(board, board.piles[from][p - 1]) < 0)
                    continue;
                const int count = size - p;
                bool emptyTried = false;
                for (int to = 0; to < kPiles; ++to) {
                    if (to == from || board.size[to] + count > kDepth)
                        continue;
                    if (board.size[to] == 0) {
                        // Only a king heads an empty pile. Once the stock is dealt, one empty
                        // pile stands for all and moving a whole pile to one gains nothing; until
                        // then, which pile a card lies in decides what the row deals cover.
                        if (rankOf(moving) != 13)
                            continue;
                        if (board.stockLeft == 0) {
                            if (emptyTried || p == 0)
                                continue;
                            emptyTried = true;
                        }
                    } else if (!buildsOn(moving, board.top(to))) {
                        continue;
                    }
                    out.push_back(stepOf(moving, from, p, to));
                }
            }
        }
        if (board.wasteLeft > 0) {
            const int card = waste_[board.wasteLeft - 1];
            const int position = board.wasteLeft - 1;
            if (const int f = homeFor(board, card); f >= 0)
                out.push_back(stepOf(card, kWaste, position, kHome + f));
            // Texas Patience also lays waste cards on the piles.
            bool emptyTried = false;
            for (int to = 0; !fury_ && to < kPiles; ++to) {
                if (board.size[to] >= kDepth)
                    continue;
                if (board.size[to] == 0) {
                    if (rankOf(card) != 13 || (board.stockLeft == 0 && emptyTried))
                        continue;
                    emptyTried = true;
                } else if (!buildsOn(card, board.top(to))) {
                    continue;
                }
                out.push_back(stepOf(card, kWaste, position, to));
            }
        }
        // The row deal covers ten piles: it waits until no card can go home and no face-down
        // card can be turned up.
        const bool progress = std::any_of(out.begin(), out.end(), [&](const Step& step) {
            return step.to >= kHome ||
                   (step.from < kPiles && step.position > 0 && step.position == board.down[step.from]);
        });
        if (!progress && board.stockLeft > 0 &&
            std::all_of(board.size.begin(), board.size.end(), [](int n) { return n < kDepth; }))
            out.push_back(stepOf(0, kDeal, 0, kDeal));
    }

    // Counts a board expanded; true once the boards or the time allowed are spent.
    bool outOfBudget() {
        if (++visits_ > static_cast<long>(limits_.expansions) * 40 ||
            (visits_ % 4096 == 0 &&
             static_cast<double>(std::clock() - started_) / CLOCKS_PER_SEC > limits_.seconds))
            stopped_ = true;
        return stopped_;
    }

    // A best-first search: the most promising board found so far is expanded next, nearer the
    // deal first among equals. Boards are kept as the steps from their parent and laid again
    // from the start when expanded, so a node costs a few bytes.
    std::optional<std::vector<Step>> search(const Board& start, const std::vector<Step>& opening) {
        struct Node {
            int parent;
            std::uint32_t firstStep;
            std::uint16_t steps;
            std::uint16_t depth;
        };
        std::vector<Node> nodes;
        std::vector<Step> steps(opening);
        std::priority_queue<std::pair<int, int>> open;
        nodes.push_back({-1, 0, static_cast<std::uint16_t>(opening.size()), 0});
        Board root = start;
        for (const Step& step : opening)
            apply(root, step);
        seen_.insert(key(root));
        open.push({score(root), 0});
        std::vector<int> chain;
        std::vector<Step> moves, made;
        int winner = root.home == kCards ? 0 : -1;
        while (winner < 0 && !open.empty() && !outOfBudget()) {
            if (nodes.size() > kMaxBoards) {
                stopped_ = true;
                break;
            }
            const int index = open.top().second;
            open.pop();
            chain.clear();
            for (int i = index; i >= 0; i = nodes[static_cast<size_t>(i)].parent)
                chain.push_back(i);
            Board board = start;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                const Node& n = nodes[static_cast<size_t>(*it)];
                for (std::uint32_t s = n.firstStep; s < n.firstStep + n.steps; ++s)
                    apply(board, steps[s]);
            }
            bestHome_ = std::max(bestHome_, static_cast<int>(board.home));
            const int depth = nodes[static_cast<size_t>(index)].depth;
            candidates(board, moves);
            for (const Step& step : moves) {
                Board b = board;
                apply(b, step);
                made.assign(1, step);
                settle(b, made);
                if (!seen_.insert(key(b)).second)
                    continue;
                nodes.push_back({index, static_cast<std::uint32_t>(steps.size()),
                                 static_cast<std::uint16_t>(made.size()),
                                 static_cast<std::uint16_t>(depth + 1)});
                steps.insert(steps.end(), made.begin(), made.end());
                if (b.home == kCards) {
                    winner = static_cast<int>(nodes.size() - 1);
                    break;
                }
                open.push({score(b) - depth, static_cast<int>(nodes.size() - 1)});
            }
        }
        if (winner < 0)
            return std::nullopt;
        chain.clear();
        for (int i = winner; i >= 0; i = nodes[static_cast<size_t>(i)].parent)
            chain.push_back(i);
        std::vector<Step> path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Node& n = nodes[static_cast<size_t>(*it)];
            path.insert(path.end(), steps.begin() + n.firstStep, steps.begin() + n.firstStep + n.steps);
        }
        return path;
    }

    const bool fury_;
    const std::vector<int> waste_;  // the waste's cards, the one played first last
    const std::vector<int> stock_;  // the stock's cards, the top one last
    const SolveLimits limits_;
    std::unordered_set<std::uint64_t> seen_;
    std::clock_t started_ = 0;
    long visits_ = 0;
    bool stopped_ = false;
    int bestHome_ = 0;
};

}  // namespace texas_copy

std::optional<std::vector<std::string>> solveTexas(TexasPatience& game, const SolveLimits& limits) {
    using namespace texas_copy;
    const auto& piles = game.piles();
    const auto& homes = game.foundations();
    if (piles.size() != kPiles || homes.size() != kHomes || !game.waste() || !game.stock())
        return std::nullopt;
    auto serialOf = [](const std::shared_ptr<Card>& card) {
        const int serial = card ? card->serialNumber() : 0;
        return serial >= 1 && serial <= 52 ? serial : 0;
    };
    Board start;
    for (int p = 0; p < kPiles; ++p) {
        auto cards = cardsInHolder(piles[static_cast<size_t>(p)]);
        if (static_cast<int>(cards.size()) > kDepth)
            return std::nullopt;
        for (auto& card : cards) {
            const int serial = serialOf(card);
            if (serial == 0)
                return std::nullopt;
            // The face-down cards lie under every face-up one, and a pile's top card is face up.
            if (!card->faceUp()) {
                if (start.down[p] != start.size[p])
                    return std::nullopt;
                ++start.down[p];
            }
            start.piles[p][start.size[p]++] = static_cast<std::uint8_t>(serial);
        }
        if (start.size[p] > 0 && start.down[p] == start.size[p])
            return std::nullopt;
    }
    for (int f = 0; f < kHomes; ++f) {
        auto cards = cardsInHolder(homes[static_cast<size_t>(f)]);
        if (!cards.empty()) {
            const int serial = serialOf(cards.back());
            if (serial == 0 || rankOf(serial) != static_cast<int>(cards.size()))
                return std::nullopt;
            start.homes[f] = static_cast<std::uint8_t>(serial);
            start.home = static_cast<std::uint8_t>(start.home + cards.size());
        }
    }
    std::vector<int> waste, stock;
    for (auto& card : cardsInHolder(game.waste()))
        if (const int serial = serialOf(card); serial != 0 && card->faceUp())
            waste.push_back(serial);
        else
            return std::nullopt;
    for (auto& card : cardsInHolder(game.stock()))
        if (const int serial = serialOf(card))
            stock.push_back(serial);
        else
            return std::nullopt;
    start.wasteLeft = static_cast<std::uint8_t>(waste.size());
    start.stockLeft = static_cast<std::uint8_t>(stock.size());
    size_t cards = start.home + waste.size() + stock.size();
    for (int p = 0; p < kPiles; ++p)
        cards += start.size[p];
    if (cards != kCards)
        return std::nullopt;

    Copy copy(game.isFury(), waste, stock, limits);
    auto found = copy.solve(start);
    if (!found) {
        if (limits.verbose)
            std::fprintf(stderr, "  texas search: %ld boards, at most %d cards home, %s\n", copy.visits(),
                         copy.bestHome(), copy.stopped() ? "budget spent" : "every board tried");
        return std::nullopt;
    }
    auto holderOf = [&](int holder) -> std::shared_ptr<BitHolder> {
        if (holder == kWaste)
            return game.waste();
        if (holder >= kHome)
            return homes[static_cast<size_t>(holder - kHome)];
        return piles[static_cast<size_t>(holder)];
    };
    std::vector<std::string> moves;
    for (const Step& step : *found)
        if (step.from == kDeal)
            moves.push_back("stock:" + holderTag(game.stock()));
        else
            moves.push_back(dropMove(step.card, holderOf(step.from), step.position, holderOf(step.to)));
    return moves;
}
