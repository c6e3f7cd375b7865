#include "autoplay/SolveRoyalParade.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <queue>
#include <unordered_set>

#include "autoplay/DealMoves.h"
#include "autoplay/TableCopy.h"
#include "rules/RoyalParade.h"
#include "table/BitHolder.h"
#include "table/Card.h"

namespace royal_parade_copy {

using table_copy::rankOf;
using table_copy::suitOf;

constexpr int kPositions = 24;
constexpr int kReserves = 8;
constexpr int kMaxPile = 16;   // a reserve pile holds its dealt card and at most nine more
constexpr int kAcePile = 200;  // the ace pile as a move's target
constexpr int kReserve = 100;  // reserve pile m as a move's source is kReserve + m
constexpr int kCards = 104;

// The row a rank builds in (2, 5, 8, J: 0; 3, 6, 9, Q: 1; 4, 7, 10, K: 2) and how far up it lies.
int rowOf(int rank) {
    return (rank - 2) % 3;
}
int levelOf(int rank) {
    return (rank - 2) / 3;
}

struct Board {
    std::array<std::array<std::uint8_t, 4>, kPositions> pos{};  // serials, bottom first
    std::array<std::uint8_t, kPositions> posCount{};
    std::array<std::array<std::uint8_t, kMaxPile>, kReserves> res{};  // serials, bottom first
    std::array<std::uint8_t, kReserves> resCount{};
    int stockLeft = 0;
    int home = 0;  // cards on the ace pile and on positions built from their base rank
    // Cards not yet home, by rank and by serial: the cards a position may still wait for.
    std::array<std::uint8_t, 14> openRank{};
    std::array<std::uint8_t, 53> openSerial{};
};

struct Step {
    int card, from, fromPos, to;  // to -1: a deal from the stock
};

class Copy {
  public:
    Copy(RoyalParade& game, bool suited, const SolveLimits& limits)
        : game_(game), suited_(suited), limits_(limits) {}

    std::optional<std::vector<std::string>> run() {
        Board start;
        if (!read(start))
            return std::nullopt;
        std::vector<Step> forced;
        settle(start, forced);
        path_ = forced;
        seen_.insert(key(start));
        started_ = std::clock();
        // Depth-first for half the budget, then best-first for the rest: each wins deals the
        // other misses.
        maxVisits_ = static_cast<long>(limits_.expansions) * 20;
        seconds_ = limits_.seconds / 2;
        bool found = search(start);
        if (!found && stopped_) {
            path_ = forced;
            seen_.clear();
            seen_.insert(key(start));
            stopped_ = false;
            visits_ = 0;
            started_ = std::clock();
            found = searchBestFirst(start);
        }
        if (!found) {
            if (limits_.verbose)
                std::fprintf(stderr, "  royal parade search: %ld boards, at most %d cards home%s\n", visits_,
                             bestHome_, stopped_ ? ", budget spent" : ", every board seen");
            return std::nullopt;
        }
        return movesOf(path_);
    }

  private:
    static bool validBuild(const Board& b, int p) {
        return b.posCount[p] > 0 && rankOf(b.pos[p][0]) == p / 8 + 2;
    }

    // The rule class's drop rule for a layout position: an empty one takes its row's base rank;
    // an occupied one (in the suited form, only of its top card's suit) takes the next rank by
    // threes when its cards read base, base + 3, ... from the bottom.
    bool accepts(const Board& b, int p, int card) const {
        const int base = p / 8 + 2;
        const int n = b.posCount[p];
        if (n == 0)
            return rankOf(card) == base;
        if (suited_ && suitOf(b.pos[p][n - 1]) != suitOf(card))
            return false;
        for (int i = 0; i < n; ++i)
            if (rankOf(b.pos[p][i]) != base + 3 * i)
                return false;
        return rankOf(card) == base + 3 * n;
    }

    bool read(Board& b) {
        const auto& positions = game_.positions();
        const auto& reserve = game_.reserve();
        if (positions.size() != kPositions || reserve.size() != kReserves || !game_.stock() ||
            !game_.acePile())
            return false;
        b.openRank.fill(0);
        b.openSerial.fill(0);
        auto open = [&b](int serial) {
            ++b.openRank[static_cast<size_t>(rankOf(serial))];
            ++b.openSerial[static_cast<size_t>(serial)];
        };
        int total = 0;
        for (auto& card : cardsInHolder(game_.acePile())) {
            if (!card || rankOf(card->serialNumber()) != 1)
                return false;
            ++b.home;
            ++total;
        }
        for (int p = 0; p < kPositions; ++p) {
            auto cards = cardsInHolder(positions[static_cast<size_t>(p)]);
            if (cards.size() > 4)
                return false;
            for (auto& card : cards) {
                if (!card || !card->faceUp() || card->serialNumber() < 1 || card->serialNumber() > 52)
                    return false;
                b.pos[p][b.posCount[p]++] = static_cast<std::uint8_t>(card->serialNumber());
            }
            if (validBuild(b, p)) {
                for (int i = 0; i < b.posCount[p]; ++i)
                    if (rankOf(b.pos[p][i]) != p / 8 + 2 + 3 * i)
                        return false;
                b.home += b.posCount[p];
            } else if (b.posCount[p] > 1) {
                return false;  // nothing lies on a card out of its row's order
            } else if (b.posCount[p] == 1) {
                open(b.pos[p][0]);
            }
            total += b.posCount[p];
        }
        for (int m = 0; m < kReserves; ++m) {
            auto cards = cardsInHolder(reserve[static_cast<size_t>(m)]);
            if (cards.size() > kMaxPile)
                return false;
            for (auto& card : cards) {
                if (!card || !card->faceUp() || card->serialNumber() < 1 || card->serialNumber() > 52)
                    return false;
                b.res[m][b.resCount[m]++] = static_cast<std::uint8_t>(card->serialNumber());
                open(card->serialNumber());
            }
            total += b.resCount[m];
        }
        for (auto& card : cardsInHolder(game_.stock())) {
            if (!card || card->serialNumber() < 1 || card->serialNumber() > 52)
                return false;
            stock_.push_back(card->serialNumber());
            open(card->serialNumber());
        }
        b.stockLeft = static_cast<int>(stock_.size());
        total += b.stockLeft;
        // Each tap of the stock adds a card to every pile: they must all fit.
        for (int m = 0; m < kReserves; ++m)
            if (b.resCount[m] + (b.stockLeft + kReserves - 1) / kReserves > kMaxPile)
                return false;
        return total == kCards;
    }

    // Moves the top card of `from` (a position, or kReserve + m) to position `to` or the ace pile.
    static void apply(Board& b, int from, int to, std::vector<Step>& steps) {
        int card = 0, fromPos = 0;
        if (from >= kReserve) {
            const int m = from - kReserve;
            fromPos = --b.resCount[m];
            card = b.res[m][static_cast<size_t>(fromPos)];
        } else {
            fromPos = --b.posCount[from];
            card = b.pos[from][static_cast<size_t>(fromPos)];
        }
        if (to != kAcePile)
            b.pos[to][b.posCount[to]++] = static_cast<std::uint8_t>(card);
        ++b.home;
        --b.openRank[static_cast<size_t>(rankOf(card))];
        --b.openSerial[static_cast<size_t>(card)];
        steps.push_back({card, from, fromPos, to});
    }

    // The cards that can move: the top of each reserve pile and each card lying alone on a
    // position out of its row's order. (A card on a position built in order only goes to another
    // position of the same row and height, which changes nothing that counts.)
    template <typename F>
    void eachSource(const Board& b, F&& f) const {
        for (int m = 0; m < kReserves; ++m)
            if (b.resCount[m] > 0)
                f(kReserve + m, static_cast<int>(b.res[m][b.resCount[m] - 1]));
        for (int p = 0; p < kPositions; ++p)
            if (b.posCount[p] == 1 && !validBuild(b, p))
                f(p, static_cast<int>(b.pos[p][0]));
    }

    // Moves that cannot spoil a win, made at once: aces to the ace pile, and a card onto a
    // position when its row has a place for every card still out that such places take.
    void settle(Board& b, std::vector<Step>& steps) const {
        for (bool moved = true; moved;) {
            moved = false;
            int from = -1, to = -1;
            eachSource(b, [&](int source, int card) {
                if (from >= 0)
                    return;
                const int rank = rankOf(card);
                if (rank == 1) {
                    from = source;
                    to = kAcePile;
                    return;
                }
                const int row = rowOf(rank);
                int places = 0, first = -1;
                for (int p = row * 8; p < row * 8 + 8; ++p)
                    if (p != source && accepts(b, p, card)) {
                        ++places;
                        if (first < 0)
                            first = p;
                    }
                if (first < 0)
                    return;
                const int waiting = suited_ && levelOf(rank) > 0 ? b.openSerial[static_cast<size_t>(card)]
                                                                 : b.openRank[static_cast<size_t>(rank)];
                if (places >= waiting) {
                    from = source;
                    to = first;
                }
            });
            if (from >= 0) {
                apply(b, from, to, steps);
                moved = true;
            }
        }
    }

    // Whether every card could still go home if only the reserve piles held cards back, each
    // card waiting for the cards under it: a card goes on a position once as many cards of the
    // rank below it (by threes, of its suit in the suited form) are home as cards of its own kind
    // were home on this board, plus one. Cards in the stock and cards out of order on a position
    // count as free; a base card needs a position of its row that is empty or loses its card out of
    // order. A board that fails this cannot be won, whatever the order of play.
    bool mayWin(const Board& b) const {
        auto kind = [this](int serial) { return suited_ ? serial : rankOf(serial); };
        const int copies = suited_ ? 2 : 8;
        std::array<int, 53> home{};
        std::array<int, 53> placed{};
        for (int serial = 1; serial <= 52; ++serial) {
            const int k = kind(serial);
            home[static_cast<size_t>(k)] = copies - (suited_ ? b.openSerial[static_cast<size_t>(serial)]
                                                             : b.openRank[static_cast<size_t>(k)]);
            placed[static_cast<size_t>(k)] = home[static_cast<size_t>(k)];
        }
        // Positions each row could offer a base card: the empty ones and those whose card out of
        // order has gone.
        std::array<int, 3> slots{};
        for (int p = 0; p < kPositions; ++p)
            slots[static_cast<size_t>(p / 8)] += b.posCount[p] == 0;
        auto goes = [&](int serial) {
            const int rank = rankOf(serial);
            if (rank == 1)
                return true;
            if (levelOf(rank) == 0)
                return slots[static_cast<size_t>(rowOf(rank))] > 0;
            return placed[static_cast<size_t>(kind(serial - 3))] >=
                   home[static_cast<size_t>(kind(serial))] + 1;
        };
        std::array<int, kReserves> left{};
        for (int m = 0; m < kReserves; ++m)
            left[m] = b.resCount[m];
        std::vector<std::pair<int, int>> free;  // card, and the row of the position it holds (-1: none)
        free.reserve(96);
        for (int p = 0; p < kPositions; ++p)
            if (b.posCount[p] == 1 && !validBuild(b, p))
                free.push_back({b.pos[p][0], p / 8});
        for (int i = 0; i < b.stockLeft; ++i)
            free.push_back({stock_[static_cast<size_t>(i)], -1});
        for (bool moved = true; moved;) {
            moved = false;
            for (int m = 0; m < kReserves; ++m)
                while (left[m] > 0 && goes(b.res[m][static_cast<size_t>(left[m] - 1)])) {
                    ++placed[static_cast<size_t>(kind(b.res[m][static_cast<size_t>(--left[m])]))];
                    moved = true;
                }
            for (size_t i = 0; i < free.size();) {
                if (goes(free[i].first)) {
                    ++placed[static_cast<size_t>(kind(free[i].first))];
                    if (free[i].second >= 0)
                        ++slots[static_cast<size_t>(free[i].second)];
                    free[i] = free.back();
                    free.pop_back();
                    moved = true;
                } else {
                    ++i;
                }
            }
        }
        return free.empty() && std::all_of(left.begin(), left.end(), [](int n) { return n == 0; });
    }

    std::uint64_t key(const Board& b) const {
        auto mix = [](std::uint64_t h, std::uint64_t v) { return (h ^ v) * 1099511628211ull; };
        auto face = [this](int serial) {
            return static_cast<std::uint64_t>(suited_ ? serial : rankOf(serial));
        };
        std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint64_t>(b.stockLeft);
        for (int row = 0; row < 3; ++row) {
            std::array<std::uint64_t, 8> codes{};
            for (int i = 0; i < 8; ++i) {
                const int p = row * 8 + i;
                const int n = b.posCount[p];
                if (n == 0)
                    codes[i] = 0;
                else if (!validBuild(b, p))
                    codes[i] = 1 + face(b.pos[p][0]);
                else
                    codes[i] = 64 + 8 * static_cast<std::uint64_t>(n) +
                               (suited_ ? static_cast<std::uint64_t>(suitOf(b.pos[p][n - 1])) : 0);
            }
            std::sort(codes.begin(), codes.end());
            for (auto c : codes)
                h = mix(h, c);
        }
        std::array<std::uint64_t, kReserves> piles{};
        for (int m = 0; m < kReserves; ++m) {
            std::uint64_t p = 0xcbf29ce484222325ull + static_cast<std::uint64_t>(b.resCount[m]);
            for (int i = 0; i < b.resCount[m]; ++i)
                p = mix(p, face(b.res[m][i]) + 1);
            piles[m] = p * 0x9E3779B97F4A7C15ull;
        }
        // The stock deals to the piles in order: until it is empty, which pile is which counts.
        if (b.stockLeft == 0)
            std::sort(piles.begin(), piles.end());
        for (auto p : piles)
            h = mix(h, p) + 0x632BE59BD9B4E019ull;
        return h;
    }

    // How promising a board looks: cards home first, then few cards lying on cards that a
    // position takes now, and few positions held by a card out of order.
    int score(const Board& b) const {
        // open[row][level][suit]: positions that take that card now.
        std::array<std::array<std::array<std::uint8_t, 4>, 4>, 3> open{};
        int junk = 0;
        for (int p = 0; p < kPositions; ++p) {
            const int row = p / 8;
            const int n = b.posCount[p];
            if (n == 0) {
                for (int s = 0; s < 4; ++s)
                    ++open[row][0][s];
            } else if (!validBuild(b, p)) {
                ++junk;
            } else if (n < 4) {
                const int top = b.pos[p][n - 1];
                for (int s = 0; s < 4; ++s)
                    if (!suited_ || s == suitOf(top))
                        ++open[row][n][s];
            }
        }
        int covering = 0, lowWait = 0;
        for (int m = 0; m < kReserves; ++m) {
            const int n = b.resCount[m];
            for (int i = 0; i < n; ++i) {
                const int card = b.res[m][i];
                const int rank = rankOf(card);
                if (rank == 1)
                    continue;
                const int level = levelOf(rank);
                if (open[rowOf(rank)][level][suitOf(card)] > 0)
                    covering += n - 1 - i;
                else if (level == 0)
                    lowWait += n - 1 - i;
            }
        }
        return 100 * b.home - 8 * covering - 3 * lowWait - 10 * junk;
    }

    struct Child {
        int score;
        std::vector<Step> steps;
        Board board;
    };

    // The boards one move away (with the moves that cannot spoil a win made at once), each new
    // one that may still be won, the most promising first.
    std::vector<Child> children(const Board& board) {
        std::vector<Child> out;
        auto offer = [&](Board b, std::vector<Step> steps) {
            settle(b, steps);
            if (!seen_.insert(key(b)).second || !mayWin(b))
                return;
            const int s = score(b);
            out.push_back({s, std::move(steps), b});
        };
        eachSource(board, [&](int from, int card) {
            // Positions alike for this card (empty, or as high and of the same top suit) are tried once.
            std::array<bool, 40> tried{};
            for (int to = 0; to < kPositions; ++to) {
                if (to == from || !accepts(board, to, card))
                    continue;
                const int n = board.posCount[to];
                const size_t kind =
                    static_cast<size_t>(n * 8 + (suited_ && n > 0 ? suitOf(board.pos[to][n - 1]) : 0));
                if (tried[kind])
                    continue;
                tried[kind] = true;
                Board b = board;
                std::vector<Step> steps;
                apply(b, from, to, steps);
                offer(b, std::move(steps));
            }
        });
        if (board.stockLeft > 0) {
            Board b = board;
            deal(b);
            offer(b, {{0, -1, 0, -1}});
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const Child& a, const Child& b) { return a.score > b.score; });
        return out;
    }

    void deal(Board& b) const {
        for (int m = 0; m < kReserves && b.stockLeft > 0; ++m)
            b.res[m][b.resCount[m]++] = static_cast<std::uint8_t>(stock_[static_cast<size_t>(--b.stockLeft)]);
    }

    bool spent() {
        if (++visits_ > maxVisits_ ||
            (visits_ % 1024 == 0 && static_cast<double>(std::clock() - started_) / CLOCKS_PER_SEC > seconds_))
            stopped_ = true;
        return stopped_;
    }

    // Depth-first, the most promising board first; only the boards on the current path are kept.
    bool search(const Board& board) {
        if (board.home >= kCards)
            return true;
        bestHome_ = std::max(bestHome_, board.home);
        if (stopped_ || path_.size() > 2000 || spent())
            return false;
        for (auto& child : children(board)) {
            const size_t mark = path_.size();
            path_.insert(path_.end(), child.steps.begin(), child.steps.end());
            if (search(child.board))
                return true;
            path_.resize(mark);
            if (stopped_)
                return false;
        }
        return false;
    }

    // Best-first over every board found so far. A board is kept as its moves from its parent and
    // laid again from the start when its turn comes, so millions fit in memory.
    bool searchBestFirst(const Board& start) {
        struct Node {
            int parent;
            std::uint32_t first;  // its moves in `steps`
            std::uint32_t count;
        };
        if (start.home >= kCards)
            return true;
        std::vector<Node> nodes{{-1, 0, 0}};
        std::vector<Step> steps;
        std::priority_queue<std::pair<int, int>> open;  // score, node: later nodes first among equals
        open.push({score(start), 0});
        std::vector<int> chain;
        // Memory stays bounded (a few hundred megabytes at most) whatever the budget.
        constexpr size_t kMaxNodes = 4'000'000;
        while (!open.empty() && nodes.size() < kMaxNodes && !spent()) {
            const int index = open.top().second;
            open.pop();
            chain.clear();
            for (int i = index; i > 0; i = nodes[static_cast<size_t>(i)].parent)
                chain.push_back(i);
            Board board = start;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                const Node& node = nodes[static_cast<size_t>(*it)];
                for (std::uint32_t k = node.first; k < node.first + node.count; ++k) {
                    const Step& step = steps[k];
                    if (step.to < 0) {
                        deal(board);
                    } else {
                        std::vector<Step> ignored;
                        apply(board, step.from, step.to, ignored);
                    }
                }
            }
            bestHome_ = std::max(bestHome_, board.home);
            for (auto& child : children(board)) {
                if (child.board.home >= kCards) {
                    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                        const Node& node = nodes[static_cast<size_t>(*it)];
                        path_.insert(path_.end(), steps.begin() + node.first,
                                     steps.begin() + node.first + node.count);
                    }
                    path_.insert(path_.end(), child.steps.begin(), child.steps.end());
                    return true;
                }
                nodes.push_back({index, static_cast<std::uint32_t>(steps.size()),
                                 static_cast<std::uint32_t>(child.steps.size())});
                steps.insert(steps.end(), child.steps.begin(), child.steps.end());
                open.push({child.score, static_cast<int>(nodes.size() - 1)});
            }
        }
        return false;
    }

    std::vector<std::string> movesOf(const std::vector<Step>& steps) const {
        auto holder = [this](int at) -> std::shared_ptr<BitHolder> {
            if (at == kAcePile)
                return game_.acePile();
            if (at >= kReserve)
                return game_.reserve()[static_cast<size_t>(at - kReserve)];
            return game_.positions()[static_cast<size_t>(at)];
        };
        std::vector<std::string> moves;
        for (const Step& step : steps) {
            if (step.to < 0)
                moves.push_back("stock:" + holderTag(game_.stock()));
            else
                moves.push_back(dropMove(step.card, holder(step.from), step.fromPos, holder(step.to)));
        }
        return moves;
    }

    RoyalParade& game_;
    const bool suited_;
    const SolveLimits limits_;
    std::vector<int> stock_;  // the top card last
    std::unordered_set<std::uint64_t> seen_;
    std::vector<Step> path_;
    std::clock_t started_ = 0;
    long maxVisits_ = 0;
    double seconds_ = 0;
    long visits_ = 0;
    bool stopped_ = false;
    int bestHome_ = 0;
};

}  // namespace royal_parade_copy

std::optional<std::vector<std::string>> solveRoyalParade(RoyalParade& game, const SolveLimits& limits) {
    const bool suited = dynamic_cast<RoyalParadeSuit*>(&game) != nullptr;
    return royal_parade_copy::Copy(game, suited, limits).run();
}
