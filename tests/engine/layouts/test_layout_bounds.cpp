// What a layout file may make the loaders build: nesting, node counts, numbers and null options
// are bounded, and a refused file gives a null root and one log line.
#include <flatbuffers/flatbuffers.h>
#include <rapidjson/document.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <new>

#include "BinaryDocumentBuilder.h"
#include "LayoutTestSupport.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/JsonDictionaryHelper.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/TextInputReaders.h"
#include "engine/layouts/WidgetReader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widget.h"

namespace engine::testing {
namespace {

using authoring::testing::BinaryDocumentBuilder;
using LayoutBoundsTest = LayoutTest;

std::string nestedArrays(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(LayoutBoundsTest, DeeplyNestedJsonIsRefusedWithoutRecursion) {
    const std::string deep = nestedArrays(300000);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(CSLoader::getInstance()->loadJsonContent(
                  R"({"nodeTree": {"classname": "Node", "options": {"x": )" + deep + "}}}"),
              nullptr);

    // Custom property texts go through the same parser.
    rapidjson::Document custom;
    EXPECT_FALSE(authoring::JsonDictionaryHelper::parseBounded(custom, deep.c_str(), "custom property text"));
    EXPECT_TRUE(custom.IsNull());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("refused: nesting depth over"), std::string::npos) << log;

    // Nesting within the limit still parses.
    rapidjson::Document shallow;
    EXPECT_TRUE(authoring::JsonDictionaryHelper::parseBounded(shallow, nestedArrays(100).c_str(), "shallow"));
}

// A name a layout gives is shown escaped in the refusal's one line: a newline in it cannot start a
// second, made-up log line.
TEST_F(LayoutBoundsTest, RefusedNamesFromTheFileAreLoggedEscaped) {
    ::testing::internal::CaptureStdout();
    CSLoader::getInstance()->loadJsonContent(
        R"({"textures": ["../a\nCSLoader: fine.plist"], "texturesPng": ["a.png"],)"
        R"( "nodeTree": {"classname": "Node", "options": {}}})");
    const std::string log = ::testing::internal::GetCapturedStdout();
    drainPool();
    EXPECT_EQ(log,
              "CSLoader: sheet \"../a\\x0aCSLoader: fine.plist\" refused: not a file inside the layout's "
              "folder\n");
}

// A layout whose root holds one nested layout entry naming `fileName`.
std::vector<uint8_t> nestingLayout(const std::string& fileName) {
    flatbuffers::FlatBufferBuilder b;
    auto nodeOptions = authoring::CreateNodeOptionsTableDirect(b, "nested");
    auto nested = authoring::CreateProjectNodeOptionsTableDirect(b, nodeOptions, fileName.c_str());
    std::vector<flatbuffers::Offset<authoring::NodeTreeTable>> children{authoring::CreateNodeTreeTableDirect(
        b, "ProjectNode", nullptr,
        authoring::CreateOptionsTable(b, flatbuffers::Offset<authoring::OptionsData>(nested.o)))};
    b.Finish(authoring::CreateLayoutFileTable(b, 0, 0, 0,
                                              authoring::CreateNodeTreeTableDirect(b, "Node", &children)));
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// A nested layout's name from the file reaches every line that shows it escaped: a file that is
// no layout, and a layout that nests itself.
TEST_F(LayoutBoundsTest, NestedLayoutNamesAreLoggedEscaped) {
    const std::string bad = "bad\nCSLoader: forged.csb";
    const std::string loop = "loop\nCSLoader: forged.csb";
    writeText(bad, "not a layout");
    writeFile(loop, nestingLayout(loop));
    for (const std::string& name : {bad, loop}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> outer = nestingLayout(name);
        ::testing::internal::CaptureStdout();
        CSLoader::getInstance()->createNodeFromBytes(outer.data(), outer.size(), nullptr, "outer.csb");
        const std::string log = ::testing::internal::GetCapturedStdout();
        drainPool();
        EXPECT_EQ(log.find("\nCSLoader: forged"), std::string::npos) << log;
        EXPECT_NE(log.find("\\x0aCSLoader: forged.csb"), std::string::npos) << log;
    }
}

// An older binary layout whose "children" arrays point back at the two widget records: each
// widget has both as children, so the tree would double at each of 64 levels. The first record
// met again refuses the document, before the node budget is spent on copies.
std::vector<uint8_t> loopingBinaryLayout() {
    BinaryDocumentBuilder builder;
    auto widget = [&] {
        return builder.object(
            "W", {{"classname", BinaryDocumentBuilder::text("Panel")},
                  {"children", BinaryDocumentBuilder::array(
                                   {BinaryDocumentBuilder::text("a"), BinaryDocumentBuilder::text("b")})}});
    };
    auto document = builder.object("Doc", {{"widgetTree", widget()}, {"spare", widget()}});
    std::vector<uint8_t> bytes = builder.build(document, false);
    // Records are placed depth first: 0 document, 1 and 2 the widgets, 3-6 the first one's members
    // and array elements, 7-10 the second's; 4 and 8 are the arrays.
    uint32_t nodesAt = 0;
    std::memcpy(&nodesAt, &bytes[64 + 16], 4);
    const size_t body = 64 + 24;
    for (size_t array : {4u, 8u})
        BinaryDocumentBuilder::patch(bytes, body + nodesAt + array * 16 + 12, 1 * 16);
    return bytes;
}

TEST_F(LayoutBoundsTest, LoopingBinaryChildrenAreRefusedAtTheFirstRepeat) {
    std::vector<uint8_t> bytes = loopingBinaryLayout();
    authoring::BinaryLayoutDocument binary;
    ASSERT_TRUE(binary.load(bytes.data(), bytes.size()));
    authoring::WidgetPropertiesReader0300 properties;
    const auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStdout();
    ui::Widget* tree = properties.createWidgetFromBinaryDocument(&binary, binary.root(), "loop.bin");
    const std::string log = ::testing::internal::GetCapturedStdout();
    drainPool();
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(log, "Layout: loop.bin refused: its widget records repeat (child lists loop)\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "refused promptly";
}

TEST_F(LayoutBoundsTest, NumbersFromFilesStayInTheirFieldAndFinite) {
    rapidjson::Document json;
    json.Parse(R"({"big": 1e300, "small": -1e300, "ok": 2.5})");
    auto* helper = authoring::JsonDictionaryHelper::getInstance();
    EXPECT_EQ(helper->getFloatValue(json, "big", 7.0f), 7.0f);
    EXPECT_EQ(helper->getFloatValue(json, "small", 7.0f), 7.0f);
    EXPECT_EQ(helper->getFloatValue(json, "ok", 7.0f), 2.5f);

    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"12", 12}, {" -7x", -7}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(authoring::WidgetReader::textToInt(c.text), c.value) << c.text;
    EXPECT_EQ(authoring::WidgetReader::textToFloat("1e300"), 0.0f);

    // A negative alignment from an older layout is no alignment.
    rapidjson::Document options;
    options.Parse(R"({"layoutParameter": {"type": 2, "align": -3}})");
    ui::Widget* widget = ui::Widget::create();
    authoring::WidgetReader::getInstance()->setPropsFromJsonDictionary(widget, options);
    auto* relative = dynamic_cast<ui::RelativeLayoutParameter*>(widget->getLayoutParameter());
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->getAlign(), ui::RelativeLayoutParameter::RelativeAlign::NONE);
}

TEST_F(LayoutBoundsTest, TextReadersTakeANullOptionsElement) {
    flatbuffers::FlatBufferBuilder builder;
    EXPECT_FALSE(
        authoring::TextAtlasReader::getInstance()->createOptionsWithFlatBuffers(nullptr, &builder).IsNull());
    EXPECT_FALSE(
        authoring::TextFieldReader::getInstance()->createOptionsWithFlatBuffers(nullptr, &builder).IsNull());
}

// A font name is a path too (a name that names an existing file is loaded as the font file): a
// name that is absolute or climbs out of the resource folders is dropped, in every text reader.
TEST_F(LayoutBoundsTest, FontNamesLeadingOutsideTheResourceFoldersAreDropped) {
    struct Case {
        const char* fontName;
        bool kept;
    };
    const Case cases[] = {
        {"Liberation Sans", true},
        {"fonts/menu.ttf", true},
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", false},
        {"../../fonts/menu.ttf", false},
    };
    for (const Case& c : cases) {
        const std::string name = c.fontName;
        Node* root = load(R"(<ObjectData Name="root"><Children>
            <AbstractNodeData ctype="TextObjectData" Name="text" FontName=")" +
                          name + R"("/>
            <AbstractNodeData ctype="ButtonObjectData" Name="button" FontName=")" +
                          name + R"("/>
            <AbstractNodeData ctype="TextFieldObjectData" Name="field" FontName=")" +
                          name + R"("/>
          </Children></ObjectData>)");
        ASSERT_NE(root, nullptr) << name;
        auto* text = dynamic_cast<ui::Text*>(root->getChildByName("text"));
        auto* button = dynamic_cast<ui::Button*>(root->getChildByName("button"));
        auto* field = dynamic_cast<ui::TextField*>(root->getChildByName("field"));
        ASSERT_TRUE(text && button && field) << name;
        EXPECT_EQ(text->getFontName() == name, c.kept) << name;
        EXPECT_EQ(button->getTitleFontName() == name, c.kept) << name;
        EXPECT_EQ(field->getFontName() == name, c.kept) << name;
    }
}

// A layout of `nodes` plain nodes under one root, each naming one string of `length` bytes in all
// five of its option strings (name, frame event, user data, callback type and name).
std::vector<uint8_t> sharedStringLayout(int nodes, size_t length) {
    flatbuffers::FlatBufferBuilder b;
    const auto text = b.CreateString(std::string(length, 'n'));
    const auto nodeClass = b.CreateString("Node");
    std::vector<flatbuffers::Offset<authoring::NodeTreeTable>> children;
    for (int i = 0; i < nodes; ++i) {
        authoring::NodeOptionsTableBuilder options(b);
        options.add_name(text);
        options.add_frameEvent(text);
        options.add_userData(text);
        options.add_callBackType(text);
        options.add_callBackName(text);
        const auto holder =
            authoring::CreateOptionsTable(b, flatbuffers::Offset<authoring::OptionsData>(options.Finish().o));
        children.push_back(authoring::CreateNodeTreeTable(b, nodeClass, 0, holder));
    }
    b.Finish(authoring::CreateLayoutFileTable(b, 0, 0, 0,
                                              authoring::CreateNodeTreeTableDirect(b, "Node", &children)));
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// Entries that share one string each copy it: every copy is charged to the file, which may copy
// 1 MB and eight times its size, so a file of one long string named by every entry is refused
// after a few copies instead of copying it for each (2,000 nodes naming 8 KB: 32 MB from 200 KB;
// the worst 1 MB file of this shape asked for 76 GB). Short shared strings still build.
TEST_F(LayoutBoundsTest, SharedStringsAreChargedForEveryCopy) {
    const std::vector<uint8_t> shared = sharedStringLayout(2000, 8192);
    ::testing::internal::CaptureStdout();
    Node* refused =
        CSLoader::getInstance()->createNodeFromBytes(shared.data(), shared.size(), nullptr, "shared.csb");
    const std::string log = ::testing::internal::GetCapturedStdout();
    drainPool();
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(log, "CSLoader: shared.csb refused: byte count over " +
                       std::to_string((size_t{1} << 20) + 8 * shared.size()) + "\n");

    const std::vector<uint8_t> small = sharedStringLayout(2000, 16);
    Node* built =
        CSLoader::getInstance()->createNodeFromBytes(small.data(), small.size(), nullptr, "small.csb");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->getChildrenCount(), 2000);
    EXPECT_EQ(built->getChildren().at(1999)->getName(), std::string(16, 'n'));
}

// A reader whose build runs out of memory.
class ThrowingReader : public Ref, public authoring::NodeReaderProtocol {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement*, flatbuffers::FlatBufferBuilder*) override {
        return {};
    }
    void setPropsWithFlatBuffers(Node*, const flatbuffers::Table*) override {}
    Node* createNodeWithFlatBuffers(const flatbuffers::Table*) override { throw std::bad_alloc(); }
    bool verifyOptions(flatbuffers::Verifier& v, const flatbuffers::Table* options) const override {
        return authoring::verifyOptionsAs<authoring::NodeOptionsTable>(v, options);
    }
};

Ref* throwingReader() {
    static ThrowingReader* instance = new ThrowingReader();  // readers are singletons
    return instance;
}

// A build the machine has no memory for refuses the file with one line; the program goes on, and
// the loader takes the next file as before.
TEST_F(LayoutBoundsTest, OutOfMemoryWhileBuildingIsARefusal) {
    ObjectFactory::getInstance()->registerType(ObjectFactory::TypeEntry("ThrowingReader", &throwingReader));
    ::testing::internal::CaptureStdout();
    Node* refused = load(R"(<ObjectData Name="root"><Children>
        <AbstractNodeData Name="a"/><AbstractNodeData Name="b" CustomClassName="Throwing"/>
      </Children></ObjectData>)");
    const std::string log = ::testing::internal::GetCapturedStdout();
    drainPool();
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(log, "CSLoader: test.csb refused: out of memory\n");
    EXPECT_EQ(CSLoader::getInstance()->getCallbackHandlerCount(), 0u);
    EXPECT_NE(load(R"(<ObjectData Name="root"/>)"), nullptr);
}

}  // namespace
}  // namespace engine::testing
