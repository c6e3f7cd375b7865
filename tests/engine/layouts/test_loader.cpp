// The loader's rules (reader choice, dropped subtrees, children, the per-node callback, file
// names, nested layouts, handler scopes) and the faults it refuses (malformed buffers, options
// of the wrong type, trees too deep, layouts that nest themselves).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "engine/core/Ref.h"
#include "engine/layouts/ComAudio.h"
#include "engine/layouts/NodeReader.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widget.h"

namespace engine::testing {
namespace {

// A node type of the tests, built from plain node options by "TestBoxReader".
class TestBox : public Node {
  public:
    // The caller gets no owned reference back: after autorelease() the box lives only until the
    // pool is drained, unless a parent has retained it by then.
    static TestBox* create() {
        auto* box = new TestBox();
        box->init();
        box->autorelease();
        return box;
    }
};

// A handler node: hands out "onPlay" as a click callback and counts the look-ups.
class TestHandler : public Node, public authoring::WidgetCallBackHandlerProtocol {
  public:
    static TestHandler* create() {
        auto* handler = new TestHandler();
        handler->init();
        handler->autorelease();
        return handler;
    }
    ui::Widget::ccWidgetTouchCallback locateTouchCallback(const std::string&) override { return nullptr; }
    // Counts each look-up before testing the name, so a failed look-up raises the count as well.
    // Tests can then tell "the loader asked and got nothing" from "the loader never asked".
    ui::Widget::ccWidgetClickCallback locateClickCallback(const std::string& name) override {
        ++lookups;
        if (name == "onPlay") {
            // The callback captures the handler by raw pointer, so the handler must outlive every
            // widget that still holds the callback.
            return [this](Ref*) { ++clicks; };
        }
        return nullptr;
    }
    ui::Widget::ccWidgetEventCallback locateEventCallback(const std::string&) override { return nullptr; }
    int lookups = 0;
    int clicks = 0;
};

// Options checks made by the test readers since the count was last reset.
int optionChecks = 0;

// One reader serves both test node types. Options are written and applied by the stock NodeReader,
// so names and positions behave as for plain nodes; only the type created differs.
template <typename NodeType>
class TestReader : public Ref, public authoring::NodeReaderProtocol {
  public:
    static TestReader* getInstance() {
        // The static belongs to one instantiation, so TestReader<TestBox> and
        // TestReader<TestHandler> have separate instances. Each is made on first use and kept for
        // the whole run, which lets the factory functions hand out the same pointer every time.
        static TestReader* instance = new TestReader();
        return instance;
    }
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* b) override {
        return authoring::NodeReader::getInstance()->createOptionsWithFlatBuffers(element, b);
    }
    void setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* options) override {
        authoring::NodeReader::getInstance()->setPropsWithFlatBuffers(node, options);
    }
    // Properties are set before the node is returned, so it already carries its name from the
    // options when the loader gets it.
    Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override {
        NodeType* node = NodeType::create();
        setPropsWithFlatBuffers(node, options);
        return node;
    }
    // The check names the same table type that NodeReader reads in setPropsWithFlatBuffers; the
    // two must stay in step, or options could pass here and be misread there. The counter sits
    // outside the class because this method is const and both instantiations add to one total.
    bool verifyOptions(flatbuffers::Verifier& v, const flatbuffers::Table* options) const override {
        ++optionChecks;
        return authoring::verifyOptionsAs<authoring::NodeOptionsTable>(v, options);
    }
};

// A plain function, because the factory entry takes a function pointer. It returns the shared
// reader, not a new one per call.
Ref* boxReader() {
    return TestReader<TestBox>::getInstance();
}
Ref* handlerReader() {
    return TestReader<TestHandler>::getInstance();
}

class LoaderTest : public LayoutTest {
  protected:
    // Runs before each test, after the base fixture is ready. Layouts name the class without the
    // suffix: CustomClassName "TestBox" is served by the entry registered as "TestBoxReader".
    void SetUp() override {
        LayoutTest::SetUp();
        ObjectFactory::getInstance()->registerType(ObjectFactory::TypeEntry("TestBoxReader", &boxReader));
        ObjectFactory::getInstance()->registerType(
            ObjectFactory::TypeEntry("TestHandlerReader", &handlerReader));
    }
    // Lists direct children only, in child order, so one comparison shows which entries were
    // built, which are absent and how they are ordered.
    static std::vector<std::string> childNames(Node* node) {
        std::vector<std::string> names;
        for (Node* child : node->getChildren()) {
            names.push_back(child->getName());
        }
        return names;
    }
};

TEST_F(LoaderTest, ReaderChoiceByClassAndCustomClassName) {
    Node* root = load(R"(<ObjectData Name="root"><Children>
        <AbstractNodeData Name="box" CustomClassName="TestBox"/>
        <AbstractNodeData ctype="PanelObjectData" Name="panel"/>
        <AbstractNodeData ctype="SingleNodeObjectData" Name="single"/>
        <AbstractNodeData ctype="SpriteObjectData" Name="sprite"/>
      </Children></ObjectData>)");
    // ASSERT leaves the test on failure, which keeps the look-ups below from dereferencing a null
    // root.
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<TestBox*>(root->getChildByName("box")), nullptr) << "the custom class name wins";
    EXPECT_NE(dynamic_cast<ui::Layout*>(root->getChildByName("panel")), nullptr) << "\"Panel\" is a layout";
    EXPECT_NE(root->getChildByName("single"), nullptr);
    EXPECT_NE(root->getChildByName("sprite"), nullptr);
}

// The custom class name, when set, decides how an entry is built, before the class name and
// before the nested-layout and audio entries are recognised.
TEST_F(LoaderTest, CustomClassNameChoosesTheBuildBeforeTheClassName) {
    enum class Built { Box, Plain, Nested, Audio, Nothing };
    // The options kind has to suit the reader that ends up chosen, not the class name.
    // "box-over-nested" is a "ProjectNode" by class, yet carries plain node options, because the
    // "TestBox" reader is the one that checks them.
    struct Case {
        const char* name;
        const char* className;
        const char* customClassName;
        enum { NodeOptions, NestedOptions, AudioOptions } options;
        Built built;
    };
    const Case cases[] = {
        {"box", "Node", "TestBox", Case::NodeOptions, Built::Box},
        {"plain", "Node", "", Case::NodeOptions, Built::Plain},
        {"unknown", "Node", "Gadget", Case::NodeOptions, Built::Nothing},
        {"box-over-nested", "ProjectNode", "TestBox", Case::NodeOptions, Built::Box},
        {"box-over-audio", "SimpleAudio", "TestBox", Case::NodeOptions, Built::Box},
        {"nested", "Node", "ProjectNode", Case::NestedOptions, Built::Nested},
        {"audio", "Node", "SimpleAudio", Case::AudioOptions, Built::Audio},
        {"plain-audio", "SimpleAudio", "", Case::AudioOptions, Built::Audio},
    };
    // Only this file contains "leaf", so finding a "leaf" under an entry later proves that the
    // entry loaded the nested layout.
    writeLayout("parts/inner.csb", R"(<ObjectData Name="inner"><Children><AbstractNodeData Name="leaf"/>
        </Children></ObjectData>)");

    flatbuffers::FlatBufferBuilder b;
    std::vector<flatbuffers::Offset<authoring::NodeTreeTable>> entries;
    for (const Case& c : cases) {
        // Every kind of options embeds this same table, so each built node is named after its case
        // and can be found by that name whatever reader built it.
        auto nodeOptions = authoring::CreateNodeOptionsTableDirect(b, c.name);
        // An Offset is only a number with a compile-time type. Keeping the raw value lets one
        // variable refer to node, nested-layout or audio options in turn; nothing in the buffer
        // itself records which it is.
        flatbuffers::Offset<flatbuffers::Table> options(nodeOptions.o);
        if (c.options == Case::NestedOptions) {
            options.o = authoring::CreateProjectNodeOptionsTableDirect(b, nodeOptions, "parts/inner.csb").o;
        } else if (c.options == Case::AudioOptions) {
            auto file = authoring::CreateResourceDataTableDirect(b, "click.wav");
            options.o =
                authoring::CreateComAudioOptionsTableDirect(b, nodeOptions, c.name, false, false, 0, file).o;
        }
        // The holder's field is declared as OptionsData, so the offset is retyped here. The reader
        // chosen at load time decides how the bytes are interpreted.
        auto holder =
            authoring::CreateOptionsTable(b, flatbuffers::Offset<authoring::OptionsData>(options.o));
        const std::string insideName = std::string(c.name) + "-inside";
        // Each entry also gets one child of its own. Finding it later shows that children are
        // attached to whatever was built, including the root of a nested layout and an audio node.
        std::vector<flatbuffers::Offset<authoring::NodeTreeTable>> inside{
            authoring::CreateNodeTreeTableDirect(
                b, "Node", nullptr,
                authoring::CreateOptionsTable(
                    b, flatbuffers::Offset<authoring::OptionsData>(
                           authoring::CreateNodeOptionsTableDirect(b, insideName.c_str()).o)))};
        entries.push_back(
            authoring::CreateNodeTreeTableDirect(b, c.className, &inside, holder, c.customClassName));
    }
    // The root is a plain "Node" without options, so nothing about it depends on the test readers,
    // and the cases become its direct children.
    b.Finish(authoring::CreateLayoutFileTable(b, 0, 0, 0,
                                              authoring::CreateNodeTreeTableDirect(b, "Node", &entries)));
    // The third argument is the per-node callback, unused here. The last is a name for the data,
    // which appears in the loader's messages.
    Node* root =
        CSLoader::getInstance()->createNodeFromBytes(b.GetBufferPointer(), b.GetSize(), nullptr, "c.csb");
    ASSERT_NE(root, nullptr);

    for (const Case& c : cases) {
        Node* node = root->getChildByName(c.name);
        if (c.built == Built::Nothing) {
            EXPECT_EQ(node, nullptr) << c.name << ": an unregistered custom class drops the entry";
            continue;
        }
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_NE(node->getChildByName(std::string(c.name) + "-inside"), nullptr) << c.name;
        // These checks compare two booleans, so each row also states what must not have been
        // built. For "plain" all three sides are false: no TestBox, no "leaf" and no audio
        // component.
        EXPECT_EQ(dynamic_cast<TestBox*>(node) != nullptr, c.built == Built::Box) << c.name;
        EXPECT_EQ(node->getChildByName("leaf") != nullptr, c.built == Built::Nested) << c.name;
        EXPECT_EQ(dynamic_cast<authoring::ComAudio*>(node->getComponent("playable_extension")) != nullptr,
                  c.built == Built::Audio)
            << c.name;
    }
}

TEST_F(LoaderTest, AnUnregisteredClassDropsOnlyItsSubtree) {
    Node* root = load(R"(<ObjectData Name="root"><Children>
        <AbstractNodeData Name="first"/>
        <AbstractNodeData ctype="GadgetObjectData" Name="gadget">
          <Children><AbstractNodeData Name="inside"/></Children></AbstractNodeData>
        <AbstractNodeData Name="last"/>
      </Children></ObjectData>)");
    ASSERT_NE(root, nullptr);
    // The exact list shows that "last" still loads after the dropped entry and that "inside" was
    // not moved up to the root in place of its parent.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"first", "last"}));
    EXPECT_EQ(root->getChildByName("gadget"), nullptr);

    EXPECT_EQ(load(R"(<ObjectData ctype="GadgetObjectData"/>)"), nullptr) << "an unknown root gives no node";
}

TEST_F(LoaderTest, TheCallbackSeesEveryNodeButTheRootInOrder) {
    std::vector<std::string> seen;
    Node* root = load(R"(<ObjectData Name="root"><Children>
        <AbstractNodeData Name="a"><Children><AbstractNodeData Name="a1"/></Children></AbstractNodeData>
        <AbstractNodeData Name="b"/>
      </Children></ObjectData>)",
                      [&seen](Ref* object) { seen.push_back(static_cast<Node*>(object)->getName()); });
    ASSERT_NE(root, nullptr);
    // Children are reported before their parent: "a1" is finished before "a", then comes "b". The
    // root is left out, so a caller that needs it has to use the returned node.
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a", "b"}));
}

TEST_F(LoaderTest, FileNamesChooseTheBinaryPathByExactExtension) {
    writeLayout("menu.csb", R"(<ObjectData Name="menu"/>)");
    // This file exists under exactly this name, so the failure expected for "MENU.CSB" comes from
    // the case of the extension and not from a missing file.
    writeLayout("MENU.CSB", R"(<ObjectData Name="menu"/>)");
    const std::pair<const char*, bool> cases[] = {
        {"menu.csb", true},  {"MENU.CSB", false}, {"menu.CSB", false},
        {"menu.xml", false}, {"csb", false},      {"missing.csb", false},
    };
    // "csb" has no dot, and a name without a dot counts as its own extension (see "plain" below).
    // It therefore has the right extension and fails because there is no such file, as
    // "missing.csb" does.
    for (const auto& [name, loads] : cases) {
        EXPECT_EQ(CSLoader::createNode(name) != nullptr, loads) << name;
    }
    // The split is at the last dot. Splitting at the first would give "b/c.ExportJson" for this
    // path, because its directory name contains a dot too.
    EXPECT_EQ(CSLoader::extensionOf("a.b/c.ExportJson"), "ExportJson");
    EXPECT_EQ(CSLoader::extensionOf("plain"), "plain");
}

TEST_F(LoaderTest, LegacyClassNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Panel", "Layout"}, {"TextArea", "Text"},        {"TextButton", "Button"},
        {"Label", "Text"},   {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"},
        {"panel", "panel"},  {"Sprite", "Sprite"},
    };
    // The loader and the converter each have a mapping, and both are held to the same table. The
    // last two rows pin the fall-through: "panel" differs from "Panel" only in case and comes back
    // unchanged, and so does "Sprite", which has no legacy meaning.
    for (const auto& [old, mapped] : cases) {
        EXPECT_EQ(CSLoader::mapLegacyClassName(old), mapped);
        EXPECT_EQ(authoring::LayoutXmlConverter::getGUIClassName(old), mapped);
    }
}

TEST_F(LoaderTest, NestedLayoutsLoadTheirFileUnderTheirOwnOptions) {
    writeLayout("parts/inner.csb",
                R"(<ObjectData Name="inner"><Children><AbstractNodeData Name="leaf"/></Children>
        </ObjectData>)");
    std::vector<std::string> seen;
    // The entries refer to "parts/inner.xml" although the file written is "parts/inner.csb": a
    // layout's source path leads to its binary form.
    Node* root = load(R"(<ObjectData Name="root"><Children>
        <AbstractNodeData ctype="ProjectNodeObjectData" Name="nested"><Position X="7" Y="8"/>
          <FileData Path="parts/inner.xml"/></AbstractNodeData>
        <AbstractNodeData ctype="ProjectNodeObjectData" Name="empty"><Position X="3" Y="4"/></AbstractNodeData>
        <AbstractNodeData ctype="ProjectNodeObjectData" Name="missing"><FileData Path="nowhere.xml"/>
        </AbstractNodeData>
      </Children></ObjectData>)",
                      [&seen](Ref* object) { seen.push_back(static_cast<Node*>(object)->getName()); });
    ASSERT_NE(root, nullptr);
    Node* nested = root->getChildByName("nested");
    ASSERT_NE(nested, nullptr) << "the nested root takes the entry's name";
    // The position comes from the entry in the outer file; the inner file sets none. The entry's
    // options are thus applied to the root that the nested file produced.
    EXPECT_EQ(nested->getPosition(), Vec2(7, 8));
    EXPECT_NE(nested->getChildByName("leaf"), nullptr);
    Node* empty = root->getChildByName("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getPosition(), Vec2(3, 4));
    EXPECT_TRUE(empty->getChildren().empty());
    // A file that cannot be found costs only the contents: the entry still gives a node, so
    // look-ups by name in the outer layout keep working.
    EXPECT_NE(root->getChildByName("missing"), nullptr);
    // The callback reaches into nested files, so "leaf" is reported. The nested root appears once,
    // after its child, and already as "nested" rather than "inner", so the entry's options are
    // applied before the callback runs.
    EXPECT_EQ(seen, (std::vector<std::string>{"leaf", "nested", "empty", "missing"}));
}

TEST_F(LoaderTest, ALayoutThatNestsItselfStops) {
    // loop.csb holds itself twice; a.csb and b.csb hold each other.
    writeLayout("loop.csb", R"(<ObjectData Name="loop"><Children>
        <AbstractNodeData ctype="ProjectNodeObjectData" Name="again"><FileData Path="loop.xml"/></AbstractNodeData>
        <AbstractNodeData ctype="ProjectNodeObjectData" Name="twice"><FileData Path="loop.xml"/></AbstractNodeData>
      </Children></ObjectData>)");
    writeLayout("a.csb", R"(<ObjectData Name="a"><Children><AbstractNodeData ctype="ProjectNodeObjectData"
        Name="to-b"><FileData Path="b.xml"/></AbstractNodeData></Children></ObjectData>)");
    writeLayout("b.csb", R"(<ObjectData Name="b"><Children><AbstractNodeData ctype="ProjectNodeObjectData"
        Name="to-a"><FileData Path="a.xml"/></AbstractNodeData></Children></ObjectData>)");
    Node* loop = CSLoader::createNode("loop.csb");
    ASSERT_NE(loop, nullptr);
    Node* again = loop->getChildByName("again");
    ASSERT_NE(again, nullptr);
    // While the top loop.csb is loading, "again" asks for the same file. The loader makes the node
    // but does not open the file a second time, so the recursion ends one level down.
    EXPECT_TRUE(again->getChildren().empty()) << "the inner copy is an empty node";
    Node* a = CSLoader::createNode("a.csb");
    ASSERT_NE(a, nullptr);
    Node* toB = a->getChildByName("to-b");
    ASSERT_NE(toB, nullptr);
    Node* toA = toB->getChildByName("to-a");
    ASSERT_NE(toA, nullptr);
    // The cycle is found across files, not just for a file naming itself: a.csb opens b.csb, whose
    // entry names a.csb while that is still loading, so "to-a" gets no children.
    EXPECT_TRUE(toA->getChildren().empty());
}

TEST_F(LoaderTest, NestedLayoutsStopAtTheDepthLimit) {
    // The files continue past the limit on purpose. Were the limit 4, level0 to level6 would be
    // written; the entry "n5" would then be empty although level5.csb exists, so only the limit
    // can explain the stop.
    const int files = CSLoader::kMaxNestedLayoutDepth + 3;
    for (int i = 0; i < files; ++i) {
        // Every file holds one entry for the next, and the last has none, so the chain has no
        // missing file at its end.
        const std::string child =
            i + 1 < files ? "<Children><AbstractNodeData ctype=\"ProjectNodeObjectData\" Name=\"n" +
                                std::to_string(i + 1) + "\"><FileData Path=\"level" + std::to_string(i + 1) +
                                ".xml\"/></AbstractNodeData></Children>"
                          : "";
        writeLayout("level" + std::to_string(i) + ".csb",
                    "<ObjectData Name=\"l" + std::to_string(i) + "\">" + child + "</ObjectData>");
    }
    Node* node = CSLoader::createNode("level0.csb");
    ASSERT_NE(node, nullptr);
    int depth = 0;
    // Walks down the single chain until a node has no children. With a limit of 4 the steps would
    // be n1, n2, n3, n4, n5, which makes a depth of 5.
    while (!node->getChildren().empty()) {
        node = node->getChildren().at(0);
        ++depth;
    }
    // The top file and kMaxNestedLayoutDepth nested files load; the next entry stays empty.
    EXPECT_EQ(depth, CSLoader::kMaxNestedLayoutDepth + 1);
    EXPECT_EQ(node->getName(), "n" + std::to_string(CSLoader::kMaxNestedLayoutDepth + 1));
}

TEST_F(LoaderTest, HandlersServeOnlyTheRestOfTheirOwnFile) {
    Node* first = load(R"(<ObjectData Name="root"><Children>
        <AbstractNodeData Name="handler" CustomClassName="TestHandler"/>
        <AbstractNodeData ctype="WidgetObjectData" Name="play" CallBackType="Click" CallBackName="onPlay"/>
        <AbstractNodeData ctype="WidgetObjectData" Name="lower" CallBackType="click" CallBackName="onPlay"/>
      </Children></ObjectData>)");
    ASSERT_NE(first, nullptr);
    // The handler comes first among the children because it serves entries built after it. It is
    // found again here through the node tree to read its counters.
    auto* handler = dynamic_cast<TestHandler*>(first->getChildByName("handler"));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->lookups, 1) << "\"click\" in lower case binds nothing";
    // The handler node is still alive inside the first tree, yet the loader has let go of it.
    // Handler registration lasts for one load, which is what keeps files from serving each other.
    EXPECT_EQ(CSLoader::getInstance()->getCallbackHandlerCount(), 0u);
    EXPECT_EQ(CSLoader::getInstance()->getCurrentCallbackHandler(), nullptr);

    Node* second = load(R"(<ObjectData Name="root"><Children>
        <AbstractNodeData ctype="WidgetObjectData" Name="play" CallBackType="Click" CallBackName="onPlay"/>
      </Children></ObjectData>)");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(handler->lookups, 1) << "a handler inside the first file does not serve the second";

    // With a handler passed in explicitly, binding works outside any load. The result follows the
    // look-up: "onPlay" yields a callback, so the bind succeeds; "other" yields null, so it
    // reports false.
    EXPECT_TRUE(CSLoader::getInstance()->bindWidgetCallback(
        "onPlay", "Click", static_cast<ui::Widget*>(second->getChildByName("play")), handler));
    EXPECT_FALSE(CSLoader::getInstance()->bindWidgetCallback(
        "other", "Click", static_cast<ui::Widget*>(second->getChildByName("play")), handler));
}

TEST_F(LoaderTest, MalformedBuffersGiveNullWithoutBuildingAnything) {
    const std::vector<uint8_t> good = convertLayout(layoutDocument(R"(<ObjectData Name="root"><Children>
        <AbstractNodeData ctype="PanelObjectData" Name="p"><FileData Path="x.png"/></AbstractNodeData>
        <AbstractNodeData ctype="SpriteObjectData" Name="s"/></Children></ObjectData>)"));
    // The uncut file has to load first, or the refusals below could come from a fault in the
    // sample itself.
    ASSERT_NE(CSLoader::getInstance()->createNodeFromBytes(good.data(), good.size(), nullptr, "good.csb"),
              nullptr);
    // Every cut of a sound file is refused whole, except cuts of the last few bytes, which may
    // remove only alignment padding that nothing refers to.
    for (size_t size = 0; size < good.size(); ++size) {
        // Each cut gets a vector of its own, so its bytes end where the allocation's contents end.
        // A pointer into the full file would let reads beyond the cut find valid data and hide the
        // fault.
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        Node* node = CSLoader::getInstance()->createNodeFromBytes(cut.data(), cut.size(), nullptr, "cut.csb");
        // For a 100-byte file, cuts of 0 to 96 bytes must give null. Cuts of 97, 98 and 99 bytes
        // are still loaded, but either result is accepted.
        if (size + 4 <= good.size()) {
            EXPECT_EQ(node, nullptr) << size;
        }
    }
    // Any four of these bytes read as an offset give 0xABABABAB, far beyond a 64-byte buffer, so
    // even the first step to the root table must be refused.
    const std::vector<uint8_t> garbage(64, 0xAB);
    EXPECT_EQ(CSLoader::getInstance()->createNodeFromBytes(garbage.data(), garbage.size(), nullptr, "g.csb"),
              nullptr);
    EXPECT_EQ(CSLoader::getInstance()->createNodeFromData(Data()), nullptr);
}

// A file whose "Layout" entry holds plain node options with an action tag that, read as the
// panel table's image offset, points far outside the buffer.
std::vector<uint8_t> panelWithNodeOptions() {
    flatbuffers::FlatBufferBuilder b;
    // The string is made before the table builder starts, since FlatBuffers does not allow other
    // objects to be created while a table is open.
    auto name = b.CreateString("p");
    authoring::NodeOptionsTableBuilder options(b);
    options.add_name(name);
    options.add_actionTag(0x7FFFFFF0);
    auto optionsOffset = options.Finish();
    auto holder =
        authoring::CreateOptionsTable(b, flatbuffers::Offset<authoring::OptionsData>(optionsOffset.o));
    auto tree = authoring::CreateNodeTreeTableDirect(b, "Layout", nullptr, holder);
    b.Finish(authoring::CreateLayoutFileTable(b, 0, 0, 0, tree));
    // The bytes are copied out because the builder owns its buffer and is destroyed when the
    // function returns.
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

TEST_F(LoaderTest, OptionsAreCheckedAsTheTypeTheirReaderExpects) {
    const std::vector<uint8_t> bytes = panelWithNodeOptions();
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    // The general check passes because the options are opaque to it. The null result below
    // therefore depends on the check made by the panel's own reader, which knows the real table
    // type.
    ASSERT_TRUE(authoring::VerifyLayoutFileTableBuffer(verifier)) << "the container itself is sound";
    EXPECT_EQ(CSLoader::getInstance()->createNodeFromBytes(bytes.data(), bytes.size(), nullptr, "p.csb"),
              nullptr);
}

TEST_F(LoaderTest, RequiredTablesMayBeAbsent) {
    flatbuffers::FlatBufferBuilder b;
    // Every field is left out, so the file is well formed but has no tree to build from.
    b.Finish(authoring::CreateLayoutFileTable(b));
    EXPECT_EQ(
        CSLoader::getInstance()->createNodeFromBytes(b.GetBufferPointer(), b.GetSize(), nullptr, "n.csb"),
        nullptr)
        << "no node tree";

    // Entries without options or class name: readers take defaults, a nameless class is dropped.
    flatbuffers::FlatBufferBuilder c;
    std::vector<flatbuffers::Offset<authoring::NodeTreeTable>> children{
        authoring::CreateNodeTreeTable(c), authoring::CreateNodeTreeTableDirect(c, "Sprite"),
        authoring::CreateNodeTreeTableDirect(c, "Layout"),
        authoring::CreateNodeTreeTableDirect(c, "ProjectNode")};
    auto tree = authoring::CreateNodeTreeTableDirect(c, "Node", &children);
    c.Finish(authoring::CreateLayoutFileTable(c, 0, 0, 0, tree));
    Node* root =
        CSLoader::getInstance()->createNodeFromBytes(c.GetBufferPointer(), c.GetSize(), nullptr, "d.csb");
    ASSERT_NE(root, nullptr);
    // Four entries go in and the one without a class name is dropped. The sprite, the layout and
    // the nested-layout entry each give a node even though they have no options at all.
    EXPECT_EQ(root->getChildrenCount(), 3u);
}

TEST_F(LoaderTest, TreesDeeperThanTheCheckAllowsAreRefused) {
    flatbuffers::FlatBufferBuilder b;
    flatbuffers::Offset<authoring::NodeTreeTable> tree = authoring::CreateNodeTreeTableDirect(b, "Node");
    for (int i = 0; i < 200; ++i) {
        // FlatBuffers are written from the inside out: each pass wraps the tree so far as the only
        // child of a new node. 200 passes around the first node make a chain of 201, with no table
        // shared, so depth alone is what gets refused.
        std::vector<flatbuffers::Offset<authoring::NodeTreeTable>> children{tree};
        tree = authoring::CreateNodeTreeTableDirect(b, "Node", &children);
    }
    b.Finish(authoring::CreateLayoutFileTable(b, 0, 0, 0, tree));
    EXPECT_EQ(
        CSLoader::getInstance()->createNodeFromBytes(b.GetBufferPointer(), b.GetSize(), nullptr, "deep.csb"),
        nullptr);
}

// The same name is used for every box, which is enough here because these trees are counted and
// not searched by name.
flatbuffers::Offset<authoring::OptionsTable> boxOptions(flatbuffers::FlatBufferBuilder& b) {
    return authoring::CreateOptionsTable(
        b, flatbuffers::Offset<authoring::OptionsData>(authoring::CreateNodeOptionsTableDirect(b, "box").o));
}

std::vector<uint8_t> finished(flatbuffers::FlatBufferBuilder& b,
                              flatbuffers::Offset<authoring::NodeTreeTable> tree) {
    b.Finish(authoring::CreateLayoutFileTable(b, 0, 0, 0, tree));
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// A tree of "TestBox" entries whose child lists point at one table twice: `levels` tables (with
// one options table) unfold into 2^levels - 1 nodes.
std::vector<uint8_t> sharedChildLists(int levels) {
    flatbuffers::FlatBufferBuilder b;
    auto options = boxOptions(b);
    auto tree = authoring::CreateNodeTreeTableDirect(b, "Node", nullptr, options, "TestBox");
    for (int level = 1; level < levels; ++level) {
        // Both elements are the same offset, so each level adds one small table but doubles the
        // nodes below it. For 3 levels the counts are 1, then 1 + 2 * 1 = 3, then 1 + 2 * 3 = 7.
        std::vector<flatbuffers::Offset<authoring::NodeTreeTable>> children{tree, tree};
        tree = authoring::CreateNodeTreeTableDirect(b, "Node", &children, options, "TestBox");
    }
    return finished(b, tree);
}

// A tab control of `tabs` entries of one tab item, whose container holds a tab control of `tabs`
// entries of one item with a "TestBox" container: tabs^2 tabs from a few kilobytes.
std::vector<uint8_t> sharedTabItems(int tabs) {
    flatbuffers::FlatBufferBuilder b;
    auto header =
        authoring::CreateTabHeaderOptionsTableDirect(b, authoring::CreateNodeOptionsTableDirect(b, "h"));
    auto tabControl = [&](flatbuffers::Offset<authoring::NodeTreeTable> container) {
        // The vector's fill constructor evaluates the item once and repeats its offset. With 1,000
        // tabs, a control costs one item table and 1,000 four-byte references, about 4 KB.
        const std::vector<flatbuffers::Offset<authoring::TabItemOptionsTable>> items(
            static_cast<size_t>(tabs), authoring::CreateTabItemOptionsTable(b, header, container));
        auto control = authoring::CreateTabControlOptionsTableDirect(b, 0, 0, 40, 20, 1.0f, 0, false, &items);
        return authoring::CreateNodeTreeTableDirect(
            b, "TabControl", nullptr,
            authoring::CreateOptionsTable(b, flatbuffers::Offset<authoring::OptionsData>(control.o)));
    };
    // The inner control is built first, since the outer one refers to it. Each of the 1,000 outer
    // tabs reaches all 1,000 inner tabs, which makes 1,000,000 visits from two lists of about 4
    // KB.
    std::vector<flatbuffers::Offset<authoring::NodeTreeTable>> inner{
        tabControl(authoring::CreateNodeTreeTableDirect(b, "Node", nullptr, boxOptions(b), "TestBox"))};
    return finished(
        b, tabControl(authoring::CreateNodeTreeTableDirect(b, "Node", &inner, boxOptions(b), "TestBox")));
}

// Counts the node itself as well, so a leaf gives 1 and the three-level tree gives 7, matching
// 2^levels - 1.
size_t nodesBelow(Node* node) {
    size_t count = 1;
    for (Node* child : node->getChildren()) {
        count += nodesBelow(child);
    }
    return count;
}

// A table reached through many references is checked and built each time it is reached, so the
// check counts every visit against what the file's size allows. A little sharing still loads;
// 12 levels of child lists (4,095 nodes from a few hundred bytes), 17 levels (131,071 nodes, whose
// check alone took seconds) and a million tabs (ten seconds of checks) are refused before any
// entry's options are checked.
TEST_F(LoaderTest, SharedTablesCountEveryTimeTheyAreReached) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t nodes;                // 0: refused
        const char* checkedAs = "";  // a line naming the class whose options the check refused
    };
    // The child lists are visible to the check of the node tree, so their refusal logs a single
    // line. The tab items sit inside options, which only the "TabControl" check follows, so that
    // case logs a line naming the class first.
    const Case cases[] = {
        {"3 levels", sharedChildLists(3), 7},
        {"12 levels", sharedChildLists(12), 0},
        {"17 levels", sharedChildLists(17), 0},
        {"tabs", sharedTabItems(1000), 0, "CSLoader: the options of a \"TabControl\" node are malformed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is shared by the whole program and only ever rises, so without this reset
        // the checks made for the "3 levels" case would spoil the zero expected from the refused
        // ones.
        optionChecks = 0;
        ::testing::internal::CaptureStdout();
        Node* root = CSLoader::getInstance()->createNodeFromBytes(c.bytes.data(), c.bytes.size(), nullptr,
                                                                  "shared.csb");
        // Ends the capture before the first assertion. An ASSERT that returned early with the
        // capture still open would leave standard output redirected for later tests.
        const std::string log = ::testing::internal::GetCapturedStdout();
        if (c.nodes != 0) {
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(nodesBelow(root), c.nodes);
            EXPECT_EQ(log, "");
        } else {
            EXPECT_EQ(root, nullptr);
            // No TestBox options were checked, so the refusal came from counting visits, before
            // the cost of going through the entries one by one.
            EXPECT_EQ(optionChecks, 0);
            // The whole log is compared, so a repeated message, one for each time a shared table
            // is reached, would fail the test too.
            EXPECT_EQ(log,
                      std::string(c.checkedAs) +
                          "CSLoader: shared.csb refused: not a sound layout, or its tables are reached more "
                          "often than its size allows\n");
        }
        // Releases this case's nodes before the next one, so trees do not pile up over the loop.
        drainPool();
    }
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

TEST_F(LoaderTest, ALayoutConvertedAtBuildTimeLoads) {
    // Binary mode matters: on platforms that translate line ends, text mode would alter the bytes
    // and shift the offsets in the file.
    std::ifstream in(std::string(VELMORA_CONVERTED_LAYOUTS) + "/sample_menu.csb", std::ios::binary);
    ASSERT_TRUE(in.good());
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Copied under a plain name into the place where the loader looks, so the next line goes
    // through the normal file path and not through createNodeFromBytes.
    writeFile("sample_menu.csb", bytes);
    Node* menu = CSLoader::createNode("sample_menu.csb");
    ASSERT_NE(menu, nullptr);
    Node* panel = menu->getChildByName("panel");
    ASSERT_NE(panel, nullptr);
    // The children are looked up by tag, which shows that tags survive conversion and loading as
    // well as names do.
    EXPECT_NE(panel->getChildByTag(7), nullptr);
    EXPECT_NE(panel->getChildByTag(8), nullptr);
    // Reads the table directly from the bytes, because the action is data in the file and not part
    // of the node tree. The pointer refers into `bytes`, which must stay alive and unchanged while
    // it is used.
    const auto* action = layoutTable(bytes)->action();
    ASSERT_NE(action, nullptr);
    EXPECT_FLOAT_EQ(action->speed(), 1.0f);
    EXPECT_EQ(action->timelines()->Get(0)->frames()->size(), 2u);
}

}  // namespace
}  // namespace engine::testing
