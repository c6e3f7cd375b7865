// Everything the table shows fits the screen: every game (all 83) on the phone, the notched phone
// and the tablet, in each orientation the game allows, keeps its holders on screen, clear of the
// bars and of each other, its countdown clock clear of the cards and its score inside its bar; the
// hold'em seats stay clear of the table's banner; every board alert, the action sheet and the slot
// machine fit; and a win leaves only the menu scene's win screen up. Playing on keeps it so: with
// the stock tapped empty and a stored win played, every card stays on screen and clear of the bars,
// every face-up card's rank corner shows, a tap on each pile's top card reaches that pile, and the
// table is what the same state saved and started again shows. CI plays each game on one screen, the
// screens taken in turn; VELMORA_FITS_FULL=1 plays every game on every screen, longer, and
// VELMORA_FITS_GAMES=n,m only the games named; VELMORA_FITS_DUMP=1 prints both tables' lines where
// a table differs from its relaunch. The relaunch is compared at every step of play, or at every
// n-th with VELMORA_FITS_RELAUNCH_EVERY=n: the sanitised build's default is 4 (there the compare is
// about half the play's cost, and the optimised build compares every step).
// Boards are built without drawing; pictures of the boards are written beside the test build only
// when VELMORA_FITS_SNAPSHOTS names their games (fits-<game>-<screen>.png).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "artwork/Frame.h"
#include "artwork/MenuCode.h"
#include "autoplay/DealMoves.h"
#include "autoplay/WinnablePool.h"
#include "board/BlockActionSheet.h"
#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/ImagePicker.h"
#include "board/MenuController.h"
#include "board/ScoreLayer.h"
#include "board/SpinMachineView.h"
#include "board/SpinViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/LayerWalk.h"
#include "platform/ui/Touch.h"
#include "poker/PlayerCellLayer.h"
#include "poker/PokerMenuBar.h"
#include "poker/PokerSolitaire.h"
#include "poker/TexasHoldEm.h"
#include "rules/SolitaireGame.h"
#include "rules/Yukon.h"
#include "table/BitHolder.h"
#include "table/BoardStateFormat.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Stack.h"
#include "tests/board/BoardTestFixture.h"
#include "tests/board/RelaunchedTable.h"

namespace {

using platform::DeviceProfile;
using platform::Rect;

// Half a point of slack for frames built from rounded design values.
constexpr double kSlack = 0.5;

bool overlap(const Rect& a, const Rect& b) {
    return a.origin.x + kSlack < b.origin.x + b.size.width &&
           b.origin.x + kSlack < a.origin.x + a.size.width &&
           a.origin.y + kSlack < b.origin.y + b.size.height &&
           b.origin.y + kSlack < a.origin.y + a.size.height;
}
bool inside(const Rect& inner, const Rect& outer) {
    return inner.origin.x >= outer.origin.x - kSlack && inner.origin.y >= outer.origin.y - kSlack &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + kSlack &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + kSlack;
}
std::string str(const Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f x %.1f)", r.origin.x, r.origin.y, r.size.width,
                  r.size.height);
    return text;
}

// A holder's outline in the view's space: its four corners (a turned pile is a turned
// rectangle, so piles set around a clock face are compared as they lie, not by their boxes).
using Quad = std::array<platform::Point, 4>;
Rect box(const Quad& q) {
    double x0 = q[0].x, y0 = q[0].y, x1 = x0, y1 = y0;
    for (const auto& p : q) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
Rect unite(const Rect& a, const Rect& b) {
    const double x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
    const double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return {x0, y0, x1 - x0, y1 - y0};
}
Quad quad(const Rect& r) {
    const double x1 = r.origin.x + r.size.width, y1 = r.origin.y + r.size.height;
    return {platform::Point{r.origin.x, r.origin.y}, platform::Point{x1, r.origin.y}, platform::Point{x1, y1},
            platform::Point{r.origin.x, y1}};
}
// Two convex outlines overlap unless an edge of one separates them (with the half-point slack).
bool overlap(const Quad& a, const Quad& b) {
    for (const Quad* q : {&a, &b}) {
        for (size_t i = 0; i < 4; ++i) {
            const auto& p = (*q)[i];
            const auto& n = (*q)[(i + 1) % 4];
            const double ax = -(n.y - p.y), ay = n.x - p.x;
            const double len = std::hypot(ax, ay);
            if (len == 0)
                continue;
            auto project = [&](const Quad& r, double& lo, double& hi) {
                lo = hi = (r[0].x * ax + r[0].y * ay) / len;
                for (const auto& c : r) {
                    const double v = (c.x * ax + c.y * ay) / len;
                    lo = std::min(lo, v), hi = std::max(hi, v);
                }
            };
            double alo, ahi, blo, bhi;
            project(a, alo, ahi);
            project(b, blo, bhi);
            if (ahi <= blo + kSlack || bhi <= alo + kSlack)
                return false;
        }
    }
    return true;
}

struct Screen {
    const char* name;
    DeviceProfile device;
    bool landscape;
};
std::vector<Screen> screens() {
    return {{"phone", DeviceProfile::phone(), false},
            {"phone-side", DeviceProfile::phone(), true},
            {"notched", DeviceProfile::notchedPhone(), false},
            {"notched-side", DeviceProfile::notchedPhone(), true},
            {"tablet", DeviceProfile::tablet(), false},
            {"tablet-side", DeviceProfile::tablet(), true}};
}

// Orientation mask bits of the board controller's answer.
constexpr int kPortraitMask = 2, kLandscapeMask = 8 | 16;

// The checks on a holder, and what may be let off one: a game, the check, the holder tags (-1
// for any; a pair for the apart check) and why.
enum Check { kOnScreen, kClearOfBars, kApart };
struct Allowance {
    std::vector<int> games;  // empty: every game
    Check check;
    int tag = -1, otherTag = -1;
    const char* reason;
};
bool tagsMatch(const Allowance& a, int tag, int otherTag) {
    auto one = [](int want, int got) { return want < 0 || want == got; };
    return (one(a.tag, tag) && one(a.otherTag, otherTag)) || (one(a.tag, otherTag) && one(a.otherTag, tag));
}

// Holders the games lay over each other on purpose.
const std::vector<Allowance>& byDesign() {
    static const std::vector<Allowance> list = {
        {{},
         kApart,
         0,
         3,
         "a waste that fans several cards is framed for them, and that frame reaches the stock's edge"},
        {{},
         kApart,
         0,
         4,
         "a waste that fans several cards is framed for them, and that frame reaches the stock's edge"},
        {{15, 16, 39}, kApart, 1, 1, "each row of the pyramid or the peaks half covers the row above it"},
        {{80, 81, 82}, kApart, 1, 1, "a level's cards lie in overlapping layers"},
        {{24},
         kApart,
         -1,
         -1,
         "the rank piles ring the centre piles, touching their neighbours, under the outer piles' inner "
         "ends"},
    };
    return list;
}

bool allowed(int number, Check check, int tag, int otherTag = -1) {
    for (const Allowance& a : byDesign())
        if (a.check == check && (a.games.empty() || std::count(a.games.begin(), a.games.end(), number)) &&
            tagsMatch(a, tag, otherTag))
            return true;
    return false;
}

class BoardFitsTest : public BoardTestFixture {
  protected:
    void SetUp() override { setUpBoard("velmora-fits", DeviceProfile::phone()); }
    void resetProgramState() override {
        resetBoardProgramState();
        CardGame::resetLandscapeAllowance();  // computed once per device, as at each start
        Yukon::resetWideScreen();             // likewise
        ImagePicker::setShared(nullptr);
        BlockBackground::resetShared();
    }
    void launch(const Screen& s) {
        delegate.reset();
        newProcess();
        useDevice(s.device, s.landscape);
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        clock.advance(1);
        if (board().alertIsUp() && board().alert())
            board().alert()->dismissWithClickedButtonIndex(0, false);
        clock.advance(1);
    }
    BoardController& board() const { return *delegate->controller(); }
    platform::Layer& root() const { return *board().contentView()->layer(); }
    Rect screenRect() const { return root().bounds(); }
    Rect inView(const platform::Layer& layer) const {
        return root().convertRectFromLayer(layer.bounds(), &layer);
    }
    // What a holder shows: a pile's cards as they are fanned now (its frame is the room the fan
    // may grow into, which the pile itself fits to the board's height), or the place of its
    // first card while it is empty; any other holder's own outline.
    Quad shown(BitHolder& holder) const {
        if (Stack* stack = holder.asStack()) {
            std::optional<Rect> cards;
            for (const auto& bit : stack->bits()) {
                const Rect r = box(outline(*bit));
                cards = cards ? unite(*cards, r) : r;
            }
            if (!cards) {
                const auto size = Card::cardSize();
                const auto p = stack->startPos();
                const Rect first{p.x - size.width / 2, p.y - size.height / 2, size.width, size.height};
                return {root().convertPointFromLayer(first.origin, stack),
                        root().convertPointFromLayer({first.origin.x + size.width, first.origin.y}, stack),
                        root().convertPointFromLayer(
                            {first.origin.x + size.width, first.origin.y + size.height}, stack),
                        root().convertPointFromLayer({first.origin.x, first.origin.y + size.height}, stack)};
            }
            return quad(*cards);
        }
        return outline(holder);
    }
    Quad outline(const platform::Layer& layer) const {
        const Rect b = layer.bounds();
        const double x0 = b.origin.x, y0 = b.origin.y, x1 = x0 + b.size.width, y1 = y0 + b.size.height;
        return {
            root().convertPointFromLayer({x0, y0}, &layer), root().convertPointFromLayer({x1, y0}, &layer),
            root().convertPointFromLayer({x1, y1}, &layer), root().convertPointFromLayer({x0, y1}, &layer)};
    }

    // The bars shown over the table, in the view's space.
    std::vector<std::pair<std::string, Rect>> bars() const {
        std::vector<std::pair<std::string, Rect>> out;
        const auto& b = board().menuBar();
        for (const auto& [name, layer] :
             {std::pair{"bottom bar", b.menuBanner}, std::pair{"top bar", b.menuBannerTop}})
            if (layer && !layer->isHidden() && layer->opacity() > 0 && layer->superlayer())
                out.emplace_back(name, inView(*layer));
        return out;
    }

    // The holders on the table (a holder's own sublayers are its cards, not further holders).
    static void collectHolders(const std::shared_ptr<platform::Layer>& layer,
                               std::vector<std::shared_ptr<BitHolder>>& out) {
        for (const auto& sub : layer->sublayers()) {
            if (sub->isHidden())
                continue;
            if (auto holder = std::dynamic_pointer_cast<BitHolder>(sub)) {
                out.push_back(holder);
                continue;
            }
            collectHolders(sub, out);
        }
    }

    // VELMORA_FITS_GAMES: the game numbers to play on, separated by commas (all when unset).
    static bool wanted(int number) {
        const char* games = getenv("VELMORA_FITS_GAMES");
        if (!games)
            return true;
        const std::string list = std::string(",") + games + ",";
        return list.find("," + std::to_string(number) + ",") != std::string::npos;
    }

    // VELMORA_FITS_SNAPSHOTS: "all", or the game numbers to picture, separated by commas.
    void snapshot(int number, const std::string& name) {
        const char* wanted = getenv("VELMORA_FITS_SNAPSHOTS");
        if (!wanted)
            return;
        const std::string list = std::string(",") + wanted + ",";
        if (list != ",all," && list.find("," + std::to_string(number) + ",") == std::string::npos)
            return;
        clock.advance(1);
        platform::Compositor::writePNG(root(), screenRect().size, 1, "fits-" + name + ".png");
    }

    // Every holder of the game on the table lies on screen, clear of the bars and of the others.
    void checkBoard(int number, const std::string& screen) {
        SCOPED_TRACE(getHumanGameName(number) + " (" + std::to_string(number) + ") on " + screen);
        auto table = board().getTableLayer();
        ASSERT_TRUE(table);
        std::vector<std::shared_ptr<BitHolder>> holders;
        collectHolders(table, holders);
        ASSERT_FALSE(holders.empty());
        const Rect screenBounds = screenRect();
        const auto barRects = bars();
        std::vector<Quad> outlines;
        for (const auto& h : holders) {
            outlines.push_back(shown(*h));
            const int tag = static_cast<int>(h->tag());
            const Rect f = box(outlines.back());
            if (!allowed(number, kOnScreen, tag)) {
                EXPECT_TRUE(inside(f, screenBounds)) << "holder " << tag << "/" << h->gameTag() << " "
                                                     << str(f) << " leaves the screen " << str(screenBounds);
            }
            if (allowed(number, kClearOfBars, tag))
                continue;
            for (const auto& [name, bar] : barRects)
                EXPECT_FALSE(overlap(outlines.back(), quad(bar)))
                    << "holder " << tag << " " << str(f) << " lies under the " << name << " " << str(bar);
        }
        // A countdown clock, a disc, lies clear of every card shown.
        auto game = cardGame();
        if (auto clockFace = game ? game->timerLayer(0) : nullptr; clockFace && shows(*clockFace)) {
            const Rect face = inView(*clockFace);
            const double r = face.size.width / 2, cx = face.origin.x + r, cy = face.origin.y + r;
            std::vector<const Card*> cards;
            collectCards(*table, cards);
            for (const Card* card : cards) {
                const Rect c = box(outline(*card));
                const double dx = cx - std::clamp(cx, c.origin.x, c.origin.x + c.size.width);
                const double dy = cy - std::clamp(cy, c.origin.y, c.origin.y + c.size.height);
                EXPECT_GE(std::hypot(dx, dy), r - kSlack)
                    << "the clock " << str(face) << " covers card " << card->serialNumber() << " " << str(c);
            }
        }
        for (size_t i = 0; i < outlines.size(); ++i)
            for (size_t j = i + 1; j < outlines.size(); ++j) {
                const int a = static_cast<int>(holders[i]->tag()), b = static_cast<int>(holders[j]->tag());
                if (allowed(number, kApart, a, b))
                    continue;
                EXPECT_FALSE(overlap(outlines[i], outlines[j]))
                    << "holders " << i << " (" << a << ") " << str(box(outlines[i])) << " and " << j << " ("
                    << b << ") " << str(box(outlines[j])) << " overlap";
            }
    }

    // ---- Playing on ------------------------------------------------------------------------

    // A layer shows when neither it nor a layer above it is hidden or clear.
    static bool shows(const platform::Layer& layer) {
        for (const platform::Layer* l = &layer; l; l = l->superlayer())
            if (l->isHidden() || l->opacity() <= 0)
                return false;
        return true;
    }
    // The cards the table shows (a card's own sublayers are its faces).
    static void collectCards(const platform::Layer& layer, std::vector<const Card*>& out) {
        for (const auto& sub : layer.sublayers()) {
            if (sub->isHidden() || sub->opacity() <= 0)
                continue;
            if (const auto* card = dynamic_cast<const Card*>(sub.get()))
                out.push_back(card);
            else
                collectCards(*sub, out);
        }
    }
    // The card a holder shows on top: a pile's last card, a deck's top card, a slot's card.
    static std::shared_ptr<Bit> topShown(BitHolder& holder) {
        if (Stack* stack = holder.asStack())
            return stack->topBit();
        if (Deck* deck = holder.asDeck())
            return deck->cards().empty() ? nullptr : deck->cards().back();
        return holder.bit();
    }
    platform::Point centreInView(const platform::Layer& layer) const {
        const Rect b = layer.bounds();
        return root().convertPointFromLayer({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2},
                                            &layer);
    }
    std::shared_ptr<CardGame> cardGame() const { return std::dynamic_pointer_cast<CardGame>(board().game()); }
    // A game won or lost (a timed level run out): its table throws the cards about.
    bool finished() const {
        auto game = cardGame();
        return !game || game->winner() || board().gameWon();
    }
    // Starts the game, leaving the one in play (the board asks first when it has moves).
    void startGame(int number) {
        const auto before = board().game();
        board().startGameNumber(number);
        if (board().game() == before)
            board().messageBoxResponse(kAbandonGameTag);
        settle();
    }
    // Lets flights land, the game's delayed work and the piles' fitting passes run, in small steps
    // of the clock and no further than they need.
    // A card slides (a deal, a redeal laying cards out) while it has a position animation: a tap
    // goes to where it is drawn, on its way.
    static bool sliding(const platform::Layer& layer) {
        for (const auto& sub : layer.sublayers()) {
            const auto keys = sub->animationKeys();
            if (dynamic_cast<const Card*>(sub.get()) &&
                std::find(keys.begin(), keys.end(), "position") != keys.end())
                return true;
            if (sliding(*sub))
                return true;
        }
        return false;
    }
    void settle() {
        auto game = cardGame();
        auto& loop = platform::RunLoop::main();
        auto busy = [&] {
            if (cardMoveAnimating() ||
                (game && loop.pendingPerforms(static_cast<const Game*>(game.get())) > 0))
                return true;
            for (int i = 0; i < BitHolder::getNumberBits(); ++i)
                if (auto holder = BitHolder::getUndoBitFor(i);
                    holder && holder->asStack() && holder->asStack()->onShrinkMission())
                    return true;
            return sliding(*board().getTableLayer());
        };
        // One step first: work queued for the main thread (an automatic move) starts there.
        int step = 0;
        do
            clock.advance(0.1);
        while (++step < 100 && busy());
    }

    // What went wrong while one game was played on one screen, each kind of fault once (with the
    // step that first showed it), so a fault that lasts does not repeat at every later step.
    struct Faults {
        std::map<std::string, std::string> first;
        // The holders a drag has been tried onto: in CI each once a game, at the step that first
        // offers a card it takes.
        std::set<const BitHolder*> dragged;
        // Steps of play checked so far: the relaunch is compared at every relaunchEvery()-th.
        int steps = 0;
        void note(const std::string& kind, const std::string& step, const std::string& detail) {
            first.emplace(kind, "after " + step + ": " + detail);
        }
    };

    // After a step of play: every card shown lies on screen and clear of the bars, and a tap at the
    // centre of each pile's top card reaches that pile (or one laid over it by design).
    void checkPlay(int number, const std::string& step, Faults& faults) {
        auto table = board().getTableLayer();
        if (!table || finished())
            return;
        const Rect screenBounds = screenRect();
        const auto barRects = bars();
        std::vector<const Card*> cards;
        collectCards(*table, cards);
        // Cards lie by the dozen in each pile: the pile's map into the view is worked out once
        // (an affine map, from where its origin and unit steps land) and laid on each card's frame.
        struct Map {
            platform::Point o, ex, ey;
            platform::Point operator()(double x, double y) const {
                return {o.x + x * ex.x + y * ey.x, o.y + x * ex.y + y * ey.y};
            }
        };
        std::map<const platform::Layer*, Map> maps;
        auto mapOf = [&](const platform::Layer* super) -> const Map& {
            auto [it, added] = maps.try_emplace(super);
            if (added) {
                const platform::Point o = root().convertPointFromLayer({0, 0}, super);
                const platform::Point x = root().convertPointFromLayer({1, 0}, super);
                const platform::Point y = root().convertPointFromLayer({0, 1}, super);
                it->second = {o, {x.x - o.x, x.y - o.y}, {y.x - o.x, y.y - o.y}};
            }
            return it->second;
        };
        for (const Card* card : cards) {
            const Map& map = mapOf(card->superlayer());
            const Rect r = card->frame();
            const double x1 = r.origin.x + r.size.width, y1 = r.origin.y + r.size.height;
            const Quad q = {map(r.origin.x, r.origin.y), map(x1, r.origin.y), map(x1, y1),
                            map(r.origin.x, y1)};
            const Rect f = box(q);
            const std::string where = "card " + std::to_string(card->serialNumber()) + " " + str(f);
            const int tag = card->holder() ? static_cast<int>(card->holder()->tag()) : -1;
            if (!allowed(number, kOnScreen, tag) && !inside(f, screenBounds))
                faults.note("a card of holder " + std::to_string(tag) + " leaves the screen", step, where);
            if (allowed(number, kClearOfBars, tag))
                continue;
            for (const auto& [name, bar] : barRects)
                if (overlap(q, quad(bar)))
                    faults.note("a card of holder " + std::to_string(tag) + " lies under the " + name, step,
                                where + " under " + str(bar));
        }
        std::vector<std::shared_ptr<BitHolder>> holders;
        collectHolders(table, holders);
        checkCorners(holders, step, faults);
        // Held while the taps are tried, the walk they all read is made once (and let go before
        // the drags change the tree).
        auto walk = platform::LayerWalk::of(*root().rootLayer(), platform::RunLoop::main().now());
        auto isHolder = [](const platform::Layer& l) {
            return dynamic_cast<const BitHolder*>(&l) != nullptr;
        };
        for (const auto& holder : holders) {
            auto top = topShown(*holder);
            if (!top || !shows(*top))
                continue;
            const platform::Point p = centreInView(*top);
            auto hit = std::dynamic_pointer_cast<BitHolder>(
                board().contentView()->hitTestPoint(p, isHolder, nullptr));
            const int tag = static_cast<int>(holder->tag());
            if (hit == holder || (hit && allowed(number, kApart, tag, static_cast<int>(hit->tag()))))
                continue;
            char at[48];
            std::snprintf(at, sizeof at, "(%.1f, %.1f)", p.x, p.y);
            faults.note("a tap on the top card of holder " + std::to_string(tag) + " misses it", step,
                        std::string("a tap at ") + at + " reaches " +
                            (hit ? "holder " + std::to_string(hit->tag()) + " " + str(box(outline(*hit)))
                                 : std::string("no holder")));
        }
        walk.reset();
        checkDrags(holders, step, faults);
        if (faults.steps++ % relaunchEvery() == 0)
            checkRelaunched(step, faults);
    }

    static int relaunchEvery() {
        if (settingIsOn("VELMORA_FITS_FULL"))
            return 1;
        const char* every = getenv("VELMORA_FITS_RELAUNCH_EVERY");
        const int n = every && *every ? atoi(every) : VELMORA_FITS_RELAUNCH_EVERY;
        return std::max(n, 1);
    }

    // The table is what the same state saved and started again shows (what a relaunch shows):
    // every holder, card and marker placed and sized alike, however the state was reached.
    void checkRelaunched(const std::string& step, Faults& faults) {
        auto game = cardGame();
        if (!game || finished())
            return;
        // Within a turn (Memory's first card of a pair turned up) the board saved is the turn's.
        if (auto turn = game->currentTurn(); turn && turn->boardState() != game->stateString())
            return;
        const auto running = relaunched::tableLines(*game);
        std::string why;
        const auto fresh = relaunched::relaunchedLines(*game, &why);
        if (!why.empty()) {
            faults.note("the game cannot be saved and started again", step, why);
            return;
        }
        if (const auto difference = relaunched::firstDifference(running, fresh); !difference.empty()) {
            faults.note("the table differs from the same state saved and started again", step, difference);
            if (getenv("VELMORA_FITS_DUMP"))
                for (size_t i = 0; i < std::max(running.size(), fresh.size()); ++i)
                    std::printf("%s %-60s | %s\n",
                                i < running.size() && i < fresh.size() && running[i] == fresh[i] ? " " : "*",
                                i < running.size() ? running[i].c_str() : "",
                                i < fresh.size() ? fresh[i].c_str() : "");
        }
    }

    // Where a finger drops a card on a holder: on its top card, else where its first card goes
    // (a pile) or its middle.
    platform::Point dropPoint(BitHolder& holder) const {
        if (auto top = topShown(holder); top && shows(*top))
            return centreInView(*top);
        if (Stack* stack = holder.asStack()) {
            const auto p = stack->startPos();
            return root().convertPointFromLayer(stack->upsideDown()
                                                    ? platform::Point{stack->bounds().size.width - p.x, p.y}
                                                    : platform::Point{p.x, stack->bounds().size.height - p.y},
                                                stack);
        }
        return centreInView(holder);
    }

    // A run that starts at the card at `index` of a fanned pile (the card and those on it) may
    // move to `to` as the game's move search asks it: the run may be picked up, and its first card
    // may go there (a free cell takes no run).
    static bool runMoves(CardGame& game, const std::shared_ptr<BitHolder>& from, size_t index,
                         const std::shared_ptr<BitHolder>& to) {
        Stack* stack = from->asStack();
        if (!stack || index + 1 >= stack->bits().size() || to->tag() == HolderTagFreeCell ||
            to->tag() == HolderTagUntracked)
            return false;
        auto card = std::dynamic_pointer_cast<Card>(stack->bits()[index]);
        if (!card || !card->faceUp() || card->superlayer() != stack)
            return false;
        auto probe = std::make_shared<DraggedStackTest>(std::static_pointer_cast<Stack>(from), index,
                                                        stack->bits().size() - index);
        return game.canBitMoveFrom(probe, from) && game.canBitMoveFromTo(card, from, to);
    }
    // Where a finger picks up the card at `index` of a pile with cards on it: the middle of the
    // strip of it the next card leaves showing, in the view's space.
    platform::Point stripInView(const Stack& stack, size_t index) const {
        const Rect f = stack.bits()[index]->frame(), next = stack.bits()[index + 1]->frame();
        auto along = [](double lo, double hi, double nextLo, double nextHi) {
            if (nextLo > lo)
                return (lo + nextLo) / 2;
            if (nextHi < hi)
                return (nextHi + hi) / 2;
            return (lo + hi) / 2;
        };
        const double x =
            along(f.origin.x, f.origin.x + f.size.width, next.origin.x, next.origin.x + next.size.width);
        const double y =
            along(f.origin.y, f.origin.y + f.size.height, next.origin.y, next.origin.y + next.size.height);
        return root().convertPointFromLayer({x, y}, &stack);
    }

    // A drag of each movable top card to each other holder whose rules take it lands there: the
    // finger goes from the card to the holder's drop point and lifts; the move is then taken back
    // (the game steps back to the turn before it), so play goes on as it was. In CI each holder is
    // dropped on once a game; VELMORA_FITS_FULL=1 tries every pair at every step, and also drags
    // each run the game's move search would move, picked up where its first card shows.
    void checkDrags(const std::vector<std::shared_ptr<BitHolder>>& holders, const std::string& step,
                    Faults& faults) {
        auto game = cardGame();
        BoardUIView* view = board().contentView();
        if (!game || !view)
            return;
        platform::TouchFeeder feeder(delegate->window());
        auto inWindow = [&](platform::Point p) { return view->convertPointToView(p, nullptr); };
        // The pairs are found first: a drop and its undo lay the table out again.
        constexpr size_t kTop = static_cast<size_t>(-1);
        struct Pair {
            std::shared_ptr<BitHolder> from, to;
            size_t run;  // the index of the run's first card in its pile, or kTop
        };
        std::vector<Pair> pairs;
        const bool full = settingIsOn("VELMORA_FITS_FULL");
        for (const auto& from : holders) {
            auto top = topShown(*from);
            if (!top || !shows(*top))
                continue;
            if (game->canBitMoveFrom(top, from)) {
                for (const auto& to : holders) {
                    if (to == from || !shows(*to) || !game->canBitMoveFromTo(top, from, to))
                        continue;
                    if (faults.dragged.insert(to.get()).second || full)
                        pairs.push_back({from, to, kTop});
                }
            }
            Stack* stack = from->asStack();
            if (!full || !stack || !stack->dragAsStacks())
                continue;
            for (size_t i = 0; i + 1 < stack->bits().size(); ++i)
                for (const auto& to : holders)
                    if (to != from && shows(*to) && runMoves(*game, from, i, to))
                        pairs.push_back({from, to, i});
        }
        for (const Pair& pair : pairs) {
            // The same state again (after the last pair's undo), its cards perhaps made anew.
            if (finished())
                return;
            std::shared_ptr<Bit> card;
            platform::Point a;
            if (pair.run == kTop) {
                card = topShown(*pair.from);
                if (!card || !game->canBitMoveFromTo(card, pair.from, pair.to))
                    return;
                a = centreInView(*card);
            } else {
                if (!runMoves(*game, pair.from, pair.run, pair.to))
                    return;
                a = stripInView(*pair.from->asStack(), pair.run);
            }
            const std::string before = game->stateString();
            const unsigned turn = game->currentTurnNo();
            const int score = game->score();
            const platform::Point b = dropPoint(*pair.to);
            feeder.drag(inWindow(a), inWindow(b), 2);
            settle();
            if (game->stateString() == before) {
                char at[64];
                std::snprintf(at, sizeof at, "(%.1f, %.1f) to (%.1f, %.1f)", a.x, a.y, b.x, b.y);
                const std::string what = pair.run == kTop ? "a drag the rules take" : "a run the rules move";
                faults.note(what + " from holder " + std::to_string(pair.from->tag()) + " to holder " +
                                std::to_string(pair.to->tag()) + " does not land",
                            step, std::string("dragged ") + at + ", the pile " + str(box(shown(*pair.to))));
                continue;
            }
            // A drop that wins the game ends the play on; nothing is taken back.
            if (finished())
                return;
            if (!game->setCurrentTurnNo(turn)) {
                faults.note("a drop the check made cannot be taken back", step, before);
                return;
            }
            game->undoActionFinished();
            game->setScore(score);
            settle();
            if (game->stateString() != before) {
                faults.note("a drop the check made cannot be taken back", step, before);
                return;
            }
        }
    }

    // Every face-up card of a pile with a card on it shows its rank at one of its two index
    // corners (top left, or turned at the bottom right): no later card of the pile covers it.
    void checkCorners(const std::vector<std::shared_ptr<BitHolder>>& holders, const std::string& step,
                      Faults& faults) {
        for (const auto& holder : holders) {
            Stack* stack = holder->asStack();
            if (!stack || stack->numberOfBits() < 2)
                continue;
            const auto& bits = stack->bits();
            for (size_t i = 0; i + 1 < bits.size(); ++i) {
                auto card = std::dynamic_pointer_cast<Card>(bits[i]);
                if (!card || !card->faceUp() || card->superlayer() != stack)
                    continue;
                const Rect f = card->frame();
                const platform::Size corner = Card::rankCornerSize(f.size);
                const Rect topLeft{f.origin.x, f.origin.y, corner.width, corner.height};
                const Rect bottomRight{f.origin.x + f.size.width - corner.width,
                                       f.origin.y + f.size.height - corner.height, corner.width,
                                       corner.height};
                bool topLeftShows = true, bottomRightShows = true;
                for (size_t j = i + 1; j < bits.size() && (topLeftShows || bottomRightShows); ++j) {
                    if (bits[j]->superlayer() != stack)
                        continue;
                    const Rect over = bits[j]->frame();
                    topLeftShows = topLeftShows && !overlap(topLeft, over);
                    bottomRightShows = bottomRightShows && !overlap(bottomRight, over);
                }
                if (topLeftShows || bottomRightShows)
                    continue;
                char detail[160];
                const Rect next = bits[i + 1]->frame();
                std::snprintf(
                    detail, sizeof detail,
                    "card %d of %zu at %s, the next %.1f x %.1f points on, hides a %.1f x %.1f corner",
                    card->serialNumber(), bits.size(), str(f).c_str(), std::abs(next.origin.x - f.origin.x),
                    std::abs(next.origin.y - f.origin.y), corner.width, corner.height);
                faults.note("a covered card of holder " + std::to_string(holder->tag()) + " hides its rank",
                            step, detail);
                break;
            }
        }
    }

    // The visible stock with cards to deal (tag 0), if any.
    std::shared_ptr<Deck> stockToTap() const {
        std::vector<std::shared_ptr<BitHolder>> holders;
        collectHolders(board().getTableLayer(), holders);
        for (const auto& holder : holders)
            if (Deck* deck = holder->asDeck(); deck && holder->tag() == HolderTagStock &&
                                               !deck->cards().empty() && shows(*deck->cards().back()))
                return std::static_pointer_cast<Deck>(holder);
        return nullptr;
    }

    // Taps the stock's top card, as a finger does, until the stock is empty or the game is over.
    void tapStockEmpty(int number, Faults& faults) {
        platform::TouchFeeder feeder(delegate->window());
        for (int taps = 1; taps <= 120; ++taps) {
            auto stock = stockToTap();
            auto game = cardGame();
            if (!stock || !game || finished())
                return;
            const std::string before = game->stateString();
            const platform::Point p =
                board().contentView()->convertPointToView(centreInView(*stock->cards().back()), nullptr);
            feeder.tap(p.x, p.y);
            settle();
            const std::string step = "stock tap " + std::to_string(taps);
            // A stock that deals only as its game allows (a clock's centre, a poker grid's stock)
            // stops here; whether the tap reached it is checkPlay's question.
            if (game->stateString() == before)
                return;
            checkPlay(number, step, faults);
        }
    }

    // Lays a deal of the game's pool as a winnable deal is laid and plays its stored moves,
    // checking the table after each: in CI the deal won in the fewest moves (each step saves and
    // starts the game again, at a cost that grows with its turns: the first Spider 3 Suit deal
    // takes 1,346), with VELMORA_FITS_FULL=1 the pool's first.
    // The stored win of a game the play-on plays (see playStoredWin), if its pool has one.
    static std::optional<WonDeal> storedWin(int number, bool first) {
        char name[32];
        std::snprintf(name, sizeof name, "winnable%02d.txt", number);
        const auto file = std::filesystem::path(VELMORA_POOL_DIR) / name;
        if (!std::filesystem::exists(file))
            return std::nullopt;
        auto deals = readPool(file);
        EXPECT_TRUE(deals) << file;
        if (!deals || deals->empty())
            return std::nullopt;
        if (first)
            return deals->front();
        return *std::min_element(deals->begin(), deals->end(), [](const WonDeal& a, const WonDeal& b) {
            return a.moves.size() < b.moves.size();
        });
    }

    // Starts the game and lays the deal as a winnable deal is laid, its shuffles as they were.
    void layStoredDeal(int number, const WonDeal& deal) {
        startGame(number);
        auto game = cardGame();
        ASSERT_TRUE(game);
        setRestoredBoardInvalid(false);
        game->setStateString(deal.board);
        ASSERT_FALSE(restoredBoardInvalid()) << "the pool's board of seed " << deal.seed;
        if (game->turns().size() > 1)
            game->turns()[1]->overrideState(deal.board);
        game->undoActionFinished();
        board().updateCanPlay();
        if (auto shuffles = shufflesAsDealt(getMenuGameName(number), deal.seed))
            platform::ShuffleSource::shared() = *shuffles;
        settle();
    }

    // The card sizes a table showed after each move of a game: how often the size changed, how
    // often a change went back the way the one before came (a reversal), how many moves apart
    // two changes came at the closest, and the first reversal within kCalmMoves of the change
    // before it.
    static constexpr int kCalmMoves = 10;
    struct SizeTrail {
        double height = 0, before = 0;  // now, and before the last change
        int lastChange = 0, direction = 0;
        int changes = 0, reversals = 0, quickReversals = 0, closest = 0;
        std::string firstQuick;
        void note(int move, double now) {
            if (height == 0 || now == height) {
                height = now;
                return;
            }
            const int way = now > height ? 1 : -1;
            const int apart = move - lastChange;
            if (changes > 0) {
                closest = closest == 0 ? apart : std::min(closest, apart);
                if (way != direction) {
                    ++reversals;
                    if (apart <= kCalmMoves && quickReversals++ == 0) {
                        char text[160];
                        std::snprintf(text, sizeof text,
                                      "the card height went from %g to %g at move %d and to %g at move %d",
                                      before, height, lastChange, now, move);
                        firstQuick = text;
                    }
                }
            }
            ++changes;
            direction = way;
            lastChange = move;
            before = height;
            height = now;
        }
    };

    // Lays a deal of the game's pool as a winnable deal is laid and plays its stored moves,
    // checking the table after each: in CI the deal won in the fewest moves (each step saves and
    // starts the game again, at a cost that grows with its turns: the first Spider 3 Suit deal
    // takes 1,346), with VELMORA_FITS_FULL=1 the pool's first. The card size stays calm: no
    // change of it goes back within kCalmMoves moves of the one before.
    void playStoredWin(int number, Faults& faults) {
        const auto deal = storedWin(number, settingIsOn("VELMORA_FITS_FULL"));
        if (!deal)
            return;
        layStoredDeal(number, *deal);
        auto game = cardGame();
        ASSERT_TRUE(game);
        checkPlay(number, "the stored deal", faults);
        SizeTrail sizes;
        sizes.note(0, Card::cardSize().height);
        for (size_t i = 0; i < deal->moves.size() && !finished(); ++i) {
            ASSERT_TRUE(performMove(*game, deal->moves[i])) << "move " << i + 1 << " " << deal->moves[i];
            settle();
            const std::string step = "stored move " + std::to_string(i + 1) + " (" + deal->moves[i] + ")";
            if (!finished()) {
                sizes.note(static_cast<int>(i) + 1, Card::cardSize().height);
                if (sizes.quickReversals == 1 && !sizes.firstQuick.empty()) {
                    faults.note("the card size goes back within " + std::to_string(kCalmMoves) + " moves",
                                step, sizes.firstQuick);
                    sizes.firstQuick.clear();
                }
            }
            checkPlay(number, step, faults);
        }
        EXPECT_TRUE(game->winner()) << "the stored win of seed " << deal->seed << " is not won";
    }

    // One move of a played deal, as a new player makes them: an automatic move where the game
    // offers one, else (in a random order, weighted) a drop the move search hints, the stock, or
    // any legal drop of a face-up card or run; never back to a board already seen. False when no
    // move is left.
    bool playOneMove(CardGame& game, std::mt19937& rng, std::set<std::string>& seen) {
        std::vector<std::string> hinted, drops, stock;
        int code = 0;
        const auto listed = game.isThereAMove(&code);
        std::set<const Bit*> hints;
        for (const auto& bit : listed)
            hints.insert(bit.get());
        std::vector<std::shared_ptr<BitHolder>> holders;
        collectHolders(board().getTableLayer(), holders);
        for (const auto& src : holders) {
            if (src->tag() == HolderTagStock) {
                stock.push_back(std::string(SolitaireGame::cardCount(src) ? "stock:" : "redeal:") +
                                holderTag(src));
                continue;
            }
            const auto cards = cardsInHolder(src);
            Stack* pile = src->asStack();
            for (size_t i = 0; i < cards.size(); ++i) {
                const bool top = i + 1 == cards.size();
                if (!cards[i]->faceUp() || (!top && (!pile || !pile->dragAsStacks())))
                    continue;
                std::shared_ptr<Bit> probe = cards[i];
                if (!top)
                    probe = std::make_shared<DraggedStackTest>(std::static_pointer_cast<Stack>(src), i,
                                                               cards.size() - i);
                if (!game.canBitMoveFrom(probe, src))
                    continue;
                for (const auto& dst : holders) {
                    if (dst == src || dst->tag() == HolderTagStock || !game.canBitMoveFromTo(probe, src, dst))
                        continue;
                    const auto text = dropMove(cards[i]->serialNumber(), src, static_cast<int>(i), dst);
                    (hints.count(cards[i].get()) ? hinted : drops).push_back(text);
                }
            }
        }
        std::shuffle(hinted.begin(), hinted.end(), rng);
        std::shuffle(drops.begin(), drops.end(), rng);
        std::vector<std::string> order;
        if (game.gameCanAutoMove() && game.canAutoMove())
            order.push_back("auto");
        // Mostly the hints first; now and then a random drop or the stock first.
        const unsigned pick = rng() % 10;
        const std::vector<std::string>* kinds[3] = {&hinted, &drops, &stock};
        const int first = pick < 6 ? 0 : pick < 8 ? 1 : 2;
        for (int k : {first, (first + 1) % 3, (first + 2) % 3})
            order.insert(order.end(), kinds[k]->begin(), kinds[k]->end());
        static const bool trace = settingIsOn("VELMORA_FITS_TRACE");
        if (trace)
            std::printf("  %zu hinted, %zu drops, %zu stock\n", hinted.size(), drops.size(), stock.size());
        for (const std::string& move : order) {
            const std::string before = game.stateString();
            if (!performMove(game, move))
                continue;
            settle();
            const std::string after = game.stateString();
            if (after == before)
                continue;
            if (seen.insert(after).second || finished()) {
                if (trace)
                    std::printf("  %s\n", move.c_str());
                return true;
            }
            const unsigned turn = game.currentTurnNo();
            if (turn > 1 && game.setCurrentTurnNo(turn - 1)) {
                game.undoActionFinished();
                settle();
            }
            if (game.stateString() != before)
                return true;  // no way back: the board is played on from here
        }
        return false;
    }

    // What a layer draws (its words and filled shapes), in the view's space; its frame when it
    // draws nothing. A seat's card is far larger than the avatar, name and money it draws.
    Rect drawnExtent(platform::Layer& layer) const {
        const Rect b = layer.bounds();
        auto ctx = platform::GraphicsContext::createBitmap(static_cast<int>(std::ceil(b.size.width)),
                                                           static_cast<int>(std::ceil(b.size.height)), 1);
        std::optional<Rect> drawn;
        auto add = [&](const Rect& r) { drawn = drawn ? unite(*drawn, r) : r; };
        stylekit::observeDrawing([&](const stylekit::DrawnLabel& l) { add(l.line); }, add);
        layer.drawInContext(*ctx);
        stylekit::observeDrawing({}, {});
        return drawn ? root().convertRectFromLayer(*drawn, &layer) : inView(layer);
    }

    // What the score draws lies inside the bar it stands in.
    void checkScore(int number, const std::string& screen) {
        const auto& label = board().menuBar().scoreLabel;
        if (!label || label->isHidden() || !label->superlayer())
            return;
        const Rect drawn = drawnExtent(*label);
        const Rect frame = inView(*label);
        const platform::Point centre{frame.origin.x + frame.size.width / 2,
                                     frame.origin.y + frame.size.height / 2};
        for (const auto& [name, bar] : bars()) {
            if (bar.contains(centre)) {
                EXPECT_TRUE(inside(drawn, bar))
                    << getHumanGameName(number) << " (" << number << ") on " << screen
                    << ": the score draws at " << str(drawn) << ", out of the " << name << " " << str(bar);
            }
        }
    }

    // The hold'em seats: what each draws lies on screen, clear of the others and of the table's
    // banner.
    void checkSeats(const std::string& screen) {
        SCOPED_TRACE("hold'em seats on " + screen);
        auto holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
        ASSERT_TRUE(holdem);
        std::vector<std::pair<std::string, Rect>> seats;
        for (const std::string& udid : board().playerUDIDList())
            if (auto card = board().userCardForUDID(udid); card && !card->isHidden() && card->superlayer())
                seats.emplace_back(udid, drawnExtent(*card));
        ASSERT_FALSE(seats.empty());
        auto banner = holdem->bannerLayer();
        for (size_t i = 0; i < seats.size(); ++i) {
            EXPECT_TRUE(inside(seats[i].second, screenRect()))
                << "seat " << seats[i].first << " leaves the screen";
            if (banner && !banner->isHidden()) {
                EXPECT_FALSE(overlap(seats[i].second, inView(*banner)))
                    << "seat " << seats[i].first << " " << str(seats[i].second) << " lies under the banner "
                    << str(inView(*banner));
            }
            for (size_t j = i + 1; j < seats.size(); ++j)
                EXPECT_FALSE(overlap(seats[i].second, seats[j].second))
                    << "seats " << seats[i].first << " and " << seats[j].first << " overlap";
        }
    }

    // Where a seat's mark (dealer or blind button) draws on its card, in the view's space: the
    // pixels a copy of the card changes when the mark shows. Every seat may hold the button.
    std::optional<Rect> markExtent(const PlayerCell& cell) const {
        auto copy = std::dynamic_pointer_cast<PlayerCell>(cell.copy());
        if (!copy)
            return std::nullopt;
        const Rect b = cell.bounds();
        auto draw = [&](int state) {
            copy->setDealerState(state);
            auto ctx = platform::GraphicsContext::createBitmap(static_cast<int>(std::ceil(b.size.width)),
                                                               static_cast<int>(std::ceil(b.size.height)), 1);
            copy->drawInContext(*ctx);
            return ctx;
        };
        const auto with = draw(PlayerCell::kDealer), without = draw(-1);
        std::optional<Rect> changed;
        for (int y = 0; y < with->pixelHeight(); ++y)
            for (int x = 0; x < with->pixelWidth(); ++x)
                if (!(with->pixelAt(x, y) == without->pixelAt(x, y))) {
                    const Rect px{b.origin.x + x, b.origin.y + y, 1, 1};
                    changed = changed ? unite(*changed, px) : px;
                }
        if (!changed)
            return std::nullopt;
        return root().convertRectFromLayer(*changed, &cell);
    }

    // At a showdown every seat's hole cards lie face up, and no seat's mark covers them.
    void checkShowdown(const std::string& screen) {
        SCOPED_TRACE("hold'em showdown on " + screen);
        auto holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
        ASSERT_TRUE(holdem);
        auto deal = std::make_shared<MenuBit>();
        deal->setTag(73);
        board().menuController()->respondToMenuBit(deal);
        clock.advance(5);
        holdem->forceShowdown();
        clock.advance(2);
        int shown = 0;
        for (int seat = 0; seat < holdem->seatCount(); ++seat) {
            auto record = holdem->recordOfSeat(seat);
            auto cell = record ? board().userCardForUDID(record->udid()) : nullptr;
            if (!cell || cell->isHidden() || !cell->superlayer())
                continue;
            const std::optional<Rect> mark = markExtent(*cell);
            ASSERT_TRUE(mark) << "seat " << seat << " draws no mark";
            for (int k = 0; k < 2; ++k) {
                auto slot = holdem->holeSlot(seat, k);
                auto card = slot ? slot->topCard() : nullptr;
                if (!card || !card->faceUp())
                    continue;
                ++shown;
                EXPECT_FALSE(overlap(*mark, inView(*card)))
                    << "seat " << seat << "'s mark " << str(*mark) << " lies over its hole card " << k << " "
                    << str(inView(*card));
            }
        }
        EXPECT_GT(shown, 0) << "no hole card shown";
    }

    // At the end of a hand the deal button comes back: live, it shows the picture of what a tap
    // on it does, as a frame draws it (the picture it draws for its tag; the rebuy picture only
    // while it rebuys).
    void checkDealButton(const std::string& screen) {
        SCOPED_TRACE("hold'em deal button at the end of a hand on " + screen);
        auto holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
        ASSERT_TRUE(holdem);
        const auto& bar = board().poker().bar;
        ASSERT_TRUE(bar.canIRedealPoker);
        for (int i = 0; i < 60 && !(holdem->actionIsVisible(73) && bar.canIRedealPoker->opacity() > 0); ++i)
            clock.advance(0.5);
        ASSERT_TRUE(holdem->actionIsVisible(73)) << "the hand does not end";
        auto& button = *bar.canIRedealPoker;
        ASSERT_GT(button.opacity(), 0) << "the deal button is not live";
        button.displayIfNeeded();
        ASSERT_TRUE(button.contents()) << "the live deal button (tag " << button.tag() << ") shows nothing";
        if (button.tag() == PokerMenuBarState::kRebuy)
            return;
        // Anything but a rebuy shows the picture the button draws for its tag.
        const uint64_t shown = button.contents().contentHash();
        button.setNeedsDisplay();
        button.displayIfNeeded();
        EXPECT_EQ(shown, button.contents().contentHash())
            << "the deal button (tag " << button.tag() << ") shows another picture than its own";
    }
};

// One case per screen, so the test's shards share the screens.
class BoardFitsScreenTest : public BoardFitsTest, public ::testing::WithParamInterface<int> {};

TEST_P(BoardFitsScreenTest, EveryGameFitsTheScreenInEachOrientationItAllows) {
    {
        const Screen s = screens()[static_cast<size_t>(GetParam())];
        SCOPED_TRACE(s.name);
        launch(s);
        int checked = 0;
        for (int number = 0; number < kNumberOfGames; ++number) {
            startGame(number);
            ASSERT_EQ(board().iCurrentGameNumber(), number);
            const bool holdEm = number == kTexasHoldEmGame || number == kTexasHoldEmProGame;
            const int mask = board().supportedInterfaceOrientations();
            if (mask & (s.landscape ? kLandscapeMask : kPortraitMask)) {
                ++checked;
                checkBoard(number, s.name);
                checkScore(number, s.name);
                if (holdEm)
                    checkSeats(s.name);
                snapshot(number, std::to_string(number) + "-" + s.name);
                if (holdEm) {
                    checkShowdown(s.name);
                    snapshot(number, std::to_string(number) + "-showdown-" + s.name);
                    checkDealButton(s.name);
                }
            }
            // A hold'em table turns the device on its side, and a launch would restore it: the
            // games after it start afresh, from a solitaire game, on the screen as it was.
            if (holdEm) {
                startGame(0);
                launch(s);
            }
        }
        // Only the hold'em tables keep to one orientation.
        EXPECT_GE(checked, s.landscape ? kNumberOfGames : kNumberOfGames - 2);
    }
}
INSTANTIATE_TEST_SUITE_P(Screens, BoardFitsScreenTest, ::testing::Range(0, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = screens()[static_cast<size_t>(info.param)].name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Playing on keeps every card on screen, clear of the bars, and every pile's top card in reach:
// a game has its stock tapped until it is empty, then a stored winnable deal is laid and won by
// its moves. Each game is played on one screen, the screens taken in turn (on every screen with
// VELMORA_FITS_FULL=1). One case per screen and quarter of its games, so the shards share the
// work.
class BoardPlayScreenTest : public BoardFitsTest, public ::testing::WithParamInterface<int> {};

constexpr int kPlayParts = 4;

TEST_P(BoardPlayScreenTest, PlayKeepsEveryCardOnScreenAndEveryPileInReach) {
    const size_t screen = static_cast<size_t>(GetParam() / kPlayParts);
    Screen s = screens()[screen];
    // Points are what this looks at, never pixels: at one pixel a point the bar, buttons and
    // badges that each step redraws cost the least (under the sanitizers most of a step).
    s.device.scale = 1;
    const int part = GetParam() % kPlayParts;
    SCOPED_TRACE(s.name);
    launch(s);
    // Automatic moves stay with the stored moves' own "auto" steps.
    if (!board().autoplayDisabled())
        board().toggleAutoMove();
    const bool full = settingIsOn("VELMORA_FITS_FULL");
    const size_t screenCount = screens().size();
    for (int number = 0; number < kNumberOfGames; ++number) {
        // The hold'em tables have no stock and no stored wins (their seats: checkSeats).
        if (number == kTexasHoldEmGame || number == kTexasHoldEmProGame)
            continue;
        const int turn = full ? number : number / static_cast<int>(screenCount);
        if (turn % kPlayParts != part || (!full && static_cast<size_t>(number) % screenCount != screen))
            continue;
        if (!wanted(number))
            continue;
        startGame(number);
        const int mask = board().supportedInterfaceOrientations();
        if (!(mask & (s.landscape ? kLandscapeMask : kPortraitMask)))
            continue;
        Faults faults;
        checkPlay(number, "the deal", faults);
        tapStockEmpty(number, faults);
        playStoredWin(number, faults);
        for (const auto& [kind, detail] : faults.first)
            ADD_FAILURE() << getHumanGameName(number) << " (" << number << ") on " << s.name << ": " << kind
                          << "; " << detail;
    }
}
INSTANTIATE_TEST_SUITE_P(ScreensAndGames, BoardPlayScreenTest, ::testing::Range(0, 6 * kPlayParts),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = screens()[static_cast<size_t>(info.param / kPlayParts)].name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name + "_part" + std::to_string(info.param % kPlayParts);
                         });

// The card size over each game's stored win on every screen, the moves alone played (no checks
// between them): a table of its changes, reversals and the fewest moves between two changes, and
// no reversal within kCalmMoves moves. Opt-in, a measure: VELMORA_FITS_SIZES=1 plays the deals
// the play-on plays in CI, VELMORA_FITS_SIZES=first the pool's first (VELMORA_FITS_FULL's).
TEST_F(BoardFitsTest, TheCardSizeOfEveryStoredWinStaysCalm) {
    const char* mode = getenv("VELMORA_FITS_SIZES");
    if (!mode || !*mode || std::string(mode) == "0")
        GTEST_SKIP() << "a measure: VELMORA_FITS_SIZES=1 (or =first) plays it";
    const bool first = std::string(mode) == "first";
    std::printf("%-26s %-13s %6s %8s %10s %6s %8s\n", "game", "screen", "moves", "changes", "reversals",
                "quick", "closest");
    for (Screen s : screens()) {
        s.device.scale = 1;
        launch(s);
        if (!board().autoplayDisabled())
            board().toggleAutoMove();
        int moves = 0, changes = 0, reversals = 0, quick = 0;
        for (int number = 0; number < kNumberOfGames; ++number) {
            if (!wanted(number) || number == kTexasHoldEmGame || number == kTexasHoldEmProGame)
                continue;
            const auto deal = storedWin(number, first);
            if (!deal)
                continue;
            startGame(number);
            if (!(board().supportedInterfaceOrientations() & (s.landscape ? kLandscapeMask : kPortraitMask)))
                continue;
            layStoredDeal(number, *deal);
            auto game = cardGame();
            ASSERT_TRUE(game);
            SizeTrail sizes;
            sizes.note(0, Card::cardSize().height);
            size_t i = 0;
            for (; i < deal->moves.size() && !finished(); ++i) {
                ASSERT_TRUE(performMove(*game, deal->moves[i]))
                    << getHumanGameName(number) << " move " << i + 1;
                settle();
                if (!finished())
                    sizes.note(static_cast<int>(i) + 1, Card::cardSize().height);
            }
            moves += static_cast<int>(i);
            changes += sizes.changes;
            reversals += sizes.reversals;
            quick += sizes.quickReversals;
            if (sizes.changes > 0)
                std::printf("%-26s %-13s %6zu %8d %10d %6d %8d\n", getHumanGameName(number).c_str(), s.name,
                            i, sizes.changes, sizes.reversals, sizes.quickReversals, sizes.closest);
            EXPECT_EQ(sizes.quickReversals, 0)
                << getHumanGameName(number) << " on " << s.name << ": " << sizes.firstQuick;
        }
        std::printf("%-26s %-13s %6d %8d %10d %6d\n", "all games", s.name, moves, changes, reversals, quick);
    }
}

// Every game's piles keep each covered card's rank corner readable, and the card size calm, over
// a deal nobody stored: seed 7003 played as TheCardSizeOfPlayedDeals plays it (automatic moves,
// hints, the stock, random legal drops) for up to kGuardMoves moves, on the phones on their side,
// where the piles' room is the shortest (each game on one of the two, in turn), and upright on
// the phone for the games whose rows fan across the table (their pool's first deal as well, where
// Super Flower Garden's fans grow past a row of four). No two changes of the card size come
// within 3 moves of each other. Upright, a row across never plays at cards smaller than its deal's
// while its fans leave the lower half of the screen empty: there it stands its fans fewer to a row
// before the cards shrink. One case per screen and half of its games, so the shards share the work.
class BoardPlayedDealTest : public BoardFitsTest, public ::testing::WithParamInterface<int> {};

TEST_P(BoardPlayedDealTest, APlayedDealShowsEveryRankAtACalmSize) {
    constexpr int kGuardMoves = 80, kCalmApart = 3;
    const std::set<std::string> across = {"La Belle Lucie", "Trefoil", "The Fan", "Super Flower Garden",
                                          "Cruel Solitaire"};
    const int screen = GetParam() / 2, part = GetParam() % 2;
    Screen s = screens()[static_cast<size_t>(screen == 2 ? 0 : screen == 0 ? 1 : 3)];
    s.device.scale = 1;
    SCOPED_TRACE(s.name);
    launch(s);
    if (!board().autoplayDisabled())
        board().toggleAutoMove();
    int turn = 0;
    for (int number = 0; number < kNumberOfGames; ++number) {
        if (number == kTexasHoldEmGame || number == kTexasHoldEmProGame || !wanted(number))
            continue;
        const std::string name = getHumanGameName(number);
        if (screen == 2 ? !across.count(name) : turn++ % 4 != screen * 2 + part)
            continue;
        if (screen == 2 && number % 2 != part)
            continue;
        // Rows across play the pool's first deal as well (0 below): there the rows grow longest.
        for (const unsigned seed :
             screen == 2 ? std::vector<unsigned>{7003, 0} : std::vector<unsigned>{7003}) {
            if (seed == 0) {
                const auto deal = storedWin(number, true);
                if (!deal)
                    continue;
                startGame(number);
                layStoredDeal(number, *deal);
            } else {
                platform::ShuffleSource::shared().seed(seed);
                startGame(number);
            }
            if (!(board().supportedInterfaceOrientations() & (s.landscape ? kLandscapeMask : kPortraitMask)))
                break;
            auto game = cardGame();
            ASSERT_TRUE(game);
            std::mt19937 rng(static_cast<std::uint32_t>(number * 7919 + 17));
            std::set<std::string> seen{game->stateString()};
            Faults faults;
            const double dealt = Card::cardSize().height;
            double height = dealt;
            std::optional<PileLayoutChoice> laidOut;
            int lastChange = -kCalmApart - 1;
            for (int move = 0; move <= kGuardMoves && !finished(); ++move) {
                if (move > 0 && !playOneMove(*game, rng, seen))
                    break;
                const std::string step = "move " + std::to_string(move);
                std::vector<std::shared_ptr<BitHolder>> holders;
                collectHolders(board().getTableLayer(), holders);
                // Rows across, whose fans stand anew as they grow: wherever they did, the whole play
                // check (cards on screen and clear of the bars, each fan's top card in reach, the
                // relaunch alike).
                if (screen == 2 && game->cardSizeChoice() != laidOut) {
                    laidOut = game->cardSizeChoice();
                    checkPlay(number, step, faults);
                } else {
                    checkCorners(holders, step, faults);
                }
                if (screen == 2 && Card::cardSize().height < dealt) {
                    // The lowest card on the table against the middle of the screen.
                    double lowest = 0;
                    for (const auto& holder : holders)
                        if (Stack* stack = holder->asStack(); stack && stack->numberOfBits() > 0)
                            lowest = std::max(lowest,
                                              box(shown(*holder)).origin.y + box(shown(*holder)).size.height);
                    const Rect view = screenRect();
                    if (lowest < view.origin.y + view.size.height / 2) {
                        char detail[160];
                        std::snprintf(detail, sizeof detail,
                                      "cards %.0f high, dealt %.0f; the piles end at %.0f of %.0f",
                                      Card::cardSize().height, dealt, lowest - view.origin.y,
                                      view.size.height);
                        faults.note("the cards shrink with the lower half of the screen empty", step, detail);
                    }
                }
                if (const double now = Card::cardSize().height; now != height && !finished()) {
                    if (move - lastChange <= kCalmApart)
                        faults.note(
                            "the card size changes twice within " + std::to_string(kCalmApart) + " moves",
                            step,
                            "at move " + std::to_string(lastChange) + " and to " + std::to_string(now) +
                                " from " + std::to_string(height));
                    lastChange = move;
                    height = now;
                }
            }
            for (const auto& [kind, detail] : faults.first)
                ADD_FAILURE() << name << " (" << number << "), deal "
                              << (seed ? std::to_string(seed) : "pool") << ", on " << s.name << ": " << kind
                              << "; " << detail;
        }
    }
}
std::string playedDealCase(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"phone_side", "notched_side", "phone_rows_across"};
    return std::string(names[info.param / 2]) + "_part" + std::to_string(info.param % 2);
}
INSTANTIATE_TEST_SUITE_P(SidesAndRowsAcross, BoardPlayedDealTest, ::testing::Range(0, 6), playedDealCase);

// The card size over deals played as a new player plays them, on every screen: the pool's first
// deal of each game and deals of the seeds named, played by automatic moves, the move search's
// hints, the stock and random legal drops, up to 150 moves. A line a game, screen and deal: the
// moves played, the size changes, changes within 3 moves of the one before, the smallest card
// height in play and the share of moves at it, the moves with a covered rank corner, the changes
// of room alone (a row's fans stood anew at the same size), the changes of either kind within 3
// moves of the one before, and the moves at cards under 46 points where a fresh choice for the same
// piles takes larger ones; then a line a screen. Opt-in, a measure: VELMORA_FITS_PLAYED=7001,7002
// (seeds; "pool" for the pool's first deal), VELMORA_FITS_SCREENS=0,1 (screens by number; all when
// unset), VELMORA_FITS_GAMES; VELMORA_FITS_SNAPSHOTS pictures the games it names at each change.
TEST_F(BoardFitsTest, TheCardSizeOfPlayedDeals) {
    const char* played = getenv("VELMORA_FITS_PLAYED");
    if (!played || !*played || std::string(played) == "0")
        GTEST_SKIP() << "a measure: VELMORA_FITS_PLAYED=pool,7001,... plays it";
    std::vector<std::string> deals;
    for (std::string rest = played; !rest.empty();) {
        const size_t comma = rest.find(',');
        deals.push_back(rest.substr(0, comma));
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    const char* screensWanted = getenv("VELMORA_FITS_SCREENS");
    const std::string screenList = std::string(",") + (screensWanted ? screensWanted : "") + ",";
    std::printf("%-26s %-13s %-5s %5s %7s %5s %6s %6s %7s %5s %5s %5s\n", "game", "screen", "deal", "moves",
                "changes", "near", "least", "share", "covered", "rooms", "lnear", "small");
    for (size_t si = 0; si < screens().size(); ++si) {
        if (screenList != ",," && screenList.find("," + std::to_string(si) + ",") == std::string::npos)
            continue;
        Screen s = screens()[si];
        s.device.scale = 1;
        launch(s);
        if (!board().autoplayDisabled())
            board().toggleAutoMove();
        int games = 0, changes = 0, near = 0, covered = 0, under46 = 0, rooms = 0, layoutNear = 0, small = 0;
        for (int number = 0; number < kNumberOfGames; ++number) {
            if (!wanted(number) || number == kTexasHoldEmGame || number == kTexasHoldEmProGame)
                continue;
            for (const std::string& which : deals) {
                if (which == "pool") {
                    const auto deal = storedWin(number, true);
                    if (!deal)
                        continue;
                    startGame(number);
                    if (!(board().supportedInterfaceOrientations() &
                          (s.landscape ? kLandscapeMask : kPortraitMask)))
                        break;
                    layStoredDeal(number, *deal);
                } else {
                    platform::ShuffleSource::shared().seed(std::stoul(which));
                    startGame(number);
                    if (!(board().supportedInterfaceOrientations() &
                          (s.landscape ? kLandscapeMask : kPortraitMask)))
                        break;
                }
                auto game = cardGame();
                ASSERT_TRUE(game);
                if (settingIsOn("VELMORA_FITS_TRACE"))
                    std::printf("  dealt %016llx\n",
                                static_cast<unsigned long long>(CardGame::boardDigest(game->stateString())));
                std::mt19937 rng(static_cast<std::uint32_t>(number * 7919 + 17));
                std::set<std::string> seen{game->stateString()};
                std::vector<double> heights{Card::cardSize().height};
                std::vector<int> changedAt, laidAt;
                auto choice = game->cardSizeChoice();
                int coveredMoves = 0, roomChanges = 0, smallMoves = 0;
                auto look = [&](int move) {
                    const double h = Card::cardSize().height;
                    if (h != heights.back()) {
                        changedAt.push_back(move);
                        if (settingIsOn("VELMORA_FITS_TRACE"))
                            std::printf("  move %d: %g -> %g\n", move, heights.back(), h);
                    }
                    if (const auto now = game->cardSizeChoice(); now != choice) {
                        if (h == heights.back()) {
                            ++roomChanges;
                            if (settingIsOn("VELMORA_FITS_TRACE") && now)
                                std::printf("  move %d: room %d at %g\n", move, now->room, h);
                        }
                        if (move > 0)
                            laidAt.push_back(move);
                        choice = now;
                        snapshot(number, "played-" + std::to_string(number) + "-" + s.name + "-" + which +
                                             "-" + std::to_string(move));
                    } else if (h != heights.back() && move > 0) {
                        laidAt.push_back(move);
                    }
                    // Small cards where the same piles dealt afresh take larger ones.
                    if (const auto fresh = game->cardSizeFor(game->sizedPileLengths(), std::nullopt, false);
                        h < 46 && fresh && choice && fresh->allowance < choice->allowance)
                        ++smallMoves;
                    heights.push_back(h);
                    std::vector<std::shared_ptr<BitHolder>> holders;
                    collectHolders(board().getTableLayer(), holders);
                    Faults faults;
                    checkCorners(holders, "", faults);
                    coveredMoves += faults.first.empty() ? 0 : 1;
                };
                look(0);
                int move = 0;
                while (move < 150 && !finished() && playOneMove(*game, rng, seen))
                    look(++move);
                int nearChanges = 0, nearLaid = 0;
                for (size_t k = 1; k < changedAt.size(); ++k)
                    nearChanges += changedAt[k] - changedAt[k - 1] <= 3 ? 1 : 0;
                for (size_t k = 1; k < laidAt.size(); ++k)
                    nearLaid += laidAt[k] - laidAt[k - 1] <= 3 ? 1 : 0;
                const double least = *std::min_element(heights.begin(), heights.end());
                const auto atLeast = std::count(heights.begin(), heights.end(), least);
                std::printf("%-26s %-13s %-5s %5d %7zu %5d %6.0f %5.0f%% %7d %5d %5d %5d\n",
                            getHumanGameName(number).c_str(), s.name, which.c_str(), move, changedAt.size(),
                            nearChanges, least,
                            100.0 * static_cast<double>(atLeast) / static_cast<double>(heights.size()),
                            coveredMoves, roomChanges, nearLaid, smallMoves);
                ++games;
                changes += static_cast<int>(changedAt.size());
                near += nearChanges;
                covered += coveredMoves > 0 ? 1 : 0;
                under46 += least < 46 ? 1 : 0;
                rooms += roomChanges;
                layoutNear += nearLaid;
                small += smallMoves;
            }
        }
        std::printf(
            "%-26s %-13s deals %d, changes %d, near %d, deals with a covered corner %d, under 46 %d, "
            "room changes %d, near (either) %d, small moves %d\n",
            "all games", s.name, games, changes, near, covered, under46, rooms, layoutNear, small);
        std::fflush(stdout);
    }
}

// A card held down past the time a relayout falls due: the relayout waits for it however long
// (the fitting once gave up after 5 s and left the table at the old size until the next move), and
// the card let go with no move made (the finger lifted where the card was picked up, or the touch
// taken away) lays the table out at the size the same state relaunched shows. No move: a move of
// its own would end a turn and fit the table whatever the wait did. Yukon on the phone on its
// side, at the first drop of its stored win that changes the card size: the move is taken back
// and made again with a card held, once for each way of letting go.
TEST_F(BoardFitsTest, ACardHeldPastARelayoutGetsItWhenLetGo) {
    Screen s = screens()[1];
    s.device.scale = 1;
    launch(s);
    if (!board().autoplayDisabled())
        board().toggleAutoMove();
    constexpr int kYukon = 34;
    const auto deal = storedWin(kYukon, false);
    ASSERT_TRUE(deal);
    layStoredDeal(kYukon, *deal);
    auto game = cardGame();
    ASSERT_TRUE(game);
    // The first drop that changes the card size: the size, turn and score before it, the size after.
    std::string move;
    double before = 0, after = 0;
    unsigned turn = 0;
    int score = 0;
    for (size_t i = 0; i < deal->moves.size() && move.empty() && !finished(); ++i) {
        before = Card::cardSize().height;
        turn = game->currentTurnNo();
        score = game->score();
        ASSERT_TRUE(performMove(*game, deal->moves[i])) << deal->moves[i];
        settle();
        after = Card::cardSize().height;
        if (after != before && deal->moves[i].rfind("drop:", 0) == 0 && !finished())
            move = deal->moves[i];
    }
    ASSERT_FALSE(move.empty()) << "no drop of the stored win changes the card size";
    SCOPED_TRACE("the drop " + move);
    for (const bool lifted : {true, false}) {
        SCOPED_TRACE(lifted ? "the finger lifted where the card was" : "the touch cancelled");
        game = cardGame();
        ASSERT_TRUE(game);
        // Taken back, the size of the turn before comes back with it.
        ASSERT_TRUE(game->setCurrentTurnNo(turn));
        game->undoActionFinished();
        game->setScore(score);
        settle();
        ASSERT_EQ(Card::cardSize().height, before);
        // The drop ends the turn, whose fitting is due on the run loop's next pass; a finger picks
        // up the top card of another column first and holds it, off its place, for 6 s. It moves
        // it past the drag threshold first: a shorter way is a tap, which plays the card.
        ASSERT_TRUE(performMove(*game, move));
        const unsigned made = game->currentTurnNo();
        // A card of a column the drop left alone (the drop's columns are still closing up).
        int serial = 0, src = 0, position = 0, dst = 0;
        ASSERT_EQ(std::sscanf(move.c_str(), "drop:%d:%d:%d>%d", &serial, &src, &position, &dst), 4);
        std::shared_ptr<Card> card;
        for (const auto& holder : BitHolder::registeredHolders()) {
            Stack* stack = holder ? holder->asStack() : nullptr;
            auto top = stack && !stack->bits().empty() ? std::dynamic_pointer_cast<Card>(stack->bits().back())
                                                       : nullptr;
            if (top && top->faceUp() && holder->tag() == HolderTagTableau && holder->undotag() != src &&
                holder->undotag() != dst && game->canBitMoveFrom(top, holder))
                card = top;
        }
        ASSERT_TRUE(card) << "no column's top card to hold";
        platform::TouchFeeder feeder(delegate->window());
        const platform::Point p = board().contentView()->convertPointToView(centreInView(*card), nullptr);
        const int finger = feeder.begin(p);
        feeder.move(finger, {p.x, p.y + BoardUIView::kDragThreshold + 10});
        ASSERT_TRUE(card->pickedUp()) << "the card is not held";
        for (int k = 0; k < 60; ++k)
            clock.advance(0.1);
        EXPECT_EQ(Card::cardSize().height, before) << "the table was laid out under the card held";
        if (lifted) {
            feeder.move(finger, p);
            feeder.end(finger);
        } else {
            feeder.cancel(finger);
        }
        settle();
        EXPECT_EQ(game->currentTurnNo(), made) << "letting go of the card made a move";
        EXPECT_EQ(Card::cardSize().height, after)
            << "the card let go, the table keeps the size of the turn before";
        Faults faults;
        checkRelaunched("the card let go", faults);
        for (const auto& [kind, detail] : faults.first)
            ADD_FAILURE() << kind << "; " << detail;
    }
}

// A card picked up and let go where it was picked up makes no move, even where the table has
// moved under the finger meanwhile: a relayout's glide (the cards taking a new size) may bring
// another pile under the place a card was drawn at when the glide began. Through a stored win (the
// cases below say which): at a drop that changes the card size, the drop is taken back and
// made again, and at the glide's start a finger picks up the first face-up card (or run picked
// from mid-pile) drawn where, once the glide is over, another pile lies that would take it (in
// this win the run just dropped, still on its way from the pile it left), takes it past the drag
// threshold, holds it through the glide and lets go 5 points from where it picked it up.
TEST_F(BoardFitsTest, ACardLetGoWhereItWasPickedUpMakesNoMoveThroughARelayout) {
    // A card to pick up: its pile, its place in it, and where it is drawn at the glide's start.
    struct Pick {
        int pile = 0;
        size_t index = 0;
        platform::Point at;
    };
    auto isHolder = [](const platform::Layer& l) { return dynamic_cast<const BitHolder*>(&l) != nullptr; };
    bool tried = false;
    // Where the card sizes of Yukon's stored win offer such a glide (any face-up card of Yukon's
    // may be picked up with what lies on it): the shapes taken in turn until one does.
    struct Case {
        int game;
        size_t screen;
    };
    for (const Case c : {Case{34, 1}, Case{34, 3}, Case{34, 5}, Case{34, 0}, Case{34, 2}, Case{34, 4}}) {
        if (tried)
            break;
        SCOPED_TRACE(getHumanGameName(c.game) + " on " + screens()[c.screen].name);
        launch(screens()[c.screen]);
        if (!board().autoplayDisabled())
            board().toggleAutoMove();
        const auto deal = storedWin(c.game, false);
        ASSERT_TRUE(deal);
        layStoredDeal(c.game, *deal);
        auto game = cardGame();
        ASSERT_TRUE(game);
        BoardUIView* view = board().contentView();
        for (size_t i = 0; i < deal->moves.size() && !finished() && !tried; ++i) {
            const double before = Card::cardSize().height;
            const unsigned turn = game->currentTurnNo();
            const int score = game->score();
            ASSERT_TRUE(performMove(*game, deal->moves[i])) << deal->moves[i];
            settle();
            if (Card::cardSize().height == before || deal->moves[i].rfind("drop:", 0) != 0 || finished())
                continue;
            SCOPED_TRACE("the drop " + deal->moves[i]);
            const unsigned made = game->currentTurnNo();
            const int scoreMade = game->score();
            // The drop taken back and made again: the clock stops as the glide starts.
            auto makeAgain = [&] {
                ASSERT_TRUE(game->setCurrentTurnNo(turn));
                game->undoActionFinished();
                game->setScore(score);
                settle();
                ASSERT_EQ(Card::cardSize().height, before);
                ASSERT_TRUE(performMove(*game, deal->moves[i]));
                for (int k = 0; k < 100 && Card::cardSize().height == before; ++k)
                    clock.advance(0.01);
                ASSERT_NE(Card::cardSize().height, before);
            };
            makeAgain();
            // Every face-up card of the piles, where drawn now: a top card at its middle, a card with
            // others on it (a run) near its top edge, in the strip the next card leaves showing.
            std::vector<Pick> picks;
            {
                const auto walk =
                    platform::LayerWalk::make(*root().rootLayer(), platform::RunLoop::main().now());
                for (const auto& holder : BitHolder::registeredHolders()) {
                    Stack* stack = holder && holder->tag() == HolderTagTableau ? holder->asStack() : nullptr;
                    if (!stack || stack->bits().empty())
                        continue;
                    for (size_t k = 0; k < stack->bits().size(); ++k) {
                        auto card = std::dynamic_pointer_cast<Card>(stack->bits()[k]);
                        if (!card || !card->faceUp())
                            continue;
                        const platform::DrawItem* item = walk->itemOf(*stack->bits()[k]);
                        if (!item)
                            continue;
                        const Rect b = stack->bits()[k]->bounds();
                        const bool top = k + 1 == stack->bits().size();
                        picks.push_back({static_cast<int>(holder->undotag()), k,
                                         item->toScreen.apply({b.origin.x + b.size.width / 2,
                                                               b.origin.y + (top ? b.size.height / 2 : 4)})});
                    }
                }
            }
            settle();
            // The first card drawn, once the glide is over, where another pile that takes it lies.
            std::optional<Pick> over;
            for (const Pick& pick : picks) {
                const auto from = BitHolder::getUndoBitFor(pick.pile);
                const auto& bits = from->asStack()->bits();
                // What lies there with the piece lifted.
                auto lift = [&](bool lifted) {
                    const platform::TransactionScope quiet(true);
                    for (size_t k = pick.index; k < bits.size(); ++k)
                        bits[k]->setHidden(lifted);
                };
                lift(true);
                auto under =
                    std::dynamic_pointer_cast<BitHolder>(view->hitTestPoint(pick.at, isHolder, nullptr));
                lift(false);
                const bool top = pick.index + 1 == bits.size();
                if (under && under != from &&
                    (top ? game->canBitMoveFromTo(bits[pick.index], from, under)
                         : runMoves(*game, from, pick.index, under))) {
                    over = pick;
                    break;
                }
            }
            if (over) {
                SCOPED_TRACE("card " + std::to_string(over->index) + " of pile " +
                             std::to_string(over->pile));
                makeAgain();
                const std::string laid = game->stateString();
                platform::TouchFeeder feeder(delegate->window());
                const platform::Point p = view->convertPointToView(over->at, nullptr);
                const int finger = feeder.begin(p);
                ASSERT_TRUE(view->dragBit()) << "nothing picked up at (" << p.x << ", " << p.y << ")";
                feeder.move(finger, {p.x, p.y + BoardUIView::kDragThreshold + 10});
                for (int k = 0; k < 10; ++k)
                    clock.advance(0.1);
                // A few points off: a finger never comes back to the very point.
                feeder.move(finger, {p.x + 3, p.y + 4});
                feeder.end(finger);
                settle();
                EXPECT_EQ(game->currentTurnNo(), made)
                    << "letting go where the card was picked up made a move";
                EXPECT_EQ(game->stateString(), laid);
                tried = true;
            }
            ASSERT_TRUE(game->setCurrentTurnNo(made));
            game->undoActionFinished();
            game->setScore(scoreMade);
            settle();
        }
    }
    EXPECT_TRUE(tried) << "no glide brought a pile that takes a card under the place it was drawn at";
}

// A run in flight when the table is laid out again is drawn above every pile all through the
// relayout and on to its landing: the walk the compositor draws by puts the run's layer after each
// pile and the cards in it. A run carried as one layer is never marked picked up (as a single card
// in flight is for its first 0.1 s), so nothing but its place in the tree keeps it on top. Yukon
// and Spider on the phone on its side, at the first run of the stored win whose move changes the
// card size: the move is taken back and the run flown (as a tap on it flies it), and the device
// turns upright, or the table takes the move's new size, while it flies.
TEST_F(BoardFitsTest, ARunInFlightIsDrawnAboveThePilesThroughARelayout) {
    struct Case {
        int game;
        bool turn;  // the device turns upright; else the table takes the move's card size
    };
    for (const Case c : {Case{34, true}, Case{34, false}, Case{12, true}, Case{12, false}}) {
        SCOPED_TRACE(getHumanGameName(c.game) +
                     (c.turn ? ", turned upright" : ", laid out at the move's size"));
        launch(screens()[1]);
        if (!board().autoplayDisabled())
            board().toggleAutoMove();
        const auto deal = storedWin(c.game, false);
        ASSERT_TRUE(deal);
        layStoredDeal(c.game, *deal);
        auto game = cardGame();
        ASSERT_TRUE(game);
        // The first drop of a run (cards on the card taken) that changes the card size.
        std::string move;
        int serial = 0, src = 0, position = 0, dst = 0;
        unsigned turn = 0;
        int score = 0;
        std::optional<PileLayoutChoice> moved;
        for (size_t i = 0; i < deal->moves.size() && move.empty() && !finished(); ++i) {
            const double before = Card::cardSize().height;
            turn = game->currentTurnNo();
            score = game->score();
            const bool drop =
                std::sscanf(deal->moves[i].c_str(), "drop:%d:%d:%d>%d", &serial, &src, &position, &dst) == 4;
            Stack* from = drop ? BitHolder::getUndoBitFor(src)->asStack() : nullptr;
            const bool run = from && static_cast<size_t>(position) + 1 < from->bits().size();
            ASSERT_TRUE(performMove(*game, deal->moves[i])) << deal->moves[i];
            settle();
            if (run && Card::cardSize().height != before && !finished()) {
                move = deal->moves[i];
                moved = game->cardSizeChoice();
            }
        }
        ASSERT_FALSE(move.empty()) << "no run of the stored win changes the card size";
        SCOPED_TRACE("the drop " + move);
        ASSERT_TRUE(game->setCurrentTurnNo(turn));
        game->undoActionFinished();
        game->setScore(score);
        settle();
        const auto from = BitHolder::getUndoBitFor(src);
        const auto to = BitHolder::getUndoBitFor(dst);
        ASSERT_TRUE(from && to && from->asStack() &&
                    static_cast<size_t>(position) < from->asStack()->bits().size());
        const auto run = from->canDragBit(from->asStack()->bits()[static_cast<size_t>(position)]);
        ASSERT_TRUE(std::dynamic_pointer_cast<DraggedStack>(run)) << "the cards are not carried as a run";
        game->animateAndPlace(run, from, to, [game, run, from, to](bool landed) {
            if (landed)
                game->bitMovedFromTo(run, from, to);
        });
        ASSERT_TRUE(cardMoveAnimating());
        clock.advance(0.02);
        if (c.turn)
            ASSERT_EQ(board().turnDevice(platform::Orientation::Portrait),
                      BoardController::DeviceTurn::Turned);
        else
            ASSERT_TRUE(game->layOutTableAgain(true, moved));
        // Through the relayout's glide, until the run lands; the first moment a pile is drawn over it.
        int looked = 0;
        std::string over;
        for (int k = 0; k < 20 && cardMoveAnimating() && over.empty(); ++k, clock.advance(0.02)) {
            const auto walk = platform::LayerWalk::make(*root().rootLayer(), platform::RunLoop::main().now());
            const platform::DrawItem* item = walk->itemOf(*run);
            ASSERT_TRUE(item) << "the run in flight does not show";
            const auto at = static_cast<int>(item - walk->items().data());
            for (const auto& holder : BitHolder::registeredHolders())
                if (const auto* pile = holder && holder->asStack() ? walk->itemOf(*holder) : nullptr;
                    pile && pile->end > at)
                    over += (over.empty() ? "at " + std::to_string(20 * k) + " ms into the relayout, piles"
                                          : "") +
                            " " + std::to_string(holder->undotag());
            ++looked;
        }
        EXPECT_EQ(over, "") << "piles drawn over the run in flight";
        EXPECT_TRUE(!over.empty() || looked >= 3) << "the run landed before the relayout was under way";
        settle();
    }
}

// Each pile a game's card size follows (every pile of the kind; the first of a game that does not
// size its cards by its piles), grown in turn to the longest its rules let grow in play (as many
// face-up cards as a stored win gathers, or a stock deals onto a pile), laid as a board of the
// game: the table is laid out for it at once, as it is for any board, and shows every covered
// card's rank corner on the phones on their side, where their piles' room is the shortest (and
// upright too, where a row runs across the table), as the same board saved and started again
// shows it. Upright, Super Flower Garden's fan of 16 keeps the deal's card size: its fans stand
// two to a row in the screen's lower half instead.
TEST_F(BoardFitsTest, TheLongestPileShowsEveryRankOnThePhones) {
    struct Longest {
        int game, down, up;
        std::int64_t tag = HolderTagTableau;
        bool upright = false;  // checked on the upright phones as well
        // Upright, at the deal's card size: its rows stand fewer to a row instead of shrinking.
        bool uprightAtDealtSize = false;
    };
    const Longest cases[] = {{0, 6, 13},
                             {2, 6, 13},
                             {3, 0, 19},  // Freecell: a dealt seven under a run of twelve more
                             {55, 0, 14},
                             {63, 9, 13},  // Double Klondike
                             {12, 5, 31},
                             {13, 5, 31},
                             {14, 5, 31},
                             {67, 5, 31},
                             {28, 4, 31},
                             {29, 4, 31},
                             {30, 4, 31},
                             {31, 3, 24},
                             {34, 6, 36},
                             {35, 6, 24},
                             {4, 9, 13},                    // Thieves of Egypt
                             {7, 0, 10, HolderTagReserve},  // Royal Parade, the stock dealt out
                             {40, 0, 10, HolderTagReserve},
                             {9, 0, 13},  // Canfield
                             {17, 0, 5},  // Golf: the dealt columns
                             {18, 0, 5},
                             {23, 0, 20},                                 // Mrs. Mop
                             {25, 0, 10, HolderTagTableau, true},         // Grandfather's Clock
                             {32, 0, 13, HolderTagFoundation, true},      // Osmosis: a row of a suit
                             {36, 6, 20},                                 // Chinese Solitaire
                             {37, 0, 16},                                 // Australian Patience
                             {41, 0, 13},                                 // Aces Up
                             {42, 0, 26},                                 // Miss Milligan
                             {44, 0, 10},                                 // La Belle Lucie: a fan across
                             {47, 0, 16, HolderTagTableau, true, true}};  // Super Flower Garden
    for (const Screen& s : {screens()[0], screens()[1], screens()[2], screens()[3]}) {
        SCOPED_TRACE(s.name);
        launch(s);
        for (const Longest& c : cases) {
            if (!s.landscape && !c.upright)
                continue;
            startGame(c.game);
            auto game = cardGame();
            ASSERT_TRUE(game);
            const double dealtHeight = Card::cardSize().height;
            std::vector<std::shared_ptr<BitHolder>> holders;
            collectHolders(board().getTableLayer(), holders);
            std::vector<int> places;
            for (const auto& h : holders)
                if (h->asStack() && h->tag() == c.tag)
                    places.push_back(static_cast<int>(h->undotag()));
            ASSERT_FALSE(places.empty()) << getHumanGameName(c.game) << " has no pile tagged " << c.tag;
            // Each pile of the kind is grown in turn on the deal: every one where the game sizes its
            // cards by its piles, the first where it does not.
            if (game->sizedPileLengths().empty())
                places.resize(1);
            const std::string dealt = game->stateString();
            for (size_t k = 0; k < places.size(); ++k) {
                const int place = places[k];
                // The board with the pile's cards, and as many more taken from the other holders, in
                // it: the first `down` face down, the rest face up.
                auto parsed = boardstate::parse(dealt, BitHolder::getNumberBits());
                ASSERT_TRUE(parsed);
                std::vector<boardstate::Entry> grown, rest;
                for (const auto& entry : parsed->entries)
                    (entry.holder == place ? grown : rest).push_back(entry);
                // Taken from the stock first, then from the last holders.
                std::stable_partition(rest.begin(), rest.end(), [](const boardstate::Entry& entry) {
                    auto holder = BitHolder::getUndoBitFor(entry.holder);
                    return !holder || holder->tag() != HolderTagStock;
                });
                while (static_cast<int>(grown.size()) < c.down + c.up && !rest.empty()) {
                    grown.push_back(rest.back());
                    rest.pop_back();
                }
                ASSERT_EQ(static_cast<int>(grown.size()), c.down + c.up);
                std::string text = boardstate::header(parsed->redeals).value_or("-0");
                for (const auto& entry : rest)
                    boardstate::appendEntry(text, entry.holder, entry.serial, entry.flags);
                for (size_t i = 0; i < grown.size(); ++i)
                    boardstate::appendEntry(text, place, grown[i].serial,
                                            static_cast<int>(i) < c.down ? 0 : boardstate::kFlagFaceUp);
                setRestoredBoardInvalid(false);
                game->setStateString(text);
                ASSERT_FALSE(restoredBoardInvalid());
                // The board of the turn in play, as a deal laid over the fresh one keeps it.
                if (auto turn = game->currentTurn())
                    turn->overrideState(text);
                game->undoActionFinished();
                settle();
                Faults faults;
                const std::string step = "the longest pile (pile " + std::to_string(k + 1) + " of its kind)";
                checkCorners({BitHolder::getUndoBitFor(place)}, step, faults);
                checkRelaunched(step, faults);
                if (c.uprightAtDealtSize && !s.landscape && Card::cardSize().height != dealtHeight) {
                    char detail[64];
                    std::snprintf(detail, sizeof detail, "cards %.0f high, dealt %.0f",
                                  Card::cardSize().height, dealtHeight);
                    faults.note("the cards shrink where the rows could stand fewer to a row", step, detail);
                }
                for (const auto& [kind, detail] : faults.first)
                    ADD_FAILURE() << getHumanGameName(c.game) << " (" << c.game << ") on " << s.name << ": "
                                  << kind << "; " << detail;
            }
        }
    }
}

// A fresh deal's cards are as large as its own piles allow with room for what the next moves can
// bring, never sized for the longest pile its rules could grow: on the phones on their side, where
// the piles' room is the shortest, each family whose piles grow deals cards of the width its deal's
// piles and the longest run that may leave one leave room for (Spider's ten columns once held cards
// 26 points wide across 300 of 667 points; now 54; Scorpion's deal once took 58 and shrank at the
// first two moves), which is the game's own layout on that screen wherever the deal fits it, with
// every rank readable and the table as the deal saved and started again shows it.
TEST_F(BoardFitsTest, AFreshDealsCardsAreAsLargeAsItsPilesAllow) {
    struct Row {
        int game;
        double phoneWidth, notchedWidth;  // the card width of the deal on each phone on its side
    };
    const Row rows[] = {
        {0, 66, 56},   // Klondike 3 Card
        {3, 56, 56},   // Freecell
        {12, 54, 50},  // Spider 4 Suit
        {23, 40, 40},  // Mrs. Mop
        {28, 50, 52},  // Scorpion
        {31, 58, 62},  // Three Blind Mice
        {34, 54, 50},  // Yukon
        {36, 50, 52},  // Chinese Solitaire
        {42, 54, 50},  // Miss Milligan
        {7, 42, 44},   // Royal Parade
        {4, 58, 66},   // Thieves of Egypt
        {9, 74, 84},   // Canfield
        {41, 74, 66},  // Aces Up
        {25, 40, 44},  // Grandfather's Clock
        {63, 48, 42},  // Double Klondike
    };
    for (const Screen& s : {screens()[1], screens()[3]}) {
        SCOPED_TRACE(s.name);
        launch(s);
        for (const Row& row : rows) {
            startGame(row.game);
            auto game = cardGame();
            ASSERT_TRUE(game);
            const double width = Card::cardSize().width;
            EXPECT_EQ(width, s.device.machine == DeviceProfile::notchedPhone().machine ? row.notchedWidth
                                                                                       : row.phoneWidth)
                << getHumanGameName(row.game);
            Faults faults;
            checkPlay(row.game, "the deal", faults);
            for (const auto& [kind, detail] : faults.first)
                ADD_FAILURE() << getHumanGameName(row.game) << " (" << row.game << ") on " << s.name << ": "
                              << kind << "; " << detail;
        }
    }
    // Grandfather's Clock upright: its columns, which stand under the clock, once fanned their cards
    // 6 or 7 points apart against a rank corner of 6.4 to 6.7 (a 2 and a 3 looked alike); they run
    // on towards the bar until every rank shows.
    for (const Screen& s : {screens()[0], screens()[2]}) {
        SCOPED_TRACE(s.name);
        launch(s);
        startGame(25);
        Faults faults;
        checkPlay(25, "the deal", faults);
        for (const auto& [kind, detail] : faults.first)
            ADD_FAILURE() << "Grandfather's Clock on " << s.name << ": " << kind << "; " << detail;
    }
}

// A card with cards on it moves only with them: the rules never offer it to a foundation on its own
// (the move search asks about a run by its first card, and the table drags the run, which no
// foundation takes), while the same card on top goes there. Thieves of Egypt, Klondike, Canfield,
// Double Klondike, Freecell and Yukon (with Russian Solitaire) each judge foundations in their own
// rules.
TEST_F(BoardFitsTest, ACoveredCardIsNotOfferedToAFoundationAlone) {
    launch(screens()[0]);
    for (int number : {4, 0, 9, 63, 3, 34, 35}) {
        SCOPED_TRACE(getHumanGameName(number));
        startGame(number);
        auto game = cardGame();
        ASSERT_TRUE(game);
        std::vector<std::shared_ptr<BitHolder>> holders;
        collectHolders(board().getTableLayer(), holders);
        auto column = std::find_if(holders.begin(), holders.end(), [](const auto& h) {
            return h->asStack() && h->tag() == HolderTagTableau;
        });
        auto foundation = std::find_if(holders.begin(), holders.end(), [](const auto& h) {
            return h->asDeck() && h->tag() == HolderTagFoundation;
        });
        ASSERT_NE(column, holders.end());
        ASSERT_NE(foundation, holders.end());
        Stack& stack = *(*column)->asStack();
        stack.removeAllBits();
        auto ace = PlayingCard::make(1), two = PlayingCard::make(2), nine = PlayingCard::make(22);
        for (auto& card : {ace, two, nine})
            card->setFaceUp(true);
        (*foundation)->asDeck()->removeAllCards();
        (*foundation)->asDeck()->addCard(ace);
        stack.addBit(two);
        stack.addBit(nine);
        settle();
        EXPECT_FALSE(game->canBitMoveFromTo(two, *column, *foundation)) << "the two lies under the nine";
        stack.removeBit(nine);
        settle();
        EXPECT_TRUE(game->canBitMoveFromTo(two, *column, *foundation)) << "the two on top";
    }
}

// Every board alert, the action sheet and the slot machine lie whole on every screen once they
// have slid in: panel, words and buttons; the gloom behind an alert covers the whole board view.
TEST_F(BoardFitsTest, EveryAlertSheetAndTheSlotMachineFitEveryScreen) {
    const std::string motd =
        "Welcome to Velmora Solitaire! Every deal offered here can be won, and a new daily challenge "
        "waits each morning.";
    struct Alert {
        const char* name;
        std::function<void(BoardController&)> show;
    };
    const std::vector<Alert> alerts = {
        {"message of the day", [&](BoardController& b) { b.showMessageOfTheDay(motd); }},
        {"privacy", [](BoardController& b) { b.showPrivacyPolicy(); }},
        {"reset stats", [](BoardController& b) { b.resetStats(); }},
        {"reset cash", [](BoardController& b) { b.resetCash(); }},
        {"lady luck", [](BoardController& b) { (void)b.myRichUncle(); }},
        {"out of chips", [](BoardController& b) { b.notEnoughToPlay(); }},
    };
    // The corners of a view, in the window's space.
    auto extent = [](const platform::View& v) {
        const Rect b = v.bounds();
        Quad q = {v.convertPointToView({b.origin.x, b.origin.y}, nullptr),
                  v.convertPointToView({b.origin.x + b.size.width, b.origin.y}, nullptr),
                  v.convertPointToView({b.origin.x + b.size.width, b.origin.y + b.size.height}, nullptr),
                  v.convertPointToView({b.origin.x, b.origin.y + b.size.height}, nullptr)};
        return box(q);
    };
    for (const Screen& s : screens()) {
        SCOPED_TRACE(s.name);
        launch(s);
        const Rect window = delegate->window()->bounds();
        for (const Alert& a : alerts) {
            SCOPED_TRACE(a.name);
            a.show(board());
            auto alert = board().alert();
            ASSERT_TRUE(alert && alert->view());
            clock.advance(1);  // slid in and settled
            const Rect panel = extent(*alert->view());
            EXPECT_TRUE(inside(panel, window)) << "panel " << str(panel) << " on " << str(window);
            EXPECT_GE(panel.origin.x, window.origin.x + BlockAlertView::kScreenMargin - kSlack);
            for (const auto& sub : alert->view()->subviews()) {
                if (!std::dynamic_pointer_cast<AlertButton>(sub) &&
                    !std::dynamic_pointer_cast<AlertText>(sub))
                    continue;
                const Rect r = extent(*sub);
                EXPECT_TRUE(inside(r, panel))
                    << "a button or text " << str(r) << " leaves the panel " << str(panel);
            }
            // The gloom lies in the table layer; in the view's space it covers the whole view.
            std::shared_ptr<platform::Layer> gloom;
            for (const auto& layer : board().getTableLayer()->sublayers())
                if (layer->backgroundColor() && *layer->backgroundColor() == SharedHalfBlackColor())
                    gloom = layer;
            ASSERT_TRUE(gloom);
            EXPECT_TRUE(inside(screenRect(), inView(*gloom))) << "gloom " << str(inView(*gloom));
            alert->dismissWithClickedButtonIndex(-1, false);
            board().setAlert(nullptr);
        }

        auto sheet = BlockActionSheet::sheetWithTitle("Share this deal with a friend who likes a long game");
        sheet->addButtonWithTitle("Mail", nullptr);
        sheet->setDestructiveButtonWithTitle("Delete", nullptr);
        sheet->setCancelButtonWithTitle("Cancel", nullptr);
        sheet->showInView();
        clock.advance(1);
        ASSERT_TRUE(sheet->view());
        EXPECT_TRUE(inside(extent(*sheet->view()), window)) << "action sheet " << str(extent(*sheet->view()));
        sheet->dismissWithClickedButtonIndex(-1, false);
        clock.advance(1);

        // The slot machine is offered from the hold'em table's bar, and that table stands on its
        // side only.
        if (!s.landscape)
            continue;
        board().showSpinner();
        clock.advance(1);
        auto machine = board().poker().spinView;
        ASSERT_TRUE(machine && machine->view());
        EXPECT_TRUE(inside(extent(*machine->view()), window))
            << "slot machine " << str(extent(*machine->view()));
        board().removeSlotMachine();
    }
}

// Accordion's piles lie closer than the drag threshold on an upright phone (28 points apart): a
// card dragged onto its left neighbour, which the rules take, lands there. (CI plays Accordion on
// another screen.)
TEST_F(BoardFitsTest, AShortDragOntoANeighbourLands) {
    launch(screens()[0]);
    startGame(70);
    std::vector<std::shared_ptr<BitHolder>> holders;
    collectHolders(board().getTableLayer(), holders);
    Faults faults;
    checkDrags(holders, "the deal", faults);
    EXPECT_FALSE(faults.dragged.empty()) << "the deal offers no move";
    for (const auto& [kind, detail] : faults.first)
        ADD_FAILURE() << kind << "; " << detail;
}

// A finished Poker Solitaire grid shows its result: every result, score and help bar lies on the
// screen, clear of the menu bars, of the grid's cards and of the other bars, in all six variants
// on every screen.
TEST_F(BoardFitsTest, AFinishedPokerSolitaireGridShowsItsResultOnEveryScreen) {
    const int variants[] = {74, 75, 76, 77, 78, 79};
    for (const Screen& s : screens()) {
        SCOPED_TRACE(s.name);
        launch(s);
        for (int number : variants) {
            SCOPED_TRACE(getHumanGameName(number));
            startGame(number);
            auto grid = std::dynamic_pointer_cast<PokerSolitaire>(board().game());
            ASSERT_TRUE(grid);
            platform::TouchFeeder feeder(delegate->window());
            for (int i = 0; i < PokerSolitaire::kGridSlots && !grid->winner(); ++i) {
                const auto p =
                    board().contentView()->convertPointToView(centreInView(*grid->slot(i)), nullptr);
                feeder.tap(p.x, p.y);  // the waste's card onto the place
                clock.advance(0.3);
            }
            ASSERT_TRUE(grid->winner()) << "the grid is full";
            clock.advance(5);  // the bars have swelled and settled
            std::vector<std::pair<std::string, Rect>> shown;
            const auto& own = board().menuBar();
            for (const auto& layer : grid->table()->sublayers())
                if (auto bit = std::dynamic_pointer_cast<MenuBit>(layer);
                    bit && classOf(*bit) == typeid(MenuBit) && (bit->tag() == 11 || bit->tag() >= 3000) &&
                    bit != own.menuBanner && bit != own.menuBannerTop && shows(*bit))
                    shown.emplace_back("bar " + std::to_string(bit->tag()) + " " + str(inView(*bit)),
                                       inView(*bit));
            ASSERT_EQ(shown.size(), grid->resultBars().size());
            std::vector<const Card*> cards;
            collectCards(*grid->table(), cards);
            for (size_t i = 0; i < shown.size(); ++i) {
                const auto& [what, r] = shown[i];
                EXPECT_TRUE(inside(r, screenRect())) << what << " leaves the screen " << str(screenRect());
                for (const auto& [name, bar] : bars())
                    EXPECT_FALSE(overlap(r, bar)) << what << " lies over the " << name << " " << str(bar);
                for (const Card* card : cards)
                    EXPECT_FALSE(overlap(r, box(outline(*card))))
                        << what << " lies over card " << card->serialNumber() << " "
                        << str(box(outline(*card)));
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(overlap(r, shown[j].second)) << what << " lies over " << shown[j].first;
            }
        }
    }
}

// At a hold'em showdown every seat's name reads whole: the letters look the same with the cards on
// the table as without them (a card drawn over the name, or a white face under its white letters,
// changes them), on each device on either side, a table on each. The seats' first hole cards,
// and the top row's neighbours' second ones, once lay under the ends of the phone's names
// ("Tommy Two-Pai", "Nina Blackwoo").
TEST_F(BoardFitsTest, HoldEmShowdownLeavesEverySeatsNameReadable) {
    for (const Screen& s : screens()) {
        if (!s.landscape)
            continue;
        launch(s);
        // Each table on each side once per device: the plain one on the left side, the harder
        // one on the right.
        for (int number : {kTexasHoldEmGame, kTexasHoldEmProGame}) {
            {
                const auto side = number == kTexasHoldEmGame ? platform::Orientation::LandscapeLeft
                                                             : platform::Orientation::LandscapeRight;
                SCOPED_TRACE(std::string(s.name) + " " + BoardController::orientationName(side) + ", game " +
                             std::to_string(number));
                startGame(number);
                board().turnDevice(side);
                auto holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
                ASSERT_TRUE(holdem);
                auto deal = std::make_shared<MenuBit>();
                deal->setTag(73);
                board().menuController()->respondToMenuBit(deal);
                // Every seat's hole cards dealt, then the rest of the board and the showdown.
                auto dealt = [&] {
                    for (int seat = 0; seat < holdem->seatCount() && seat < TexasHoldEm::kMaxSeats; ++seat)
                        for (int k = 0; k < 2; ++k)
                            if (auto slot = holdem->holeSlot(seat, k); !slot || !slot->topCard())
                                return false;
                    return true;
                };
                for (int i = 0; i < 50 && !dealt(); ++i)
                    clock.advance(0.1);
                ASSERT_TRUE(dealt()) << holdem->handSummary();
                holdem->forceShowdown();
                clock.advance(2);
                snapshot(number, "names-" + std::to_string(number) + "-" + s.name + "-" +
                                     BoardController::orientationName(side));
                std::vector<std::shared_ptr<Card>> cards;
                auto addCard = [&](const std::shared_ptr<CardHolder>& slot) {
                    if (auto card = slot ? slot->topCard() : nullptr; card && shows(*card))
                        cards.push_back(card);
                };
                for (const auto& slot : holdem->boardSlots())
                    addCard(slot);
                for (int seat = 0; seat < holdem->seatCount() && seat < TexasHoldEm::kMaxSeats; ++seat)
                    for (int k = 0; k < 2; ++k)
                        addCard(holdem->holeSlot(seat, k));
                ASSERT_FALSE(cards.empty());
                const double now = platform::RunLoop::main().now();
                const auto with = platform::Compositor::renderImage(root(), screenRect().size, 1, now);
                for (const auto& card : cards)
                    card->setHidden(true);
                const auto without = platform::Compositor::renderImage(root(), screenRect().size, 1, now);
                for (const auto& card : cards)
                    card->setHidden(false);
                int names = 0;
                for (int seat = 0; seat < holdem->seatCount(); ++seat) {
                    auto record = holdem->recordOfSeat(seat);
                    auto cell = record ? board().userCardForUDID(record->udid()) : nullptr;
                    if (!cell || !shows(*cell))
                        continue;
                    // Where the cell writes the name's letters, in the view's space.
                    std::optional<Rect> line;
                    stylekit::observeDrawing([&](const stylekit::DrawnLabel& l) {
                        if (l.text == cell->name())
                            line = line ? unite(*line, l.line) : l.line;
                    });
                    auto ctx = platform::GraphicsContext::createBitmap(
                        static_cast<int>(std::ceil(cell->bounds().size.width)),
                        static_cast<int>(std::ceil(cell->bounds().size.height)), 1);
                    cell->drawInContext(*ctx);
                    stylekit::observeDrawing({}, {});
                    ASSERT_TRUE(line) << "seat " << seat << " writes no name";
                    ++names;
                    const Rect name = root().convertRectFromLayer(*line, cell.get());
                    int changed = 0;
                    for (int y = static_cast<int>(name.origin.y); y < name.origin.y + name.size.height; ++y)
                        for (int x = static_cast<int>(name.origin.x); x < name.origin.x + name.size.width;
                             ++x)
                            if (x >= 0 && y >= 0 && x < with.pixelWidth() && y < with.pixelHeight()) {
                                const auto a = with.pixelAt(x, y), b = without.pixelAt(x, y);
                                changed += std::max({std::abs(a.red - b.red), std::abs(a.green - b.green),
                                                     std::abs(a.blue - b.blue)}) > 0.04;
                            }
                    std::string under;
                    for (const auto& card : cards)
                        if (const Rect r = box(outline(*card)); overlap(name, r))
                            under += " card " + std::to_string(card->serialNumber()) + " " + str(r);
                    EXPECT_EQ(changed, 0)
                        << "seat " << seat << "'s name \"" << cell->name() << "\" " << str(name) << ": "
                        << changed << " of its pixels change with the cards;" << under;
                }
                EXPECT_EQ(names, holdem->seatCount()) << "a seat shows no card";
            }
        }
    }
}

// A won deal shows the menu scene's win screen and no layer win sheet, also after a turn.
TEST_F(BoardFitsTest, AWinShowsOnlyTheMenuScenesWinScreen) {
    for (const Screen& s : {screens()[0], screens()[5]}) {
        SCOPED_TRACE(s.name);
        launch(s);
        board().startGameNumber(1);
        clock.advance(0.5);
        auto game = std::dynamic_pointer_cast<CardGame>(board().game());
        ASSERT_TRUE(game);
        game->setWinner(game->players().front());
        clock.advance(1);
        EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShowWinMenu"), 1);
        EXPECT_FALSE(board().menuController()->winsheet());
        EXPECT_FALSE(board().menuController()->winSheetUp());
        EXPECT_FALSE(board().getTableLayer()->isHidden());
        board().viewWillTransitionToSize({screenRect().size.height, screenRect().size.width});
        clock.advance(1);
        EXPECT_FALSE(board().menuController()->winsheet());
        EXPECT_FALSE(board().getTableLayer()->isHidden());
    }
}

}  // namespace
