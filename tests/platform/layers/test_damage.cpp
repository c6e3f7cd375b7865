// Damage tracking: a retained picture redrawn only where the tree changed stays equal, pixel for
// pixel (up to rounding), to the whole tree composited afresh; a tree that did not change damages nothing.
#include <cstring>
#include <functional>

#include "LayerTestSupport.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/DamageTracker.h"
#include "platform/layers/ShapeLayer.h"

namespace layertest {
namespace {

using platform::Color;
using platform::PixelRect;
using platform::Rect;

bool closeTo(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 8 || d < -8)
            return false;
    }
    return true;
}

class DamageTest : public LayerTest {
  protected:
    static constexpr double kScale = 2;
    const platform::Size size{160, 120};
    const Color background{0, 0, 0, 1};
    std::shared_ptr<platform::Layer> root = platform::Layer::make();
    std::shared_ptr<platform::Layer> card, child, other;
    std::shared_ptr<platform::ShapeLayer> shape;
    platform::RetainedCompositor screen;

    DamageTest() {
        platform::TransactionScope quiet(true);
        root->setFrame({0, 0, 160, 120});
        root->setBackgroundColor(Color{0, 0.3, 0, 1});
        card = layerIn(root, {10, 10, 40, 60});
        card->setBackgroundColor(Color{1, 1, 1, 1});
        card->setCornerRadius(4);
        child = layerIn(card, {5, 5, 10, 10});
        child->setBackgroundColor(Color{1, 0, 0, 1});
        other = layerIn(root, {90, 40, 50, 50});
        other->setBackgroundColor(Color{0, 0, 1, 0.5});
        shape = platform::ShapeLayer::make();
        shape->setFrame({60, 80, 20, 20});
        shape->setPath(platform::Path::ellipse({0, 0, 20, 20}));
        root->addSublayer(shape);
    }

    std::vector<PixelRect> update() { return screen.update(*root, size, kScale, loop().now(), background); }

    // The retained bitmap against a fresh composite of the same tree at the same time. Cairo rounds
    // an antialiased edge (inside a group with opacity) a few steps differently when a clip cuts
    // across it, so each channel may differ by 8; a missed damage leaves whole shapes behind.
    ::testing::AssertionResult matchesFreshComposite() {
        platform::Image fresh =
            platform::Compositor::renderImage(*root, size, kScale, loop().now(), background);
        const int w = screen.pixelWidth(), h = screen.pixelHeight();
        if (fresh.pixelWidth() != w || fresh.pixelHeight() != h)
            return ::testing::AssertionFailure() << "sizes differ";
        for (int y = 0; y < h; ++y) {
            const uint32_t* a = screen.pixels() + static_cast<size_t>(y) * screen.stride() / 4;
            const uint32_t* b = fresh.data() + static_cast<size_t>(y) * fresh.stride() / 4;
            for (int x = 0; x < w; ++x)
                if (!closeTo(a[x], b[x]))
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                         << a[x] << ", afresh " << b[x];
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(DamageTest, FirstLookDamagesAllAndAStillTreeNothing) {
    auto first = update();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].width, 320);
    EXPECT_EQ(first[0].height, 240);
    EXPECT_TRUE(matchesFreshComposite());
    EXPECT_TRUE(update().empty());
    loop().advance(5);
    EXPECT_TRUE(update().empty()) << "time alone changed the picture";
}

TEST_F(DamageTest, AMoveDamagesTheOldAndNewPlaceOnly) {
    update();
    {
        platform::TransactionScope quiet(true);
        other->setPosition({other->position().x + 4, other->position().y});
    }
    auto damage = update();
    ASSERT_FALSE(damage.empty());
    for (const auto& r : damage) {
        // other spans x 90..144 after the move: 180..288 pixels, with a 2-pixel margin.
        EXPECT_GE(r.x, 176);
        EXPECT_LE(r.x + r.width, 292);
    }
    EXPECT_TRUE(matchesFreshComposite());
}

TEST_F(DamageTest, EveryKindOfChangeLeavesThePictureAsAFreshComposite) {
    update();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"colour",
         [&] {
             child->setBackgroundColor(Color{0, 1, 1, 1});
         }},
        {"parent moved",
         [&] {
             card->setPosition({60, 50});
         }},
        {"group opacity", [&] { card->setOpacity(0.5); }},
        {"hidden", [&] { other->setHidden(true); }},
        {"shown again", [&] { other->setHidden(false); }},
        {"removed", [&] { child->removeFromSuperlayer(); }},
        {"added", [&] { card->addSublayer(child); }},
        {"raised", [&] { root->insertSublayer(other, 0); }},
        {"z order", [&] { other->setZPosition(5); }},
        {"transform", [&] { card->setTransform(platform::Transform3D::rotation(0.3, 0, 0, 1)); }},
        {"clipped",
         [&] {
             card->setMasksToBounds(true);
             child->setPosition({38, 2});
         }},
        {"contents",
         [&] {
             // As many pixels as it shows at: drawn 1:1, never rescaled.
             auto ctx = platform::GraphicsContext::createBitmap(100, 100, 1);
             ctx->setFillColor(Color{1, 1, 0, 1});
             ctx->fillRect({0, 0, 50, 100});
             other->setContents(ctx->makeImage());
         }},
        {"path",
         [&] {
             shape->setPath(platform::Path::rect({-5, -5, 40, 10}));
         }},
        {"stroke",
         [&] {
             shape->setStrokeColor(Color{1, 1, 1, 1});
             shape->setLineWidth(6);
         }},
        {"resized root",
         [&] {
             root->setBounds({0, 0, 150, 110});
         }},
    };
    for (const auto& c : cases) {
        {
            platform::TransactionScope quiet(true);
            c.change();
        }
        EXPECT_FALSE(update().empty()) << c.what << " damaged nothing";
        EXPECT_TRUE(matchesFreshComposite()) << "after " << c.what;
        EXPECT_TRUE(update().empty()) << c.what << " damaged again with no change";
    }
}

TEST_F(DamageTest, AnAnimationDamagesEachFrameUntilItEnds) {
    update();
    auto fly = platform::BasicAnimation::make("position");
    fly->setFromValue(other->position());
    fly->setToValue(platform::Point{20, 100});
    fly->setDuration(0.25);
    other->addAnimation(*fly, "fly");
    int damaged = 0;
    for (int i = 0; i < 30; ++i) {
        loop().advance(1.0 / 60);
        damaged += update().empty() ? 0 : 1;
        ASSERT_TRUE(matchesFreshComposite()) << "frame " << i;
    }
    EXPECT_GE(damaged, 10);
    loop().advance(1);
    update();
    EXPECT_TRUE(update().empty());
    EXPECT_FALSE(screen.isAnimating()) << "an ended animation still asks for frames";
}

// A window sleeps between frames unless the picture may change with time alone: any animation in
// the tree counts, one that starts from nothing (a fade-in at opacity 0) included.
TEST_F(DamageTest, AnimatingWhileAnAnimationRunsEvenFromNothing) {
    update();
    EXPECT_FALSE(screen.isAnimating());
    {
        platform::TransactionScope quiet(true);
        other->setOpacity(0);
    }
    auto fade = platform::BasicAnimation::make("opacity");
    fade->setFromValue(0.0);
    fade->setToValue(0.0);
    fade->setDuration(0.5);
    other->addAnimation(*fade, "fade");
    update();
    EXPECT_TRUE(screen.isAnimating()) << "a layer at opacity 0 with an animation";
    loop().advance(1);
    update();
    EXPECT_FALSE(screen.isAnimating());
}

}  // namespace
}  // namespace layertest
