// Text widgets on real fonts: Text's font switching, fitting and cloning, the button title, the
// glyph texts, and TextField's limit, UTF-8 counting, password display and per-update events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/core/IMEDispatcher.h"
#include "engine/platform/FileUtilsApple.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontFreeType.h"
#include "engine/scene/TextFieldTTF.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"
#include "tests/engine/ui/ScrollFixture.h"

namespace engine::testing {
namespace {

using ui::Text;
using ui::TextField;

const char* const kTrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextWidgetsTest : public ScrollTest {
  protected:
    void SetUp() override {
        ScrollTest::SetUp();
        if (IsSkipped())
            return;
        FileUtils::destroyInstance();
        FileUtilsApple::setBundlePath("/");
        FileUtilsApple::install();
    }
    void TearDown() override {
        drainPool();
        ScrollTest::TearDown();
        GlyphAtlasCache::purgeAll();
        FontFreeType::shutdownLibrary();
        FileUtils::destroyInstance();
        FileUtilsApple::setBundlePath("");
    }
};

TEST_F(TextWidgetsTest, TextSwitchesFontsAndFitsItsLabel) {
    Text* text = Text::create();
    EXPECT_EQ(text->getDescription(), "Label");
    EXPECT_EQ(text->getFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(text->getFontSize(), 10.0f);

    text->setFontName(kTrueType);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    EXPECT_FLOAT_EQ(text->getLabel()->getTrueTypeConfig().fontSize, 10.0f) << "the recorded size";
    text->setString("Hello");
    const Size natural = text->getContentSize();
    EXPECT_GT(natural.width, 0.0f);
    text->setString("Hello");
    EXPECT_EQ(text->getContentSize(), natural);
    text->setFontName("Arial");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);

    // A custom size: the label is scaled into the box and centred.
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(200, 50));
    text->setPosition(Vec2(100, 100));
    scene_->addChild(text);
    render(scene_);
    EXPECT_EQ(text->getContentSize(), Size(200, 50));
    EXPECT_EQ(text->getLabel()->getPosition(), Vec2(100, 25));
}

TEST_F(TextWidgetsTest, TouchScaleChangeAndCloning) {
    Text* text = Text::create("Tap", kTrueType, 20);
    text->setTouchEnabled(true);
    text->setTouchScaleChangeEnabled(true);
    text->setPosition(Vec2(100, 100));
    scene_->addChild(text);
    render(scene_);
    press(100, 100);
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 1.5f);
    release(100, 100);
    EXPECT_FLOAT_EQ(text->getLabel()->getScaleX(), 1.0f);

    text->getLabel()->enableGlow(Color4B(255, 0, 0, 255));
    text->enableShadow(Color4B(0, 0, 255, 255), Size(3, -3), 0);
    auto* copy = dynamic_cast<Text*>(text->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "Tap");
    EXPECT_EQ(copy->getType(), Text::Type::TTF);
    EXPECT_EQ(copy->getLabel()->getLabelEffectType(), TextEffect::GLOW);
    EXPECT_TRUE(copy->getLabel()->isShadowEnabled());
    EXPECT_EQ(copy->getShadowColor(), Color4B(0, 0, 255, 255));

    Text* system = Text::create("Tap", "Arial", 20);
    system->getLabel()->enableGlow(Color4B(255, 0, 0, 255));
    auto* systemCopy = dynamic_cast<Text*>(system->clone());
    EXPECT_NE(systemCopy->getLabel()->getLabelEffectType(), TextEffect::GLOW) << "no glow on a system font";

    // A fresh text applies its recorded "Thonburi" 10 to a clone.
    auto* fresh = dynamic_cast<Text*>(Text::create()->clone());
    EXPECT_EQ(fresh->getLabel()->getSystemFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(fresh->getLabel()->getSystemFontSize(), 10.0f);
}

TEST_F(TextWidgetsTest, ButtonTitleSizesAndZooms) {
    ui::Button* button = ui::Button::create();
    button->setTitleText("");
    EXPECT_EQ(button->getTitleRenderer(), nullptr) << "an empty text creates no title";
    button->setTitleFontName(kTrueType);
    button->setTitleFontSize(18);
    button->setTitleText("Play");
    ASSERT_NE(button->getTitleRenderer(), nullptr);
    EXPECT_EQ(button->getTitleFontName(), kTrueType);
    EXPECT_EQ(button->getContentSize(), button->getTitleRenderer()->getContentSize())
        << "without an image the title gives the size";
    button->setPosition(Vec2(100, 100));
    scene_->addChild(button);
    press(100, 100);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.1f);
    release(100, 100);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleY(), 1.0f);

    auto* copy = dynamic_cast<ui::Button*>(button->clone());
    EXPECT_EQ(copy->getTitleText(), "Play");
    EXPECT_FLOAT_EQ(copy->getTitleFontSize(), 18.0f);
}

TEST_F(TextWidgetsTest, GlyphTextsKeepTheirValues) {
    ui::TextBMFont* bm = ui::TextBMFont::create();
    EXPECT_EQ(bm->getDescription(), "TextBMFont");
    bm->setString("score");
    auto* bmCopy = dynamic_cast<ui::TextBMFont*>(bm->clone());
    EXPECT_EQ(bmCopy->getString(), "score");
    EXPECT_EQ(bmCopy->getFntFile(), "") << "a never-configured font stays unconfigured";
    // A name is kept even when its file does not load; an empty name leaves it.
    bm->setFntFile("missing.fnt");
    bm->setFntFile("");
    EXPECT_EQ(bm->getFntFile(), "missing.fnt");
    bmCopy = dynamic_cast<ui::TextBMFont*>(bm->clone());
    EXPECT_EQ(bmCopy->getFntFile(), "missing.fnt");
    EXPECT_EQ(bmCopy->getString(), "score");

    ui::TextAtlas* atlas = ui::TextAtlas::create();
    EXPECT_EQ(atlas->getDescription(), "TextAtlas");
    atlas->setProperty("123", "missing.png", 16, 32, "0");
    auto* atlasCopy = dynamic_cast<ui::TextAtlas*>(atlas->clone());
    EXPECT_EQ(atlasCopy->getString(), "123");
}

class TextFieldTest : public TextWidgetsTest {
  protected:
    TextField* field() {
        TextField* f = TextField::create();
        f->setPosition(Vec2(100, 100));
        f->addEventListener([this](Ref*, TextField::EventType type) {
            static const char* kNames[] = {"ATTACH", "DETACH", "INSERT", "DELETE"};
            events_.push_back(kNames[static_cast<int>(type)]);
        });
        scene_->addChild(f);
        return f;
    }
};

TEST_F(TextFieldTest, LimitCountsUtf8CharactersAndDropsOverflow) {
    TextField* f = field();
    f->setMaxLengthEnabled(true);
    f->setMaxLength(5);
    f->setString("abc");
    frame(0.0f);
    events_.clear();
    f->getRenderer()->insertText("défg", 5);  // four characters, five bytes
    EXPECT_EQ(f->getString(), "abcdé");
    frame(0.0f);
    EXPECT_EQ(events_, std::vector<std::string>{"INSERT"});
    events_.clear();
    f->getRenderer()->insertText("h", 1);
    frame(0.0f);
    EXPECT_EQ(f->getString(), "abcdé");
    EXPECT_TRUE(events_.empty()) << "a dropped insertion raises nothing";

    f->setMaxLength(3);
    EXPECT_EQ(f->getString(), "abc") << "the limit applies at once";
    f->setString("h\xc3\xa9llo");
    EXPECT_EQ(f->getString(), "h\xc3\xa9l");
    f->setString("\xff\xfe\xfd\xfc\xfb");
    EXPECT_EQ(f->getString(), "\xff\xfe\xfd\xfc\xfb") << "invalid UTF-8 is not cut";
}

TEST_F(TextFieldTest, PasswordShowsOneStylePerCharacter) {
    TextField* f = field();
    f->setMaxLengthEnabled(true);
    f->setMaxLength(4);
    f->setPasswordEnabled(true);
    f->setString("secret");
    EXPECT_EQ(f->getString(), "secr");
    EXPECT_EQ(f->getRenderer()->Label::getString(), "\u2022\u2022\u2022\u2022");
    frame(0.0f);
    EXPECT_EQ(events_, std::vector<std::string>{"INSERT"});
    f->setPasswordStyleText("*");
    EXPECT_EQ(f->getRenderer()->Label::getString(), "****");
}

TEST_F(TextFieldTest, EventsComeInAFixedOrderOnTheNextUpdate) {
    TextField* f = field();
    ui::UICCTextField* r = f->getRenderer();
    r->attachFlag = r->detachFlag = r->insertFlag = r->deleteFlag = true;
    EXPECT_TRUE(events_.empty());
    frame(0.0f);
    EXPECT_EQ(events_, (std::vector<std::string>{"DETACH", "ATTACH", "DELETE", "INSERT"}));

    // A tap attaches; return detaches without an insert; a tap elsewhere detaches.
    events_.clear();
    press(100, 100);
    release(100, 100);
    frame(0.0f);
    EXPECT_EQ(events_, std::vector<std::string>{"ATTACH"});
    events_.clear();
    r->insertText("\n", 1);
    frame(0.0f);
    EXPECT_EQ(events_, std::vector<std::string>{"DETACH"});
    EXPECT_EQ(f->getDescription(), "TextField");
}

// Closes a panel from inside the keyboard's calls, as an owner does on Return or when the field
// lets the keyboard go, or from inside the field's visit, as an owner that draws the field may.
class ClosingDelegate : public TextFieldDelegate {
  public:
    bool drawsInstead(TextFieldTTF*, Renderer*, const Mat4&, uint32_t) override {
        if (closeWhenDrawn)
            close();
        return false;
    }
    bool refusesInsert(TextFieldTTF*, const char* text, size_t length) override {
        if (closeOnReturn && length == 1 && text[0] == '\n')
            close();
        return false;
    }
    bool refusesDetach(TextFieldTTF*) override {
        if (!closeOnReturn)
            close();
        return false;
    }
    void close() {
        if (panel != nullptr && panel->getParent() != nullptr) {
            ++closed;
            panel->removeFromParent();
        }
    }
    bool closeOnReturn = false;
    bool closeWhenDrawn = false;
    Node* panel = nullptr;
    int closed = 0;
};

// The panel holding a field closes from inside the keyboard's calls (on Return, when the field is
// asked to let the keyboard go, and on the widget's detach event): the field lives through the
// call and the keyboard ends up free.
TEST_F(TextFieldTest, PanelClosedFromInsideTheKeyboardsCalls) {
    for (bool onReturn : {true, false}) {
        SCOPED_TRACE(onReturn ? "on Return" : "on detach");
        ClosingDelegate delegate;
        delegate.closeOnReturn = onReturn;
        delegate.panel = Node::create();
        scene_->addChild(delegate.panel);
        TextFieldTTF* field = TextFieldTTF::textFieldWithPlaceholder("name", "", 12);
        field->setDelegate(&delegate);
        delegate.panel->addChild(field);
        ASSERT_TRUE(field->attachWithIME());
        drainPool();  // the panel alone holds the field, the scene the panel
        if (onReturn)
            IMEDispatcher::getInstance()->dispatchInsertText("\n", 1);
        else
            field->detachWithIME();
        EXPECT_EQ(delegate.closed, 1);
        EXPECT_FALSE(IMEDispatcher::getInstance()->isAnyDelegateAttached());
    }

    // The widget's own detach event closes the panel inside its per-frame update.
    Node* panel = Node::create();
    scene_->addChild(panel);
    TextField* f = TextField::create();
    panel->addChild(f);
    f->addEventListener([panel](Ref*, TextField::EventType type) {
        if (type == TextField::EventType::DETACH)
            panel->removeFromParent();
    });
    ui::UICCTextField* r = f->getRenderer();
    r->detachFlag = r->attachFlag = r->insertFlag = true;
    drainPool();
    frame(0.0f);
    EXPECT_EQ(scene_->getChildrenCount(), 1) << "the default camera alone is left";
}

// The delegate that may draw the field takes it out of its panel from inside the field's visit,
// run by the panel's visit or by an owner that visits the field itself: the field lives through
// the visit and, out of the tree, draws nothing.
TEST_F(TextFieldTest, FieldClosedFromInsideItsVisit) {
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "visited by its owner" : "visited by its panel");
        ClosingDelegate delegate;
        delegate.closeWhenDrawn = true;
        Node* panel = Node::create();
        scene_->addChild(panel);
        TextFieldTTF* field = TextFieldTTF::textFieldWithPlaceholder("name", "", 12);
        field->setDelegate(&delegate);
        panel->addChild(field);
        delegate.panel = field;
        drainPool();  // the panel alone holds the field
        if (direct)
            field->visit(renderer_.get(), Mat4::IDENTITY, 0);
        else
            render(scene_);
        EXPECT_EQ(delegate.closed, 1);
        EXPECT_TRUE(panel->getChildren().empty());
        panel->removeFromParent();
    }
}

}  // namespace
}  // namespace engine::testing
