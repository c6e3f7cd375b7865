// Buttons, image views, check boxes, sliders and loading bars: their press looks, values and
// fitting on real textures, touched through the GL view, and a screen of them read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/ScrollFixture.h"

namespace engine::testing {
namespace {

using ui::Button;
using ui::CheckBox;
using ui::ImageView;
using ui::LoadingBar;
using ui::Slider;
using ui::Widget;

// Makes the widgets look image names up among the sprite frames that frame() registers, instead of
// loading files.
constexpr auto kFrame = Widget::TextureResType::PLIST;

class WidgetsTest : public ScrollTest {
  protected:
    // The frame cache is one shared instance. Destroying it keeps the names of one test, such as
    // "normal" or "box", from being found by the next.
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        ScrollTest::TearDown();
    }
    // A sprite-sheet frame of one colour, width x height pixels.
    void frame(const std::string& name, int width, int height, uint32_t rgba) {
        // The frame covers its whole texture, unrotated and without offset, so a widget that takes
        // its image's size is exactly width x height. The tests' coordinates rest on this.
        Texture2D* texture = makeTexture(width, height, std::vector<uint32_t>(size_t(width * height), rgba));
        SpriteFrameCache::getInstance()->addSpriteFrame(
            SpriteFrame::create(texture, Rect(0, 0, float(width), float(height)), false, Vec2::ZERO,
                                Size(float(width), float(height))),
            name);
    }
    // Filled by the listeners in the order they run; tests compare the whole list, so an extra or
    // misplaced event fails too.
    std::vector<std::string> log_;
};

TEST_F(WidgetsTest, ButtonZoomsWithoutAPressedImageAndGreysWithoutADisabledOne) {
    frame("normal", 40, 20, kRed);
    Button* button = Button::create("normal", "", "", kFrame);
    button->setPosition(Vec2(100, 100));  // 80..120 x 90..110
    scene_->addChild(button);
    EXPECT_EQ(button->getContentSize(), Size(40, 20));
    button->addClickEventListener([this](Ref*) { log_.push_back("click"); });

    press(100, 100);
    // With no pressed image to switch to, the press shows as a zoom of the normal image: 1 + 0.1 =
    // 1.1.
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.1f);
    EXPECT_TRUE(button->getRendererClicked()->isVisible()) << "shown, though it has no image";
    release(100, 100);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    EXPECT_EQ(log_, std::vector<std::string>{"click"});

    // No disabled image is loaded yet, so the normal renderer stays in use and turns grey.
    button->setBright(false);
    EXPECT_EQ(button->getRendererNormal()->getState(), ui::Scale9Sprite::State::GRAY);
    frame("disabled", 40, 20, kBlue);
    button->loadTextureDisabled("disabled", kFrame);
    // Brightness goes on and off again so that the disabled look is chosen anew, now that it has
    // an image of its own.
    button->setBright(true);
    button->setBright(false);
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    EXPECT_TRUE(button->getRendererDisabled()->isVisible());
}

TEST_F(WidgetsTest, ButtonSizeRulesAndCapInsets) {
    frame("normal", 40, 20, kRed);
    Button* button = Button::create();
    // Has to come before the image is loaded: the custom size is still zero at that point, which
    // is the case under test.
    button->ignoreContentAdaptWithSize(false);
    button->loadTextureNormal("normal", kFrame);
    EXPECT_EQ(button->getCustomSize(), Size(40, 20)) << "a zero custom size adopts the image";

    Button* sliced = Button::create("normal", "", "", kFrame);
    EXPECT_TRUE(sliced->isIgnoreContentAdaptWithSize());
    // Nine-slice stretches the image to a given size, so it turns ignore-size off and remembers
    // the earlier setting for when it is switched off again.
    sliced->setScale9Enabled(true);
    EXPECT_FALSE(sliced->isIgnoreContentAdaptWithSize());
    sliced->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(sliced->isIgnoreContentAdaptWithSize()) << "refused while nine-slice is on";
    sliced->setScale9Enabled(false);
    EXPECT_TRUE(sliced->isIgnoreContentAdaptWithSize()) << "restored";

    // The getter returns the restricted rectangle. The width 50 exceeds the image's 40, giving x
    // 20 and width 1, while the height 5 fits in 20 and is kept.
    sliced->setCapInsetsNormalRenderer(Rect(10, 5, 50, 5));
    EXPECT_EQ(sliced->getCapInsetsNormalRenderer(), Rect(20, 5, 1, 5));
}

TEST_F(WidgetsTest, ImageViewKeepsItsImageForAnEmptyName) {
    frame("picture", 30, 10, kGreen);
    ImageView* view = ImageView::create("picture", kFrame);
    EXPECT_EQ(view->getContentSize(), Size(30, 10));
    // An empty name is no request to clear the image: the view keeps both the picture and its
    // name.
    view->loadTexture("");
    EXPECT_EQ(view->getTextureFile(), "picture");
    view->setScale9Enabled(true);
    // Here the height is the axis that does not fit: 20 exceeds the image's 10, giving y 5 and
    // height 1. The width 4 fits in 30, so x stays 2.
    view->setCapInsets(Rect(2, 3, 4, 20));
    EXPECT_EQ(view->getCapInsets(), Rect(2, 5, 4, 1));
}

// The frames "box" and "cross" must be registered before this is called. The empty names leave the
// pressed and disabled looks without images.
CheckBox* box(Scene* scene, float x, float y) {
    CheckBox* b = CheckBox::create("box", "", "cross", "", "", kFrame);
    b->setPosition(Vec2(x, y));
    scene->addChild(b);
    return b;
}

TEST_F(WidgetsTest, CheckBoxFlipsOnReleaseOverItOnly) {
    frame("box", 20, 20, kBlue);
    frame("cross", 20, 20, kGreen);
    CheckBox* b = box(scene_, 100, 100);  // 90..110
    EXPECT_FALSE(b->isSelected());
    EXPECT_FALSE(b->getRendererFrontCross()->isVisible());
    // Logs the state read inside the listener next to the event type, which shows that the box has
    // already flipped when the event goes out.
    b->addEventListener([this, b](Ref*, CheckBox::EventType type) {
        log_.push_back(std::string(type == CheckBox::EventType::SELECTED ? "SELECTED" : "UNSELECTED") +
                       (b->isSelected() ? " on" : " off"));
    });
    // Only cancelling is logged, so the list for the two completed taps holds nothing but the
    // selection events.
    b->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::CANCELED)
            log_.push_back("CANCELED");
    });
    // The first tap selects and the second clears, so both directions of the flip are covered.
    for (int i = 0; i < 2; ++i) {
        press(100, 100);
        release(100, 100);
    }
    EXPECT_EQ(log_, (std::vector<std::string>{"SELECTED on", "UNSELECTED off"}));

    // Lifted outside: cancelled, and the state stays.
    log_.clear();
    press(100, 100);
    // The box ends at 110, so (150, 150) is outside it and the release there counts as a cancel,
    // not as a tap.
    moveTo(150, 150);
    release(150, 150);
    EXPECT_EQ(log_, std::vector<std::string>{"CANCELED"});
    EXPECT_FALSE(b->isSelected());
    b->setSelected(true);
    EXPECT_TRUE(b->isSelected());
    EXPECT_TRUE(b->getRendererFrontCross()->isVisible());
    b->setSelected(false);
    EXPECT_EQ(log_, std::vector<std::string>{"CANCELED"}) << "setSelected reports nothing";
}

TEST_F(WidgetsTest, CheckBoxZoomIsAddedToItsFittedScale) {
    frame("box", 10, 10, kBlue);
    frame("cross", 10, 10, kGreen);
    CheckBox* b = box(scene_, 100, 100);
    b->ignoreContentAdaptWithSize(false);
    // Ignore-size is off, so the 10 x 10 images have to be stretched to 20 x 20. The scale changes
    // at the next visit, hence the render before it is read.
    b->setContentSize(Size(20, 20));
    render(scene_);  // fits the renderers: scale 2
    EXPECT_FLOAT_EQ(b->getRendererBackground()->getScaleX(), 2.0f);
    press(100, 100);
    // The zoom is a sum, 2 + 0.1 = 2.1. Multiplying would give 2 * 1.1 = 2.2, so a bigger box
    // would jump more.
    EXPECT_FLOAT_EQ(b->getRendererBackground()->getScaleX(), 2.1f);
    // The cross is not shown, as the box is unselected, but it zooms along so that it matches the
    // box once it appears.
    EXPECT_FLOAT_EQ(b->getRendererFrontCross()->getScaleY(), 2.1f);
    release(100, 100);
    // Releasing returns to the fitted scale; going back to 1 would shrink the box to its image's
    // size.
    EXPECT_FLOAT_EQ(b->getRendererBackground()->getScaleX(), 2.0f);
}

TEST_F(WidgetsTest, SliderValuesAreClampedAndTouchesMoveTheBall) {
    frame("bar", 200, 10, kBlue);
    frame("progress", 200, 10, kGreen);
    frame("ball", 10, 10, kRed);
    Slider* slider = Slider::create();
    slider->loadBarTexture("bar", kFrame);
    slider->loadProgressBarTexture("progress", kFrame);
    slider->loadSlidBallTextureNormal("ball", kFrame);
    slider->setPosition(Vec2(120, 100));  // bar 20..220
    scene_->addChild(slider);
    std::vector<int> generic;
    // Generic listeners receive the event type as a plain int, which is why the expected list
    // holds numbers.
    slider->addGenericEventListener([&generic](Ref*, int type) { generic.push_back(type); });

    // Before the first fit the bar has no length: a touch gives 0, not NaN.
    press(60, 95);
    release(60, 95);
    // The percentage is the touch's distance along the bar divided by the bar's length, and that
    // length is still zero here.
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_EQ(generic, (std::vector<int>{1, 0, 2})) << "BALL_DOWN, PERCENT_CHANGED, BALL_UP, as their types";

    // Values outside 0 to 100 are brought to the nearer end: 150 becomes 100 and -5 becomes 0.
    slider->setPercent(150);
    EXPECT_EQ(slider->getPercent(), 100);
    slider->setPercent(-5);
    EXPECT_EQ(slider->getPercent(), 0);

    render(scene_);  // the fit gives the bar its length
    EXPECT_FLOAT_EQ(slider->getBarLength(), 200.0f);
    press(20 + 199.8f, 100);  // 0.999 of the bar: truncated
    // 199.8 / 200 is 99.9 percent, and the fraction is dropped rather than rounded, so 100 is
    // reached only at the end of the bar.
    EXPECT_EQ(slider->getPercent(), 99);
    // The bar ends at 220. The slider goes on following a touch that has left it, and holds the
    // value at 100.
    moveTo(250, 100);  // beyond the end
    EXPECT_EQ(slider->getPercent(), 100);
    release(250, 100);
    // Measured from the bar's left end and not in scene coordinates: 100 percent of 200.
    EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPositionX(), 200.0f);

    // A quarter of the 200-wide image is 50, seen in the texture rectangle because the fill works
    // by cutting.
    slider->setPercent(25);
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getSprite()->getTextureRect().size.width, 50.0f)
        << "the progress image is cut, not squeezed";
}

TEST_F(WidgetsTest, APercentListenerMayRemoveTheSlider) {
    frame("bar", 200, 10, kBlue);
    Slider* slider = Slider::create();
    slider->loadBarTexture("bar", kFrame);
    slider->setPosition(Vec2(120, 100));
    // Taken before the slider is added, so an equal count at the end means that it is gone again.
    const auto childrenBefore = scene_->getChildrenCount();
    scene_->addChild(slider);
    // Fits the bar to its 200 length, so the press at 60 falls 40 along it, which is 20 percent.
    render(scene_);
    std::vector<int> events;
    // The slider is captured as a raw pointer. An owning capture would keep it alive by itself and
    // hide the case being tested.
    slider->addGenericEventListener([&events, slider](Ref*, int type) {
        events.push_back(type);
        if (type == static_cast<int>(Slider::EventType::PERCENT_CHANGED))
            slider->removeFromParent();
    });
    drainPool();  // the scene is the slider's only owner
    press(60, 100);
    release(60, 100);  // PERCENT_CHANGED removes it; BALL_UP still goes out from a live slider
    EXPECT_EQ(events, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(scene_->getChildrenCount(), childrenBefore);
}

// A focus listener that keeps the event it was given, as a listener may.
class KeepingFocusListener : public EventListener {
  public:
    static KeepingFocusListener* create() {
        auto* listener = new KeepingFocusListener();
        // The listener captures itself as a raw pointer; an owning one would form a cycle and it
        // would never be freed.
        listener->init(Type::FOCUS, kListenerIdFocus, [listener](Event* event) {
            // Without this reference the stored pointer would dangle as soon as the dispatcher let
            // go of the event. The destructor gives back one reference for each event kept.
            event->retain();
            listener->kept_.push_back(event);
        });
        listener->autorelease();
        return listener;
    }
    ~KeepingFocusListener() override {
        for (Event* event : kept_)
            event->release();
    }
    EventListener* clone() override { return nullptr; }
    std::vector<Event*> kept_;
};

TEST_F(WidgetsTest, FocusEventsAreHeapObjectsAListenerMayKeep) {
    Widget* a = Widget::create();
    Widget* b = Widget::create();
    scene_->addChild(a);
    scene_->addChild(b);
    auto* listener = KeepingFocusListener::create();
    // The test's own reference keeps the listener, and with it the kept events, alive after it
    // leaves the dispatcher, up to the release at the end.
    listener->retain();
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    // Two requests give two events: a gains focus first, then b gains it and a loses it. The last
    // one kept is therefore the one that names both widgets.
    a->requestFocus();
    b->requestFocus();
    ASSERT_EQ(listener->kept_.size(), 2u);
    // The cast already reads the kept object, as the checks below do, so an event living on the
    // sender's stack would be invalid here.
    auto* second = dynamic_cast<EventFocus*>(listener->kept_.back());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getWidgetGetFocus(), b) << "read after the dispatch has returned";
    EXPECT_EQ(second->getWidgetLoseFocus(), a);
    director()->getEventDispatcher()->removeEventListener(listener);
    listener->release();
}

TEST_F(WidgetsTest, LoadingBarCutsItsImageByThePercent) {
    frame("fill", 200, 10, kGreen);
    LoadingBar* bar = LoadingBar::create();
    bar->setPercent(30);  // before the image: applied when it loads
    bar->loadTexture("fill", kFrame);
    // 30 percent of the 200-wide image is 60, although the percentage was set when there was no
    // image to cut.
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getSprite()->getTextureRect().size.width, 60.0f);
    bar->setPercent(150);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
    bar->setPercent(-3);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0.0f);

    // Filling from the right pins the bar at the middle of its right edge and mirrors the image,
    // so that a cut image shrinks towards that side.
    bar->setDirection(LoadingBar::Direction::RIGHT);
    EXPECT_TRUE(bar->getBarRenderer()->getSprite()->isFlippedX());
    EXPECT_EQ(bar->getBarRenderer()->getAnchorPoint(), Vec2(1.0f, 0.5f));
    bar->setDirection(LoadingBar::Direction::LEFT);
    EXPECT_FALSE(bar->getBarRenderer()->getSprite()->isFlippedX());

    // As with the button, ignore-size is refused while nine-slice is on.
    bar->setScale9Enabled(true);
    bar->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
}

TEST_F(WidgetsTest, AScreenOfWidgetsDrawsItsImages) {
    frame("normal", 40, 20, kRed);
    frame("box", 20, 20, kBlue);
    frame("cross", 20, 20, kGreen);
    frame("fill", 100, 10, kGreen);

    ui::ListView* list = ui::ListView::create();
    list->setContentSize(Size(100, 60));
    list->setPosition(Vec2(10, 10));  // 10..110 x 10..70
    // The white background tells the list's empty area apart from the clear colour around it.
    list->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
    list->setBackGroundColor(Color3B(255, 255, 255));
    list->setGravity(ui::ListView::Gravity::CENTER_HORIZONTAL);
    // Four buttons of height 20 need 80 in a list 60 high, so the fourth lies below the bottom
    // edge at y 10 and tests the clipping.
    for (int i = 0; i < 4; ++i)
        list->pushBackCustomItem(Button::create("normal", "", "", kFrame));
    scene_->addChild(list);

    CheckBox* b = box(scene_, 160, 40);  // 150..170 x 30..50
    // The cross is as large as the box, so once selected it covers the box completely and the
    // pixel turns green instead of blue.
    b->setSelected(true);
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture("fill", kFrame);
    bar->setPercent(50);
    bar->setPosition(Vec2(180, 100));  // 130..230 x 95..105, half filled from the left
    scene_->addChild(bar);
    render(scene_);

    // The list shows its first three 20-high buttons from the top, clipped at its bottom edge.
    EXPECT_PIXEL_NEAR(pixel(60, 60), kRed, 2) << "first button, centred in the 100-wide list";
    // The centred 40-wide button spans 40 to 80, so x 20 is inside the list but beside the button.
    EXPECT_PIXEL_NEAR(pixel(20, 60), 0xFFFFFFFF, 2) << "list background beside it";
    // The fourth button would reach from 10 down to -10, so this point would be red if the list
    // did not clip.
    EXPECT_PIXEL_NEAR(pixel(60, 5), kClear, 2) << "below the list: clipped";
    EXPECT_PIXEL_NEAR(pixel(160, 40), kGreen, 2) << "check mark over the box";
    // Half of the 100-wide image covers 130 to 180: x 150 is filled, and x 210 is within the bar
    // but past the cut.
    EXPECT_PIXEL_NEAR(pixel(150, 100), kGreen, 2) << "filled half";
    EXPECT_PIXEL_NEAR(pixel(210, 100), kClear, 2) << "empty half";
}

}  // namespace
}  // namespace engine::testing
