// The authoring XML converter: class names, children, resources and sprite-sheet lists, the
// values written where an attribute is absent, the action tables, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutTestSupport.h"

namespace engine::testing {
namespace {

using authoring::LayoutXmlConverter;

// Keeps a missing string field apart from an empty one, which matters in the tests that expect "":
// an absent field would give "<absent>" and fail. It also lets the tests compare a null pointer
// without reading through it.
std::string str(const flatbuffers::String* s) {
    return s ? s->str() : std::string("<absent>");
}

TEST(LayoutConverter, ClassNameIsTheCtypeUpToObjectData) {
    struct Case {
        const char* ctype;
        const char* classname;
        bool hasOptions;
    };
    // The class name is what stands before "ObjectData", so "SingleNodeObjectData" gives
    // "SingleNode". "Plain" has no such ending and stays whole.
    const Case cases[] = {
        {"NodeObjectData", "Node", true},
        {"PanelObjectData", "Panel", true},  // kept as written; the loader maps it
        {"SpriteObjectData", "Sprite", true},
        {"SingleNodeObjectData", "SingleNode", true},
        {"GadgetObjectData", "Gadget", false},  // no reader: no options, still a tree entry
        {"Plain", "Plain", false},
    };
    for (const Case& c : cases) {
        auto bytes = convertLayout(layoutDocument(std::string("<ObjectData ctype=\"") + c.ctype + "\"/>"));
        // The tree is a view into `bytes`, so the buffer must live as long as the checks that read
        // it.
        const auto* tree = layoutTable(bytes)->nodeTree();
        ASSERT_NE(tree, nullptr) << c.ctype;
        EXPECT_EQ(str(tree->classname()), c.classname) << c.ctype;
        // A class without a reader is not an error: the entry and its name are written, and the
        // options pointer is null. Code that walks the tree must allow for that.
        EXPECT_EQ(tree->options() != nullptr, c.hasOptions) << c.ctype;
    }
}

TEST(LayoutConverter, ChildrenComeFromTheFirstChildrenElementAndDefaultToNodes) {
    // The first child has no "ctype", to show the default class, and a second "Children" element
    // follows to show that it is passed over.
    auto bytes = convertLayout(layoutDocument(R"(<ObjectData ctype="NodeObjectData" CustomClassName="Box">
        <Children>
          <AbstractNodeData Name="a"/>
          <AbstractNodeData ctype="SpriteObjectData" Name="b"/>
        </Children>
        <Children><AbstractNodeData Name="ignored"/></Children>
      </ObjectData>)"));
    const auto* tree = layoutTable(bytes)->nodeTree();
    EXPECT_EQ(str(tree->customClassName()), "Box");
    // Two, not three: "ignored" sits in the second "Children" element.
    ASSERT_EQ(tree->children()->size(), 2u);
    EXPECT_EQ(str(tree->children()->Get(0)->classname()), "Node");
    EXPECT_EQ(str(tree->children()->Get(1)->classname()), "Sprite");
    // A missing "CustomClassName" is written as an empty string, not left out; str() would return
    // "<absent>" otherwise.
    EXPECT_EQ(str(tree->children()->Get(0)->customClassName()), "");
}

TEST(LayoutConverter, ResourceTypesAndTheirSpriteSheets) {
    struct Case {
        const char* typeAttribute;  // null: no "Type"
        int type;
        bool listsSheet;
    };
    // Type 0 comes from a missing "Type" or from the exact texts "Normal" and "Default". The other
    // texts tried give 1, even the miscased "normal", and type 1 is what puts the image's sheet in
    // the layout's list. The "Plist" attribute is present in each row, so it alone does not list a
    // sheet.
    const Case cases[] = {
        {nullptr, 0, false},        {"Normal", 0, false},        {"Default", 0, false},
        {"PlistSubImage", 1, true}, {"MarkedSubImage", 1, true}, {"normal", 1, true},
    };
    for (const Case& c : cases) {
        // The leading space keeps this attribute apart from "Plist" when the text is joined into
        // the tag; a null row adds nothing at all.
        const std::string type = c.typeAttribute ? std::string(" Type=\"") + c.typeAttribute + "\"" : "";
        auto bytes = convertLayout(layoutDocument(
            R"(<ObjectData ctype="SpriteObjectData"><FileData Path="a.png" Plist="sheet.plist")" + type +
            "/></ObjectData>"));
        const auto* sprite = rootOptions<authoring::SpriteOptionsTable>(bytes);
        ASSERT_NE(sprite, nullptr);
        // The path is stored unchanged for both types, so the type is what tells a loader whether
        // it names a file or a frame.
        EXPECT_EQ(sprite->fileNameData()->resourceType(), c.type) << type;
        EXPECT_EQ(str(sprite->fileNameData()->path()), "a.png");
        const auto* sheets = layoutTable(bytes)->textures();
        // A layout with no sheets may have no list or an empty one; both count as not listing.
        EXPECT_EQ(sheets != nullptr && sheets->size() == 1, c.listsSheet) << type;
    }
    // Sheets named in the document come first; readers add theirs in tree order, repeats kept.
    auto bytes =
        convertLayout(layoutDocument(R"(<ObjectData ctype="PanelObjectData">
          <FileData Type="PlistSubImage" Path="bg" Plist="b.plist"/>
          <Children><AbstractNodeData ctype="SpriteObjectData">
            <FileData Type="PlistSubImage" Path="x" Plist="b.plist"/></AbstractNodeData></Children>
        </ObjectData>)",
                                     R"(<SpriteSheets><SpriteSheet Plist="a.plist"/></SpriteSheets>)"));
    const auto* sheets = layoutTable(bytes)->textures();
    // "a.plist" comes from the document's own list, then "b.plist" from the panel and again from
    // the sprite below it.
    ASSERT_EQ(sheets->size(), 3u);
    EXPECT_EQ(sheets->Get(0)->str(), "a.plist");
    EXPECT_EQ(sheets->Get(1)->str(), "b.plist");
    EXPECT_EQ(sheets->Get(2)->str(), "b.plist");
}

TEST(LayoutConverter, SpriteBlendFunctionIsAlwaysWritten) {
    // With no "BlendFunc" element the pair 1 and 771 is still stored, so a sprite's options always
    // hold a blend table and a reader never meets a null one here.
    auto plain = convertLayout(layoutDocument(R"(<ObjectData ctype="SpriteObjectData"/>)"));
    ASSERT_NE(rootOptions<authoring::SpriteOptionsTable>(plain)->blendFunc(), nullptr);
    EXPECT_EQ(rootOptions<authoring::SpriteOptionsTable>(plain)->blendFunc()->src(), 1);
    EXPECT_EQ(rootOptions<authoring::SpriteOptionsTable>(plain)->blendFunc()->dst(), 771);
    // Given numbers are copied as they stand, and both differ from the defaults so that a swap or
    // a fallback would show.
    auto given = convertLayout(layoutDocument(
        R"(<ObjectData ctype="SpriteObjectData"><BlendFunc Src="770" Dst="1"/></ObjectData>)"));
    EXPECT_EQ(rootOptions<authoring::SpriteOptionsTable>(given)->blendFunc()->src(), 770);
    EXPECT_EQ(rootOptions<authoring::SpriteOptionsTable>(given)->blendFunc()->dst(), 1);
}

TEST(LayoutConverter, NestedLayoutFileNameAndSpeed) {
    struct Case {
        const char* attributes;
        const char* fileData;
        const char* fileName;
        float speed;
    };
    // The path is cut at its last '.' and ".csb" is added: "menus/sub.xml" becomes
    // "menus/sub.csb", and "noext", with nothing to cut, becomes "noext.csb". With no "FileData"
    // the name stays empty rather than turning into a bare ".csb". A speed of "0" is kept as 0 and
    // not taken for a missing one, which gives 1.
    const Case cases[] = {
        {"", R"(<FileData Path="menus/sub.xml"/>)", "menus/sub.csb", 1.0f},
        {R"( InnerActionSpeed="0.5")", R"(<FileData Path="noext"/>)", "noext.csb", 0.5f},
        // A '.' in a folder name counts when no later '.' follows.
        {R"( InnerActionSpeed="0")", R"(<FileData Path="a.b/c"/>)", "a.csb", 0.0f},
        // The last "Path" wins.
        {"", R"(<FileData Path="one.xml"/><FileData Path="two.xml"/>)", "two.csb", 1.0f},
        {"", "", "", 1.0f},
    };
    for (const Case& c : cases) {
        auto bytes = convertLayout(layoutDocument(std::string("<ObjectData ctype=\"ProjectNodeObjectData\"") +
                                                  c.attributes + ">" + c.fileData + "</ObjectData>"));
        const auto* options = rootOptions<authoring::ProjectNodeOptionsTable>(bytes);
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(str(options->fileName()), c.fileName) << c.fileData;
        EXPECT_FLOAT_EQ(options->innerActionSpeed(), c.speed) << c.attributes;
        // The common node options are written even when the element gives nothing for them.
        EXPECT_NE(options->nodeOptions(), nullptr);
    }
}

TEST(LayoutConverter, PanelValuesWhereAttributesAreMissingOrMisspelled) {
    // "ClipAble" is lower-case on purpose, and "Size" is given without nine-slice, so this layout
    // shows both being turned down. The size still reaches the node options, where it is the
    // panel's own size.
    auto plain = convertLayout(layoutDocument(R"(<ObjectData ctype="PanelObjectData" ClipAble="true">
        <Size X="10" Y="20"/></ObjectData>)"));
    const auto* panel = rootOptions<authoring::PanelOptionsTable>(plain);
    EXPECT_FALSE(panel->clipEnabled()) << "only \"True\" is on";
    EXPECT_EQ(panel->bgColorOpacity(), 255);
    EXPECT_FLOAT_EQ(panel->scale9Size()->width(), 0) << "Size counts only with nine-slice on";
    EXPECT_FLOAT_EQ(panel->nodeOptions()->size()->width(), 10);
    // With no colour vector in the element, y is written as -0.5, so a plain panel does not get a
    // zero vector.
    EXPECT_FLOAT_EQ(panel->colorVector()->y(), -0.5f);
    EXPECT_EQ(panel->bgColor()->a(), 255);

    // "BackColorAlpha" is kept in one byte: 300 - 256 = 44, the opacity expected below. It wraps
    // round and is not held at 255.
    auto nine = convertLayout(layoutDocument(R"(<ObjectData ctype="PanelObjectData" Scale9Enable="True"
        ClipAble="True" BackColorAlpha="300"><Size X="10" Y="20"/><SingleColor A="7" R="1" G="2" B="3"/>
        </ObjectData>)"));
    // The pointer now looks into `nine`; values read through it before belong to the first buffer.
    panel = rootOptions<authoring::PanelOptionsTable>(nine);
    EXPECT_TRUE(panel->clipEnabled());
    EXPECT_EQ(panel->bgColorOpacity(), 44);
    EXPECT_FLOAT_EQ(panel->scale9Size()->height(), 20);
    // The element says A="7", which is dropped; opacity travels in its own field, checked above.
    EXPECT_EQ(panel->bgColor()->a(), 255) << "colours are written opaque";
    EXPECT_EQ(panel->bgColor()->g(), 2);
}

// Tells a stored field from one that only reads as its default, which the generated accessors
// cannot do. The generated classes inherit from Table privately, hence the cast; the pointer must
// be to a FlatBuffers table, since CheckField looks the field up through the table's vtable.
bool hasField(const void* table, flatbuffers::voffset_t field) {
    return reinterpret_cast<const flatbuffers::Table*>(table)->CheckField(field);
}

TEST(LayoutConverter, ActionTablesAlwaysCarryASpeed) {
    const std::string root = R"(<ObjectData ctype="NodeObjectData"/>)";
    struct Case {
        const char* animation;
        float speed;
    };
    // The first row has no "Speed" and gets 1. The second has "0", which must come through as 0
    // and not be replaced by 1.
    const Case cases[] = {
        {R"(<Animation Duration="30"/>)", 1.0f},
        {R"(<Animation Duration="30" Speed="0"/>)", 0.0f},
        {R"(<Animation Duration="30" Speed="0.5"/>)", 0.5f},
    };
    for (const Case& c : cases) {
        auto bytes = convertLayout(layoutDocument(root, c.animation));
        const auto* action = layoutTable(bytes)->action();
        ASSERT_NE(action, nullptr);
        // Checking the value is not enough: speed() returns a default for a field that is not
        // there, so the presence is checked on its own.
        EXPECT_TRUE(hasField(action, authoring::TimelineActionTable::VT_SPEED)) << c.animation;
        EXPECT_FLOAT_EQ(action->speed(), c.speed);
        EXPECT_EQ(action->duration(), 30);
    }
    // Without an "Animation" element there is no action table at all, so readers must test the
    // pointer before asking for a speed.
    auto none = convertLayout(layoutDocument(root));
    EXPECT_EQ(layoutTable(none)->action(), nullptr);
}

TEST(LayoutConverter, TimelineFramesLandInTheFieldOfTheirProperty) {
    // Four timelines: three with properties that have a frame type and one, "Wobble", that has
    // none. The two position frames differ in "Tween" and "EasingData", to show what is written
    // when these are missing and when they are given.
    auto bytes = convertLayout(layoutDocument(R"(<ObjectData ctype="NodeObjectData"/>)", R"(
      <Animation Duration="20" Speed="1">
        <Timeline ActionTag="5" Property="Position">
          <Frame FrameIndex="0" X="1" Y="2"/>
          <Frame FrameIndex="10" Tween="False" X="3" Y="4"><EasingData Type="3"/></Frame>
        </Timeline>
        <Timeline ActionTag="5" Property="Alpha"><Frame FrameIndex="4" Value="128"/></Timeline>
        <Timeline ActionTag="5" Property="VisibleForFrame"><Frame Value="true"/></Timeline>
        <Timeline ActionTag="6" Property="Wobble"><Frame FrameIndex="1"/></Timeline>
      </Animation>
      <AnimationList><AnimationInfo Name="intro" StartIndex="0" EndIndex="10"/></AnimationList>)"));
    const auto* file = layoutTable(bytes);
    const auto* timelines = file->action()->timelines();
    // The timeline with the unknown property is still counted, so positions in this list match
    // those in the document.
    ASSERT_EQ(timelines->size(), 4u);
    const auto* position = timelines->Get(0);
    EXPECT_EQ(position->actionTag(), 5);
    ASSERT_EQ(position->frames()->size(), 2u);
    // A frame entry has one typed field for each kind of value, and the timeline's property
    // decides which is filled: "Position" uses the point frame, "Alpha" the int frame and
    // "VisibleForFrame" the bool frame. The fields a frame does not use are not checked here.
    const auto* first = position->frames()->Get(0)->pointFrame();
    ASSERT_NE(first, nullptr);
    // A missing "Tween" means true; the second frame has to say "False" to turn it off.
    EXPECT_TRUE(first->tween());
    EXPECT_FLOAT_EQ(first->position()->y(), 2);
    // Easing is optional: without an "EasingData" element the pointer is null, so a reader has to
    // check it first.
    EXPECT_EQ(first->easingData(), nullptr);
    const auto* second = position->frames()->Get(1)->pointFrame();
    EXPECT_FALSE(second->tween());
    EXPECT_EQ(second->frameIndex(), 10);
    EXPECT_EQ(second->easingData()->type(), 3);
    EXPECT_EQ(timelines->Get(1)->frames()->Get(0)->intFrame()->value(), 128);
    EXPECT_FALSE(timelines->Get(2)->frames()->Get(0)->boolFrame()->value()) << "only \"True\" is on";
    EXPECT_EQ(timelines->Get(3)->frames()->size(), 0u) << "an unknown property keeps no frames";
    ASSERT_EQ(file->animationList()->size(), 1u);
    EXPECT_EQ(str(file->animationList()->Get(0)->name()), "intro");
    EXPECT_EQ(file->animationList()->Get(0)->endIndex(), 10);
}

TEST(LayoutConverter, RefusesDocumentsWithoutTheLayoutForm) {
    // Each text fails at a different stage: while parsing, at the name of the document element,
    // and when the root node is looked for.
    const char* documents[] = {
        "<LayoutFile><ObjectData>",                                 // malformed XML
        "<Layout><ObjectData ctype=\"NodeObjectData\"/></Layout>",  // wrong document element
        "<LayoutFile><Children/></LayoutFile>",                     // no root node
    };
    for (const char* document : documents) {
        // A refusal shows in two places, an empty result and a message in lastError(). The
        // converter is a shared instance, so the message has to be read before the next
        // conversion.
        EXPECT_FALSE(LayoutXmlConverter::getInstance()->convertDocument(document).has_value()) << document;
        EXPECT_FALSE(LayoutXmlConverter::getInstance()->lastError().empty()) << document;
    }
    // Sixty nested children go deeper than the converter accepts. The second loop closes what the
    // first opens, so the XML is well formed, and an "ObjectData" without a class is accepted
    // below; the depth is what gets this document refused.
    std::string deep = "<ObjectData>";
    for (int i = 0; i < 60; ++i) {
        deep += "<Children><AbstractNodeData>";
    }
    for (int i = 0; i < 60; ++i) {
        deep += "</AbstractNodeData></Children>";
    }
    deep += "</ObjectData>";
    EXPECT_FALSE(LayoutXmlConverter::getInstance()->convertDocument(layoutDocument(deep)).has_value());
    // A refusal does not stick to the next conversion.
    EXPECT_TRUE(
        LayoutXmlConverter::getInstance()->convertDocument(layoutDocument("<ObjectData/>")).has_value());
}

// The other converter tests work on text in memory. This one needs files, so it takes writeText()
// and the directory `root_` from LayoutTest.
class LayoutConverterFiles : public LayoutTest {};

TEST_F(LayoutConverterFiles, ConvertFileKeepsTheEarlierOutputWhenRefused) {
    writeText("good.xml", layoutDocument(R"(<ObjectData ctype="NodeObjectData" Name="root"/>)"));
    // An element that is never closed, so the conversion stops at the parse.
    writeText("bad.xml", "<LayoutFile>");
    const std::string out = root_ + "/out.csb";
    // Must succeed first: it creates the output whose survival the rest of the test checks, and
    // file_size() throws if there is no file.
    ASSERT_TRUE(LayoutXmlConverter::getInstance()->convertFile(root_ + "/good.xml", out));
    const auto size = std::filesystem::file_size(out);
    EXPECT_FALSE(LayoutXmlConverter::getInstance()->convertFile(root_ + "/bad.xml", out));
    // The message names the input, so a failure among many converted files can be traced to its
    // source.
    EXPECT_NE(LayoutXmlConverter::getInstance()->lastError().find("bad.xml"), std::string::npos);
    // The same output path was given to the refused conversion, which must not cut short or
    // replace what was there. The comparison is by size, not by content.
    EXPECT_EQ(std::filesystem::file_size(out), size);
    // Nor may a refused conversion leave a ".tmp" file beside the output.
    EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
}

}  // namespace
}  // namespace engine::testing
