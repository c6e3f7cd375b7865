// A depth-first search over a small copy of a card table, the most promising board first, that
// expands each board once (boards are told apart by a 64-bit key). Only the boards on the current
// path and their waiting siblings are kept, so it can look at millions of boards; the memory of
// boards holds keys only. The table copies of the stock-and-waste games use it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ordered_dfs {

// A set of 64-bit keys, open addressing: a quarter of the memory of a node-based set.
class KeySet {
  public:
    // True when the key was not in the set yet.
    bool insert(std::uint64_t key) {
        if (key == 0)
            key = 1;  // 0 marks a free slot
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = mix(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == key)
                return false;
            if (slots_[i] == 0) {
                slots_[i] = key;
                ++count_;
                return true;
            }
        }
    }
    std::size_t size() const { return count_; }

  private:
    static std::size_t mix(std::uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdull;
        k ^= k >> 33;
        return static_cast<std::size_t>(k);
    }
    void grow() {
        std::vector<std::uint64_t> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
        count_ = 0;
        for (auto key : old)
            if (key != 0)
                insert(key);
    }
    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
};

template <class Board, class Step>
struct Child {
    Board board;
    std::vector<Step> steps;  // the move, then the automatic moves that followed it
    std::uint64_t key = 0;
    int score = 0;
};

struct Budget {
    long boards = 0;        // boards expanded at most
    double seconds = 0;     // processor time at most
    std::size_t depth = 0;  // moves on one path at most
};

struct Outcome {
    long boards = 0;
    bool stopped = false;  // the budget ran out (otherwise every reachable board was seen)
};

// A winning path cut short wherever one move, or two, from a board on it reach a board further
// on (a depth-first search wanders). Boards are matched by table.exactKey (the board as it lies,
// holders in their own order), so the steps after a shortcut still name the right holders.
template <class Board, class Step, class Table>
std::vector<Child<Board, Step>> shortcut(const Board& start, std::vector<Child<Board, Step>> taken,
                                         Table& table, int reach) {
    using Kid = Child<Board, Step>;
    std::unordered_map<std::uint64_t, std::size_t> later;  // exact key -> index in taken
    for (std::size_t i = 0; i < taken.size(); ++i)
        later[table.exactKey(taken[i].board)] = i;
    std::vector<Kid> out;
    const Board* at = &start;
    std::size_t next = 0;  // the index in taken of the board the path reaches next
    std::vector<Kid> kids, grandkids;
    while (next < taken.size()) {
        kids.clear();
        table.children(*at, kids);
        // The most moves saved: reaching board j from here in `cost` moves saves j - next + 1 - cost.
        std::size_t best = next;
        long saved = 0;
        std::vector<Step> bestSteps = taken[next].steps;
        auto consider = [&](const Board& b, long cost, const std::vector<Step>& first,
                            const std::vector<Step>* then) {
            auto it = later.find(table.exactKey(b));
            if (it == later.end() || it->second < next)
                return;
            const long gain = static_cast<long>(it->second - next) + 1 - cost;
            if (gain <= saved)
                return;
            saved = gain;
            best = it->second;
            bestSteps = first;
            if (then)
                bestSteps.insert(bestSteps.end(), then->begin(), then->end());
        };
        for (auto& kid : kids) {
            consider(kid.board, 1, kid.steps, nullptr);
            if (reach < 2)
                continue;
            grandkids.clear();
            table.children(kid.board, grandkids);
            for (auto& grandkid : grandkids)
                consider(grandkid.board, 2, kid.steps, &grandkid.steps);
        }
        Kid taken1 = std::move(taken[best]);
        taken1.steps = std::move(bestSteps);
        out.push_back(std::move(taken1));
        at = &out.back().board;
        next = best + 1;
    }
    return out;
}

// A winning list of steps with every step left out, and every card's two moves made one, that
// the rest wins without: table.apply(board, step) plays a step when the rules allow it (fixing
// the step's position), and false otherwise. Steps are of kind Drop with card, from and to.
template <class Board, class Step, class Table>
std::vector<Step> prune(const Board& start, std::vector<Step> steps, Table& table) {
    auto wins = [&](std::vector<Step>& trial) {
        Board b = start;
        for (auto& step : trial)
            if (!table.apply(b, step))
                return false;
        return table.won(b);
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::vector<Step> trial = steps;
            trial.erase(trial.begin() + static_cast<std::ptrdiff_t>(i));
            if (wins(trial)) {
                steps = std::move(trial);
                changed = true;
                --i;
                continue;
            }
            if (steps[i].kind != Step::Drop)
                continue;
            // The card's next move: straight there from where it was, or from there later.
            std::size_t j = i + 1;
            while (j < steps.size() && !(steps[j].kind == Step::Drop && steps[j].card == steps[i].card &&
                                         steps[j].from == steps[i].to))
                ++j;
            if (j == steps.size())
                continue;
            trial = steps;
            trial[i].to = steps[j].to;
            trial.erase(trial.begin() + static_cast<std::ptrdiff_t>(j));
            if (steps[j].to == steps[i].from)  // there and back: neither move
                trial.erase(trial.begin() + static_cast<std::ptrdiff_t>(i));
            if (!wins(trial)) {
                trial = steps;
                trial[j].from = steps[i].from;
                trial.erase(trial.begin() + static_cast<std::ptrdiff_t>(i));
                if (!wins(trial))
                    continue;
            }
            steps = std::move(trial);
            changed = true;
            --i;
        }
    }
    return steps;
}

struct Attempt {
    long boards = 0;
    std::uint64_t noise = 0;  // 0: the scores as they are
};

// One depth-first search from `start`; the path of the win (each move's board and steps), or
// nothing.
template <class Board, class Step, class Table>
std::optional<std::vector<Child<Board, Step>>> dive(const Board& start, Table& table, const Attempt& attempt,
                                                    const Budget& budget, std::clock_t started,
                                                    Outcome& outcome) {
    using Kid = Child<Board, Step>;
    struct Frame {
        std::vector<Kid> kids;
        std::size_t next = 0;
    };
    KeySet seen;
    auto expand = [&](const Board& board) {
        Frame frame;
        table.children(board, frame.kids);
        for (auto& kid : frame.kids) {
            kid.key = table.key(kid.board);
            kid.score = table.won(kid.board) ? 1 << 30 : table.score(kid.board);
            if (attempt.noise) {
                // Another order among moves of about equal promise, the same for every run.
                std::uint64_t k = (kid.key ^ attempt.noise) * 0xff51afd7ed558ccdull;
                kid.score += static_cast<int>((k >> 40) % 61) - 30;
            }
        }
        std::stable_sort(frame.kids.begin(), frame.kids.end(),
                         [](const Kid& a, const Kid& b) { return a.score > b.score; });
        return frame;
    };
    long boards = 0;
    outcome.stopped = false;
    seen.insert(table.key(start));
    std::vector<Frame> path;
    path.push_back(expand(start));
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.kids.size()) {
            path.pop_back();
            continue;
        }
        Kid& kid = frame.kids[frame.next++];
        if (!seen.insert(kid.key))
            continue;
        if (table.won(kid.board)) {
            std::vector<Kid> won;
            for (auto& f : path)
                won.push_back(std::move(f.kids[f.next - 1]));
            return won;
        }
        ++outcome.boards;
        if (++boards > attempt.boards ||
            (boards % 4096 == 0 &&
             static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC > budget.seconds)) {
            outcome.stopped = true;
            return std::nullopt;
        }
        if (path.size() >= budget.depth)
            continue;
        Frame next = expand(kid.board);
        path.push_back(std::move(next));
    }
    return std::nullopt;
}

// `table` answers children(board, out) (each child's board and steps, key and score left to
// fill), key(board), exactKey(board), score(board) (higher is better), won(board) and
// apply(board, step) (see prune). A search
// that finds nothing quickly often went wrong near the deal: the budget goes to searches that
// double in size, each after the first taking moves of about equal promise in another order.
// The steps that win from `start`, or nothing.
template <class Board, class Step, class Table>
std::optional<std::vector<Step>> search(const Board& start, Table& table, const Budget& budget,
                                        Outcome& outcome) {
    outcome = {};
    if (table.won(start))
        return std::vector<Step>{};
    const std::clock_t started = std::clock();
    long size = std::max(20000L, budget.boards / 31);
    for (std::uint64_t round = 0; outcome.boards < budget.boards; ++round, size *= 2) {
        if (static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC > budget.seconds)
            break;
        const Attempt attempt{std::min(size, budget.boards - outcome.boards),
                              round == 0 ? 0 : 0x9E3779B97F4A7C15ull * round};
        auto won = dive<Board, Step>(start, table, attempt, budget, started, outcome);
        if (won) {
            auto path = shortcut<Board, Step>(start, std::move(*won), table, 1);
            path = shortcut<Board, Step>(start, std::move(path), table, 2);
            std::vector<Step> steps;
            for (auto& kid : path)
                steps.insert(steps.end(), kid.steps.begin(), kid.steps.end());
            return prune(start, std::move(steps), table);
        }
        if (!outcome.stopped)
            return std::nullopt;  // every board reachable was seen: nothing wins
    }
    outcome.stopped = true;
    return std::nullopt;
}

}  // namespace ordered_dfs
