// Hit testing: the front-most layer drawn at a point (zPosition then sublayer order), hidden
// subtrees skipped, a containsPoint override that refuses a whole subtree, transformed layers; and
// a probe table that checks every hit against the compositor's picture.
#include <functional>
#include <map>
#include <numbers>

#include "LayerTestSupport.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/Transform3D.h"

namespace {

using platform::Layer;
using platform::Point;
using platform::Rect;

class LayerHitTest : public layertest::LayerTest {
  protected:
    LayerHitTest() {
        root_->setFrame({0, 0, 400, 300});
        root_->setName("root");
        // Three overlapping cards at (100..200, 100..250), (150..250, ...), (200..300, ...).
        for (int i = 0; i < 3; ++i) {
            cards_[i] = layerIn(root_, {100.0 + 50 * i, 100, 100, 150});
            cards_[i]->setName("card" + std::to_string(i));
            face_[i] = layerIn(cards_[i], {0, 0, 100, 150});
        }
    }
    std::string hitName(Point p) {
        auto hit = root_->hitTest(p);
        if (!hit) {
            return "none";
        }
        // Faces have no names: answer the card they belong to.
        return hit->name().empty() && hit->superlayer() ? hit->superlayer()->name() + ".face" : hit->name();
    }

    std::shared_ptr<Layer> root_ = Layer::make();
    std::shared_ptr<Layer> cards_[3];
    std::shared_ptr<Layer> face_[3];
};

// A layer that refuses touches while it is lifted, as a dragged piece does.
class LiftableLayer : public Layer {
  public:
    bool lifted = false;
    bool containsPoint(Point p) const override { return !lifted && Layer::containsPoint(p); }
};

TEST_F(LayerHitTest, DeepestTopmostLayerAnswers) {
    EXPECT_EQ(hitName({120, 120}), "card0.face");
    EXPECT_EQ(hitName({180, 120}), "card1.face") << "later sibling is on top";
    EXPECT_EQ(hitName({280, 120}), "card2.face");
    EXPECT_EQ(hitName({50, 50}), "root");
    EXPECT_EQ(hitName({500, 50}), "none") << "outside the root";

    // zPosition beats sublayer order; equal zPositions fall back to order.
    cards_[0]->setZPosition(1);
    EXPECT_EQ(hitName({180, 120}), "card0.face");
    cards_[2]->setZPosition(1);
    EXPECT_EQ(hitName({220, 120}), "card2.face");
}

TEST_F(LayerHitTest, HiddenSubtreesAndRefusingLayersAreSkipped) {
    cards_[1]->setHidden(true);
    EXPECT_EQ(hitName({180, 120}), "card0.face");
    cards_[1]->setHidden(false);
    face_[1]->setHidden(true);
    EXPECT_EQ(hitName({180, 120}), "card1") << "a hidden face leaves its card";

    // A lifted piece refuses the point for its sublayers too, so what lies under it is found.
    auto lifted = std::make_shared<LiftableLayer>();
    lifted->setName("lifted");
    lifted->setFrame({100, 100, 100, 150});
    root_->addSublayer(lifted);
    layerIn(lifted, {0, 0, 100, 150});
    EXPECT_EQ(hitName({120, 120}), "lifted.face");
    lifted->lifted = true;
    EXPECT_EQ(hitName({120, 120}), "card0.face");
}

TEST_F(LayerHitTest, TransformedLayersAreHitWhereTheyShow) {
    // Scale card2 to half size about its centre (250, 175): it now covers 225..275 x 137.5..212.5.
    cards_[2]->setTransform(platform::Transform3D::scale(0.5, 0.5, 1));
    EXPECT_EQ(hitName({210, 120}), "card1.face");
    EXPECT_EQ(hitName({230, 150}), "card2.face");
    // A double-sided layer showing its back is drawn, so it takes touches.
    face_[2]->setTransform([] {
        platform::Transform3D t;
        t.m11 = -1;
        t.m33 = -1;
        return t;
    }());
    EXPECT_EQ(hitName({230, 150}), "card2.face");
}

TEST_F(LayerHitTest, TreeEditsRefuseCyclesAndClampIndexes) {
    EXPECT_FALSE(face_[0]->addSublayer(root_));
    EXPECT_FALSE(cards_[0]->addSublayer(cards_[0]));
    EXPECT_FALSE(root_->addSublayer(nullptr));
    EXPECT_EQ(cards_[0]->superlayer(), root_.get());

    auto extra = Layer::make();
    EXPECT_TRUE(root_->insertSublayer(extra, 99));
    EXPECT_EQ(root_->indexOfSublayer(extra.get()), 3);
    EXPECT_TRUE(root_->insertSublayer(extra, -5));
    EXPECT_EQ(root_->indexOfSublayer(extra.get()), 0);
    EXPECT_EQ(root_->sublayers().size(), 4u);

    // Re-adding moves to the top; moving to another superlayer leaves the old one.
    root_->addSublayer(cards_[0]);
    EXPECT_EQ(root_->indexOfSublayer(cards_[0].get()), 3);
    cards_[1]->addSublayer(cards_[0]);
    EXPECT_EQ(root_->indexOfSublayer(cards_[0].get()), -1);
    EXPECT_EQ(cards_[0]->superlayer(), cards_[1].get());
    EXPECT_TRUE(cards_[0]->isDescendantOf(root_.get()));

    std::weak_ptr<Layer> weak = extra;
    extra.reset();
    root_->sublayers().front()->removeFromSuperlayer();
    EXPECT_TRUE(weak.expired()) << "the superlayer held the last reference";
}

TEST_F(LayerHitTest, LayersThatPaintNothingTakeTouchesWhereTheyLie) {
    // An empty pile: no background, no contents, over card0's face; it still takes a drop.
    auto pile = layerIn(root_, {100, 100, 100, 150});
    pile->setName("pile");
    EXPECT_EQ(hitName({120, 120}), "pile");
    // A selected card's border is drawn over its face: a touch there is the card's.
    cards_[2]->setBorderColor(platform::Color::rgba(1, 1, 0, 0.5));
    cards_[2]->setBorderWidth(6);
    EXPECT_EQ(hitName({203, 120}), "card2");
    EXPECT_EQ(hitName({210, 120}), "card2.face");
}

TEST_F(LayerHitTest, ASublayersHitTestSearchesItsOwnLayersWithinTheClipsAbove) {
    // The point is in the card's superlayer space; what lies outside the card's subtree is not found.
    EXPECT_EQ(cards_[0]->hitTest({120, 120}), face_[0]);
    EXPECT_EQ(cards_[0]->hitTest({180, 120}), face_[0]) << "card1 above it is not its own";
    EXPECT_EQ(cards_[0]->hitTest({280, 120}), nullptr);
    // A layer above that clips its sublayers clips the card's picture, and so its touches.
    auto frame = layerIn(root_, {0, 0, 150, 300});
    frame->setMasksToBounds(true);
    frame->addSublayer(cards_[0]);
    EXPECT_EQ(cards_[0]->hitTest({120, 120}), face_[0]);
    EXPECT_EQ(cards_[0]->hitTest({170, 120}), nullptr) << "clipped away by the frame";
    root_->setHidden(true);
    EXPECT_EQ(cards_[0]->hitTest({120, 120}), nullptr) << "a hidden ancestor shows nothing";
}

// The probe table: every row builds a small tree of opaque layers of distinct colours, renders it,
// and checks that the layer hit at the probe is the one the compositor drew there.
class HitProbe : public layertest::LayerTest {
  public:
    struct Row {
        const char* what;
        std::function<void(HitProbe&)> build;
        Point probe;
        const char* drawn;  // the name of the front-most layer drawn at the probe
    };

    std::shared_ptr<Layer> add(const std::shared_ptr<Layer>& parent, const std::string& name, Rect frame) {
        static constexpr platform::Color kPalette[] = {
            platform::Color::rgba(1, 1, 1),   platform::Color::rgba(1, 0, 0),
            platform::Color::rgba(0, 0.6, 0), platform::Color::rgba(0, 0, 1),
            platform::Color::rgba(1, 1, 0),   platform::Color::rgba(0, 1, 1),
            platform::Color::rgba(1, 0, 1),   platform::Color::rgba(0.5, 0.25, 0),
        };
        auto layer = Layer::make();
        layer->setName(name);
        layer->setFrame(frame);
        layer->setBackgroundColor(kPalette[colors_.size() % std::size(kPalette)]);
        colors_[name] = *layer->backgroundColor();
        if (parent)
            parent->addSublayer(layer);
        return layer;
    }
    // A new tree for the next row: a root over the picture, colours given afresh.
    void startRow() {
        colors_.clear();
        root_ = add(nullptr, "root", {0, 0, 100, 100});
    }

    // The layer whose colour the picture shows at p.
    std::string drawnAt(Point p) {
        platform::Image picture = platform::Compositor::renderImage(*root_, {100, 100}, 1, loop().now());
        const platform::Color c = picture.pixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
        for (const auto& [name, color] : colors_)
            if (std::fabs(c.red - color.red) + std::fabs(c.green - color.green) +
                        std::fabs(c.blue - color.blue) <
                    0.05 &&
                c.alpha > 0.99)
                return name;
        return "nothing";
    }
    std::string hitAt(Point p) {
        auto hit = root_->hitTest(p);
        return hit ? hit->name() : "nothing";
    }

    std::shared_ptr<Layer> root_;

  private:
    std::map<std::string, platform::Color> colors_;
};

platform::Transform3D turnedOver() {
    platform::Transform3D t;
    t.m11 = -1;
    t.m33 = -1;
    return t;
}

// A card (20..80 square) over a bottom layer (10..90), over the root; `top` changes the card.
std::function<void(HitProbe&)> cardOver(std::function<void(Layer&)> top) {
    return [top](HitProbe& t) {
        t.add(t.root_, "bottom", {10, 10, 80, 80});
        auto card = t.add(t.root_, "card", {20, 20, 60, 60});
        top(*card);
    };
}

// A shape mask that lets the card show on its left third (20..40) only.
void maskToItsLeftThird(Layer& card) {
    auto mask = platform::ShapeLayer::make();
    mask->setFrame({0, 0, 60, 60});
    mask->setPath(platform::Path::rect({0, 0, 20, 60}));
    card.setMask(mask);
}

// A card whose position animates from (25, 25) to its model place (75, 75) over a second, looked
// at half way: drawn round (50, 50).
void cardInFlight(HitProbe& t) {
    t.add(t.root_, "bottom", {10, 10, 40, 40});
    auto card = t.add(t.root_, "card", {60, 60, 30, 30});
    auto fly = platform::BasicAnimation::make("position");
    fly->setFromValue(Point{25, 25});
    fly->setToValue(Point{75, 75});
    fly->setDuration(1);
    card->addAnimation(*fly, "fly");
}

// A card turned 60 degrees about the vertical axis, seen in perspective: the compositor draws the
// flat part of the transform (a card half as wide, 37.5..62.5), not the projected trapezoid.
void cardInPerspective(HitProbe& t) {
    t.add(t.root_, "bottom", {10, 10, 80, 80});
    auto card = t.add(t.root_, "card", {25, 25, 50, 50});
    platform::Transform3D perspective;
    perspective.m34 = -1.0 / 100;
    card->setTransform(platform::Transform3D::rotation(std::numbers::pi / 3, 0, 1, 0).concat(perspective));
}

TEST_F(HitProbe, TheLayerHitIsTheLayerDrawn) {
    const Row rows[] = {
        {"opacity 0", cardOver([](Layer& c) { c.setOpacity(0); }), {50, 50}, "bottom"},
        {"hidden", cardOver([](Layer& c) { c.setHidden(true); }), {50, 50}, "bottom"},
        {"back face, single-sided",
         cardOver([](Layer& c) {
             c.setTransform(turnedOver());
             c.setDoubleSided(false);
         }),
         {50, 50},
         "bottom"},
        {"back face, double-sided",
         cardOver([](Layer& c) { c.setTransform(turnedOver()); }),
         {50, 50},
         "card"},
        {"outside a shape mask", cardOver(maskToItsLeftThird), {60, 50}, "bottom"},
        {"inside a shape mask", cardOver(maskToItsLeftThird), {30, 50}, "card"},
        {"a hidden mask",
         cardOver([](Layer& c) {
             auto mask = Layer::make();
             mask->setFrame({0, 0, 60, 60});
             mask->setHidden(true);
             c.setMask(mask);
         }),
         {50, 50},
         "bottom"},
        {"an unclipped sublayer outside its superlayer",
         [](HitProbe& t) {
             auto parent = t.add(t.root_, "parent", {10, 10, 30, 30});
             t.add(parent, "child", {40, 40, 30, 30});
         },
         {65, 65},
         "child"},
        {"a sublayer clipped by its superlayer",
         [](HitProbe& t) {
             auto parent = t.add(t.root_, "parent", {10, 10, 30, 30});
             parent->setMasksToBounds(true);
             t.add(parent, "child", {20, 20, 30, 30});
         },
         {45, 45},
         "root"},
        {"a sublayer clipped by its superlayer's rounded corner",
         [](HitProbe& t) {
             auto parent = t.add(t.root_, "parent", {10, 10, 80, 80});
             parent->setMasksToBounds(true);
             parent->setCornerRadius(30);
             t.add(parent, "child", {0, 0, 80, 80});
         },
         {14, 14},
         "root"},
        {"a sublayer of a zero-size layer",
         [](HitProbe& t) {
             auto parent = t.add(t.root_, "parent", {50, 50, 0, 0});
             t.add(parent, "child", {-20, -20, 40, 40});
         },
         {50, 50},
         "child"},
        {"in flight, where it is drawn", cardInFlight, {50, 50}, "card"},
        {"in flight, where it will land", cardInFlight, {80, 80}, "root"},
        {"perspective, left edge", cardInPerspective, {39, 50}, "card"},
        {"perspective, right edge", cardInPerspective, {61, 50}, "card"},
        {"perspective, beside", cardInPerspective, {64, 50}, "bottom"},
        {"zPosition before sublayer order",
         [](HitProbe& t) {
             t.add(t.root_, "first", {20, 20, 50, 50})->setZPosition(1);
             t.add(t.root_, "second", {30, 30, 50, 50});
         },
         {50, 50},
         "first"},
        {"sublayer order",
         [](HitProbe& t) {
             t.add(t.root_, "first", {20, 20, 50, 50});
             t.add(t.root_, "second", {30, 30, 50, 50});
         },
         {50, 50},
         "second"},
        {"a turned superlayer",
         [](HitProbe& t) {
             auto parent = t.add(t.root_, "parent", {20, 20, 60, 60});
             parent->setTransform(platform::Transform3D::rotation(std::numbers::pi / 2, 0, 0, 1));
             t.add(parent, "child", {0, 0, 20, 60});  // its left third, turned to the top third
         },
         {50, 25},
         "child"},
        {"an anchor point at the corner",
         [](HitProbe& t) {
             t.add(t.root_, "bottom", {10, 10, 80, 80});
             auto card = t.add(t.root_, "card", {0, 0, 30, 30});
             card->setAnchorPoint({0, 0});
             card->setPosition({50, 50});
         },
         {70, 70},
         "card"},
    };
    for (const Row& row : rows) {
        {
            platform::TransactionScope quiet(true);
            startRow();
            row.build(*this);
        }
        const double start = loop().now();
        clock_.advance(0.5);
        ASSERT_EQ(drawnAt(row.probe), row.drawn) << row.what << ": the row's picture is not as described";
        EXPECT_EQ(hitAt(row.probe), row.drawn) << row.what;
        clock_.advance(start + 10 - loop().now());  // every animation ended before the next row
    }
}

}  // namespace
