// Board alerts through the launched board controller (message of the day, new-game dialogs, the
// rebuild after a rotation), the image picker's stored card back and wallpaper, the action sheet
// and the universal alert. Virtual clock, temporary data folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "board/BlockActionSheet.h"
#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/ImagePicker.h"
#include "board/LayoutScale.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/SignedPreferences.h"
#include "board/StatTracking.h"
#include "board/UniversalAlert.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveQueue.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/Transaction.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ObjectStore.h"
#include "platform/ui/Touch.h"
#include "table/BitHolder.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"
#include "tests/board/BoardTestFixture.h"

namespace {

platform::Image solid(int w, int h, uint32_t argb) {
    std::vector<uint32_t> px(size_t(w) * h, argb);
    return *platform::Image::fromARGB32(w, h, px.data());
}

std::vector<std::shared_ptr<AlertButton>> buttonsOf(const BlockAlertView& alert) {
    std::vector<std::shared_ptr<AlertButton>> out;
    if (alert.view())
        for (auto& v : alert.view()->subviews())
            if (auto b = std::dynamic_pointer_cast<AlertButton>(v))
                out.push_back(b);
    return out;
}

std::vector<std::string> textsOf(const BlockAlertView& alert) {
    std::vector<std::string> out;
    if (alert.view())
        for (auto& v : alert.view()->subviews())
            if (auto t = std::dynamic_pointer_cast<AlertText>(v); t && !t->editable)
                out.push_back(t->text);
    return out;
}

class BoardAlertsTest : public BoardTestFixture {
  protected:
    void SetUp() override { setUpBoard("velmora-alerts", platform::DeviceProfile::phone()); }
    // The alerts also leave a shared picker and the alert background behind.
    void resetProgramState() override {
        resetBoardProgramState();
        ImagePicker::setShared(nullptr);
        BlockBackground::resetShared();
    }
    void launch() {
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        clock.advance(0.01);
    }
    BoardController* controller() const { return delegate->controller().get(); }
    std::shared_ptr<CardGame> game() const {
        return std::dynamic_pointer_cast<CardGame>(controller()->game());
    }
    MenuController& menus() const { return *controller()->menuController(); }
    // Presses an alert button as the user would: a tap on it in the window once it has slid in.
    void press(const std::shared_ptr<AlertButton>& button) {
        clock.advance(0.5);
        tapOn(button);
    }
    // A tap on the button where it is now.
    void tapOn(const std::shared_ptr<AlertButton>& button) {
        ASSERT_TRUE(button);
        auto window = delegate->window();
        auto r = button->frame();
        auto p = button->superview()->convertPointToView({r.origin.x + r.size.width / 2, r.origin.y + 22},
                                                         nullptr);
        platform::TouchFeeder feeder(window);
        feeder.tap(p.x, p.y);
    }
    // The host's size change: the window, then the table.
    void resize(platform::Size size) {
        delegate->window()->setFrame({{0, 0}, size});
        controller()->viewWillTransitionToSize(size);
    }
    int gloomsOn(const std::shared_ptr<platform::Layer>& table) const {
        int n = 0;
        for (auto& layer : table->sublayers())
            if (layer->backgroundColor() && *layer->backgroundColor() == SharedHalfBlackColor())
                ++n;
        return n;
    }
};

// ---- Board alerts ----------------------------------------------------------------------------------

TEST_F(BoardAlertsTest, MessageOfTheDayIsABoardAlertThatLeavesByItselfAfterAMinute) {
    launch();
    controller()->startGameNumber(3);
    game()->endTurn();  // the game clock runs once the game is under way
    auto shoot = [&] {
        return platform::Compositor::renderImage(*delegate->window()->layer(),
                                                 delegate->window()->bounds().size, 1, clock.now());
    };
    auto before = shoot().pixelAt(100, 200);  // a card in the first column
    controller()->showMessageOfTheDay("Double points today");
    auto gloomed = shoot().pixelAt(100, 200);
    EXPECT_NEAR(gloomed.red, before.red / 2, 0.03);  // half black over the table
    auto alert = controller()->alert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(controller()->alertIsUp());
    EXPECT_EQ(textsOf(*alert), std::vector<std::string>{"Double points today"});
    auto buttons = buttonsOf(*alert);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->title, "Okay!");
    EXPECT_EQ(buttons[0]->imageName, "alert-black-button.png");
    EXPECT_EQ(controller()->view()->subviews().back(), alert->view());
    EXPECT_EQ(gloomsOn(controller()->getTableLayer()), 1);

    // The game clock stands while it is up, and a game start is refused.
    int time = controller()->gameTime();
    clock.advance(59.5);
    EXPECT_EQ(controller()->gameTime(), time);
    controller()->startGameNumber(1);
    EXPECT_EQ(controller()->iCurrentGameNumber(), 3);
    ASSERT_TRUE(controller()->alert());
    clock.advance(0.6);
    EXPECT_FALSE(controller()->alert());
    EXPECT_FALSE(controller()->alertIsUp());
    EXPECT_FALSE(alert->view());
    EXPECT_EQ(gloomsOn(controller()->getTableLayer()), 0);
    clock.advance(2);
    EXPECT_EQ(controller()->gameTime(), time + 2);

    // Pressed, it leaves after its slide out and clears the flag.
    controller()->showMessageOfTheDay("Again");
    press(buttonsOf(*controller()->alert()).at(0));
    EXPECT_TRUE(controller()->alertIsUp());
    clock.advance(0.6);
    EXPECT_FALSE(controller()->alertIsUp());
    EXPECT_FALSE(controller()->alert());
}

TEST_F(BoardAlertsTest, RotationKeepsTheAlertOnTopWithOneGloom) {
    launch();
    controller()->startGameNumber(3);
    game()->endTurn();
    const std::string state = game()->stateString();
    controller()->showMessageOfTheDay("Rotate me");
    auto alert = controller()->alert();
    double landscapeWidth = alert->view()->frame().size.width;
    auto oldTable = controller()->getTableLayer();
    resize({375, 667});
    auto table = controller()->getTableLayer();
    EXPECT_EQ(game()->stateString(), state);
    EXPECT_EQ(controller()->alert(), alert);
    EXPECT_EQ(controller()->view()->subviews().back(), alert->view());
    EXPECT_EQ(table, oldTable) << "the table is laid out again";
    EXPECT_EQ(gloomsOn(table), 1);
    // Laid out again for portrait: 60 points narrower than on its side, which here is wider than
    // the screen: as wide as the screen less a margin on each side.
    EXPECT_GT(landscapeWidth - 60, 375 - 2 * BlockAlertView::kScreenMargin);
    EXPECT_EQ(alert->view()->frame().size.width, 375 - 2 * BlockAlertView::kScreenMargin);
    EXPECT_EQ(alert->view()->frame().origin.x, BlockAlertView::kScreenMargin);
    clock.advance(0.6);
    EXPECT_DOUBLE_EQ(alert->view()->center().y, std::floor(667 * 0.5));
    // One removal, which leaves no gloom behind.
    clock.advance(60);
    EXPECT_FALSE(controller()->alertIsUp());
    EXPECT_EQ(gloomsOn(table), 0);
}

TEST_F(BoardAlertsTest, NewGameDialogsAreAlertsAnsweringWithTheirTags) {
    launch();
    controller()->startGameNumber(3);
    game()->endTurn();
    // Landscape: start the game asked for, or cancel.
    controller()->startGameNumber(1);
    auto dialog = controller()->alert();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(controller()->dialogAlertUp());
    auto buttons = buttonsOf(*dialog);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->title, "START");
    EXPECT_EQ(buttons[0]->tag, 1);
    EXPECT_EQ(buttons[1]->title, "CANCEL");
    EXPECT_EQ(buttons[1]->tag, 2);
    // A dialog waits for its answer.
    clock.advance(61);
    ASSERT_EQ(controller()->alert(), dialog);
    press(buttons[0]);
    clock.advance(0.6);
    EXPECT_EQ(controller()->iCurrentGameNumber(), 1);
    EXPECT_FALSE(controller()->alertIsUp());

    // Portrait, a new deal of the same game: new deal, restart or cancel; restart puts the deal
    // back to its first turn.
    resize({375, 667});
    game()->endTurn();
    controller()->startGameNumber(1);
    dialog = controller()->alert();
    ASSERT_TRUE(dialog);
    buttons = buttonsOf(*dialog);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[1]->title, "RESTART");
    press(buttons[1]);
    clock.advance(0.6);
    EXPECT_EQ(game()->currentTurnNo(), 1u);
    EXPECT_EQ(controller()->iCurrentGameNumber(), 1);

    // Another game asked for, upright too: start it or cancel. A cancelled challenge start leaves
    // no pending deal; an answer given directly closes the dialog.
    game()->endTurn();
    controller()->startGameNumber(3);
    ASSERT_EQ(buttonsOf(*controller()->alert()).size(), 2u);
    press(buttonsOf(*controller()->alert()).at(1));
    clock.advance(0.6);
    EXPECT_FALSE(controller()->alert());
    EXPECT_FALSE(controller()->wantToStartChallengeGame());
    controller()->startGameNumber(3);
    ASSERT_TRUE(controller()->dialogAlertUp());
    controller()->messageBoxResponse(kAbandonGameTag);
    EXPECT_FALSE(controller()->alert());
    EXPECT_EQ(controller()->iCurrentGameNumber(), 3);
}

// A double click on a dialog button: the second press lands while the panel slides away and
// must run nothing (two handlers counted two losses and dealt twice).
TEST_F(BoardAlertsTest, SecondPressWhileTheAlertLeavesRunsNoSecondHandler) {
    launch();
    controller()->startGameNumber(3);
    game()->endTurn();
    controller()->startGameNumber(1);
    auto dialog = controller()->alert();
    ASSERT_TRUE(dialog);
    auto newGame = buttonsOf(*dialog).at(0);
    ASSERT_EQ(newGame->title, "START");
    int lost = controller()->statTracker()->getStat(StatTracking::kGamesLost);
    press(newGame);
    clock.advance(0.2);  // the panel has started down and is still on screen
    ASSERT_TRUE(dialog->view() && dialog->view()->superview()) << "still on screen";
    tapOn(newGame);
    clock.advance(0.35);  // the first press's handler has run
    auto dealt = controller()->game();
    EXPECT_EQ(controller()->iCurrentGameNumber(), 1);
    clock.advance(1);
    EXPECT_EQ(controller()->game(), dealt) << "one deal for one answer";
    EXPECT_EQ(controller()->statTracker()->getStat(StatTracking::kGamesLost), lost + 1);
    EXPECT_FALSE(controller()->alertIsUp());
}

TEST_F(BoardAlertsTest, StatisticsResetAndPrivacyAlerts) {
    launch();
    controller()->startGameNumber(3);
    auto& stats = *controller()->statTracker();
    stats.incStat(StatTracking::kGamesLost);
    ASSERT_GT(stats.getStat(StatTracking::kGamesLost), 0);
    controller()->resetStats();
    auto buttons = buttonsOf(*controller()->alert());
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->imageName, "alert-red-button.png");
    press(buttons[1]);  // CANCEL keeps them
    clock.advance(0.6);
    EXPECT_GT(stats.getStat(StatTracking::kGamesLost), 0);
    controller()->resetStats();
    press(buttonsOf(*controller()->alert()).at(0));
    clock.advance(0.6);
    EXPECT_EQ(stats.getStat(StatTracking::kGamesLost), 0);
    EXPECT_FALSE(controller()->alertIsUp());

    // The privacy alert stays until answered; its page button shows it again.
    controller()->showPrivacyPolicy();
    clock.advance(120);
    ASSERT_TRUE(controller()->alert());
    auto first = controller()->alert();
    press(buttonsOf(*first).at(0));
    clock.advance(0.6);
    ASSERT_TRUE(controller()->alert());
    EXPECT_NE(controller()->alert(), first);
    EXPECT_TRUE(controller()->alertIsUp());
    press(buttonsOf(*controller()->alert()).at(1));
    clock.advance(0.6);
    EXPECT_FALSE(controller()->alertIsUp());
}

// ---- Image picker ---------------------------------------------------------------------------------

class ImagePickerTest : public BoardAlertsTest {
  protected:
    std::shared_ptr<PathImagePicker> picker = std::make_shared<PathImagePicker>();
    std::string picture(const std::string& name, uint32_t argb) {
        auto path = (dir / name).string();
        EXPECT_TRUE(solid(400, 300, argb).writePNG(path));
        return path;
    }
    std::filesystem::path documents() const { return platform::Paths::shared().documentsDir(); }
    // The pick arrives, its picture is written on the save thread, and the main thread takes the
    // report on a later turn.
    void letThePickLand() {
        clock.advance(0.01);
        platform::SaveQueue::shared().waitUntilDone();
        clock.advance(0.1);
    }
};

TEST_F(ImagePickerTest, PickedPictureBecomesTheCardBackAndNothingPickedKeepsIt) {
    launch();
    ImagePicker::setShared(picker);
    picker->queuePath(picture("blue.png", 0xFF0000FF));
    menus().pickImageAndEdit(true, {});
    EXPECT_TRUE(menus().editingPick());
    EXPECT_NE(controller()->getCardBack(), 1);  // the pick arrives later, as from the platform
    letThePickLand();
    auto stored = platform::Image::load((documents() / "customBackground.png").string());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pixelWidth(), 200);
    EXPECT_EQ(stored->pixelHeight(), 290);
    EXPECT_GT(stored->pixelAt(3, 145).green, 0.9);  // the white border
    EXPECT_GT(stored->pixelAt(100, 145).blue, 0.9);
    EXPECT_EQ(controller()->getCardBack(), 1);
    ASSERT_TRUE(controller()->customImage());
    EXPECT_EQ(controller()->customImage()->pixelWidth(), 200);

    // Nothing picked, or a file that is not a picture: the back stays; the bad file is reported.
    auto size = std::filesystem::file_size(documents() / "customBackground.png");
    menus().pickImageAndEdit(true, {});
    letThePickLand();
    EXPECT_FALSE(controller()->alert());
    std::ofstream(dir / "notes.png") << "not a picture";
    picker->queuePath((dir / "notes.png").string());
    menus().pickImageAndEdit(true, {});
    letThePickLand();
    EXPECT_EQ(controller()->getCardBack(), 1);
    EXPECT_EQ(std::filesystem::file_size(documents() / "customBackground.png"), size);
    ASSERT_TRUE(controller()->alert());
    EXPECT_EQ(textsOf(*controller()->alert()).at(0), "Operation Failed");
}

TEST_F(ImagePickerTest, WallpaperPickShowsTheStoredPictureAndAFailedWriteKeepsTheOldOne) {
    launch();
    ImagePicker::setShared(picker);
    controller()->setWallpaperforChoice(5, {});
    picker->queuePath(picture("red.png", 0xFFFF0000));
    controller()->setWallpaperforChoice(10, {});
    letThePickLand();
    EXPECT_EQ(controller()->getWallpaperChoice(), 10);
    EXPECT_TRUE(std::filesystem::exists(documents() / "customWallpaper.jpg"));
    // The stored picture, fitted to the screen, as the next launch shows it.
    const auto& shown = controller()->getTopLayer()->contents();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown.pixelWidth(), ScreenFitSize().width);
    EXPECT_GT(shown.pixelAt(shown.pixelWidth() / 2, shown.pixelHeight() / 2).red, 0.9);

    // Cancelled from another wallpaper: back to that one.
    controller()->setWallpaperforChoice(6, {});
    controller()->setWallpaperforChoice(10, {});
    letThePickLand();
    EXPECT_EQ(controller()->getWallpaperChoice(), 6);

    // The documents folder cannot be written: reported, and the wallpaper stays.
    std::filesystem::remove_all(documents());
    std::ofstream(documents()) << "a file where the folder should be";
    picker->queuePath(picture("green.png", 0xFF00FF00));
    controller()->setWallpaperforChoice(10, {});
    letThePickLand();
    EXPECT_EQ(controller()->getWallpaperChoice(), 6);
    ASSERT_TRUE(controller()->alert());
    auto texts = textsOf(*controller()->alert());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1],
              "The operation did not complete successfully: the picture could not be stored: the disk "
              "could not be written (Not a directory).");
    std::filesystem::remove(documents());
}

// A picked file that cannot become the card back is refused with its reason, and nothing changes:
// a file over 64 MB (not read), an arithmetic JPEG whose scan holds no data (it once decoded as a grey
// picture of 64 megapixels and became the card back), a progressive one whose scans refine bits no
// scan gave (it became a back of grey stripes, after 1.7 s of decoding; with bytes libjpeg skips
// before its frame, a second and 135 MB before its refusal; a scan of restart markers alone with
// them became a grey back), a path with a terminal escape (shown
// escaped), and memory running out while it is read (a refusal on the worker thread, not the program's end).
TEST_F(ImagePickerTest, RefusedPicturesAreReportedAndChangeNothing) {
    launch();
    ImagePicker::setShared(picker);
    picker->queuePath(picture("blue.png", 0xFF0000FF));
    menus().pickImageAndEdit(true, {});
    letThePickLand();
    ASSERT_EQ(controller()->getCardBack(), 1);
    const auto stored = documents() / "customBackground.png";
    const auto size = std::filesystem::file_size(stored);
    const std::string big = (dir / "big.jpg").string();
    std::ofstream(big, std::ios::binary) << "\xff\xd8\xff";
    std::filesystem::resize_file(big, 65 << 20);  // sparse: no disk, and never read
    auto outOfMemory = std::make_shared<PathImagePicker>(
        [](const std::string&, bool) -> ImagePicker::Pick { throw std::bad_alloc(); });
    const struct {
        const char* what;
        std::shared_ptr<PathImagePicker> picker;
        std::string path;
        std::string said;
    } cases[] = {
        {"a file of 65 MB", picker, big, "larger than 64 MB"},
        {"an arithmetic JPEG with no data", picker,
         std::string(VELMORA_PICKED_CORPUS) + "/arithmetic-16384x4096-no-data.jpg",
         "part of its scan holds no data"},
        {"a progressive JPEG refining bits it never had", picker,
         std::string(VELMORA_PICKED_CORPUS) + "/progressive-arithmetic-8192x8192-refinements-only.jpg",
         "(JPEG refused: a progressive scan refines what no earlier scan gave)"},
        {"the same with bytes before its frame, which libjpeg skips", picker,
         std::string(VELMORA_PICKED_CORPUS) +
             "/progressive-arithmetic-8192x8192-refinements-only-bytes-before-frame.jpg",
         "(JPEG refused: a progressive scan refines what no earlier scan gave)"},
        {"restart markers alone, bytes before the frame", picker,
         std::string(VELMORA_PICKED_CORPUS) + "/arithmetic-4096x4096-restarts-only-bytes-before-frame.jpg",
         "part of its scan holds no data"},
        {"a path with an escape", picker, (dir / "a\x1b[2Jb.png").string(),
         "a\\x1b[2Jb.png is not a picture file"},
        {"memory running out", outOfMemory, big, "too large to read in the memory left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImagePicker::setShared(c.picker);
        c.picker->queuePath(c.path);
        menus().pickImageAndEdit(true, {});
        letThePickLand();
        ASSERT_TRUE(controller()->alert());
        const auto texts = textsOf(*controller()->alert());
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], "Operation Failed");
        EXPECT_NE(texts[1].find(c.said), std::string::npos) << texts[1];
        EXPECT_EQ(controller()->getCardBack(), 1);
        EXPECT_EQ(std::filesystem::file_size(stored), size);
        controller()->setAlert(nullptr);
    }
}

TEST_F(ImagePickerTest, WindowPromptTakesATypedPath) {
    launch();
    ImagePicker::setShared(std::make_shared<PromptImagePicker>());
    auto path = picture("typed.png", 0xFF0000FF);
    menus().pickImageAndEdit(true, {});
    auto prompt = std::dynamic_pointer_cast<BlockTextPromptAlertView>(controller()->alert());
    ASSERT_TRUE(prompt);
    clock.advance(0.5);
    for (char c : path + "x")
        prompt->insertText(std::string(1, c));
    prompt->deleteBackward();
    prompt->textFieldShouldReturn();  // Return: "Open"
    clock.advance(0.6);
    letThePickLand();
    EXPECT_FALSE(controller()->alert());
    EXPECT_EQ(controller()->getCardBack(), 1);
    EXPECT_TRUE(std::filesystem::exists(documents() / "customBackground.png"));
}

}  // namespace

namespace {

// ---- Action sheet and universal alert --------------------------------------------------------------

TEST_F(BoardAlertsTest, ActionSheetStacksOnTheOverlayAndRunsTheHandlerFirst) {
    launch();
    std::vector<std::string> ran;
    auto sheet = BlockActionSheet::sheetWithTitle("Share");
    sheet->addButtonWithTitle("Mail", [&] { ran.push_back("mail"); });
    sheet->setCancelButtonWithTitle("Cancel", [&] { ran.push_back("cancel"); });
    sheet->setDestructiveButtonWithTitle(
        "Delete", [&] { ran.push_back("delete"); }, 0);
    sheet->addButtonWithTitle("Later", nullptr, 99);
    ASSERT_EQ(sheet->buttonCount(), 4);
    sheet->showInView();
    auto overlay = BlockBackground::sharedInstance();
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(overlay->alpha(), 0);
    ASSERT_EQ(overlay->stacked().size(), 1u);
    EXPECT_EQ(overlay->stacked()[0], sheet->view());
    EXPECT_EQ(overlay->superview(), delegate->window().get());

    std::vector<std::shared_ptr<AlertButton>> sheetButtons;
    for (auto& v : sheet->view()->subviews())
        if (auto b = std::dynamic_pointer_cast<AlertButton>(v))
            sheetButtons.push_back(b);
    ASSERT_EQ(sheetButtons.size(), 4u);
    struct Want {
        const char* title;
        const char* image;
    } want[] = {{"Delete", "action-red-button.png"},
                {"Mail", "action-gray-button.png"},
                {"Cancel", "action-black-button.png"},
                {"Later", "action-gray-button.png"}};
    double top = sheetButtons[0]->frame().origin.y;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sheetButtons[i]->title, want[i].title);
        EXPECT_EQ(sheetButtons[i]->imageName, want[i].image);
        EXPECT_EQ(sheetButtons[i]->tag, int(i) + 1);
        EXPECT_EQ(sheetButtons[i]->frame().origin.y, top + 55.0 * i);
        EXPECT_EQ(sheetButtons[i]->frame().size.height, 45);
    }
    // Rests with its centre 5 points below the middle of the overlay, the overlay fully shown.
    clock.advance(0.6);
    EXPECT_EQ(overlay->alpha(), 1);
    EXPECT_DOUBLE_EQ(sheet->view()->center().y, overlay->bounds().size.height / 2 + 5);

    // The pressed button's handler runs at once, then the sheet leaves and the overlay hides.
    press(sheetButtons[0]);
    EXPECT_EQ(ran, std::vector<std::string>{"delete"});
    EXPECT_FALSE(overlay->isHidden());
    clock.advance(0.5);
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_TRUE(overlay->stacked().empty());
    EXPECT_FALSE(sheet->view());

    // An index outside the entries runs nothing and still removes the sheet.
    auto other = BlockActionSheet::sheetWithTitle(std::nullopt);
    other->addButtonWithTitle("Only", [&] { ran.push_back("only"); });
    other->showInView();
    other->dismissWithClickedButtonIndex(5, false);
    other->dismissWithClickedButtonIndex(-1, false);
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_TRUE(overlay->stacked().empty());
}

TEST_F(BoardAlertsTest, UniversalAlertAlwaysHoldsAndShowsABlockAlert) {
    launch();
    bool cancelled = false;
    auto universal = BlockAlertUniversal::alertWithTitle("Title", "Message");
    ASSERT_TRUE(universal->blockAlertView());
    universal->addButtonWithTitle("First", nullptr);
    universal->setDestructiveButtonWithTitle("Second", 0, nullptr);  // no positions on an alert
    universal->setCancelButtonWithTitle("Cancel", 0, [&] { cancelled = true; });
    universal->showInView();
    auto alert = universal->blockAlertView();
    EXPECT_TRUE(alert->isShown());
    auto buttons = buttonsOf(*alert);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->title, "First");
    EXPECT_EQ(buttons[1]->imageName, "alert-red-button.png");
    EXPECT_EQ(buttons[2]->title, "Cancel");
    alert->dismissWithClickedButtonIndex(2, false);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(BlockBackground::sharedInstance()->stacked().empty());
}

}  // namespace
