// The layer menus of the menu controller: side menu and its panels, the cover over the table, the
// statistics and rules pages, and the win sheet after a win, in a launched application on a
// virtual clock with the embedded backend.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/LayoutScale.h"
#include "board/MenuController.h"
#include "board/MenuPages.h"
#include "board/MenuPanel.h"
#include "board/MenuSceneBridge.h"
#include "board/SideMenu.h"
#include "board/SignedPreferences.h"
#include "board/StatTracking.h"
#include "board/VLSAppDelegate.h"
#include "board/WinnerLayer.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/Transaction.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"
#include "table/BitHolder.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/Stack.h"
#include "table/VUZAudioController.h"
#include "tests/board/BoardTestFixture.h"

namespace {

using platform::PlistValue;

// Whether the layer shows the named bundle picture.
bool shows(const platform::Layer& layer, const std::string& picture) {
    // Compares content hashes, not layer or image objects, so two separate loads of one picture
    // still match. An unknown picture name or a layer without contents gives false instead of a
    // crash.
    auto image = GetCGImageNamed(picture);
    return image && layer.contents() && layer.contents().contentHash() == image.contentHash();
}

// The strings of a layer's text sublayers, in order.
std::vector<std::string> textsOf(const platform::Layer& layer) {
    // Sublayers that are not text layers are skipped, so a row with a background and two texts
    // yields just its label and its value, in sublayer order.
    std::vector<std::string> out;
    for (auto& sub : layer.sublayers())
        if (auto text = std::dynamic_pointer_cast<VUZTextLayer>(sub))
            out.push_back(text->string());
    return out;
}

// Looks at direct sublayers only and returns the first match, or null. Tags are not unique within
// a page: on the statistics page both the header and the close button carry 43, so that test finds
// its button by picture instead.
std::shared_ptr<MenuBit> bitTagged(const platform::Layer& layer, int tag) {
    for (auto& sub : layer.sublayers())
        if (auto bit = std::dynamic_pointer_cast<MenuBit>(sub); bit && bit->tag() == tag)
            return bit;
    return nullptr;
}

// Shared fixture: each test calls launch() first, since board(), menus(), stats() and game() all
// reach through the delegate that launch() creates. openStore(), where a test needs seeded backend
// objects, has to run before launch(). An ASSERT inside these helpers ends only the helper, not
// the calling test.
class BoardMenusTest : public BoardTestFixture {
  protected:
    // The tablet profile matters for the numbers below: the expected positions are design-space
    // coordinates and hold unscaled on this device only.
    void SetUp() override {
        setUpBoard("velmora-menus", platform::DeviceProfile::tablet());
        VUZAudioController::sharedInstance().setPlayRecorder(
            [this](const std::string& t) { sounds.push_back(t); });
    }

    // The embedded backend with the given objects, opened before the application starts.
    void openStore(const PlistValue::Dictionary& seed) {
        // The seed goes through a property list file because the store takes its initial objects
        // from a path. The shared store is reset before it is opened, so nothing from an earlier
        // store is left in the instance that the application then finds.
        auto seedFile = dir / "seed.plist";
        ASSERT_TRUE(platform::writePropertyListFile(seedFile, PlistValue(seed)));
        platform::ObjectStore::resetShared();
        auto settings = platform::ServiceSettings::fromPreferences(platform::Preferences::standard());
        ASSERT_TRUE(platform::ObjectStore::shared().open(dir / "backend.sqlite", settings, seedFile));
    }
    void launch(int gameNumber = 1) {
        // The delegate must have launched before board() is used, because the controller is read
        // from it.
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        // These tests run without a menu scene and look at the layer win sheet a win shows then.
        board().setShowsLayerWinSheet(true);
        // A short step of the virtual clock lets work queued during launch run before the game
        // number is looked at. A new deal is started only if the launch did not already bring up
        // the wanted game.
        clock.advance(0.01);
        if (board().iCurrentGameNumber() != gameNumber)
            board().startGameNumber(gameNumber);
        // Comes last so that sounds made by launching and dealing do not count in the test.
        quiet();
    }
    // These accessors dereference without a check and fetch the object anew on each call, so they
    // follow a game or layer that the board has replaced meanwhile.
    BoardController& board() const { return *delegate->controller(); }
    MenuController& menus() const { return *board().menuController(); }
    StatTracking& stats() const { return *board().statTracker(); }
    std::shared_ptr<CardGame> game() const { return std::dynamic_pointer_cast<CardGame>(board().game()); }
    std::shared_ptr<platform::Layer> top() const { return board().getTopLayer(); }
    // Fresh sound players, so a title still marked as playing is heard again.
    void quiet() {
        // The play recorder belongs to the instance being dropped, so it has to be set again on
        // the new one, and the board then has to load its sounds into it. The list is cleared at
        // the end to discard anything heard on the way.
        VUZAudioController::resetShared();
        VUZAudioController::sharedInstance().setPlayRecorder(
            [this](const std::string& t) { sounds.push_back(t); });
        board().loadSounds();
        sounds.clear();
    }
    // Sends the controller a loose bit that lies in no layer tree, so only the tag and game tag
    // can steer the response. This skips hit testing: it shows what a tag does, not that its
    // button can be reached. Tests that care about reachability use hitAt() first.
    void tap(int tag, int state = 0) {
        auto bit = std::make_shared<MenuBit>();
        bit->setTag(tag);
        bit->setGameTag(state);
        menus().respondToMenuBit(bit);
    }
    // A touch at p in the board view: what the view hits first, and the tap on it.
    std::shared_ptr<MenuBit> hitAt(platform::Point p) {
        // The filter lets only Bit layers be hit, so plain layers and text are passed over. The
        // result is null both when nothing is hit and when the hit Bit, such as one on the table,
        // is not a MenuBit.
        platform::Point offset;
        auto hit = board().contentViewShared()->hitTestPoint(
            p, [](const platform::Layer& l) { return dynamic_cast<const Bit*>(&l) != nullptr; }, &offset);
        return std::dynamic_pointer_cast<MenuBit>(hit);
    }
    // Declares the first player the winner without playing any cards. The board reacts within the
    // call: tests look at the win sheet straight afterwards without moving the clock.
    void win() {
        game()->endTurn();
        game()->setWinner(game()->players().front());
    }
    // Reads only the table layer's own hidden flag; a cover lying over the table does not change
    // it.
    bool tableShown() const { return !board().getTableLayer()->isHidden(); }
    // Writes what the board shows now to the PNG the environment variable names, for a person to
    // look at (VELMORA_SIDE_MENU_PNG, VELMORA_STATS_PNG, VELMORA_RULES_PNG, VELMORA_WIN_SHEET_PNG).
    void lookAt(const char* variable) {
        // Without the variable this does nothing. With it, the virtual clock moves on by one
        // second so that running animations settle before the picture is taken, and a test calling
        // this must put up with that extra second.
        if (const char* path = std::getenv(variable)) {
            clock.advance(1);
            platform::Compositor::writePNG(*top(), top()->bounds().size, 1, path);
        }
    }

    // Titles in the order played, filled by the recorders set in SetUp() and quiet(), both of
    // which capture this fixture.
    std::vector<std::string> sounds;
};

// ---- Side menu -------------------------------------------------------------------------------------

TEST(SideMenuList, OrderHoldsEveryListedGameAndThePagesSplitIt) {
    // The list maps a row index to a game number. It is not the identity: index 12 holds 13, while
    // 12 itself comes at index 15. The zeros at 81 and 82 are entries without a game.
    const auto& order = SideMenuGameOrder();
    EXPECT_EQ(order[12], 13);
    EXPECT_EQ(order[14], 67);
    EXPECT_EQ(order[15], 12);
    EXPECT_EQ(order[25], 63);
    EXPECT_EQ(order[80], 80);
    EXPECT_EQ(order[81], 0);
    EXPECT_EQ(order[82], 0);
    // Counts how often each number occurs. The check starts at 1 because 0 stands at more than one
    // index, whereas each number from 1 to 80 must occur exactly once: a duplicate would show as 2
    // and a dropped game as 0.
    std::vector<int> seen(83, 0);
    for (int n : order)
        ++seen[static_cast<size_t>(n)];
    for (int n = 1; n <= 80; ++n)
        EXPECT_EQ(seen[static_cast<size_t>(n)], 1) << n;
    // A page is asked for by the tag of the arrow that leads to it. Page 39 begins at list index
    // 24, and a number that is no page tag, such as 7, gives the 24 rows of the first page.
    EXPECT_EQ(SideMenuPageFor(39).first, 24);
    EXPECT_EQ(SideMenuPageFor(51).rows, 25);
    EXPECT_EQ(SideMenuPageFor(7).rows, 24);
}

TEST_F(BoardMenusTest, SideMenuOpensOverTheTableAndAGameRowStartsItsGame) {
    launch(1);
    // The filter accepts every layer, so a null result means that the controller offers nothing at
    // all to hit before the menu is opened.
    EXPECT_FALSE(menus().hitTestPoint(
        {500, 300}, [](const platform::Layer&) { return true; }, nullptr));
    menus().menuFromTable();
    auto sheet = menus().menusheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->superlayer(), top().get());
    EXPECT_TRUE(menus().menuUp());
    EXPECT_FALSE(tableShown());
    ASSERT_EQ(menus().mbits().size(), 83u);
    // A row's tag is 100 plus the game number from the list, not plus its index: row 12 shows game
    // 13 and so carries 113.
    EXPECT_EQ(menus().mbits()[0]->tag(), 100);
    EXPECT_EQ(menus().mbits()[12]->tag(), 113);
    EXPECT_EQ(textsOf(*menus().mbits()[1]), std::vector<std::string>{getHumanGameName(1)});
    // Columns of 25 at x 200, 512, 824 (tablet: the design space is the board).
    EXPECT_EQ(menus().mbits()[0]->position().x, 200);
    // With 25 rows to a column, indexes 0 to 24 fill the first, so 26 is the second row of the
    // second column: 18 for the top row plus one step of 22 gives y 40. Index 50 opens the third
    // column.
    EXPECT_EQ(menus().mbits()[26]->position().x, 512);
    EXPECT_EQ(menus().mbits()[26]->position().y, 18 + 22);
    EXPECT_EQ(menus().mbits()[50]->position().x, 824);
    // The running game is the chosen row; the start button says "resume".
    EXPECT_EQ(menus().currentChoice(), 1);
    // The chosen row is told apart by its background picture alone, so the two pictures must swap
    // when the choice moves, as checked again after the tap below.
    EXPECT_TRUE(shows(*menus().mbits()[1], "menu_gback.png"));
    EXPECT_TRUE(shows(*menus().mbits()[2], "background_list_01.png"));
    ASSERT_TRUE(menus().startbanner());
    EXPECT_EQ(menus().startbanner()->gameTag(), 0);
    EXPECT_EQ(menus().winnableGameButton()->isHidden(), !board().gameIsWinnable(1));
    // Choosing a row also points the statistics at that game, even before it is started.
    EXPECT_EQ(stats().currentGame(), getHumanGameName(1));
    // The first tap on 12 slides the customising panel in for the picture, the second puts it away
    // again, so it cannot cover the rows hit further down.
    tap(12);
    lookAt("VELMORA_SIDE_MENU_PNG");
    tap(12);

    // The clock stands still while the menu is up.
    const int time = board().gameTime();
    // Three seconds are far more than one tick, so a game clock that was still running would show
    // a different time.
    clock.advance(3);
    EXPECT_EQ(board().gameTime(), time);

    // A row found through the board view's hit test: one tap chooses, a second within 250 ms starts.
    auto row = menus().mbits()[5];
    // A row's position is in the sheet's coordinates, but hitAt() expects a point on the board,
    // hence the conversion.
    auto centre = top()->convertPointFromLayer(row->position(), sheet.get());
    auto hit = hitAt(centre);
    ASSERT_EQ(hit, row);
    menus().respondToMenuBit(hit);
    // The list holds everything heard since launch, so this also shows that opening the menu and
    // the two panel taps were silent.
    EXPECT_EQ(sounds, std::vector<std::string>{"Navigate"});
    EXPECT_EQ(menus().currentChoice(), 5);
    // Game tag 1 marks a start of another game; it was 0 while the running game was the chosen
    // one.
    EXPECT_EQ(menus().startbanner()->gameTag(), 1);
    EXPECT_TRUE(shows(*row, "menu_gback.png"));
    EXPECT_TRUE(shows(*menus().mbits()[1], "background_list_01.png"));
    EXPECT_EQ(stats().currentGame(), getHumanGameName(5));
    // 0.2 s lies inside the 250 ms window, so the next tap on the same row counts as the second of
    // a pair and starts the game.
    clock.advance(0.2);
    menus().respondToMenuBit(hit);
    EXPECT_EQ(board().iCurrentGameNumber(), 5);
    EXPECT_FALSE(menus().menuUp());
    EXPECT_TRUE(sheet->isHidden());
    EXPECT_TRUE(tableShown());
    // A hidden sheet is not hit; the table is.
    EXPECT_NE(hitAt(centre), row);
}

TEST_F(BoardMenusTest, StartButtonOnTheRunningGameGoesBackWithoutANewDeal) {
    launch(1);
    // Ending a turn makes this deal recognisable: it stands at turn 2, so both the object and its
    // turn number can prove that no new deal was made.
    game()->endTurn();
    menus().menuFromTable();
    auto deal = game();
    // The loose bit carries game tag 0, the same state the start button has while the running game
    // is chosen.
    tap(7);
    EXPECT_EQ(game(), deal);
    EXPECT_EQ(game()->currentTurnNo(), 2u);
    EXPECT_TRUE(menus().menusheet()->isHidden());
    EXPECT_TRUE(tableShown());
    EXPECT_FALSE(menus().menuUp());
    // Shown again: the same sheet, not a second one.
    auto sheet = menus().menusheet();
    menus().menuFromTable();
    EXPECT_EQ(menus().menusheet(), sheet);
    EXPECT_FALSE(sheet->isHidden());
    // Burnt: the sheet and panels go, the table comes back.
    menus().burnAndRebuild(false);
    // The local pointer keeps the old sheet alive after the controller has let go of it, which is
    // what allows its superlayer to be checked.
    EXPECT_FALSE(menus().menusheet());
    EXPECT_FALSE(menus().customPanel());
    EXPECT_EQ(sheet->superlayer(), nullptr);
    EXPECT_FALSE(menus().menuUp());
    EXPECT_TRUE(tableShown());
}

TEST_F(BoardMenusTest, PagesRetagRowsAndTickWonGames) {
    launch(1);
    menus().menuFromTable();
    // Statistics are counted for whichever game is current, so the game has to be set before the
    // win is added. Both happen before the page is shown, since the tick is chosen when the rows
    // are filled in.
    stats().setCurrentGameFromInt(SideMenuGameOrder()[25]);
    stats().incStat(StatTracking::kGamesWon);
    menus().showMenuPage(39);
    const auto& rows = menus().mbits();
    // Row objects are reused across pages: on page 39, row 0 stands for list index 24 and row 1
    // for index 25, the game just given a win.
    EXPECT_EQ(rows[0]->tag(), 100 + SideMenuGameOrder()[24]);
    EXPECT_EQ(textsOf(*rows[1]), std::vector<std::string>{getHumanGameName(SideMenuGameOrder()[25])});
    EXPECT_TRUE(shows(*rows[1], "background_list_01_tick.png"));
    EXPECT_TRUE(shows(*rows[0], "background_list_01.png"));
    // This page fills 18 rows, indexes 0 to 17; the rest of the row layers stay in the sheet but
    // are hidden.
    EXPECT_FALSE(rows[17]->isHidden());
    EXPECT_TRUE(rows[18]->isHidden());
    ASSERT_TRUE(menus().header());
    EXPECT_TRUE(shows(*menus().header(), "ip_gp1b.png"));
    // Each arrow carries the tag of the page it leads to, so going on from here is 51, while on
    // the first page the same arrow is 39.
    EXPECT_EQ(menus().arrowL()->tag(), 40);
    EXPECT_EQ(menus().arrowR()->tag(), 51);
    // The first page has no header and no way back, so those layers must be gone and not merely
    // hidden. Its 24 rows end at index 23, in columns of their own: row 13 is at x 724.
    menus().showMenuPage(0);
    EXPECT_FALSE(menus().header());
    EXPECT_FALSE(menus().arrowL());
    EXPECT_EQ(menus().arrowR()->tag(), 39);
    EXPECT_EQ(rows[13]->position().x, 724);
    EXPECT_TRUE(rows[24]->isHidden());
}

// ---- Panels ----------------------------------------------------------------------------------------

TEST(MenuPanelLayout, ItemsLineUpFromTheRightAndSlideWithTheBar) {
    // The layout scale is global state. It is fixed at the tablet size here because this test
    // launches no application, and reset at the end so later tests do not inherit it.
    LayoutScale::compute(1024, 768);
    auto host = platform::Layer::make();
    host->setBounds({0, 0, 1024, 768});
    MenuPanel panel;
    panel.addItem("ip_reset.png", 10);
    panel.addTallItem("wp_moon.png", 44);
    panel.addSizedItem("wp_water.jpg", 46, 128);
    panel.addCardItem("c14.png", 23);
    ASSERT_EQ(panel.items().size(), 4u);
    // Until the panel is put into a host, items wait at a provisional place; the real line-up
    // needs the host's size and happens in finalizeIntoLayer().
    EXPECT_EQ(panel.items()[0]->position().x, 700);
    EXPECT_EQ(panel.items()[0]->position().y, 1024);
    panel.finalizeIntoLayer(host);
    EXPECT_TRUE(panel.hidden());
    EXPECT_EQ(panel.oldXRez(), -1);
    // Four items and the banner behind them.
    EXPECT_EQ(host->sublayers().size(), 5u);
    ASSERT_TRUE(panel.banner());
    EXPECT_EQ(panel.banner()->tag(), 11);
    // 48 high and centred on the host's bottom edge: 768 - 24 = 744.
    EXPECT_EQ(panel.frame(), platform::Rect(0, 744, 1024, 48));
    // 1068 - 88, then - 88, then a 128-wide item takes 80, then 44; below the bottom edge.
    const double xs[] = {980, 892, 812, 768};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(panel.items()[i]->position().x, xs[i]) << i;
        EXPECT_EQ(panel.items()[i]->position().y, 768 + 64) << i;
    }
    // Heights count up from the host's bottom: in at 72 (taller items 18 higher), out at -48.
    panel.setHidden(false);
    EXPECT_FALSE(panel.hidden());
    EXPECT_EQ(panel.banner()->position().y, 768 - 72);
    EXPECT_EQ(panel.items()[0]->position().y, 768 - 72);
    // Tall and card items are raised by 18 more, 72 + 18 = 90, while the wide item at index 2
    // stays level with the first although it was given its own size.
    EXPECT_EQ(panel.items()[1]->position().y, 768 - 90);  // taller than the first item
    EXPECT_EQ(panel.items()[3]->position().y, 768 - 90);
    EXPECT_EQ(panel.items()[2]->position().y, 768 - 72);
    // Hiding does not return to the starting height of 64 below the edge but goes to 48 below. The
    // taller item keeps its 18 extra, so it ends 30 below.
    panel.setHidden(true);
    EXPECT_EQ(panel.banner()->position().y, 768 + 48);
    EXPECT_EQ(panel.items()[1]->position().y, 768 + 30);
    // The item is found by its tag, 44, not by its place in the line.
    panel.changeContents(44, "wp_fireflies.png");
    EXPECT_TRUE(shows(*panel.items()[1], "wp_fireflies.png"));
    LayoutScale::reset();
}

TEST_F(BoardMenusTest, PanelButtonsSwitchPanelsAndOptionItemsFollowTheSettings) {
    launch(1);
    menus().menuFromTable();
    auto custom = menus().customPanel();
    auto options = menus().optionPanel();
    ASSERT_TRUE(custom && options);
    EXPECT_EQ(custom->items().size(), 14u);
    EXPECT_EQ(options->items().size(), 7u);
    EXPECT_TRUE(custom->hidden() && options->hidden());

    // One tap and the state of both panels after it. The steps build on each other, so their order
    // matters.
    struct Step {
        int tag;
        bool customHidden, optionsHidden;
    };
    // Starting with both hidden: 12 opens the first panel, 16 swaps to the other, and 16 again
    // closes it. Tag 12 is then repeated before 10 and before 22, so that each of those has an
    // open panel to close.
    for (const Step& s :
         {Step{12, false, true}, Step{16, true, false}, Step{16, true, true}, Step{12, false, true},
          Step{10, true, true}, Step{12, false, true}, Step{22, true, true}}) {
        SCOPED_TRACE(s.tag);
        tap(s.tag);
        EXPECT_EQ(custom->hidden(), s.customHidden);
        EXPECT_EQ(options->hidden(), s.optionsHidden);
    }
    EXPECT_EQ(board().deckChoice(), 0);

    // Both return statements must have the same type for the lambda's return type to be deduced,
    // which is why the fallback is an empty shared_ptr instead of nullptr.
    auto item = [&](int tag) {
        for (auto& i : options->items())
            if (i->tag() == tag)
                return i;
        return std::shared_ptr<MenuBit>();
    };
    // The item's picture in the starting state and after one tap. Every entry is tapped twice,
    // which checks the way back and leaves the setting as it was for the next one.
    struct Toggle {
        int tag;
        const char* before;
        const char* after;
    };
    for (const Toggle& t : {Toggle{24, "ip_mute_sound.png", "ip_enable_sound.png"},
                            Toggle{25, "ip_disable_score.png", "ip_enable_score.png"},
                            Toggle{27, "ip_hints_off.png", "ip_hints_on.png"},
                            Toggle{38, "ip_badges_off.png", "ip_badges_on.png"}}) {
        SCOPED_TRACE(t.tag);
        EXPECT_TRUE(shows(*item(t.tag), t.before));
        tap(t.tag);
        EXPECT_TRUE(shows(*item(t.tag), t.after));
        tap(t.tag);
        EXPECT_TRUE(shows(*item(t.tag), t.before));
    }
    // The expected picture is derived from the handedness at the start, so the check holds
    // whichever hand is set when the test begins.
    const bool right = board().rightHanded();
    tap(47);
    EXPECT_EQ(board().rightHanded(), !right);
    EXPECT_TRUE(shows(*item(47), right ? "ip_left.png" : "ip_right.png"));
}

// ---- Cover -----------------------------------------------------------------------------------------

TEST_F(BoardMenusTest, CoverDarkensTheTableOnceAndGoesWithOneClean) {
    launch(1);
    // Cleaning without a cover must be a no-op.
    menus().cleanWindows();  // nothing to clean
    EXPECT_FALSE(menus().gloomLayer());
    auto table = board().getTableLayer();
    const size_t before = table->sublayers().size();
    // Covering twice and cleaning once is the case that matters: if covers stacked up, the single
    // clean below would leave the table dark.
    menus().smudgeWindows();
    menus().smudgeWindows();
    ASSERT_TRUE(menus().gloomLayer());
    EXPECT_EQ(menus().gloomLayer()->superlayer(), table.get());
    EXPECT_EQ(table->sublayers().size(), before + 1);  // the second cover replaced the first
    EXPECT_EQ(menus().gloomLayer()->backgroundColor(), SharedHalfBlackColor());
    // The cover takes the size of the whole board layer, not that of the cards on the table.
    EXPECT_EQ(menus().gloomLayer()->bounds().size, top()->bounds().size);
    EXPECT_EQ(std::dynamic_pointer_cast<MenuBit>(menus().gloomLayer())->tag(), 11);
    menus().cleanWindows();
    EXPECT_EQ(table->sublayers().size(), before);
    // While the side menu is up the cover lies in the menu sheet.
    menus().menuFromTable();
    menus().smudgeWindows();
    EXPECT_EQ(menus().gloomLayer()->superlayer(), menus().menusheet().get());
    menus().cleanWindows();
}

// ---- Statistics and rules pages -------------------------------------------------------------------

TEST_F(BoardMenusTest, StatisticsPageShowsThePlayedGameAndOnlyItsCloseButtonWorks) {
    launch(1);
    // Nothing finished yet: no division by zero, no row for the game.
    tap(42);
    // Thirteen rows are the twelve statistics, 0 to 11, and the share of all games at index 12.
    // The share for the single game, index 13, is added only once that game has been finished.
    ASSERT_TRUE(menus().newStatsUp());
    ASSERT_EQ(menus().sbits().size(), 13u);
    EXPECT_EQ(textsOf(*menus().sbits()[12]), (std::vector<std::string>{"Percentage wins all games", "0.0%"}));
    tap(43);

    // With the layer sheet switched off, the win leaves nothing lying over the board, and the next
    // deal starts from a plain table.
    board().setShowsLayerWinSheet(false);
    win();
    clock.advance(0.01);
    board().startGameNumber(1);
    quiet();
    tap(42);
    ASSERT_TRUE(menus().newStatsUp());
    // The statistics page and the rules page use the same slot in the controller, so only one of
    // them can be held at a time. The page layer carries the closing tag 43 itself.
    auto page = menus().trulebanner();
    ASSERT_TRUE(page);
    EXPECT_EQ(std::dynamic_pointer_cast<MenuBit>(page)->tag(), 43);
    EXPECT_EQ(page->borderWidth(), 2);
    EXPECT_EQ(page->cornerRadius(), 12);
    EXPECT_EQ(page->bounds().size, (platform::Size{board().gameBoardFrame().width() - 10,
                                                   board().gameBoardFrame().height() - 10}));
    ASSERT_TRUE(menus().gloomLayer());
    const auto& rows = menus().sbits();
    ASSERT_EQ(rows.size(), 14u);
    // Labels and values are compared with what the tracker gives for the same index, so the page
    // has to keep the tracker's order.
    for (int i = 0; i <= 11; ++i)
        EXPECT_EQ(textsOf(*rows[static_cast<size_t>(i)]),
                  (std::vector<std::string>{stats().nameForStat(i, false), stats().stringForStat(i, false)}))
            << i;
    EXPECT_EQ(textsOf(*rows[5])[0], "Highest Score for " + getHumanGameName(1));
    EXPECT_EQ(textsOf(*rows[7])[1], "1");  // one win at this game
    EXPECT_TRUE(rows[11]->isHidden());     // no rank among friends
    EXPECT_EQ(textsOf(*rows[12]), (std::vector<std::string>{"Percentage wins all games", "100.0%"}));
    EXPECT_EQ(textsOf(*rows[13]),
              (std::vector<std::string>{"Percentage wins for " + getHumanGameName(1), "100.0%"}));
    // The share for this game is set three row steps of 28 below the overall share, 84 in all.
    EXPECT_EQ(rows[13]->position().y - rows[12]->position().y, 3 * 28);
    lookAt("VELMORA_STATS_PNG");
    // The close button, 30 in from the top right corner (the header above the rows closes too).
    std::shared_ptr<platform::Layer> close;
    // Searched by picture because the header carries tag 43 as well and a search by tag could
    // return that instead.
    for (auto& sub : page->sublayers())
        if (shows(*sub, "ip_close.png"))
            close = sub;
    ASSERT_TRUE(close);
    EXPECT_EQ(std::dynamic_pointer_cast<MenuBit>(close)->tag(), 43);
    EXPECT_EQ(close->position(), (platform::Point{page->bounds().width() - 30, 30}));

    // Only 43 gets through; a second open does nothing.
    sounds.clear();
    // Includes 42, the tag that opened the page. Silence and an unchanged page object together
    // show that the taps were dropped and the page was not rebuilt.
    for (int tag : {1, 3, 8, 4, 42})
        tap(tag);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(menus().trulebanner(), page);
    // The close button is found through the board view (the page lies straight on the board).
    auto hit = hitAt(top()->convertPointFromLayer(close->position(), page.get()));
    ASSERT_EQ(hit, close);
    menus().respondToMenuBit(hit);
    EXPECT_FALSE(menus().newStatsUp());
    EXPECT_FALSE(menus().trulebanner());
    EXPECT_EQ(page->superlayer(), nullptr);
    EXPECT_FALSE(menus().gloomLayer());
    // Closing again with no page is harmless.
    menus().hideStats();
    EXPECT_FALSE(menus().newStatsUp());
}

TEST(StatisticsPercentages, WinShareTexts) {
    // The arguments are games won and games lost: 1 and 2 give 1 / (1 + 2) = 33.3%. With no games
    // at all the sum is zero, and the text is 0.0% instead of a division.
    EXPECT_EQ(WinPercentageText(0, 0), "0.0%");
    EXPECT_EQ(WinPercentageText(1, 2), "33.3%");
    EXPECT_EQ(WinPercentageText(2, 0), "100.0%");
}

TEST_F(BoardMenusTest, RulesPageShowsTheGamesRulesFromTheBundle) {
    launch(1);
    // Looked up by class name so the test does not depend on the numbering; a negative result
    // means the name is unknown.
    const int canfield = GameNumberForClassName("Canfield");
    ASSERT_GE(canfield, 0);
    menus().showRules(canfield);
    ASSERT_TRUE(menus().rulesUp());
    ASSERT_TRUE(menus().trules());
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test that ignores the rest of the text.
    EXPECT_EQ(menus().trules()->string().rfind("Canfield, three cards at a time, played for money.", 0), 0u);
    EXPECT_EQ(menus().trules()->superlayer(), menus().trulebanner().get());
    EXPECT_TRUE(bitTagged(*menus().trulebanner(), 4));
    lookAt("VELMORA_RULES_PNG");
    // Every game of the table has its rules in the bundle.
    for (int n = 0; n < kNumberOfGames; ++n)
        EXPECT_TRUE(RulesTextForGame(n)) << getMenuGameName(n);

    sounds.clear();
    // 43 closes the statistics page but must not close this one, which listens to 4 alone.
    for (int tag : {1, 43, 8})
        tap(tag);
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(menus().rulesUp());
    auto page = menus().trulebanner();
    tap(4);
    EXPECT_FALSE(menus().rulesUp());
    EXPECT_FALSE(menus().trules());
    EXPECT_EQ(page->superlayer(), nullptr);
    EXPECT_FALSE(menus().gloomLayer());
    // The rules button itself still asks the menu scene.
    tap(3);
    // Exactly one call, from this tap: opening the page directly through showRules() did not go to
    // the menu scene.
    EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShowRules"), 1);
    EXPECT_FALSE(menus().rulesUp());
}

TEST_F(BoardMenusTest, BadRulesFilesAreRefusedAndThePageSaysSo) {
    auto bundle = dir / "bundle";
    std::filesystem::create_directories(bundle);
    // The bytes ff and fe can never occur in valid UTF-8, so this file has to be refused for its
    // encoding. The next one is plain ASCII and can only be refused for its length.
    std::ofstream(bundle / (getMenuGameName(3) + ".txt")) << "Good\xff\xfe text";
    std::ofstream(bundle / (getMenuGameName(4) + ".txt")) << std::string(70000, 'x');
    platform::Paths::shared().setBundleDir(bundle);
    EXPECT_FALSE(RulesTextForGame(3));
    EXPECT_FALSE(RulesTextForGame(4));
    EXPECT_FALSE(RulesTextForGame(5));  // missing
    // Valid numbers run from 0 to kNumberOfGames - 1; the values just outside both ends must be
    // turned away before any file name is formed.
    EXPECT_FALSE(RulesTextForGame(-1));
    EXPECT_FALSE(RulesTextForGame(kNumberOfGames));
    // The application needs its real pictures to launch, so the test bundle is set aside for that
    // and put back only for showRules(). The path is shared by all tests, hence the final restore.
    platform::Paths::shared().setBundleDir(VELMORA_BUNDLE_DIR);
    launch(1);
    platform::Paths::shared().setBundleDir(bundle);
    menus().showRules(3);
    ASSERT_TRUE(menus().trules());
    EXPECT_EQ(menus().trules()->string(), "The rules of this game are not available.");
    platform::Paths::shared().setBundleDir(VELMORA_BUNDLE_DIR);
}

// ---- Win sheet -------------------------------------------------------------------------------------

TEST_F(BoardMenusTest, WinShowsTheSheetWithTheBackendsBestsAndRaisesTheWorldBest) {
    // The seeds lie on either side of the winning score of 600: the world best of 100 is to be
    // raised and today's 5000 is to stay. The number at the end of each class name is the game's.
    openStore(
        {{"bestWorldScore_1",
          PlistValue(PlistValue::Array{PlistValue(PlistValue::Dictionary{{"scoreData", PlistValue(100)}})})},
         {"bestTodaydScore_1", PlistValue(PlistValue::Array{
                                   PlistValue(PlistValue::Dictionary{{"scoreData", PlistValue(5000)}})})}});
    launch(1);
    auto table = board().getTableLayer();
    const auto size = top()->bounds().size;
    // The table is left to settle for a second before its picture is taken as the reference for
    // the pixel comparison below.
    clock.advance(1);
    auto before = platform::Compositor::renderImage(*top(), size, 1, clock.now());

    // No cards are played here, so the score is put by hand into both the game and its statistics.
    game()->setScore(600);
    stats().setStat(StatTracking::kScore, 600);
    win();
    // The menu scene is told of the win even though the layer sheet is the one that appears.
    EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShowWinMenu"), 1);
    auto sheet = menus().winsheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(menus().winSheetUp());
    EXPECT_EQ(sheet->superlayer(), top().get());
    EXPECT_FALSE(sheet->isHidden());
    EXPECT_TRUE(table->isHidden());
    // Tablet: factor 1, centred on the screen; menu and new deal (no winnable deal offered).
    EXPECT_EQ(sheet->frame(), platform::Rect((size.width - 632) / 2, (size.height - 500) / 2, 632, 500));
    auto menuButton = std::dynamic_pointer_cast<MenuCode>(bitTagged(*sheet, 98));
    auto dealButton = std::dynamic_pointer_cast<MenuCode>(bitTagged(*sheet, 99));
    ASSERT_TRUE(menuButton && dealButton);
    EXPECT_FALSE(bitTagged(*sheet, 84));
    EXPECT_EQ(menuButton->position(), (platform::Point{91, 196}));
    // Centred on (539, 196) and 144 by 72, the button spans x 467 to 611 and y 160 to 232, well
    // inside the sheet of 632 by 500.
    EXPECT_EQ(dealButton->frame(), platform::Rect(539 - 72, 196 - 36, 144, 72));
    ASSERT_TRUE(std::dynamic_pointer_cast<WinnerCode>(menus().windetails()));
    EXPECT_EQ(menus().windetails()->tag(), 11);

    // The backend answers on later turns: the world best is raised to 600, today's 5,000 is kept.
    clock.advance(0.1);
    EXPECT_EQ(menus().getBestWorld(), "600");
    EXPECT_EQ(menus().getBestToday(), "5,000");
    std::optional<platform::StoreError> error;
    // Read back from the store itself, to show that the raised best was saved and not just put on
    // display.
    auto world = platform::ObjectStore::shared().getFirst(platform::StoreQuery("bestWorldScore_1"), &error);
    ASSERT_TRUE(world);
    EXPECT_EQ(world->intForKey("scoreData"), 600);
    auto today = platform::ObjectStore::shared().getFirst(platform::StoreQuery("bestTodaydScore_1"), &error);
    ASSERT_TRUE(today);
    EXPECT_EQ(today->intForKey("scoreData"), 5000);

    auto facts = WinnerCode::currentFacts();
    EXPECT_EQ(facts.finalScore, "600");
    EXPECT_EQ(facts.realMoves, game()->realNumberOfMoves());
    EXPECT_EQ(facts.time, StatTracking::timeForNumber(board().gameTime()));
    EXPECT_EQ(facts.bestEver, "600");
    EXPECT_EQ(facts.bestToday, "5,000");
    EXPECT_EQ(facts.bestScore, stats().stringForStat(StatTracking::kHighScore, false));

    // Drawn: the banner's score board and the buttons' artwork where the table showed before.
    clock.advance(1);
    auto after = platform::Compositor::renderImage(*top(), size, 1, clock.now());
    ASSERT_TRUE(before && after);
    if (const char* png = std::getenv("VELMORA_WIN_SHEET_PNG"))
        after.writePNG(png);
    const auto origin = sheet->frame().origin;
    // Points are given in the sheet's coordinates and shifted by its origin into the picture. The
    // summed colour difference must exceed 0.1, so slight rendering noise does not count as a
    // change.
    auto differs = [&](double x, double y) {
        auto a = before.pixelAt(static_cast<int>(origin.x + x), static_cast<int>(origin.y + y));
        auto b = after.pixelAt(static_cast<int>(origin.x + x), static_cast<int>(origin.y + y));
        return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 0.1;
    };
    int changed = 0;
    for (auto p : {platform::Point{100, 300}, {540, 450}, {316, 120}, {91, 196}, {539, 196}, {300, 460}})
        changed += differs(p.x, p.y) ? 1 : 0;
    // One of the six points may happen to have the same colour as the table had there.
    EXPECT_GE(changed, 5);

    // The banner lets touches through to the buttons; the menu button is found by the board view.
    auto hit = hitAt(top()->convertPointFromLayer(menuButton->position(), sheet.get()));
    ASSERT_EQ(hit, menuButton);
    // This point lies on the banner but on no button, so nothing may be hit.
    EXPECT_FALSE(hitAt(top()->convertPointFromLayer({316, 320}, sheet.get())));
    // Cleared so that the count below can come only from the button.
    MenuSceneRecorder::shared().clear();
    menus().respondToMenuBit(hit);
    EXPECT_EQ(sounds.back(), "Click 1");
    EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShowMainMenu"), 1);
    EXPECT_FALSE(menus().winsheet());
    EXPECT_EQ(sheet->superlayer(), nullptr);
    EXPECT_FALSE(menus().winSheetUp());
    EXPECT_FALSE(table->isHidden());
}

// Every button of every win-sheet layout takes a touch anywhere on it: the board view finds it
// (the row under the banner used to hang outside the sheet, where touches never reach).
TEST_F(BoardMenusTest, EveryWinSheetButtonIsTappableOverItsWholeArea) {
    // The winnable count for game 1 is what makes the board treat it as winnable; without it the
    // layout with three buttons could not appear.
    openStore({{platform::ObjectStore::kConfigClass,
                PlistValue(PlistValue::Array{PlistValue(PlistValue::Dictionary{{"motd", PlistValue(0)}})})},
               {"winnableCounts", PlistValue(PlistValue::Array{
                                      PlistValue(PlistValue::Dictionary{{"winnable1", PlistValue(5)}})})}});
    launch(1);
    clock.advance(0.01);
    ASSERT_TRUE(board().gameIsWinnable(1));
    struct Case {
        bool winnableOffered;
        std::vector<int> tags;
    };
    // With a winnable deal on offer, button 84 joins the usual two, so both layouts are gone
    // through.
    for (const Case& c : {Case{false, {98, 99}}, Case{true, {98, 84, 99}}}) {
        SCOPED_TRACE(c.tags.size());
        board().setWinnableGame(c.winnableOffered);
        win();
        auto sheet = menus().winsheet();
        ASSERT_TRUE(sheet);
        for (int tag : c.tags) {
            auto button = bitTagged(*sheet, tag);
            ASSERT_TRUE(button) << tag;
            const auto f = button->frame();
            // Nine points per button, 5% in from each edge and in the middle. For a frame at (467,
            // 160) of 144 by 72 the first is (474.2, 163.6).
            for (double fx : {0.05, 0.5, 0.95})
                for (double fy : {0.05, 0.5, 0.95}) {
                    platform::Point p{f.origin.x + fx * f.size.width, f.origin.y + fy * f.size.height};
                    EXPECT_EQ(hitAt(top()->convertPointFromLayer(p, sheet.get())), button)
                        << "button " << tag << " at (" << fx << ", " << fy << ")";
                }
        }
        // The sheet goes at once, without its hiding animation, and a fresh deal is made so that
        // the next case can be won again.
        menus().dropWinSheet();
        board().startGameNumber(1);
    }
}

TEST_F(BoardMenusTest, NewDealAndWinnableDealButtonsDealAgain) {
    launch(1);
    struct Case {
        int tag;
        bool winnable;
    };
    for (const Case& c : {Case{99, false}, Case{84, true}}) {
        SCOPED_TRACE(c.tag);
        // The flag starts out opposite to what the button should leave, so a button that does not
        // set it fails the check.
        board().setWinnableGame(!c.winnable);
        win();
        ASSERT_TRUE(menus().winsheet());
        // Holding the won game keeps it alive, so the new deal cannot land at the same address and
        // the inequality below is dependable.
        auto won = game();
        tap(c.tag);
        EXPECT_FALSE(menus().winsheet());
        EXPECT_FALSE(menus().winSheetUp());
        EXPECT_EQ(board().winnableGame(), c.winnable);
        EXPECT_EQ(game(), won);  // the deal is queued, not made inside the tap
        clock.advance(0.01);
        EXPECT_NE(game(), won);
        EXPECT_FALSE(game()->winner());
        EXPECT_TRUE(tableShown());
        EXPECT_EQ(board().iCurrentGameNumber(), 1);
    }
}

TEST_F(BoardMenusTest, WinSheetWithScoringOffAndWithoutBackendAndHiding) {
    launch(1);
    board().toggleScore();
    ASSERT_TRUE(board().scoreDisabled());
    win();
    // With scoring off, every text on the banner is blank, not zero.
    for (auto& text : WinnerBannerTexts(WinnerCode::currentFacts()))
        EXPECT_TRUE(text.empty());
    // An empty backend has recorded no best yet: it answers 0, and a win scoring 0 stays 0.
    clock.advance(0.1);
    EXPECT_EQ(menus().getBestWorld(), "0");
    // Phone-style offers aside, a tablet in landscape with a winnable deal shows three buttons.
    board().setWinnableGame(true);
    // Showing the sheet again lays it out anew for the changed flag. The third button depends on
    // the flag and on the game being winnable, so the expectation follows the board's own answer.
    menus().showWinSheet();
    EXPECT_EQ(bitTagged(*menus().winsheet(), 84) != nullptr, board().gameIsWinnable(1));

    auto sheet = menus().winsheet();
    menus().hideWinSheet();
    // The state changes at once, before the animation: the sheet counts as down and the table is
    // back while the layer still exists.
    EXPECT_FALSE(menus().winSheetUp());
    EXPECT_TRUE(tableShown());
    EXPECT_EQ(menus().winsheet(), sheet);  // gone once its hiding has played
    clock.advance(1);
    EXPECT_FALSE(menus().winsheet());
    EXPECT_EQ(sheet->superlayer(), nullptr);
    menus().hideWinSheet();  // nothing up: nothing happens

    // A game started another way takes the sheet of the won deal with it.
    board().startGameNumber(1);
    win();
    ASSERT_TRUE(menus().winsheet());
    board().startGameNumber(2);
    EXPECT_FALSE(menus().winsheet());
    EXPECT_FALSE(menus().winSheetUp());
    EXPECT_TRUE(tableShown());
}

TEST_F(BoardMenusTest, WinSheetComesBackOverTheRebuiltTableAfterASizeChange) {
    launch(1);
    win();
    ASSERT_TRUE(menus().winsheet());
    // Taken after the win and before the size change, so anything recorded while the sheet is
    // rebuilt would raise the count.
    const size_t shares = platform::Analytics::shared().events().size();
    board().viewWillTransitionToSize({768, 1024});
    // Sheet and table are fetched again, because the size change rebuilds them and earlier
    // pointers would refer to the old layers.
    auto sheet = menus().winsheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(menus().winSheetUp());
    // The sheet keeps its full size in portrait and is centred anew, with its corner at (68, 262).
    EXPECT_EQ(sheet->frame(), platform::Rect((768 - 632) / 2.0, (1024 - 500) / 2.0, 632, 500));
    auto table = board().getTableLayer();
    EXPECT_TRUE(table->isHidden());
    // A higher sublayer index is drawn in front, so the sheet has to come after the rebuilt table.
    EXPECT_GT(top()->indexOfSublayer(sheet.get()), top()->indexOfSublayer(table.get()));
    EXPECT_EQ(platform::Analytics::shared().events().size(), shares);  // nothing logged or shared again
    tap(98);
    EXPECT_FALSE(menus().winsheet());
    EXPECT_FALSE(table->isHidden());
}

TEST_F(BoardMenusTest, WinSheetIsLeftToTheMenuSceneWhenTheHostSaysSo) {
    launch(1);
    // Must follow launch(), which switches the layer sheet on.
    board().setShowsLayerWinSheet(false);
    win();
    EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShowWinMenu"), 1);
    EXPECT_FALSE(menus().winsheet());
    // With no layer sheet to make room for, the table is not hidden either.
    EXPECT_TRUE(tableShown());
}

}  // namespace
