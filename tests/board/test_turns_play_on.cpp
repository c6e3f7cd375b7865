// A device turn lays the running game out again and changes nothing else, checked by playing on:
// each game is played twice by one seeded script of moves (taps on the stock, hints played, taps
// on cards, the bar's buttons, a hold'em hand's actions, the stored winning moves where the pool
// has the deal), once with a turn there and back after every step and once without, and after
// every step both runs must show the same board, score, moves, clocks, bar, layout, layer count
// and statistics. CI plays every game once, each on one of the three devices; with
// VELMORA_TURNS_FULL=1 every game is played on every device and in both shapes, longer.
// VELMORA_TURNS_GAME=N plays game N alone.
// The second check looks at the side a turn there and back never shows: a game played by the same
// script, then turned (or its window resized), against the same state laid out fresh at that
// shape: every holder and card (place, size, face, order), every other layer of the table and the
// picture. CI turns every game once, on one device in one direction; VELMORA_TURNS_FULL=1 turns
// every game from both shapes to every other one it allows and resizes it, on every device.
// VELMORA_TURNS_DUMP=1 prints both tables' lines side by side where they differ.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "artwork/MenuCode.h"
#include "autoplay/DealMoves.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/ScoreLayer.h"
#include "board/StatTracking.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/Transaction.h"
#include "platform/ui/Touch.h"
#include "poker/PlayerCellLayer.h"
#include "poker/PokerSolitaire.h"
#include "poker/TableLayers.h"
#include "poker/TexasHoldEm.h"
#include "rules/SolitaireMinute.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "table/VUZLayer.h"
#include "tests/board/BoardTestFixture.h"
#include "tests/board/ShownLayers.h"
#include "tests/board/WinnableDeal.h"

namespace {

using platform::Orientation;

// Virtual seconds each step takes in both runs, whatever it does: the step's own flights, checks
// and automatic moves are over by its end, and the clocks read the same.
constexpr double kStepSeconds = 1;

// What the user sees after a step.
struct Seen {
    std::string board, hand, bar, layout;
    int score = 0, moves = 0, turn = 0, clock = 0, gameTime = 0, layers = 0;
    bool paused = false, won = false;
    long long money = 0;
    std::vector<int> stats;
    // The card size in play. A turn chooses it afresh for the piles, where the run without turns
    // keeps the size its moves left in play (the card size is calm over time): the layouts are
    // compared where both runs show cards of one size (the turned table against the same state laid
    // out fresh is the second check's).
    platform::Size cardSize;
    bool operator==(const Seen& other) const {
        Seen a = *this, b = other;
        if (a.cardSize != b.cardSize)
            a.layout = b.layout = {};
        a.cardSize = b.cardSize = {};
        return a.board == b.board && a.hand == b.hand && a.bar == b.bar && a.layout == b.layout &&
               a.score == b.score && a.moves == b.moves && a.turn == b.turn && a.clock == b.clock &&
               a.gameTime == b.gameTime && a.layers == b.layers && a.paused == b.paused && a.won == b.won &&
               a.money == b.money && a.stats == b.stats;
    }
};

// The fields in which two sights differ, each with both values (long texts from their first
// difference on).
std::string differences(const Seen& a, const Seen& b) {
    std::ostringstream out;
    auto text = [&](const char* name, const std::string& x, const std::string& y) {
        if (x == y)
            return;
        size_t at = 0;
        while (at < x.size() && at < y.size() && x[at] == y[at])
            ++at;
        const size_t from = at > 40 ? at - 40 : 0;
        out << name << " (from character " << from << "):\n  without: " << x.substr(from, 240)
            << "\n  with:    " << y.substr(from, 240) << "\n";
    };
    auto number = [&](const char* name, long long x, long long y) {
        if (x != y)
            out << name << ": without " << x << ", with " << y << "\n";
    };
    text("board", a.board, b.board);
    text("hand", a.hand, b.hand);
    text("bar", a.bar, b.bar);
    if (a.cardSize == b.cardSize)
        text("layout", a.layout, b.layout);
    number("score", a.score, b.score);
    number("moves", a.moves, b.moves);
    number("turn", a.turn, b.turn);
    number("clock", a.clock, b.clock);
    number("paused", a.paused, b.paused);
    number("game time", a.gameTime, b.gameTime);
    number("layers", a.layers, b.layers);
    number("won", a.won, b.won);
    number("money", a.money, b.money);
    for (size_t i = 0; i < a.stats.size() && i < b.stats.size(); ++i)
        number(("statistic " + std::to_string(i)).c_str(), a.stats[i], b.stats[i]);
    return out.str();
}

// Where a layer lies on the screen, in whole points.
std::string placeOf(const platform::Layer& layer, const platform::Layer& screen) {
    const auto r = layer.convertRectToLayer(layer.bounds(), &screen);
    char text[64];
    std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", std::lround(r.x()), std::lround(r.y()),
                  std::lround(r.width()), std::lround(r.height()));
    return text;
}

class TurnsPlayOnTest : public BoardTestFixture {
  protected:
    // Every run starts from the same program-wide state: the draws that avoid repeating the last
    // one, the level games' clock phase and the landscape allowance as well.
    void resetProgramState() override {
        resetBoardProgramState();
        resetPlayState();
    }
    static void resetPlayState() {
        ResetRandomNoRepeat();
        SolitaireMinute::resetClockTicks();
        CardGame::resetLandscapeAllowance();
    }

    struct Run {
        int game = 0;
        bool landscape = false;
        bool turns = false;
        int steps = 0;
        std::uint32_t seed = 1;
    };

    // The virtual clock starts at 2^14 s, and every run of a launch lies within 2^14 to 2^15 s,
    // where a double keeps the same steps: a step's times, counted from its start (a whole
    // second), then come out as the same numbers in both runs, and what ties with the one-second
    // tick in one run ties in the other. From 0 they did not: Memory's pair checked at 3.6 s lands
    // at 4.0 s, tying with the tick (no time charge yet); the same pair checked at 11.6 s lands one
    // rounding step before 12.0 s, and the tick charges 10 points more.
    static constexpr double kClockStart = 16384;

    // The application launched on the device, on a fresh clock from kClockStart.
    void launch(const platform::DeviceProfile& device) {
        platform::RunLoop::resetMain();
        platform::RunLoop::main().useVirtualClock(kClockStart);
        setUpBoard("velmora-turns-play-on", device, false);
        clock.loop().setVirtualWallTime(1.8e9);
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        launchedAt = clock.now();
        feeder = std::make_unique<platform::TouchFeeder>(delegate->window());
    }
    void quit() {
        feeder.reset();
        TearDown();
    }

    // The game started afresh as the run's start, from the same state as every other run of the
    // launch: seeds, the level store, the device's shape, no alert, the one-second clock's phase.
    // A game under way is abandoned first (counted as lost, before the run's statistics start).
    void startFresh(const Run& run) {
        board().setAlert(nullptr);
        board().resetGameToLevel(1);
        const auto shape = run.landscape ? Orientation::LandscapeLeft : Orientation::Portrait;
        if (board().allowsOrientation(shape))
            board().turnDevice(shape);
        clock.advance(launchedAt + std::ceil(clock.now() - launchedAt) + 1 - clock.now());
        platform::RandomSource::resetShared();
        platform::ShuffleSource::shared().seed(7);
        resetPlayState();
        const auto before = board().game();
        board().startGameNumber(run.game);
        if (board().game() == before && board().pendingGameNumber() == run.game)
            board().messageBoxResponse(kAbandonGameTag);
        ASSERT_NE(board().game(), before) << "the game starts afresh";
        clock.advance(0.1);
        layPoolDeal();
        baseline = Seen{};
        baseline = look();
        startTruthCheck();
    }

    // Plays the game by the script; one Seen after every step (and one before the first). With
    // turns, the device turns there and back in the middle of every step, and the game object
    // must be the one that was there before the turn.
    std::vector<Seen> play(const Run& run) {
        startFresh(run);
        std::mt19937 rng(run.seed);
        std::vector<Seen> seen{look()};
        for (int i = 0; i < run.steps && !HasFatalFailure(); ++i) {
            const double start = clock.loop().now();
            steps.push_back(step(rng));
            clock.advance(0.05);
            if (run.turns)
                turnThereAndBack();
            else
                clock.advance(0.02);
            while (clock.loop().now() < start + kStepSeconds - 1e-9)
                clock.advance(std::min(0.1, start + kStepSeconds - clock.loop().now()));
            seen.push_back(look());
            checkTableTellsTheTruth();
        }
        return seen;
    }

    // After every step the table tells the truth of the board: the hint bulb shows what a search of
    // the board finds now, and no card shows more often than the deal holds it (a card thrown off
    // the table beside its twin laid back by an undo). The first fault of a run fails, with the
    // steps that led to it.
    void startTruthCheck() {
        truthFault = false;
        std::map<int, int> dealt;
        for (const auto& holder : BitHolder::registeredHolders())
            if (holder)
                for (const auto& card : cardsInHolder(holder))
                    if (card)
                        ++dealt[card->serialNumber()];
        dealCopies = 1;
        for (const auto& [serial, count] : dealt)
            dealCopies = std::max(dealCopies, count);
    }
    void checkTableTellsTheTruth() {
        const auto g = cardGame();
        const auto table = board().getTableLayer();
        if (truthFault || !g || !table)
            return;
        std::string fault;
        if (const auto& bulb = board().menuBar().canIplay) {
            int code = kNoMove;
            g->isThereAMove(&code);
            const int state = code == kWeakMove ? 2 : code == kRealMove ? 1 : 3;
            if (bulb->gameTag() != state)
                fault += "the bulb shows state " + std::to_string(bulb->gameTag()) +
                         ", a search of the board finds " + std::to_string(state) + "; ";
        }
        for (const auto& [serial, count] : cardSerials(*table, true))
            if (count > dealCopies)
                fault += "card " + std::to_string(serial) + " shows " + std::to_string(count) + " times; ";
        if (fault.empty())
            return;
        truthFault = true;
        std::string trail;
        for (const auto& step : steps)
            trail += " " + step;
        ADD_FAILURE() << getHumanGameName(board().iCurrentGameNumber()) << " after (" << trail
                      << " ): " << fault;
    }
    bool truthFault = false;
    int dealCopies = 0;

    // Both runs, compared after every step; the first difference fails with the step's script.
    // `between` runs between them (a new launch).
    void compare(Run run, const std::function<void()>& between = {}) {
        SCOPED_TRACE(std::string(getHumanGameName(run.game)) + " on " +
                     platform::DeviceProfile::current().machine +
                     (run.landscape ? " landscape" : " portrait"));
        run.turns = false;
        steps.clear();
        const auto still = play(run);
        const auto script = steps;
        if (between)
            between();
        run.turns = true;
        steps.clear();
        const auto turned = play(run);
        ASSERT_LT(clock.now(), 2 * kClockStart) << "both runs lie where the clock keeps the same steps";
        ASSERT_EQ(still.size(), turned.size());
        for (size_t i = 0; i < still.size(); ++i) {
            if (still[i] == turned[i])
                continue;
            std::string trail;
            for (size_t k = 0; k < i && k < script.size(); ++k)
                trail += " " + script[k];
            ADD_FAILURE() << "after step " << i << " (" << trail << " ), without turns and with them:\n"
                          << differences(still[i], turned[i]);
            return;
        }
    }

    BoardController& board() const { return *delegate->controller(); }
    std::shared_ptr<CardGame> cardGame() const { return std::dynamic_pointer_cast<CardGame>(board().game()); }
    const platform::Layer& screen() const { return *delegate->window()->layer(); }

    // A turn to the other shape (or the other side where the game allows one shape) and back.
    void turnThereAndBack() {
        const auto before = board().game();
        const auto home = platform::DeviceProfile::current().orientation;
        const bool upright = home == Orientation::Portrait || home == Orientation::PortraitUpsideDown;
        std::optional<Orientation> away;
        for (auto o :
             {upright ? Orientation::LandscapeLeft : Orientation::Portrait,
              home == Orientation::LandscapeLeft ? Orientation::LandscapeRight : Orientation::LandscapeLeft})
            if (!away && o != home && board().allowsOrientation(o))
                away = o;
        if (!away)
            return;
        ASSERT_EQ(board().turnDevice(*away), BoardController::DeviceTurn::Turned);
        EXPECT_EQ(board().game(), before) << "the running game is laid out again, not replaced";
        clock.advance(0.02);
        ASSERT_EQ(board().turnDevice(home), BoardController::DeviceTurn::Turned);
        EXPECT_EQ(board().game(), before) << "the running game is laid out again, not replaced";
    }

    // What the table shows as it is: a pile fits itself after every change (0.3 s on), so what it
    // shows is read as it lies, never fitted again for the reading.
    Seen look() const {
        Seen s;
        const auto g = board().game();
        if (!g)
            return s;
        s.board = g->stateString();
        s.score = g->score();
        s.moves = g->realNumberOfMoves();
        s.turn = static_cast<int>(g->currentTurnNo());
        s.won = g->winner() != nullptr;
        if (auto card = cardGame()) {
            s.clock = CardGame::timeBonus();
            s.paused = card->paused();
        }
        s.gameTime = board().gameTime();
        s.layers = countLayers(screen());
        if (auto holdEm = std::dynamic_pointer_cast<TexasHoldEm>(g))
            s.hand = holdEm->handSummary();
        if (auto me = board().userInfoForUDID())
            s.money = me->money() - baseline.money;
        s.bar = barText();
        // The statistics as the run changed them.
        if (auto* stats = board().statTracker()) {
            for (int i = 0; i < StatTracking::kNumGlobalStats; ++i)
                s.stats.push_back(stats->getStat(i));
            for (int i = 0; i < 14; ++i)
                s.stats.push_back(stats->getStatForGame(i, board().iCurrentGameNumber()));
            for (size_t i = 0; i < s.stats.size() && i < baseline.stats.size(); ++i)
                s.stats[i] -= baseline.stats[i];
        }
        s.cardSize = Card::cardSize();
        // Every holder and every card on it where the user sees them.
        for (const auto& holder : BitHolder::registeredHolders()) {
            if (!holder || !holder->superlayer())
                continue;
            s.layout += (holder->isHidden() ? "h" : "") + placeOf(*holder, screen()) + "[";
            for (const auto& sub : holder->sublayers())
                if (auto* bit = dynamic_cast<Bit*>(sub.get()); bit && bit->asCard())
                    s.layout +=
                        std::to_string(bit->asCard()->serialNumber()) + "@" + placeOf(*sub, screen()) + " ";
            s.layout += "] ";
        }
        return s;
    }

    // The bar's buttons the user sees, with the state each shows.
    std::string barText() const {
        std::string text;
        auto add = [&](const char* name, const std::shared_ptr<platform::Layer>& layer) {
            if (!shows(layer))
                return;
            text += name;
            if (auto bit = std::dynamic_pointer_cast<MenuBit>(layer))
                text += ":" + std::to_string(bit->tag()) + "/" + std::to_string(bit->gameTag());
            text += " ";
        };
        const auto& b = board().menuBar();
        add("restart", b.canIRestart);
        add("redeal", b.canIRedeal);
        add("undo", b.canIUndo);
        add("hint", b.canIplay);
        add("auto", b.canAutoMove);
        add("menu", b.mainMenu);
        add("resetChallenge", b.resetChallenge);
        add("rules", b.newsRules);
        if (b.scoreLabel && b.scoreLabel->score())
            text += "score=" + *b.scoreLabel->score() + " ";
        const auto& p = board().poker().bar;
        add("about", p.aboutMenu);
        add("spin", p.dailySpin);
        add("seat+", p.menuAddPlayer0);
        add("seat-", p.menuAddPlayer1);
        add("next", p.menuPlayHand);
        add("deal", p.canIRedealPoker);
        add("fold", p.canFold);
        add("call", p.canCall);
        add("bet", p.canCommit);
        add("check", p.canCheck);
        add("allin", p.canAllIn);
        add("raise", p.canRaise);
        add("leave", p.leaveTable);
        return text;
    }

    // A winnable deal of the game's pool laid over the fresh deal; its stored moves are then the
    // script.
    void layPoolDeal() {
        poolMoves = layWinnableDeal(board(), static_cast<size_t>(board().iCurrentGameNumber()));
        nextPoolMove = 0;
    }

    void tapLayer(const std::shared_ptr<platform::Layer>& layer) {
        if (!layer || !layer->superlayer())
            return;
        const auto at = screen().convertPointFromLayer(layer->position(), layer->superlayer());
        feeder->tap(at.x, at.y);
    }
    void tapButton(const std::shared_ptr<platform::Layer>& button) {
        if (shows(button))
            tapLayer(button);
    }

    // One step of the script; answers what it did.
    std::string step(std::mt19937& rng) {
        if (std::dynamic_pointer_cast<TexasHoldEm>(board().game()))
            return holdEmStep(rng);
        auto g = cardGame();
        if (!g)
            return "none";
        if (auto grid = std::dynamic_pointer_cast<PokerSolitaire>(g))
            return gridStep(*grid, rng);
        if (nextPoolMove < poolMoves.size()) {
            if (rng() % 6 == 0) {
                tapButton(board().menuBar().canIplay);
                return "hint-button";
            }
            const auto& move = poolMoves[nextPoolMove++];
            EXPECT_TRUE(performMove(*g, move)) << move;
            return move;
        }
        const auto r = rng() % 20;
        if (r < 5)
            return stockStep(*g);
        if (r < 12)
            return hintStep(*g, rng);
        if (r < 16)
            return tapStep(rng);
        if (r == 16) {
            tapButton(board().menuBar().canAutoMove);
            return "auto-button";
        }
        if (r == 17) {
            tapButton(board().menuBar().canIUndo);
            return "undo-button";
        }
        tapButton(board().menuBar().canIplay);
        return "hint-button";
    }

    std::string stockStep(CardGame& g) {
        for (const auto& holder : BitHolder::registeredHolders()) {
            if (!holder || holder->tag() != HolderTagStock || !holder->superlayer())
                continue;
            auto cards = cardsInHolder(holder);
            if (!cards.empty() && cards.back()) {
                EXPECT_TRUE(performMove(g, "stock:" + holderTag(holder)));
                return "stock:" + holderTag(holder);
            }
            tapLayer(holder);
            return "stock-empty:" + holderTag(holder);
        }
        return "no-stock";
    }

    // A move the move search offers, played as a drop on the first place that takes it (a tap
    // when none does, as for a card the game plays itself).
    std::string hintStep(CardGame& g, std::mt19937& rng) {
        int code = kNoMove;
        auto listed = g.isThereAMove(&code);
        if (listed.empty())
            return stockStep(g);
        auto card = cardOf(listed[rng() % listed.size()]);
        auto src = card ? card->holder() : nullptr;
        if (!src)
            return "hint-lost";
        const auto cards = cardsInHolder(src);
        int position = -1;
        for (size_t i = 0; i < cards.size(); ++i)
            if (cards[i] == card)
                position = static_cast<int>(i);
        std::shared_ptr<Bit> probe = card;
        auto stack = std::dynamic_pointer_cast<Stack>(src);
        if (stack && position >= 0 && position + 1 < static_cast<int>(cards.size()))
            probe = std::make_shared<DraggedStackTest>(stack, static_cast<size_t>(position),
                                                       cards.size() - static_cast<size_t>(position));
        for (const auto& dst : BitHolder::registeredHolders()) {
            if (!dst || dst == src || !dst->superlayer() || dst->isHidden() ||
                dst->tag() == HolderTagUntracked)
                continue;
            if (g.canBitMoveFromTo(probe, src, dst) && !g.redundantMoveFromTo(src, dst)) {
                const auto move = dropMove(card->serialNumber(), src, position, dst);
                EXPECT_TRUE(performMove(g, move)) << move;
                return move;
            }
        }
        const auto move = "tap:" + std::to_string(card->serialNumber()) + ":" + holderTag(src) + ":" +
                          std::to_string(position);
        EXPECT_TRUE(performMove(g, move)) << move;
        return move;
    }

    // A finger on the top card of a pile (Memory's turns, the level games' pieces, a card the
    // game plays where it goes).
    std::string tapStep(std::mt19937& rng) {
        std::vector<std::shared_ptr<Card>> tops;
        for (const auto& holder : BitHolder::registeredHolders()) {
            if (!holder || !holder->superlayer() || holder->isHidden() || holder->tag() == HolderTagStock)
                continue;
            auto cards = cardsInHolder(holder);
            if (!cards.empty() && cards.back() && cards.back()->superlayer())
                tops.push_back(cards.back());
        }
        if (tops.empty())
            return "no-top";
        auto card = tops[rng() % tops.size()];
        tapLayer(card);
        return "finger:" + std::to_string(card->serialNumber());
    }

    // Poker Solitaire: the waste's card onto a place of the grid the game takes it to (a free
    // cell now and then), or the stock's next card.
    std::string gridStep(PokerSolitaire& grid, std::mt19937& rng) {
        auto waste = grid.waste();
        auto card = waste ? waste->topCard() : nullptr;
        if (!card) {
            if (grid.stock() && grid.stock()->topCard()) {
                tapLayer(grid.stock()->topCard());
                return "grid-stock";
            }
            return "grid-done";
        }
        std::vector<std::shared_ptr<BitHolder>> places;
        for (int i = 0; i < PokerSolitaire::kGridSlots; ++i)
            if (grid.canBitMoveFromTo(card, waste, grid.slot(i)))
                places.push_back(grid.slot(i));
        if (rng() % 5 == 0)
            for (const auto& cell : grid.cells())
                if (grid.canBitMoveFromTo(card, waste, cell)) {
                    const auto move = dropMove(card->serialNumber(), waste, 0, cell);
                    EXPECT_TRUE(performMove(grid, move)) << move;
                    return move;
                }
        if (places.empty())
            return "grid-full";
        auto place = places[rng() % places.size()];
        tapLayer(place);
        return "grid-place:" + holderTag(place);
    }

    // Texas Hold'em: one of the actions the bar offers the user, else the next hand or the deal.
    std::string holdEmStep(std::mt19937& rng) {
        const auto& p = board().poker().bar;
        std::vector<std::pair<const char*, std::shared_ptr<MenuCode>>> offered;
        for (const auto& [name, button] :
             {std::pair{"fold", p.canFold}, std::pair{"call", p.canCall}, std::pair{"check", p.canCheck},
              std::pair{"raise", p.canRaise}, std::pair{"bet", p.canCommit}, std::pair{"allin", p.canAllIn}})
            if (shows(button))
                offered.emplace_back(name, button);
        // Folding now and then, not at every chance: the hands go on to their ends.
        if (offered.size() > 1 && std::string(offered.front().first) == "fold" && rng() % 4 != 0)
            offered.erase(offered.begin());
        if (!offered.empty()) {
            const auto& [name, button] = offered[rng() % offered.size()];
            tapLayer(button);
            return name;
        }
        for (const auto& [name, button] :
             {std::pair{"next", p.menuPlayHand}, std::pair{"deal", p.canIRedealPoker}})
            if (shows(button)) {
                tapLayer(button);
                return name;
            }
        return "wait";
    }

    std::unique_ptr<platform::TouchFeeder> feeder;
    double launchedAt = 0;
    Seen baseline;
    std::vector<std::string> poolMoves;
    size_t nextPoolMove = 0;
    std::vector<std::string> steps;
};

const platform::DeviceProfile kDevices[] = {platform::DeviceProfile::phone(),
                                            platform::DeviceProfile::notchedPhone(),
                                            platform::DeviceProfile::tablet()};

// One launch of the application on each device: every game but hold'em, each on one of the
// devices (every game on every device with VELMORA_TURNS_FULL=1), upright or on its side by
// turns (both with VELMORA_TURNS_FULL=1).
class TurnsPlayOnDeviceTest : public TurnsPlayOnTest, public ::testing::WithParamInterface<int> {};

TEST_P(TurnsPlayOnDeviceTest, EveryGamePlaysOnThroughTurnsAsWithout) {
    const int d = GetParam();
    const bool full = settingIsOn("VELMORA_TURNS_FULL");
    const char* only = getenv("VELMORA_TURNS_GAME");
    launch(kDevices[d]);
    // Upright games first, then those on their side: the device turns once between them.
    for (bool landscape : {false, true}) {
        for (int game = 0; game < kNumberOfGames && !HasFatalFailure(); ++game) {
            if ((only && std::atoi(only) != game) || game == kTexasHoldEmGame || game == kTexasHoldEmProGame)
                continue;
            if (!full && (d != game % 3 || landscape != ((game / 3) % 2 == 1)))
                continue;
            Run run;
            run.game = game;
            run.landscape = landscape;
            run.steps = full ? 24 : 3;
            run.seed = static_cast<std::uint32_t>(1000 + 7 * game + d);
            compare(run);
        }
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(Devices, TurnsPlayOnDeviceTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0   ? "Phone"
                                                : info.param == 1 ? "Notched"
                                                                  : "Tablet");
                         });

// The hold'em tables, whose money and seats carry from hand to hand: each run on a launch of its
// own.
TEST_F(TurnsPlayOnTest, HoldEmPlaysOnThroughTurnsAsWithout) {
    const bool full = settingIsOn("VELMORA_TURNS_FULL");
    for (int game : {kTexasHoldEmGame, kTexasHoldEmProGame}) {
        for (int d = 0; d < 3; ++d) {
            if (!full && d != game % 3)
                continue;
            Run run;
            run.game = game;
            run.landscape = true;
            run.steps = full ? 24 : 5;
            run.seed = static_cast<std::uint32_t>(1000 + 7 * game + d);
            launch(kDevices[d]);
            compare(run, [&] {
                quit();
                launch(kDevices[d]);
            });
            quit();
        }
    }
}

// ---- A turned or resized table against the same state laid out fresh -----------------------------

// Where a layer lies on the screen, to a hundredth of a point.
std::string exactPlaceOf(const platform::Layer& layer, const platform::Layer& screen) {
    const auto r = layer.convertRectToLayer(layer.bounds(), &screen);
    char text[96];
    std::snprintf(text, sizeof text, "%.2f,%.2f %.2fx%.2f", r.x(), r.y(), r.width(), r.height());
    return text;
}

// What the table shows: every holder of the registry (kind, place, hidden) with its cards in order
// (serial, face, place, hidden; a deck's cards off the table by size), then each other layer of the
// table in order (kind, place, hidden, transparent), and the window's picture.
struct TableSight {
    std::vector<std::string> lines;
    std::map<int, std::vector<platform::Size>> cardSizes;  // by serial (packs may share serials)
    platform::Image picture;
};

// The share of pixels (0 to 1) that differ by more than an antialiased edge's rounding.
double differingPixels(const platform::Image& a, const platform::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight() || a.isNull())
        return 1;
    long differing = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        const auto* rowA =
            reinterpret_cast<const uint8_t*>(a.data()) + static_cast<ptrdiff_t>(y) * a.stride();
        const auto* rowB =
            reinterpret_cast<const uint8_t*>(b.data()) + static_cast<ptrdiff_t>(y) * b.stride();
        for (int x = 0; x < a.pixelWidth() * 4; x += 4) {
            // Most pixels are the same: passed over before the per-channel work (at -O0 each
            // std::max is a call).
            if (rowA[x] == rowB[x] && rowA[x + 1] == rowB[x + 1] && rowA[x + 2] == rowB[x + 2] &&
                rowA[x + 3] == rowB[x + 3])
                continue;
            int most = 0;
            for (int k = 0; k < 4; ++k)
                most = std::max(most, std::abs(rowA[x + k] - rowB[x + k]));
            differing += most > 8;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(a.pixelWidth()) * a.pixelHeight());
}

class TurnsFreshTest : public TurnsPlayOnTest {
  protected:
    // After the script: a card in flight, a level game lost on time (its cards thrown), a card
    // picked by a first tap, or (Poker Solitaire) the grid filled, the turn coming `lag` seconds
    // after its last card was placed.
    enum class Extra { None, Flight, Thrown, Selected, GridFull, OpenedPile };
    struct Case {
        int game = 0;
        int device = 0;
        Orientation from = Orientation::Portrait;
        // A turn to `to`, or (size set) a window resized to `size`.
        Orientation to = Orientation::LandscapeLeft;
        platform::Size size{};
        int steps = 3;
        Extra extra = Extra::None;
        double lag = 0;
        std::string name() const {
            std::string text = std::string(getHumanGameName(game)) + " on " +
                               platform::DeviceProfile::current().machine + " from " +
                               BoardController::orientationName(from) + " ";
            if (size.width > 0)
                return text + "resized to " + std::to_string(static_cast<int>(size.width)) + "x" +
                       std::to_string(static_cast<int>(size.height));
            return text + "to " + BoardController::orientationName(to);
        }
    };

    // Read as it lies once its piles' fittings and tidy-ups have run (see look()).
    TableSight sight() const {
        TableSight seen;
        const auto& table = *board().getTableLayer();
        auto cardLine = [&](const Card& card, bool onTable) {
            seen.cardSizes[card.serialNumber()].push_back(card.bounds().size);
            std::string line =
                "  card " + std::to_string(card.serialNumber()) + (card.faceUp() ? " up " : " down ");
            if (!onTable)
                return line + "off the table " + std::to_string(card.bounds().width()) + "x" +
                       std::to_string(card.bounds().height());
            return line + exactPlaceOf(card, screen()) + (card.isHidden() ? " hidden" : "");
        };
        for (const auto& holder : BitHolder::registeredHolders()) {
            if (!holder)
                continue;
            // What the holder shows under its cards (an empty pile's picture, a lock), by its pixels:
            // a card on it may hide it from the picture.
            char shows[32] = "";
            if (!holder->contents().isNull())
                std::snprintf(shows, sizeof shows, " shows %016llx",
                              static_cast<unsigned long long>(holder->contents().contentHash()));
            seen.lines.push_back(std::string(holder->className()) + (holder->isHidden() ? " hidden " : " ") +
                                 (holder->superlayer() ? exactPlaceOf(*holder, screen()) : "off the table") +
                                 shows);
            if (auto* deck = holder->asDeck()) {
                for (const auto& card : deck->cards())
                    seen.lines.push_back(cardLine(*card, card->superlayer() != nullptr));
                continue;
            }
            for (const auto& sub : holder->sublayers())
                if (auto* bit = dynamic_cast<Bit*>(sub.get()); bit && bit->asCard())
                    seen.lines.push_back(cardLine(*bit->asCard(), true));
        }
        for (const auto& layer : table.sublayers()) {
            if (dynamic_cast<BitHolder*>(layer.get()))
                continue;
            auto* bit = dynamic_cast<Bit*>(layer.get());
            std::string kind = bit && bit->asCard()
                                   ? "loose card " + std::to_string(bit->asCard()->serialNumber())
                                   : std::string(classOf(*layer).name());
            seen.lines.push_back("table " + kind + " " + exactPlaceOf(*layer, screen()) +
                                 (layer->isHidden() ? " hidden" : "") +
                                 (layer->opacity() > 0 ? "" : " clear"));
        }
        // The picture without the countdown's face, hand and digits: a relaunch starts the clock again
        // (the archive keeps no time), and where its face lies is in the lines.
        std::vector<std::shared_ptr<platform::Layer>> clockShown;
        if (auto g = cardGame())
            for (int k = 0; k < 7; ++k)
                if (auto layer = g->timerLayer(k); layer && !layer->isHidden())
                    clockShown.push_back(layer);
        {
            platform::TransactionScope quiet(true);
            for (const auto& layer : clockShown)
                layer->setHidden(true);
        }
        seen.picture = platform::Compositor::renderImage(*delegate->window()->layer(), screen().bounds().size,
                                                         1, clock.loop().now());
        platform::TransactionScope quiet(true);
        for (const auto& layer : clockShown)
            layer->setHidden(false);
        return seen;
    }

    // Checks each case, launched on its own device; cases on one device share a launch.
    void checkAll(const std::vector<Case>& cases) {
        for (size_t i = 0; i < cases.size(); ++i) {
            if (i == 0 || cases[i].device != cases[i - 1].device) {
                if (i > 0)
                    quit();
                launch(kDevices[cases[i].device]);
            }
            check(cases[i]);
        }
        if (!cases.empty())
            quit();
    }

    // Plays the case's script, turns or resizes, and compares the table with the same state laid
    // out fresh there (the game read back from its archive onto a table set up at that shape).
    void check(const Case& c) {
        SCOPED_TRACE(c.name());
        Run run;
        run.game = c.game;
        run.landscape = c.from != Orientation::Portrait && c.from != Orientation::PortraitUpsideDown;
        run.seed = static_cast<std::uint32_t>(2000 + 7 * c.game + c.device);
        startFresh(run);
        if (HasFatalFailure())
            return;
        if (board().turnDevice(c.from) == BoardController::DeviceTurn::Refused)
            return;
        std::mt19937 rng(run.seed);
        for (int i = 0; i < c.steps && !HasFatalFailure(); ++i) {
            steps.push_back(step(rng));
            clock.advance(kStepSeconds);
        }
        if (c.extra == Extra::Flight) {
            // Played on until a tap sends a card flying: a case that turns no card in flight
            // compares nothing of what it is for.
            bool flying = startAFlight();
            for (int i = 0; i < 12 && !flying && !HasFatalFailure(); ++i) {
                steps.push_back(step(rng));
                clock.advance(kStepSeconds);
                flying = startAFlight();
            }
            ASSERT_TRUE(flying) << "no tap sends a card flying on this board";
        }
        if (c.extra == Extra::Thrown) {
            ASSERT_TRUE(loseOnTime()) << "a level game lost on time";
        }
        if (c.extra == Extra::OpenedPile) {
            // Played on until a key card has opened a discard pile.
            auto minute = std::dynamic_pointer_cast<SolitaireMinute>(board().game());
            ASSERT_TRUE(minute);
            for (int i = 0; i < 40 && minute->numSinks() < 2 && !HasFatalFailure(); ++i) {
                steps.push_back(step(rng));
                clock.advance(kStepSeconds);
            }
            ASSERT_GE(minute->numSinks(), 2) << "no key card opens a discard pile";
        }
        if (c.extra == Extra::Selected) {
            ASSERT_TRUE(selectACard()) << "a card picked by a first tap";
        }
        if (c.extra == Extra::GridFull) {
            ASSERT_TRUE(fillGrid(rng)) << "the grid fills";
            clock.advance(c.lag);
        }
        const auto running = board().game();
        const auto home = platform::DeviceProfile::current();
        const auto throwsBefore = thrownShares();
        // Within a turn (Memory's first card of a pair turned up) the board saved is the turn's.
        const auto turn = running->currentTurn();
        const bool withinATurn = turn && turn->boardState() != running->stateString();
        if (c.size.width > 0)
            ASSERT_TRUE(board().screenDidChangeSize(c.size));
        else if (board().turnDevice(c.to) != BoardController::DeviceTurn::Turned)
            return;  // not a turn the game allows
        EXPECT_EQ(board().game(), running) << "the running game is laid out again, not replaced";
        // A card in flight lands, and a deck's card under a new top is tidied away.
        clock.advance(1.5);
        auto turned = sight();
        if (c.extra == Extra::Thrown)
            checkThrownCards(throwsBefore, turned);
        if (c.extra == Extra::GridFull)
            checkResultBars();
        relaunchOnBoard();
        auto fresh = sight();
        if (c.extra == Extra::Thrown || c.extra == Extra::GridFull) {
            // The archive holds no end of a game (a loss on time, a grid's score): a relaunch
            // shows its board with every piece. The finished game's cards, in their hidden
            // holders as well, lie as the relaunch lays them out; what its end put on the table is
            // checked above.
            turned.lines = holdersAndCards(turned.lines, false);
            fresh.lines = holdersAndCards(fresh.lines, false);
            fresh.picture = turned.picture;
        } else if (withinATurn) {
            // Every card lies as the relaunch of the turn's board lays it out, whichever face it shows.
            turned.lines = holdersAndCards(turned.lines, true);
            fresh.lines = holdersAndCards(fresh.lines, true);
            fresh.picture = turned.picture;
        }
        const double differing = differingPixels(turned.picture, fresh.picture);
        EXPECT_LE(differing, kFreshTolerance)
            << "pixels differing from the fresh table: " << 100 * differing << "%";
        if (differing > kFreshTolerance) {
            // Both pictures beside the test, for a look.
            static int shot = 0;
            const std::string name = "turns-fresh-" + std::to_string(++shot);
            (void)turned.picture.writePNG(name + "-turned.png");
            (void)fresh.picture.writePNG(name + "-fresh.png");
        }
        if (turned.lines != fresh.lines) {
            size_t at = 0;
            while (at < turned.lines.size() && at < fresh.lines.size() && turned.lines[at] == fresh.lines[at])
                ++at;
            int wrongCards = 0;
            for (const auto& [serial, sizes] : turned.cardSizes) {
                const auto it = fresh.cardSizes.find(serial);
                for (size_t i = 0; i < sizes.size(); ++i)
                    wrongCards += it == fresh.cardSizes.end() || i >= it->second.size() ||
                                  sizes[i].width != it->second[i].width ||
                                  sizes[i].height != it->second[i].height;
            }
            ADD_FAILURE() << wrongCards << " cards wrongly sized; the first difference, line " << at
                          << ":\n  turned: " << (at < turned.lines.size() ? turned.lines[at] : "(none)")
                          << "\n  fresh:  " << (at < fresh.lines.size() ? fresh.lines[at] : "(none)");
            if (getenv("VELMORA_TURNS_DUMP"))
                for (size_t i = 0; i < std::max(turned.lines.size(), fresh.lines.size()); ++i)
                    std::printf(
                        "%s %-60s | %s\n",
                        i < turned.lines.size() && i < fresh.lines.size() && turned.lines[i] == fresh.lines[i]
                            ? " "
                            : "*",
                        i < turned.lines.size() ? turned.lines[i].c_str() : "",
                        i < fresh.lines.size() ? fresh.lines[i].c_str() : "");
        }
        // The next case starts on the device's own screen.
        if (c.size.width > 0) {
            platform::DeviceProfile::current().setBoundsSize(home.boundsWidth(), home.boundsHeight());
            board().screenDidChangeSize({home.boundsWidth(), home.boundsHeight()});
        }
    }

    // The same state saved and started again at this shape, as a relaunch restores it: the game's
    // archive (what quitting saves; a finished game's as well) read back by the board's own
    // start-up restore onto a table set up anew. The clock stays where the turned table's picture
    // was taken: the bar shows the score as its first tick would, and the piles' first fitting
    // passes run as they lie 0.3 s on.
    void relaunchOnBoard() {
        const auto running = board().game();
        if (!running)
            return;
        board().writeStats();
        const auto bytes = platform::archiveObject(running);
        platform::Preferences::standard().setData("currentGame",
                                                  platform::PlistValue::Data(bytes.begin(), bytes.end()));
        // The game saved is over: nothing of it runs on beside its relaunch.
        running->stopGame();
        // As the launch restores it: without implicit animations.
        SuspendImplicitAnimations();
        const bool restored = board().loadGameFromDefaults();
        ResumeImplicitAnimations();
        ASSERT_TRUE(restored) << "the saved game is restored";
        ASSERT_NE(board().game(), running);
        board().updateGameScore();
        platform::TransactionScope quiet(true);
        for (const auto& holder : BitHolder::registeredHolders())
            if (auto* stack = holder ? holder->asStack() : nullptr; stack && stack->onShrinkMission())
                stack->shrinkMission();
    }

    // The cards thrown off the table at a loss on time (loose on the table) by serial, where each
    // lies as a share of the table's width and height.
    std::multimap<int, platform::Point> thrownShares() const {
        std::multimap<int, platform::Point> shares;
        const auto& table = *board().getTableLayer();
        const auto size = table.bounds().size;
        for (const auto& layer : table.sublayers())
            if (auto* bit = dynamic_cast<Bit*>(layer.get()); bit && bit->asCard() && size.width > 0)
                shares.emplace(
                    bit->asCard()->serialNumber(),
                    platform::Point{layer->position().x / size.width, layer->position().y / size.height});
        return shares;
    }

    // A thrown card lies where its throw sends it on the turned table (the same share of it), at
    // the size of its serial's card in its piece on that table.
    void checkThrownCards(const std::multimap<int, platform::Point>& before, const TableSight& turned) {
        const auto after = thrownShares();
        ASSERT_FALSE(before.empty()) << "cards were thrown";
        ASSERT_EQ(after.size(), before.size()) << "thrown cards on the turned table";
        const auto& table = *board().getTableLayer();
        const auto size = table.bounds().size;
        for (const auto& layer : table.sublayers()) {
            auto* bit = dynamic_cast<Bit*>(layer.get());
            if (!bit || !bit->asCard())
                continue;
            const int serial = bit->asCard()->serialNumber();
            const auto share = after.find(serial);
            const auto was = before.find(serial);
            ASSERT_TRUE(was != before.end()) << "card " << serial << " was not thrown";
            EXPECT_NEAR(share->second.x * size.width, was->second.x * size.width, 0.01) << "card " << serial;
            EXPECT_NEAR(share->second.y * size.height, was->second.y * size.height, 0.01)
                << "card " << serial;
            const auto sizes = turned.cardSizes.find(serial);
            ASSERT_TRUE(sizes != turned.cardSizes.end() && !sizes->second.empty());
            // The first size of the serial is its card's in its piece (holders are read first).
            EXPECT_EQ(layer->bounds().size.width, sizes->second.front().width) << "card " << serial;
            EXPECT_EQ(layer->bounds().size.height, sizes->second.front().height) << "card " << serial;
        }
    }

    // A table's lines of its holders and their cards, with no holder's hidden mark (and no card's
    // face, with `anyFace`).
    static std::vector<std::string> holdersAndCards(const std::vector<std::string>& lines, bool anyFace) {
        std::vector<std::string> kept;
        for (auto line : lines) {
            if (line.rfind("table ", 0) == 0)
                continue;
            const bool card = line.rfind("  card ", 0) == 0;
            if (const auto at = line.find(" hidden "); !card && at != std::string::npos)
                line.erase(at, 7);
            if (const auto at = line.find(" down "); card && anyFace && at != std::string::npos)
                line.replace(at, 6, " up ");
            kept.push_back(line);
        }
        return kept;
    }

    // A scored grid's result bars lie where the grid's layout of them puts them on this table
    // (not at the old table's places, nor under its bars).
    void checkResultBars() {
        auto grid = std::dynamic_pointer_cast<PokerSolitaire>(board().game());
        ASSERT_TRUE(grid);
        const auto& table = *board().getTableLayer();
        const auto bars = PokerSolitaire::layoutResultBars(grid->lastScore(), 0, table.bounds().width(),
                                                           table.bounds().height(), BoardHeight());
        ASSERT_FALSE(bars.empty());
        // Bars of one tag (the score and high score) pair in the order they were laid.
        std::map<int, int> seenOfTag;
        for (const auto& bar : bars) {
            std::shared_ptr<MenuBit> layer;
            int skip = seenOfTag[bar.tag]++;
            for (const auto& sub : table.sublayers())
                if (auto bit = std::dynamic_pointer_cast<MenuBit>(sub);
                    bit && bit->tag() == bar.tag && !layer)
                    if (skip-- == 0)
                        layer = bit;
            ASSERT_TRUE(layer) << "no result bar " << bar.tag;
            EXPECT_NEAR(layer->position().x, bar.x, 0.01) << "result bar " << bar.tag;
            EXPECT_NEAR(layer->position().y, bar.y, 0.01) << "result bar " << bar.tag;
            EXPECT_NEAR(layer->transform().m11, bar.scale, 1e-6) << "result bar " << bar.tag;
        }
    }

    // A tap on the first card the move search offers that the game flies to its place; false when
    // no tap flies one.
    bool startAFlight() {
        auto g = cardGame();
        if (!g)
            return false;
        for (const auto& bit : g->isThereAMove(nullptr)) {
            auto card = std::dynamic_pointer_cast<Card>(bit);
            if (!card || !card->holder())
                continue;
            tapLayer(card);
            if (cardMoveAnimating()) {
                clock.advance(0.05);
                return cardMoveAnimating();
            }
        }
        return false;
    }

    // A first tap on a top card that picks it (the game plays it nowhere): it shows as selected.
    bool selectACard() {
        auto* view = board().contentView();
        for (const auto& holder : BitHolder::registeredHolders()) {
            if (!view || !holder || !holder->superlayer() || holder->isHidden() ||
                holder->tag() == HolderTagStock)
                continue;
            auto cards = cardsInHolder(holder);
            if (cards.empty() || !cards.back() || !cards.back()->superlayer())
                continue;
            tapLayer(cards.back());
            clock.advance(0.05);
            if (view->selectedBit())
                return true;
        }
        return false;
    }

    // Poker Solitaire: the script's steps until the grid's last card is placed (the turn that
    // follows may come while it flies); false when the grid does not fill.
    bool fillGrid(std::mt19937& rng) {
        auto grid = std::dynamic_pointer_cast<PokerSolitaire>(board().game());
        if (!grid)
            return false;
        auto placed = [&] {
            int n = 0;
            for (int i = 0; i < PokerSolitaire::kGridSlots; ++i)
                n += grid->slot(i) && grid->slot(i)->topCard() != nullptr;
            return n;
        };
        for (int i = 0; i < 200 && !HasFatalFailure(); ++i) {
            const bool last = placed() == PokerSolitaire::kGridSlots - 1;
            const auto done = gridStep(*grid, rng);
            steps.push_back(done);
            if (last && done.rfind("grid-place", 0) == 0)
                return true;
            clock.advance(kStepSeconds);
        }
        return false;
    }

    // A level game lost on time: its clock started by a tap on the stock, then left to run out.
    // Its pieces' cards are thrown off; 0.3 s later some are still on their way.
    bool loseOnTime() {
        auto minute = std::dynamic_pointer_cast<SolitaireMinute>(board().game());
        if (!minute)
            return false;
        stockStep(*minute);
        for (int i = 0; i < 200 && !minute->gameOver(); ++i)
            clock.advance(1);
        clock.advance(0.3);
        return minute->gameOver() && !minute->winner();
    }

    // Pixels may differ at antialiased edges only.
    static constexpr double kFreshTolerance = 0.001;
};

class TurnsFreshDeviceTest : public TurnsFreshTest, public ::testing::WithParamInterface<int> {};

// Every game but hold'em, played by the script and turned or resized, against the same state laid
// out fresh. CI: each game on one device, from one shape to the other (every fifth a window
// resize, every fourth with a card in flight); VELMORA_TURNS_FULL=1: every game on every device
// from both shapes to every other orientation and two window sizes, with and without a flight.
TEST_P(TurnsFreshDeviceTest, EveryGameTurnedLooksAsLaidOutFresh) {
    const int d = GetParam();
    const bool full = settingIsOn("VELMORA_TURNS_FULL");
    const char* only = getenv("VELMORA_TURNS_GAME");
    launch(kDevices[d]);
    const auto& device = platform::DeviceProfile::current();
    const platform::Size larger{std::round(device.screenWidth * 1.25),
                                std::round(device.screenHeight * 1.25)};
    const platform::Size wide{std::round(device.screenHeight * 1.1), std::round(device.screenWidth * 0.9)};
    for (int game = 0; game < kNumberOfGames && !HasFatalFailure(); ++game) {
        if ((only && std::atoi(only) != game) || game == kTexasHoldEmGame || game == kTexasHoldEmProGame)
            continue;
        std::vector<Case> cases;
        if (full) {
            for (auto from : {Orientation::Portrait, Orientation::LandscapeLeft}) {
                for (auto to : {Orientation::Portrait, Orientation::PortraitUpsideDown,
                                Orientation::LandscapeLeft, Orientation::LandscapeRight})
                    if (to != from)
                        for (auto extra : {Extra::None, Extra::Flight})
                            cases.push_back({game, d, from, to, {}, 6, extra});
                for (auto size : {larger, wide})
                    cases.push_back({game, d, from, from, size, 6, Extra::None});
            }
        } else if (d == game % 3) {
            Case c{game, d, Orientation::Portrait, Orientation::LandscapeLeft, {}, 3, Extra::None};
            if ((game / 3) % 2 == 1)
                std::swap(c.from, c.to);
            if (game % 5 == 4)
                c.size = c.to == Orientation::Portrait ? larger : wide;
            // (Memory's taps turn cards where they lie, and the poker grids' place them at once.)
            const std::string kind = getMenuGameName(game);
            const bool tapsFly = kind != "Memory" && kind.rfind("PokerSolitaire", 0) != 0;
            if (game % 4 == 1 && tapsFly)
                c.extra = Extra::Flight;
            cases.push_back(c);
        }
        for (const auto& c : cases)
            check(c);
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, TurnsFreshDeviceTest, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int>& info) {
        return std::string(info.param == 0 ? "Phone" : info.param == 1 ? "Notched" : "Tablet");
    });

// A fresh deal turned half a second after its start (the twin was once dealt another board, and
// the running cards kept the old size) on each device and in both directions, a few games, a card
// in flight when the device turns (it landed 1.37 times the size of the others) and a window
// enlarged to twice the phone's size. A key card in flight (Solitaire Minute Two) lands with its
// face drawn at the new size, not the old face stretched.
TEST_F(TurnsFreshTest, FreshDealsAndACardInFlightTurnedLookAsLaidOutFresh) {
    checkAll({{0, 0, Orientation::Portrait, Orientation::LandscapeLeft, {}, 0, Extra::None},
              {0, 0, Orientation::LandscapeLeft, Orientation::Portrait, {}, 0, Extra::None},
              {3, 0, Orientation::Portrait, Orientation::LandscapeLeft, {}, 0, Extra::None},
              {12, 0, Orientation::Portrait, Orientation::LandscapeLeft, {}, 0, Extra::None},
              {17, 0, Orientation::Portrait, Orientation::LandscapeLeft, {}, 0, Extra::None},
              {0, 0, Orientation::Portrait, Orientation::LandscapeLeft, {}, 2, Extra::Flight},
              {0, 0, Orientation::Portrait, Orientation::Portrait, {750, 1334}, 0, Extra::None},
              {0, 1, Orientation::Portrait, Orientation::LandscapeLeft, {}, 0, Extra::None},
              {81, 1, Orientation::Portrait, Orientation::LandscapeLeft, {}, 6, Extra::Flight},
              {0, 2, Orientation::Portrait, Orientation::LandscapeLeft, {}, 0, Extra::None}});
}

// A level game whose key cards have opened discard piles, turned: the opened piles show open, as
// the same game saved and started again shows them (a relaunch once drew them locked, and took no
// card on them).
TEST_F(TurnsFreshTest, OpenedDiscardPilesTurnedLookAsLaidOutFresh) {
    checkAll({{80, 0, Orientation::Portrait, Orientation::LandscapeLeft, {}, 0, Extra::OpenedPile},
              {81, 2, Orientation::LandscapeLeft, Orientation::Portrait, {}, 0, Extra::OpenedPile}});
}

// A level game lost on time, its cards thrown off the table (some still on their way), turned:
// the thrown cards lie at the new table's card size where their throw sends them on it, as on the
// same lost game laid out fresh (they once kept the old size and the old table's places, partly
// off screen), and the game stays lost without a clock.
TEST_F(TurnsFreshTest, ThrownCardsOfALossTurnedLookAsLaidOutFresh) {
    checkAll({{80, 0, Orientation::Portrait, Orientation::LandscapeLeft, {}, 0, Extra::Thrown},
              {81, 0, Orientation::LandscapeLeft, Orientation::Portrait, {}, 0, Extra::Thrown},
              {80, 2, Orientation::LandscapeLeft, Orientation::Portrait, {}, 0, Extra::Thrown}});
}

// A finished Poker Solitaire grid (every variant), its result bars up, turned or resized, against
// the same grid laid out fresh; and turns 0.1 to 0.3 s after the last card is placed, while it
// flies and its score comes up (the HIGH SCORE bar once landed under the bottom bar).
TEST_F(TurnsFreshTest, FinishedPokerSolitaireGridsTurnedLookAsLaidOutFresh) {
    auto grid = [](int game, int device, Orientation from, Orientation to, double lag) {
        Case c{game, device, from, to, {}, 0, Extra::GridFull};
        c.lag = lag;
        return c;
    };
    checkAll({grid(74, 0, Orientation::Portrait, Orientation::LandscapeLeft, 3),
              grid(75, 0, Orientation::LandscapeLeft, Orientation::Portrait, 3),
              grid(76, 0, Orientation::Portrait, Orientation::LandscapeLeft, 0.1),
              grid(74, 0, Orientation::Portrait, Orientation::LandscapeLeft, 0.3),
              grid(77, 1, Orientation::Portrait, Orientation::LandscapeLeft, 3),
              grid(78, 1, Orientation::LandscapeLeft, Orientation::Portrait, 0.2),
              grid(79, 2, Orientation::Portrait, Orientation::LandscapeLeft, 3)});
}

// A card picked by a first tap, then a turn: the turned table is a new table and lets it go, as
// the same state laid out fresh shows none picked (the level games once kept the pick on the turned
// table: 0.3 to 0.8% of pixels differed).
TEST_F(TurnsFreshTest, CardPickedByATapTurnedLooksAsLaidOutFresh) {
    launch(kDevices[0]);
    for (const auto& c :
         {Case{80, 0, Orientation::Portrait, Orientation::LandscapeLeft, {}, 2, Extra::Selected},
          Case{81, 0, Orientation::LandscapeLeft, Orientation::Portrait, {}, 2, Extra::Selected},
          Case{12, 0, Orientation::Portrait, Orientation::LandscapeLeft, {}, 2, Extra::Selected}}) {
        check(c);
    }
    quit();
}

// Hold'em mid-hand in a window resized to a larger table: the felt, the board's slots, the hole
// slots and every card in them lie and are sized as on a table set up at that size (its own
// relayout once moved them and kept the set-up's size: 32x48 where a fresh table has 38x58).
TEST_F(TurnsFreshTest, HoldEmResizedMidHandLooksAsSetUpAtThatSize) {
    const platform::Size larger{800, 450};
    auto holdEmSight = [&](bool resizeMidHand) {
        std::vector<std::string> lines;
        launch(kDevices[0]);
        if (HasFatalFailure())
            return lines;
        board().turnDevice(Orientation::LandscapeLeft);
        if (!resizeMidHand) {
            EXPECT_TRUE(board().screenDidChangeSize(larger));
        }
        board().startGameNumber(kTexasHoldEmGame);
        auto table = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
        if (!table) {
            ADD_FAILURE() << "no hold'em table";
            return lines;
        }
        tapButton(board().poker().bar.menuPlayHand);
        for (int i = 0; i < 200 && !table->waitingOnHuman(); ++i)
            clock.advance(0.1);
        EXPECT_TRUE(table->waitingOnHuman()) << table->handSummary();
        if (resizeMidHand) {
            EXPECT_TRUE(board().screenDidChangeSize(larger));
            EXPECT_EQ(board().game(), table) << "the hand goes on on the same table";
        }
        auto add = [&](const char* what, const std::shared_ptr<CardHolder>& slot) {
            if (!slot)
                return;
            lines.push_back(std::string(what) + " " + exactPlaceOf(*slot, screen()));
            if (auto card = slot->topCard())
                lines.push_back("  card " + exactPlaceOf(*card, screen()));
        };
        for (const auto& slot : table->boardSlots())
            add("board", slot);
        for (int seat = 0; seat < table->seatCount() && seat < TexasHoldEm::kMaxSeats; ++seat)
            for (int k = 0; k < 2; ++k)
                add("hole", table->holeSlot(seat, k));
        quit();
        return lines;
    };
    const auto resized = holdEmSight(true);
    const auto fresh = holdEmSight(false);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(resized, fresh);
}

// Hold'em turned (or its window resized) while a computer seat's speech bubble shows: every layer of
// the table (felt, slots and their cards, seat cards, bubbles, chips, banner, pot, bar buttons) lies,
// is sized and is ordered as on the same hand played at that shape without the turn. The seat
// cards once came to the top on the turn and hid the bubble, which also kept its old place.
TEST_F(TurnsFreshTest, HoldEmTurnedWhileTheComputerActsLooksAsPlayedAtThatShape) {
    struct Row {
        int device;
        std::optional<Orientation> to;
        platform::Size size;
    };
    const Row rows[] = {{0, Orientation::LandscapeRight, {}}, {0, std::nullopt, {800, 450}}};
    // The table's layers in order, each with its place and what it shows.
    auto tableLines = [&] {
        std::vector<std::string> lines;
        const auto& table = *board().getTableLayer();
        for (const auto& layer : table.sublayers()) {
            std::string line = classOf(*layer).name();
            if (auto* bubble = dynamic_cast<SpeechBubble*>(layer.get()))
                line += " \"" + bubble->text() + "\"";
            else if (auto* cell = dynamic_cast<PlayerCell*>(layer.get()))
                line += " " + cell->name();
            else if (auto* bit = dynamic_cast<MenuBit*>(layer.get()))
                line += " tag " + std::to_string(bit->tag());
            line += " " + exactPlaceOf(*layer, screen()) + (layer->isHidden() ? " hidden" : "") +
                    (layer->opacity() > 0 ? "" : " clear");
            lines.push_back(line);
            if (dynamic_cast<BitHolder*>(layer.get()))
                for (const auto& sub : layer->sublayers())
                    if (auto* bit = dynamic_cast<Bit*>(sub.get()); bit && bit->asCard())
                        lines.push_back("  card " + std::to_string(bit->asCard()->serialNumber()) +
                                        (bit->asCard()->faceUp() ? " up " : " down ") +
                                        exactPlaceOf(*sub, screen()));
        }
        return lines;
    };
    auto bubbleShows = [&] {
        for (const auto& layer : board().getTableLayer()->sublayers())
            if (auto* bubble = dynamic_cast<SpeechBubble*>(layer.get()))
                if (bubble->text() != SpeechBubble::kPlaceholder)
                    return true;
        return false;
    };
    // The hand dealt at the launch's shape, played until a computer seat's bubble shows; then
    // turned or resized (turnMidHand) or, the shape set before the deal, left as it is.
    auto play = [&](const Row& row, bool turnMidHand) {
        std::vector<std::string> lines;
        launch(kDevices[row.device]);
        if (HasFatalFailure())
            return lines;
        board().turnDevice(Orientation::LandscapeLeft);
        auto reshape = [&] {
            if (row.to) {
                EXPECT_EQ(board().turnDevice(*row.to), BoardController::DeviceTurn::Turned);
            } else {
                EXPECT_TRUE(board().screenDidChangeSize(row.size));
            }
        };
        if (!turnMidHand)
            reshape();
        board().startGameNumber(kTexasHoldEmGame);
        auto table = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
        if (!table) {
            ADD_FAILURE() << "no hold'em table";
            return lines;
        }
        tapButton(board().poker().bar.menuPlayHand);
        for (int i = 0; i < 400 && !bubbleShows(); ++i)
            clock.advance(0.05);
        EXPECT_TRUE(bubbleShows()) << "no computer seat acts: " << table->handSummary();
        if (turnMidHand) {
            reshape();
            EXPECT_EQ(board().game(), table) << "the hand goes on on the same table";
        }
        clock.advance(0.05);
        EXPECT_TRUE(bubbleShows()) << "the bubble is gone";
        lines = tableLines();
        quit();
        return lines;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.to ? std::string("turned to ") + BoardController::orientationName(*row.to)
                            : "resized to " + std::to_string(static_cast<int>(row.size.width)));
        const auto turned = play(row, true);
        const auto fresh = play(row, false);
        ASSERT_FALSE(fresh.empty());
        size_t at = 0;
        while (at < turned.size() && at < fresh.size() && turned[at] == fresh[at])
            ++at;
        EXPECT_TRUE(at == turned.size() && at == fresh.size())
            << "the first difference, line " << at
            << ":\n  turned: " << (at < turned.size() ? turned[at] : "(none)")
            << "\n  fresh:  " << (at < fresh.size() ? fresh[at] : "(none)");
        if (getenv("VELMORA_TURNS_DUMP"))
            for (size_t i = 0; i < std::max(turned.size(), fresh.size()); ++i)
                std::printf("%s %-70s | %s\n",
                            i < turned.size() && i < fresh.size() && turned[i] == fresh[i] ? " " : "*",
                            i < turned.size() ? turned[i].c_str() : "",
                            i < fresh.size() ? fresh[i].c_str() : "");
    }
}

// ---- Clocks, charges and score text through a turn ------------------------------------------------

// A turn within 0.1 s of a tap whose card then flies, the one-second clock ticking while it flies:
// the bar shows what it showed without the turn while the card flies and once it has landed (the
// score panel follows the clock's tick, not the turn), and a second later the game has the same
// score, time and statistics as the same play without the turn. The games are the points games
// whose tapped card flies to its place (a turn while it flew once searched a board without it:
// no move, no time charge for that second, and the bulb and the new score shown at once).
TEST_F(TurnsFreshTest, TurnAsATappedCardFliesKeepsClockChargesAndScoreText) {
    struct Row {
        int game;
        int steps;  // script steps before the tap
    };
    const Row rows[] = {{44, 3}, {46, 3}, {47, 3}, {54, 3}};
    struct Outcome {
        bool flew = false;
        std::string inFlight, landed;
        Seen later, end;
        std::vector<std::string> steps, midSecond;
    };
    launch(kDevices[0]);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(getHumanGameName(row.game)) + " on the phone");
        auto playTap = [&](bool turns) {
            Outcome out;
            Run run;
            run.game = row.game;
            run.seed = static_cast<std::uint32_t>(3000 + row.game);
            startFresh(run);
            std::mt19937 rng(run.seed);
            for (int i = 0; i < row.steps && !HasFatalFailure(); ++i) {
                step(rng);
                clock.advance(kStepSeconds);
            }
            // The tap 0.1 s before the clock's next tick (it ticks a whole number of seconds after
            // the launch); the card is 0.05 s on its way when the device turns.
            const double sinceLaunch = clock.now() - launchedAt;
            clock.advance(std::ceil(sinceLaunch + 1e-6) - sinceLaunch - 0.1);
            const double tappedAt = clock.now();
            out.flew = startAFlight();
            if (turns)
                turnThereAndBack();
            else
                clock.advance(0.02);
            out.inFlight = barText();
            // Landed and scored, before the next tick: a turn now shows the panel as it was.
            clock.advance(tappedAt + 0.5 - clock.now());
            if (turns)
                turnThereAndBack();
            out.landed = barText();
            clock.advance(1);
            out.later = look();
            // A few more steps of the script, each with a turn 0.3 s into its second: a step's
            // new score is shown at the next tick, whether or not the device turned.
            for (int i = 0; i < 4 && !HasFatalFailure(); ++i) {
                const double start = clock.now();
                out.steps.push_back(step(rng));
                clock.advance(0.3);
                if (turns)
                    turnThereAndBack();
                out.midSecond.push_back(barText());
                clock.advance(start + kStepSeconds - clock.now());
            }
            out.end = look();
            return out;
        };
        const auto without = playTap(false);
        const auto with = playTap(true);
        ASSERT_TRUE(without.flew && with.flew) << "no tapped card flies on this board";
        EXPECT_EQ(with.inFlight, without.inFlight) << "the bar while the card flies";
        EXPECT_EQ(with.landed, without.landed) << "the bar once it has landed, before the tick";
        EXPECT_TRUE(with.later == without.later) << "a second later, without turns and with them:\n"
                                                 << differences(without.later, with.later);
        ASSERT_EQ(with.steps, without.steps);
        for (size_t i = 0; i < with.midSecond.size() && i < without.midSecond.size(); ++i)
            EXPECT_EQ(with.midSecond[i], without.midSecond[i]) << "the bar 0.3 s after " << with.steps[i];
        EXPECT_TRUE(with.end == without.end) << "after the steps, without turns and with them:\n"
                                             << differences(without.end, with.end);
    }
    quit();
}

}  // namespace
