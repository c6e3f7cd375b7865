// Older layout forms: JSON layouts through the loader, the widget reader's older JSON and binary
// paths, and the older UI reader's widget trees (JSON and binary documents).
#include <rapidjson/document.h>

#include "BinaryDocumentBuilder.h"
#include "LayoutTestSupport.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/ComAudio.h"
#include "engine/layouts/ComExtensionData.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/WidgetReader.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

namespace engine::testing {
namespace {

using authoring::testing::BinaryDocumentBuilder;

// Adds a short way to load one node to LayoutTest. The tests here reach the older forms from
// several sides: the loader with text or files, a single reader with one record, and the older UI
// reader with whole documents.
class JsonLayoutTest : public LayoutTest {
  protected:
    // A layout whose root is one "Node" with the given options.
    Node* plainNode(const std::string& options) {
        // The options are joined into the text as they are, so they must be a complete JSON
        // object, braces included. No "engineVersion" is given.
        return CSLoader::getInstance()->loadJsonContent(R"({"nodeTree": {"classname": "Node", "options": )" +
                                                        options + "}}");
    }
};

TEST_F(JsonLayoutTest, NodePropertiesTakeTheirDefaultsAndLowBytes) {
    struct Case {
        const char* options;
        bool visible;
        uint8_t opacity;
        Color3B color;
    };
    // Numbers for opacity and colour keep their low byte: 511 = 256 + 255 gives 255, 256 gives 0,
    // and 767 and 1023 also end in 255. So 256 makes a node fully transparent instead of fully
    // opaque. A missing colour part or opacity counts as 255, and "visible" must be the JSON value
    // true, so the number 1 hides the node.
    const Case cases[] = {
        {R"({})", false, 255, Color3B(255, 255, 255)},  // no "visible": hidden
        {R"({"visible": true})", true, 255, Color3B(255, 255, 255)},
        {R"({"visible": 1})", false, 255, Color3B(255, 255, 255)},  // only the literal true
        {R"({"visible": true, "opacity": 511})", true, 255, Color3B(255, 255, 255)},
        {R"({"visible": true, "opacity": 256})", true, 0, Color3B(255, 255, 255)},
        {R"({"visible": true, "colorR": 255, "colorG": 255, "colorB": 254})", true, 255,
         Color3B(255, 255, 254)},
        {R"({"visible": true, "colorR": 511, "colorG": 767, "colorB": 1023})", true, 255,
         Color3B(255, 255, 255)},
    };
    for (const Case& c : cases) {
        Node* node = plainNode(c.options);
        ASSERT_NE(node, nullptr) << c.options;
        EXPECT_EQ(node->isVisible(), c.visible) << c.options;
        EXPECT_EQ(node->getOpacity(), c.opacity) << c.options;
        EXPECT_EQ(node->getColor(), c.color) << c.options;
    }
    // Pairs are given by half on purpose: "x" without "y" and "width" without "height" show that
    // the missing half becomes 0.
    Node* node = plainNode(R"({"x": 5, "scaleY": 2, "anchorPointX": 0.5, "anchorPointY": 0, "width": 30,
                               "ZOrder": 3, "tag": 9, "actionTag": 44})");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getPosition(), Vec2(5, 0));
    EXPECT_FLOAT_EQ(node->getScaleY(), 2.0f);
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.0f));
    // "tag" and "actionTag" are separate numbers: the first goes to the node itself, the second to
    // the extension component fetched below, so neither overwrites the other.
    EXPECT_EQ(node->getContentSize(), Size(30, 0));
    EXPECT_EQ(node->getLocalZOrder(), 3);
    EXPECT_EQ(node->getTag(), 9);
    auto* extension = dynamic_cast<authoring::ComExtensionData*>(
        node->getComponent(authoring::ComExtensionData::kComponentName));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getActionTag(), 44);
}

TEST_F(JsonLayoutTest, AudioComponentsAreAddedDisabledWithoutTheirFlag) {
    // The first component has no "componentEnabled" and is added switched off, the second turns it
    // on, and the third has its type in the wrong case and is dropped without failing the node.
    Node* node = plainNode(R"({"components": [
        {"componentType": "ComAudio", "componentName": "quiet", "comAudioFilePath": "a.wav", "comAudioloop": true},
        {"componentType": "ComAudio", "componentName": "on", "componentEnabled": true},
        {"componentType": "comaudio", "componentName": "ignored"}]})");
    ASSERT_NE(node, nullptr);
    auto* quiet = dynamic_cast<authoring::ComAudio*>(node->getComponent("quiet"));
    // The component is found under its "componentName", so names have to differ within a node for
    // a lookup like this to work.
    ASSERT_NE(quiet, nullptr);
    EXPECT_FALSE(quiet->isEnabled());
    EXPECT_TRUE(quiet->isLoop());
    EXPECT_EQ(quiet->getFile(), "a.wav");
    ASSERT_NE(node->getComponent("on"), nullptr);
    EXPECT_TRUE(node->getComponent("on")->isEnabled());
    EXPECT_EQ(node->getComponent("ignored"), nullptr);
}

TEST_F(JsonLayoutTest, UnknownOrMiscasedClassesAndBadTextGiveNoNode) {
    CSLoader* loader = CSLoader::getInstance();
    // Class names are matched with their case: "node" is as unknown as "Nonesuch". The array below
    // is valid JSON but no object, so it holds no node tree.
    EXPECT_EQ(loader->loadJsonContent(R"({"nodeTree": {"classname": "node", "options": {}}})"), nullptr);
    EXPECT_EQ(loader->loadJsonContent(R"({"nodeTree": {"classname": "Nonesuch"}})"), nullptr);
    EXPECT_EQ(loader->loadJsonContent(R"([1, 2])"), nullptr);
    for (const char* text : {"{not json", ""}) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(loader->loadJsonContent(text), nullptr) << text;
        // The capture is ended in the same pass that began it, as googletest allows one stdout
        // capture at a time and the next text starts another.
        const std::string log = ::testing::internal::GetCapturedStdout();
        // The whole output is compared, so a second line or a message from another layer would
        // fail this too.
        EXPECT_EQ(log, "CSLoader: JSON layout refused: the text does not parse\n")
            << "one line for \"" << text << "\"";
    }
}

TEST_F(JsonLayoutTest, ReaderForWidgetTestsSubclassBeforeBase) {
    struct Case {
        ui::Widget* widget;
        const char* reader;
    };
    // A scroll view, list view or page view is also a Layout, so a test for Layout made first
    // would name "LayoutReader" for them; the more derived classes must come first. A plain widget
    // falls through to "WidgetReader", and null gives an empty name instead of a crash. A new
    // widget class needs its check placed before those of its bases.
    const Case cases[] = {
        {ui::PageView::create(), "PageViewReader"},     {ui::ListView::create(), "ListViewReader"},
        {ui::ScrollView::create(), "ScrollViewReader"}, {ui::Layout::create(), "LayoutReader"},
        {ui::Button::create(), "ButtonReader"},         {ui::TextAtlas::create(), "TextAtlasReader"},
        {ui::TextBMFont::create(), "TextBMFontReader"}, {ui::Text::create(), "TextReader"},
        {ui::Widget::create(), "WidgetReader"},         {nullptr, ""},
    };
    for (const Case& c : cases) {
        // The loader and the older UI reader each offer this lookup, and the two must agree, or a
        // widget would be read differently depending on the way in.
        EXPECT_EQ(CSLoader::readerNameForWidget(c.widget), c.reader);
        EXPECT_EQ(authoring::GUIReader::readerNameForWidget(c.widget), c.reader);
    }
}

TEST_F(JsonLayoutTest, WidgetsUnderPlainWidgetsMoveByTheAnchorBefore3x) {
    // "ignoreSize" is false so that the width and height take effect. The anchor (0.5, 0.5) of a
    // 100 by 40 image is (50, 20) in points, and that is the amount the button may move by.
    const std::string tree = R"("nodeTree": {"classname": "ImageView",
        "options": {"classname": "ImageView", "ignoreSize": false, "width": 100, "height": 40, "anchorPointX": 0.5, "anchorPointY": 0.5},
        "children": [{"classname": "Button", "options": {"classname": "Button", "x": 10, "y": 20}}]})";
    struct Case {
        const char* version;
        Vec2 position;
    };
    // Version "3.x" leaves the button at (10, 20). For "2.1" the parent's anchor is added: 10 + 50
    // = 60 and 20 + 20 = 40. A layout without a version is treated as an old one and moves too.
    const Case cases[] = {{R"("engineVersion": "3.x",)", Vec2(10, 20)},
                          {R"("engineVersion": "2.1",)", Vec2(60, 40)},
                          {"", Vec2(60, 40)}};
    for (const Case& c : cases) {
        Node* root = CSLoader::getInstance()->loadJsonContent(std::string("{") + c.version + tree + "}");
        ASSERT_NE(root, nullptr) << c.version;
        ASSERT_EQ(root->getChildrenCount(), 1u) << c.version;
        EXPECT_EQ(root->getChildren().at(0)->getPosition(), c.position) << c.version;
    }
    // Children of layouts never move.
    Node* panel = CSLoader::getInstance()->loadJsonContent(R"({"nodeTree": {"classname": "Panel",
        "options": {"classname": "Panel", "width": 100, "height": 40},
        "children": [{"classname": "Button", "options": {"classname": "Button", "x": 10, "y": 20}}]}})");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(dynamic_cast<ui::Layout*>(panel));
    ASSERT_EQ(panel->getChildrenCount(), 1u);
    EXPECT_EQ(panel->getChildren().at(0)->getPosition(), Vec2(10, 20));
}

// Fault mended: a sub-layout's directory used to stay in force for the rest of the outer load.
TEST_F(JsonLayoutTest, SubLayoutRestoresTheOuterDirectory) {
    // The sub-layout gives its root the tag 2, which the outer entry's options later replace.
    writeText("inner/sub.json",
              R"({"nodeTree": {"classname": "Node", "options": {"visible": true, "tag": 2}}})");
    // A further child follows the sub-layout, so part of the outer load still has to run after the
    // inner one has ended; that is where a wrong directory would do harm.
    writeText("outer/main.json", R"({"nodeTree": {"classname": "Node", "options": {"visible": true},
        "children": [{"classname": "SubGraph", "options": {"fileName": "inner/sub.json", "visible": true}},
                     {"classname": "Node", "options": {"tag": 3}}]}})");
    Node* root = CSLoader::createNode("outer/main.json");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 2u);
    // The outer options have no "tag", which counts as 0 and overwrites the 2 from the
    // sub-layout's file.
    EXPECT_EQ(root->getChildren().at(0)->getTag(), 0);  // the sub-layout's root, then the options' tag
    // The loader and the older UI reader each keep a directory, and both have to return to the
    // outer one. "inner/" in either would make later relative names resolve in the wrong folder.
    EXPECT_EQ(CSLoader::getInstance()->getJsonDirectory(), "outer/");
    EXPECT_EQ(authoring::GUIReader::getInstance()->getFilePath(), "outer/");
}

TEST_F(JsonLayoutTest, SubLayoutIncludingItselfStops) {
    writeText("loop.json",
              R"({"nodeTree": {"classname": "SubGraph", "options": {"fileName": "loop.json"}}})");
    // The file names itself as its sub-layout, so loading without a stop would recurse until the
    // stack ran out. The load has to end, and still give a node.
    EXPECT_NE(CSLoader::createNode("loop.json"), nullptr);
}

// A sub-layout whose file is missing is said to be missing (not text that does not parse), and
// an empty node stands in its place.
TEST_F(JsonLayoutTest, MissingSubLayoutIsLoggedAsMissing) {
    writeText("outer.json", R"({"nodeTree": {"classname": "Node", "options": {"visible": true},
        "children": [{"classname": "SubGraph", "options": {"fileName": "gone/sub.json", "tag": 7}}]}})");
    ::testing::internal::CaptureStdout();
    Node* root = CSLoader::createNode("outer.json");
    // The capture ends before the first ASSERT, which could return early and leave it running into
    // the next test.
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(root->getChildren().at(0)->getTag(), 7);
    // The comparison covers the full output, so the missing file must be reported once and by the
    // path the options gave.
    EXPECT_EQ(log, "CSLoader: JSON layout \"gone/sub.json\" refused: no such file\n");
}

TEST_F(JsonLayoutTest, WidgetJsonPropertiesAndColours) {
    rapidjson::Document options;
    // Half the values are missing here too: no "colorG", "colorB", "anchorPointX" or "y", and no
    // name or visibility.
    options.Parse(
        R"({"colorR": 10, "anchorPointY": 0.2, "x": 4, "layoutParameter": {"type": 3, "marginLeft": 5}})");
    ui::Widget* widget = ui::Widget::create();
    // An anchor that is neither the default nor the JSON's value, so the checks can tell a kept x
    // from one that was reset.
    widget->setAnchorPoint(Vec2(0.7f, 0.7f));
    authoring::WidgetReader* reader = authoring::WidgetReader::getInstance();
    // Properties and colours are read by separate calls, and a caller that skips the second leaves
    // the colours in the options unread.
    reader->setPropsFromJsonDictionary(widget, options);
    reader->setColorPropsFromJsonDictionary(widget, options);
    EXPECT_EQ(widget->getName(), "default");
    // A widget without "visible" is shown, unlike the plain "Node" entries above, which are hidden
    // without it.
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->getColor(), Color3B(10, 255, 255));
    // Only the half that is given changes: y becomes 0.2 and x keeps its 0.7. The position
    // differs, as its missing y becomes 0.
    EXPECT_FLOAT_EQ(widget->getAnchorPoint().x, 0.7f);
    EXPECT_FLOAT_EQ(widget->getAnchorPoint().y, 0.2f);
    EXPECT_EQ(widget->getPosition(), Vec2(4, 0));
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);  // type 3 sets none
}

// Fault mended: a pending size from one widget's older binary record leaked into the next.
TEST_F(JsonLayoutTest, OlderBinaryRecordValuesDoNotLeakIntoTheNextWidget) {
    BinaryDocumentBuilder builder;
    // The first record sets a size and turns off "ignoreSize"; the second has neither, so a size
    // on the second widget could come only from its own earlier value or from a leak. The binary
    // form keeps its values as text, which is why the numbers are written as strings.
    auto first = builder.object("Options", {{"ignoreSize", BinaryDocumentBuilder::number("0")},
                                            {"width", BinaryDocumentBuilder::number("100")},
                                            {"height", BinaryDocumentBuilder::number("50")},
                                            {"touchAble", BinaryDocumentBuilder::text("true")},
                                            {"name", BinaryDocumentBuilder::text("")}});
    auto second = builder.object("Options", {{"x", BinaryDocumentBuilder::number("7")},
                                             {"touchAble", BinaryDocumentBuilder::text("1")}});
    auto root = builder.object("Pair", {{"first", first}, {"second", second}});
    std::vector<uint8_t> bytes = builder.build(root);
    authoring::BinaryLayoutDocument document;
    ASSERT_TRUE(document.load(bytes.data(), bytes.size()));
    authoring::WidgetReader* reader = authoring::WidgetReader::getInstance();
    ui::Widget* a = ui::Widget::create();
    ui::Widget* b = ui::Widget::create();
    // Gives the second widget a size of its own, one that no record mentions, so keeping it and
    // taking over (100, 50) look different.
    b->ignoreContentAdaptWithSize(false);
    b->setContentSize(Size(8, 9));
    // The reader is a shared instance and both records pass through it one after the other. This
    // is the order in which values held back from the first could reach the second.
    reader->setPropsFromBinary(a, &document, document.root()->child(&document, 0));
    reader->setPropsFromBinary(b, &document, document.root()->child(&document, 1));
    EXPECT_EQ(a->getContentSize(), Size(100, 50));
    // An empty name is treated like a missing one.
    EXPECT_EQ(a->getName(), "default");
    EXPECT_FALSE(a->isTouchEnabled());  // "true" is not "1"
    EXPECT_EQ(b->getContentSize(), Size(8, 9));
    EXPECT_EQ(b->getPosition(), Vec2(7, 0));
    EXPECT_TRUE(b->isTouchEnabled());
}

TEST_F(JsonLayoutTest, OlderUiReaderBuildsTreesFromJsonAndBinaryDocuments) {
    authoring::WidgetPropertiesReader0300 properties;
    rapidjson::Document json;
    // The middle widget is an image view and not a layout, so its child is moved by the anchor.
    // "designWidth" is 0 and "designHeight" is missing, to show the design size that is used
    // instead.
    json.Parse(
        R"({"designWidth": 0, "widgetTree": {"classname": "Panel", "options": {"width": 200, "height": 100},
        "children": [{"classname": "ImageView", "options": {"ignoreSize": false, "width": 100, "height": 50},
                      "children": [{"classname": "TextButton", "options": {"x": 10, "y": 20}}]}]}})");
    ui::Widget* root = properties.createWidgetFromJson(json, "dir/", "screen.json");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(dynamic_cast<ui::Layout*>(root));
    // The design size is kept in the shared reader under the file name passed to the call. With no
    // usable size in the document it is (480, 320).
    EXPECT_EQ(authoring::GUIReader::getInstance()->getFileDesignSize("screen.json"), Size(480, 320));
    ASSERT_EQ(root->getChildrenCount(), 1u);
    Node* image = root->getChildren().at(0);
    ASSERT_EQ(image->getChildrenCount(), 1u);
    // The older class name "TextButton" is mapped to a plain Button.
    EXPECT_TRUE(dynamic_cast<ui::Button*>(image->getChildren().at(0)));
    // The image view's anchor in points is (50, 25): the button at (10, 20) ends at (60, 45).
    EXPECT_EQ(image->getChildren().at(0)->getPosition(), Vec2(60, 45));

    BinaryDocumentBuilder builder;
    // The binary tree is put together from the inside out, since an object takes its finished
    // children as values: button, then page, then page view, then document.
    auto button = builder.object(
        "W", {{"classname", BinaryDocumentBuilder::text("Button")},
              {"options", builder.object("O", {{"name", BinaryDocumentBuilder::text("ok")}})}});
    auto page = builder.object(
        "W", {{"classname", BinaryDocumentBuilder::text("Panel")},
              {"options", builder.object("O", {{"width", BinaryDocumentBuilder::number("30")}})},
              {"children", BinaryDocumentBuilder::array({button})}});
    // The page view has no "options" object, so its size stays zero until the reader fills it in.
    auto pages = builder.object("W", {{"classname", BinaryDocumentBuilder::text("PageView")},
                                      {"children", BinaryDocumentBuilder::array({page})}});
    auto document = builder.object("Doc", {{"designWidth", BinaryDocumentBuilder::number("320")},
                                           {"designHeight", BinaryDocumentBuilder::number("200")},
                                           {"widgetTree", pages}});
    std::vector<uint8_t> bytes = builder.build(document, true);
    authoring::BinaryLayoutDocument binary;
    ASSERT_TRUE(binary.load(bytes.data(), bytes.size()));
    // The same `properties` object reads the second document, so nothing from the JSON one may
    // carry over: the size must come from this document's 320 by 200, not from the (480, 320) used
    // before.
    ui::Widget* tree = properties.createWidgetFromBinaryDocument(&binary, binary.root(), "screen.bin");
    auto* pageView = dynamic_cast<ui::PageView*>(tree);
    ASSERT_NE(pageView, nullptr);
    EXPECT_EQ(pageView->getContentSize(), Size(320, 200));  // zero size takes the design size
    // The panel under "children" has to arrive as a page, not as an ordinary child, and the button
    // named "ok" inside that page.
    ASSERT_EQ(pageView->getItems().size(), 1u);
    EXPECT_NE(pageView->getItems().at(0)->getChildByName("ok"), nullptr);
}

TEST_F(JsonLayoutTest, PanelColourDefaultsByClassAndScrollInnerSizeByForm) {
    rapidjson::Document empty;
    // An empty object, so the colours and opacity below are the readers' own defaults.
    empty.Parse("{}");
    struct Case {
        ui::Layout* panel;
        const char* reader;
        Color3B solid;
    };
    // These classes share the Layout base but not the default background colour, so each needs its
    // own reader; reading a list view with "LayoutReader" would give it the wrong one.
    const Case cases[] = {
        {ui::Layout::create(), "LayoutReader", Color3B(150, 200, 255)},
        {ui::ScrollView::create(), "ScrollViewReader", Color3B(255, 150, 100)},
        {ui::ListView::create(), "ListViewReader", Color3B(150, 150, 255)},
        {ui::PageView::create(), "PageViewReader", Color3B(150, 150, 100)},
    };
    for (const Case& c : cases) {
        authoring::GUIReader::createReaderByName(c.reader)->setPropsFromJsonDictionary(c.panel, empty);
        EXPECT_EQ(c.panel->getBackGroundColor(), c.solid) << c.reader;
        EXPECT_EQ(c.panel->getBackGroundColorOpacity(), 100) << c.reader;
    }
    rapidjson::Document sized;
    // The view's own size is given but no inner size, and "direction" has a fraction, which is
    // dropped: 2.9 counts as 2.
    sized.Parse(R"({"width": 50, "height": 60, "direction": 2.9})");
    auto* scroll = ui::ScrollView::create();
    authoring::GUIReader::createReaderByName("ScrollViewReader")->setPropsFromJsonDictionary(scroll, sized);
    // In JSON a missing inner size is (200, 200), whatever the view's own size; here that is
    // larger than the 50 by 60 given.
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(200, 200));
    EXPECT_EQ(scroll->getDirection(), ui::ScrollView::Direction::HORIZONTAL);

    // Older binary: no inner size keys give (0, 0), which the view raises to its own size.
    BinaryDocumentBuilder builder;
    // The same 50 by 60 in the binary form, again without inner size keys, to show that the two
    // forms end differently. "ignoreSize" is 0 so that the size is applied.
    std::vector<uint8_t> bytes =
        builder.build(builder.object("O", {{"ignoreSize", BinaryDocumentBuilder::number("0")},
                                           {"width", BinaryDocumentBuilder::number("50")},
                                           {"height", BinaryDocumentBuilder::number("60")}}));
    authoring::BinaryLayoutDocument document;
    ASSERT_TRUE(document.load(bytes.data(), bytes.size()));
    auto* binary = ui::ScrollView::create();
    authoring::GUIReader::createReaderByName("ScrollViewReader")
        ->setPropsFromBinary(binary, &document, document.root());
    EXPECT_EQ(binary->getContentSize(), Size(50, 60));
    // The view's own size must already be known when the inner size is raised, or the inner
    // container would be left smaller than the view.
    EXPECT_EQ(binary->getInnerContainerSize(), Size(50, 60));
}

}  // namespace
}  // namespace engine::testing
