// Hit testing: deepest layer, topmost by zPosition then sublayer order, hidden subtrees skipped,
// a containsPoint override that refuses a whole subtree, and transformed layers.
#include "LayerTestSupport.h"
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

TEST_F(LayerHitTest, SublayersOutsideTheirSuperlayerAreNotHit) {
    auto stray = layerIn(face_[0], {-80, 0, 50, 50});
    stray->setName("stray");
    EXPECT_EQ(hitName({40, 110}), "root") << "the point is outside card0, so its subtree is not searched";
}

TEST_F(LayerHitTest, TransformedLayersAreHitWhereTheyShow) {
    // Scale card2 to half size about its centre (250, 175): it now covers 225..275 x 137.5..212.5.
    cards_[2]->setTransform(platform::Transform3D::scale(0.5, 0.5, 1));
    EXPECT_EQ(hitName({210, 120}), "card1.face");
    EXPECT_EQ(hitName({230, 150}), "card2.face");
    // The face-down front of a card still takes touches: hit testing ignores facing.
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

}  // namespace
