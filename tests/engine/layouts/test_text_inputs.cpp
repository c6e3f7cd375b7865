// The character-map text and text-field readers: their defaults in the older JSON form, the
// older binary form and the authoring XML, and a localised text field.
#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "BinaryDocumentBuilder.h"
#include "LayoutTestSupport.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/LanguageFile_generated.h"
#include "engine/layouts/LocalizationManager.h"
#include "engine/layouts/TextInputReaders.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

namespace engine::testing {
namespace {

using authoring::testing::BinaryDocumentBuilder;

// Reads back what a reader gave a character map.
struct AtlasProbe : ui::TextAtlas {
    // The probe is handed to the autorelease pool, so the tests never delete it and must not keep
    // it once the pool is drained.
    static AtlasProbe* create() {
        auto* probe = new AtlasProbe();
        probe->init();
        probe->autorelease();
        return probe;
    }
    // These accessors return the members as the reader left them, so the tests compare stored
    // values and not what the widget draws.
    std::string text() const { return stringValue_; }
    std::string file() const { return charMapFileName_; }
    int width() const { return itemWidth_; }
    int height() const { return itemHeight_; }
    std::string first() const { return startCharMap_; }
};

// The tests call the readers directly with hand-made JSON, binary or XML input; only the size test
// goes through the full layout loader. Two singletons carry state from one test to the next, the
// GUIReader's file path and the language table, so the tests that set them also put them back.
class TextInputTest : public LayoutTest {};

TEST_F(TextInputTest, TextAtlasDefaultsInEachForm) {
    // The prefix lives in a singleton and is joined to the image path in both the JSON and the
    // older binary form: "ui/" and "digits.png" give "ui/digits.png".
    authoring::GUIReader::getInstance()->setFilePath("ui/");
    rapidjson::Document json;
    // Only the image is given, so the text and the cell size of 24 by 32 checked below are the
    // reader's own defaults.
    json.Parse(R"({"charMapFileData": {"path": "digits.png"}})");
    AtlasProbe* atlas = AtlasProbe::create();
    authoring::TextAtlasReader::getInstance()->setPropsFromJsonDictionary(atlas, json);
    EXPECT_EQ(atlas->text(), "12345678");
    EXPECT_EQ(atlas->file(), "ui/digits.png");
    EXPECT_EQ(atlas->width(), 24);
    EXPECT_EQ(atlas->height(), 32);

    // A sprite-sheet frame is never a glyph image; the common properties still apply.
    json.Parse(R"({"charMapFileData": {"path": "digits.png", "resourceType": 1}, "tag": 7})");
    AtlasProbe* frame = AtlasProbe::create();
    authoring::TextAtlasReader::getInstance()->setPropsFromJsonDictionary(frame, json);
    EXPECT_EQ(frame->file(), "");
    EXPECT_EQ(frame->getTag(), 7);

    // Older binary: cells truncate toward zero.
    BinaryDocumentBuilder builder;
    // The inner object is built first because the outer one takes it as a value. Numbers are
    // passed as text, which is how a fraction such as 12.9 can reach an integer property.
    auto image = builder.object("R", {{"path", BinaryDocumentBuilder::text("nums.png")},
                                      {"plist", BinaryDocumentBuilder::text("")},
                                      {"resourceType", BinaryDocumentBuilder::number("0")}});
    auto options = builder.object("O", {{"charMapFileData", image},
                                        {"itemWidth", BinaryDocumentBuilder::number("12.9")},
                                        {"itemHeight", BinaryDocumentBuilder::number("16")},
                                        {"stringValue", BinaryDocumentBuilder::text("42")},
                                        {"startCharMap", BinaryDocumentBuilder::text("0")}});
    std::vector<uint8_t> bytes = builder.build(options);
    authoring::BinaryLayoutDocument document;
    ASSERT_TRUE(document.load(bytes.data(), bytes.size()));
    AtlasProbe* binary = AtlasProbe::create();
    authoring::TextAtlasReader::getInstance()->setPropsFromBinary(binary, &document, document.root());
    EXPECT_EQ(binary->text(), "42");
    EXPECT_EQ(binary->file(), "ui/nums.png");
    // 12.9 becomes 12, where rounding would give 13. The value also differs from the JSON default
    // of 24, so it was really read from the document.
    EXPECT_EQ(binary->width(), 12);
    EXPECT_EQ(binary->height(), 16);
    EXPECT_EQ(binary->first(), "0");
    // The prefix is cleared here so that later tests using the singleton do not get "ui/" in front
    // of their paths.
    authoring::GUIReader::getInstance()->setFilePath("");

    // Authoring XML: "0123456789" with cells of 0 by 0, always a file of its own.
    tinyxml2::XMLDocument xml;
    xml.Parse(
        R"(<AbstractNodeData Name="a"><LabelAtlasFileImage_CNB Type="PlistSubImage" Path="d.png"/></AbstractNodeData>)");
    // The reader returns only an offset into this builder. The buffer has to be finished with that
    // offset as its root before the table can be read, and the table points into the builder's
    // memory, so the builder must stay alive through the checks.
    flatbuffers::FlatBufferBuilder fb;
    fb.Finish(
        authoring::TextAtlasReader::getInstance()->createOptionsWithFlatBuffers(xml.RootElement(), &fb));
    const auto* table = flatbuffers::GetRoot<authoring::TextAtlasOptionsTable>(fb.GetBufferPointer());
    EXPECT_EQ(table->stringValue()->str(), "0123456789");
    EXPECT_EQ(table->itemWidth(), 0);
    EXPECT_EQ(table->itemHeight(), 0);
    EXPECT_EQ(table->charMapFileData()->resourceType(), 0);
}

TEST_F(TextInputTest, TextFieldDefaultsInEachForm) {
    rapidjson::Document json;
    // The placeHolder key is present but null, which gives the reader's default text; leaving the
    // key out, as in the second half, gives a different result. The two flags are on without their
    // values, so the length of 10 and the "*" are defaults as well.
    json.Parse(R"({"placeHolder": null, "maxLengthEnable": true, "passwordEnable": true})");
    ui::TextField* field = ui::TextField::create();
    authoring::TextFieldReader::getInstance()->setPropsFromJsonDictionary(field, json);
    EXPECT_EQ(field->getString(), "Text Tield");
    EXPECT_EQ(field->getPlaceHolder(), "input words here");
    EXPECT_EQ(field->getFontSize(), 20);
    EXPECT_TRUE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 10);
    EXPECT_TRUE(field->isPasswordEnabled());
    EXPECT_EQ(field->getPasswordStyleText(), "*");

    ui::TextField* own = ui::TextField::create();
    // Taken before the reader runs, so the check does not depend on what the widget's own
    // placeholder happens to be.
    const std::string ownPlaceHolder = own->getPlaceHolder();
    json.Parse(R"({"text": "typed"})");
    authoring::TextFieldReader::getInstance()->setPropsFromJsonDictionary(own, json);
    EXPECT_EQ(own->getPlaceHolder(), ownPlaceHolder);  // no key: the widget's own
    EXPECT_EQ(own->getString(), "typed");

    tinyxml2::XMLDocument xml;
    // With no attributes but the name, everything read below is a default. They are not those of
    // the JSON form: the text is empty here and the placeholder is "Text Field".
    xml.Parse(R"(<AbstractNodeData Name="f"/>)");
    flatbuffers::FlatBufferBuilder fb;
    fb.Finish(
        authoring::TextFieldReader::getInstance()->createOptionsWithFlatBuffers(xml.RootElement(), &fb));
    const auto* table = flatbuffers::GetRoot<authoring::TextFieldOptionsTable>(fb.GetBufferPointer());
    EXPECT_EQ(table->placeHolder()->str(), "Text Field");
    EXPECT_EQ(table->text()->str(), "");
    EXPECT_EQ(table->maxLength(), 10);
    EXPECT_EQ(table->passwordStyleText()->str(), "*");
    EXPECT_EQ(table->fontSize(), 20);
}

// Binary options keep the size of the node options even when the custom-size flag is off: a text
// field never takes its label's natural size.
TEST_F(TextInputTest, BinaryTextFieldKeepsItsSizeWithCustomSizeOff) {
    // The two raw strings join into one element, and the space that ends the first belongs to the
    // placeholder. The text is long so that a field sized by its label would not come out at 150
    // by 40.
    auto* field = dynamic_cast<ui::TextField*>(
        load(R"(<ObjectData ctype="TextFieldObjectData" IsCustomSize="False" PlaceHolderText="a placeholder )"
             R"(much wider than the field"><Size X="150" Y="40"/></ObjectData>)"));
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(field->getContentSize(), Size(150, 40));
}

TEST_F(TextInputTest, LocalisedTextFieldShowsTheFirstLineOfItsEntry) {
    flatbuffers::FlatBufferBuilder language;
    // The second entry starts with a line break, so its first line is empty. The field must then
    // show nothing rather than fall back to the key "blank".
    std::vector<flatbuffers::Offset<authoring::LanguageEntry>> entries = {
        authoring::CreateLanguageEntryDirect(language, "greeting", "Bonjour\nà tous"),
        authoring::CreateLanguageEntryDirect(language, "blank", "\nsecond")};
    language.Finish(authoring::CreateLanguageFileDirect(language, &entries));
    auto* manager = authoring::BinLocalizationManager::getInstance();
    ASSERT_TRUE(manager->initLanguageData(language.GetBufferPointer(), language.GetSize()));

    struct Case {
        const char* text;
        bool localized;
        const char* shown;
    };
    // "a\nb" is not in the table, so the lookup falls back to the key, which is then cut to "a".
    // With localisation off the same text keeps both lines, so the cut belongs to localised fields
    // alone.
    const Case cases[] = {
        {"greeting", true, "Bonjour"}, {"blank", true, ""}, {"a\nb", true, "a"}, {"a\nb", false, "a\nb"}};
    for (const Case& c : cases) {
        flatbuffers::FlatBufferBuilder fb;
        // The string must be created before the table builder is opened, because FlatBuffers does
        // not allow an object to be built inside an unfinished table.
        auto text = fb.CreateString(c.text);
        // Only the text and the flag are written, so the reader also has to manage with the
        // table's other fields absent.
        authoring::TextFieldOptionsTableBuilder options(fb);
        options.add_text(text);
        options.add_isLocalized(c.localized);
        fb.Finish(options.Finish());
        auto* field =
            dynamic_cast<ui::TextField*>(authoring::TextFieldReader::getInstance()->createNodeWithFlatBuffers(
                flatbuffers::GetRoot<flatbuffers::Table>(fb.GetBufferPointer())));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getString(), c.shown) << c.text;
    }
    // The manager outlives the test, so the entries are dropped with an empty load, which reports
    // false.
    EXPECT_FALSE(manager->initLanguageData(nullptr, 0));
}

}  // namespace
}  // namespace engine::testing
