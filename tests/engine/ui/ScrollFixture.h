// Set-up of the scroll-view family tests, on the GL context (clipping draws a stencil): a running
// scene, the run loop's virtual clock for touch timing, the director's scheduler stepped by hand
// for automatic scrolls and bar fades, a device of 160 dpi, and touches injected through the
// engine's GL view in GL points (y up).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Scheduler.h"
#include "engine/platform/Device.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ScrollView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "tests/engine/ui/UIDrawingFixture.h"

namespace engine::testing {

class ScrollTest : public UIDrawingTest {
  protected:
    static constexpr float kWindowHeight = static_cast<float>(kHeight);

    void SetUp() override {
        UIDrawingTest::SetUp();
        if (IsSkipped())
            return;
        platform::DeviceProfile profile;
        profile.idiom = platform::Idiom::Unspecified;
        profile.scale = 1;  // 160 dpi
        platform::DeviceProfile::setCurrent(profile);
        Device::resetDPI();
        scene_ = runScene();
    }
    void TearDown() override {
        GLView::resetTouches();
        UIDrawingTest::TearDown();
        platform::DeviceProfile::reset();
        Device::resetDPI();
    }

    static Director* director() { return Director::getInstance(); }

    void touch(int phase, float x, float y) {
        const intptr_t id = 1;
        const float px = x, py = kWindowHeight - y;
        GLView* view = director()->getOpenGLView();
        if (phase == 0)
            view->handleTouchesBegin(1, &id, &px, &py);
        else if (phase == 1)
            view->handleTouchesMove(1, &id, &px, &py);
        else
            view->handleTouchesEnd(1, &id, &px, &py);
    }
    void press(float x, float y) { touch(0, x, y); }
    void moveTo(float x, float y) { touch(1, x, y); }
    void release(float x, float y) { touch(2, x, y); }
    // Touch time passes on the run loop's clock.
    void wait(double seconds) { clock_.loop().advance(seconds); }
    // One frame of the scheduler (automatic scrolls, bar fades).
    void frame(float dt) { director()->getScheduler()->update(dt); }
    void frames(int count, float dt) {
        for (int i = 0; i < count; ++i)
            frame(dt);
    }

    // A scroll view of the given size at (x, y), recording its events by name.
    ui::ScrollView* scrollView(const Size& size, const Size& inner, float x = 0, float y = 0) {
        ui::ScrollView* view = ui::ScrollView::create();
        view->setContentSize(size);
        view->setInnerContainerSize(inner);
        view->setPosition(Vec2(x, y));
        record(view);
        scene_->addChild(view);
        return view;
    }
    void record(ui::ScrollView* view) {
        view->addEventListener([this](Ref*, ui::ScrollView::EventType type) {
            static const char* kNames[] = {"TOP",        "BOTTOM",   "LEFT",        "RIGHT",
                                           "SCROLLING",  "OVER_TOP", "OVER_BOTTOM", "OVER_LEFT",
                                           "OVER_RIGHT", "MOVED",    "ENDED"};
            events_.push_back(kNames[static_cast<int>(type)]);
        });
    }

    platform::ScopedVirtualClock clock_{100.0};
    Scene* scene_ = nullptr;
    std::vector<std::string> events_;
};

}  // namespace engine::testing
