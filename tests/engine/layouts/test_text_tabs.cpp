// The text, bitmap-font text and tab readers: authoring values, the tab item refusal, and what the
// loaded widgets show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "engine/layouts/LanguageFile_generated.h"
#include "engine/layouts/LocalizationManager.h"
#include "engine/scene/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/TabControl.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

namespace engine::testing {
namespace {

using authoring::LayoutXmlConverter;

// Most tests convert a small XML document to layout bytes, read the options table in place and
// then build the widget from the same bytes, so a wrong value can be traced to the writing or the
// loading step. Others load in one call and look only at the widget. The language table belongs to
// a singleton: the test that fills it also empties it, and the plain text test relies on finding
// it empty. The last test skips the XML and builds its bytes by hand, to reach a nesting depth
// that would be awkward to write out.
class TextAndTabReadersTest : public LayoutTest {};

TEST_F(TextAndTabReadersTest, TextValuesFromTheAuthoringElement) {
    struct Case {
        const char* attributes;
        TextHAlignment h;
        bool localized;
        const char* text;
    };
    // Alignment falls back to left for a missing value and for an unknown one such as "Middle",
    // and HorizontalAlignmentType2 has no effect. Localisation is switched on by "True" with a
    // capital only, so "true" leaves it off.
    const Case cases[] = {
        {"", TextHAlignment::LEFT, false, "Text Label"},
        {R"(HorizontalAlignmentType="HT_Center" LabelText="Play")", TextHAlignment::CENTER, false, "Play"},
        {R"(HorizontalAlignmentType="HT_Right" HorizontalAlignmentType2="x")", TextHAlignment::RIGHT, false,
         "Text Label"},
        {R"(HorizontalAlignmentType="Middle")", TextHAlignment::LEFT, false, "Text Label"},
        {R"(IsLocalized="true")", TextHAlignment::LEFT, false, "Text Label"},
        {R"(IsLocalized="True" LabelText="menu.play")", TextHAlignment::LEFT, true, "menu.play"},
    };
    for (const Case& c : cases) {
        // The attributes are pasted into the tag itself. The bytes are kept in a variable because
        // the options pointer refers into them and the loader reads them again below.
        auto bytes = convertLayout(
            layoutDocument(std::string("<ObjectData ctype=\"TextObjectData\" ") + c.attributes + "/>"));
        const auto* options = rootOptions<authoring::TextOptionsTable>(bytes);
        ASSERT_NE(options, nullptr) << c.attributes;
        EXPECT_EQ(options->fontSize(), 20);
        EXPECT_EQ(options->isLocalized(), c.localized) << c.attributes;
        auto* text = dynamic_cast<ui::Text*>(
            CSLoader::getInstance()->createNodeFromBytes(bytes.data(), bytes.size(), nullptr, "t.csb"));
        ASSERT_NE(text, nullptr) << c.attributes;
        EXPECT_EQ(text->getString(), c.text) << "a localised text without a language table shows its key";
        // Read from the inner label, which shows that the alignment was passed on to the object
        // that lays out the text.
        EXPECT_EQ(text->getLabel()->getHorizontalAlignment(), c.h) << c.attributes;
    }
}

TEST_F(TextAndTabReadersTest, LocalisedTextsAndTitlesComeFromTheLanguageTable) {
    flatbuffers::FlatBufferBuilder language;
    // The offsets are valid only within this builder, so the entries and the file that lists them
    // must be made with the same one.
    std::vector<flatbuffers::Offset<authoring::LanguageEntry>> entries = {
        authoring::CreateLanguageEntryDirect(language, "menu.play", "Jouer"),
        authoring::CreateLanguageEntryDirect(language, "menu.quit", "Quitter")};
    language.Finish(authoring::CreateLanguageFileDirect(language, &entries));
    auto* manager = authoring::BinLocalizationManager::getInstance();
    ASSERT_TRUE(manager->initLanguageData(language.GetBufferPointer(), language.GetSize()));

    struct Case {
        const char* localized;  // the IsLocalized attribute
        const char* shown;
    };
    // The same key goes through three widget types with the flag on and off. With "True" each
    // shows "Jouer"; with "False" each shows "menu.play", although the table has an entry for it.
    for (const Case& c : {Case{"True", "Jouer"}, Case{"False", "menu.play"}}) {
        // The leading space separates the flag from the attribute before it, since the string is
        // appended inside an open tag.
        const std::string flag = std::string(" IsLocalized=\"") + c.localized + "\"";
        auto* text = dynamic_cast<ui::Text*>(
            load("<ObjectData ctype=\"TextObjectData\" LabelText=\"menu.play\"" + flag + "/>"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getString(), c.shown) << "Text, IsLocalized " << c.localized;
        auto* bitmapText = dynamic_cast<ui::TextBMFont*>(
            load("<ObjectData ctype=\"TextBMFontObjectData\" LabelText=\"menu.play\"" + flag + "/>"));
        ASSERT_NE(bitmapText, nullptr);
        EXPECT_EQ(bitmapText->getString(), c.shown) << "TextBMFont, IsLocalized " << c.localized;
        // A button takes its title from ButtonText, where the two text widgets use LabelText.
        auto* button = dynamic_cast<ui::Button*>(
            load("<ObjectData ctype=\"ButtonObjectData\" ButtonText=\"menu.play\"" + flag + "/>"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getTitleText(), c.shown) << "Button, IsLocalized " << c.localized;
    }
    auto* unknown = dynamic_cast<ui::Text*>(
        load(R"(<ObjectData ctype="TextObjectData" LabelText="menu.help" IsLocalized="True"/>)"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->getString(), "menu.help") << "a key the table lacks shows as written";
    EXPECT_FALSE(manager->initLanguageData(nullptr, 0));  // the table emptied for the tests after
}

TEST_F(TextAndTabReadersTest, TextAreaSizeAndColour) {
    // The element has a size but no custom-size flag, so the 300 by 40 must not turn into a text
    // area or a fixed size. The colour is not white, which lets the checks tell the text colour
    // from the node colour.
    auto* free = dynamic_cast<ui::Text*>(load(R"(<ObjectData ctype="TextObjectData" LabelText="Hi">
        <Size X="300" Y="40"/><CColor R="10" G="20" B="30"/></ObjectData>)"));
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->getTextAreaSize(), Size(0, 0)) << "an area of (0, 0) is not set";
    EXPECT_TRUE(free->isIgnoreContentAdaptWithSize()) << "without a custom size the text takes its own size";
    EXPECT_EQ(free->getColor(), Color3B::WHITE) << "the node keeps its colour";
    EXPECT_EQ(free->getTextColor(), Color4B(10, 20, 30, 255)) << "the text takes the layout's colour";

    // The area width and the node size are separate values: the text is laid out in a width of 100
    // while the widget measures 300 by 40. AreaHeight is left out, so one side is enough for the
    // area to be set.
    auto* fixed = dynamic_cast<ui::Text*>(load(R"(<ObjectData ctype="TextObjectData" IsCustomSize="True"
        AreaWidth="100"><Size X="300" Y="40"/></ObjectData>)"));
    ASSERT_NE(fixed, nullptr);
    EXPECT_FLOAT_EQ(fixed->getTextAreaSize().width, 100);
    EXPECT_FALSE(fixed->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(fixed->getContentSize(), Size(300, 40));
}

TEST_F(TextAndTabReadersTest, BitmapFontTextWithoutItsFont) {
    auto* label = dynamic_cast<ui::TextBMFont*>(load(R"(<ObjectData ctype="TextBMFontObjectData">
        <LabelBMFontFile_CNB Type="PlistSubImage" Path="missing.fnt" Plist="x.plist"/></ObjectData>)"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Fnt Text Label");
    EXPECT_EQ(label->getFntFile(), "") << "a missing font file is not set";
    EXPECT_TRUE(label->isIgnoreContentAdaptWithSize());
    // This uses the other ctype, LabelBMFontObjectData, which must lead to the same options table
    // as TextBMFontObjectData above.
    auto bytes = convertLayout(layoutDocument(R"(<ObjectData ctype="LabelBMFontObjectData">
        <LabelBMFontFile_CNB Type="PlistSubImage" Path="f.fnt" Plist="x.plist"/></ObjectData>)"));
    const auto* options = rootOptions<authoring::TextBMFontOptionsTable>(bytes);
    EXPECT_EQ(options->fileNameData()->resourceType(), 0) << "the font's type is always a file";
    // The plist named by the font entry must not be added to the layout's texture list, since the
    // font is treated as a file.
    EXPECT_EQ(layoutTable(bytes)->textures()->size(), 0u);
}

// Builds one tab item whose header title is its name and whose only child is called name-content,
// so "one" holds "one-content". The two flags leave out a required element for the refusal test.
// Children is written beside Container and not inside it, yet the loader must put the child into
// the container.
std::string tabItem(const std::string& name, bool header = true, bool container = true) {
    return "<AbstractNodeData ctype=\"TabItemObjectData\" Name=\"" + name + "\">" +
           (header ? "<Header TitleText=\"" + name + "\"/>" : "") + (container ? "<Container/>" : "") +
           "<Children><AbstractNodeData Name=\"" + name + "-content\"/></Children></AbstractNodeData>";
}

TEST_F(TextAndTabReadersTest, TabControlValuesAndItems) {
    // HeaderHeight and the zoom are left out to show their defaults, 20 and 0. The selected index
    // counts from zero, so 2 is the last of the three tabs.
    auto bytes = convertLayout(layoutDocument(R"(<ObjectData ctype="TabControlObjectData" HeaderPlace="LEFT"
        HeaderWidth="80" IgnoreHeaderTextureSize="true" SelectedTabIndex="2"><Size X="300" Y="200"/><Children>)" +
                                              tabItem("one") + tabItem("two") + tabItem("three") +
                                              "</Children></ObjectData>"));
    const auto* options = rootOptions<authoring::TabControlOptionsTable>(bytes);
    ASSERT_NE(options, nullptr);
    // "LEFT" is stored as the number 1, and the loader has to turn it back into Dock::LEFT, which
    // is checked on the widget below.
    EXPECT_EQ(options->headerPlace(), 1);
    EXPECT_EQ(options->headerWidth(), 80);
    EXPECT_EQ(options->headerHeight(), 20);
    EXPECT_FALSE(options->ignoreHeaderTextureSize()) << "only \"True\" is on";
    EXPECT_FLOAT_EQ(options->selectedTabZoom(), 0);

    auto* control = dynamic_cast<ui::TabControl*>(
        CSLoader::getInstance()->createNodeFromBytes(bytes.data(), bytes.size(), nullptr, "tabs.csb"));
    ASSERT_NE(control, nullptr);
    // Must stop the test on failure, because the headers and containers are then fetched by index.
    ASSERT_EQ(control->getTabCount(), 3u);
    EXPECT_EQ(control->getHeaderDockPlace(), ui::TabControl::Dock::LEFT);
    EXPECT_EQ(control->getHeaderWidth(), 80);
    EXPECT_EQ(control->getSelectedTabIndex(), 2);
    EXPECT_EQ(control->getTabHeader(1)->getTitleText(), "two");
    ASSERT_NE(control->getTabContainer(0), nullptr);
    EXPECT_NE(control->getTabContainer(0)->getChildByName("one-content"), nullptr)
        << "the item's children are its container's";

    // Leaving the attribute out turns the flag on, while the lower-case "true" in the first
    // document turned it off, so a missing value and an unrecognised one are not treated alike.
    auto defaults = convertLayout(layoutDocument(R"(<ObjectData ctype="TabControlObjectData"/>)"));
    EXPECT_TRUE(rootOptions<authoring::TabControlOptionsTable>(defaults)->ignoreHeaderTextureSize());
    ASSERT_NE(rootOptions<authoring::TabControlOptionsTable>(defaults)->tabItems(), nullptr)
        << "always written";
}

TEST_F(TextAndTabReadersTest, TabItemsEndAtTheFirstOtherCtypeAndSelectionOutOfRangeSelectsNone) {
    // The plain node between the two items ends the list, so "two" is dropped even though it is a
    // valid item, and the count is 1. The index of 5 is then past the end and gives -1, not the
    // nearest tab.
    auto bytes =
        convertLayout(layoutDocument(R"(<ObjectData ctype="TabControlObjectData" SelectedTabIndex="5">
        <Children>)" + tabItem("one") +
                                     R"(<AbstractNodeData ctype="NodeObjectData"/>)" + tabItem("two") +
                                     "</Children></ObjectData>"));
    auto* control = dynamic_cast<ui::TabControl*>(
        CSLoader::getInstance()->createNodeFromBytes(bytes.data(), bytes.size(), nullptr, "tabs.csb"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getTabCount(), 1u);
    EXPECT_EQ(control->getSelectedTabIndex(), -1);
}

TEST_F(TextAndTabReadersTest, ATabItemWithoutHeaderOrContainerIsRefused) {
    // Each item lacks exactly one element, and the error must name that element in quotes.
    const std::pair<std::string, const char*> cases[] = {
        {tabItem("bare", false, true), "\"Header\""},
        {tabItem("bare", true, false), "\"Container\""},
    };
    for (const auto& [item, missing] : cases) {
        // The converter is called directly because failure is the expected result and its optional
        // return shows it. A good item comes first, to show that one bad item refuses the whole
        // document.
        auto bytes = LayoutXmlConverter::getInstance()->convertDocument(
            layoutDocument("<ObjectData ctype=\"TabControlObjectData\"><Children>" + tabItem("fine") + item +
                           "</Children></ObjectData>"));
        EXPECT_FALSE(bytes.has_value()) << missing;
        // The message is held by the converter singleton, so it is read before the next round
        // converts again.
        EXPECT_NE(LayoutXmlConverter::getInstance()->lastError().find(missing), std::string::npos)
            << LayoutXmlConverter::getInstance()->lastError();
    }
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// Tab controls nested through their containers: each container's tree is checked by its own
// verifier, so only the loader's tree count stops a deep chain.
std::vector<uint8_t> nestedTabs(int levels) {
    // Works from the inside out, because a FlatBuffers child must be finished before its parent
    // refers to it. Each level adds two trees, a TabControl whose single item holds the previous
    // tree as its container and a Node around it, so 3 levels make 3 * 2 + 1 = 7 trees.
    flatbuffers::FlatBufferBuilder b;
    flatbuffers::Offset<authoring::NodeTreeTable> inner = authoring::CreateNodeTreeTableDirect(b, "Node");
    for (int i = 0; i < levels; ++i) {
        auto header = authoring::CreateTabHeaderOptionsTable(b);
        std::vector<flatbuffers::Offset<authoring::TabItemOptionsTable>> items{
            authoring::CreateTabItemOptionsTable(b, header, inner)};
        auto control = authoring::CreateTabControlOptionsTableDirect(b, 0, 0, 0, 0, 0, 0, false, &items);
        // The options field has one declared type for all widgets, so the raw offset is wrapped
        // again as that type. Nothing in the conversion checks it, so the "TabControl" name given
        // below must agree with the table stored here.
        auto holder =
            authoring::CreateOptionsTable(b, flatbuffers::Offset<authoring::OptionsData>(control.o));
        auto tab = authoring::CreateNodeTreeTableDirect(b, "TabControl", nullptr, holder);
        std::vector<flatbuffers::Offset<authoring::NodeTreeTable>> children{tab};
        inner = authoring::CreateNodeTreeTableDirect(b, "Node", &children);
    }
    b.Finish(authoring::CreateLayoutFileTable(b, 0, 0, 0, inner));
    // The bytes are copied out because the builder frees its buffer when the function returns.
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

TEST_F(TextAndTabReadersTest, TreesNestedThroughTabContainersStopAtTheDepthLimit) {
    // The shallow tree shows that the hand-made bytes are valid, so the null result for the deep
    // one comes from its depth and not from a malformed table.
    const std::vector<uint8_t> shallow = nestedTabs(3);
    EXPECT_NE(CSLoader::getInstance()->createNodeFromBytes(shallow.data(), shallow.size(), nullptr, "s.csb"),
              nullptr);
    // 2000 levels make 4001 nested trees, which must end in a null result rather than run out of
    // stack. The test does not fix the limit itself, only that it lies above the shallow tree and
    // below this one.
    const std::vector<uint8_t> deep = nestedTabs(2000);
    EXPECT_EQ(CSLoader::getInstance()->createNodeFromBytes(deep.data(), deep.size(), nullptr, "d.csb"),
              nullptr);
}

}  // namespace
}  // namespace engine::testing
