// Geometry of the layer tree: frame, anchor point, bounds origin, transforms (the flipped card
// included), sublayer transforms, key paths of the transform, and point conversion.
#include <numbers>

#include "LayerTestSupport.h"
#include "platform/layers/Transform3D.h"

namespace {

using layertest::expectNear;
using platform::Layer;
using platform::Point;
using platform::Rect;
using platform::Transform3D;

// Builds small layer trees and compares what the layers report with numbers worked out by hand.
// The rule underneath most tests is one chain: a local point is taken relative to the anchor's
// place in the bounds, put through the layer's transform, and moved to the position in the
// superlayer. Conversions are mostly checked in both directions, so the forward chain and its
// inverse have to agree. Later tests leave conversion for the matrix itself, its key paths,
// interpolation and inversion, and end with copying a layer's properties. Each test makes its own
// layers, so the order of the tests does not matter.
class LayerGeometry : public layertest::LayerTest {};

// The card's face-down transform: a half turn about the vertical axis.
Transform3D faceDown() {
    // A default Transform3D is the identity, so only the two changed axes are written. Negating
    // both x and z makes this a turn and not a reflection, and the exact -1 values, free of sine
    // rounding, allow exact comparison below.
    Transform3D t;
    t.m11 = -1;
    t.m33 = -1;
    return t;
}

TEST_F(LayerGeometry, PointToSuperlayerFollowsAnchorBoundsOriginAndPosition) {
    struct Case {
        Point anchor;
        Rect bounds;
        Point position;
        Point local;
        Point expected;
    };
    // The anchor's local place is bounds origin plus anchor times size. In the first row that is
    // (50, 75), so local (0, 0) lies (-50, -75) from it and lands at (200 - 50, 300 - 75) = (150,
    // 225). In the last row the origin (-50, -75) brings the anchor to local (0, 0), which
    // therefore lands on the position itself.
    const Case cases[] = {
        {{0.5, 0.5}, {0, 0, 100, 150}, {200, 300}, {0, 0}, {150, 225}},
        {{0.5, 0.5}, {0, 0, 100, 150}, {200, 300}, {50, 75}, {200, 300}},
        {{0, 0}, {0, 0, 100, 150}, {200, 300}, {0, 0}, {200, 300}},
        {{1, 1}, {0, 0, 100, 150}, {200, 300}, {100, 150}, {200, 300}},
        // A bounds origin shifts the layer's own coordinates, not its place.
        {{0, 0}, {10, 20, 100, 150}, {200, 300}, {10, 20}, {200, 300}},
        {{0.5, 0.5}, {-50, -75, 100, 150}, {200, 300}, {0, 0}, {200, 300}},
    };
    auto parent = Layer::make();
    for (const Case& c : cases) {
        auto layer = Layer::make();
        layer->setAnchorPoint(c.anchor);
        layer->setBounds(c.bounds);
        layer->setPosition(c.position);
        parent->addSublayer(layer);
        expectNear(layer->convertPointToLayer(c.local, parent.get()), c.expected);
        expectNear(layer->convertPointFromLayer(c.expected, parent.get()), c.local);
    }
}

TEST_F(LayerGeometry, FrameGetAndSetUseTheAnchorPoint) {
    auto layer = Layer::make();
    layer->setBounds({0, 0, 100, 150});
    layer->setPosition({200, 300});
    // The frame's origin is position minus anchor times size: 200 - 0.5 * 100 = 150 and 300 - 0.5
    // * 150 = 225.
    EXPECT_EQ(layer->frame(), Rect(150, 225, 100, 150));

    layer->setAnchorPoint({0, 0});
    layer->setFrame({10, 20, 30, 40});
    EXPECT_EQ(layer->position(), (Point{10, 20}));
    EXPECT_EQ(layer->bounds(), Rect(0, 0, 30, 40));

    // A scaled layer's frame is the box around its transformed bounds.
    layer->setAnchorPoint({0.5, 0.5});
    // Set while the transform is still the identity, this gives position (50, 50) and a 100 by 100
    // bounds. Doubling about that centre then reaches from -50 to 150 on both axes.
    layer->setFrame({0, 0, 100, 100});
    layer->setTransform(Transform3D::scale(2, 2, 1));
    EXPECT_EQ(layer->frame(), Rect(-50, -50, 200, 200));
}

TEST_F(LayerGeometry, FaceDownCardMirrorsItsFaceAboutTheVerticalCentre) {
    auto card = Layer::make();
    card->setBounds({0, 0, 100, 150});
    card->setPosition({300, 200});
    auto front = Layer::make();
    front->setBounds({0, 0, 100, 150});
    // The middle of the card's bounds, so the mirror line of the face is the card's own centre
    // line.
    front->setPosition({50, 75});
    front->setTransform(faceDown());
    card->addSublayer(front);

    // x = 10 is 40 left of the centre at 50 and comes out 40 right of it, at 90; y is untouched.
    // The card's own position plays no part, since the result is in the card's coordinates.
    expectNear(front->convertPointToLayer({10, 20}, card.get()), {90, 20});
    expectNear(front->convertPointFromLayer({90, 20}, card.get()), {10, 20});
    EXPECT_EQ(front->frame(), Rect(0, 0, 100, 150));
    // Turning it back up is the identity again.
    EXPECT_TRUE(faceDown().concat(faceDown()).isIdentity());
}

TEST_F(LayerGeometry, NestedTransformsConvertBetweenAnyTwoLayers) {
    auto root = Layer::make();
    // With its frame at (0, 0) and no transform, the root's coordinates match those of the space
    // around it, which is why the null conversion at the end expects the same (70, 80).
    root->setFrame({0, 0, 400, 400});
    auto scaled = Layer::make();
    scaled->setFrame({100, 100, 100, 100});  // centre (150, 150)
    scaled->setTransform(Transform3D::scale(2, 2, 1));
    root->addSublayer(scaled);
    auto turned = Layer::make();
    turned->setFrame({0, 0, 20, 10});  // centre (10, 5) in scaled
    turned->setTransform(Transform3D::rotation(std::numbers::pi / 2, 0, 0, 1));
    scaled->addSublayer(turned);
    auto sibling = Layer::make();
    sibling->setAnchorPoint({0, 0});
    sibling->setPosition({300, 0});
    sibling->setBounds({0, 0, 50, 50});
    root->addSublayer(sibling);

    // turned's (20, 5) is 10 right of its centre; the quarter turn sends it 10 down: (10, 15) in
    // scaled, which is (-40, -35) from scaled's centre, doubled about that centre: (70, 80).
    expectNear(turned->convertPointToLayer({20, 5}, root.get()), {70, 80});
    expectNear(root->convertPointToLayer({70, 80}, turned.get()), {20, 5});
    // The path goes up to the root, giving (70, 80), then down into the sibling, whose local
    // origin sits at (300, 0): 70 - 300 = -230.
    expectNear(turned->convertPointToLayer({20, 5}, sibling.get()), {-230, 80});
    expectNear(sibling->convertPointFromLayer({20, 5}, turned.get()), {-230, 80});
    // Null stands for the space the root sits in.
    expectNear(turned->convertPointToLayer({20, 5}, nullptr), {70, 80});
}

TEST_F(LayerGeometry, SublayerTransformActsAboutTheSuperlayersAnchor) {
    auto parent = Layer::make();
    parent->setFrame({0, 0, 200, 200});
    parent->setSublayerTransform(Transform3D::scale(2, 2, 1));
    auto child = Layer::make();
    child->setFrame({140, 90, 20, 20});  // centre (150, 100)
    parent->addSublayer(child);

    // (10, 10) is the child's centre, at (150, 100) before the sublayer transform. That is (50, 0)
    // from the parent's anchor at (100, 100), and doubling the offset gives (200, 100). Scaling
    // about the parent's corner would give (300, 200) instead.
    expectNear(child->convertPointToLayer({10, 10}, parent.get()), {200, 100});
    expectNear(parent->convertPointToLayer({200, 100}, child.get()), {10, 10});
}

TEST_F(LayerGeometry, EdgeOnLayerCannotTakeAPoint) {
    auto parent = Layer::make();
    parent->setFrame({0, 0, 200, 200});
    auto layer = Layer::make();
    layer->setFrame({0, 0, 100, 100});
    // Zero width collapses the layer onto the line x = 50 and leaves the matrix without an
    // inverse. The probe (50, 50) is on that very line, so the parent answers even there.
    layer->setTransform(Transform3D::scale(0, 1, 1));
    parent->addSublayer(layer);
    Point p = layer->convertPointFromLayer({50, 50}, parent.get());
    // NaN compares unequal to everything, itself included, so it has to be tested with isnan.
    EXPECT_TRUE(std::isnan(p.x));
    EXPECT_EQ(parent->hitTest({50, 50}), parent) << "an edge-on layer is never hit";
}

TEST_F(LayerGeometry, TransformKeyPathsKeepTheOtherParts) {
    auto layer = Layer::make();
    layer->setTransform(Transform3D::rotation(0.5, 0, 0, 1));
    ASSERT_TRUE(layer->setValueForKeyPath("transform.scale", 1.4));
    EXPECT_NEAR(std::get<double>(layer->valueForKeyPath("transform.scale")), 1.4, 1e-12);
    EXPECT_NEAR(std::get<double>(layer->valueForKeyPath("transform.rotation")), 0.5, 1e-12);

    ASSERT_TRUE(layer->setValueForKeyPath("transform.rotation", std::numbers::pi / 2));
    EXPECT_NEAR(std::get<double>(layer->valueForKeyPath("transform.rotation")), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(std::get<double>(layer->valueForKeyPath("transform.scale")), 1.4, 1e-12);

    // Scaling a face-down layer keeps it face down.
    layer->setTransform(faceDown());
    layer->setValueForKeyPath("transform.scale", 2.0);
    // The new scale multiplies the existing axes, so the signs of m11 and m33 survive. Replacing
    // the matrix with a plain scale of 2 would turn the card face up.
    EXPECT_DOUBLE_EQ(layer->transform().m11, -2);
    EXPECT_DOUBLE_EQ(layer->transform().m22, 2);
    EXPECT_DOUBLE_EQ(layer->transform().m33, -2);

    // Unknown key paths and wrong kinds of value are refused and change nothing.
    EXPECT_FALSE(layer->setValueForKeyPath("transform.shear", 1.0));
    // A position is a Point, so a lone number is the wrong kind of value.
    EXPECT_FALSE(layer->setValueForKeyPath("position", 3.0));
    EXPECT_EQ(layer->position(), (Point{0, 0}));
}

TEST_F(LayerGeometry, TransformInterpolationTurnsRatherThanShrinks) {
    Transform3D a = Transform3D::identity();
    Transform3D b = Transform3D::rotation(std::numbers::pi / 2, 0, 0, 1).scaled(2, 2, 1);
    Transform3D mid = Transform3D::interpolate(a, b, 0.5);
    EXPECT_NEAR(mid.rotationValue(), std::numbers::pi / 4, 1e-9);
    // The length of the transformed x axis is its scale, halfway between 1 and 2. Blending the
    // elements instead would give lengths 0.5 and 1 for m11 and m12, a scale of about 1.12.
    EXPECT_NEAR(std::hypot(mid.m11, mid.m12), 1.5, 1e-9);

    // Turning a card over squeezes it through zero width, as seen from the front.
    Transform3D flipMid = Transform3D::interpolate(faceDown(), Transform3D::identity(), 0.5);
    EXPECT_NEAR(flipMid.m11, 0, 1e-12);
    EXPECT_NEAR(flipMid.m22, 1, 1e-12);

    // A perspective transform cannot be taken apart: it blends element by element.
    Transform3D perspective;
    perspective.m34 = -1.0 / 500;
    EXPECT_DOUBLE_EQ(Transform3D::interpolate({}, perspective, 0.5).m34, -1.0 / 1000);

    Transform3D inverse;
    ASSERT_TRUE(b.invert(inverse));
    Transform3D id = b.concat(inverse);
    // The diagonal entries have 1 taken off, so every listed value should be zero.
    for (double v : {id.m11 - 1, id.m12, id.m21, id.m22 - 1, id.m33 - 1, id.m41, id.m42, id.m44 - 1}) {
        EXPECT_NEAR(v, 0, 1e-12);
    }
    EXPECT_FALSE(Transform3D::scale(0, 1, 1).invert(inverse));
}

TEST_F(LayerGeometry, CopyTakesEveryModelPropertyButNotTreeOrAttachments) {
    auto original = Layer::make();
    original->setBounds({1, 2, 30, 40});
    original->setPosition({5, 6});
    original->setZPosition(2.5);
    original->setAnchorPoint({0, 1});
    original->setTransform(faceDown());
    original->setHidden(true);
    original->setDoubleSided(false);
    original->setSublayerTransform(Transform3D::scale(2, 2, 1));
    original->setMasksToBounds(true);
    original->setContentsRect({0, 0, 0.5, 0.5});
    original->setContentsGravity("center");
    original->setName("face");
    original->setOpaque(true);
    original->setNeedsDisplayOnBoundsChange(true);
    original->setEdgeAntialiasingMask(0);
    original->setBackgroundColor(platform::Color::white());
    original->setOpacity(0.5);
    original->setCornerRadius(8);
    original->setBorderWidth(6);
    original->setBorderColor(std::nullopt);
    original->setContentsScale(2);
    original->setAttachment("Game", std::make_shared<int>(7));
    // Gives the copy a sublayer to leave behind; without it the check for an empty list would
    // prove nothing.
    original->addSublayer(Layer::make());

    auto copy = Layer::make();
    copy->copyPropertiesFrom(*original);
    EXPECT_EQ(copy->bounds(), original->bounds());
    EXPECT_EQ(copy->position(), original->position());
    EXPECT_EQ(copy->zPosition(), 2.5);
    EXPECT_EQ(copy->anchorPoint(), original->anchorPoint());
    EXPECT_EQ(copy->transform(), faceDown());
    EXPECT_TRUE(copy->isHidden());
    EXPECT_FALSE(copy->isDoubleSided());
    EXPECT_EQ(copy->sublayerTransform(), original->sublayerTransform());
    EXPECT_TRUE(copy->masksToBounds());
    EXPECT_EQ(copy->contentsRect(), original->contentsRect());
    EXPECT_EQ(copy->contentsGravity(), "center");
    EXPECT_EQ(copy->name(), "face");
    EXPECT_TRUE(copy->isOpaque());
    EXPECT_TRUE(copy->needsDisplayOnBoundsChange());
    EXPECT_EQ(copy->edgeAntialiasingMask(), 0u);
    EXPECT_EQ(copy->backgroundColor(), platform::Color::white());
    EXPECT_EQ(copy->opacity(), 0.5);
    EXPECT_EQ(copy->cornerRadius(), 8);
    EXPECT_EQ(copy->borderWidth(), 6);
    EXPECT_EQ(copy->borderColor(), std::nullopt);
    EXPECT_EQ(copy->contentsScale(), 2);
    EXPECT_TRUE(copy->sublayers().empty());
    EXPECT_EQ(copy->attachment("Game"), nullptr);
    // Shows that the attachment was really stored and that copying did not move it away from the
    // original.
    EXPECT_NE(original->attachment("Game"), nullptr);
}

}  // namespace
