// The common node options: XML to table and table to node, for plain nodes, sprites and widgets.
#include <gtest/gtest.h>

#include <string>

#include "LayoutTestSupport.h"
#include "engine/layouts/ComExtensionData.h"
#include "engine/layouts/NodeReader.h"
#include "engine/layouts/SpriteReader.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/LayoutComponent.h"
#include "engine/ui/Widget.h"

namespace engine::testing {
namespace {

using authoring::ComExtensionData;
using Edge = ui::LayoutComponent::HorizontalEdge;
using VEdge = ui::LayoutComponent::VerticalEdge;

// The fixture adds nothing to LayoutTest. Its tests take one of two routes: load() turns element
// text into a fresh node, while convertLayout() with a reader's setPropsWithFlatBuffers() applies
// the table to a node the test has already set up, which shows what the reader overwrites and what
// it leaves alone.
class NodeOptionsTest : public LayoutTest {};

// The match is exact and case-sensitive: "true" and "1" hide the node just as "False" does, and
// only a missing attribute falls back to visible.
TEST_F(NodeOptionsTest, VisibilityIsOnOnlyForTrueOrWithoutTheAttribute) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {R"( VisibleForFrame="True")", true},
        {R"( VisibleForFrame="true")", false},
        {R"( VisibleForFrame="1")", false},
        {R"( VisibleForFrame="False")", false},
    };
    for (const auto& [attribute, visible] : cases) {
        // Each attribute text brings its own leading space, so it can be joined straight onto the
        // ctype; the empty one leaves the element without the attribute.
        Node* node = load(std::string("<ObjectData ctype=\"NodeObjectData\"") + attribute + "/>");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->isVisible(), visible) << attribute;
    }
}

TEST_F(NodeOptionsTest, AlphaKeepsItsLowByteAndWhiteColourIsStillApplied) {
    Node* node =
        load(R"(<ObjectData ctype="NodeObjectData" Alpha="300"><CColor R="10" G="20" B="30"/></ObjectData>)");
    ASSERT_NE(node, nullptr);
    // 300 does not fit in a byte: 300 - 256 = 44.
    EXPECT_EQ(node->getOpacity(), 44);
    EXPECT_EQ(node->getColor(), Color3B(10, 20, 30));

    // This node starts with a colour and an opacity that are not the defaults. On a fresh node, a
    // skipped step and an applied default would look the same.
    Node* white = Node::create();
    white->setColor(Color3B(1, 2, 3));
    white->setOpacity(9);
    // FlatBuffers tables are read in place, so the bytes stay in a named variable until the reader
    // has finished with them.
    auto bytes = convertLayout(layoutDocument(R"(<ObjectData ctype="NodeObjectData" Alpha="255"/>)"));
    authoring::NodeReader::getInstance()->setPropsWithFlatBuffers(
        white, authoring::asTable(rootOptions<authoring::NodeOptionsTable>(bytes)));
    EXPECT_EQ(white->getOpacity(), 9) << "alpha 255 leaves the opacity alone";
    EXPECT_EQ(white->getColor(), Color3B::WHITE) << "the colour is applied even when white";
}

// The sprite reader's own colour and flip steps after the node options: a colour alpha other than
// 255 replaces the opacity, a non-white colour is applied, and only true flips are applied.
TEST_F(NodeOptionsTest, SpritesTakeColourAlphaAndTrueFlips) {
    struct Case {
        const char* element;
        GLubyte opacity;
        Color3B colour;
        bool flipX, flipY;
    };
    // Both elements carry Alpha 200. With A="255" the 200 stands; with A="128" the sprite ends at
    // 128, so the colour's alpha wins over the node's. Each case also sets a single flip, which
    // shows that the two axes are not mixed up.
    const Case cases[] = {
        {R"(<ObjectData ctype="SpriteObjectData" Alpha="200" FlipX="True">)"
         R"(<CColor A="255" R="10" G="20" B="30"/></ObjectData>)",
         200, Color3B(10, 20, 30), true, false},
        {R"(<ObjectData ctype="SpriteObjectData" Alpha="200" FlipY="True">)"
         R"(<CColor A="128" R="255" G="255" B="255"/></ObjectData>)",
         128, Color3B::WHITE, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // A dynamic_cast of null gives null, so the next check catches both a failed load and a
        // node of the wrong type.
        auto* sprite = dynamic_cast<Sprite*>(load(c.element));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getOpacity(), c.opacity);
        EXPECT_EQ(sprite->getColor(), c.colour);
        EXPECT_EQ(sprite->isFlippedX(), c.flipX);
        EXPECT_EQ(sprite->isFlippedY(), c.flipY);
    }
    // A false flip leaves an earlier flip in place.
    Sprite* flipped = Sprite::create();
    // The flip is set before the reader runs, because on a new sprite an ignored False and an
    // applied False could not be told apart.
    flipped->setFlippedX(true);
    auto bytes = convertLayout(layoutDocument(R"(<ObjectData ctype="SpriteObjectData" FlipX="False"/>)"));
    authoring::SpriteReader::getInstance()->setPropsWithFlatBuffers(
        flipped, authoring::asTable(rootOptions<authoring::SpriteOptionsTable>(bytes)));
    EXPECT_TRUE(flipped->isFlippedX());
}

// Two table defaults behave differently here. A missing AnchorPoint is written as (0, 0) and
// applied, which moves a sprite off its centre, whereas an explicit (0.5, 0.5) is taken as nothing
// to do and the node's own anchor stays.
TEST_F(NodeOptionsTest, AnchorPointAndScaleKeepTheNodesOwnWhereTheTableHoldsTheDefault) {
    // A sprite starts centred: without an AnchorPoint element it gets (0, 0); (0.5, 0.5) is not
    // applied at all.
    Node* sprite = load(R"(<ObjectData ctype="SpriteObjectData"><Scale ScaleX="2"/></ObjectData>)");
    ASSERT_NE(dynamic_cast<Sprite*>(sprite), nullptr);
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2);
    // Only ScaleX was given, and the absent ScaleY leaves the scale at 1.
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1);

    Node* centred = Node::create();
    // Neither value matches what the table will hold, so a reader that applied the table blindly
    // would change them. Both fractions are exact in binary, which makes the exact comparison
    // below sound.
    centred->setAnchorPoint(Vec2(0.25f, 0.75f));
    centred->setScaleY(3);
    auto bytes = convertLayout(layoutDocument(
        R"(<ObjectData ctype="NodeObjectData"><AnchorPoint ScaleX="0.5" ScaleY="0.5"/></ObjectData>)"));
    authoring::NodeReader::getInstance()->setPropsWithFlatBuffers(
        centred, authoring::asTable(rootOptions<authoring::NodeOptionsTable>(bytes)));
    EXPECT_EQ(centred->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(centred->getScaleY(), 3);
}

// Even the ctype is missing here, and a plain node with every checked option at its default is
// still expected.
TEST_F(NodeOptionsTest, AnElementWithNothingGivesTheDefaults) {
    Node* node = load("<ObjectData/>");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "");
    EXPECT_EQ(node->getTag(), 0);
    EXPECT_EQ(node->getContentSize(), Size(0, 0));
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(node->getColor(), Color3B::WHITE);
    // The layout component is attached although the element names no edge, margin or percentage.
    auto* layout =
        dynamic_cast<ui::LayoutComponent*>(node->getComponent(ui::LayoutComponent::kComponentName));
    ASSERT_NE(layout, nullptr);
    EXPECT_FALSE(layout->isPositionPercentXEnabled());
    EXPECT_FALSE(layout->isStretchWidthEnabled());
    EXPECT_EQ(layout->getHorizontalEdge(), Edge::NONE);
    EXPECT_EQ(layout->getVerticalEdge(), VEdge::NONE);
}

TEST_F(NodeOptionsTest, EdgeTextsAndMargins) {
    struct Case {
        const char* horizontal;
        const char* vertical;
        Edge h;
        VEdge v;
    };
    // Each axis knows its own two edge names plus BothEdge, which becomes CENTER. A name from the
    // other axis, an unknown word or an empty text gives NONE, so "TopEdge" as a horizontal edge
    // has no effect.
    const Case cases[] = {
        {"LeftEdge", "BottomEdge", Edge::LEFT, VEdge::BOTTOM},
        {"RightEdge", "TopEdge", Edge::RIGHT, VEdge::TOP},
        {"BothEdge", "BothEdge", Edge::CENTER, VEdge::CENTER},
        {"TopEdge", "LeftEdge", Edge::NONE, VEdge::NONE},
        {"Center", "", Edge::NONE, VEdge::NONE},
    };
    for (const Case& c : cases) {
        // The margins are the same in each case and are expected to be read whether or not the
        // edge text was recognised: LeftMargin is 4.5, and TopMargin holds no number.
        Node* node = load(std::string("<ObjectData HorizontalEdge=\"") + c.horizontal + "\" VerticalEdge=\"" +
                          c.vertical + "\" LeftMargin=\"4.5\" TopMargin=\"x\"/>");
        auto* layout =
            dynamic_cast<ui::LayoutComponent*>(node->getComponent(ui::LayoutComponent::kComponentName));
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->getHorizontalEdge(), c.h) << c.horizontal;
        EXPECT_EQ(layout->getVerticalEdge(), c.v) << c.vertical;
        EXPECT_FLOAT_EQ(layout->getLeftMargin(), 4.5f);
        EXPECT_FLOAT_EQ(layout->getTopMargin(), 0) << "text without a number reads 0";
    }
}

// Applying options twice to one node must update the attached extension data, not add a second
// component beside it.
TEST_F(NodeOptionsTest, TwoLoadsLeaveOneExtensionDataWithTheSecondValues) {
    Node* node = Node::create();
    auto first = convertLayout(layoutDocument(R"(<ObjectData ActionTag="7" UserData="one"/>)"));
    auto second = convertLayout(layoutDocument(R"(<ObjectData ActionTag="9" UserData="two"/>)"));
    authoring::NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, authoring::asTable(rootOptions<authoring::NodeOptionsTable>(first)));
    authoring::NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, authoring::asTable(rootOptions<authoring::NodeOptionsTable>(second)));
    auto* extension = dynamic_cast<ComExtensionData*>(node->getComponent(ComExtensionData::kComponentName));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getActionTag(), 9);
    EXPECT_EQ(extension->getCustomProperty(), "two");
    // Removal takes one component by name. Had the second load attached another, the lookup after
    // it would still find something.
    node->removeComponent(ComExtensionData::kComponentName);
    EXPECT_EQ(node->getComponent(ComExtensionData::kComponentName), nullptr) << "only one was attached";
}

TEST_F(NodeOptionsTest, ExtensionDataStartsEmpty) {
    // Made directly, without a reader, so these are the component's own starting values and not
    // ones taken from a table.
    ComExtensionData* extension = ComExtensionData::create();
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getName(), "ComExtensionData");
    EXPECT_EQ(extension->getActionTag(), 0);
    EXPECT_EQ(extension->getCustomProperty(), "");
    extension->setActionTag(7);
    EXPECT_EQ(extension->getActionTag(), 7);
}

// The widget route differs from the plain node's: the centred anchor that nodes skip is applied
// here, and the callback type and name are kept as plain text for later use.
TEST_F(NodeOptionsTest, WidgetsTakeEveryValueAndKeepTheirCallbackTexts) {
    Node* node =
        load(R"(<ObjectData ctype="WidgetObjectData" Name="w" Tag="4" ActionTag="11" TouchEnable="True"
        CallBackType="Click" CallBackName="onPlay" FlipX="True">
        <Size X="30" Y="20"/><AnchorPoint ScaleX="0.5" ScaleY="0.5"/><Position X="5" Y="6"/>
      </ObjectData>)");
    auto* widget = dynamic_cast<ui::Widget*>(node);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getAnchorPoint(), Vec2(0.5f, 0.5f)) << "widgets apply the anchor, centred too";
    EXPECT_EQ(widget->getContentSize(), Size(30, 20));
    EXPECT_EQ(widget->getActionTag(), 11);
    EXPECT_TRUE(widget->isTouchEnabled());
    EXPECT_TRUE(widget->isFlippedX());
    EXPECT_EQ(widget->getCallbackType(), "Click");
    EXPECT_EQ(widget->getCallbackName(), "onPlay");
    // The element has no Alpha, and the widget ends fully opaque.
    EXPECT_EQ(widget->getOpacity(), 255);
    // Nothing in the element asks for the layout component; loading a widget switches it on.
    EXPECT_TRUE(widget->isLayoutComponentEnabled());
}

}  // namespace
}  // namespace engine::testing
