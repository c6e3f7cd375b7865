// Rendering a layer tree by pixel probes: sibling order by zPosition, back-facing layers,
// opacity as a group, corner radius, border, masksToBounds, shape masks, contents by their gravity,
// drawInContext at the contents scale, presentation values at a time, and a PNG snapshot.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LayerTestSupport.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/Transform3D.h"

namespace {

using platform::Color;
using platform::Compositor;
using platform::Image;
using platform::Layer;
using platform::Rect;

constexpr Color kRed = Color::rgba(1, 0, 0);
constexpr Color kGreen = Color::rgba(0, 1, 0);
constexpr Color kBlue = Color::rgba(0, 0, 1);
constexpr Color kWhite = Color::white();
constexpr Color kYellow = Color::rgba(1, 1, 0);

::testing::AssertionResult colorAt(const Image& image, int x, int y, Color expected,
                                   double tolerance = 0.02) {
    Color c = image.pixelAt(x, y);
    double d = std::max({std::fabs(c.red - expected.red), std::fabs(c.green - expected.green),
                         std::fabs(c.blue - expected.blue), std::fabs(c.alpha - expected.alpha)});
    if (d <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is rgba(" << c.red << ", " << c.green << ", " << c.blue
           << ", " << c.alpha << "), expected rgba(" << expected.red << ", " << expected.green << ", "
           << expected.blue << ", " << expected.alpha << ")";
}

class LayerCompositor : public layertest::LayerTest {
  protected:
    LayerCompositor() { root_->setFrame({0, 0, 100, 100}); }

    std::shared_ptr<Layer> box(const std::shared_ptr<Layer>& parent, Rect frame, Color color) {
        auto layer = layerIn(parent, frame);
        platform::TransactionScope quiet(true);
        layer->setBackgroundColor(color);
        return layer;
    }
    // By default long after any implicit animation has ended.
    Image render(double time = 10) { return Compositor::renderImage(*root_, {100, 100}, 1, time, kWhite); }

    std::shared_ptr<Layer> root_ = Layer::make();
};

TEST_F(LayerCompositor, SiblingsDrawByZPositionThenOrder) {
    auto red = box(root_, {0, 0, 60, 60}, kRed);
    auto blue = box(root_, {40, 40, 60, 60}, kBlue);
    EXPECT_TRUE(colorAt(render(), 50, 50, kBlue));
    EXPECT_TRUE(colorAt(render(), 10, 10, kRed));
    EXPECT_TRUE(colorAt(render(), 90, 10, kWhite));
    red->setZPosition(1);
    EXPECT_TRUE(colorAt(render(), 50, 50, kRed));
}

TEST_F(LayerCompositor, BackFacingSingleSidedLayersAreHidden) {
    platform::Transform3D faceDown;
    faceDown.m11 = -1;
    faceDown.m33 = -1;
    auto card = layerIn(root_, {0, 0, 100, 100});
    auto back = box(card, {0, 0, 100, 100}, kGreen);
    auto front = box(card, {0, 0, 100, 100}, kRed);
    back->setDoubleSided(false);
    front->setDoubleSided(false);
    front->setTransform(faceDown);
    EXPECT_TRUE(colorAt(render(), 50, 50, kGreen)) << "face down shows the back";

    front->setTransform({});
    back->setTransform(faceDown);
    EXPECT_TRUE(colorAt(render(), 50, 50, kRed)) << "face up shows the front";

    // Turning the whole card over hides the front and shows the back again.
    card->setTransform(faceDown);
    EXPECT_TRUE(colorAt(render(), 50, 50, kGreen));

    // A double-sided layer shows from both sides.
    card->setTransform({});
    front->setHidden(true);
    back->setDoubleSided(true);
    EXPECT_TRUE(colorAt(render(), 50, 50, kGreen));
}

TEST_F(LayerCompositor, OpacityAppliesToTheLayerAndItsSublayersAsOneGroup) {
    auto group = layerIn(root_, {0, 0, 100, 100});
    box(group, {0, 0, 60, 100}, kRed);
    box(group, {40, 0, 60, 100}, kRed);
    group->setOpacity(0.5);
    Image image = render();
    const Color half = Color::rgba(1, 0.5, 0.5);
    EXPECT_TRUE(colorAt(image, 20, 50, half));
    EXPECT_TRUE(colorAt(image, 50, 50, half)) << "the overlap is not darker: the group is faded as a whole";
    group->setOpacity(0);
    EXPECT_TRUE(colorAt(render(), 50, 50, kWhite));
}

TEST_F(LayerCompositor, CornerRadiusBorderAndMasksToBounds) {
    auto layer = box(root_, {0, 0, 100, 100}, kBlue);
    {
        platform::TransactionScope quiet(true);
        layer->setCornerRadius(30);
        layer->setBorderWidth(6);
        layer->setBorderColor(kYellow);
    }
    auto spill = box(layer, {50, 50, 100, 100}, kGreen);
    Image image = render();
    EXPECT_TRUE(colorAt(image, 2, 2, kWhite)) << "rounded corner";
    EXPECT_TRUE(colorAt(image, 2, 50, kYellow)) << "border inside the bounds";
    EXPECT_TRUE(colorAt(image, 30, 30, kBlue));
    EXPECT_TRUE(colorAt(image, 70, 70, kGreen));
    EXPECT_TRUE(colorAt(image, 97, 70, kYellow)) << "the border is drawn over the sublayers";
    EXPECT_TRUE(colorAt(image, 98, 98, kGreen)) << "sublayers are not clipped by default";

    layer->setMasksToBounds(true);
    image = render();
    EXPECT_TRUE(colorAt(image, 98, 98, kWhite)) << "clipped to the rounded bounds";
    EXPECT_TRUE(colorAt(image, 70, 70, kGreen));
}

TEST_F(LayerCompositor, ShapeLayerMaskShowsOnlyItsPath) {
    auto layer = box(root_, {0, 0, 100, 100}, kRed);
    auto mask = platform::ShapeLayer::make();
    mask->setFrame({0, 0, 100, 100});
    mask->setPath(platform::Path::rect({0, 0, 50, 100}));
    layer->setMask(mask);
    Image image = render();
    EXPECT_TRUE(colorAt(image, 25, 50, kRed));
    EXPECT_TRUE(colorAt(image, 75, 50, kWhite));

    // Drawn as a layer of its own, a shape layer fills and strokes its path.
    layer->setMask(nullptr);
    auto shape = platform::ShapeLayer::make();
    shape->setFrame({0, 0, 100, 100});
    shape->setPath(platform::Path::rect({60, 60, 30, 30}));
    shape->setFillColor(kGreen);
    root_->addSublayer(shape);
    image = render();
    EXPECT_TRUE(colorAt(image, 75, 75, kGreen));
    EXPECT_TRUE(colorAt(image, 25, 25, kRed));
}

TEST_F(LayerCompositor, ContentsAreStretchedIntoTheBounds) {
    // 2 x 2 picture: red, green on top; blue, white below.
    const uint32_t pixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    auto picture = Image::fromARGB32(2, 2, pixels);
    ASSERT_TRUE(picture);
    auto layer = layerIn(root_, {0, 0, 100, 100});
    layer->setContents(*picture);
    Image image = render();
    EXPECT_TRUE(colorAt(image, 20, 20, kRed, 0.15));
    EXPECT_TRUE(colorAt(image, 80, 20, kGreen, 0.15));
    EXPECT_TRUE(colorAt(image, 20, 80, kBlue, 0.15));

    // A picture that keeps its size on screen is scaled once and reused; a new picture is not
    // hidden by the old one's scaled copy.
    EXPECT_TRUE(colorAt(render(), 20, 20, kRed, 0.15));
    EXPECT_TRUE(colorAt(render(), 80, 80, kWhite, 0.15));
    const uint32_t bluePixel = 0xFF0000FFu;
    layer->setContents(*Image::fromARGB32(1, 1, &bluePixel));
    EXPECT_TRUE(colorAt(render(), 20, 20, kBlue));
    layer->setContents(*picture);
    EXPECT_TRUE(colorAt(render(), 80, 20, kGreen, 0.15));

    // contentsRect picks the right half.
    layer->setContentsRect({0.5, 0, 0.5, 1});
    EXPECT_TRUE(colorAt(render(), 50, 20, kGreen, 0.15));
}

// Each gravity on a small layer: a 20 x 10 picture of four coloured quarters in a 40 x 40 layer at
// (30, 30) over white. Probes at the middle of each quarter that shows, and just inside and just
// outside each edge of what shows, find the picture where the gravity puts it and nothing else:
// not past the bounds, not where it leaves them empty.
TEST_F(LayerCompositor, ContentsArePlacedByTheirGravity) {
    // Red, green on top; blue, yellow below; each quarter 10 x 5 pixels.
    std::vector<uint32_t> pixels(200);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            pixels[static_cast<size_t>(y * 20 + x)] =
                y < 5 ? (x < 10 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 10 ? 0xFF0000FFu : 0xFFFFFF00u);
    const Image picture = *Image::fromARGB32(20, 10, pixels.data());
    const Rect bounds{30, 30, 40, 40};
    struct Case {
        const char* gravity;
        double contentsScale;
        Rect shown;  // where the whole picture lies (it shows only inside the bounds)
    };
    const Case cases[] = {
        {"resize", 1, {30, 30, 40, 40}},
        {"resizeAspect", 1, {30, 40, 40, 20}},
        {"resizeAspectFill", 1, {10, 30, 80, 40}},
        {"center", 1, {40, 45, 20, 10}},
        {"top", 1, {40, 30, 20, 10}},
        {"bottom", 1, {40, 60, 20, 10}},
        {"left", 1, {30, 45, 20, 10}},
        {"right", 1, {50, 45, 20, 10}},
        {"topLeft", 1, {30, 30, 20, 10}},
        {"topRight", 1, {50, 30, 20, 10}},
        {"bottomLeft", 1, {30, 60, 20, 10}},
        {"bottomRight", 1, {50, 60, 20, 10}},
        {"bottomRight", 2, {60, 65, 10, 5}},  // its own size is pixels / contentsScale
        {"center", 0.25, {10, 30, 80, 40}},   // larger than the bounds: cut at both sides
        {"no such gravity", 1, {30, 30, 40, 40}},
    };
    auto colourIn = [](const Rect& shown, double x, double y) {
        const bool left = x < shown.midX(), top = y < shown.midY();
        return top ? (left ? kRed : kGreen) : (left ? kBlue : kYellow);
    };
    auto layer = layerIn(root_, bounds);
    layer->setContents(picture);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.gravity << " at contents scale " << c.contentsScale);
        layer->setContentsGravity(c.gravity);
        layer->setContentsScale(c.contentsScale);
        const Image image = render();
        const Rect seen = c.shown.intersection(bounds);
        // Each quarter, at the middle of what shows of it.
        for (double fx : {0.25, 0.75})
            for (double fy : {0.25, 0.75}) {
                const Rect quarter{c.shown.minX() + (fx - 0.25) * c.shown.width(),
                                   c.shown.minY() + (fy - 0.25) * c.shown.height(), c.shown.width() / 2,
                                   c.shown.height() / 2};
                const Rect part = quarter.intersection(bounds);
                ASSERT_FALSE(part.isEmpty());
                EXPECT_TRUE(colorAt(image, static_cast<int>(part.midX()), static_cast<int>(part.midY()),
                                    colourIn(c.shown, part.midX(), part.midY()), 0.05));
            }
        // Its edges: the picture 1.5 points inside each, white 1.5 points outside.
        for (double f : {0.25, 0.75}) {
            const double x = seen.minX() + f * seen.width(), y = seen.minY() + f * seen.height();
            const std::pair<double, double> inside[] = {{seen.minX() + 1.5, y},
                                                        {seen.maxX() - 1.5, y},
                                                        {x, seen.minY() + 1.5},
                                                        {x, seen.maxY() - 1.5}};
            const std::pair<double, double> outside[] = {{seen.minX() - 1.5, y},
                                                         {seen.maxX() + 1.5, y},
                                                         {x, seen.minY() - 1.5},
                                                         {x, seen.maxY() + 1.5}};
            for (auto [px, py] : inside)
                EXPECT_TRUE(colorAt(image, static_cast<int>(px), static_cast<int>(py),
                                    colourIn(c.shown, px, py), 0.05));
            for (auto [px, py] : outside)
                EXPECT_TRUE(colorAt(image, static_cast<int>(px), static_cast<int>(py), kWhite));
        }
    }
}

TEST_F(LayerCompositor, DrawInContextFillsABitmapAtTheContentsScale) {
    struct Painted : Layer {
        int draws = 0;
        void drawInContext(platform::GraphicsContext& context) override {
            ++draws;
            context.setFillColor(kBlue);
            context.fillRect({bounds().x(), bounds().y(), 10, 10});  // the top-left corner
        }
    };
    auto layer = std::make_shared<Painted>();
    layer->setBounds({-5, -5, 40, 40});
    layer->setAnchorPoint({0, 0});
    layer->setPosition({20, 20});
    layer->setContentsScale(2);
    root_->addSublayer(layer);
    layer->setNeedsDisplay();
    loop().runOnce();  // displayed when the turn's transaction commits
    EXPECT_EQ(layer->draws, 1);
    EXPECT_EQ(layer->contents().pixelWidth(), 80);
    Image image = render();
    EXPECT_TRUE(colorAt(image, 25, 25, kBlue));
    EXPECT_TRUE(colorAt(image, 35, 35, kWhite));
    EXPECT_EQ(layer->draws, 1) << "not drawn again until marked";

    // Resizing redraws only when asked to.
    layer->setNeedsDisplayOnBoundsChange(true);
    layer->setBounds({0, 0, 20, 20});
    render();
    EXPECT_EQ(layer->draws, 2);
    EXPECT_EQ(layer->contents().pixelWidth(), 40);
}

TEST_F(LayerCompositor, RendersPresentationValuesAtTheGivenTime) {
    auto card = box(root_, {0, 0, 20, 20}, kRed);  // centre (10, 10)
    platform::Transaction::flush();                // shown once: later changes animate
    card->setPosition({90, 10});                   // implicitly animated over 0.25 s
    EXPECT_TRUE(colorAt(render(0), 10, 10, kRed));
    EXPECT_TRUE(colorAt(render(0.125), 50, 10, kRed));
    EXPECT_TRUE(colorAt(render(0.125), 10, 10, kWhite));
    EXPECT_TRUE(colorAt(render(1), 90, 10, kRed));
}

TEST_F(LayerCompositor, WritesAPngSnapshotOfASmallScene) {
    auto felt = box(root_, {0, 0, 100, 100}, Color::rgba(0, 0.4, 0));
    for (int i = 0; i < 3; ++i) {
        auto card = layerIn(felt, {10.0 + 25 * i, 20, 30, 45});
        platform::TransactionScope quiet(true);
        card->setBackgroundColor(i == 1 ? kBlue : kWhite);
        card->setCornerRadius(3);
        card->setBorderWidth(1);
        card->setBorderColor(Color::black());
        card->setTransform(platform::Transform3D::rotation(0.1 * (i - 1), 0, 0, 1));
    }
    char pattern[] = "/tmp/velmora-layers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    std::string path = dir + "/scene.png";
    ASSERT_TRUE(Compositor::writePNG(*root_, {100, 100}, 2, path));
    auto loaded = Image::load(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->pixelWidth(), 200);
    EXPECT_EQ(loaded->pixelHeight(), 200);
    EXPECT_TRUE(colorAt(*loaded, 10, 10, Color::rgba(0, 0.4, 0)));
    EXPECT_TRUE(colorAt(*loaded, 2 * 50, 2 * 42, kBlue)) << "the middle card";
    EXPECT_TRUE(colorAt(*loaded, 2 * 20, 2 * 42, kWhite));
    std::filesystem::remove_all(dir);

    EXPECT_FALSE(Compositor::writePNG(*root_, {0, 0}, 1, dir + "/empty.png"));
}

}  // namespace
