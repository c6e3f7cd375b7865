// Damage tracking: a retained picture redrawn only where the tree changed stays equal, pixel for
// pixel, to the whole tree composited afresh; a tree that did not change damages nothing.
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "LayerTestSupport.h"
#include "platform/foundation/Sanitizers.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/DamageTracker.h"
#include "platform/layers/LayerWalk.h"
#include "platform/layers/ShapeLayer.h"

#ifdef VELMORA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace layertest {
namespace {

using platform::Color;
using platform::PixelRect;
using platform::Rect;

bool closeTo(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

// A picture of w x h pixels: a colour on the left half, another on the right, a diagonal line.
platform::Image picture(int w, int h, Color left, Color right) {
    auto ctx = platform::GraphicsContext::createBitmap(w, h, 1);
    ctx->setFillColor(left);
    ctx->fillRect({0, 0, w / 2.0, static_cast<double>(h)});
    ctx->setFillColor(right);
    ctx->fillRect({w / 2.0, 0, w / 2.0, static_cast<double>(h)});
    ctx->setStrokeColor(Color{0, 0, 0, 1});
    platform::Path line;
    line.moveTo({0, 0});
    line.addLineTo({static_cast<double>(w), static_cast<double>(h)});
    ctx->strokePath(line, platform::LineStyle{});
    return ctx->makeImage();
}

class DamageTest : public LayerTest {
  protected:
    static constexpr double kScale = 2;
    // Channel steps an antialiased edge may differ by where a damaged rectangle's edge crosses it.
    static constexpr int kClipRounding = 8;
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

    ~DamageTest() override { platform::Compositor::forget(); }

    std::vector<PixelRect> update() { return screen.update(*root, size, kScale, loop().now(), background); }

    // The whole tree composited at this time into a new bitmap over `back`.
    platform::Image freshComposite(Color back) {
        auto ctx = platform::GraphicsContext::createBitmap(static_cast<int>(std::ceil(size.width * kScale)),
                                                           static_cast<int>(std::ceil(size.height * kScale)),
                                                           kScale);
        ctx->setFillColor(back);
        ctx->fillRect({0, 0, size.width, size.height});
        platform::Compositor::render(*root, *ctx, loop().now());
        return ctx->takeImage();
    }

    // Pixels against a fresh composite of the same tree at the same time: equal, pixel for pixel,
    // where no antialiased edge crosses a damaged rectangle's edge. Where one does, Cairo
    // rasterises it a little differently under the clip (the clip's edge limits the polygon): a
    // rotated fill shows channels a few steps apart there, the `tolerance`; a missed damage leaves
    // whole shapes behind.
    ::testing::AssertionResult matchFreshComposite(const uint32_t* pixels, int stride, int w, int h,
                                                   Color back, int tolerance) {
        platform::Image fresh = freshComposite(back);
        if (fresh.pixelWidth() != w || fresh.pixelHeight() != h)
            return ::testing::AssertionFailure() << "sizes differ";
        for (int y = 0; y < h; ++y) {
            const uint32_t* a = pixels + static_cast<size_t>(y) * stride / 4;
            const uint32_t* b = fresh.data() + static_cast<size_t>(y) * fresh.stride() / 4;
            for (int x = 0; x < w; ++x)
                if (!closeTo(a[x], b[x], tolerance))
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                         << a[x] << ", afresh " << b[x];
        }
        return ::testing::AssertionSuccess();
    }
    // The retained bitmap.
    ::testing::AssertionResult matchesFreshComposite(std::optional<Color> with = std::nullopt,
                                                     int tolerance = 0) {
        return matchFreshComposite(screen.pixels(), screen.stride(), screen.pixelWidth(),
                                   screen.pixelHeight(), with.value_or(background), tolerance);
    }
    // A picture made by Compositor::renderImage over `back`.
    ::testing::AssertionResult pictureMatchesFreshComposite(const platform::Image& picture, Color back,
                                                            int tolerance = 0) {
        if (!picture)
            return ::testing::AssertionFailure() << "no picture";
        return matchFreshComposite(picture.data(), picture.stride(), picture.pixelWidth(),
                                   picture.pixelHeight(), back, tolerance);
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
        // other spans x 90..144 after the move: 180..288 pixels, with a 2-pixel margin, on whole
        // groups of four columns.
        EXPECT_GE(r.x, 176);
        EXPECT_LE(r.x + r.width, 292);
        EXPECT_EQ(r.x % 4, 0);
        EXPECT_EQ(r.width % 4, 0);
    }
    EXPECT_TRUE(matchesFreshComposite());
}

// The picture kept in the caller's memory (the window's image, the picture placed in it between
// bars) is the picture the compositor keeps in its own: drawn where it changed while the same
// memory comes again, whole on other memory or none (what that memory held never read: it is
// filled with a pattern first), and nothing written beside it. Taken out of that memory, it goes on
// in its own where it changed (the memory overwritten at once).
TEST_F(DamageTest, APictureKeptInTheCallersMemoryIsTheOneItKeepsInItsOwn) {
    constexpr int kW = 320, kH = 240, kBar = 8;  // the picture's pixels, the bar each side
    constexpr int kStride = (kW + 2 * kBar) * 4;
    constexpr uint32_t kPattern = 0xDEADBEEF;
    std::vector<uint32_t> a(static_cast<size_t>(kStride / 4) * kH), b(a.size());
    auto target = [&](std::vector<uint32_t>& memory) {
        std::fill(memory.begin(), memory.end(), kPattern);
        return platform::PixelTarget{memory.data() + kBar, kStride};
    };
    auto moveCard = [&] {
        platform::TransactionScope quiet(true);
        card->setPosition({card->position().x + 3, card->position().y + 1});
    };
    enum class Damage { Whole, Part, None };
    struct Step {
        const char* what;
        std::vector<uint32_t>* memory;  // null: the compositor's own
        bool fresh;                     // the memory given anew (filled with the pattern first)
        bool move;
        Damage damage;
        std::vector<uint32_t>* takenOut = nullptr;  // the picture taken out of it first
    };
    const Step steps[] = {
        {"the first picture, into memory", &a, true, false, Damage::Whole},
        {"a card moved, the same memory", &a, false, true, Damage::Part},
        {"nothing changed, the same memory", &a, false, false, Damage::None},
        {"a card moved, the memory moved", &b, true, true, Damage::Whole},
        {"nothing changed, taken out of the memory", nullptr, false, false, Damage::None, &b},
        {"a card moved, its own memory", nullptr, false, true, Damage::Part},
        {"nothing changed, memory given again", &a, true, false, Damage::Whole},
        {"nothing changed, no memory given", nullptr, false, false, Damage::Whole},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.takenOut) {
            EXPECT_TRUE(screen.keepInOwnMemory());
            target(*step.takenOut);
        }
        if (step.move)
            moveCard();
        platform::PixelTarget into;
        if (step.memory)
            into = step.fresh ? target(*step.memory)
                              : platform::PixelTarget{step.memory->data() + kBar, kStride};
        const auto damage =
            screen.update(*root, size, kScale, loop().now(), background, step.memory ? &into : nullptr);
        switch (step.damage) {
            case Damage::Whole:
                ASSERT_EQ(damage.size(), 1u);
                EXPECT_EQ(damage[0].width * damage[0].height, kW * kH);
                break;
            case Damage::Part:
                ASSERT_FALSE(damage.empty());
                EXPECT_LT(damage[0].width * damage[0].height, kW * kH);
                break;
            case Damage::None:
                EXPECT_TRUE(damage.empty());
                break;
        }
        EXPECT_EQ(screen.keptInCallersMemory(), step.memory != nullptr);
        if (!step.memory)
            EXPECT_FALSE(screen.keepInOwnMemory()) << "taken out of no memory";
        if (step.memory) {
            EXPECT_EQ(screen.pixels(), into.pixels);
            EXPECT_EQ(screen.stride(), kStride);
            for (int y = 0; y < kH; ++y)
                for (int x : {0, kBar - 1, kBar + kW, 2 * kBar + kW - 1})
                    ASSERT_EQ((*step.memory)[static_cast<size_t>(y) * kStride / 4 + x], kPattern)
                        << "written beside the picture at (" << x << ", " << y << ")";
        }
        EXPECT_TRUE(matchesFreshComposite());
    }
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
        {"sublayer moved outside its parent",
         [&] {
             child->setPosition({60, 20});
         }},
        {"group opacity of a parent with a sublayer outside it", [&] { card->setOpacity(0.8); }},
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
        EXPECT_TRUE(matchesFreshComposite(std::nullopt, kClipRounding)) << "after " << c.what;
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
        ASSERT_TRUE(matchesFreshComposite(std::nullopt, kClipRounding)) << "frame " << i;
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

// Changes the drawing sees that a signature must see too; each case adds its layer, is seen once,
// changes, and must leave the picture as a fresh composite.
TEST_F(DamageTest, ChangesOnlyTheDrawingReadsAreSeen) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<platform::Layer>()> make;
        std::function<void(platform::Layer&)> change;
    };
    auto stroked = [](const Rect& frame, platform::Path path, double width) {
        auto s = platform::ShapeLayer::make();
        s->setFrame(frame);
        s->setFillColor(std::nullopt);
        s->setStrokeColor(Color{1, 1, 1, 1});
        s->setLineWidth(width);
        s->setPath(std::move(path));
        return s;
    };
    const Case cases[] = {
        {"a mask's hidden flag",
         [&] {
             auto l = platform::Layer::make();
             l->setFrame({20, 20, 60, 40});
             l->setBackgroundColor(Color{1, 0, 0, 1});
             auto mask = platform::Layer::make();
             mask->setFrame({0, 0, 30, 40});
             l->setMask(mask);
             return l;
         },
         [](platform::Layer& l) { l.mask()->setHidden(true); }},
        {"a shape's dashes alone",
         [&] {
             return stroked({10, 10, 100, 60}, platform::Path::rect({5, 5, 80, 40}), 3);
         },
         [](platform::Layer& l) {
             auto& shape = static_cast<platform::ShapeLayer&>(l);
             platform::Path dashed = shape.path();
             dashed.setLineDash({6, 4}, 0);
             shape.setPath(dashed);
         }},
        {"a shape's join alone",
         [&] {
             platform::Path v;
             v.moveTo({0, 0});
             v.addLineTo({60, 7});
             v.addLineTo({0, 14});
             return stroked({30, 50, 10, 10}, v, 4);
         },
         [](platform::Layer& l) {
             auto& shape = static_cast<platform::ShapeLayer&>(l);
             platform::Path beveled = shape.path();
             beveled.setLineJoin(platform::LineJoin::Bevel);
             shape.setPath(beveled);
         }},
        {"a gravity alone",
         [&] {
             auto l = platform::Layer::make();
             l->setFrame({20, 20, 60, 40});
             l->setContents(picture(30, 10, Color{1, 1, 0, 1}, Color{0, 0, 1, 1}));
             return l;
         },
         [](platform::Layer& l) { l.setContentsGravity("resizeAspect"); }},
        {"the contents scale alone, a picture at its own size",
         [&] {
             auto l = platform::Layer::make();
             l->setFrame({20, 20, 60, 40});
             l->setContents(picture(30, 10, Color{1, 1, 0, 1}, Color{0, 0, 1, 1}));
             l->setContentsGravity("topLeft");
             return l;
         },
         [](platform::Layer& l) { l.setContentsScale(0.5); }},
        // The miter reaches 8.6 half widths past the corner, beyond twice the width.
        {"a sharp miter moved",
         [&] {
             platform::Path v;
             v.moveTo({0, 0});
             v.addLineTo({60, 7});
             v.addLineTo({0, 14});
             return stroked({30, 50, 10, 10}, v, 4);
         },
         [](platform::Layer& l) {
             l.setPosition({l.position().x, l.position().y + 20});
         }},
    };
    for (const auto& c : cases) {
        std::shared_ptr<platform::Layer> layer;
        {
            platform::TransactionScope quiet(true);
            layer = c.make();
            root->addSublayer(layer);
        }
        // Each case starts from a whole redraw, whatever the one before left.
        screen.invalidate();
        update();
        ASSERT_TRUE(matchesFreshComposite()) << c.what << ", before the change";
        {
            platform::TransactionScope quiet(true);
            c.change(*layer);
        }
        update();
        EXPECT_TRUE(matchesFreshComposite()) << c.what;
        {
            platform::TransactionScope quiet(true);
            layer->removeFromSuperlayer();
        }
        update();
    }
}

// The background passed to update shows where the tree leaves the picture clear.
TEST_F(DamageTest, ANewBackgroundRedrawsWhereItShows) {
    {
        platform::TransactionScope quiet(true);
        root->setBackgroundColor(std::nullopt);
    }
    update();
    const Color blue{0, 0, 1, 1};
    EXPECT_FALSE(screen.update(*root, size, kScale, loop().now(), blue).empty());
    platform::Image fresh = freshComposite(blue);
    EXPECT_EQ(screen.pixels()[0], fresh.data()[0]) << "the corner shows the old background";
}

// Contents are known by a generation, not by where the picture lies in memory: a picture made after
// the shown one was released may get its address (the allocator reuses it at once outside the
// sanitizer builds), and must still be drawn.
TEST_F(DamageTest, ContentsAreKnownByGenerationNotAddress) {
    {
        platform::TransactionScope quiet(true);
        other->setContents(picture(100, 100, Color{1, 0, 0, 1}, Color{1, 1, 0, 1}));
    }
    const uint64_t first = other->contentsGeneration();
    update();
    {
        platform::TransactionScope quiet(true);
        other->setContents(picture(100, 100, Color{0, 1, 0, 1}, Color{0, 1, 1, 1}));
        other->setContents(picture(100, 100, Color{1, 1, 1, 1}, Color{1, 0, 1, 1}));
    }
    EXPECT_NE(other->contentsGeneration(), first);
    update();
    EXPECT_TRUE(matchesFreshComposite());
    // The same picture again is the same generation: nothing to redraw.
    const uint64_t now = other->contentsGeneration();
    {
        platform::TransactionScope quiet(true);
        platform::Image same = other->contents();
        other->setContents(same);
    }
    EXPECT_EQ(other->contentsGeneration(), now);
    EXPECT_TRUE(update().empty());
}

// A drawn layer redrawn at the same size draws on its last picture's buffer: the new picture is
// still a new generation, shown in full, with nothing of the last one left under it.
TEST_F(DamageTest, ALayerRedrawnOnItsOwnBufferIsShownAnew) {
    struct Painted : platform::Layer {
        Color colour{1, 0, 0, 1};
        bool wide = true;
        void drawInContext(platform::GraphicsContext& context) override {
            context.setFillColor(colour);
            context.fillRect({0, 0, wide ? 30.0 : 10.0, 30});
        }
    };
    auto painted = std::make_shared<Painted>();
    {
        platform::TransactionScope quiet(true);
        painted->setFrame({100, 10, 30, 30});
        painted->setContentsScale(kScale);
        root->addSublayer(painted);
        painted->display();
    }
    update();
    const uint64_t first = painted->contentsGeneration();
    const uint32_t* pixels = painted->contents().data();
    {
        platform::TransactionScope quiet(true);
        painted->colour = Color{0, 0, 1, 1};
        painted->wide = false;
        painted->display();
    }
    EXPECT_EQ(painted->contents().data(), pixels) << "the unshared buffer was not reused";
    EXPECT_NE(painted->contentsGeneration(), first);
    EXPECT_FALSE(update().empty());
    EXPECT_TRUE(matchesFreshComposite());
    EXPECT_EQ(painted->contents().pixelAt(50, 10).alpha, 0) << "the last picture shows through";
}

// A picture shown smaller than its pixels (drawn from a copy at the shown size), or larger (drawn
// from its own pixels, interpolated as drawn), is drawn the same way each time: pixels redrawn later
// (a card dragged over it and away) equal those drawn first, not a differently filtered copy.
TEST_F(DamageTest, AScaledPictureRedrawnPartlyLeavesNoTrail) {
    for (const auto& [w, h] : {std::pair{200, 290}, std::pair{13, 19}}) {
        SCOPED_TRACE(::testing::Message() << "picture " << w << " x " << h);
        {
            platform::TransactionScope quiet(true);
            other->setContents(picture(w, h, Color{1, 1, 1, 1}, Color{0.8, 0.1, 0.1, 1}));
            // No antialiased edge where the damage is cut.
            card->setCornerRadius(0);
            shape->removeFromSuperlayer();
        }
        update();
        // Drawn whole, the layer shows the picture's copy at its size (100 x 100 pixels at 180, 80),
        // however it is drawn (where the copy is opaque: elsewhere the layer's colour shows through).
        const platform::Image shown = other->contents().scaledTo(100, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (shown.rawPixelAt(x, y) >> 24 == 0xFF) {
                    ASSERT_EQ(screen.pixels()[static_cast<size_t>(80 + y) * screen.stride() / 4 + 180 + x],
                              shown.rawPixelAt(x, y))
                        << "at " << x << ", " << y;
                }
        for (double x : {70.0, 100.0, 130.0, 40.0}) {
            {
                platform::TransactionScope quiet(true);
                child->setPosition({x, 40});
                card->setPosition({x, 60});
            }
            update();
            ASSERT_TRUE(matchesFreshComposite()) << "card at x " << x;
        }
    }
}

// A picture enlarged onto many pixels is drawn in several stripes; drawn whole, each pixel is its
// copy's at that size (the seams between stripes included).
TEST_F(DamageTest, AnEnlargedPictureDrawnInStripesShowsItsCopy) {
    const platform::Image small = picture(37, 41, Color{1, 1, 1, 1}, Color{0.8, 0.1, 0.1, 1});
    auto big = platform::Layer::make();
    big->setFrame({0, 0, 512, 700});  // 1024 x 1400 pixels: stripes of 512 rows
    big->setContents(small);
    auto ctx = platform::GraphicsContext::createBitmap(1024, 1400, kScale);
    platform::Compositor::render(*big, *ctx, loop().now());
    const platform::Image drawn = ctx->takeImage();
    const platform::Image copy = small.scaledTo(1024, 1400);
    for (int y = 0; y < 1400; ++y)
        for (int x = 0; x < 1024; ++x)
            ASSERT_EQ(drawn.rawPixelAt(x, y), copy.rawPixelAt(x, y)) << "at " << x << ", " << y;
}

// Filling a layer of another shape, an enlarged picture is cut evenly at its two overflowing ends
// (to a pixel) and drawn in stripes: the pixels are its copy's at the filling size, shifted.
TEST_F(DamageTest, AnEnlargedPictureCutByItsGravityShowsItsCopy) {
    const platform::Image small = picture(37, 41, Color{1, 1, 1, 1}, Color{0.8, 0.1, 0.1, 1});
    auto big = platform::Layer::make();
    big->setFrame({0, 0, 512, 700});  // 1024 x 1400 pixels
    big->setContents(small);
    big->setContentsGravity("resizeAspectFill");
    auto ctx = platform::GraphicsContext::createBitmap(1024, 1400, kScale);
    platform::Compositor::render(*big, *ctx, loop().now());
    const platform::Image drawn = ctx->takeImage();
    // 37 x 41 filling 1400 rows is 1263.4 columns wide, drawn 1263: 239 cut, 120 at the left.
    const platform::Image copy = small.scaledTo(1263, 1400);
    for (int y = 0; y < 1400; ++y)
        for (int x = 0; x < 1024; ++x)
            ASSERT_EQ(drawn.rawPixelAt(x, y), copy.rawPixelAt(x + 120, y)) << "at " << x << ", " << y;
}

// Where drawing a layer scales its picture through a copy made then, that copy is due beforehand
// (a frame that scales many has them made on the workers): reduced, or enlarged off the pixel grid.
// None is due where stripes apply (enlarged on the grid, the first time at a size), where the copy
// is kept already, or where the picture is drawn as it is (at its own size, turned, by the nearest
// pixel, a part of it).
TEST_F(DamageTest, ACopyIsDueWhereDrawingScalesOne) {
    const platform::Image small = picture(37, 41, Color{1, 1, 1, 1}, Color{0.8, 0.1, 0.1, 1});
    struct Case {
        const char* what;
        Rect frame;
        std::function<void(platform::Layer&)> set;
        platform::AffineTransform turn;
        int width, height;  // 0: none due
    };
    const auto nothing = [](platform::Layer&) {};
    const platform::AffineTransform upright = platform::AffineTransform::identity();
    const Case cases[] = {
        {"reduced", {5, 5, 10, 10}, nothing, upright, 20, 20},
        {"enlarged off the grid", {5.25, 5, 50, 50}, nothing, upright, 100, 100},
        {"enlarged on the grid", {5, 5, 50, 50}, nothing, upright, 0, 0},
        {"at its own size", {5, 5, 18.5, 20.5}, nothing, upright, 0, 0},
        {"turned", {5, 5, 10, 10}, nothing, platform::AffineTransform::makeRotation(M_PI / 2), 0, 0},
        {"by the nearest pixel",
         {5, 5, 10, 10},
         [](platform::Layer& l) { l.setMinificationFilter("nearest"); },
         upright,
         0,
         0},
        {"a part of it",
         {5, 5, 10, 10},
         [](platform::Layer& l) {
             l.setContentsRect({0, 0, 0.5, 1});
         },
         upright,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto layer = platform::Layer::make();
        layer->setFrame(c.frame);
        layer->setContents(small);
        c.set(*layer);
        const platform::AffineTransform ctm = platform::AffineTransform::concat(
            c.turn, platform::AffineTransform::makeTranslation(c.frame.x(), c.frame.y()));
        const auto due = layer->scaledCopyDue(layer->modelState(), ctm, kScale);
        ASSERT_EQ(due.has_value(), c.width > 0);
        if (!due)
            continue;
        EXPECT_EQ(due->picture.impl(), small.impl());
        EXPECT_EQ(due->width, c.width);
        EXPECT_EQ(due->height, c.height);
        // Drawn, the layer keeps that copy: none is due again.
        auto ctx = platform::GraphicsContext::createBitmap(160, 160, kScale);
        ctx->concatCTM(ctm);
        layer->renderContents(*ctx, layer->modelState());
        EXPECT_FALSE(layer->scaledCopyDue(layer->modelState(), ctm, kScale).has_value());
    }
}

// The copies a drawing is due are each picture at a size once, in drawing order, each with the item
// first drawn with it; a layer outside the region drawn has none.
TEST_F(DamageTest, TheCopiesADrawingIsDueAreEachPictureAtASizeOnce) {
    const platform::Image first = picture(40, 60, Color{1, 1, 1, 1}, Color{0.8, 0.1, 0.1, 1});
    const platform::Image second = picture(41, 60, Color{0, 0, 1, 1}, Color{1, 1, 0, 1});
    std::vector<std::shared_ptr<platform::Layer>> shown;
    {
        platform::TransactionScope quiet(true);
        for (const auto& [x, image] : {std::pair{5.0, first}, std::pair{20.0, first}, std::pair{35.0, second},
                                       std::pair{120.0, second}}) {
            shown.push_back(layerIn(root, {x, 80, 10, 14}));  // 20 x 28 pixels: reduced
            shown.back()->setContents(image);
        }
        shown[3]->setBounds({0, 0, 12, 14});  // another size, outside the region
    }
    const auto walk = platform::LayerWalk::make(*root, loop().now());
    auto ctx = platform::GraphicsContext::createBitmap(320, 240, kScale);
    const std::vector<Rect> region{{0, 0, 80, 120}};
    const auto due = walk->scaledCopiesDue(*ctx, &region);
    ASSERT_EQ(due.size(), 2u);
    auto itemOf = [&](const platform::Layer& layer) {
        return static_cast<int>(walk->itemOf(layer) - walk->items().data());
    };
    EXPECT_EQ(due[0].picture.impl(), first.impl());
    EXPECT_EQ(due[0].item, itemOf(*shown[0]));
    EXPECT_EQ(due[1].picture.impl(), second.impl());
    EXPECT_EQ(due[1].item, itemOf(*shown[2]));
    for (const auto& d : due) {
        EXPECT_EQ(d.width, 20);
        EXPECT_EQ(d.height, 28);
    }
    EXPECT_EQ(walk->scaledCopiesDue(*ctx).size(), 3u) << "the whole picture: the other size too";
}

// A picture drawn from its copy at a whole pixel size is copied one to one, at the place on the
// pixel grid nearest its own, not interpolated again between pixels. A frame that scales many has
// their copies made on the workers while it draws: each picture shows its own copy.
TEST_F(DamageTest, PicturesScaledOffThePixelGridAreCopiedOneToOne) {
    std::vector<std::shared_ptr<platform::Layer>> cards;
    std::vector<platform::Image> pictures;
    {
        platform::TransactionScope quiet(true);
        card->removeFromSuperlayer();
        other->removeFromSuperlayer();
        shape->removeFromSuperlayer();
        for (int i = 0; i < 12; ++i) {
            pictures.push_back(
                picture(40 + 2 * i, 60, Color{1, 1, 1, 1}, Color{0.1 * (i % 10), 0.1, 0.8, 1}));
            // 20 x 28 pixels, from 0.3 or 0.7 of a pixel off the grid each way.
            cards.push_back(layerIn(root, {3.15 + 12.5 * i, 10.35 + 40 * (i % 2), 10, 14}));
            cards.back()->setContents(pictures.back());
        }
    }
    update();
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(::testing::Message() << "card " << i);
        const platform::Image copy = pictures[static_cast<size_t>(i)].scaledTo(20, 28);
        const int x0 = static_cast<int>(std::lround(2 * (3.15 + 12.5 * i)));
        const int y0 = static_cast<int>(std::lround(2 * (10.35 + 40 * (i % 2))));
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(screen.pixels()[static_cast<size_t>(y0 + y) * screen.stride() / 4 + x0 + x],
                          copy.rawPixelAt(x, y))
                    << "at " << x << ", " << y;
    }
    for (double x : {70.0, 100.0}) {
        {
            platform::TransactionScope quiet(true);
            cards[3]->setPosition({x, 95.3});
        }
        update();
        ASSERT_TRUE(matchesFreshComposite()) << "card moved to x " << x;
    }
}

// Pictures under a card that passes over them (square corners, no shape layer in the way), with
// the bound of the kept copies put back after each row.
class KeptCopiesTest : public DamageTest {
  protected:
    KeptCopiesTest() {
        platform::TransactionScope quiet(true);
        card->setCornerRadius(0);
        shape->removeFromSuperlayer();
    }
    ~KeptCopiesTest() override { platform::Layer::setKeptCopiesBound(64u << 20); }

    // Moves the card to x (y 60), updates the retained picture and holds it against a fresh one.
    ::testing::AssertionResult passOver(double x) {
        {
            platform::TransactionScope quiet(true);
            card->setPosition({x, 60});
        }
        update();
        return matchesFreshComposite();
    }
};

// A wallpaper enlarged to a large window (its copy over 4 MB, as a 2880 x 2160 one's 25 MB is) is
// drawn in stripes the first time at a size and kept as a copy when drawn there again, as a card's
// picture is: a drag over it no longer resamples it every frame. Its copy stays within the bound of
// the kept copies together: under a smaller bound it is drawn in stripes every time.
TEST_F(KeptCopiesTest, ALargeWallpaperDrawnAgainIsKeptWithinTheBound) {
    std::shared_ptr<platform::Layer> wallpaper = platform::Layer::make();
    {
        platform::TransactionScope quiet(true);
        wallpaper->setFrame({0, 0, 560, 500});  // 1120 x 1000 pixels: a copy of 4.48 MB
        wallpaper->setContents(picture(13, 19, Color{1, 1, 1, 1}, Color{0.8, 0.1, 0.1, 1}));
        EXPECT_TRUE(root->insertSublayer(wallpaper, 0));
    }
    const size_t copy = 1120 * 1000 * 4;
    const size_t before = platform::Layer::keptCopiesBytes();
    update();
    EXPECT_EQ(platform::Layer::keptCopiesBytes(), before) << "drawn once: in stripes";
    ASSERT_TRUE(passOver(100));
    EXPECT_EQ(platform::Layer::keptCopiesBytes(), before + copy) << "drawn again: kept";
    // Within a bound smaller than its copy it stays in stripes, its copy let go.
    platform::Layer::setKeptCopiesBound(before + copy / 2);
    {
        platform::TransactionScope quiet(true);
        wallpaper->setBounds({0, 0, 540, 500});
    }
    for (double x : {40.0, 100.0, 60.0}) {
        ASSERT_TRUE(passOver(x)) << "card at x " << x;
        EXPECT_LE(platform::Layer::keptCopiesBytes(), before + copy / 2) << "card at x " << x;
    }
}

// An enlarged picture is drawn in stripes the first time at a size and from a copy kept at that
// size when drawn there again (a card passing over it, or carried): the same pixels. The copy is
// made again only for a new picture or a new size and goes with its layer, and the copies together
// stay within their bound, the least recently drawn let go first.
TEST_F(KeptCopiesTest, AnEnlargedPictureDrawnAgainComesFromAKeptCopy) {
    const size_t copy = 100 * 100 * 4;  // a 50 x 50 point layer at 2 pixels a point
    {
        platform::TransactionScope quiet(true);
        other->setContents(picture(13, 19, Color{1, 1, 1, 1}, Color{0.8, 0.1, 0.1, 1}));
    }
    const size_t before = platform::Layer::keptCopiesBytes();
    update();
    EXPECT_EQ(platform::Layer::keptCopiesBytes(), before) << "drawn once: in stripes";
    ASSERT_TRUE(passOver(100));
    EXPECT_EQ(platform::Layer::keptCopiesBytes(), before + copy) << "drawn again: copied";
    ASSERT_TRUE(passOver(130));
    EXPECT_EQ(platform::Layer::keptCopiesBytes(), before + copy);
    struct Change {
        const char* what;
        std::function<void()> change;
    };
    const Change changes[] = {
        {"a new picture",
         [&] {
             other->setContents(picture(13, 19, Color{0, 0, 1, 1}, Color{1, 1, 0, 1}));
         }},
        {"a new size",
         [&] {
             other->setBounds({0, 0, 40, 50});
         }},
    };
    for (const Change& c : changes) {
        {
            platform::TransactionScope quiet(true);
            c.change();
        }
        update();
        EXPECT_EQ(platform::Layer::keptCopiesBytes(), before)
            << c.what << ": drawn in stripes, the old copy gone";
        ASSERT_TRUE(passOver(100)) << c.what;
        EXPECT_GT(platform::Layer::keptCopiesBytes(), before) << c.what;
    }

    // Three copies within a bound of two and a half: the first drawn goes, and its picture is
    // still right when drawn again.
    platform::Layer::setKeptCopiesBound(before + copy * 5 / 2);
    std::vector<std::shared_ptr<platform::Layer>> pictures;
    {
        platform::TransactionScope quiet(true);
        other->removeFromSuperlayer();
        other.reset();
        for (int i = 0; i < 3; ++i) {
            pictures.push_back(layerIn(root, {5.0 + 52 * i, 60, 50, 50}));
            pictures.back()->setContents(picture(11 + i, 7, Color{0, 1, 0, 1}, Color{1, 0, 1, 1}));
        }
    }
    update();  // the last frame's walk lets the layer go
    EXPECT_EQ(platform::Layer::keptCopiesBytes(), before) << "a copy goes with its layer";
    for (double x : {30.0, 80.0, 135.0, 30.0, 80.0}) {
        ASSERT_TRUE(passOver(x)) << "card at x " << x;
        EXPECT_LE(platform::Layer::keptCopiesBytes(), before + copy * 5 / 2) << "card at x " << x;
    }
}

// A picture placed by each gravity, enlarged or reduced, redrawn only where a card passed over
// it, shows what the whole tree composited afresh shows.
TEST_F(DamageTest, APicturePlacedByItsGravityRedrawnPartlyLeavesNoTrail) {
    {
        platform::TransactionScope quiet(true);
        card->setCornerRadius(0);
        shape->removeFromSuperlayer();
        other->setFrame({60, 20, 90, 70});
    }
    for (const auto& [w, h] : {std::pair{30, 47}, std::pair{400, 170}})
        for (const char* gravity : {"resizeAspect", "resizeAspectFill", "center", "bottomRight"}) {
            SCOPED_TRACE(::testing::Message() << gravity << ", picture " << w << " x " << h);
            {
                platform::TransactionScope quiet(true);
                other->setContents(picture(w, h, Color{1, 1, 1, 1}, Color{0.8, 0.1, 0.1, 1}));
                other->setContentsGravity(gravity);
            }
            screen.invalidate();
            update();
            ASSERT_TRUE(matchesFreshComposite());
            for (double x : {70.0, 100.0, 130.0, 155.0}) {
                {
                    platform::TransactionScope quiet(true);
                    card->setPosition({x, 50});
                }
                update();
                ASSERT_TRUE(matchesFreshComposite()) << "card at x " << x;
            }
        }
}

// A picture shown larger with the "nearest" filter, redrawn only where a card passed over it,
// shows the same pixels as drawn whole: the column on a texel's edge inside the redrawn rectangle
// (x 129 here) takes the same texel as when the whole picture was drawn, not the one beside it.
TEST_F(DamageTest, ANearestFilteredPictureRedrawnPartlyShowsNoSeam) {
    {
        platform::TransactionScope quiet(true);
        other->setContents(picture(7, 5, Color{1, 1, 0, 1}, Color{0, 0, 1, 1}));
        other->setMinificationFilter("nearest");
        other->setBackgroundColor(std::nullopt);
        other->setFrame({22.734, 19.138, 98.04, 41.891});
        card->setCornerRadius(0);
        card->setPosition({49.282, 31.665});
        shape->removeFromSuperlayer();
    }
    update();
    ASSERT_TRUE(matchesFreshComposite());
    {
        platform::TransactionScope quiet(true);
        card->setPosition({13.879, 50.325});
    }
    update();  // redraws x 0 to 144, y 1 to 163
    EXPECT_TRUE(matchesFreshComposite(std::nullopt, kClipRounding));
}

// Compositor::renderImage over a background keeps its last picture and makes the next one of the
// same tree at the same size from it: the same pixels as drawn whole, the pixels drawn in place
// once the caller let the last picture go, and never a change to a picture someone still holds.
TEST_F(DamageTest, RenderImageOverABackgroundIsMadeFromTheLastPicture) {
    auto render = [&](Color back) {
        return platform::Compositor::renderImage(*root, size, kScale, loop().now(), back);
    };
    auto move = [&](double x) {
        platform::TransactionScope quiet(true);
        card->setPosition({x, 50});
    };
    platform::Image first = render(background);
    EXPECT_TRUE(pictureMatchesFreshComposite(first, background));
    const uint64_t firstHash = first.contentHash();

    move(70);
    platform::Image second = render(background);
    EXPECT_TRUE(pictureMatchesFreshComposite(second, background));
    EXPECT_NE(second.data(), first.data());
    EXPECT_EQ(first.contentHash(), firstHash) << "a picture still held was drawn on";

    first = {};
    const uint32_t* pixels = second.data();
    second = {};
    move(100);
    platform::Image third = render(background);
    EXPECT_TRUE(pictureMatchesFreshComposite(third, background));
    EXPECT_EQ(third.data(), pixels) << "the picture let go was not drawn on in place";
    EXPECT_EQ(render(background).data(), third.data()) << "a still tree made a new picture";

    // Another background or size, or none, is drawn whole.
    const Color blue{0, 0, 1, 1};
    {
        platform::TransactionScope quiet(true);
        root->setBackgroundColor(std::nullopt);
    }
    EXPECT_TRUE(pictureMatchesFreshComposite(render(blue), blue));
    platform::Image small = platform::Compositor::renderImage(*root, size, 1, loop().now(), blue);
    EXPECT_EQ(small.pixelWidth(), 160);
    platform::Image clear = platform::Compositor::renderImage(*root, size, kScale, loop().now());
    EXPECT_EQ(clear.pixelAt(0, 0).alpha, 0) << "no background drew one";
}

// One walk a frame: the damage, the drawing and a later look at the same tree at the same time
// share it; a frame with no change walks nothing.
TEST_F(DamageTest, AFrameWalksTheTreeOnce) {
    update();
    {
        platform::TransactionScope quiet(true);
        other->setPosition({30, 90});
        card->setPosition({120, 30});
    }
    const uint64_t before = platform::LayerWalk::count();
    EXPECT_GE(update().size(), 2u);
    EXPECT_EQ(platform::LayerWalk::count(), before + 1) << "one walk for the damage and the drawing";
    auto walk = platform::LayerWalk::of(*root, loop().now());
    EXPECT_EQ(platform::LayerWalk::count(), before + 1) << "the frame's walk is used again";
    EXPECT_TRUE(update().empty());
    EXPECT_EQ(platform::LayerWalk::count(), before + 1) << "a still tree was walked";
    // Order by zPosition, then sublayer order: what is drawn above `other` in its place.
    EXPECT_FALSE(walk->drawsAbove(*other, other->frame()));
    {
        platform::TransactionScope quiet(true);
        shape->setPosition(other->position());
    }
    EXPECT_TRUE(platform::LayerWalk::of(*root, loop().now())->drawsAbove(*other, other->frame()))
        << "a later sibling";
    {
        platform::TransactionScope quiet(true);
        shape->setZPosition(-1);
    }
    EXPECT_FALSE(platform::LayerWalk::of(*root, loop().now())->drawsAbove(*other, other->frame()))
        << "a later sibling drawn below by zPosition";
}

// A walk's item list is kept for the next walk when the walk ends: until then a stale pointer into
// it still reads as freed memory to AddressSanitizer, and the next walk lists the tree afresh.
TEST_F(DamageTest, AnEndedWalksItemsAreKeptUnreadableForTheNextWalk) {
    std::vector<std::pair<const platform::Layer*, uint64_t>> first;
    [[maybe_unused]] const platform::DrawItem* stale = nullptr;  // read only under AddressSanitizer
    {
        auto walk = platform::LayerWalk::make(*root, loop().now());
        for (const auto& item : walk->items())
            first.emplace_back(item.layer.get(), item.signature);
        stale = walk->items().data();
    }
#ifdef VELMORA_ASAN
    EXPECT_TRUE(__asan_address_is_poisoned(stale)) << "an ended walk's items read as live memory";
    EXPECT_TRUE(__asan_address_is_poisoned(&stale[first.size() - 1].signature));
#endif
    auto again = platform::LayerWalk::make(*root, loop().now());
    std::vector<std::pair<const platform::Layer*, uint64_t>> second;
    for (const auto& item : again->items())
        second.emplace_back(item.layer.get(), item.signature);
    EXPECT_EQ(second, first);
    EXPECT_GE(first.size(), 4u);
}

// A drawing that fails part way through a frame (Cairo's context put in an error state) costs
// that drawing only: the frame shows the whole tree, and so does the next one, drawn on a sound
// context. Inside a half-transparent group the failure loses what the group held so far, which
// the frame draws again.
TEST_F(DamageTest, AFailedDrawingCostsItselfOnlyAndTheNextFrameIsWhole) {
    // Its drawing puts the context in error (while armed), then goes on drawing.
    struct Failing : platform::Layer {
        mutable int failures = 0;
        void renderContents(platform::GraphicsContext& context,
                            const platform::LayerState& state) const override {
            if (failures > 0) {
                --failures;
                context.injectFailureForTesting();
            }
            context.setFillColor(Color{1, 1, 0, 1});
            context.fillRect(state.bounds.insetBy(2, 2));
        }
    };
    for (bool inGroup : {false, true}) {
        SCOPED_TRACE(inGroup ? "inside a half-transparent group" : "on the table");
        auto failing = std::make_shared<Failing>();
        std::shared_ptr<platform::Layer> holder;
        {
            platform::TransactionScope quiet(true);
            holder = inGroup ? layerIn(root, {20, 50, 120, 60}) : root;
            if (inGroup) {
                holder->setOpacity(0.5);
                layerIn(holder, {0, 0, 40, 40})->setBackgroundColor(Color{1, 0, 1, 1});
            }
            failing->setFrame({50, 10, 30, 30});
            failing->setBackgroundColor(Color{0, 1, 1, 1});
            holder->addSublayer(failing);
            layerIn(holder, {70, 20, 30, 30})->setBackgroundColor(Color{1, 0.5, 0, 1});
        }
        screen.invalidate();
        failing->failures = 1;
        EXPECT_FALSE(update().empty());
        EXPECT_EQ(failing->failures, 0) << "the failure was put in";
        EXPECT_TRUE(matchesFreshComposite()) << "the frame of the failure";
        {
            platform::TransactionScope quiet(true);
            other->setPosition({other->position().x + 8, other->position().y + 4});
        }
        EXPECT_FALSE(update().empty());
        EXPECT_TRUE(matchesFreshComposite()) << "the next frame";
        platform::TransactionScope quiet(true);
        if (inGroup)
            holder->removeFromSuperlayer();
        else
            failing->removeFromSuperlayer();
    }
}

// Random changes of every kind, frame after frame, against a full composite of each frame.
TEST_F(DamageTest, RandomChangesKeepThePictureAFreshComposite) {
    std::mt19937 random(20261214);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    auto chance = [&](double p) { return uniform(0, 1) < p; };
    auto colour = [&] {
        return Color{uniform(0, 1), uniform(0, 1), uniform(0, 1), chance(0.3) ? uniform(0, 1) : 1};
    };
    const platform::Image pictures[] = {picture(100, 100, Color{1, 1, 0, 1}, Color{0, 0, 1, 1}),
                                        picture(200, 290, Color{1, 1, 1, 1}, Color{0.8, 0.1, 0.1, 1}),
                                        picture(7, 5, Color{0, 1, 0, 1}, Color{1, 0, 1, 0.5})};
    std::vector<std::shared_ptr<platform::Layer>> layers = {card, child, other, shape};
    for (int i = 0; i < 6; ++i) {
        platform::TransactionScope quiet(true);
        auto l = i % 3 == 0 ? std::static_pointer_cast<platform::Layer>(platform::ShapeLayer::make())
                            : platform::Layer::make();
        l->setFrame({uniform(0, 140), uniform(0, 100), uniform(4, 50), uniform(4, 50)});
        l->setBackgroundColor(colour());
        layers[random() % layers.size()]->addSublayer(l);
        layers.push_back(l);
    }
    auto pick = [&] { return layers[random() % layers.size()]; };
    auto path = [&] {
        platform::Path p;
        p.moveTo({uniform(-10, 40), uniform(-10, 40)});
        for (int k = 0; k < 3; ++k)
            p.addLineTo({uniform(-10, 40), uniform(-10, 40)});
        if (chance(0.5))
            p.close();
        p.setLineJoin(static_cast<platform::LineJoin>(random() % 3));
        p.setLineCap(static_cast<platform::LineCap>(random() % 3));
        p.setMiterLimit(uniform(1, 12));
        if (chance(0.3))
            p.setLineDash({uniform(1, 6), uniform(1, 6)}, uniform(0, 3));
        return p;
    };
    Color back = background;
    const std::function<void()> changes[] = {
        [&] {
            pick()->setPosition({uniform(-10, 170), uniform(-10, 130)});
        },
        [&] {
            pick()->setBounds({0, 0, uniform(0, 60), uniform(0, 60)});
        },
        [&] { pick()->setOpacity(chance(0.2) ? 0 : uniform(0.2, 1)); },
        [&] {
            auto l = pick();
            l->setHidden(!l->isHidden());
        },
        [&] { pick()->setZPosition(uniform(-2, 2)); },
        [&] { pick()->setTransform(platform::Transform3D::rotation(uniform(-3.2, 3.2), 0, 0, 1)); },
        [&] { pick()->setTransform(platform::Transform3D::scale(uniform(-1.5, 1.5), uniform(0.5, 1.5), 1)); },
        [&] {
            auto l = pick();
            l->setDoubleSided(!l->isDoubleSided());
        },
        [&] {
            pick()->setSublayerTransform(
                platform::Transform3D::translation(uniform(-5, 5), uniform(-5, 5), 0));
        },
        [&] { pick()->setBackgroundColor(chance(0.2) ? std::nullopt : std::optional<Color>(colour())); },
        [&] {
            auto l = pick();
            l->setBorderWidth(uniform(0, 4));
            l->setBorderColor(colour());
        },
        [&] { pick()->setCornerRadius(uniform(0, 12)); },
        [&] {
            auto l = pick();
            l->setMasksToBounds(!l->masksToBounds());
        },
        [&] {
            auto l = pick();
            if (l->mask() && chance(0.5)) {
                l->mask()->setHidden(!l->mask()->isHidden());
            } else if (l->mask() && chance(0.5)) {
                l->mask()->setPosition({uniform(0, 30), uniform(0, 30)});
            } else if (chance(0.5)) {
                auto m = platform::ShapeLayer::make();
                m->setFrame({0, 0, 40, 40});
                m->setPath(path());
                l->setMask(m);
            } else {
                l->setMask(nullptr);
            }
        },
        [&] { pick()->setContents(chance(0.2) ? platform::Image() : pictures[random() % 3]); },
        [&] {
            // A picture made now: a new generation each time.
            pick()->setContents(picture(1 + static_cast<int>(random() % 60),
                                        1 + static_cast<int>(random() % 60), colour(), colour()));
        },
        [&] {
            pick()->setContentsRect({uniform(0, 0.5), uniform(0, 0.5), uniform(0.2, 0.5), uniform(0.2, 0.5)});
        },
        [&] {
            auto l = pick();
            l->setMinificationFilter(chance(0.5) ? "nearest" : "linear");
        },
        [&] {
            static const char* const kGravities[] = {"resize", "resizeAspect", "resizeAspectFill",
                                                     "center", "topRight",     "bottom"};
            pick()->setContentsGravity(kGravities[random() % 6]);
        },
        [&] {
            if (auto s = std::dynamic_pointer_cast<platform::ShapeLayer>(pick())) {
                s->setPath(path());
                s->setStrokeColor(chance(0.2) ? std::nullopt : std::optional<Color>(colour()));
                s->setLineWidth(uniform(0, 8));
                s->setFillColor(chance(0.3) ? std::nullopt : std::optional<Color>(colour()));
                s->setUsesEvenOddFillRule(chance(0.5));
            }
        },
        [&] {
            // Moved elsewhere in the tree (never under itself: the layer refuses that).
            auto l = pick(), to = pick();
            if (l != to && !to->isDescendantOf(l.get()))
                to->insertSublayer(l, static_cast<int>(random() % 4));
        },
        [&] { pick()->removeFromSuperlayer(); },
        [&] {
            auto l = pick();
            if (l->superlayer() == nullptr && l != root)
                root->addSublayer(l);
        },
        [&] {
            auto l = pick();
            auto fly = platform::BasicAnimation::make("position");
            fly->setFromValue(platform::Point{uniform(0, 160), uniform(0, 120)});
            fly->setToValue(l->position());
            fly->setDuration(uniform(0.05, 0.3));
            l->addAnimation(*fly, "fly");
        },
        [&] { back = colour(); },
    };
    int damaged = 0;
    for (int frame = 0; frame < 300; ++frame) {
        const int n = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < n; ++k) {
            platform::TransactionScope quiet(true);
            changes[random() % std::size(changes)]();
        }
        loop().advance(1.0 / 60);
        damaged += screen.update(*root, size, kScale, loop().now(), back).empty() ? 0 : 1;
        ASSERT_TRUE(matchesFreshComposite(back, kClipRounding)) << "frame " << frame;
        // The picture a software window asks for each frame is made the same way.
        ASSERT_TRUE(pictureMatchesFreshComposite(
            platform::Compositor::renderImage(*root, size, kScale, loop().now(), back), back, kClipRounding))
            << "renderImage, frame " << frame;
    }
    EXPECT_GT(damaged, 60);
}

}  // namespace
}  // namespace layertest
