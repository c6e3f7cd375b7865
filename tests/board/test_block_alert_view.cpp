#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/BlockAlertView.h"
#include "board/MoviePlayer.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/layers/Compositor.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Touch.h"

namespace {

// Tests change tablet, screen and root directly to stage a device or a rotation. The board frame
// stays at 1024x768 whatever screen says, which is why resting places are worked out from a height
// of 768.
struct FakeBoard : BlockAlertHost {
    std::shared_ptr<platform::View> root = platform::View::make({0, 0, 1024, 768});
    std::shared_ptr<platform::Layer> table = platform::Layer::make();
    bool tablet = true;
    platform::Size screen{1024, 768};
    int cleared = 0;
    std::shared_ptr<platform::View> alertRootView() override { return root; }
    std::shared_ptr<platform::Layer> alertTableLayer() override { return table; }
    platform::Rect alertBoardFrame() override { return {0, 0, 1024, 768}; }
    platform::Size alertScreenSize() override { return screen; }
    bool alertIsTablet() override { return tablet; }
    void clearAlert() override { ++cleared; }
    // Nothing else here adds to the table layer, so its sublayer count is the number of glooms; 0
    // after a dismissal means the alert cleaned up after itself.
    int glooms() const { return static_cast<int>(table->sublayers().size()); }
};

// The clock is the first member, so it is in force before the board exists and until after the
// board is gone. The destructor takes the host away while both are still alive, so no test leaves
// its board to the next.
struct AlertFixture : ::testing::Test {
    platform::ScopedVirtualClock clock;
    std::shared_ptr<FakeBoard> board = std::make_shared<FakeBoard>();
    AlertFixture() { BlockAlertView::setHost(board); }
    ~AlertFixture() override { BlockAlertView::setHost({}); }
    // Returns the buttons in subview order, which the tests rely on as the order in which the
    // entries were added. The alert must still have its panel: view() is null once an alert has
    // gone.
    static std::vector<std::shared_ptr<AlertButton>> buttons(const BlockAlertView& alert) {
        std::vector<std::shared_ptr<AlertButton>> out;
        for (auto& v : alert.view()->subviews())
            if (auto b = std::dynamic_pointer_cast<AlertButton>(v))
                out.push_back(b);
        return out;
    }
};

// Two short neighbours share a row, and a button gets a full row when it is long, when its
// successor is long or when it is the last one left over. The five entries thus take four rows:
// YES with NO, MAYBE, the long title, OK.
TEST_F(AlertFixture, ShortButtonsPairUpAndLongOnesFillTheirRow) {
    auto alert = BlockAlertView::alertWithTitle("Reset", "Reset all statistics?");
    double w = alert->view()->frame().size.width;
    // The 30 points are the two outer margins and the gap, 10 each. A panel 300 wide gives m =
    // 135, so the second button starts at m + 20 = 155 and ends at 290, 10 short of the edge.
    double m = std::floor((w - 30) / 2);
    std::string longTitle(40, 'W');
    alert->setDestructiveButtonWithTitle("YES", nullptr);
    alert->setCancelButtonWithTitle("NO", nullptr);
    alert->addButtonWithTitle("MAYBE", nullptr);
    alert->addButtonWithTitle(longTitle, nullptr);
    alert->addButtonWithTitle("OK", nullptr);
    // Has to be read before show(), which adds the button rows to the height.
    double header = alert->height();
    alert->show();
    auto b = buttons(*alert);
    ASSERT_EQ(b.size(), 5u);
    struct Want {
        double x, y, width;
        int tag;
        const char* image;
    } want[] = {{10, header, m, 1, "alert-red-button.png"},
                {m + 20, header, m, 2, "alert-black-button.png"},
                {10, header + 54, w - 20, 3, "alert-gray-button.png"},  // its successor is long
                {10, header + 108, w - 20, 4, "alert-gray-button.png"},
                {10, header + 162, w - 20, 5, "alert-gray-button.png"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(b[i]->frame().origin.x, want[i].x) << i;
        EXPECT_EQ(b[i]->frame().origin.y, want[i].y) << i;
        EXPECT_EQ(b[i]->frame().size.width, want[i].width) << i;
        EXPECT_EQ(b[i]->tag, want[i].tag);
        EXPECT_EQ(b[i]->imageName, want[i].image);
    }
    // Four rows at 54 points each make 216.
    EXPECT_EQ(alert->height(), header + 216);
}

// The panel starts just above the screen, overshoots its resting place by 20 points at 0.4 s and
// settles at 0.5 s. The resting centre is floor(768 * 0.6) = 460 on a tablet and 384 on a phone,
// so the overshoot is seen at 480 and 404.
TEST_F(AlertFixture, SlidesInToRestAtTheTabletOrPhoneFactor) {
    for (bool tablet : {true, false}) {
        board->tablet = tablet;
        auto alert = BlockAlertView::alertWithTitle("T", "M");
        alert->setCancelButtonWithTitle("OK", nullptr);
        alert->show();
        EXPECT_EQ(alert->view()->frame().origin.y, -alert->height());
        EXPECT_EQ(board->glooms(), 1);
        clock.advance(0.4);
        EXPECT_EQ(alert->view()->center().y, std::floor(768 * (tablet ? 0.6 : 0.5)) + 20);
        clock.advance(0.1);
        EXPECT_EQ(alert->view()->center().y, std::floor(768 * (tablet ? 0.6 : 0.5)));
        // Without animation the gloom goes at once, with no clock step; the second pass also needs
        // a clean table for its count of 1.
        alert->dismissWithClickedButtonIndex(-1, false);
        EXPECT_EQ(board->glooms(), 0);
    }
}

TEST_F(AlertFixture, PressedButtonRunsOnlyItsHandlerAfterThePanelLeaves) {
    std::vector<std::string> ran;
    auto alert = BlockAlertView::alertWithTitle("Reset", "Sure?");
    alert->setDestructiveButtonWithTitle("YES", [&] { ran.push_back("yes"); });
    alert->setCancelButtonWithTitle("CANCEL", [&] { ran.push_back("cancel"); });
    alert->show();
    // Lets the slide-in finish, so that the button's position read below is where the tap will
    // land.
    clock.advance(0.5);
    auto yes = buttons(*alert)[0];
    platform::TouchFeeder touches(board->root);
    touches.setStepInterval(0.01);
    auto c = yes->convertPointToView({5, 5}, nullptr);
    // Only a weak pointer is kept, so the end of the test can tell whether the alert was released
    // once its dismissal was over.
    std::weak_ptr<BlockAlertView> weak = alert;
    alert.reset();  // the pending dismissal keeps the alert alive
    touches.tap(c.x, c.y);
    // The tap merely starts the dismissal; the handler waits until the panel has left, which the
    // next half second covers.
    EXPECT_TRUE(ran.empty());
    clock.advance(0.5);
    EXPECT_EQ(ran, std::vector<std::string>{"yes"});
    EXPECT_EQ(board->glooms(), 0);
    EXPECT_TRUE(board->root->subviews().empty());
    clock.advance(1);
    EXPECT_TRUE(weak.expired());
}

// The alert has entries 0 and 1, so the indexes tried are one below the range, the first one past
// it and one far beyond.
TEST_F(AlertFixture, DismissalIndexOutsideTheEntriesRunsNothing) {
    for (int index : {-1, 2, 7}) {
        int runs = 0;
        auto alert = BlockAlertView::alertWithTitle("T", "M");
        alert->addButtonWithTitle("A", [&] { ++runs; });
        alert->addButtonWithTitle("B", nullptr);
        alert->show();
        alert->dismissWithClickedButtonIndex(index, false);
        EXPECT_EQ(runs, 0) << index;
        // Index 1 is a real entry with a null handler, and the alert has already been dismissed;
        // neither may run anything.
        alert->dismissWithClickedButtonIndex(1, false);  // no handler: nothing
        EXPECT_EQ(runs, 0);
    }
}

// The two clock steps end at 59.9 s and 60.1 s, one on each side of the limit. The board hears of
// the removal through clearAlert(), while the cancel entry's handler stays silent.
TEST_F(AlertFixture, LeftAloneItGoesAfterSixtySecondsWithoutHandler) {
    int runs = 0;
    auto alert = BlockAlertView::alertWithTitle("T", "M");
    alert->setCancelButtonWithTitle("OK", [&] { ++runs; });
    alert->show();
    clock.advance(59.9);
    EXPECT_TRUE(alert->isShown());
    clock.advance(0.2);
    EXPECT_FALSE(alert->isShown());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(board->cleared, 1);
    EXPECT_EQ(board->glooms(), 0);
    EXPECT_EQ(alert->view(), nullptr);

    auto kept = BlockAlertView::alertWithTitle("T", "M");
    kept->autoDismiss(false);
    kept->show();
    clock.advance(120);
    EXPECT_TRUE(kept->isShown());
    // Still the 1 from the first alert: the kept one has not been cleared, even after twice the
    // limit.
    EXPECT_EQ(board->cleared, 1);
}

TEST_F(AlertFixture, ShownAgainAfterRotationLeavesOneGloomAndOneRemoval) {
    auto alert = BlockAlertView::alertWithTitle("T", "M");
    alert->show();
    clock.advance(30);
    board->screen = {768, 1024};
    alert->setupDisplay();  // the orientation changed while it is up
    EXPECT_EQ(board->glooms(), 1);
    EXPECT_EQ(board->root->subviews().size(), 1u);
    // Now 61 s since the first show but 31 s since the second, so a removal left over from the
    // first would already have fired. The next 30 s bring the second to 61 s.
    clock.advance(31);
    EXPECT_TRUE(alert->isShown());  // the removal restarted with the new show
    clock.advance(30);
    EXPECT_FALSE(alert->isShown());
    EXPECT_EQ(board->glooms(), 0);
    EXPECT_EQ(board->cleared, 1);
}

// The variant adds 200 points while the screen is wider than high. Laying both out again on an
// upright screen must give them equal widths.
TEST_F(AlertFixture, WideVariantDiffersOnlyInLandscape) {
    auto plain = BlockAlertView::alertWithTitle("T", "M");
    auto wide = BlockAlertView::alertWideWithTitle("T", "M");
    EXPECT_EQ(wide->view()->frame().size.width - plain->view()->frame().size.width, 200);
    board->screen = {768, 1024};
    plain->setupDisplay();
    wide->setupDisplay();
    EXPECT_EQ(wide->view()->frame().size.width, plain->view()->frame().size.width);
}

// The radius is the smaller of 8 and half the shorter side: 16 / 2 just reaches 8, 10 / 2 gives 5
// and 3 / 2 gives 1.5.
TEST(AlertPicture, CornerRadiusIsEightAtMostHalfTheShorterSide) {
    EXPECT_EQ(BlockAlertView::pictureCornerRadius(100, 16), 8);
    EXPECT_EQ(BlockAlertView::pictureCornerRadius(100, 10), 5);
    EXPECT_EQ(BlockAlertView::pictureCornerRadius(3, 40), 1.5);
}

// A picture wider than the panel is shown whole with its shape kept (fitted to the panel's width,
// centred): a disc in it stays round.
TEST_F(AlertFixture, APictureWiderThanThePanelFitsWholeAndKeepsItsShape) {
    // The disc is 120 across and centred at (900, 100), the middle of the picture. Its magenta
    // differs enough from the dark blue ground for the colour test below to pick it out.
    auto ctx = platform::GraphicsContext::createBitmap(1800, 200, 1);
    ctx->setFillColor(platform::Color{0, 0.1, 0.3, 1});
    ctx->fillRect({0, 0, 1800, 200});
    ctx->setFillColor(platform::Color{1, 0, 1, 1});
    ctx->fillPath(platform::Path::ellipse({840, 40, 120, 120}));
    auto alert = BlockAlertView::alertWithTitle("Look", std::nullopt, ctx->takeImage());
    alert->setCancelButtonWithTitle("OK", nullptr);
    const platform::Rect panel = alert->view()->frame();
    // Makes sure that the picture really has to be shrunk; otherwise the expected size below would
    // not apply.
    ASSERT_LT(panel.size.width - 20, 1800);
    const platform::Image shown =
        platform::Compositor::renderImage(*alert->view()->layer(), {panel.maxX(), panel.maxY()}, 1, 0);
    // The bounds start inside out, so the first matching pixel sets all four. If none matches, x1
    // stays -1 and the assertion after the loop stops the test.
    int x0 = shown.pixelWidth(), x1 = -1, y0 = shown.pixelHeight(), y1 = -1;
    for (int y = 0; y < shown.pixelHeight(); ++y)
        for (int x = 0; x < shown.pixelWidth(); ++x)
            if (const platform::Color c = shown.pixelAt(x, y); c.red > 0.7 && c.blue > 0.7 && c.green < 0.3) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0);
    // With a panel 320 wide the scale is 300 / 1800, which makes the disc 20 pixels across. Width
    // and height are held to the same number, so a squashed picture fails one of them.
    const double across = (panel.size.width - 20) / 1800 * 120;  // the disc at the fitting scale
    EXPECT_NEAR(x1 - x0 + 1, across, 2);
    EXPECT_NEAR(y1 - y0 + 1, across, 2);
    // x1 is the last pixel inside the disc, so 1 is added to reach its far edge: pixels 10 to 19
    // have their centre at 15.
    EXPECT_NEAR((x0 + x1 + 1) / 2.0, panel.midX(), 1.5);
}

TEST_F(AlertFixture, TableAlertSizesItsTableAndHonoursSelectionRules) {
    int rowCount = 20;
    auto table = BlockTableAlertView::tableAlertWithTitle("Pick", "One");
    // Captures rowCount by reference, so the change to 3 further down is seen when reloadData()
    // asks again.
    table->numberOfRowsInTableAlert = [&](BlockTableAlertView&) { return rowCount; };
    std::vector<int> dismissed, picked;
    table->willDismissWithButtonIndex = [&](BlockTableAlertView&, int i) { dismissed.push_back(i); };
    table->didSelectRow = [&](BlockTableAlertView&, int row) {
        EXPECT_EQ(dismissed.size(), 1u);  // dismissal comes first
        picked.push_back(row);
    };
    table->show();
    // Twenty rows of 40 points would need 800; the table stops at 600 and scrolls the rest.
    EXPECT_EQ(table->tableView()->frame().size.height, 600);
    rowCount = 3;
    double before = table->height();
    table->reloadData();
    EXPECT_EQ(table->tableView()->frame().size.height, 120);
    // The panel shrinks by exactly what the table lost: 600 - 120 = 480.
    EXPECT_EQ(table->height(), before - 480);
    EXPECT_TRUE(table->selectRow(2));
    // Choosing a row dismisses with -1, since no button was pressed.
    EXPECT_EQ(dismissed, std::vector<int>{-1});
    EXPECT_EQ(picked, std::vector<int>{2});
    // The rows are 0 to 2, so 3 is past the end; the alert has been dismissed by now as well.
    EXPECT_FALSE(table->selectRow(3));

    auto multi = BlockTableAlertView::tableAlertWithTitle("Pick", "Two");
    multi->numberOfRowsInTableAlert = [](BlockTableAlertView&) { return 5; };
    // Type 1 lets several rows be chosen. A choice then leaves the alert up, and one beyond
    // maxSelection is refused.
    multi->type = 1;
    multi->maxSelection = 2;
    multi->show();
    EXPECT_TRUE(multi->selectRow(0));
    EXPECT_TRUE(multi->selectRow(1));
    EXPECT_FALSE(multi->selectRow(4));
    EXPECT_TRUE(multi->isShown());
    clock.advance(120);
    EXPECT_TRUE(multi->isShown());  // subclasses never leave on their own
}

TEST_F(AlertFixture, TableAlertDrawsItsCellsAndATapAnswersTheRow) {
    auto alert = BlockTableAlertView::tableAlertWithTitle("Pick", "One");
    alert->numberOfRowsInTableAlert = [](BlockTableAlertView&) { return 20; };
    alert->cellForRow = [](BlockTableAlertView&, int row) -> std::shared_ptr<platform::View> {
        if (row == 1)
            return nullptr;  // a blank row
        return AlertTableCell::make("Row " + std::to_string(row));
    };
    std::vector<int> picked, dismissed;
    alert->willDismissWithButtonIndex = [&](BlockTableAlertView&, int i) { dismissed.push_back(i); };
    alert->didSelectRow = [&](BlockTableAlertView&, int row) { picked.push_back(row); };
    alert->show();
    clock.advance(1);
    auto table = alert->tableView();
    ASSERT_EQ(table->numberOfRows(), 20);
    EXPECT_EQ(table->cellForRow(3)->frame(), (platform::Rect{0, 120, table->bounds().size.width, 40}));

    // Row 0 shows its text in dark pixels on white; the blank row shows the table's grey.
    auto shot = platform::Compositor::renderImage(*board->root->layer(), {1024, 768}, 1,
                                                  platform::RunLoop::main().now());
    // Takes points in the table's visible area, not in its scrolled content, so a caller has to
    // subtract the scroll offset itself.
    auto inRoot = [&](double x, double y) { return table->convertPointToView({x, y}, board->root.get()); };
    int dark = 0;
    for (int x = 12; x < 120; ++x)
        for (int y = 8; y < 32; ++y) {
            auto p = inRoot(x, y);
            // The comparison adds 1 for each dark pixel inside row 0, away from its edges.
            dark += shot.pixelAt(static_cast<int>(p.x), static_cast<int>(p.y)).red < 0.4;
        }
    EXPECT_GT(dark, 20) << "the cell's text is drawn";
    // Six points from the right edge, clear of the short text, halfway down row 0. The blank
    // sample below is at y = 60, halfway down row 1.
    auto white = inRoot(table->bounds().size.width - 6, 20);
    EXPECT_NEAR(shot.pixelAt(static_cast<int>(white.x), static_cast<int>(white.y)).red, 1.0, 0.02);
    auto blank = inRoot(table->bounds().size.width - 6, 60);
    EXPECT_NEAR(shot.pixelAt(static_cast<int>(blank.x), static_cast<int>(blank.y)).red, 0.9, 0.02);

    // A drag scrolls the rows (no selection); a tap then answers the row under the finger.
    platform::TouchFeeder feeder(board->root);
    // The finger moves up 200 points, which is also the furthest the table can scroll: 20 * 40 -
    // 600 = 200. The longer drag after it therefore changes nothing.
    auto from = inRoot(40, 500), to = inRoot(40, 300);
    feeder.drag(from, to, 5);
    EXPECT_EQ(table->contentOffset(), 200);
    EXPECT_TRUE(picked.empty());
    feeder.drag(from, inRoot(40, -400), 5);
    EXPECT_EQ(table->contentOffset(), 200) << "scrolling stops at the last row";
    // The middle of row 17 lies at 700 in the content, which is 500 in the visible area once the
    // offset of 200 is taken off.
    auto row17 = inRoot(40, 17 * 40 + 20 - 200);
    feeder.tap(row17.x, row17.y);
    EXPECT_EQ(picked, std::vector<int>{17});
    EXPECT_EQ(dismissed, std::vector<int>{-1}) << "a single-choice tap dismisses without a button";
}

TEST_F(AlertFixture, TextPromptFiltersInputAndReturnActsAsSecondButton) {
    std::vector<std::string> ran;
    auto prompt = BlockTextPromptAlertView::promptWithTitle("Name", "Your name");
    prompt->setCancelButtonWithTitle("Cancel", [&] { ran.push_back("cancel"); });
    prompt->addButtonWithTitle("OK", [&] { ran.push_back("ok"); });
    prompt->setAllowableCharacters("0123456789");
    prompt->maxLength = 4;
    prompt->show();
    clock.advance(0.05);
    EXPECT_TRUE(prompt->isFirstResponder());
    EXPECT_TRUE(prompt->insertText("12"));
    // Input is taken or refused whole: the 3 is allowed, but the a beside it spoils the insertion.
    // Below, "345" has allowed characters but would make five where four may stand.
    EXPECT_FALSE(prompt->insertText("3a"));
    EXPECT_FALSE(prompt->insertText("345"));
    EXPECT_FALSE(prompt->replaceCharacters(5, 1, ""));  // outside the text: refused, no crash
    EXPECT_TRUE(prompt->deleteBackward());
    EXPECT_EQ(prompt->textField()->text, "1");
    int asked = 0;
    // Refuses the first request and grants the second, so the same Return key is seen both to
    // leave the prompt up with its focus and to close it.
    prompt->shouldDismiss = [&](int, BlockTextPromptAlertView&) { return ++asked > 1; };
    prompt->textFieldShouldReturn();
    EXPECT_TRUE(prompt->isShown());
    EXPECT_TRUE(prompt->isFirstResponder());
    prompt->textFieldShouldReturn();
    clock.advance(1);
    // Return stands for the second entry, so the cancel handler must not have run.
    EXPECT_EQ(ran, std::vector<std::string>{"ok"});
    EXPECT_FALSE(prompt->isFirstResponder());
}

TEST_F(AlertFixture, TextPromptRisesAboveTheEmulatedKeyboard) {
    struct Case {
        bool emulated;
        bool landscapeTablet;  // keyboard 352 points, else a phone upright (216)
        bool rises;
    };
    // The cases are a keyboard that covers the resting place, one low enough to leave the panel
    // alone, and the large one with emulation off, which must not move it.
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        platform::Keyboard::setEmulated(c.emulated);
        auto device =
            c.landscapeTablet ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone();
        if (c.landscapeTablet)
            device.orientation = platform::Orientation::LandscapeLeft;
        platform::DeviceProfile::setCurrent(device);
        // Keeps the resting factor at 0.5 in all three cases; the device profile is there for the
        // keyboard's size.
        board->tablet = false;
        auto prompt = BlockTextPromptAlertView::promptWithTitle("Name", "Your name");
        prompt->setCancelButtonWithTitle("Cancel", nullptr);
        prompt->addButtonWithTitle("OK", nullptr);
        prompt->show();
        clock.advance(2);
        const double h = prompt->view()->frame().size.height;
        const double rest = std::floor(768 * 0.5) - h / 2;
        // A raised panel ends 10 points above the keyboard but never starts above the screen. A
        // height of 200 gives 768 - 352 - 200 - 10 = 206, against 284 at rest.
        const double expected = c.rises ? std::max(768 - 352 - h - 10, 0.0) : rest;
        EXPECT_DOUBLE_EQ(prompt->view()->frame().origin.y, expected)
            << "emulated " << c.emulated << ", tablet " << c.landscapeTablet;
        prompt->dismissWithClickedButtonIndex(0, false);
        clock.advance(1);
    }
    // Keyboard emulation and the device profile are global and the fixture does not restore them.
    // The loop uses EXPECT, which does not return early, so a failed case still gets here.
    platform::Keyboard::reset();
    platform::DeviceProfile::reset();
}

// The desktop's picture-path prompt on a 375-point screen: the panel, its field and both buttons
// stay on the screen, and typed text shows in the field.
TEST_F(AlertFixture, PromptThatFitsTheScreenKeepsItsControlsInReachAndShowsTypedText) {
    board->screen = {375, 667};
    board->tablet = false;
    auto prompt = BlockTextPromptAlertView::promptWithTitle("Card back", "Type the path of a picture.");
    prompt->setCancelButtonWithTitle("Cancel", nullptr);
    prompt->addButtonWithTitle("Open", nullptr);
    prompt->show();
    clock.advance(2);
    const platform::Rect panel = prompt->view()->frame();
    EXPECT_GE(panel.origin.x, 0);
    EXPECT_LE(panel.origin.x + panel.size.width, 375);
    std::vector<platform::Rect> controls{prompt->textField()->frame()};
    for (auto& b : buttons(*prompt))
        controls.push_back(b->frame());
    ASSERT_EQ(controls.size(), 3u);
    // These frames are relative to the panel, so they are held against its width; the panel itself
    // was held against the screen's 375 points.
    for (const platform::Rect& c : controls) {
        EXPECT_GE(c.origin.x, 0);
        EXPECT_LE(c.origin.x + c.size.width, panel.size.width);
    }

    // The field as the screen shows it.
    const platform::Point at = prompt->textField()->convertPointToView({0, 0}, board->root.get());
    const platform::Size size = prompt->textField()->bounds().size;
    auto screen = [&] {
        return platform::Compositor::renderImage(*board->root->layer(), {375, 667}, 1, clock.now());
    };
    const platform::Image empty = screen();
    ASSERT_TRUE(prompt->insertText("/tmp/picture.png"));
    clock.advance(0.1);
    const platform::Image typed = screen();
    // A pixel counts only if it was light before typing and dark after, so anything already dark
    // in the field, such as a border, adds nothing.
    int inked = 0;  // pixels of the field darkened by the typed text
    for (int y = static_cast<int>(at.y); y < static_cast<int>(at.y + size.height); ++y)
        for (int x = static_cast<int>(at.x); x < static_cast<int>(at.x + size.width); ++x)
            inked += typed.pixelAt(x, y).red < 0.5 && empty.pixelAt(x, y).red > 0.5;
    EXPECT_GT(inked, 50) << "the typed text does not show in the field";
    prompt->dismissWithClickedButtonIndex(0, false);
    clock.advance(1);
}

TEST_F(AlertFixture, TextPromptTakesTheCallersField) {
    auto prompt = BlockTextPromptAlertView::promptWithTitle("Name", "Your name");
    // Taken before the exchange, because the caller's field is expected to inherit the place of
    // the one it replaces.
    const platform::Rect place = prompt->textField()->frame();
    auto mine = std::make_shared<AlertText>();
    mine->editable = true;
    mine->text = "ab";
    prompt->setTextField(mine);
    EXPECT_EQ(prompt->textField(), mine);
    EXPECT_EQ(mine->frame(), place);
    EXPECT_EQ(mine->superview(), prompt->view().get());
    EXPECT_TRUE(prompt->insertText("c"));
    EXPECT_EQ(mine->text, "abc");
    int fields = 0;
    // An AlertText counts only when it is editable, so a label of the same type would not pass for
    // a second field.
    for (auto& v : prompt->view()->subviews())
        fields +=
            std::dynamic_pointer_cast<AlertText>(v) && std::dynamic_pointer_cast<AlertText>(v)->editable;
    EXPECT_EQ(fields, 1) << "the prompt's own field left the panel";
}

TEST_F(AlertFixture, MultipleChoiceRowsToggleAndTheTableSelectsWhenTold) {
    auto multi = BlockTableAlertView::tableAlertWithTitle("Pick", "Some");
    multi->numberOfRowsInTableAlert = [](BlockTableAlertView&) { return 30; };
    multi->type = 1;
    multi->maxSelection = 2;
    std::vector<int> picked;
    multi->didSelectRow = [&](BlockTableAlertView&, int row) { picked.push_back(row); };
    multi->show();
    EXPECT_TRUE(multi->selectRow(3));
    EXPECT_TRUE(multi->selectRow(5));
    EXPECT_FALSE(multi->selectRow(7)) << "the limit";
    EXPECT_TRUE(multi->selectRow(3)) << "a chosen row is taken back";
    EXPECT_EQ(multi->indexPathsForSelectedRows(), std::vector<int>{5});
    EXPECT_TRUE(multi->selectRow(7));
    // Row 3 appears once: taking a choice back frees a place under the limit but does not run the
    // handler.
    EXPECT_EQ(picked, (std::vector<int>{3, 5, 7}));

    struct Case {
        int row;
        BlockTableAlertView::ScrollPosition position;
        double offset;
    };
    // 15 rows of 40 points show; 30 rows scroll up to 600.
    const Case cases[] = {{20, BlockTableAlertView::ScrollPosition::Top, 600},
                          {20, BlockTableAlertView::ScrollPosition::Middle, 520},
                          {20, BlockTableAlertView::ScrollPosition::Bottom, 240},
                          {2, BlockTableAlertView::ScrollPosition::None, 240},
                          {2, BlockTableAlertView::ScrollPosition::Top, 80}};
    // The order matters, as None must keep the offset left by the case before it. Row 20 starts at
    // 800: Top is cut to 600, Middle gives 800 - (600 - 40) / 2 = 520 and Bottom gives 840 - 600 =
    // 240. Row 2 at Top gives 80.
    for (const Case& c : cases) {
        multi->selectRowAtIndexPath(c.row, true, c.position);
        EXPECT_EQ(multi->tableView()->contentOffset(), c.offset)
            << c.row << " " << static_cast<int>(c.position);
    }
    // Row 20 was selected three times and is listed once, so this call adds to the selection and
    // does not toggle as selectRow() does.
    EXPECT_EQ(multi->indexPathsForSelectedRows(), (std::vector<int>{5, 7, 20, 2})) << "no limit when told";
    EXPECT_EQ(picked.size(), 3u) << "no handler runs";
    // Row 99 does not exist and must leave the four chosen rows as they are.
    multi->selectRowAtIndexPath(99, false, BlockTableAlertView::ScrollPosition::Top);
    EXPECT_EQ(multi->indexPathsForSelectedRows().size(), 4u);
}

TEST_F(AlertFixture, TextPromptCountsCharactersNotBytes) {
    auto prompt = BlockTextPromptAlertView::promptWithTitle("Name", "Your name");
    prompt->maxLength = 5;
    prompt->show();
    // Typed one character at a time, five letters of "héllo wörld" fit.
    for (const char* c : {"h", "é", "l", "l", "o", " ", "w"})
        prompt->insertText(c);
    // Five characters but six bytes in UTF-8; a byte count would have refused the o. The space and
    // the w come after the limit and are dropped.
    EXPECT_EQ(prompt->textField()->text, "héllo");
    EXPECT_EQ(prompt->length(), 5u);
    EXPECT_TRUE(prompt->deleteBackward());
    EXPECT_TRUE(prompt->deleteBackward());
    EXPECT_TRUE(prompt->deleteBackward());
    EXPECT_TRUE(prompt->deleteBackward());
    EXPECT_EQ(prompt->textField()->text, "h") << "a delete takes the whole two-byte letter";
    // Positions count characters too. The text now has two, so "rld!" would make six and "rld"
    // makes exactly five.
    EXPECT_TRUE(prompt->replaceCharacters(0, 1, "wö"));
    EXPECT_FALSE(prompt->insertText("rld!")) << "a paste past the limit is refused whole";
    EXPECT_TRUE(prompt->insertText("rld"));
    EXPECT_EQ(prompt->textField()->text, "wörld");

    auto vowels = BlockTextPromptAlertView::promptWithTitle("Vowels", std::nullopt);
    vowels->setAllowableCharacters("aeiouäöü");
    vowels->show();
    EXPECT_TRUE(vowels->insertText("öa"));
    // In UTF-8 ä, ö and ü begin with this byte, so a check byte by byte would let it through.
    EXPECT_FALSE(vowels->insertText("\xC3")) << "a lone lead byte is no allowed character";
    EXPECT_FALSE(vowels->insertText("é")) << "shares its lead byte with ö but is not allowed";
    // Character 1 is the a, although it is at byte 2, behind the two-byte ö.
    EXPECT_TRUE(vowels->replaceCharacters(1, 1, "ü"));
    EXPECT_EQ(vowels->textField()->text, "öü");
}

}  // namespace

namespace {

TEST_F(AlertFixture, VideoEntryPlaysInThePanelWithoutAButtonAndStopsWithTheAlert) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/velmora-video-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    { std::ofstream(dir + "/clip.mp4") << "VELMORA-MOVIE-PLACEHOLDER 1\npreview: no-such-picture.png\n"; }
    std::shared_ptr<MoviePlayer> player = MoviePlayer::playerWithURL(dir + "/clip.mp4");
    ASSERT_TRUE(player);
    bool ran = false;
    auto alert = BlockAlertView::alertWithTitle("Watch", std::nullopt);
    alert->addVideo(player, [&] { ran = true; });
    alert->setCancelButtonWithTitle("OK", nullptr);
    double header = alert->height();
    double w = alert->view()->frame().size.width;
    alert->show();
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(alert->avPlayerLayer());
    // A panel 320 wide gives 9 * 300 / 16 - 20 = 148.75.
    double ch = 9 * (w - 20) / 16 - 20;  // no picture: taken as 16:9
    EXPECT_DOUBLE_EQ(alert->avPlayerLayer()->frame().size.height, ch);
    auto b = buttons(*alert);
    ASSERT_EQ(b.size(), 1u);
    // The video is entry 0 and has no button, yet it uses up tag 1.
    EXPECT_EQ(b[0]->tag, 2);  // tags count the video entry
    EXPECT_DOUBLE_EQ(b[0]->frame().origin.y, header + ch + 10);
    // Index 1 is the OK entry, so the handler given with the video at index 0 must not run, while
    // the player has to stop and let go of its item.
    alert->dismissWithClickedButtonIndex(1, false);
    alert.reset();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->hasItem());
    EXPECT_FALSE(ran);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Counts the touches that reach the root view itself. A tap can add two, one for its beginning and
// one for its end, so the test asks for more than 0 and not for an exact number.
struct CountingRoot : platform::View {
    int touches = 0;
    void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override { ++touches; }
    void touchesEnded(const platform::TouchSet&, const platform::TouchEvent&) override { ++touches; }
};

TEST_F(AlertFixture, TouchesOnThePanelOutsideItsButtonsStayOffTheTable) {
    auto root = std::make_shared<CountingRoot>();
    root->setFrame({0, 0, 1024, 768});
    // The host hands out this root from now on, so the exchange has to come before the alert is
    // made and shown.
    board->root = root;
    auto alert = BlockAlertView::alertWithTitle("Title", "A message long enough to be touched");
    alert->setCancelButtonWithTitle("OK", nullptr);
    alert->show();
    clock.advance(1);
    platform::TouchFeeder feeder(root);
    auto f = alert->view()->frame();
    feeder.tap(f.origin.x + f.size.width / 2, f.origin.y + 40);  // on the title
    EXPECT_EQ(root->touches, 0);
    feeder.tap(5, 5);  // beside the panel: the table's
    EXPECT_GT(root->touches, 0);
}

}  // namespace
