// The table's bars on every screen: the solitaire bars (top and bottom upright, one row on its
// side; also with a daily challenge in play) and the hold'em bar, before a hand and with the user
// to act, its seats filled with the longest names of the player list; on the phone, the notched
// phone and the tablet. What each control draws stays apart from what the
// others draw, its words fit their boxes and keep clear of its own pictures, and a touch at its
// centre reaches it. The pictures are written beside the test build (table-bars-<screen>.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "artwork/Frame.h"
#include "artwork/MenuCode.h"
#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/ScoreLayer.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Compositor.h"
#include "poker/PlayerCellLayer.h"
#include "table/Bit.h"
#include "table/BoardUIView.h"
#include "tests/board/BoardTestFixture.h"

namespace {

using platform::Rect;

bool overlap(const Rect& a, const Rect& b) {
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}
Rect unite(const std::optional<Rect>& a, const Rect& b) {
    if (!a)
        return b;
    const double x = std::min(a->origin.x, b.origin.x), y = std::min(a->origin.y, b.origin.y);
    const double r = std::max(a->origin.x + a->size.width, b.origin.x + b.size.width);
    const double t = std::max(a->origin.y + a->size.height, b.origin.y + b.size.height);
    return {x, y, r - x, t - y};
}
bool inside(const Rect& inner, const Rect& outer) {
    return inner.origin.x >= outer.origin.x - 0.5 && inner.origin.y >= outer.origin.y - 0.5 &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + 0.5 &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + 0.5;
}

struct Control {
    std::string name;
    std::shared_ptr<platform::Layer> layer;
    bool touchable = true;
    bool wordsOverPictures = false;  // a seat's texts lie over its avatar, shadowed, by design
};

// What a control draws, in its own bounds' space: its words (each line placed as drawn) and the
// shapes it fills.
struct Drawing {
    std::vector<stylekit::DrawnLabel> labels;
    std::vector<Rect> shapes;
};
Drawing drawingOf(platform::Layer& layer) {
    Drawing d;
    const Rect b = layer.bounds();
    auto ctx = platform::GraphicsContext::createBitmap(static_cast<int>(std::ceil(b.size.width)),
                                                       static_cast<int>(std::ceil(b.size.height)), 1);
    stylekit::observeDrawing([&](const stylekit::DrawnLabel& l) { d.labels.push_back(l); },
                             [&](const Rect& r) { d.shapes.push_back(r); });
    layer.drawInContext(*ctx);
    stylekit::observeDrawing({}, {});
    return d;
}

class TableBarsTest : public BoardTestFixture {
  protected:
    void SetUp() override { setUpBoard("velmora-table-bars", platform::DeviceProfile::phone()); }

    // A first start on the bundle's backend (daily challenges loaded: the tablet's bar shows
    // their button, and a challenge can be played).
    void launch(platform::DeviceProfile device, bool landscape) {
        delegate.reset();
        resetProgramState();
        // Each screen is a first start: what the last one saved as it played goes.
        std::filesystem::remove(platform::Paths::shared().preferencesFile());
        std::filesystem::remove(savedgame::file());
        platform::ObjectStore::resetShared();
        useDevice(device, landscape);
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        clock.advance(1);
        // The message of the day a first start shows is tapped away.
        if (board().alertIsUp() && board().alert())
            board().alert()->dismissWithClickedButtonIndex(0, false);
        clock.advance(1);
    }
    BoardController& board() const { return *delegate->controller(); }

    // The checks on the controls shown now (hidden and transparent ones left out).
    void checkBar(const std::vector<Control>& all, const std::string& shot) {
        SCOPED_TRACE(shot);
        auto table = board().getTableLayer();
        BoardUIView* view = board().contentView();
        ASSERT_TRUE(table && view);
        const Rect screen = view->layer()->bounds();
        struct Shown {
            const Control* control;
            Rect frame;  // in the view's space
            std::optional<Rect> drawn;
        };
        std::vector<Shown> shown;
        for (const Control& c : all) {
            if (!c.layer || c.layer->isHidden() || c.layer->opacity() <= 0 || !c.layer->superlayer())
                continue;
            SCOPED_TRACE(c.name);
            Shown s{&c, view->layer()->convertRectFromLayer(c.layer->bounds(), c.layer.get()), std::nullopt};
            const Drawing d = drawingOf(*c.layer);
            const Rect bounds = c.layer->bounds();
            for (const auto& l : d.labels) {
                EXPECT_TRUE(l.fits) << "\"" << l.text << "\" runs past its box (" << l.line.size.width
                                    << " in " << l.box.size.width << ")";
                EXPECT_TRUE(inside(l.line, bounds)) << "\"" << l.text << "\" runs out of the control";
                EXPECT_EQ(l.text.find("\u2026"), std::string::npos) << "\"" << l.text << "\" is cut short";
                // Words keep a point clear of the pictures beside them (a backdrop behind them
                // aside): of the letters, the middle half of their height, as picture boxes take
                // the corners of tilted shapes.
                const Rect core{l.line.origin.x - 1, l.line.origin.y + l.line.size.height / 4,
                                l.line.size.width + 2, l.line.size.height / 2};
                for (const Rect& shape : d.shapes) {
                    if (!c.wordsOverPictures && !inside(l.line, shape)) {
                        EXPECT_FALSE(overlap(core, shape))
                            << "\"" << l.text << "\" touches a picture at " << shape.origin.x << ","
                            << shape.origin.y << " " << shape.size.width << "x" << shape.size.height;
                    }
                }
                s.drawn = unite(s.drawn, l.line);
            }
            for (const Rect& shape : d.shapes)
                s.drawn = unite(s.drawn, shape);
            if (s.drawn)
                s.drawn = view->layer()->convertRectFromLayer(*s.drawn, c.layer.get());
            const Rect extent = s.drawn.value_or(s.frame);
            EXPECT_TRUE(inside(extent, screen))
                << c.name << " leaves the screen: " << extent.origin.x << "," << extent.origin.y << " "
                << extent.size.width << "x" << extent.size.height;
            shown.push_back(s);
        }
        // Buttons' frames may overlap where the design packs them (their pictures fill less than
        // the frame), but what they draw does not, and a touch at the centre of a button, and of
        // what it draws, reaches that button.
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                if (shown[i].drawn && shown[j].drawn) {
                    EXPECT_FALSE(overlap(*shown[i].drawn, *shown[j].drawn))
                        << shown[i].control->name << " runs into " << shown[j].control->name;
                }
            }
            if (!shown[i].control->touchable)
                continue;
            for (const Rect& r : {shown[i].frame, shown[i].drawn.value_or(shown[i].frame)}) {
                const platform::Point centre{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
                auto hit = view->hitTestPoint(
                    centre, [](const platform::Layer& l) { return dynamic_cast<const Bit*>(&l) != nullptr; },
                    nullptr);
                std::string reached = hit ? "another layer" : "nothing";
                for (const Control& c : all)
                    if (hit && c.layer == hit)
                        reached = c.name;
                EXPECT_EQ(hit, shown[i].control->layer)
                    << "a touch at " << shown[i].control->name << "'s centre (" << centre.x << ", "
                    << centre.y << ") reaches " << reached;
            }
        }
        platform::Compositor::writePNG(*view->layer(), screen.size, 1, "table-bars-" + shot + ".png");
    }

    std::vector<Control> solitaireBar() const {
        const auto& b = board().menuBar();
        return {{"score", b.scoreLabel, false}, {"menu", b.mainMenu},        {"restart", b.canIRestart},
                {"challenge", b.challengeIcon}, {"reset", b.resetChallenge}, {"redeal", b.canIRedeal},
                {"undo", b.canIUndo},           {"hint", b.canIplay},        {"auto", b.canAutoMove},
                {"rules", b.newsRules}};
    }
    std::vector<Control> pokerBar() const {
        const auto& b = board().poker().bar;
        std::vector<Control> controls = {
            {"bank", b.scoreLabel, false}, {"menu", b.menuButton},         {"rules", b.aboutMenu},
            {"slot", b.dailySpin},         {"add seat", b.menuAddPlayer0}, {"remove seat", b.menuAddPlayer1},
            {"next hand", b.menuPlayHand}, {"deal", b.canIRedealPoker},    {"fold", b.canFold},
            {"call", b.canCall},           {"bet", b.canCommit},           {"check", b.canCheck},
            {"all in", b.canAllIn},        {"raise", b.canRaise},          {"leave", b.leaveTable}};
        // The seats' cards take no touches; they only have to stay clear of the bar.
        for (const std::string& udid : board().playerUDIDList())
            controls.push_back({"seat " + udid, board().userCardForUDID(udid), false, true});
        return controls;
    }
};

TEST_F(TableBarsTest, EveryBarKeepsItsControlsApartOnEveryScreen) {
    using platform::DeviceProfile;
    // The longest names of the player list, longest first, go on the seats.
    std::vector<std::string> names;
    std::string error;
    auto list =
        platform::readPropertyListFile(platform::Paths::shared().bundleDir() / "AIList.plist", &error);
    ASSERT_TRUE(list) << error;
    ASSERT_TRUE(list->asDictionary());
    for (const auto& [key, entry] : *list->asDictionary())
        if (const auto* name = entry.find("Name"); name && name->asString())
            names.push_back(*name->asString());
    ASSERT_FALSE(names.empty());
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });

    const struct {
        const char* name;
        DeviceProfile device;
    } devices[] = {
        {"phone", DeviceProfile::phone()},
        {"notched", DeviceProfile::notchedPhone()},
        {"tablet", DeviceProfile::tablet()},
    };
    for (const auto& d : devices) {
        for (bool landscape : {false, true}) {
            const std::string screen = std::string(d.name) + (landscape ? "-side" : "");
            SCOPED_TRACE(screen);
            launch(d.device, landscape);
            ASSERT_TRUE(board().menuBar().mainMenu);
            // A score as wide as a long game makes it.
            if (board().menuBar().scoreLabel)
                board().menuBar().scoreLabel->setScore("-$99,999");
            checkBar(solitaireBar(), screen);
            // A daily challenge in play: its score panel, moves and reset button.
            ASSERT_TRUE(board().loadedChallenges());
            board().startChallenge(0);
            clock.advance(0.5);
            ASSERT_TRUE(board().inChallengeGame());
            checkBar(solitaireBar(), screen + "-challenge");
        }
        SCOPED_TRACE(std::string(d.name) + " hold'em");
        board().startGameNumber(kTexasHoldEmGame);
        clock.advance(0.5);
        ASSERT_TRUE(board().poker().bar.canIRedealPoker);
        size_t next = 0;
        for (const std::string& udid : board().playerUDIDList())
            if (auto card = board().userCardForUDID(udid); card && card->getUserInfo()) {
                UserInfo info = *card->getUserInfo();
                info.info["fbname"] = names[next++ % names.size()];
                card->setInfo(info);
                card->setStatusText("Thinking");
            }
        checkBar(pokerBar(), std::string(d.name) + "-holdem");
        // A hand dealt, played until the user is to act: the actions stand where the deal and
        // next-hand buttons stood, faded out.
        const auto& bar = board().poker().bar;
        board().menuController()->respondToMenuBit(bar.canIRedealPoker);
        auto toAct = [&] { return bar.canCheck->opacity() > 0 || bar.canCall->opacity() > 0; };
        for (int step = 0; step < 240 && !toAct(); ++step)
            clock.advance(0.25);
        ASSERT_TRUE(toAct()) << "the user was never to act";
        checkBar(pokerBar(), std::string(d.name) + "-holdem-hand");
    }
}

}  // namespace
