// The widget readers' own keys in the older forms: list view, button, check box, image view,
// slider, loading bar, text and bitmap-font text, each read from an older JSON record and from an
// older binary record, as a table of cases.
#include <rapidjson/document.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "BinaryDocumentBuilder.h"
#include "ImageFixtures.h"
#include "LayoutTestSupport.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/WidgetReaderProtocol.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

namespace engine::testing {
namespace {

using Builder = authoring::testing::BinaryDocumentBuilder;
using BNode = Builder::Node;
using Members = std::vector<std::pair<std::string, BNode>>;

// An image record of the older binary form: path, plist, type.
BNode record(Builder& builder, const std::string& path, const std::string& type) {
    // object() is called on the builder while text() and number() are static, so the record must
    // come from the same builder that later writes the document. The sheet name stays empty
    // because these cases load plain files.
    return builder.object("ResourceData", {{"path", Builder::text(path)},
                                           {"plistFile", Builder::text("")},
                                           {"resourceType", Builder::number(type)}});
}

// One row of the table: a widget class, its options in one of the two forms, and the checks to
// make once the reader has run. A non-null json selects the JSON form and binary is not called;
// otherwise binary must be set.
struct Case {
    const char* label;
    const char* className;
    // One of the two forms: JSON options text, or the members of a binary options record.
    const char* json;
    // Takes the builder as an argument because nested records have to be made by the one that
    // run() creates and builds from.
    std::function<Members(Builder&)> binary;
    std::function<void(ui::Widget*)> check;
};

// Runs one case at a time against real files. SetUp puts an image and a font beside an imagined
// layout and points the shared GUIReader at that folder; run() creates the widget and its reader
// by class name, applies the options in either form and then makes the case's checks.
class OlderWidgetKeysTest : public LayoutTest {
  protected:
    void SetUp() override {
        // The base comes first because root_ is needed below. A skip there only leaves the base's
        // own SetUp, so it has to be asked about here before going on.
        LayoutTest::SetUp();
        if (IsSkipped())
            return;
        // A 16 x 8 image beside the layout; resource paths of type 0 are taken behind its folder.
        writeFile("layout/a.png", fixtures::encodePng(16, 8, fixtures::Bytes(16 * 8 * 4, 200)));
        // A copy of a real font, so that a font name relative to the layout has a file to be
        // found.
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        writeFile("layout/f.ttf", std::vector<uint8_t>(std::istreambuf_iterator<char>(font), {}));
        // The path ends in a slash because the expected paths are this folder and the file name
        // simply joined.
        authoring::GUIReader::getInstance()->setFilePath(root_ + "/layout/");
    }
    void TearDown() override {
        // The GUIReader is one shared instance, so its path would otherwise carry over into tests
        // that follow. GoogleTest calls TearDown after a skipped SetUp too, and clearing the path
        // then does no harm.
        authoring::GUIReader::getInstance()->setFilePath("");
        LayoutTest::TearDown();
    }
    // The prefix that checks expect in front of a resolved resource path.
    std::string dir() const { return root_ + "/layout/"; }

    // An ASSERT that fails in here ends only this call, so the loop in the test goes on to the
    // remaining cases; the trace names the case that failed.
    void run(const Case& c) {
        SCOPED_TRACE(c.label);
        ui::Widget* widget = authoring::GUIReader::createWidgetByClassName(c.className);
        ASSERT_NE(widget, nullptr);
        // The reader's name is derived from the same class name as the widget, so older names such
        // as "TextButton" or "LabelBMFont" are tried in both lookups.
        authoring::WidgetReaderProtocol* reader = authoring::GUIReader::createReaderByName(
            authoring::GUIReader::readerNameForClassName(c.className));
        ASSERT_NE(reader, nullptr);
        if (c.json != nullptr) {
            rapidjson::Document options;
            options.Parse(c.json);
            ASSERT_FALSE(options.HasParseError());
            reader->setPropsFromJsonDictionary(widget, options);
        } else {
            // The case's members become one "Options" object, which is also the root of the
            // document, so the reader is handed the root directly.
            Builder builder;
            const std::vector<uint8_t> bytes = builder.build(builder.object("Options", c.binary(builder)));
            authoring::BinaryLayoutDocument document;
            ASSERT_TRUE(document.load(bytes.data(), bytes.size()));
            // The reader gets the document along with the node, because a node's names and values
            // can only be read through its document.
            reader->setPropsFromBinary(widget, &document, document.root());
        }
        // By now the options and the binary document have gone out of scope, so what is compared
        // must be held by the widget itself.
        c.check(widget);
    }
};

template <typename T>
T* as(ui::Widget* widget) {
    // EXPECT is used because an ASSERT can only stand in a function that returns void. A widget of
    // another type is reported and comes back as null.
    auto* typed = dynamic_cast<T*>(widget);
    EXPECT_NE(typed, nullptr);
    return typed;
}

// The two forms treat an absent key differently, and many cases come in pairs to show it: the JSON
// form applies a default of its own, while the binary form often leaves the widget's value or uses
// zero.
TEST_F(OlderWidgetKeysTest, EachReaderTakesItsOwnKeysInBothForms) {
    using B = Builder;
    using ui::ListView;
    // Each row gives the label, class name, JSON text, binary members and checks, with nullptr for
    // the form that is not used. Checks that need dir() capture this.
    const Case cases[] = {
        // ---- list view ----
        {"list json defaults", "ListView", "{}", nullptr,
         [](ui::Widget* w) {
             auto* list = as<ListView>(w);
             EXPECT_EQ(list->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
             // An absent gravity is applied as TOP in this form, although a new list starts with
             // CENTER_VERTICAL, as the out-of-range and binary cases show.
             EXPECT_EQ(list->getGravity(), ListView::Gravity::TOP);
             EXPECT_FLOAT_EQ(list->getItemsMargin(), 0.0f);
         }},
        {"list json values", "ListView", R"({"direction": 1.7, "gravity": 2, "itemMargin": 12.5})", nullptr,
         [](ui::Widget* w) {
             auto* list = as<ListView>(w);
             // 1.7 is cut down to 1, which is VERTICAL. Rounding would have given 2, which is
             // HORIZONTAL.
             EXPECT_EQ(list->getDirection(), ui::ScrollView::Direction::VERTICAL);
             EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_HORIZONTAL);
             EXPECT_FLOAT_EQ(list->getItemsMargin(), 12.5f);
         }},
        {"list json out of range", "ListView", R"({"direction": 1e30, "gravity": 9})", nullptr,
         [](ui::Widget* w) {
             auto* list = as<ListView>(w);
             // 1e30 fits no integer and 9 names no gravity. Such values are ignored and do not
             // turn into the defaults used for missing keys, HORIZONTAL and TOP.
             EXPECT_EQ(list->getDirection(), ui::ScrollView::Direction::VERTICAL)
                 << "kept from the scroll step";
             EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_VERTICAL) << "kept as created";
         }},
        {"list binary keeps what is absent", "ListView", nullptr, [](Builder&) { return Members{}; },
         [](ui::Widget* w) {
             auto* list = as<ListView>(w);
             // No members means nothing is applied, so the created gravity stays where the JSON
             // form would have set TOP.
             EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_VERTICAL);
         }},
        {"list binary values", "ListView", nullptr,
         [](Builder&) {
             // The numbers travel as text and the reader converts them: direction 2 is HORIZONTAL
             // and gravity 4 is BOTTOM.
             return Members{{"direction", B::number("2")},
                            {"gravity", B::number("4")},
                            {"itemMargin", B::number("4.5")}};
         },
         [](ui::Widget* w) {
             auto* list = as<ListView>(w);
             EXPECT_EQ(list->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
             EXPECT_EQ(list->getGravity(), ListView::Gravity::BOTTOM);
             EXPECT_FLOAT_EQ(list->getItemsMargin(), 4.5f);
         }},

        // ---- button ----
        {"button json defaults", "TextButton", "{}", nullptr,
         [](ui::Widget* w) {
             auto* button = as<ui::Button>(w);
             EXPECT_FALSE(button->isScale9Enabled());
             EXPECT_EQ(button->getTitleColor(), Color3B(255, 255, 255));
             EXPECT_FLOAT_EQ(button->getTitleFontSize(), 14.0f);
             // Without normalData no image is loaded, which shows as a texture size of zero.
             EXPECT_EQ(button->getNormalTextureSize(), Size(0, 0));
         }},
        {"button json values", "Button",
         R"({"scale9Enable": true, "normalData": {"path": "a.png", "resourceType": 0},
             "capInsetsX": 1, "capInsetsY": 2, "capInsetsWidth": 3, "capInsetsHeight": 4,
             "scale9Width": 60, "scale9Height": 30, "text": "Go", "fontSize": 18,
             "fontName": "Serif"})",
         nullptr,
         [](ui::Widget* w) {
             auto* button = as<ui::Button>(w);
             EXPECT_TRUE(button->isScale9Enabled());
             // The texture keeps the image's own 16 x 8, while the widget's size below is the
             // nine-slice size of 60 x 30.
             EXPECT_EQ(button->getNormalTextureSize(), Size(16, 8));
             EXPECT_EQ(button->getCapInsetsNormalRenderer(), Rect(1, 2, 3, 4));
             EXPECT_EQ(button->getContentSize(), Size(60, 30));
             EXPECT_EQ(button->getTitleText(), "Go");
             EXPECT_FLOAT_EQ(button->getTitleFontSize(), 18.0f);
             EXPECT_EQ(button->getTitleFontName(), "Serif");
         }},
        {"button json title colour survives the colour step", "Button",
         R"({"text": "Go", "textColorR": 10, "textColorG": 20, "textColorB": 30})", nullptr,
         [](ui::Widget* w) { EXPECT_EQ(as<ui::Button>(w)->getTitleColor(), Color3B(10, 20, 30)); }},
        {"button json nine-slice size needs both sides", "Button",
         R"({"scale9Enable": true, "scale9Width": 60, "width": 20, "height": 10, "ignoreSize": false})",
         nullptr, [](ui::Widget* w) { EXPECT_EQ(w->getContentSize(), Size(20, 10)); }},
        {"button binary", "Button", nullptr,
         [](Builder& b) {
             // Several rules in one record: a path of two characters counts as no image, only one
             // of the four cap insets is given, and the green value needs more than a byte.
             return Members{{"scale9Enable", B::number("1")},
                            {"normalData", record(b, "a.png", "0")},
                            {"pressedData", record(b, "ab", "0")},  // too short: empty
                            {"text", B::text("Go")},
                            {"fontSize", B::number("18")},
                            {"textColorG", B::number("276")},
                            {"capInsetsWidth", B::number("3")},
                            {"scale9Width", B::number("50")},
                            {"scale9Height", B::number("20")}};
         },
         [](ui::Widget* w) {
             auto* button = as<ui::Button>(w);
             EXPECT_EQ(button->getNormalTextureSize(), Size(16, 8));
             EXPECT_EQ(button->getContentSize(), Size(50, 20));
             // The three insets that are absent read as 0 beside the given width of 3.
             EXPECT_EQ(button->getCapInsetsNormalRenderer(), Rect(0, 0, 3, 0));
             EXPECT_EQ(button->getTitleText(), "Go");
             EXPECT_FLOAT_EQ(button->getTitleFontSize(), 18.0f);
             // 276 - 256 = 20 for green; red and blue are absent and stay at 255.
             EXPECT_EQ(button->getTitleColor(), Color3B(255, 20, 255)) << "low byte of 276";
         }},

        // ---- check box ----
        {"check box json", "CheckBox", R"({"backGroundBoxData": {"path": "a.png"}})", nullptr,
         [](ui::Widget* w) {
             auto* box = as<ui::CheckBox>(w);
             // This image has no resourceType and is still loaded as a plain file. The size tells
             // a loaded part, 16 x 8, from an untouched one, 0 x 0.
             EXPECT_EQ(box->getRendererBackground()->getContentSize(), Size(16, 8));
             EXPECT_EQ(box->getRendererFrontCross()->getContentSize(), Size(0, 0));
         }},
        {"check box binary", "CheckBox", nullptr,
         [](Builder& b) {
             // The x key belongs to the options that widgets share. It is set here to show that
             // the check box reader handles those as well as its own.
             return Members{{"frontCrossData", record(b, "a.png", "0")}, {"x", B::number("7")}};
         },
         [](ui::Widget* w) {
             auto* box = as<ui::CheckBox>(w);
             EXPECT_EQ(box->getRendererFrontCross()->getContentSize(), Size(16, 8));
             EXPECT_EQ(box->getRendererBackground()->getContentSize(), Size(0, 0));
             EXPECT_FLOAT_EQ(box->getPositionX(), 7.0f);
         }},

        // ---- image view ----
        {"image view json nine-slice defaults", "ImageView",
         R"({"fileNameData": {"path": "a.png"}, "scale9Enable": true, "capInsetsX": 2})", nullptr,
         [this](ui::Widget* w) {
             auto* image = as<ui::ImageView>(w);
             EXPECT_EQ(image->getTextureFile(), dir() + "a.png");
             // With nine-slice on and no size given, the JSON form uses 80 x 80 and not the
             // image's 16 x 8.
             EXPECT_EQ(image->getContentSize(), Size(80, 80));
             // Only capInsetsX is given. The absent y becomes 0, but the absent width and height
             // become 1.
             EXPECT_EQ(image->getCapInsets(), Rect(2, 0, 1, 1));
         }},
        {"image view json empty path", "ImageView", R"({"fileNameData": {"path": ""}})", nullptr,
         [](ui::Widget* w) { EXPECT_EQ(as<ui::ImageView>(w)->getTextureFile(), ""); }},
        {"image view binary", "ImageView", nullptr,
         [](Builder& b) {
             return Members{{"scale9Enable", B::number("1")},
                            {"fileNameData", record(b, "a.png", "0")},
                            {"scale9Width", B::number("40")},
                            {"scale9Height", B::number("30")},
                            {"capInsetsY", B::number("2")}};
         },
         [this](ui::Widget* w) {
             auto* image = as<ui::ImageView>(w);
             EXPECT_EQ(image->getTextureFile(), dir() + "a.png");
             EXPECT_EQ(image->getContentSize(), Size(40, 30));
             // The same situation in the binary form: the absent width and height are 0 here, not
             // 1.
             EXPECT_EQ(image->getCapInsets(), Rect(0, 2, 0, 0));
         }},

        // ---- slider ----
        {"slider json length default", "Slider", R"({"scale9Enable": true, "percent": 40})", nullptr,
         [](ui::Widget* w) {
             auto* slider = as<ui::Slider>(w);
             // No length is given, so the JSON form's own default of 290 becomes the width of the
             // nine-slice bar.
             EXPECT_FLOAT_EQ(slider->getContentSize().width, 290.0f);
             EXPECT_EQ(slider->getPercent(), 40);
         }},
        {"slider json percent clamped", "Slider", R"({"percent": 150})", nullptr,
         [](ui::Widget* w) { EXPECT_EQ(as<ui::Slider>(w)->getPercent(), 100); }},
        {"slider binary without length", "Slider", nullptr,
         [](Builder&) {
             return Members{{"scale9Enable", B::number("1")}, {"percent", B::number("30")}};
         },
         [](ui::Widget* w) {
             auto* slider = as<ui::Slider>(w);
             // The binary form has no such default: without a length the width is 0, and 290 must
             // not appear.
             EXPECT_FLOAT_EQ(slider->getContentSize().width, 0.0f);
             EXPECT_EQ(slider->getPercent(), 30);
         }},
        {"slider binary length and bar", "Slider", nullptr,
         [](Builder& b) {
             // The length stands before the nine-slice switch in this record and must still take
             // effect, so it cannot depend on the switch having been read first.
             return Members{{"length", B::number("120")},
                            {"scale9Enable", B::number("1")},
                            {"barFileNameData", record(b, "a.png", "0")}};
         },
         [](ui::Widget* w) {
             auto* slider = as<ui::Slider>(w);
             EXPECT_FLOAT_EQ(slider->getContentSize().width, 120.0f);
             EXPECT_EQ(slider->getPercent(), 0) << "no percent: the slider's own";
         }},

        // ---- loading bar ----
        {"loading bar json defaults", "LoadingBar", "{}", nullptr,
         [](ui::Widget* w) {
             auto* bar = as<ui::LoadingBar>(w);
             // The JSON form fills in a full bar when the percentage is missing.
             EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
             EXPECT_EQ(bar->getDirection(), ui::LoadingBar::Direction::LEFT);
         }},
        {"loading bar json", "LoadingBar",
         R"({"textureData": {"path": "a.png"}, "scale9Enable": true, "direction": 1, "percent": 30})",
         nullptr,
         [](ui::Widget* w) {
             auto* bar = as<ui::LoadingBar>(w);
             // No insets are given, so the JSON defaults apply: origin 0 with a width and height
             // of 1, as for the image view.
             EXPECT_EQ(bar->getCapInsets(), Rect(0, 0, 1, 1));
             EXPECT_EQ(bar->getDirection(), ui::LoadingBar::Direction::RIGHT);
             EXPECT_FLOAT_EQ(bar->getPercent(), 30.0f);
         }},
        {"loading bar binary", "LoadingBar", nullptr,
         [](Builder& b) {
             return Members{{"scale9Enable", B::number("1")},
                            {"textureData", record(b, "a.png", "0")},
                            {"direction", B::number("1")},
                            {"percent", B::number("45")}};
         },
         [](ui::Widget* w) {
             auto* bar = as<ui::LoadingBar>(w);
             // Without inset keys the binary form gives zeros on all four, unlike the 1 x 1 of the
             // JSON case above.
             EXPECT_EQ(bar->getCapInsets(), Rect(0, 0, 0, 0));
             EXPECT_EQ(bar->getDirection(), ui::LoadingBar::Direction::RIGHT);
             EXPECT_FLOAT_EQ(bar->getPercent(), 45.0f);
         }},
        {"loading bar binary keeps its percent", "LoadingBar", nullptr,
         [](Builder&) {
             // 7 is no known direction and no percentage is given, so neither key may disturb the
             // bar: it stays LEFT and full.
             return Members{{"direction", B::number("7")}};
         },
         [](ui::Widget* w) {
             auto* bar = as<ui::LoadingBar>(w);
             EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
             EXPECT_EQ(bar->getDirection(), ui::LoadingBar::Direction::LEFT);
         }},

        // ---- text ----
        {"text json defaults", "Label", R"({"areaWidth": 50})", nullptr,
         [](ui::Widget* w) {
             auto* text = as<ui::Text>(w);
             // The missing text and font size are filled in with the JSON form's defaults, "Text
             // Label" and 20.
             EXPECT_EQ(text->getString(), "Text Label");
             EXPECT_FLOAT_EQ(text->getFontSize(), 20.0f);
             EXPECT_EQ(text->getTextAreaSize(), Size(0, 0)) << "an area needs both sides";
         }},
        {"text json values", "TextArea",
         R"({"text": "Hi", "fontSize": 12, "fontName": "f.ttf", "areaWidth": 50, "areaHeight": 20,
             "hAlignment": 2, "vAlignment": 1, "touchScaleEnable": true, "colorG": 9})",
         nullptr,
         [this](ui::Widget* w) {
             auto* text = as<ui::Text>(w);
             EXPECT_EQ(text->getString(), "Hi");
             EXPECT_FLOAT_EQ(text->getFontSize(), 12.0f);
             EXPECT_EQ(text->getFontName(), dir() + "f.ttf") << "the file beside the layout";
             EXPECT_EQ(text->getTextAreaSize(), Size(50, 20));
             // 2 selects RIGHT across and 1 selects CENTER down. The alignment is read from the
             // inner label, so it must have been passed on to it.
             EXPECT_EQ(text->getLabel()->getHorizontalAlignment(), TextHAlignment::RIGHT);
             EXPECT_EQ(text->getLabel()->getVerticalAlignment(), TextVAlignment::CENTER);
             EXPECT_TRUE(text->isTouchScaleChangeEnabled());
             // Only green was given; the absent red and blue count as 255.
             EXPECT_EQ(text->getColor(), Color3B(255, 9, 255));
         }},
        {"text json system font", "Text", R"({"fontName": "Liberation Sans"})", nullptr,
         [](ui::Widget* w) { EXPECT_EQ(as<ui::Text>(w)->getFontName(), "Liberation Sans"); }},
        {"text binary", "Text", nullptr,
         [](Builder&) {
             // The height comes before the width, so the area can only be complete after both
             // members have been seen, whichever is first.
             return Members{{"areaHeight", B::number("20")}, {"areaWidth", B::number("50")},
                            {"text", B::text("Hi")},         {"fontSize", B::number("12")},
                            {"hAlignment", B::number("5")},  {"touchScaleEnable", B::number("1")},
                            {"colorR", B::number("10")}};
         },
         [](ui::Widget* w) {
             auto* text = as<ui::Text>(w);
             EXPECT_EQ(text->getTextAreaSize(), Size(50, 20));
             EXPECT_EQ(text->getString(), "Hi");
             EXPECT_FLOAT_EQ(text->getFontSize(), 12.0f);
             // The alignment 5 is past the last one, and the text ends at LEFT.
             EXPECT_EQ(text->getLabel()->getHorizontalAlignment(), TextHAlignment::LEFT) << "out of range";
             EXPECT_TRUE(text->isTouchScaleChangeEnabled());
             EXPECT_EQ(text->getColor(), Color3B(10, 255, 255));
         }},

        // ---- bitmap-font text ----
        {"bitmap text json sprite-sheet font", "LabelBMFont",
         R"({"fileNameData": {"path": "f.fnt", "resourceType": 1}, "text": "x"})", nullptr,
         [](ui::Widget* w) {
             auto* label = as<ui::TextBMFont>(w);
             // A font described as part of a sprite sheet, type 1, is not loaded and the file name
             // stays empty. The text is still applied.
             EXPECT_EQ(label->getFntFile(), "");
             EXPECT_EQ(label->getString(), "x");
         }},
        {"bitmap text json font file", "TextBMFont", R"({"fileNameData": {"path": "f.fnt"}})", nullptr,
         [this](ui::Widget* w) {
             auto* label = as<ui::TextBMFont>(w);
             // SetUp writes no f.fnt, so this checks only that the path was resolved and kept, not
             // that a font was read.
             EXPECT_EQ(label->getFntFile(), dir() + "f.fnt") << "no existence check in this form";
             EXPECT_EQ(label->getString(), "Text Label");
         }},
        {"bitmap text binary", "TextBMFont", nullptr,
         [](Builder& b) {
             // The missing f.fnt is named here too, and its resolved path is expected in the
             // binary form as well.
             return Members{{"fileNameData", record(b, "f.fnt", "0")}, {"text", B::text("y")}};
         },
         [this](ui::Widget* w) {
             auto* label = as<ui::TextBMFont>(w);
             EXPECT_EQ(label->getFntFile(), dir() + "f.fnt");
             EXPECT_EQ(label->getString(), "y");
         }},
    };
    // The pool is drained after each case and not before its checks: run() holds the widget by a
    // plain pointer and takes no reference of its own, so the widget must last until run() has
    // returned.
    for (const Case& c : cases) {
        run(c);
        drainPool();
    }
}

}  // namespace
}  // namespace engine::testing
