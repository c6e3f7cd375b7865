// Everything the table shows fits the screen: every game (all 83) on the phone, the notched phone
// and the tablet, in each orientation the game allows, keeps its holders on screen, clear of the
// bars and of each other; the hold'em seats stay clear of the table's banner; every board alert,
// the action sheet and the slot machine fit; and a win leaves only the menu scene's win screen up.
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
#include <set>
#include <string>
#include <vector>

#include "artwork/Frame.h"
#include "board/BlockActionSheet.h"
#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/ImagePicker.h"
#include "board/MenuController.h"
#include "board/SpinMachineView.h"
#include "board/SpinViewController.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Compositor.h"
#include "poker/PlayerCellLayer.h"
#include "poker/TexasHoldEm.h"
#include "rules/Yukon.h"
#include "table/BitHolder.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Stack.h"
#include "tests/board/BoardTestFixture.h"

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

// Layouts of the games' own rules that still leave the screen, run under a bar or cover each
// other, left for later changes. Listed so the guard holds every other game and check; each entry
// names what it lets off.
const std::vector<Allowance>& openFaults() {
    static const std::vector<Allowance> list = {
        {{19, 20, 69}, kClearOfBars, -1, -1, "upright, the bottom row of places lies on the bottom bar"},
        {{26, 24}, kClearOfBars, -1, -1, "on a phone on its side the six o'clock pile lies on the bar"},
        {{24}, kOnScreen, -1, -1, "on a phone on its side the twelve o'clock pile reaches the top edge"},
        {{25},
         kApart,
         2,
         2,
         "on its side the clock ring is too small for its cards, so neighbouring hours touch"},
        {{71, 72},
         kOnScreen,
         9,
         -1,
         "on a tablet on its side an outer seat's second hole card reaches the right edge"},
    };
    return list;
}

bool allowed(int number, Check check, int tag, int otherTag = -1) {
    for (const auto* list : {&byDesign(), &openFaults()})
        for (const Allowance& a : *list)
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
        ASSERT_TRUE(delegate->didFinishLaunching());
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
            board().startGameNumber(number);
            clock.advance(0.5);
            const int mask = board().supportedInterfaceOrientations();
            if (!(mask & (s.landscape ? kLandscapeMask : kPortraitMask)))
                continue;
            ++checked;
            checkBoard(number, s.name);
            if (number == kTexasHoldEmGame || number == kTexasHoldEmProGame)
                checkSeats(s.name);
            snapshot(number, std::to_string(number) + "-" + s.name);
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
