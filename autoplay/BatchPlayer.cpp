#include "autoplay/BatchPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "autoplay/DealMoves.h"
#include "autoplay/Solver.h"
#include "autoplay/TableCleared.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "rules/AcesUp.h"
#include "rules/Canfield.h"
#include "rules/CaptiveQueens.h"
#include "rules/ClockGame.h"
#include "rules/Freecell.h"
#include "rules/KlondikeGame.h"
#include "rules/Memory.h"
#include "rules/RoyalParade.h"
#include "rules/Scorpion.h"
#include "rules/SolitaireRules.h"
#include "rules/Spider.h"
#include "rules/Yukon.h"
#include "table/BitHolder.h"
#include "table/CardGame.h"
#include "table/VUZLayer.h"

namespace {

constexpr size_t kKeptFaults = 5;

std::vector<std::shared_ptr<BitHolder>> holders() {
    std::vector<std::shared_ptr<BitHolder>> out;
    int n = BitHolder::getNumberBits();
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(BitHolder::getUndoBitFor(i));
    return out;
}

std::vector<std::shared_ptr<Card>> cardsOf(const std::shared_ptr<BitHolder>& holder) {
    std::vector<std::shared_ptr<Card>> out;
    if (auto* stack = holder ? holder->asStack() : nullptr) {
        out.reserve(stack->bits().size());
        for (auto& bit : stack->bits())
            out.push_back(cardOf(bit));
    } else if (auto* deck = holder ? holder->asDeck() : nullptr) {
        out = deck->cards();
    }
    return out;
}

// Whether the holder's top card (a stack's last bit, a deck's last card) lies face up.
bool topFaceUp(const std::shared_ptr<BitHolder>& holder) {
    if (auto* stack = holder->asStack()) {
        const auto& bits = stack->bits();
        return !bits.empty() && bits.back()->asCard() && bits.back()->asCard()->faceUp();
    }
    if (auto* deck = holder->asDeck())
        return !deck->cards().empty() && deck->cards().back()->faceUp();
    return false;
}

int rankOf(const std::shared_ptr<Card>& c) {
    return c ? RankOfSerial(c->serialNumber()) : 0;
}
int suitOf(const std::shared_ptr<Card>& c) {
    return c ? SuitOfSerial(c->serialNumber()) : -1;
}
int colorOf(const std::shared_ptr<Card>& c) {
    return c ? ColorOfSerial(c->serialNumber()) : -1;
}

// Plays one deal and records what it sees in the report.
class DealPlayer {
  public:
    DealPlayer(std::shared_ptr<CardGame> game, std::uint64_t seed, int maxMoves, int searchBudget,
               GameReport& report, platform::ScopedAssertionRecorder& asserts)
        : game_(std::move(game)),
          seed_(seed),
          maxMoves_(maxMoves),
          searchBudget_(searchBudget),
          report_(report),
          asserts_(asserts),
          rng_(static_cast<std::uint32_t>(seed * 2654435761u + 17)) {
        // The game's class decides which checks apply; asked once, not after every move.
        parade_ = std::dynamic_pointer_cast<RoyalParade>(game_);
        queens_ = std::dynamic_pointer_cast<CaptiveQueens>(game_);
        acesUp_ = std::dynamic_pointer_cast<AcesUp>(game_);
        tableGame_ = tableCleared(game_).has_value();
        descending_ = std::dynamic_pointer_cast<Spider>(game_) || std::dynamic_pointer_cast<Scorpion>(game_);
        klondike_ = std::dynamic_pointer_cast<KlondikeRules>(game_) != nullptr;
        canfield_ = std::dynamic_pointer_cast<Canfield>(game_) != nullptr;
        storehouse_ = std::dynamic_pointer_cast<StoreHouse>(game_) != nullptr;
        checkFoundations_ = descending_ || klondike_ || std::dynamic_pointer_cast<Yukon>(game_) ||
                            std::dynamic_pointer_cast<Freecell>(game_) || canfield_;
        faceDownPilesAllowed_ =
            std::dynamic_pointer_cast<ClockGame>(game_) || std::dynamic_pointer_cast<Memory>(game_);
    }

    void play();
    // The moves from the deal to the board on the table (to the win, once won).
    std::vector<std::string> path() const {
        std::vector<std::string> out;
        for (auto& step : path_)
            out.push_back(step.move);
        return out;
    }

  private:
    struct Candidate {
        std::string key;  // the move, as performMove reads it
        int priority;
        std::function<bool()> realDragAccepted = {};  // drops only
    };

    void fault(int& counter, const std::string& what);
    void settle();
    std::string state() { return game_->stateString(); }
    // The serials of every card on the table, sorted (a multiset), and whether a card object
    // lies in two places (or a pile holds a bit that is no card).
    void takeCensus(std::vector<int>& serials, bool& duplicate);
    bool allOnFoundations();
    // Checks the board after an action; false when the deal should stop.
    bool checkBoard(const char* after);
    void checkRoundTrip();
    bool attempt(const Candidate& candidate);
    std::vector<Candidate> candidates();
    // Picks the card up as a drag does, asks the pick-up and drop rules, and puts it back.
    bool liftedDragAccepted(const std::shared_ptr<Card>& card, const std::shared_ptr<BitHolder>& src,
                            const std::shared_ptr<BitHolder>& dst);
    // Back to the board before the last move on the path; false when the game refuses.
    bool backtrack();

    std::shared_ptr<CardGame> game_;
    std::uint64_t seed_;
    int maxMoves_;
    int searchBudget_;
    struct Step {
        std::string move;
        unsigned turnBefore;
    };
    std::vector<Step> path_;
    GameReport& report_;
    platform::ScopedAssertionRecorder& asserts_;
    std::mt19937 rng_;
    std::vector<int> initialSerials_;
    std::shared_ptr<RoyalParade> parade_;
    std::shared_ptr<CaptiveQueens> queens_;
    std::shared_ptr<AcesUp> acesUp_;
    bool tableGame_ = false;
    bool descending_ = false;
    bool klondike_ = false;
    bool canfield_ = false;
    bool storehouse_ = false;
    bool checkFoundations_ = false;
    bool faceDownPilesAllowed_ = false;
    int totalCards_ = 0;
    std::unordered_set<std::string> seen_;
    std::unordered_map<std::string, std::set<std::string>> tried_;
    int assertsSeen_ = 0;
    bool stop_ = false;
};

void DealPlayer::fault(int& counter, const std::string& what) {
    ++counter;
    if (report_.faults.size() < kKeptFaults)
        report_.faults.push_back("seed " + std::to_string(seed_) + ": " + what);
    stop_ = true;
}

void DealPlayer::settle() {
    settleTable();
}

void DealPlayer::takeCensus(std::vector<int>& serials, bool& duplicate) {
    std::vector<const Card*> objects;
    duplicate = false;
    serials.clear();
    for (auto& holder : holders()) {
        if (!holder)
            continue;
        for (auto& card : cardsOf(holder)) {
            if (!card) {
                duplicate = true;
                continue;
            }
            objects.push_back(card.get());
            serials.push_back(card->serialNumber());
        }
    }
    std::sort(objects.begin(), objects.end());
    if (std::adjacent_find(objects.begin(), objects.end()) != objects.end())
        duplicate = true;
    std::sort(serials.begin(), serials.end());
}

bool DealPlayer::allOnFoundations() {
    // Royal Parade throws its aces onto a pile of their own and Captive Queens holds its queens
    // apart: in a won game those cards are home too.
    if (parade_) {
        int home = SolitaireGame::cardCount(parade_->acePile());
        for (auto& position : parade_->positions())
            home += SolitaireGame::cardCount(position);
        return home == totalCards_;
    }
    if (queens_) {
        int home = 0;
        for (auto& pile : queens_->foundations())
            home += SolitaireGame::cardCount(pile);
        for (auto& pile : queens_->queenPiles())
            home += SolitaireGame::cardCount(pile);
        return home == totalCards_;
    }
    if (acesUp_)
        return SolitaireGame::cardCount(acesUp_->discardPile()) >= 48;
    if (tableGame_)
        return *tableCleared(game_);
    int onFoundations = 0;
    for (auto& holder : holders())
        if (holder && holder->tag() == HolderTagFoundation)
            onFoundations += static_cast<int>(cardsOf(holder).size());
    return onFoundations == totalCards_;
}

bool DealPlayer::checkBoard(const char* after) {
    std::string where = std::string(" after ") + after;
    if (asserts_.count() > assertsSeen_) {
        std::string message = asserts_.last();
        assertsSeen_ = asserts_.count();
        fault(report_.assertions, "assertion '" + message + "'" + where);
        return false;
    }
    std::vector<int> serials;
    bool duplicate = false;
    takeCensus(serials, duplicate);
    if (duplicate || serials != initialSerials_) {
        fault(report_.inconsistentBoards, "cards lost, added or doubled" + where);
        return false;
    }

    const bool descending = descending_;
    // Foundations that build one suit by one rank (Spider, Scorpion, Klondike, Yukon, Freecell
    // and Canfield); other families (and Aces Up's discard pile) are left to their own checks.
    const bool checkFoundations = checkFoundations_;
    const bool klondike = klondike_;
    const bool canfield = canfield_;
    const bool storehouse = storehouse_;
    for (auto& holder : holders()) {
        if (!holder)
            continue;
        auto cards = cardsOf(holder);
        if (holder->tag() == HolderTagFoundation && checkFoundations) {
            for (size_t i = 1; i < cards.size(); ++i) {
                int below = rankOf(cards[i - 1]);
                int above = rankOf(cards[i]);
                bool step = descending ? above == below - 1 : above == below % 13 + 1;
                if (suitOf(cards[i]) != suitOf(cards[i - 1]) || !step) {
                    fault(report_.illegalMoves,
                          "foundation " + std::to_string(holder->undotag()) + " out of sequence" + where);
                    return false;
                }
            }
        }
        // Clock Patience's outer piles stay face down until their hour is played; Memory's cards
        // lie face down until tapped.
        if ((holder->tag() == HolderTagTableau || holder->tag() == HolderTagReserve) && !cards.empty() &&
            !cards.back()->faceUp() && !faceDownPilesAllowed_) {
            fault(report_.illegalMoves,
                  "pile " + std::to_string(holder->undotag()) + " left face down" + where);
            return false;
        }
        // Piles built only by the building rule: the face-up part must read as a sequence.
        if (holder->tag() == HolderTagTableau && (klondike || canfield)) {
            bool faceUpSeen = false;
            for (size_t i = 0; i < cards.size(); ++i) {
                if (!cards[i]->faceUp()) {
                    if (faceUpSeen) {
                        fault(report_.illegalMoves, "face-down card above a face-up one" + where);
                        return false;
                    }
                    continue;
                }
                if (faceUpSeen) {
                    auto& below = cards[i - 1];
                    auto& above = cards[i];
                    bool rankOk = klondike ? rankOf(above) == rankOf(below) - 1
                                           : rankOf(above) % 13 + 1 == rankOf(below);
                    bool suitOk =
                        storehouse ? suitOf(above) == suitOf(below) : colorOf(above) != colorOf(below);
                    if (!rankOk || !suitOk) {
                        fault(report_.illegalMoves,
                              "pile " + std::to_string(holder->undotag()) + " built out of sequence" + where);
                        return false;
                    }
                }
                faceUpSeen = true;
            }
        }
    }

    bool complete = allOnFoundations();
    if (complete && !game_->winner()) {
        fault(report_.undetectedWins, "every card home but no winner" + where);
        return false;
    }
    if (!complete && game_->winner()) {
        fault(report_.inconsistentBoards, "winner declared with cards still out" + where);
        return false;
    }
    return true;
}

void DealPlayer::checkRoundTrip() {
    std::string before = state();
    setRestoredBoardInvalid(false);
    game_->setStateString(before);
    game_->undoActionFinished();
    std::string after = state();
    if (restoredBoardInvalid() || after != before)
        fault(report_.inconsistentBoards, "board-state round trip changed the board");
    setRestoredBoardInvalid(false);
}

bool DealPlayer::liftedDragAccepted(const std::shared_ptr<Card>& card, const std::shared_ptr<BitHolder>& src,
                                    const std::shared_ptr<BitHolder>& dst) {
    auto piece = src->canDragBit(card);
    if (!piece)
        return true;  // the holder does not let this card go: no drag to compare with
    bool accepted = game_->canBitMoveFrom(piece, src) && game_->canBitMoveFromTo(piece, src, dst);
    src->cancelDragBit(piece);
    return accepted;
}

std::vector<DealPlayer::Candidate> DealPlayer::candidates() {
    std::vector<Candidate> out;
    auto all = holders();
    auto indexOf = [&](const std::shared_ptr<BitHolder>& h) {
        return h ? static_cast<int>(h->undotag()) : -1;
    };
    int code = kNoMove;
    auto listed = game_->isThereAMove(&code);
    if (code == kNoMove)
        return out;

    if (game_->gameCanAutoMove() && game_->canAutoMove())
        out.push_back({"auto", 200});
    // The search looks past the hints: every face-up card may start a move.
    if (searchBudget_ > 0) {
        listed.clear();
        for (auto& holder : all)
            if (holder && holder->superlayer() && holder->tag() != HolderTagStock)
                for (auto& card : cardsOf(holder))
                    if (card && card->faceUp())
                        listed.push_back(card);
    }

    for (auto& bit : listed) {
        auto card = cardOf(bit);
        auto src = card ? card->holder() : nullptr;
        if (!src || src->tag() == HolderTagStock)
            continue;
        auto stack = stackOf(src);
        int position = -1;
        bool top = true;
        std::shared_ptr<Bit> probe = card;
        if (stack) {
            const auto& bits = stack->bits();
            for (size_t i = 0; i < bits.size(); ++i)
                if (bits[i] == card)
                    position = static_cast<int>(i);
            if (position < 0)
                continue;
            top = static_cast<size_t>(position) + 1 == bits.size();
            if (!top && !stack->dragAsStacks())
                continue;  // the pile lets only its top card go
            if (!top)
                probe = std::make_shared<DraggedStackTest>(stack, static_cast<size_t>(position),
                                                           bits.size() - static_cast<size_t>(position));
        } else {
            // A card in a deck (a waste or a single-card holder): its place in the deck names it.
            auto cards = cardsOf(src);
            for (size_t i = 0; i < cards.size(); ++i)
                if (cards[i] == card)
                    position = static_cast<int>(i);
            if (position < 0)
                continue;
        }
        if (!game_->canBitMoveFrom(probe, src))
            continue;
        std::string id = std::to_string(card->serialNumber()) + ":" + std::to_string(indexOf(src)) + ":" +
                         std::to_string(position);
        bool uncovers =
            stack && position > 0 && !cardOf(stack->bits()[static_cast<size_t>(position - 1)])->faceUp();
        for (auto& dst : all) {
            if (!dst || dst == src || dst->tag() == HolderTagUntracked || !dst->superlayer())
                continue;
            if (!game_->canBitMoveFromTo(probe, src, dst))
                continue;
            bool redundant = top ? game_->redundantMoveFromTo(src, dst)
                                 : game_->redundantMoveFromIndexTo(stack, position, dst);
            if (redundant)
                continue;
            // The same move as the player makes it: picked up (off its pile), then asked. A rule
            // that only works with the card still in place would refuse every such drag while
            // hints and automatic moves hide it. Single cards only: a run is already asked as a
            // stand-in run off its pile, and lifting a real one costs a layer per candidate.
            if (top && !liftedDragAccepted(card, src, dst)) {
                fault(report_.refusedDrags, "a drag refused although the move search offered drop:" + id +
                                                ">" + std::to_string(indexOf(dst)));
                return {};
            }
            int priority = dst->tag() == HolderTagFoundation    ? 100
                           : uncovers                           ? 60
                           : SolitaireGame::cardCount(dst) == 0 ? 10
                                                                : 30;
            std::string key = "drop:" + id + ">" + std::to_string(indexOf(dst));
            // A real drag lifts the card first; the move search's offer must survive that.
            out.push_back({key, priority, [this, card, src, dst, position] {
                               // Laid again from its text after an undo, a game of two decks may put the
                               // twin of this card where it lay: ask about the card lying there now.
                               auto now = cardsOf(src);
                               auto at = static_cast<size_t>(position);
                               if (at >= now.size() || now[at]->serialNumber() != card->serialNumber())
                                   return true;  // not the board the move was offered on: nothing to compare
                               return liftedDragAccepted(now[at], src, dst);
                           }});
        }
        out.push_back({"tap:" + id, 25});
    }

    // Weak moves: the stock deals or turns over, and taps on the tops of piles (which may
    // park a card in a free cell).
    for (auto& holder : all) {
        if (!holder || !holder->superlayer())
            continue;
        if (holder->tag() == HolderTagStock) {
            bool empty = SolitaireGame::cardCount(holder) == 0;
            out.push_back({(empty ? "redeal:" : "stock:") + std::to_string(indexOf(holder)), empty ? 4 : 5});
        } else if (holder->tag() == HolderTagTableau && topFaceUp(holder)) {
            out.push_back({"top:" + std::to_string(indexOf(holder)), 3});
        }
    }
    for (auto& c : out)
        c.priority = c.priority * 16 + static_cast<int>(rng_() % 16);
    // Sorted through their indexes (the same stable order), so the candidates move only once.
    std::vector<size_t> order(out.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&out](size_t a, size_t b) { return out[a].priority > out[b].priority; });
    std::vector<Candidate> sorted;
    sorted.reserve(out.size());
    for (size_t i : order)
        sorted.push_back(std::move(out[i]));
    return sorted;
}

bool DealPlayer::attempt(const Candidate& candidate) {
    std::string before = state();
    auto& tried = tried_[before];
    if (!tried.insert(candidate.key).second)
        return false;
    int movesBefore = game_->realNumberOfMoves();
    unsigned turnBefore = game_->currentTurnNo();
    if (candidate.realDragAccepted && !candidate.realDragAccepted()) {
        fault(report_.refusedDrags, "a drag refused although the move search offered " + candidate.key);
        return false;
    }
    performMove(*game_, candidate.key);
    settle();
    std::string after = state();
    if (after == before)
        return false;
    // The search's budget counts the moves that changed the board.
    if (searchBudget_ > 0)
        --searchBudget_;
    if (!checkBoard(candidate.key.c_str()))
        return false;
    if (game_->realNumberOfMoves() == movesBefore) {
        fault(report_.inconsistentBoards, "the board changed without a turn after " + candidate.key);
        return false;
    }
    if (!seen_.insert(after).second && !game_->winner()) {
        // Back to a board already played: undo, as the player's undo button does.
        if (game_->currentTurnNo() > turnBefore && game_->setCurrentTurnNo(turnBefore)) {
            game_->undoActionFinished();
            settle();
            if (state() != before)
                fault(report_.inconsistentBoards, "undo did not restore the board after " + candidate.key);
        } else {
            stop_ = true;
        }
        return false;
    }
    ++report_.moves;
    path_.push_back({candidate.key, turnBefore});
    return true;
}

bool DealPlayer::backtrack() {
    if (path_.empty())
        return false;
    unsigned turn = path_.back().turnBefore;
    path_.pop_back();
    if (!game_->setCurrentTurnNo(turn))
        return false;
    game_->undoActionFinished();
    settle();
    return checkBoard("a step back");
}

void DealPlayer::play() {
    bool duplicate = false;
    takeCensus(initialSerials_, duplicate);
    totalCards_ = static_cast<int>(initialSerials_.size());
    if (duplicate)
        fault(report_.inconsistentBoards, "the deal doubled a card");
    assertsSeen_ = asserts_.count();
    if (!checkBoard("the deal"))
        return;
    checkRoundTrip();
    seen_.insert(state());
    for (int moves = 0; !stop_ && !game_->winner();) {
        bool moved = false;
        if (static_cast<int>(path_.size()) < maxMoves_) {
            for (auto& candidate : candidates()) {
                if (stop_)
                    break;
                if (attempt(candidate)) {
                    moved = true;
                    break;
                }
            }
        }
        if (!moved) {
            // A dead end (or the longest game allowed): with a search budget left, step back
            // and try the next move there.
            if (searchBudget_ > 0 && !stop_ && backtrack())
                continue;
            break;
        }
        if (++moves % 25 == 0)
            checkRoundTrip();
    }
    if (!stop_) {
        checkRoundTrip();
        checkBoard("the last move");
    }
    if (game_->winner())
        ++report_.won;
}

}  // namespace

std::vector<GameReport> runBatch(const BatchOptions& options) {
    registerSolitaireRules();
    std::vector<GameReport> reports;
    std::vector<SolitaireGameInfo> games;
    if (options.games.empty()) {
        games = solitaireGames();
    } else {
        for (int number : options.games) {
            if (auto info = solitaireGameNumbered(number))
                games.push_back(*info);
            else
                std::fprintf(stderr, "[batch] no solitaire game numbered %d\n", number);
        }
    }

    platform::ScopedVirtualClock clock;
    auto profile = platform::DeviceProfile::tablet();
    profile.orientation = platform::Orientation::LandscapeLeft;
    platform::DeviceProfile::setCurrent(profile);
    platform::ScopedAssertionRecorder asserts;

    for (const auto& info : games) {
        GameReport report;
        report.number = info.number;
        report.className = info.className;
        const std::clock_t started = std::clock();
        int proven = 0;  // wins whose moves replayed, when they are handed on
        for (int d = 0; d < options.deals; ++d) {
            if (options.wantWins > 0 && (options.onWin ? proven : report.won) >= options.wantWins)
                break;
            if (options.secondsPerGame > 0 &&
                static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC > options.secondsPerGame)
                break;
            std::uint64_t seed = options.firstSeed + static_cast<std::uint64_t>(d);
            auto dealt = dealTable(info.className, seed);
            if (!dealt) {
                report.faults.push_back("no rule class " + info.className);
                ++report.inconsistentBoards;
                break;
            }
            auto game = dealt->game;
            const std::string board = game->stateString();
            const double dealtAt = clock.now();
            ++report.deals;
            std::vector<std::string> moves;
            bool won = false;
            if (options.solveExpansions > 0) {
                auto found =
                    solveDeal(game, {options.solveExpansions, options.solveSeconds, options.verbose});
                won = found.has_value();
                if (won) {
                    moves = std::move(*found);
                    ++report.won;
                    report.moves += static_cast<long>(moves.size());
                }
            } else {
                DealPlayer player(game, seed, options.maxMoves, options.searchBudget, report, asserts);
                player.play();
                won = game->winner() != nullptr;
                if (won)
                    moves = player.path();
            }
            WonDeal deal;
            if (won && options.onWin) {
                deal = {info.number,
                        info.className,
                        seed,
                        board,
                        std::move(moves),
                        game->score(),
                        static_cast<int>(game->turns().size()),
                        static_cast<int>(std::lround(clock.now() - dealtAt))};
            }
            if (options.verbose)
                std::printf("  %s seed %llu: %s\n", info.className.c_str(),
                            static_cast<unsigned long long>(seed), won ? "won" : "lost");
            clearTable(*dealt);
            if (won && options.onWin) {
                // Only a win the stored moves play again from the board text is kept.
                auto replay = replayWin(info.className, seed, board, deal.moves);
                // The goals stored are those of the replay from the board text, the way the
                // deal is laid later (a game's clock-based score may differ from the first play).
                deal.score = replay.score;
                deal.turns = replay.turns;
                // The solver's own play took the time of its whole search: the replay's is the win's.
                if (options.solveExpansions > 0)
                    deal.seconds = replay.seconds;
                if (replay.won) {
                    ++proven;
                    options.onWin(deal);
                } else
                    std::fprintf(stderr, "[batch] %s seed %llu: the win does not replay (%s)\n",
                                 info.className.c_str(), static_cast<unsigned long long>(seed),
                                 replay.error.c_str());
            }
        }
        if (options.onGameDone)
            options.onGameDone(report);
        reports.push_back(report);
    }
    platform::DeviceProfile::reset();
    return reports;
}

std::string formatReport(const GameReport& r) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "game %2d %-22s deals %4d won %4d moves %7ld illegal %d asserts %d inconsistent %d "
                  "undetected-wins %d refused-drags %d",
                  r.number, r.className.c_str(), r.deals, r.won, r.moves, r.illegalMoves, r.assertions,
                  r.inconsistentBoards, r.undetectedWins, r.refusedDrags);
    std::string out = line;
    for (auto& f : r.faults)
        out += "\n    " + f;
    return out;
}
