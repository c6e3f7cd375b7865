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

// The steps of a winning path through `taken` (the boards after each move), cut short wherever a
// single move from a board on it reaches a later board on it: a depth-first search wanders.
// Boards are matched by table.exactKey (the board as it lies, holders in their own order), so
// the steps after a shortcut still name the right holders.
template <class Board, class Step, class Table>
std::vector<Step> shortcut(const Board& start, const std::vector<const Child<Board, Step>*>& taken,
                           Table& table) {
    std::unordered_map<std::uint64_t, std::size_t> later;  // exact key -> index in taken
    for (std::size_t i = 0; i < taken.size(); ++i)
        later[table.exactKey(taken[i]->board)] = i;
    std::vector<Step> steps;
    const Board* at = &start;
    std::size_t next = 0;  // the index in taken of the board the path reaches next
    std::vector<Child<Board, Step>> kids;
    while (next < taken.size()) {
        kids.clear();
        table.children(*at, kids);
        std::size_t best = next;
        const std::vector<Step>* bestSteps = &taken[next]->steps;
        for (auto& kid : kids)
            if (auto it = later.find(table.exactKey(kid.board)); it != later.end() && it->second > best) {
                best = it->second;
                bestSteps = &kid.steps;
            }
        steps.insert(steps.end(), bestSteps->begin(), bestSteps->end());
        at = &taken[best]->board;
        next = best + 1;
    }
    return steps;
}

// `table` answers children(board, out) (each child's board and steps, key and score left to
// fill), key(board), exactKey(board), score(board) (higher is better) and won(board). The steps that win from
// `start`, or nothing.
template <class Board, class Step, class Table>
std::optional<std::vector<Step>> search(const Board& start, Table& table, const Budget& budget,
                                        Outcome& outcome) {
    using Kid = Child<Board, Step>;
    struct Frame {
        std::vector<Kid> kids;
        std::size_t next = 0;
    };
    KeySet seen;
    const std::clock_t started = std::clock();
    auto expand = [&](const Board& board) {
        Frame frame;
        table.children(board, frame.kids);
        for (auto& kid : frame.kids) {
            kid.key = table.key(kid.board);
            kid.score = table.won(kid.board) ? 1 << 30 : table.score(kid.board);
        }
        std::stable_sort(frame.kids.begin(), frame.kids.end(),
                         [](const Kid& a, const Kid& b) { return a.score > b.score; });
        return frame;
    };
    outcome = {};
    if (table.won(start))
        return std::vector<Step>{};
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
            std::vector<const Kid*> won;
            for (auto& f : path)
                won.push_back(&f.kids[f.next - 1]);
            return shortcut<Board, Step>(start, won, table);
        }
        if (++outcome.boards > budget.boards ||
            (outcome.boards % 4096 == 0 &&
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

}  // namespace ordered_dfs
