/*
 * Exercises the button layer from its creation to its pixels. A button is made by the factory,
 * given a state, and then either drawn straight into a test canvas or displayed through the
 * layer's own contents. Amounts for the poker buttons come from a shared source that the tests
 * replace with a counting fake, so they can see when and which amount is asked for. The amount
 * source, the image provider and the device profile are process-wide, and the fixture puts them
 * back after each test.
 */
#include <gtest/gtest.h>

#include "ArtworkTestSupport.h"
#include "artwork/ButtonArtwork.h"
#include "artwork/MenuCode.h"
#include "artwork/StyleKitMenu.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/layers/Layer.h"

namespace {

using artwork_test::Canvas;
using artwork_test::kClear;
using artwork_test::near;

// A board controller standing in for the real one: amounts the test sets.
class FakeAmounts : public ButtonAmountSource {
  public:
    // Both start empty, which stands for a board with no amount to show.
    std::optional<std::string> call, raise;
    // Counts of the questions asked, so a test can tell a fresh fetch from a remembered amount,
    // and the call from the raise.
    int callAsks = 0, raiseAsks = 0;
    std::optional<std::string> getCurrentCallMarker() override {
        ++callAsks;
        return call;
    }
    std::optional<std::string> getCurrentRaiseMarker() override {
        ++raiseAsks;
        return raise;
    }
};

// Shared set-up for the button tests. Pictures are absent throughout, so the pixels come from the
// drawn shapes and texts.
class MenuCodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StyleKitMenu::setImageProvider([](std::string_view) { return platform::Image(); });
    }
    // Undoes what a test may have installed, even if it set just one of them, so that a fake
    // source or a changed profile does not leak into the next test.
    void TearDown() override {
        ButtonAmountSource::setInstance(nullptr);
        StyleKitMenu::setImageProvider(nullptr);
        platform::DeviceProfile::reset();
    }

    // The button's drawing at `scale`, as the layer's display would make it.
    static Canvas draw(MenuCode& button, double scale = 2) {
        // The canvas takes its size from the button in points, and the scale adds density without
        // changing the coordinates used by the probes.
        Canvas c(button.bounds().width(), button.bounds().height(), scale);
        // Calls the drawing directly, so it runs on each call whether or not the layer has been
        // marked for display.
        button.drawInContext(*c.ctx);
        return c;
    }
};

TEST_F(MenuCodeTest, FactoryPlacesTagsAndAddsTheButton) {
    platform::DeviceProfile profile = platform::DeviceProfile::phone();
    profile.scale = 3;
    // Has to be installed before the button is made, because the factory is expected to take the
    // contents scale of 3 from the current profile.
    platform::DeviceProfile::setCurrent(profile);
    auto super = std::make_shared<platform::Layer>();
    auto other = std::make_shared<platform::Layer>();
    // A sublayer that is already there lets the test tell adding on top from inserting underneath.
    super->addSublayer(other);
    auto button = MenuCode::menuCodeInSuperLayer(super, 6, {10, 20, 88, 44}, {200, 100});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->bounds().size, (platform::Size{88, 44}));
    // The position comes from the separate point, not from the rectangle, whose origin of 10, 20
    // is deliberately different.
    EXPECT_EQ(button->position(), (platform::Point{200, 100}));
    EXPECT_EQ(button->tag(), 6);
    EXPECT_EQ(button->gameTag(), 0);
    EXPECT_DOUBLE_EQ(button->contentsScale(), 3);
    // A new button is already marked, so its first display draws it without a further request.
    EXPECT_TRUE(button->needsDisplay());
    // The count must hold before the last element is read.
    ASSERT_EQ(super->sublayers().size(), 2u);
    EXPECT_EQ(super->sublayers().back(), button) << "added on top";
    EXPECT_STREQ(button->className(), "MenuCode");
}

TEST_F(MenuCodeTest, WithoutASuperlayerTheButtonIsStillMade) {
    auto button = MenuCode::menuCodeInSuperLayer(nullptr, 1, {0, 0, 88, 44}, {44, 22});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->superlayer(), nullptr);
}

TEST_F(MenuCodeTest, DrawsTheArtworkOfItsTagAndStateFittedToItsBounds) {
    auto button = MenuCode::menuCodeInSuperLayer(nullptr, 6, {0, 0, 88, 44}, {44, 22});
    button->setGameTag(3);
    Canvas c = draw(*button, 4);
    // The red bulb's tip, at factor 88/192 with a band of 1.83 above.
    const double k = 88.0 / 192;
    // The factor is the smaller of 88/192 = 0.458 and 44/88 = 0.5. The artwork is then 40.33
    // points high, which leaves 3.67 to share, or 1.83 above and below. Tag 6 in state 3 selects
    // the red pair of colours.
    EXPECT_TRUE(near(c.at(95.2 * k, 1.83 + 49.7 * k), StyleKitMenu::bulbRFilement(), 0.08));
}

TEST_F(MenuCodeTest, BlankButtonsDrawNothingAndLeaveTheContextBalanced) {
    // Tags 0 and 100 have no artwork, while 8, 52 and 7 have some but not for these states.
    for (auto [tag, state] : std::vector<std::pair<int, int>>{{0, 0}, {100, 0}, {8, 0}, {52, 4}, {7, 2}}) {
        auto button = MenuCode::menuCodeInSuperLayer(nullptr, tag, {0, 0, 88, 44}, {44, 22});
        button->setGameTag(state);
        Canvas c(88, 44, 1);
        // Remembered so that a drawing which makes its context current and then returns early
        // without restoring the old one is caught.
        platform::GraphicsContext* before = platform::currentContext();
        button->drawInContext(*c.ctx);
        EXPECT_EQ(platform::currentContext(), before) << "tag " << tag;
        EXPECT_TRUE(c.ctx->ctm().isIdentity()) << "tag " << tag;
        int painted = 0;
        for (int y = 0; y < 44; ++y) {
            for (int x = 0; x < 88; ++x) {
                painted += c.ctx->pixelAt(x, y).alpha > 0;
            }
        }
        EXPECT_EQ(painted, 0) << "tag " << tag << " state " << state;
    }
}

TEST_F(MenuCodeTest, AmountsAreFetchedAtEachDisplay) {
    auto amounts = std::make_shared<FakeAmounts>();
    ButtonAmountSource::setInstance(amounts);
    // Bounds of 192 by 176 are the design size of this artwork, so the probes below can use design
    // coordinates.
    auto call = MenuCode::menuCodeInSuperLayer(nullptr, 57, {0, 0, 192, 176}, {96, 88});
    amounts->call = "$1";
    Canvas first = draw(*call);
    amounts->call = "$888,888";
    Canvas second = draw(*call);
    EXPECT_EQ(amounts->callAsks, 2);
    // Samples 140 points along one row through the amount. The two texts differ in length, so more
    // than 20 of them must change if the second amount was really fetched.
    int differing = 0;
    for (double x = 25; x < 165; x += 1) {
        differing += !near(first.at(x, 44), second.at(x, 44));
    }
    EXPECT_GT(differing, 20) << "the new amount should show after a redisplay";
}

// Goes through the layer's display cycle instead of drawing directly, since what is tested is when
// the stored contents are replaced.
TEST_F(MenuCodeTest, ContentsChangeOnlyWhenTheButtonIsRedisplayed) {
    auto amounts = std::make_shared<FakeAmounts>();
    ButtonAmountSource::setInstance(amounts);
    auto call = MenuCode::menuCodeInSuperLayer(nullptr, 57, {0, 0, 96, 88}, {48, 44});
    amounts->call = "$10";
    call->displayIfNeeded();
    const auto shown = call->contents().contentHash();
    amounts->call = "$20";
    // The first display cleared the mark, so this call must leave the contents alone although the
    // amount has changed.
    call->displayIfNeeded();
    EXPECT_EQ(call->contents().contentHash(), shown) << "no redisplay was asked for";
    call->setNeedsDisplay();
    call->displayIfNeeded();
    EXPECT_NE(call->contents().contentHash(), shown);
}

TEST_F(MenuCodeTest, AllInButtonsShowTheRaiseAmount) {
    auto amounts = std::make_shared<FakeAmounts>();
    amounts->call = "$5";
    amounts->raise = "$777";
    ButtonAmountSource::setInstance(amounts);
    for (int tag : {61, 63, 64}) {
        auto b = MenuCode::menuCodeInSuperLayer(nullptr, tag, {0, 0, 192, 176}, {96, 88});
        // Set back for each tag, so the counts below belong to a single drawing.
        amounts->callAsks = amounts->raiseAsks = 0;
        draw(*b);
        EXPECT_EQ(amounts->raiseAsks, 1) << tag;
        EXPECT_EQ(amounts->callAsks, 0) << tag << " shows the raise, not the call";
    }
}

TEST_F(MenuCodeTest, NoBoardControllerOrNoPokerGameDrawsNoAmount) {
    auto call = MenuCode::menuCodeInSuperLayer(nullptr, 57, {0, 0, 192, 176}, {96, 88});
    // Drawn before a source is installed; the second drawing has a source that answers with
    // nothing. Both ways of having no amount must give the same picture.
    Canvas withoutController = draw(*call);
    auto amounts = std::make_shared<FakeAmounts>();  // answers no amount: not a poker game
    ButtonAmountSource::setInstance(amounts);
    Canvas notPoker = draw(*call);
    for (double x = 25; x < 165; x += 2) {
        EXPECT_TRUE(near(withoutController.at(x, 44), notPoker.at(x, 44)));
    }
    // The box itself is drawn: its gradient halfway down.
    EXPECT_TRUE(near(notPoker.at(95, 44), {0.32, 0.52, 0.12, 1}));
}

}  // namespace
