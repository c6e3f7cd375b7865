#include "autoplay/Solver.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <queue>
#include <tuple>
#include <unordered_set>

#include "autoplay/DealMoves.h"
#include "autoplay/SolveLadyJane.h"
#include "autoplay/SolveRoyalParade.h"
#include "autoplay/SolveSpider.h"
#include "autoplay/SolveTexas.h"
#include "autoplay/SolveThieves.h"
#include "autoplay/SolveTrefoil.h"
#include "autoplay/SolveZerline.h"
#include "platform/foundation/Random.h"
#include "rules/Accordian.h"
#include "rules/AcesUp.h"
#include "rules/BakersDozen.h"
#include "rules/CaptiveQueens.h"
#include "rules/Castle.h"
#include "rules/Freecell.h"
#include "rules/Golf.h"
#include "rules/LaBelleLucie.h"
#include "rules/LadyJane.h"
#include "rules/Memory.h"
#include "rules/RoyalParade.h"
#include "rules/Scorpion.h"
#include "rules/SolitaireGame.h"
#include "rules/Spider.h"
#include "rules/TexasPatience.h"
#include "rules/ThievesOfEgypt.h"
#include "rules/Zerline.h"
#include "table/BitHolder.h"
#include "table/CardGame.h"
#include "table/Stack.h"

namespace {

std::vector<std::shared_ptr<BitHolder>> liveHolders() {
    std::vector<std::shared_ptr<BitHolder>> out;
    int n = BitHolder::getNumberBits();
    for (int i = 0; i < n; ++i)
        if (auto holder = BitHolder::getUndoBitFor(i); holder && holder->superlayer())
            out.push_back(holder);
    return out;
}

// Counts the cards that can no longer take part in play, in each game's own sense of home.
using HomeCounter = std::function<int(const std::vector<std::shared_ptr<BitHolder>>&)>;
HomeCounter homeCounter(const std::shared_ptr<CardGame>& game) {
    if (auto parade = std::dynamic_pointer_cast<RoyalParade>(game))
        return [parade](const auto&) {
            int home = SolitaireGame::cardCount(parade->acePile());
            for (auto& position : parade->positions())
                home += SolitaireGame::cardCount(position);
            return home;
        };
    if (auto queens = std::dynamic_pointer_cast<CaptiveQueens>(game))
        return [queens](const auto&) {
            int home = 0;
            for (auto& pile : queens->foundations())
                home += SolitaireGame::cardCount(pile);
            for (auto& pile : queens->queenPiles())
                home += SolitaireGame::cardCount(pile);
            return home;
        };
    if (auto acesUp = std::dynamic_pointer_cast<AcesUp>(game))
        return [acesUp](const auto&) { return SolitaireGame::cardCount(acesUp->discardPile()); };
    if (auto golf = std::dynamic_pointer_cast<Golf>(game))
        return [golf](const auto&) {
            return SolitaireGame::cardCount(golf->stock()) + SolitaireGame::cardCount(golf->discardPile());
        };
    if (auto accordion = std::dynamic_pointer_cast<Accordian>(game))
        return [accordion](const auto&) {
            int piles = 0;
            for (int i = 0; i < 52; ++i)
                piles += SolitaireGame::cardCount(accordion->pile(i)) > 0;
            return 52 - piles;
        };
    return [](const std::vector<std::shared_ptr<BitHolder>>& all) {
        int home = 0;
        for (auto& holder : all)
            if (holder->tag() == HolderTagFoundation)
                home += static_cast<int>(cardsInHolder(holder).size());
        return home;
    };
}

// How promising a board looks: cards home first, then cards turned up, piles emptied and runs
// built in the game's own way, less cards parked in cells.
int evaluate(const std::shared_ptr<CardGame>& game, const HomeCounter& home, bool descending) {
    auto all = liveHolders();
    const bool alternate = game->gameStacksAlternateColors();
    const bool anySuit = game->gameStacksRegardlessOfSuit();
    int faceDown = 0, empty = 0, runs = 0, parked = 0, buried = 0, covering = 0;
    // Foundations built up from the ace wait for the lowest cards: the cards lying on those
    // count against the board. (Spider-like foundations take whole suits and are left out.)
    int floor = 99;
    if (!descending)
        for (auto& holder : all)
            if (holder->tag() == HolderTagFoundation) {
                auto cards = cardsInHolder(holder);
                floor = std::min(
                    floor, cards.empty() || !cards.back() ? 0 : RankOfSerial(cards.back()->serialNumber()));
            }
    for (auto& holder : all) {
        auto tag = holder->tag();
        if (tag != HolderTagTableau && tag != HolderTagReserve && tag != HolderTagFreeCell)
            continue;
        auto cards = cardsInHolder(holder);
        if (tag == HolderTagFreeCell) {
            parked += !cards.empty();
            continue;
        }
        // A card lying above a lower one must move before that one can go home.
        int lowest = 99;
        for (size_t i = 0; i < cards.size(); ++i) {
            auto& card = cards[i];
            if (!card)
                continue;
            faceDown += !card->faceUp();
            int rank = RankOfSerial(card->serialNumber());
            if (rank <= floor + 2)
                covering += static_cast<int>(cards.size() - 1 - i);
            buried += rank > lowest;
            lowest = std::min(lowest, rank);
        }
        if (tag != HolderTagTableau)
            continue;
        empty += cards.empty();
        for (size_t i = 1; i < cards.size(); ++i) {
            auto& below = cards[i - 1];
            auto& above = cards[i];
            if (!below || !above || !below->faceUp() || !above->faceUp())
                continue;
            int b = below->serialNumber(), a = above->serialNumber();
            if (RankOfSerial(a) != RankOfSerial(b) - 1)
                continue;
            if (SuitOfSerial(a) == SuitOfSerial(b))
                runs += 2;
            else if (anySuit || (alternate && ColorOfSerial(a) != ColorOfSerial(b)))
                runs += 1;
        }
    }
    return 100 * home(all) - 30 * faceDown - 15 * buried - 10 * covering + 40 * empty + 8 * runs -
           25 * parked;
}

bool interchangeableWhenEmpty(const std::shared_ptr<BitHolder>& holder) {
    auto tag = holder->tag();
    return tag == HolderTagFoundation || tag == HolderTagFreeCell ||
           (tag == HolderTagTableau && stackOf(holder));
}

// Every move the rules allow on the board now, as move texts.
std::vector<std::string> legalMoves(CardGame& game) {
    std::vector<std::string> out;
    if (game.gameCanAutoMove() && game.canAutoMove())
        out.push_back("auto");
    auto all = liveHolders();
    for (auto& src : all) {
        if (src->tag() == HolderTagStock || src->tag() == HolderTagUntracked)
            continue;
        auto cards = cardsInHolder(src);
        auto stack = stackOf(src);
        for (size_t position = 0; position < cards.size(); ++position) {
            auto& card = cards[position];
            if (!card || !card->faceUp())
                continue;
            bool top = position + 1 == cards.size();
            std::shared_ptr<Bit> probe = card;
            if (!top) {
                if (!stack || !stack->dragAsStacks())
                    continue;
                probe = std::make_shared<DraggedStackTest>(stack, position, cards.size() - position);
            }
            if (!game.canBitMoveFrom(probe, src))
                continue;
            std::string id =
                std::to_string(card->serialNumber()) + ":" + holderTag(src) + ":" + std::to_string(position);
            bool dropped = false;
            std::vector<std::int64_t> emptyTried;  // tags of interchangeable empty holders tried
            for (auto& dst : all) {
                if (dst == src || dst->tag() == HolderTagUntracked || !game.canBitMoveFromTo(probe, src, dst))
                    continue;
                bool redundant = top ? game.redundantMoveFromTo(src, dst)
                                     : game.redundantMoveFromIndexTo(stack, static_cast<int>(position), dst);
                if (redundant)
                    continue;
                dropped = true;
                // Empty cells, foundations and piles of one kind are alike: one of them is enough.
                if (interchangeableWhenEmpty(dst) && cardsInHolder(dst).empty()) {
                    if (std::find(emptyTried.begin(), emptyTried.end(), dst->tag()) != emptyTried.end())
                        continue;
                    emptyTried.push_back(dst->tag());
                }
                out.push_back("drop:" + id + ">" + holderTag(dst));
            }
            // A tap mostly sends the card where a drop would; it is tried for cards no drop moves.
            if (!dropped)
                out.push_back("tap:" + id);
        }
    }
    for (auto& holder : all)
        if (holder->tag() == HolderTagStock)
            out.push_back((cardsInHolder(holder).empty() ? "redeal:" : "stock:") + holderTag(holder));
    return out;
}

// Memory: the solver knows every card, so it taps two equal ones at a time.
std::optional<std::vector<std::string>> solveMemory(Memory& game) {
    std::vector<std::string> moves;
    for (int pair = 0; pair < 26 && !game.winner(); ++pair) {
        std::map<int, std::vector<int>> faceDown;  // serial -> places
        for (int i = 0; i < 52; ++i) {
            auto cards = cardsInHolder(game.place(i));
            if (!cards.empty() && cards.back() && !cards.back()->faceUp())
                faceDown[cards.back()->serialNumber()].push_back(i);
        }
        bool tapped = false;
        for (auto& [serial, places] : faceDown) {
            if (places.size() < 2)
                continue;
            for (int k = 0; k < 2; ++k) {
                auto move = "tap:" + std::to_string(serial) + ":" +
                            holderTag(game.place(places[static_cast<size_t>(k)])) + ":0";
                if (!performMove(game, move))
                    return std::nullopt;
                settleTable(&game);
                moves.push_back(move);
            }
            tapped = true;
            break;
        }
        if (!tapped)
            return std::nullopt;
    }
    if (!game.winner())
        return std::nullopt;
    return moves;
}

// Golf: every card is in sight and a board is only how far each column and the stock have
// gone, so a depth-first search over a small copy of the table (the same rule: one rank up or
// down, nothing on a king unless the game turns the corner) reaches far more boards than play on
// the table could. The moves it finds are replayed on the real game like any other.
std::optional<std::vector<std::string>> solveGolf(Golf& game, const SolveLimits& limits) {
    const auto& columns = game.columns();
    if (columns.empty() || columns.size() > 10 || game.turnOverCardCount() != 1)
        return std::nullopt;
    std::vector<std::vector<int>> cards;  // serials, bottom first
    for (auto& column : columns) {
        cards.emplace_back();
        for (auto& card : cardsInHolder(column)) {
            if (!card || !card->faceUp() || cards.back().size() >= 15)
                return std::nullopt;
            cards.back().push_back(card->serialNumber());
        }
    }
    std::vector<int> stock;  // the top card last
    for (auto& card : cardsInHolder(game.stock()))
        stock.push_back(card->serialNumber());
    auto discard = cardsInHolder(game.discardPile());
    if (discard.empty() || stock.size() > 60)
        return std::nullopt;
    const bool corner = game.allowTurnAroundCorner();
    auto fits = [corner](int top, int card) {
        int t = RankOfSerial(top), m = RankOfSerial(card);
        if ((t == 13 && m == 1) || (t == 1 && m == 13))
            return corner;
        if (t == 13 && !corner)
            return false;
        return t - m == 1 || t - m == -1;
    };

    std::vector<int> heights;
    for (auto& column : cards)
        heights.push_back(static_cast<int>(column.size()));
    int left = static_cast<int>(stock.size());
    int top = discard.back()->serialNumber();
    std::vector<int> played;  // column index, or -1 for a stock card
    std::unordered_set<std::uint64_t> seen;
    auto key = [&] {
        std::uint64_t k = static_cast<std::uint64_t>(left) * 64 + static_cast<std::uint64_t>(top % 64);
        for (int h : heights)
            k = k * 16 + static_cast<std::uint64_t>(h);
        return k;
    };
    const std::clock_t started = std::clock();
    long visits = 0;
    const long maxVisits = static_cast<long>(limits.expansions) * 200;
    std::function<bool()> search = [&]() -> bool {
        if (std::all_of(heights.begin(), heights.end(), [](int h) { return h == 0; }))
            return true;
        if (!seen.insert(key()).second || ++visits > maxVisits ||
            (visits % 65536 == 0 &&
             static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC > limits.seconds))
            return false;
        const int before = top;
        for (size_t i = 0; i < cards.size(); ++i) {
            if (heights[i] == 0 || !fits(top, cards[i][static_cast<size_t>(heights[i] - 1)]))
                continue;
            top = cards[i][static_cast<size_t>(--heights[i])];
            played.push_back(static_cast<int>(i));
            if (search())
                return true;
            played.pop_back();
            ++heights[i];
            top = before;
        }
        if (left > 0) {
            top = stock[static_cast<size_t>(--left)];
            played.push_back(-1);
            if (search())
                return true;
            played.pop_back();
            ++left;
            top = before;
        }
        return false;
    };
    if (!search())
        return std::nullopt;

    std::vector<std::string> moves;
    std::vector<int> height;
    for (auto& column : cards)
        height.push_back(static_cast<int>(column.size()));
    for (int column : played) {
        if (column < 0) {
            moves.push_back("stock:" + holderTag(game.stock()));
            continue;
        }
        auto c = static_cast<size_t>(column);
        int position = --height[c];
        moves.push_back(
            dropMove(cards[c][static_cast<size_t>(position)], columns[c], position, game.discardPile()));
    }
    return moves;
}

// Accordion: the line of piles is all in sight and only each pile's top card counts (the cards
// it covers go home to the first pile), so a board is the line of top cards. A depth-first
// search with a memory of lines over a copy of it, moving the later piles first; the moves are
// replayed on the real game like any other.
std::optional<std::vector<std::string>> solveAccordion(Accordian& game, const SolveLimits& limits) {
    std::vector<int> line;  // top card serial of each pile, first pile first
    for (int i = 0; i < 52; ++i) {
        auto cards = cardsInHolder(game.pile(i));
        if (cards.empty())
            break;
        if (i > 0 && cards.size() != 1)
            return std::nullopt;
        line.push_back(cards.back()->serialNumber());
    }
    auto fits = [](int a, int b) {
        return RankOfSerial(a) == RankOfSerial(b) || SuitOfSerial(a) == SuitOfSerial(b);
    };
    std::vector<std::pair<int, int>> played;  // from pile, onto pile
    std::unordered_set<std::string> seen;
    const std::clock_t started = std::clock();
    long visits = 0;
    const long maxVisits = static_cast<long>(limits.expansions) * 200;
    std::function<bool()> search = [&]() -> bool {
        if (line.size() == 1)
            return true;
        if (++visits > maxVisits ||
            (visits % 65536 == 0 &&
             static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC > limits.seconds) ||
            !seen.insert(std::string(line.begin(), line.end())).second)
            return false;
        for (int from = static_cast<int>(line.size()) - 1; from > 0; --from) {
            for (int back : {3, 1}) {
                const int onto = from - back;
                if (onto < 0 || !fits(line[static_cast<size_t>(from)], line[static_cast<size_t>(onto)]))
                    continue;
                const int covered = line[static_cast<size_t>(onto)];
                const int moved = line[static_cast<size_t>(from)];
                line[static_cast<size_t>(onto)] = moved;
                line.erase(line.begin() + from);
                played.emplace_back(from, onto);
                if (search())
                    return true;
                played.pop_back();
                line.insert(line.begin() + from, moved);
                line[static_cast<size_t>(onto)] = covered;
            }
        }
        return false;
    };
    std::vector<int> dealt = line;
    if (!search())
        return std::nullopt;
    std::vector<std::string> moves;
    line = dealt;
    for (auto [from, onto] : played) {
        moves.push_back(dropMove(line[static_cast<size_t>(from)], game.pile(from), 0, game.pile(onto)));
        line[static_cast<size_t>(onto)] = line[static_cast<size_t>(from)];
        line.erase(line.begin() + from);
    }
    return moves;
}

// Games with every card in sight and single cards moving between columns, cells and
// foundations, each by its game's own rule (colours or suits, the beak rank, the cards an empty
// column takes): the Freecell, Beleaguered Castle and Baker's Dozen families. A best-first search over a
// small copy of the table, columns and cells put in order for the memory of boards, with safe cards going
// home at once; the moves are replayed on the real game like any other.
struct OpenTable {
    std::vector<std::shared_ptr<Stack>> columns;
    std::vector<std::shared_ptr<Deck>> cells;
    std::vector<std::shared_ptr<Deck>> homes;  // built up in suit from the beak rank
    std::function<bool(int, int)> takes;       // card onto top card (0: an empty column)
    int beak = 1;
    std::shared_ptr<Deck> stock;  // turned one card at a time onto the waste, never redealt
    std::shared_ptr<Deck> waste;
    // Any face-up part of a column moves onto another column as one, by its bottom card (Rank and
    // File, Number Ten); face-down cards lie under the face-up ones and turn up when uncovered.
    bool movesStacks = false;
};

std::optional<std::vector<std::string>> solveOpenTable(const OpenTable& table, const SolveLimits& limits) {
    const auto& columns = table.columns;
    const auto& cells = table.cells;
    const auto& homes = table.homes;
    const auto& takes = table.takes;
    const int beak = table.beak;
    struct Board {
        std::vector<std::vector<int>> columns;
        std::vector<int> down;   // face-down cards at the bottom of each column
        std::vector<int> cells;  // 0: empty
        std::vector<int> homes;  // top card, 0: empty
        std::vector<int> homeCount;
        std::vector<int> waste;  // top card last
        int stockLeft = 0;       // cards still in the stock
    };
    Board start;
    std::vector<int> stock;  // top card last
    if (table.stock && table.waste) {
        for (auto& card : cardsInHolder(table.stock))
            stock.push_back(card->serialNumber());
        for (auto& card : cardsInHolder(table.waste))
            start.waste.push_back(card->serialNumber());
        start.stockLeft = static_cast<int>(stock.size());
    }
    for (auto& column : columns) {
        start.columns.emplace_back();
        start.down.push_back(0);
        for (auto& card : cardsInHolder(column)) {
            if (!card)
                return std::nullopt;
            if (!card->faceUp()) {
                // The solver knows the face-down cards; they must lie under every face-up one.
                if (!table.movesStacks ||
                    start.columns.back().size() != static_cast<size_t>(start.down.back()))
                    return std::nullopt;
                ++start.down.back();
            }
            start.columns.back().push_back(card->serialNumber());
        }
        if (!start.columns.back().empty() &&
            start.down.back() == static_cast<int>(start.columns.back().size()))
            return std::nullopt;
    }
    // A column's new top card turns up.
    auto uncover = [](Board& b, size_t c) {
        if (b.down[c] > 0 && b.down[c] == static_cast<int>(b.columns[c].size()))
            --b.down[c];
    };
    for (auto& cell : cells) {
        auto cards = cardsInHolder(cell);
        if (cards.size() > 1)
            return std::nullopt;
        start.cells.push_back(cards.empty() ? 0 : cards.back()->serialNumber());
    }
    for (auto& home : homes) {
        auto cards = cardsInHolder(home);
        start.homes.push_back(cards.empty() ? 0 : cards.back()->serialNumber());
        start.homeCount.push_back(static_cast<int>(cards.size()));
    }
    auto homeFor = [&](const Board& b, int card) -> int {  // a foundation taking the card, or -1
        for (size_t f = 0; f < b.homes.size(); ++f) {
            // A foundation of thirteen cards is whole: with two decks, the suit's other ace
            // must not go on its king.
            if (b.homeCount[f] >= 13)
                continue;
            int top = b.homes[f];
            if (top == 0 ? RankOfSerial(card) == beak
                         : SuitOfSerial(top) == SuitOfSerial(card) &&
                               RankOfSerial(card) == RankOfSerial(top) % 13 + 1)
                return static_cast<int>(f);
        }
        return -1;
    };
    auto key = [](const Board& b) {
        std::vector<std::string> parts;
        for (size_t c = 0; c < b.columns.size(); ++c) {
            parts.emplace_back(1, static_cast<char>(b.down[c]));
            parts.back().append(b.columns[c].begin(), b.columns[c].end());
        }
        std::sort(parts.begin(), parts.end());
        std::string cellPart(b.cells.begin(), b.cells.end());
        std::sort(cellPart.begin(), cellPart.end());
        std::string out(b.homes.begin(), b.homes.end());
        out += '|' + std::string(b.waste.begin(), b.waste.end()) + '|' + cellPart;
        for (auto& part : parts)
            out += '|' + part;
        return out;
    };
    auto score = [&](const Board& b) {
        int home = 0, lowest = 99, freeCells = 0, emptyColumns = 0, covering = 0, disorder = 0, faceDown = 0;
        for (int d : b.down)
            faceDown += d;
        for (int n : b.homeCount) {
            home += n;
            lowest = std::min(lowest, n);
        }
        for (int c : b.cells)
            freeCells += c == 0;
        for (auto& column : b.columns) {
            emptyColumns += column.empty();
            for (size_t i = 0; i < column.size(); ++i) {
                int step = (RankOfSerial(column[i]) - beak + 13) % 13;
                if (step <= lowest + 1)
                    covering += static_cast<int>(column.size() - 1 - i);
                if (i > 0 && !takes(column[i], column[i - 1]))
                    ++disorder;
            }
        }
        return 100 * home - 10 * covering - 6 * disorder + 15 * freeCells + 25 * emptyColumns - 30 * faceDown;
    };

    struct Step {
        // Holders: column c is c, cell k is 100 + k, foundation f is 200 + f, the waste 300; a
        // stock turn has `to` 300 and `from` -1.
        int card, from, fromPos, to;
    };
    struct Node {
        Board board;
        int parent;
        std::vector<Step> steps;
    };
    std::vector<Node> nodes;
    std::priority_queue<std::pair<int, int>> open;
    std::unordered_set<std::string> seen;
    // Sends every card that is safe to send home, recording the steps.
    auto settle = [&](Board& b, std::vector<Step>& steps) {
        for (bool moved = true; moved;) {
            moved = false;
            int lowest = *std::min_element(b.homeCount.begin(), b.homeCount.end());
            auto tryCard = [&](int card, int from, int fromPos) {
                int f = homeFor(b, card);
                int step = (RankOfSerial(card) - beak + 13) % 13;
                if (f < 0)
                    return false;
                if (step > lowest + 1)
                    return false;
                b.homes[static_cast<size_t>(f)] = card;
                ++b.homeCount[static_cast<size_t>(f)];
                steps.push_back({card, from, fromPos, 200 + f});
                return true;
            };
            for (size_t c = 0; c < b.columns.size() && !moved; ++c)
                if (!b.columns[c].empty() && tryCard(b.columns[c].back(), static_cast<int>(c),
                                                     static_cast<int>(b.columns[c].size() - 1))) {
                    b.columns[c].pop_back();
                    uncover(b, c);
                    moved = true;
                }
            for (size_t k = 0; k < b.cells.size() && !moved; ++k)
                if (b.cells[k] != 0 && tryCard(b.cells[k], 100 + static_cast<int>(k), 0)) {
                    b.cells[k] = 0;
                    moved = true;
                }
            if (!moved && !b.waste.empty() &&
                tryCard(b.waste.back(), 300, static_cast<int>(b.waste.size() - 1))) {
                b.waste.pop_back();
                moved = true;
            }
        }
    };
    auto won = [](const Board& b) {
        return std::all_of(b.columns.begin(), b.columns.end(), [](auto& c) { return c.empty(); }) &&
               std::all_of(b.cells.begin(), b.cells.end(), [](int c) { return c == 0; }) && b.waste.empty() &&
               b.stockLeft == 0;
    };
    auto add = [&](Board b, int parent, std::vector<Step> steps) -> int {
        settle(b, steps);
        if (!seen.insert(key(b)).second)
            return -1;
        nodes.push_back({std::move(b), parent, std::move(steps)});
        int index = static_cast<int>(nodes.size() - 1);
        open.push({score(nodes.back().board), index});
        return index;
    };
    const std::clock_t started = std::clock();
    int winner = -1;
    add(start, -1, {});
    if (!nodes.empty() && won(nodes[0].board))
        winner = 0;
    for (long expanded = 0;
         winner < 0 && !open.empty() && expanded < static_cast<long>(limits.expansions) * 20; ++expanded) {
        if (expanded % 1024 == 0 &&
            static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC > limits.seconds)
            break;
        const int index = open.top().second;
        open.pop();
        const Board board = nodes[static_cast<size_t>(index)].board;
        auto tryMove = [&](int card, int from, int fromPos, int to) {
            Board b = board;
            if (from < 100 && to < 100 &&
                fromPos + 1 < static_cast<int>(b.columns[static_cast<size_t>(from)].size())) {
                auto& src = b.columns[static_cast<size_t>(from)];
                auto& dst = b.columns[static_cast<size_t>(to)];
                dst.insert(dst.end(), src.begin() + fromPos, src.end());
                src.resize(static_cast<size_t>(fromPos));
                uncover(b, static_cast<size_t>(from));
                int child = add(std::move(b), index, {{card, from, fromPos, to}});
                if (child >= 0 && won(nodes[static_cast<size_t>(child)].board))
                    winner = child;
                return;
            }
            if (from < 100) {
                b.columns[static_cast<size_t>(from)].pop_back();
                uncover(b, static_cast<size_t>(from));
            } else if (from == 300)
                b.waste.pop_back();
            else
                b.cells[static_cast<size_t>(from - 100)] = 0;
            if (to >= 200) {
                b.homes[static_cast<size_t>(to - 200)] = card;
                ++b.homeCount[static_cast<size_t>(to - 200)];
            } else if (to >= 100) {
                b.cells[static_cast<size_t>(to - 100)] = card;
            } else {
                b.columns[static_cast<size_t>(to)].push_back(card);
            }
            int child = add(std::move(b), index, {{card, from, fromPos, to}});
            if (child >= 0 && won(nodes[static_cast<size_t>(child)].board))
                winner = child;
        };
        std::vector<std::tuple<int, int, int>> movable;  // card, from, position
        for (size_t c = 0; c < board.columns.size(); ++c)
            if (!board.columns[c].empty())
                movable.emplace_back(board.columns[c].back(), static_cast<int>(c),
                                     static_cast<int>(board.columns[c].size() - 1));
        for (size_t k = 0; k < board.cells.size(); ++k)
            if (board.cells[k] != 0)
                movable.emplace_back(board.cells[k], 100 + static_cast<int>(k), 0);
        if (!board.waste.empty())
            movable.emplace_back(board.waste.back(), 300, static_cast<int>(board.waste.size() - 1));
        if (board.stockLeft > 0) {
            Board b = board;
            const int card = stock[static_cast<size_t>(--b.stockLeft)];
            b.waste.push_back(card);
            int child = add(std::move(b), index, {{card, -1, 0, 300}});
            if (child >= 0 && won(nodes[static_cast<size_t>(child)].board))
                winner = child;
        }
        for (auto [card, from, position] : movable) {
            if (winner >= 0)
                break;
            if (int f = homeFor(board, card); f >= 0)
                tryMove(card, from, position, 200 + f);
            bool emptyTried = false;
            for (size_t c = 0; c < board.columns.size(); ++c) {
                if (static_cast<int>(c) == from)
                    continue;
                const auto& column = board.columns[c];
                if (column.empty()) {
                    // One empty column stands for all, and a lone card gains nothing by moving.
                    if (emptyTried || (from < 100 && board.columns[static_cast<size_t>(from)].size() == 1))
                        continue;
                    emptyTried = true;
                }
                if (takes(card, column.empty() ? 0 : column.back()))
                    tryMove(card, from, position, static_cast<int>(c));
            }
            if (from < 100 || from == 300)
                for (size_t k = 0; k < board.cells.size(); ++k)
                    if (board.cells[k] == 0) {
                        tryMove(card, from, position, 100 + static_cast<int>(k));
                        break;
                    }
        }
        // Stacks of two cards or more, where the game moves them as one.
        for (size_t from = 0; table.movesStacks && winner < 0 && from < board.columns.size(); ++from) {
            const auto& src = board.columns[from];
            for (int p = board.down[from]; p + 1 < static_cast<int>(src.size()); ++p) {
                const int card = src[static_cast<size_t>(p)];
                bool emptyTried = false;
                for (size_t c = 0; c < board.columns.size(); ++c) {
                    const auto& column = board.columns[c];
                    if (c == from || (column.empty() && (emptyTried || p == 0)))
                        continue;
                    emptyTried = emptyTried || column.empty();
                    if (takes(card, column.empty() ? 0 : column.back()))
                        tryMove(card, static_cast<int>(from), p, static_cast<int>(c));
                }
            }
        }
    }
    if (winner < 0) {
        if (limits.verbose)
            std::fprintf(stderr, "  open table: %zu boards, %zu still open\n", nodes.size(), open.size());
        return std::nullopt;
    }
    std::vector<const Node*> chain;
    for (int i = winner; i >= 0; i = nodes[static_cast<size_t>(i)].parent)
        chain.push_back(&nodes[static_cast<size_t>(i)]);
    auto holderOf = [&](int h) -> std::shared_ptr<BitHolder> {
        if (h == 300)
            return table.waste;
        if (h >= 200)
            return homes[static_cast<size_t>(h - 200)];
        if (h >= 100)
            return cells[static_cast<size_t>(h - 100)];
        return columns[static_cast<size_t>(h)];
    };
    std::vector<std::string> moves;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& step : (*it)->steps)
            if (step.from < 0)
                moves.push_back("stock:" + holderTag(table.stock));
            else
                moves.push_back(dropMove(step.card, holderOf(step.from), step.fromPos, holderOf(step.to)));
    return moves;
}

std::optional<std::vector<std::string>> solveFreecell(Freecell& game, const SolveLimits& limits) {
    const bool penguin = dynamic_cast<PenguinSolitaire*>(&game) != nullptr;
    const bool seahaven = dynamic_cast<SeahavenTowers*>(&game) != nullptr;
    const bool inSuit = dynamic_cast<BakersGame*>(&game) != nullptr;
    const int beakMinusOne = game.beakMinusOne();
    OpenTable table{game.tableau(), game.cells(), game.foundations(), {}, game.beak(), nullptr, nullptr};
    table.takes = [=](int b, int t) {
        if (t == 0)
            return penguin ? RankOfSerial(b) == beakMinusOne : seahaven ? RankOfSerial(b) == 13 : true;
        int br = RankOfSerial(b), tr = RankOfSerial(t);
        if (penguin)
            return SuitOfSerial(t) == SuitOfSerial(b) && (tr == br + 1 || (tr == 1 && br == 13));
        if (inSuit)
            return SuitOfSerial(t) == SuitOfSerial(b) && tr == br + 1;
        return ColorOfSerial(t) != ColorOfSerial(b) && tr == br + 1;
    };
    return solveOpenTable(table, limits);
}

// Beleaguered Castle and Fortress: rows and foundations, no cells.
std::optional<std::vector<std::string>> solveCastle(Castle& game, const SolveLimits& limits) {
    const bool fortress = dynamic_cast<Fortress*>(&game) != nullptr;
    OpenTable table{game.rows(), {}, game.foundations(), {}, 1, nullptr, nullptr};
    table.takes = [=](int b, int t) {
        if (t == 0)
            return true;
        int br = RankOfSerial(b), tr = RankOfSerial(t);
        if (fortress)
            return SuitOfSerial(t) == SuitOfSerial(b) && (br == tr - 1 || br == tr + 1);
        return br == tr - 1;
    };
    return solveOpenTable(table, limits);
}

// Rank and File and Number Ten (down in alternate colours, any face-up part of a column moving
// as one, face-down cards under them): the stock is turned once through, as the games allow no
// redeal. Forty and Thirty Thieves, which build single cards in suit, have a copy of their own.
std::optional<std::vector<std::string>> solveThieves(ThievesOfEgypt& game, const SolveLimits& limits) {
    if (!game.fortyThievesVariation())
        return std::nullopt;
    if (!game.gameStacksAlternateColors())
        return solveSuitedThieves(game, limits);
    OpenTable table{game.columns(), {}, game.foundations(), {}, 1, game.stock(), game.waste()};
    table.movesStacks = true;
    table.takes = [=](int b, int t) {
        if (t == 0)
            return true;
        if (RankOfSerial(b) != RankOfSerial(t) - 1)
            return false;
        return ColorOfSerial(b) != ColorOfSerial(t);
    };
    return solveOpenTable(table, limits);
}

// Baker's Dozen, Castles in Spain, Portuguese Solitaire and Good Measure (Spanish Patience's
// foundations take any suit, which the copy does not model).
std::optional<std::vector<std::string>> solveBakersDozen(BakersDozen& game, const SolveLimits& limits) {
    if (dynamic_cast<SpanishPatience*>(&game))
        return std::nullopt;
    const bool castles = dynamic_cast<CastlesInSpain*>(&game) != nullptr;
    const bool portuguese = dynamic_cast<PortugueseSolitaire*>(&game) != nullptr;
    OpenTable table{game.piles(), {}, game.foundations(), {}, 1, nullptr, nullptr};
    table.takes = [=](int b, int t) {
        int br = RankOfSerial(b);
        if (castles)
            return t == 0 || (br == RankOfSerial(t) - 1 && ColorOfSerial(b) != ColorOfSerial(t));
        if (t == 0)
            return portuguese && br == 13;
        return br == RankOfSerial(t) - 1;
    };
    return solveOpenTable(table, limits);
}

// The Fan, which never redeals: fans built down one card at a time by the game's own rule, a king
// into an empty fan where the game allows it.
std::optional<std::vector<std::string>> solveFans(LaBelleLucie& game, const SolveLimits& limits) {
    OpenTable table{game.fans(), {}, game.foundations(), {}, 1, nullptr, nullptr};
    const auto build = game.fanBuild();
    const bool kingFills = game.kingFillsEmptyFan();
    table.takes = [=](int b, int t) {
        if (t == 0)
            return kingFills && RankOfSerial(b) == 13;
        if (RankOfSerial(b) != RankOfSerial(t) - 1)
            return false;
        switch (build) {
            case LaBelleLucie::FanBuild::InSuit:
                return SuitOfSerial(b) == SuitOfSerial(t);
            case LaBelleLucie::FanBuild::AlternateColours:
                return ColorOfSerial(b) != ColorOfSerial(t);
            case LaBelleLucie::FanBuild::AnySuit:
                return true;
        }
        return false;
    };
    return solveOpenTable(table, limits);
}

// Mrs. Mop and Scorpion on a copy of the table (Spider with its stock has its own copy,
// SolveSpider.h). Mrs. Mop: runs of one suit move onto the next rank or an empty column, the
// stock (none in Mrs. Mop) deals a card to every column once none is empty. Scorpion: any face-up card moves
// with the cards above it onto the next rank of its suit, a king into an empty column, and the stock deals
// its cards to the first columns at any time. A complete suit leaves its column at once, and a column's top
// card turns up when uncovered. The solver knows the face-down cards (the deal is proven winnable, not played
// blind). Moves that cannot help are left out: part of a run moved off its suit, a run already on the next
// rank moved to another suit, a whole column moved to an empty one. The moves are replayed on the real game
// like any other.
struct RunTable {
    std::vector<std::shared_ptr<Stack>> tableau;
    std::shared_ptr<Deck> stock;
    std::vector<std::shared_ptr<Deck>> foundations;
    bool scorpion = false;
};

std::optional<std::vector<std::string>> solveRuns(const RunTable& game, const SolveLimits& limits) {
    const auto& tableau = game.tableau;
    const bool scorpion = game.scorpion;
    struct Face {
        int serial, rank, suit;
    };
    std::vector<Face> faces;  // every card, by the index the copy uses
    struct Column {
        std::vector<int> cards;  // bottom first
        int down = 0;            // face-down cards at the bottom
    };
    struct Board {
        std::vector<Column> columns;
        int stockLeft = 0;
        int suitsHome = 0;
    };
    auto faceOf = [&](const std::shared_ptr<Card>& card) {
        auto playing = playingCardOf(card);
        faces.push_back(
            {card->serialNumber(), playing ? playing->rank() : 0, playing ? playing->suit() : -1});
        return static_cast<int>(faces.size() - 1);
    };
    Board start;
    for (auto& column : tableau) {
        start.columns.emplace_back();
        auto cards = cardsInHolder(column);
        bool seenUp = false;
        for (auto& card : cards) {
            if (!card)
                return std::nullopt;
            if (!card->faceUp()) {
                if (seenUp)
                    return std::nullopt;
                ++start.columns.back().down;
            } else {
                seenUp = true;
            }
            start.columns.back().cards.push_back(faceOf(card));
        }
    }
    std::vector<int> stock;  // top card last
    if (game.stock)
        for (auto& card : cardsInHolder(game.stock))
            stock.push_back(faceOf(card));
    start.stockLeft = static_cast<int>(stock.size());
    for (auto& home : game.foundations)
        start.suitsHome += SolitaireGame::cardCount(home) / 13;
    const int suitsToWin = static_cast<int>(game.foundations.size());
    if (suitsToWin == 0)
        return std::nullopt;

    auto turnUp = [](Column& c) {
        if (c.down > 0 && c.down == static_cast<int>(c.cards.size()))
            --c.down;
    };
    // A complete suit, king to ace, on top of the column leaves it.
    auto clearSuit = [&](Column& c) {
        const int n = static_cast<int>(c.cards.size());
        if (n - c.down < 13)
            return false;
        const Face& top = faces[static_cast<size_t>(c.cards.back())];
        for (int d = 0; d < 13; ++d) {
            const Face& f = faces[static_cast<size_t>(c.cards[static_cast<size_t>(n - 1 - d)])];
            if (f.suit != top.suit || f.rank != d + 1)
                return false;
        }
        c.cards.resize(static_cast<size_t>(n - 13));
        turnUp(c);
        return true;
    };
    // Where the run that can move off the column starts.
    auto runStart = [&](const Column& c) {
        if (scorpion)
            return c.down;
        int i = static_cast<int>(c.cards.size()) - 1;
        while (i > c.down) {
            const Face& above = faces[static_cast<size_t>(c.cards[static_cast<size_t>(i)])];
            const Face& below = faces[static_cast<size_t>(c.cards[static_cast<size_t>(i - 1)])];
            if (below.suit != above.suit || below.rank != above.rank + 1)
                break;
            --i;
        }
        return i;
    };
    // Boards are told apart by the cards each column shows and hides, in any column order: two
    // cards of the same rank and suit are alike, and so are two columns swapped.
    auto key = [&](const Board& b) {
        std::vector<std::uint64_t> parts;
        for (auto& c : b.columns) {
            std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint64_t>(c.down);
            for (int id : c.cards) {
                const Face& f = faces[static_cast<size_t>(id)];
                h = (h ^ static_cast<std::uint64_t>(f.rank * 8 + f.suit + 1)) * 1099511628211ull;
            }
            parts.push_back(h * 0x9E3779B97F4A7C15ull);
        }
        // Scorpion's stock goes to the first columns only: until it is dealt, their order counts.
        if (!scorpion || b.stockLeft == 0)
            std::sort(parts.begin(), parts.end());
        std::uint64_t out = static_cast<std::uint64_t>(b.stockLeft);
        for (auto part : parts)
            out = (out ^ part) * 1099511628211ull + 0x632BE59BD9B4E019ull;
        return out;
    };
    auto score = [&](const Board& b) {
        int down = 0, empty = 0, suited = 0, ranked = 0, broken = 0;
        for (auto& c : b.columns) {
            down += c.down;
            empty += c.cards.empty();
            for (size_t i = static_cast<size_t>(std::max(c.down, 1)); i < c.cards.size(); ++i) {
                const Face& above = faces[static_cast<size_t>(c.cards[i])];
                const Face& below = faces[static_cast<size_t>(c.cards[i - 1])];
                if (below.rank == above.rank + 1)
                    (below.suit == above.suit ? suited : ranked) += 1;
                else
                    ++broken;
            }
        }
        return 1000 * b.suitsHome + 40 * suited + 4 * ranked - 6 * broken - 30 * down + 60 * empty -
               2 * b.stockLeft;
    };

    struct Step {
        int card, from, position, to;  // to -1: a deal from the stock
    };
    // A depth-first search, the most promising move first, that expands each board once. Only
    // the boards on the current path are kept, so it can look at millions of boards.
    std::unordered_set<std::uint64_t> seen;
    std::vector<Step> path;
    const std::clock_t started = std::clock();
    const long maxVisits = static_cast<long>(limits.expansions) * 40;
    long visits = 0;
    bool stopped = false;
    std::function<bool(const Board&)> search = [&](const Board& board) -> bool {
        if (board.suitsHome >= suitsToWin)
            return true;
        if (stopped || path.size() > 1500)
            return false;
        if (++visits > maxVisits ||
            (visits % 4096 == 0 &&
             static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC > limits.seconds)) {
            stopped = true;
            return false;
        }
        struct Child {
            int score;
            Step step;
            Board board;
        };
        std::vector<Child> children;
        auto offer = [&](Board b, Step step) {
            if (!seen.insert(key(b)).second)
                return;
            int s = score(b);
            children.push_back({s, step, std::move(b)});
        };
        for (size_t from = 0; from < board.columns.size(); ++from) {
            const Column& src = board.columns[from];
            if (static_cast<int>(src.cards.size()) <= src.down)
                continue;
            const int first = runStart(src);
            // The card the run lies on: a run already on the next rank gains little by moving to
            // another card of a different suit.
            const Face* under = first > src.down
                                    ? &faces[static_cast<size_t>(src.cards[static_cast<size_t>(first - 1)])]
                                    : nullptr;
            for (int p = static_cast<int>(src.cards.size()) - 1; p >= first; --p) {
                const Face& moving = faces[static_cast<size_t>(src.cards[static_cast<size_t>(p)])];
                bool emptyTried = false;
                for (size_t to = 0; to < board.columns.size(); ++to) {
                    if (to == from)
                        continue;
                    const Column& dst = board.columns[to];
                    if (dst.cards.empty()) {
                        // One empty column stands for all; moving a whole column or part of a
                        // run there gains nothing. Scorpion's empty columns take kings only.
                        if (emptyTried || p == 0 || (scorpion ? moving.rank != 13 : p != first))
                            continue;
                        // Scorpion's stock deals to the first columns: until it is dealt, which
                        // empty column takes the king counts.
                        emptyTried = !scorpion || board.stockLeft == 0;
                    } else {
                        const Face& onto = faces[static_cast<size_t>(dst.cards.back())];
                        if (onto.rank != moving.rank + 1)
                            continue;
                        const bool sameSuit = onto.suit == moving.suit;
                        if (scorpion && !sameSuit)
                            continue;
                        // Part of a run goes only where it stays in suit.
                        if (p != first && !sameSuit)
                            continue;
                        if (p == first && !sameSuit && under && under->rank == moving.rank + 1)
                            continue;
                    }
                    Board b = board;
                    Column& s = b.columns[from];
                    Column& d = b.columns[to];
                    d.cards.insert(d.cards.end(), s.cards.begin() + p, s.cards.end());
                    s.cards.resize(static_cast<size_t>(p));
                    if (scorpion)
                        b.suitsHome += clearSuit(d);
                    else
                        for (auto& c : b.columns)
                            b.suitsHome += clearSuit(c);
                    turnUp(s);
                    offer(std::move(b), {moving.serial, static_cast<int>(from), p, static_cast<int>(to)});
                }
            }
        }
        const bool canDeal =
            board.stockLeft > 0 &&
            (scorpion || std::all_of(board.columns.begin(), board.columns.end(), [](const Column& c) {
                 return static_cast<int>(c.cards.size()) > c.down;
             }));
        if (canDeal) {
            Board b = board;
            for (auto& c : b.columns) {
                if (b.stockLeft == 0)
                    break;
                c.cards.push_back(stock[static_cast<size_t>(--b.stockLeft)]);
                b.suitsHome += clearSuit(c);
            }
            offer(std::move(b), {0, -1, 0, -1});
        }
        std::stable_sort(children.begin(), children.end(),
                         [](const Child& a, const Child& b) { return a.score > b.score; });
        for (auto& child : children) {
            path.push_back(child.step);
            if (search(child.board))
                return true;
            path.pop_back();
            if (stopped)
                return false;
        }
        return false;
    };
    seen.insert(key(start));
    if (!search(start)) {
        if (limits.verbose)
            std::fprintf(stderr, "  spider search: %ld boards%s\n", visits, stopped ? ", budget spent" : "");
        return std::nullopt;
    }
    std::vector<std::string> moves;
    for (const Step& step : path) {
        if (step.to < 0)
            moves.push_back("stock:" + holderTag(game.stock));
        else
            moves.push_back(dropMove(step.card, tableau[static_cast<size_t>(step.from)], step.position,
                                     tableau[static_cast<size_t>(step.to)]));
    }
    return moves;
}

// The random sources as they stand at a board: a redeal that shuffles draws from them, so a
// board's moves are tried with the sources its own path left, the way a replay of that path
// from the deal finds them.
struct Draws {
    platform::ShuffleSource shuffle = platform::ShuffleSource::shared();
    platform::RandomSource random = platform::RandomSource::shared();
    void restore() const {
        platform::ShuffleSource::shared() = shuffle;
        platform::RandomSource::shared() = random;
    }
};

struct Node {
    std::string state;
    int parent;
    std::string move;
    int depth;
    Draws draws;
};

class Search {
  public:
    Search(std::shared_ptr<CardGame> game, const SolveLimits& limits)
        : game_(std::move(game)), limits_(limits), home_(homeCounter(game_)) {}

    std::optional<std::vector<std::string>> run() {
        const std::clock_t started = std::clock();
        nodes_.push_back({game_->stateString(), -1, {}, 0, Draws{}});
        seen_.insert(hash_(nodes_[0].state));
        open_.push({evaluate(game_, home_, descending_), 0});
        std::string onTable = nodes_[0].state;
        for (int expanded = 0; !open_.empty() && expanded < limits_.expansions; ++expanded) {
            if (static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC > limits_.seconds)
                break;
            int index = open_.top().second;
            open_.pop();
            const std::string parent = nodes_[static_cast<size_t>(index)].state;
            const int depth = nodes_[static_cast<size_t>(index)].depth;
            const Draws draws = nodes_[static_cast<size_t>(index)].draws;
            if (onTable != parent && !lay(parent))
                continue;
            onTable = parent;
            for (auto& move : legalMoves(*game_)) {
                if (onTable != parent && !lay(parent))
                    break;
                onTable = parent;
                const unsigned turnBefore = game_->currentTurnNo();
                draws.restore();
                if (!performMove(*game_, move))
                    continue;
                settleTable(game_.get());
                std::string after = game_->stateString();
                if (after == parent)
                    continue;
                if (game_->winner())
                    return pathTo(index, move);
                onTable = after;
                if (seen_.insert(hash_(after)).second) {
                    // Nearer the deal first among equals, so the moves found stay short.
                    int priority = evaluate(game_, home_, descending_) - depth;
                    if (limits_.verbose)
                        bestHome_ = std::max(bestHome_, home_(liveHolders()));
                    nodes_.push_back({after, index, move, depth + 1, Draws{}});
                    open_.push({priority, static_cast<int>(nodes_.size() - 1)});
                }
                // Back to the board being expanded, as the undo button does it.
                // (A board the undo gets wrong only costs a path that fails its replay.)
                if (game_->currentTurnNo() > turnBefore && game_->setCurrentTurnNo(turnBefore)) {
                    game_->undoActionFinished();
                    settleTable(game_.get());
                    onTable = parent;
                }
            }
        }
        if (limits_.verbose)
            std::fprintf(stderr, "  solver: %zu boards, %zu still open, at most %d cards home\n",
                         nodes_.size(), open_.size(), bestHome_);
        return std::nullopt;
    }

  private:
    // Lays a board found earlier and makes it the current turn's board, so an undo comes back
    // to it.
    bool lay(const std::string& state) {
        setRestoredBoardInvalid(false);
        game_->setStateString(state);
        game_->undoActionFinished();
        settleTable(game_.get());
        if (restoredBoardInvalid() || game_->stateString() != state)
            return false;
        if (auto turn = game_->currentTurn())
            turn->overrideState(state);
        return true;
    }

    std::vector<std::string> pathTo(int index, const std::string& last) {
        std::vector<std::string> moves{last};
        for (int i = index; i > 0; i = nodes_[static_cast<size_t>(i)].parent)
            moves.push_back(nodes_[static_cast<size_t>(i)].move);
        return {moves.rbegin(), moves.rend()};
    }

    std::shared_ptr<CardGame> game_;
    SolveLimits limits_;
    HomeCounter home_;
    const bool descending_ =
        std::dynamic_pointer_cast<Spider>(game_) || std::dynamic_pointer_cast<Scorpion>(game_);
    int bestHome_ = 0;
    std::vector<Node> nodes_;
    std::unordered_set<size_t> seen_;
    std::priority_queue<std::pair<int, int>> open_;  // priority, node; later nodes first among equals
    std::hash<std::string> hash_;
};

}  // namespace

std::optional<std::vector<std::string>> solveDeal(const std::shared_ptr<CardGame>& game,
                                                  const SolveLimits& limits) {
    if (!game)
        return std::nullopt;
    if (auto memory = std::dynamic_pointer_cast<Memory>(game))
        return solveMemory(*memory);
    if (auto freecell = std::dynamic_pointer_cast<Freecell>(game))
        return solveFreecell(*freecell, limits);
    // The Forty Thieves members never redeal, so the copy of their table is the whole game.
    if (auto thieves = std::dynamic_pointer_cast<ThievesOfEgypt>(game);
        thieves && thieves->fortyThievesVariation())
        return solveThieves(*thieves, limits);
    if (auto castle = std::dynamic_pointer_cast<Castle>(game))
        return solveCastle(*castle, limits);
    if (auto dozen = std::dynamic_pointer_cast<BakersDozen>(game))
        return solveBakersDozen(*dozen, limits);
    // Spider with a stock is searched deal by deal; Mrs. Mop, all in sight, depth-first.
    if (auto spider = std::dynamic_pointer_cast<Spider>(game)) {
        if (spider->stock())
            return solveSpider(*spider, limits);
        return solveRuns({spider->tableau(), spider->stock(), spider->foundations(), false}, limits);
    }
    if (auto scorpion = std::dynamic_pointer_cast<Scorpion>(game);
        scorpion && !std::dynamic_pointer_cast<Wasp>(game))
        return solveRuns({scorpion->tableau(), scorpion->stock(), scorpion->foundations(), true}, limits);
    // The Fan has no redeal, so the copy of its table is the whole game.
    if (auto fan = std::dynamic_pointer_cast<TheFan>(game))
        return solveFans(*fan, limits);
    if (auto trefoil = std::dynamic_pointer_cast<Trefoil>(game))
        return solveTrefoil(*trefoil, limits);
    if (auto parade = std::dynamic_pointer_cast<RoyalParade>(game))
        return solveRoyalParade(*parade, limits);
    if (auto accordion = std::dynamic_pointer_cast<Accordian>(game))
        return solveAccordion(*accordion, limits);
    if (auto texas = std::dynamic_pointer_cast<TexasPatience>(game))
        return solveTexas(*texas, limits);
    if (auto golf = std::dynamic_pointer_cast<Golf>(game); golf && !golf->columns().empty())
        return solveGolf(*golf, limits);
    if (auto ladyJane = std::dynamic_pointer_cast<LadyJane>(game))
        return solveLadyJane(*ladyJane, limits);
    if (auto zerline = std::dynamic_pointer_cast<Zerline>(game))
        return solveZerline(*zerline, limits);
    return Search(game, limits).run();
}
