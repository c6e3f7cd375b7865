// The hold'em table's pieces: the chip split, thrown and won chips, the markers, the speech
// bubble, banner and pot layers and the player cells (state and pixels against the artwork).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "artwork/StyleKitMenu.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Layer.h"
#include "poker/PlayerCellLayer.h"
#include "poker/PokerChips.h"
#include "poker/TableLayers.h"
#include "table/Bit.h"

namespace {

namespace fs = std::filesystem;

// Virtual clock, seeded random stream, an empty bundle (no pictures: deterministic drawings),
// tablet profile unless a test says otherwise.
class TablePiecesTest : public ::testing::Test {
  protected:
    // The run loop, random source, bundle path, image cache and providers are process-wide, so
    // what is replaced here must be put back in TearDown.
    void SetUp() override {
        platform::RunLoop::resetMain();
        platform::RunLoop::main().useVirtualClock(0);
        platform::RandomSource::shared().seed(16);
        ResetRandomNoRepeat();
        // Saved before the path is replaced, so that TearDown can restore it.
        oldBundle_ = platform::Paths::shared().bundleDir();
        // The process id keeps test processes running side by side from sharing, and then
        // deleting, the same directory.
        bundle_ = fs::temp_directory_path() / ("holdem-pieces-" + std::to_string(::getpid()));
        fs::create_directories(bundle_);
        platform::Paths::shared().setBundleDir(bundle_);
        // Cleared after the bundle switch; a picture cached from the old bundle would otherwise
        // still be drawn.
        ClearImageCache();
        StyleKitMenu::setImageProvider([](std::string_view) { return platform::Image(); });
        // An empty image is a set value and means a blank avatar. TearDown passes nullopt instead,
        // which takes the setting away.
        PlayerCell::setDefaultAvatar(platform::Image());
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
    }
    void TearDown() override {
        platform::RunLoop::resetMain();
        platform::Paths::shared().setBundleDir(oldBundle_);
        ClearImageCache();
        StyleKitMenu::setImageProvider(nullptr);
        PlayerCell::setDefaultAvatar(std::nullopt);
        // ResultsAndMarks installs a formatter that would change the money text of later tests.
        PlayerCell::setCashFormatter(nullptr);
        platform::DeviceProfile::reset();
        // With an error code the removal does not throw, so a failed cleanup cannot abort the
        // teardown.
        std::error_code ignored;
        fs::remove_all(bundle_, ignored);
    }

    // A picture of w x h points at 2 pixels per point, drawn by `draw` as the current context.
    template <class Draw>
    static platform::Image picture(double w, double h, Draw&& draw) {
        // The bitmap size is in pixels and the last argument is the scale, so a 225 x 104 point
        // picture becomes 450 x 208 pixels.
        auto ctx =
            platform::GraphicsContext::createBitmap(static_cast<int>(w * 2), static_cast<int>(h * 2), 2);
        draw(*ctx);
        return ctx->makeImage();
    }
    // Calls the layer's drawing directly, so the picture shows the present state even when the
    // layer has not been marked for display.
    static platform::Image layerPicture(platform::Layer& layer) {
        return picture(layer.bounds().width(), layer.bounds().height(),
                       [&](platform::GraphicsContext& ctx) { layer.drawInContext(ctx); });
    }
    template <class Draw>
    static platform::Image artworkPicture(double w, double h, Draw&& draw) {
        // The artwork functions take no context argument and draw into the current one, so the
        // bitmap is pushed around the call and popped again afterwards.
        return picture(w, h, [&](platform::GraphicsContext& ctx) {
            platform::pushCurrentContext(&ctx);
            draw();
            platform::popCurrentContext();
        });
    }
    // Pictures of different size give -1, which fails both the "equals 0" and the "more than 1000"
    // checks of the callers instead of reading outside the smaller one.
    static int differingPixels(const platform::Image& a, const platform::Image& b) {
        if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
            return -1;
        int count = 0;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x)
                count += a.rawPixelAt(x, y) != b.rawPixelAt(x, y);
        return count;
    }
    // Counts pixels whose top byte, the alpha, is not zero, so half-transparent pixels count as
    // well. The callers use it to rule out two blank pictures matching each other.
    static int opaquePixels(const platform::Image& a) {
        int count = 0;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x)
                count += (a.rawPixelAt(x, y) >> 24) != 0;
        return count;
    }

    fs::path bundle_;
    fs::path oldBundle_;
};

// ---- Chip arithmetic ------------------------------------------------------------------------------

TEST(ChipSplitTest, GreedySplitLargestFirst) {
    // The largest chip that still fits is taken each time: 2735 less 2000 leaves 735, less 500
    // leaves 235, less two 100s leaves 35, which is 20 + 10 + 5.
    EXPECT_EQ(
        ArrayOfChips(2735),
        (std::vector<std::string>{"ip_chip_2000.png", "ip_chip_500.png", "ip_chip_100.png", "ip_chip_100.png",
                                  "ip_chip_20.png", "ip_chip_10.png", "ip_chip_5.png"}));
    // After the 10 the rest is 3, too small for a 5, so it takes three ones.
    EXPECT_EQ(ChipValuesFor(13), (std::vector<std::int64_t>{10, 1, 1, 1}));
    EXPECT_EQ(ChipValuesFor(1650000), (std::vector<std::int64_t>{1000000, 500000, 100000, 50000}));
    // Zero and negative amounts give no chips rather than an error.
    EXPECT_TRUE(ArrayOfChips(0).empty());
    EXPECT_TRUE(ArrayOfChips(-40).empty());
    // Beyond 32 bits the split still adds up.
    std::int64_t sum = 0;
    // The amount is 2 to the power 32 plus 5; cut to 32 bits it would leave a single 5 chip.
    for (const auto v : ChipValuesFor(4'294'967'301))
        sum += v;
    EXPECT_EQ(sum, 4'294'967'301);
}

// Names have to come from the denomination table and not from a number pattern: 100000 is written
// 100k in its file name, while 50000 is spelled out.
TEST(ChipSplitTest, PictureNamesMatchTheDenominationTable) {
    for (const auto& d : kChipDenominations)
        EXPECT_EQ(ChipPictureName(d.value), d.picture) << d.value;
    EXPECT_EQ(ChipPictureName(100000), "ip_chip_100k.png");
    EXPECT_EQ(ChipPictureName(50000), "ip_chip_50000.png");
}

// ---- The pile ---------------------------------------------------------------------------------------

struct SoundLog {
    std::vector<std::pair<std::string, double>> played;
    // The hook holds a pointer to this log, so the log must stay alive and in place for as long as
    // the pile may play a sound.
    ChipSoundHook hook() {
        return [this](const std::string& title, double delay) { played.emplace_back(title, delay); };
    }
};

// A throw from (100, 700) to (512, 300) with a rotation of 45. Value and flight time vary between
// tests; the sound delays checked below are fractions of that flight time.
ChipThrow chipOf(std::int64_t value, double seconds = 0.2) {
    return {value, {0, 0, 128, 128}, {100, 700}, {512, 300}, seconds, 45};
}

TEST_F(TablePiecesTest, ThrownChipsStackAboveTheFeltInThrowOrder) {
    auto table = platform::Layer::make();
    auto under = platform::Layer::make();
    auto felt = platform::Layer::make();
    auto cards = platform::Layer::make();
    table->addSublayer(under);
    table->addSublayer(felt);
    table->addSublayer(cards);
    ChipPile pile;
    SoundLog sounds;
    pile.setSoundHook(sounds.hook());

    auto first = pile.throwChip(table, felt.get(), chipOf(100));
    auto second = pile.throwChip(table, felt.get(), chipOf(5));
    ASSERT_TRUE(first && second);
    // The felt is at index 1, so the first chip goes in at 2 and the second at 3, which pushes the
    // cards from 2 to 4.
    EXPECT_EQ(table->indexOfSublayer(first.get()), 2);
    EXPECT_EQ(table->indexOfSublayer(second.get()), 3) << "a new chip lies on the last one";
    EXPECT_EQ(table->indexOfSublayer(cards.get()), 4) << "chips stay under what was above the felt";
    EXPECT_EQ(first->tag(), kChipTag);
    EXPECT_EQ(first->gameTag(), 100);
    // The layer's own position is the landing point at once; the animations only show the way
    // there. Code that reads the position during the flight gets the target.
    EXPECT_EQ(first->position(), (platform::Point{512, 300}));
    EXPECT_NE(first->animationForKey("moveit"), nullptr);
    EXPECT_NE(first->animationForKey("scaleit"), nullptr);
    EXPECT_NEAR(first->transform().scaleValue(), 0.2, 1e-9) << "the chip lands shrunk";
    EXPECT_EQ(first->rotation(), 45);
    EXPECT_EQ(pile.total(), 105);
    ASSERT_EQ(sounds.played.size(), 2u);
    // A search for the prefix limited to index 0 is a "starts with" test, which leaves the rest of
    // the title open.
    EXPECT_EQ(sounds.played[0].first.rfind("Chip Throw ", 0), 0u);
    EXPECT_NEAR(sounds.played[0].second, 0.16, 1e-9) << "after 0.8 of the flight";

    // Without a table there is no chip, and the pile keeps its count of 2.
    EXPECT_EQ(pile.throwChip(nullptr, felt.get(), chipOf(1)), nullptr);
    EXPECT_EQ(pile.count(), 2u);
}

TEST_F(TablePiecesTest, TheNinthChipSmashes) {
    auto table = platform::Layer::make();
    ChipPile pile;
    SoundLog sounds;
    pile.setSoundHook(sounds.hook());
    // No felt is given here, which the pile accepts.
    for (int i = 0; i < 9; ++i)
        pile.throwChip(table, nullptr, chipOf(10, 0.2));
    ASSERT_EQ(sounds.played.size(), 9u);
    // Index 7 is the eighth chip and still sounds like a throw; index 8 is the ninth and smashes.
    // Its sound comes earlier, at 0.5 x 0.2 = 0.1 s instead of 0.16 s.
    EXPECT_EQ(sounds.played[7].first.rfind("Chip Throw ", 0), 0u);
    EXPECT_EQ(sounds.played[8].first.rfind("Chip Smash ", 0), 0u);
    EXPECT_NEAR(sounds.played[8].second, 0.1, 1e-9) << "after half of the flight";
}

TEST_F(TablePiecesTest, WonChipsFlyFirstThrownFirstThenLeaveTheTable) {
    auto table = platform::Layer::make();
    ChipPile pile;
    for (const std::int64_t v : {10, 10, 10, 5, 1})
        pile.throwChip(table, nullptr, chipOf(v));
    // A copy, because winning takes chips out of the pile. It also keeps the layers alive so that
    // they can be checked after they leave the table.
    const auto chips = pile.chips();

    // Two tens make 20, short of 25, so a third goes as well and the call returns the 30 that
    // moved, not the 25 asked for. The 5 then leads the pile.
    EXPECT_EQ(pile.winChips(25, {300, 600}), 30) << "chips move until their values cover the amount";
    EXPECT_EQ(pile.count(), 2u);
    EXPECT_EQ(pile.chips().front(), chips[3]);
    for (int i = 0; i < 3; ++i) {
        // Won chips are scattered, so the test allows up to 100 points either way from the target.
        EXPECT_LE(std::fabs(chips[i]->position().x - 300), 100);
        EXPECT_LE(std::fabs(chips[i]->position().y - 600), 100);
        EXPECT_NE(chips[i]->animationForKey("moveit"), nullptr);
        // The chips have left the pile but must stay in the table while they fly, or the flight
        // would not be seen.
        EXPECT_EQ(chips[i]->superlayer(), table.get());
    }
    EXPECT_EQ(pile.winChips(0, {0, 0}), 0) << "nothing moves for nothing won";

    // Moves the virtual clock just past the one-second removal, so the test does not wait.
    platform::RunLoop::main().advance(1.1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chips[i]->superlayer(), nullptr) << "a won chip leaves the table after 1 s";
    EXPECT_EQ(chips[3]->superlayer(), table.get());

    // Unlike a win, this clears the remaining 5 and 1 at once, without a flight, and strips their
    // animations.
    pile.removeAll();
    EXPECT_TRUE(pile.empty());
    EXPECT_TRUE(table->sublayers().empty());
    EXPECT_TRUE(chips[4]->animationKeys().empty());
}

// ---- Markers ----------------------------------------------------------------------------------------

TEST_F(TablePiecesTest, MarkerStacksTheAmountAndHidesItsLeftovers) {
    auto table = platform::Layer::make();
    auto felt = platform::Layer::make();
    table->addSublayer(felt);
    ChipMarker marker;
    EXPECT_EQ(marker.firstChip(), nullptr);
    const platform::Point hiddenBase{985, 710};

    // The arguments after the amount are the stack's x and y, the base of the hidden spot and the
    // chip size.
    marker.show(table, 2735, 884, 710, hiddenBase, 64);
    EXPECT_EQ(marker.amount(), 2735);
    ASSERT_EQ(marker.chips().size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        // Chips climb 16 points at a time, so the seventh lies at 710 - 96 = 614.
        EXPECT_EQ(marker.chips()[i]->position(), (platform::Point{884, 710 - 16.0 * static_cast<double>(i)}));
        EXPECT_EQ(marker.chips()[i]->tag(), kChipTag);
        EXPECT_EQ(marker.chips()[i]->bounds().size, (platform::Size{64, 64}));
    }
    // The split runs from the largest value down, so the largest chip is at the foot of the stack.
    EXPECT_EQ(marker.chips()[0]->gameTag(), 2000);
    // The felt was alone at index 0; seven chips placed beneath it move it to 7.
    EXPECT_EQ(table->indexOfSublayer(felt.get()), 7) << "marker chips lie at the bottom of the table";

    // A smaller amount reuses the first layer; the rest wait at the hidden spot instead of
    // showing a stack that no longer matches the amount.
    marker.show(table, 5, 884, 710, hiddenBase, 64);
    EXPECT_EQ(marker.chips().size(), 7u) << "layers are reused, not remade";
    // A reused layer must take the new value as its game tag, or it would still count as a 2000
    // chip.
    EXPECT_EQ(marker.chips()[0]->gameTag(), 5);
    EXPECT_EQ(marker.chips()[0]->position(), (platform::Point{884, 710}));
    // The hidden spot lies 100 points above the base passed in: 710 - 100 = 610.
    for (std::size_t i = 1; i < 7; ++i)
        EXPECT_EQ(marker.chips()[i]->position(), (platform::Point{985, 610}));

    // More than eight chips: the eight largest show.
    marker.show(table, 2222222, 884, 710, hiddenBase, 64);
    // Seven layers existed, so one more is made to reach the limit of eight.
    ASSERT_EQ(marker.chips().size(), 8u);
    EXPECT_EQ(marker.chips()[7]->gameTag(), 100) << "1m 1m 100k 100k 10k 10k 2000 100, of 12 chips";

    // Hiding sets the amount to 0 but keeps the layers for the next show; drop is the call that
    // takes them out of the table, leaving just the felt.
    marker.hide(hiddenBase);
    EXPECT_EQ(marker.amount(), 0);
    for (const auto& chip : marker.chips()) {
        EXPECT_EQ(chip->position(), (platform::Point{985, 610}));
        EXPECT_EQ(chip->superlayer(), table.get()) << "hidden chips stay in the table";
    }
    marker.drop();
    EXPECT_TRUE(marker.chips().empty());
    EXPECT_EQ(table->sublayers().size(), 1u);
}

// The size is worked out from the current device profile at the time of the call, so a marker's
// caller has to ask again after the profile changes.
TEST_F(TablePiecesTest, MarkerChipSizeFollowsTheDevice) {
    EXPECT_EQ(ChipMarker::chipSizeForDevice(), 128);
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    EXPECT_EQ(ChipMarker::chipSizeForDevice(), 64);
}

// ---- Speech bubble, banner and pot --------------------------------------------------------------------

TEST_F(TablePiecesTest, TextLayersArePlacedTaggedAndLetTouchesThrough) {
    auto table = platform::Layer::make();
    table->setFrame({0, 0, 1024, 768});
    auto below = platform::Layer::make();
    // Covers the whole table, so a hit test that passes through a text layer has to end here.
    below->setFrame({0, 0, 1024, 768});
    table->addSublayer(below);
    auto pot = PotCode::bannerCodeInSuperLayer(table, "$120", {10, 10, 400, 56}, {512, 304});
    auto banner = BannerCode::bannerCodeInSuperLayer(table, "Flush", {0, 0, 480, 56}, {512, 228});
    auto bubble = SpeechBubble::speechBubbleInSuperLayer(table, "Hello", {0, 0, 225, 104}, {200, 200});
    // The three layers have different types; casting to their common base lets one loop check
    // them. The shared pointers above keep ownership.
    for (MenuBit* layer : {static_cast<MenuBit*>(pot.get()), static_cast<MenuBit*>(banner.get()),
                           static_cast<MenuBit*>(bubble.get())}) {
        EXPECT_EQ(layer->superlayer(), table.get());
        EXPECT_EQ(layer->tag(), 11);
        EXPECT_DOUBLE_EQ(layer->contentsScale(), platform::DeviceProfile::tablet().scale);
        EXPECT_TRUE(layer->needsDisplay());
    }
    // The size comes from the frame, but its origin of (10, 10) is overridden by the separate
    // position.
    EXPECT_EQ(pot->bounds().size, (platform::Size{400, 56}));
    EXPECT_EQ(pot->position(), (platform::Point{512, 304})) << "centred on the position";
    EXPECT_EQ(table->sublayers().back(), bubble) << "added on top";
    EXPECT_EQ(table->hitTest({512, 304}), below) << "the pot lets touches through";
    EXPECT_EQ(table->hitTest({512, 228}), below);
    EXPECT_EQ(table->hitTest({200, 200}), below);
}

TEST_F(TablePiecesTest, BubbleShowsNothingUntilItHasARealText) {
    // A null parent is allowed and gives a bubble that stands alone, which is enough for drawing
    // it.
    auto bubble = SpeechBubble::speechBubbleInSuperLayer(nullptr, "Hello", {0, 0, 225, 104}, {112.5, 52});
    // A red background would show up as opaque pixels if the hidden bubble painted it.
    bubble->setBackgroundColor(platform::Color::rgba(1, 0, 0, 1));
    EXPECT_EQ(opaquePixels(layerPicture(*bubble)), 0) << "the placeholder draws nothing at all";

    // Clears the display flag first, so that the next check proves setChat sets it again.
    bubble->displayIfNeeded();
    EXPECT_FALSE(bubble->needsDisplay());
    bubble->setChat("Check");
    EXPECT_TRUE(bubble->needsDisplay());
    EXPECT_EQ(bubble->text(), "Check");
    const platform::Image drawn = layerPicture(*bubble);
    // The expected artwork has no red in it, so a match also shows that the background colour
    // stays out of the drawing.
    const platform::Image expected = artworkPicture(225, 104, [] {
        StyleKitMenu::drawSpeechbubbleWithFrame({0, 0, 225, 104}, StyleKitResizingBehavior::AspectFit,
                                                "Check");
    });
    EXPECT_GT(opaquePixels(drawn), 1000);
    EXPECT_EQ(differingPixels(drawn, expected), 0);
}

TEST_F(TablePiecesTest, BannerAndPotDrawTheirArtworkAndThePotWaitsForItsRedraw) {
    auto banner = BannerCode::bannerCodeInSuperLayer(nullptr, "Two Pairs", {0, 0, 480, 56}, {240, 28});
    EXPECT_EQ(differingPixels(layerPicture(*banner),
                              artworkPicture(480, 56,
                                             [] {
                                                 StyleKitMenu::drawGameBannerWithFrame(
                                                     {0, 0, 480, 56}, StyleKitResizingBehavior::AspectFit,
                                                     "Two Pairs");
                                             })),
              0);

    // Created through the pot's second factory function, while the placement test above uses the
    // first; both give a PotCode.
    auto pot = PotCode::potCodeInSuperLayer(nullptr, "$1,000", {0, 0, 400, 56}, {200, 28});
    // Clears the flag left by creation; otherwise the check that setPot does not ask for a redraw
    // would mean nothing. Whoever sets a new pot has to mark the layer for display.
    pot->displayIfNeeded();
    pot->setPot("$2,500");
    EXPECT_FALSE(pot->needsDisplay()) << "setPot alone does not redraw";
    EXPECT_EQ(pot->text(), "$2,500");
    // Drawing directly picks up the new text, so the old amount stays on screen just until the
    // next redraw.
    const platform::Image drawn = layerPicture(*pot);
    EXPECT_GT(opaquePixels(drawn), 1000);
    EXPECT_EQ(differingPixels(drawn, artworkPicture(400, 56,
                                                    [] {
                                                        StyleKitMenu::drawPotBannerWithFrame(
                                                            {0, 0, 400, 56},
                                                            StyleKitResizingBehavior::AspectFit, "$2,500");
                                                    })),
              0);
    // The copy comes back as a base type, so the cast checks that it is still a pot; its text must
    // be the changed one.
    auto copy = std::dynamic_pointer_cast<PotCode>(pot->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), "$2,500");
}

// ---- Player cells -------------------------------------------------------------------------------------

UserInfo recordOf(const std::string& name, const std::string& money, bool ai) {
    UserInfo info;
    info.info = {{"udid", ai ? "AI:3" : "localPlayer"}, {"fbname", name}, {"money", money}, {"fame", "12"}};
    info.isAI = ai;
    return info;
}

// Pins the state of a cell before it has a record. Result and dealer mark already have picture
// names but are hidden by an opacity of 0.
TEST_F(TablePiecesTest, NewCellStartsReady) {
    auto cell = PlayerCell::make();
    EXPECT_EQ(cell->name(), "Player");
    EXPECT_EQ(cell->status(), "Ready!");
    EXPECT_EQ(cell->scale(), 1.0);
    EXPECT_FALSE(cell->scaled());
    EXPECT_EQ(cell->backBoardOpacity(), 1);
    EXPECT_EQ(cell->resultsOpacity(), 0);
    EXPECT_EQ(cell->blindsOpacity(), 0);
    EXPECT_EQ(cell->yellowMoney(), SharedYellowColor());
    EXPECT_EQ(cell->backBoardName(), "ip_woodback.png");
    EXPECT_EQ(cell->resultImageName(), "ip_greengame.png");
    EXPECT_EQ(cell->blindsImageName(), "ip_d.png");
    EXPECT_FALSE(cell->containsPoint({10, 10}));
}

TEST_F(TablePiecesTest, CellShowsARecord) {
    auto cell = PlayerCell::make();
    // Five billion does not fit in 32 bits, so a narrower number anywhere on the way would change
    // the text.
    cell->setInfo(recordOf("Ada", "5000000000", true));
    EXPECT_EQ(cell->name(), "Ada");
    EXPECT_EQ(cell->money(), "$5.00B") << "money is 64-bit, in the poker side's money text";
    EXPECT_EQ(cell->yellowMoney(), SharedYellowColor());
    EXPECT_EQ(cell->backBoardName(), "ip_circuit.png");
    EXPECT_EQ(cell->status(), "Ready!");
    EXPECT_EQ(cell->getInfo().at("udid"), "AI:3");

    // Money of 0 without a buy-in reads as bust. The same cell also has to drop the computer
    // player's board picture from the record before.
    cell->setInfo(recordOf("Bo", "0", false));
    EXPECT_EQ(cell->status(), "BUST!!");
    EXPECT_EQ(cell->backBoardName(), "ip_woodback.png");

    UserInfo seated = recordOf("Cy", "900", false);
    seated.useBuyIn = true;
    seated.buyIn = 400;
    // On a buy-in the cell shows the 400 at the table, in green, and keeps the remaining 900 - 400
    // = 500 as the results text. That text is prepared but stays hidden.
    cell->setInfo(seated);
    EXPECT_EQ(cell->money(), "$400");
    EXPECT_EQ(cell->yellowMoney(), SharedGreenColor());
    EXPECT_EQ(cell->resultsMoney(), "$500");
    EXPECT_EQ(cell->resultsOpacity(), 0);
    EXPECT_EQ(cell->status(), "Ready!") << "a seat on a buy-in is not bust";

    cell->invalidate();
    EXPECT_TRUE(cell->getInfo().empty());
}

TEST_F(TablePiecesTest, FoldDimsAndShrinksOnATabletOnly) {
    auto cell = PlayerCell::make();
    // Counts are compared with this start value, since building a cell may already have caused
    // redraws.
    const int before = cell->redrawCount();
    cell->setStatusText("Ready!");
    EXPECT_EQ(cell->redrawCount(), before) << "the status already shown does not redraw";

    cell->setStatusText("Fold");
    // Opacity, size and colour change together but cost a single redraw.
    EXPECT_EQ(cell->redrawCount(), before + 1);
    EXPECT_EQ(cell->backBoardOpacity(), 0.5);
    EXPECT_EQ(cell->scale(), 0.75);
    EXPECT_TRUE(cell->scaled());
    EXPECT_EQ(cell->yellowMoney(), SharedSlotColor());

    cell->setStatusText("Ready!");
    // Leaving the folded state restores the opacity at once but not the size, so the two must not
    // be treated as one setting.
    EXPECT_EQ(cell->backBoardOpacity(), 1);
    EXPECT_EQ(cell->scale(), 0.75) << "only a new avatar restores the size";
    // An empty image is enough to bring back the full size.
    cell->setAvatarCGImage(platform::Image());
    EXPECT_EQ(cell->scale(), 1.0);
    EXPECT_FALSE(cell->scaled());

    // The profile is switched before the cell is made. "BROKE" dims a cell as "Fold" does, but on
    // a phone the size stays at 1.
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    auto phoneCell = PlayerCell::make();
    phoneCell->setStatusText("BROKE");
    EXPECT_EQ(phoneCell->backBoardOpacity(), 0.5);
    EXPECT_EQ(phoneCell->scale(), 1.0);
    EXPECT_FALSE(phoneCell->scaled());
}

// Zero counts as a green result without a sign, a loss is red with a minus in front of the dollar
// sign, and a win gets a plus. Large amounts are shortened to M or B.
TEST_F(TablePiecesTest, ResultsAndMarks) {
    auto cell = PlayerCell::make();
    struct Row {
        std::int64_t amount;
        const char* picture;
        const char* text;
    };
    for (const Row& row :
         {Row{0, "ip_greengame.png", "$0"}, Row{-50, "ip_redgame.png", "-$50"},
          Row{1234, "ip_greengame.png", "+$1,234"}, Row{200'000'000, "ip_greengame.png", "+$200M"},
          Row{6'000'000'000, "ip_greengame.png", "+$6.00B"}}) {
        cell->showGameUpdateWith(row.amount);
        EXPECT_EQ(cell->resultImageName(), row.picture) << row.amount;
        EXPECT_EQ(cell->resultsMoney(), row.text) << row.amount;
        EXPECT_EQ(cell->resultsOpacity(), 1);
    }
    // Hiding changes the opacity; the next update makes the result visible again.
    cell->hideGameUpdate(true);
    EXPECT_EQ(cell->resultsOpacity(), 0);

    // The formatter is shared by all cells and returns the bare amount; the cell puts the plus in
    // front, giving +<7>.
    PlayerCell::setCashFormatter([](std::int64_t v) { return "<" + std::to_string(v) + ">"; });
    cell->showGameUpdateWith(7);
    EXPECT_EQ(cell->resultsMoney(), "+<7>") << "the board's formatter is used";

    // State 0 comes last on purpose of the check that follows: after hiding with -1 the picture
    // must still be the dealer mark set here.
    for (const auto& [state, picture, opacity] :
         {std::tuple{1, "ip_b.png", 1.0}, std::tuple{2, "ip_s.png", 1.0}, std::tuple{0, "ip_d.png", 1.0}}) {
        cell->setDealerState(state);
        EXPECT_EQ(cell->blindsImageName(), picture);
        EXPECT_EQ(cell->blindsOpacity(), opacity);
    }
    cell->setDealerState(-1);
    EXPECT_EQ(cell->blindsOpacity(), 0);
    EXPECT_EQ(cell->blindsImageName(), "ip_d.png") << "hiding keeps the last mark";
}

TEST_F(TablePiecesTest, CountdownTicksAndLevelCurve) {
    auto cell = PlayerCell::make();
    std::vector<int> heard;
    cell->setTimerOverHandler([&](int left) { heard.push_back(left); });
    cell->setTimerTo(12);
    EXPECT_EQ(cell->borderPulse(), 8);
    EXPECT_EQ(cell->pulseAtLeast(), 2);
    // From 12, the second tick reaches 10, the seventh reaches 5 and the twelfth reaches 0, each
    // reported once. The thirteenth goes below zero and wraps to 99 without a report.
    for (int i = 0; i < 13; ++i)
        cell->secondTimer();
    EXPECT_EQ(heard, (std::vector<int>{10, 5, 0}));
    EXPECT_EQ(cell->seconds(), 99) << "below zero the countdown wraps to 99";
    cell->hideTimer();
    EXPECT_EQ(cell->borderPulse(), 0);

    // Fixed points of the level curve; between levels 30 and 31 it rises by 3,470.
    EXPECT_EQ(PlayerCell::xpForLevel(30), 48600);
    EXPECT_EQ(PlayerCell::xpForLevel(31), 52070);
    EXPECT_EQ(PlayerCell::xpForLevel(1), 440);
}

TEST_F(TablePiecesTest, DefaultAvatarIsNeverScaled) {
    // A blank picture of 64 x 64 points, so 128 pixels wide; just the width matters here.
    const platform::Image avatar = artworkPicture(64, 64, [] {});
    PlayerCell::setDefaultAvatar(avatar);
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    auto cell = PlayerCell::make();
    // This record has no picture of its own, so the cell falls back to the default avatar and must
    // use it at full width even on a phone.
    cell->setInfo(recordOf("Di", "10", false));
    EXPECT_EQ(cell->playerAvatar().pixelWidth(), avatar.pixelWidth());
    UserInfo withPicture = recordOf("Di", "10", false);
    withPicture.setAvatar(artworkPicture(64, 64, [] {}));
    cell->setInfo(withPicture);
    EXPECT_LT(cell->playerAvatar().pixelWidth(), withPicture.avatar().pixelWidth())
        << "a record's own picture shrinks on a phone";
}

// Builds the drawing input from the cell's getters, by value, so a later change to the cell does
// not alter it. A match therefore proves that the cell hands its state to the right artwork
// function, not that the state itself is right; the tests above cover that.
StyleKitMenu::PlayerCell artworkOf(const PlayerCell& cell) {
    StyleKitMenu::PlayerCell a;
    a.yellowMoneyColor = cell.yellowMoney();
    a.avatar = cell.playerAvatar();
    a.blindsOpacity = cell.blindsOpacity();
    a.name = cell.name();
    a.status = cell.status();
    a.yellowMoney = cell.money();
    a.resultsMoney = cell.resultsMoney();
    a.resultsOpacity = cell.resultsOpacity();
    a.boardOpacity = cell.backBoardOpacity();
    a.frameScale = cell.scale();
    return a;
}

TEST_F(TablePiecesTest, CellDrawsTheTabletOrPhoneArtwork) {
    auto cell = PlayerCell::make();
    cell->setBounds({0, 0, 379, 229});
    cell->setInfo(recordOf("Eve", "2500", true));
    cell->setDealerState(PlayerCell::kBigBlind);
    const platform::Image normal = layerPicture(*cell);
    // Makes sure something was drawn before two pictures are compared for equality.
    EXPECT_GT(opaquePixels(normal), 5000);
    const StyleKitMenu::PlayerCell expected = artworkOf(*cell);
    EXPECT_EQ(differingPixels(normal, artworkPicture(379, 229,
                                                     [&] {
                                                         StyleKitMenu::drawPlayerCellWithFrame(
                                                             {0, 0, 379, 229},
                                                             StyleKitResizingBehavior::AspectFit, expected);
                                                     })),
              0);

    cell->setStatusText("Fold");
    const platform::Image folded = layerPicture(*cell);
    EXPECT_GT(differingPixels(normal, folded), 1000) << "a folded seat looks different";
    // Taken again after the fold, since the earlier copy still has full size and opacity.
    const StyleKitMenu::PlayerCell foldedArt = artworkOf(*cell);
    EXPECT_EQ(foldedArt.frameScale, 0.75);
    EXPECT_EQ(differingPixels(folded, artworkPicture(379, 229,
                                                     [&] {
                                                         StyleKitMenu::drawPlayerCellWithFrame(
                                                             {0, 0, 379, 229},
                                                             StyleKitResizingBehavior::AspectFit, foldedArt);
                                                     })),
              0);

    // Switched before the second cell is made. With the same record, the cell must now use the
    // phone artwork, drawn here at 190 x 142 points.
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    auto phone = PlayerCell::make();
    phone->setBounds({0, 0, 190, 142});
    phone->setInfo(recordOf("Eve", "2500", true));
    const StyleKitMenu::PlayerCell phoneArt = artworkOf(*phone);
    EXPECT_EQ(differingPixels(layerPicture(*phone),
                              artworkPicture(190, 142,
                                             [&] {
                                                 StyleKitMenu::drawPlayerCellPhoneWithFrame(
                                                     {0, 0, 190, 142}, StyleKitResizingBehavior::AspectFit,
                                                     phoneArt);
                                             })),
              0);
}

}  // namespace
