// The menu scene on the engine: the main menu and the challenge end built from the bundle's
// layouts and sheets, its list filled and drawn on the shared GL context (written beside the
// test build as menus-engine-<step>.png for a look).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "MenuFakes.h"
#include "board/GameTable.h"
#include "engine/core/Scheduler.h"
#include "engine/layouts/CSLoader.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "menus/EngineMenu.h"
#include "menus/MenuScene.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/graphics/Image.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

using menus::EngineMenu;
using menus::EngineMenuNode;
using menus::MenuScene;
using menus::fakes::FakeScores;
using menus::fakes::FakeTable;

class EngineMenuTest : public SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        if (IsSkipped())
            return;
        FileUtilsApple::setBundlePath(VELMORA_BUNDLE_DIR);
        FileUtils::destroyInstance();
        FileUtilsApple::install();
        SpriteFrameCache::getInstance()->loadSheet("vluielementsHD.plist");
        SpriteFrameCache::getInstance()->loadSheet("vluigames.plist");
        previousData_ = platform::Paths::shared().dataDir();
        platform::Paths::shared().setDataDir(root_ + "/data");
        platform::Preferences::resetStandard();
        attachGLView();
        scene_ = runScene();
        layer_ = Layer::create();
        scene_->addChild(layer_);
        menu_ = std::make_unique<EngineMenu>(layer_, [this](bool shown) { viewShown_ = shown; });
        menus_ = std::make_shared<MenuScene>(*menu_, table_, scores_);
        menus_->init();
    }
    void TearDown() override {
        if (!IsSkipped()) {
            menus_.reset();
            menu_.reset();
            CSLoader::destroyInstance();
            platform::Preferences::resetStandard();
            platform::Paths::shared().setDataDir(previousData_);
        }
        SpriteFilesTest::TearDown();
    }
    void draw(const std::string& step) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        renderScene(scene_);
        auto rgba = context().readPixels(0, 0, kWidth, kHeight);
        std::vector<uint32_t> argb(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = &rgba[((kHeight - 1 - y) * kWidth + x) * 4];
                argb[y * kWidth + x] =
                    (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            }
        if (auto image = platform::Image::fromARGB32(kWidth, kHeight, argb.data())) {
            auto bytes = image->encodePNG();
            if (FILE* f = std::fopen(("menus-engine-" + step + ".png").c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
    }
    // Near-white pixels inside a node's box on screen (the menus' texts are white over blue).
    int brightPixels(Node* node) {
        const Rect box = node->getBoundingBox();
        Node* parent = node->getParent();
        const Vec2 a = parent->convertToWorldSpace(box.origin);
        const Vec2 b = parent->convertToWorldSpace(Vec2(box.getMaxX(), box.getMaxY()));
        int n = 0;
        for (int y = std::max(0, static_cast<int>(a.y)); y < std::min(kHeight, static_cast<int>(b.y)); ++y)
            for (int x = std::max(0, static_cast<int>(a.x)); x < std::min(kWidth, static_cast<int>(b.x));
                 ++x) {
                const uint32_t c = pixel(x, y);
                n += (c >> 24) > 200 && ((c >> 16) & 255) > 200 && ((c >> 8) & 255) > 200;
            }
        return n;
    }
    Node* rulesNode(const char* name) {
        auto node = menus_->rulesPage() ? menus_->rulesPage()->find(name) : nullptr;
        return node ? static_cast<EngineMenuNode&>(*node).node() : nullptr;
    }
    ui::ListView* gameList() {
        auto list = menus_->mainMenu() ? menus_->mainMenu()->find("clipView") : nullptr;
        return list ? dynamic_cast<ui::ListView*>(static_cast<EngineMenuNode&>(*list).node()) : nullptr;
    }
    // Row i of a game list, built now if it was not yet (rows are built as they come into view).
    Node* gameRow(ui::ListView* list, int i) {
        EngineMenuNode listNode(list);
        auto row = menu_->listItem(listNode, i);
        return row ? static_cast<EngineMenuNode&>(*row).node() : nullptr;
    }

    std::string previousData_;
    Scene* scene_ = nullptr;
    Layer* layer_ = nullptr;
    FakeTable table_;
    FakeScores scores_;
    bool viewShown_ = true;
    std::unique_ptr<EngineMenu> menu_;
    std::shared_ptr<MenuScene> menus_;
};

TEST_F(EngineMenuTest, InitLeavesTheDirectorPausedAndTheViewHidden) {
    EXPECT_TRUE(Director::getInstance()->isPaused());
    EXPECT_FALSE(viewShown_);
}

TEST_F(EngineMenuTest, MainMenuListsEveryGameWithItsPictureAndHighlightsTheCurrentOne) {
    table_.stats[5] = {3, 1, 2, 0, 10, true};
    menus_->showMainMenu();
    ASSERT_TRUE(menus_->mainMenu());
    EXPECT_FALSE(Director::getInstance()->isPaused());
    EXPECT_TRUE(viewShown_);
    ui::ListView* list = gameList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems().size(), 83u);
    // Favourite 5 first; each item's picture is the game's frame, tagged with the game.
    Node* first = gameRow(list, 0);
    EXPECT_EQ(first->getTag(), 105);
    Node* picture = first->getChildByName("gamePreview");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getTag(), 105);
    EXPECT_NEAR(picture->getBoundingBox().size.width, 150, 1);
    // At the template's marker (a plain node the clone does not copy), not at the fallback.
    EXPECT_FLOAT_EQ(picture->getPosition().x, 92);
    EXPECT_FLOAT_EQ(picture->getPosition().y, 75);
    auto* star = dynamic_cast<ui::CheckBox*>(first->getChildByName("favorite"));
    ASSERT_NE(star, nullptr);
    EXPECT_TRUE(star->isSelected());
    // The current game (40) is highlighted: 5 moved to the front, so 40 is still item 40.
    EXPECT_EQ(menus_->selectedGameIndex(), 40);
    EXPECT_EQ(list->getItem(40)->getTag(), 140);
    draw("main-menu");

    // A second tap on the highlighted item toggles its favourite.
    EngineMenuNode listNode(list);
    menus_->onListViewEvent(listNode, 40);
    auto* favourite = dynamic_cast<ui::CheckBox*>(list->getItem(40)->getChildByName("favorite"));
    ASSERT_NE(favourite, nullptr);
    EXPECT_TRUE(favourite->isSelected());
    EXPECT_EQ(table_.count("setFavorite:1,40"), 1);

    // Showing again rebuilds the list from the statistics: 40 now joins the favourites.
    menus_->showMainMenu();
    EXPECT_EQ(gameList()->getItems().size(), 83u);
}

// The game list builds only the rows in view or next to it; the others are built as the list
// scrolls to them, before they are drawn, or when asked for. The picture is the same as with
// every row built first.
TEST_F(EngineMenuTest, GameRowsAreBuiltAsTheyComeIntoView) {
    menus_->showMainMenu();
    ui::ListView* list = gameList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems().size(), 83u);
    const auto built = [&](int i) { return list->getItem(i)->getChildrenCount() > 0; };
    EXPECT_TRUE(built(40)) << "the current game's row, scrolled into view";
    EXPECT_FALSE(built(0));
    EXPECT_FALSE(built(20));
    EXPECT_FALSE(built(82));

    // Two taps on a row out of view (as a script may give them): selected, then made a favourite.
    EngineMenuNode listNode(list);
    menus_->onListViewEvent(listNode, 20);
    menus_->onListViewEvent(listNode, 20);
    EXPECT_EQ(menus_->selectedGameIndex(), 20);
    EXPECT_EQ(table_.count("setFavorite:1," + std::to_string(list->getItem(20)->getTag() - 100)), 1);

    list->jumpToBottom();
    draw("main-menu-bottom");
    const std::vector<uint8_t> drawn = context().readPixels(0, 0, kWidth, kHeight);
    ASSERT_TRUE(built(82)) << "scrolled into view";
    auto* name = dynamic_cast<ui::TextBMFont*>(list->getItem(82)->getChildByName("gameName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), "Game 82");
    EXPECT_FALSE(built(60));

    for (int i = 0; i < 83; ++i)
        ASSERT_NE(gameRow(list, i), nullptr);
    draw("main-menu-bottom-all-built");
    EXPECT_TRUE(context().readPixels(0, 0, kWidth, kHeight) == drawn)
        << "rows built during the draw show as rows built before it";
}

// Opening the menu again keeps the rows that show the same and builds the others anew: the
// picture is the one a list filled from scratch shows.
TEST_F(EngineMenuTest, ReopenedMenuShowsWhatAFreshListShows) {
    menus_->showMainMenu();
    ui::ListView* list = gameList();
    ASSERT_NE(list, nullptr);
    draw("reopen-first");
    const int changed = list->getItem(41)->getTag() - 100;
    // A star turned on that the table did not keep shows the stored choice again.
    auto* star = dynamic_cast<ui::CheckBox*>(gameRow(list, 39)->getChildByName("favorite"));
    ASSERT_NE(star, nullptr);
    star->setSelected(true);
    menus_->closeMenus();
    table_.stats[changed] = {3, 1, 2, 0, 10, false};
    menus_->showMainMenu();
    draw("reopen-again");
    const std::vector<uint8_t> reopened = context().readPixels(0, 0, kWidth, kHeight);
    int row = 0;
    while (row < 83 && list->getItem(row)->getTag() != changed + 100)
        ++row;
    ASSERT_LT(row, 83);
    auto* info = dynamic_cast<ui::TextBMFont*>(gameRow(list, row)->getChildByName("gameInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getString(), "Played 3 times");

    menus_->releaseAllPanels();
    menus_->showMainMenu();
    draw("reopen-fresh");
    EXPECT_TRUE(context().readPixels(0, 0, kWidth, kHeight) == reopened);
}

// The landscape menu's buttons stand in one column, each whole; with an empty store (no
// challenges, no winnable deals) the rest close up under "PLAY" instead of leaving gaps; a
// button hidden for the selected game alone keeps its place.
TEST_F(EngineMenuTest, LandscapeMenuColumnClosesUpOverHiddenButtons) {
    table_.portrait = false;
    const char* column[] = {"playButton",    "playWinnable",    "doChallengeButton",
                            "optionsButton", "customizeButton", "exitMenuButton"};
    auto place = [&](const char* name) {
        auto node = menus_->mainMenu()->find(name);
        return node ? static_cast<EngineMenuNode&>(*node).node()->getBoundingBox() : Rect();
    };
    for (bool loaded : {true, false, true}) {
        SCOPED_TRACE(loaded ? "store loaded" : "empty store");
        table_.storeLoaded = loaded;
        menus_->showMainMenu();
        ASSERT_TRUE(menus_->mainMenu());
        std::vector<Rect> shown;
        for (const char* name : column)
            if (menus_->mainMenu()->find(name)->isVisible())
                shown.push_back(place(name));
        ASSERT_EQ(shown.size(), loaded ? 6u : 4u);
        for (size_t i = 1; i < shown.size(); ++i) {
            const float gap = shown[i - 1].getMinY() - shown[i].getMaxY();
            EXPECT_GT(gap, 4) << "row " << i << " runs into the row above it";
            EXPECT_LT(gap, 20) << "row " << i << " leaves a gap above it";
        }
    }
    // With the store loaded, choosing a game without winnable deals hides that button but moves
    // no other: a tap where RULES stood still reaches RULES.
    std::vector<Rect> before;
    for (const char* name : column)
        before.push_back(place(name));
    auto listNode = menus_->mainMenu()->find("clipView");
    ASSERT_TRUE(listNode);
    ui::ListView* list = gameList();
    int other = 0;
    while (other < 83 && list->getItem(other)->getTag() == 140)
        ++other;
    menus_->onListViewEvent(*listNode, other);
    ASSERT_FALSE(menus_->mainMenu()->find("playWinnable")->isVisible());
    for (size_t i = 0; i < std::size(column); ++i) {
        if (i != 1) {
            EXPECT_TRUE(place(column[i]).equals(before[i])) << column[i] << " moved";
        }
    }
}

TEST_F(EngineMenuTest, ListItemsShowTheirOwnGamesTexts) {
    table_.stats[5] = {3, 1, 2, 1200, 3661, true};
    menus_->showMainMenu();
    ui::ListView* list = gameList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems().size(), 83u);
    const auto text = [&](int item, const char* name) {
        auto* label = dynamic_cast<ui::TextBMFont*>(gameRow(list, item)->getChildByName(name));
        return label ? label->getString() : std::string("(no label)");
    };
    EXPECT_EQ(text(0, "gameName"), "Game 5");
    EXPECT_EQ(text(0, "gameInfo"), "Played 3 times");
    EXPECT_EQ(text(0, "gameStats"), "High Score - 1200");
    EXPECT_EQ(text(0, "gameWins"), "Won once");
    EXPECT_EQ(text(0, "gameLosses"), "Lost 2 times");
    EXPECT_EQ(text(0, "gameTime"), "Played for 1 hr, 1 min, 1 sec");
    EXPECT_EQ(text(1, "gameName"), "Game 0");
    EXPECT_EQ(text(1, "gameInfo"), "Haven't Played Yet");
    EXPECT_EQ(text(1, "gameTime"), "");
    draw("main-menu-texts");
}

TEST_F(EngineMenuTest, OptionsPanelControlsDoNotOverlapOnPhonesOrTablets) {
    using platform::DeviceProfile;
    using platform::Orientation;
    struct Restore {
        FixtureGLView* view;
        ~Restore() {
            view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
            DeviceProfile::reset();
        }
    } restore{view_};
    auto turned = [](DeviceProfile device) {
        device.orientation = Orientation::LandscapeLeft;
        return device;
    };
    const struct {
        const char* name;
        DeviceProfile device;
    } cases[] = {
        {"phone", DeviceProfile::phone()},
        {"notched phone", DeviceProfile::notchedPhone()},
        {"phone on its side", turned(DeviceProfile::phone())},
        {"tablet", DeviceProfile::tablet()},
        {"tablet on its side", turned(DeviceProfile::tablet())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceProfile::setCurrent(c.device);
        const float width = static_cast<float>(c.device.boundsWidth());
        const float height = static_cast<float>(c.device.boundsHeight());
        view_->setDesignResolutionSize(width, height, ResolutionPolicy::EXACT_FIT);
        menus_->releaseAllPanels();
        menus_->showMainMenu();
        ASSERT_TRUE(menus_->mainMenu());
        auto optionsButton = menus_->mainMenu()->find("optionsButton");
        ASSERT_TRUE(optionsButton);
        menus_->onButtonTouched(*optionsButton, 2);
        ASSERT_TRUE(menus_->optionsPanel());
        Node* panel = static_cast<EngineMenuNode&>(*menus_->optionsPanel()).node();
        ASSERT_TRUE(panel->isVisible());

        // Every visible control, title and text on screen, the backdrops aside.
        struct Box {
            std::string name;
            Rect rect;
        };
        std::vector<Box> boxes;
        for (Node* child : panel->getChildren()) {
            if (!child->isVisible() || child->getName() == "background" || child->getName() == "frame")
                continue;
            const Rect r = child->getBoundingBox();
            const Vec2 a = panel->convertToWorldSpace(r.origin);
            const Vec2 b = panel->convertToWorldSpace(Vec2(r.getMaxX(), r.getMaxY()));
            boxes.push_back({child->getName(), Rect(a.x, a.y, b.x - a.x, b.y - a.y)});
        }
        const bool tablet = c.device.isTablet();
        EXPECT_EQ(panel->getChildByName("menuPosBox")->isVisible(), !tablet);
        EXPECT_EQ(boxes.size(), tablet ? 24u : 26u);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Rect& r = boxes[i].rect;
            EXPECT_GT(r.size.width, 1.0f) << boxes[i].name;
            EXPECT_TRUE(r.getMinX() >= -0.5f && r.getMinY() >= -0.5f && r.getMaxX() <= width + 0.5f &&
                        r.getMaxY() <= height + 0.5f)
                << boxes[i].name << " leaves the screen";
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Rect& q = boxes[j].rect;
                const bool overlap = r.getMinX() < q.getMaxX() && q.getMinX() < r.getMaxX() &&
                                     r.getMinY() < q.getMaxY() && q.getMinY() < r.getMaxY();
                EXPECT_FALSE(overlap) << boxes[i].name << " overlaps " << boxes[j].name;
            }
        }
    }
}

// Every panel the menus show, on the phone, the notched phone and the tablet, upright and on
// their sides, filled with the longest real texts (the longest game name of the game list, the
// widest challenge goal): its buttons and check boxes stay on the screen and apart from each
// other, a touch at each one's centre reaches that control and no other, every button's title
// fits the button and every text fits its box on the screen. The pictures are written beside the
// test build (menus-engine-guard-<device>-<panel>.png) for a look.
TEST_F(EngineMenuTest, EveryPanelKeepsItsControlsApartOnEveryScreen) {
    using platform::DeviceProfile;
    using platform::Orientation;
    struct Restore {
        FixtureGLView* view;
        ~Restore() {
            view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
            DeviceProfile::reset();
        }
    } restore{view_};
    auto turned = [](DeviceProfile device) {
        device.orientation = Orientation::LandscapeLeft;
        return device;
    };
    const struct {
        const char* name;
        DeviceProfile device;
    } devices[] = {
        {"phone", DeviceProfile::phone()},          {"phone-side", turned(DeviceProfile::phone())},
        {"notched", DeviceProfile::notchedPhone()}, {"notched-side", turned(DeviceProfile::notchedPhone())},
        {"tablet", DeviceProfile::tablet()},        {"tablet-side", turned(DeviceProfile::tablet())},
    };
    for (int g = 0; g < ::kNumberOfGames; ++g)
        if (::getHumanGameName(g).size() > table_.gameName.size())
            table_.gameName = ::getHumanGameName(g);
    table_.challengeRecord = {40, 999999, 999, 0};
    auto press = [&](const std::shared_ptr<menus::MenuNode>& panel, const char* name) {
        auto button = panel ? panel->find(name) : nullptr;
        if (button)
            menus_->onButtonTouched(*button, 2);
    };
    using Panel = std::shared_ptr<menus::MenuNode>;
    const struct {
        const char* name;
        std::function<Panel()> show;
    } panels[] = {
        {"main-menu",
         [&] {
             menus_->showMainMenu();
             return menus_->mainMenu();
         }},
        {"options",
         [&] {
             menus_->showMainMenu();
             press(menus_->mainMenu(), "optionsButton");
             return menus_->optionsPanel();
         }},
        {"customize",
         [&] {
             table_.wallpaper = 2;
             menus_->showMainMenu();
             press(menus_->mainMenu(), "customizeButton");
             return menus_->customizePanel();
         }},
        {"customize-first",
         [&] {
             table_.wallpaper = 0;
             menus_->showMainMenu();
             press(menus_->mainMenu(), "customizeButton");
             return menus_->customizePanel();
         }},
        {"confirm",
         [&] {
             menus_->showMainMenu();
             press(menus_->mainMenu(), "optionsButton");
             press(menus_->optionsPanel(), "resetStats");
             return menus_->confirmDialog();
         }},
        {"challenges",
         [&] {
             menus_->showDailyChallenges();
             return menus_->dailyChallengePanel();
         }},
        {"challenge-end",
         [&] {
             menus_->showChallengeWinMenu();
             return menus_->challengeEndPanel();
         }},
        {"new-or-redeal",
         [&] {
             menus_->showNewOrRedealDialog("banner_15.png", 100050, 100046, 100047);
             return menus_->messageDialog();
         }},
        {"new-game",
         [&] {
             menus_->showNewGameDialog("banner_18.png", 100050, 100047);
             return menus_->messageDialog();
         }},
        {"rules",
         [&] {
             menus_->showRules(table_.gameName, "Short rules.", 7);
             return menus_->rulesPage();
         }},
        {"win",
         [&] {
             menus_->showWinMenuScore();
             return menus_->winLayer();
         }},
    };
    for (const auto& d : devices) {
        DeviceProfile::setCurrent(d.device);
        table_.portrait = !d.device.isLandscape();
        const float width = static_cast<float>(d.device.boundsWidth());
        const float height = static_cast<float>(d.device.boundsHeight());
        view_->setDesignResolutionSize(width, height, ResolutionPolicy::EXACT_FIT);
        for (const auto& p : panels) {
            SCOPED_TRACE(std::string(d.name) + " " + p.name);
            menus_->releaseAllPanels();
            Panel shown = p.show();
            ASSERT_TRUE(shown);
            Node* panel = static_cast<EngineMenuNode&>(*shown).node();
            panel->setOpacity(255);
            struct Box {
                std::string name;
                Rect rect;
            };
            auto onScreen = [&](Node* node) {
                const Rect r = node->getBoundingBox();
                const Vec2 a = node->getParent()->convertToWorldSpace(r.origin);
                const Vec2 b = node->getParent()->convertToWorldSpace(Vec2(r.getMaxX(), r.getMaxY()));
                return Rect(a.x, a.y, b.x - a.x, b.y - a.y);
            };
            std::vector<Box> controls;
            std::vector<ui::Widget*> touchable;
            panel->sortAllChildren();
            for (Node* child : panel->getChildren()) {
                auto* widget = dynamic_cast<ui::Widget*>(child);
                if (widget && child->isVisible() && widget->isTouchEnabled())
                    touchable.push_back(widget);
                // A text fits its box (a fixed text area holds its lines) and stays on the screen.
                if (auto* text = dynamic_cast<ui::Text*>(child); text && text->isVisible()) {
                    if (!text->isIgnoreContentAdaptWithSize() && !text->getString().empty()) {
                        const Size drawn = text->getLabel()->getContentSize();
                        EXPECT_LE(drawn.width * text->getLabel()->getScaleX(),
                                  text->getContentSize().width + 1)
                            << child->getName() << " runs past its box: " << drawn.width << " x "
                            << text->getLabel()->getScaleX() << " in " << text->getContentSize().width;
                        EXPECT_LE(drawn.height * text->getLabel()->getScaleY(),
                                  text->getContentSize().height + 1)
                            << child->getName() << " runs out of its box";
                    }
                }
                if ((dynamic_cast<ui::Text*>(child) || dynamic_cast<ui::TextBMFont*>(child)) &&
                    child->isVisible()) {
                    const Rect r = onScreen(child);
                    EXPECT_TRUE(r.getMinX() >= -0.5f && r.getMaxX() <= width + 0.5f)
                        << child->getName() << " runs off the screen";
                }
                const bool control = dynamic_cast<ui::Button*>(child) || dynamic_cast<ui::CheckBox*>(child);
                if (!child->isVisible() || !widget || !control)
                    continue;
                const Rect r = onScreen(child);
                controls.push_back({child->getName(), r});
                // A button's words leave a tenth of the button free at each end, as the table's
                // buttons leave theirs.
                if (auto* button = dynamic_cast<ui::Button*>(child); button && button->getTitleRenderer()) {
                    const float title = button->getTitleRenderer()->getContentSize().width *
                                        button->getTitleRenderer()->getScaleX();
                    EXPECT_LE(title, 0.8f * button->getContentSize().width + 0.5f)
                        << child->getName() << "'s title \"" << button->getTitleText()
                        << "\" fills the button to its ends: " << title << " in "
                        << button->getContentSize().width;
                }
            }
            for (size_t i = 0; i < controls.size(); ++i) {
                const Rect& r = controls[i].rect;
                EXPECT_TRUE(r.getMinX() >= -0.5f && r.getMinY() >= -0.5f && r.getMaxX() <= width + 0.5f &&
                            r.getMaxY() <= height + 0.5f)
                    << controls[i].name << " leaves the screen";
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    const Rect& q = controls[j].rect;
                    const bool overlap = r.getMinX() < q.getMaxX() && q.getMinX() < r.getMaxX() &&
                                         r.getMinY() < q.getMaxY() && q.getMinY() < r.getMaxY();
                    EXPECT_FALSE(overlap) << controls[i].name << " overlaps " << controls[j].name;
                }
            }
            // The longest game name stops short of its item's star (shrunk, or cut with "..."),
            // and the rules' title stays within the rules' width.
            if (auto* list = dynamic_cast<ui::ListView*>(panel->getChildByName("clipView"))) {
                for (int i = 0; i < static_cast<int>(list->getItems().size()); ++i) {
                    Node* item = gameRow(list, i);
                    Node* name = item->getChildByName("gameName");
                    Node* star = item->getChildByName("favorite");
                    ASSERT_TRUE(name && star);
                    EXPECT_LE(name->getBoundingBox().getMaxX(), star->getBoundingBox().getMinX())
                        << "the name of game " << item->getTag() - 100 << " runs into its star";
                }
            }
            if (Node* title = panel->getChildByName("game_name")) {
                Node* view = panel->getChildByName("ScrollView_1");
                ASSERT_NE(view, nullptr);
                EXPECT_LE(title->getBoundingBox().size.width, view->getContentSize().width + 0.5f)
                    << "the rules' title runs past the rules";
            }
            // The wallpaper strip scrolls to the chosen preview, which then stands whole in it, and
            // no preview is cut at the strip's left edge.
            if (auto* strip = dynamic_cast<ui::ListView*>(panel->getChildByName("ListView_1"))) {
                for (int frame = 0; frame < 30; ++frame)
                    Director::getInstance()->getScheduler()->update(1.0f / 60);
                ASSERT_GT(static_cast<int>(strip->getItems().size()), table_.wallpaper);
                const Rect shown = onScreen(strip);
                const Rect chosen = onScreen(strip->getItem(table_.wallpaper));
                EXPECT_TRUE(chosen.getMinX() >= shown.getMinX() - 0.5f &&
                            chosen.getMaxX() <= shown.getMaxX() + 0.5f)
                    << "wallpaper " << table_.wallpaper << " stands at " << chosen.getMinX() << ".."
                    << chosen.getMaxX() << " in a strip at " << shown.getMinX() << ".." << shown.getMaxX();
                for (ui::Widget* item : strip->getItems()) {
                    const Rect r = onScreen(item);
                    EXPECT_FALSE(r.getMinX() < shown.getMinX() - 0.5f && r.getMaxX() > shown.getMinX() + 0.5f)
                        << "wallpaper " << item->getTag() << " is cut at the strip's left edge";
                }
            }
            // A touch at a control's centre reaches it: the topmost touchable widget there is it.
            const Camera* camera = scene_->getDefaultCamera();
            for (Node* child : panel->getChildren()) {
                auto* widget = dynamic_cast<ui::Widget*>(child);
                const bool control = dynamic_cast<ui::Button*>(child) || dynamic_cast<ui::CheckBox*>(child);
                if (!widget || !control || !child->isVisible())
                    continue;
                const Rect r = onScreen(child);
                const Vec2 centre(r.getMidX(), r.getMidY());
                EXPECT_TRUE(widget->hitTest(centre, camera, nullptr))
                    << child->getName() << " misses its centre";
                ui::Widget* top = nullptr;
                for (ui::Widget* other : touchable)
                    if (other->hitTest(centre, camera, nullptr))
                        top = other;  // the children stand in drawing order: the last hit is on top
                EXPECT_EQ(top, widget) << "a touch at " << child->getName() << "'s centre reaches "
                                       << (top ? top->getName() : std::string("nothing"));
            }
            draw(std::string("guard-") + d.name + "-" + p.name);
        }
    }
}

// A text too long for its box shrinks to half its size, then loses its end for an ellipsis; a
// short text after it is drawn at the layout's size again.
TEST_F(EngineMenuTest, TextsTooLongForTheirBoxesShrinkThenEndInAnEllipsis) {
    const std::string name = "Grand Duchess Quadrille of the Northern Reach, Reversed and Redoubled";
    auto challengeName = [&] {
        auto node = menus_->dailyChallengePanel()->find("game_name_0");
        return node ? dynamic_cast<ui::Text*>(static_cast<EngineMenuNode&>(*node).node()) : nullptr;
    };
    table_.gameName = "Klondike";
    menus_->showDailyChallenges();
    ui::Text* text = challengeName();
    ASSERT_NE(text, nullptr);
    const float layoutSize = text->getFontSize();
    EXPECT_EQ(text->getString(), "Klondike");

    table_.gameName = name;
    menus_->showDailyChallenges();
    EXPECT_FLOAT_EQ(text->getFontSize(), layoutSize / 2);
    EXPECT_EQ(text->getString().rfind("Grand Duchess", 0), 0u);
    EXPECT_EQ(text->getString().substr(text->getString().size() - 3), "\u2026");
    text->getLabel()->setDimensions(text->getContentSize().width, 0);
    EXPECT_LE(text->getLabel()->getContentSize().height, text->getContentSize().height + 0.5f);
    text->getLabel()->setDimensions(text->getContentSize().width, text->getContentSize().height);

    // The list's names (bitmap font: three dots) and the rules' title.
    menus_->showMainMenu();
    Node* item = gameRow(gameList(), 0);
    auto* listed = dynamic_cast<ui::TextBMFont*>(item->getChildByName("gameName"));
    ASSERT_NE(listed, nullptr);
    EXPECT_FLOAT_EQ(listed->getScaleX(), 0.5f);
    EXPECT_EQ(listed->getString().substr(listed->getString().size() - 3), "...");
    EXPECT_LT(listed->getBoundingBox().getMaxX(),
              item->getChildByName("favorite")->getBoundingBox().getMinX());
    menus_->showRules(name, "Short rules.", 7);
    auto* title = dynamic_cast<ui::TextBMFont*>(rulesNode("game_name"));
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->getScaleX(), 0.5f);
    draw("long-names-rules");

    table_.gameName = "Klondike";
    menus_->onMessageBoxButton(*menus_->rulesPage()->find("startButton"), 2);
    menus_->showDailyChallenges();
    EXPECT_FLOAT_EQ(text->getFontSize(), layoutSize);
    EXPECT_EQ(text->getString(), "Klondike");
    menus_->showRules("Klondike", "Short rules.", 7);
    EXPECT_FLOAT_EQ(title->getScaleX(), 1.0f);
    EXPECT_EQ(title->getString(), "Klondike");
}

TEST_F(EngineMenuTest, RulesPageDrawsItsTitleAndScrollsALongText) {
    menus_->showRules("Klondike", "Short rules.", 7);
    Node* title = rulesNode("game_name");
    auto* rules = dynamic_cast<ui::Text*>(rulesNode("game_rules"));
    auto* view = dynamic_cast<ui::ScrollView*>(rulesNode("ScrollView_1"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(rules, nullptr);
    ASSERT_NE(view, nullptr);
    const Size viewSize = view->getContentSize();
    // A short text leaves the view as it is: nothing to scroll.
    EXPECT_EQ(rules->getString(), "Short rules.");
    EXPECT_FLOAT_EQ(view->getInnerContainerSize().height, viewSize.height);
    draw("rules-short");
    const int titleDrawn = brightPixels(title);
    const int shortDrawn = brightPixels(rules);
    EXPECT_GT(titleDrawn, 20) << "the title's letters are drawn";
    EXPECT_GT(shortDrawn, 20) << "the rules' letters are drawn";

    // The title drawn empty leaves its box without letters.
    static_cast<ui::TextBMFont*>(title)->setString("");
    draw("rules-no-title");
    EXPECT_LT(brightPixels(title), titleDrawn / 4);

    // A long text: the inner container grows to the wrapped text, which starts at its top, and
    // the view scrolls to its end.
    menus_->onMessageBoxButton(*menus_->rulesPage()->find("startButton"), 2);
    std::string longText;
    for (int i = 0; i < 60; ++i)
        longText += "Paragraph " + std::to_string(i) + " of the rules, long enough to wrap once or twice.\n";
    menus_->showRules("Klondike", longText, 7);
    const float inner = view->getInnerContainerSize().height;
    EXPECT_GT(inner, viewSize.height * 3);
    EXPECT_GE(rules->getTextAreaSize().height + 8, inner - 1);
    EXPECT_GE(rules->getTextAreaSize().height, rules->getLabel()->getContentSize().height - 1);
    EXPECT_NEAR(rules->getBoundingBox().getMaxY(), inner - 4, 1);
    const float top = view->getInnerContainerPosition().y;
    view->jumpToBottom();
    EXPECT_NEAR(view->getInnerContainerPosition().y - top, inner - viewSize.height, 1);
    draw("rules-long-end");
}

TEST_F(EngineMenuTest, ChallengeEndFadesInThenTakesTheScreen) {
    menus_->showChallengeWinMenu();
    ASSERT_TRUE(menus_->challengeEndPanel());
    Node* panel = static_cast<EngineMenuNode&>(*menus_->challengeEndPanel()).node();
    EXPECT_EQ(panel->getOpacity(), 0);
    EXPECT_TRUE(viewShown_);
    for (int frame = 0; frame < 60; ++frame)  // a second of frames: the 0.75 s fade ends
        Director::getInstance()->getScheduler()->update(1.0f / 60);
    EXPECT_EQ(panel->getOpacity(), 255);
    draw("challenge-end");
}

}  // namespace
}  // namespace engine::testing
