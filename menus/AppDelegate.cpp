#include "menus/AppDelegate.h"

#include <cmath>
#include <utility>

#include "board/BoardController.h"
#include "engine/host/EngineOverlay.h"
#include "engine/layouts/all/AllLayoutReaders.h"
#include "engine/platform/GEES2Renderer.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/GEEAGLView.h"
#include "engine/scene/GLViewImpl.h"
#include "menus/EngineMenu.h"
#include "menus/MenuBridge.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Launch.h"

namespace menus {

AppDelegate::AppDelegate(engine::GLContext* context) : context_(context) {
    setEngineBridgeTarget(this);
}

AppDelegate::~AppDelegate() {
    if (pendingView_)
        setEnginePendingStart(nullptr);
    if (engineBridgeTarget() == this)
        setEngineBridgeTarget(nullptr);
}

engine::GLContext* AppDelegate::context() {
    if (!context_ && contextMaker_)
        context_ = std::exchange(contextMaker_, nullptr)();
    return context_;
}

void AppDelegate::initGLContextAttrs() {
    engine::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

std::string AppDelegate::glPixelFormat() {
    initGLContextAttrs();
    engine::GLViewImpl::convertAttrs();
    return engine::GLViewImpl::getColorFormat() == engine::GLViewImpl::ColorFormat::RGBA8
               ? kEAGLColorFormatRGBA8
               : kEAGLColorFormatRGB565;
}

unsigned AppDelegate::glDepthFormat() {
    return engine::GLViewImpl::getDepthFormat();
}

void AppDelegate::startWithView(const std::shared_ptr<GEEAGLView>& view) {
    // On the turn after the table's first frame, with the rest the launch put off (in the window,
    // before its seconds start to count).
    std::weak_ptr<int> alive = life_;
    if (!startsAfterFirstFrame_ || !view) {
        start(view);
        if (view && MenuBridge::shared())
            platform::Launch::afterFirstFrame(0, [this, alive] {
                if (!alive.expired())
                    preloadSheets();
            });
        return;
    }
    pendingView_ = view;
    platform::Launch::afterFirstFrame(0, [this, alive] {
        if (alive.expired())
            return;
        if (!startWait_) {
            startPending(true);
            return;
        }
        startWait_([this, alive] {
            if (!alive.expired())
                startPending(true);
        });
    });
    setEnginePendingStart([this] { startPending(false); });
}

void AppDelegate::startPending(bool afterFirstFrame) {
    std::shared_ptr<GEEAGLView> view = std::move(pendingView_);
    pendingView_.reset();
    setEnginePendingStart(nullptr);
    if (!view)
        return;
    start(view);
    if (afterFirstFrame)
        preloadSheets();
}

void AppDelegate::preloadSheets() {
    // The menus sleep until shown, so their frames never ask for the sheets before then: the
    // loader thread decodes and uploads them now, and the first menu finds them ready or waits
    // for the rest.
    if (MenuBridge::shared() && engine::EngineOverlay::shared()) {
        platform::Launch::noteStep("preload");
        EngineMenu::preloadSheets();
    }
}

void AppDelegate::start(const std::shared_ptr<GEEAGLView>& view) {
    const float scale = static_cast<float>(platform::DeviceProfile::current().scale);
    // The overlay wraps the view as the director's GL view; the reason of a failure is logged.
    // The surface gets the depth format the table side made its view with.
    if (!engine::EngineOverlay::start(
            view, {scale, context(), view ? view->depthFormat() : 0x88F0u, presentsOnGPU_}))
        return;
    platform::Launch::noteStep("engine_start");
    run();
}

bool AppDelegate::makeOwnGLView() {
    const auto& device = platform::DeviceProfile::current();
    const float scale = static_cast<float>(device.scale);
    const engine::Size points(static_cast<float>(device.boundsWidth()),
                              static_cast<float>(device.boundsHeight()));
    const int width = static_cast<int>(std::trunc(points.width * scale));
    const int height = static_cast<int>(std::trunc(points.height * scale));
    std::string why;
    // The depth format the application's context attributes convert to.
    glPixelFormat();
    engine::GEES2Renderer::Format format;
    format.depthFormat = glDepthFormat();
    auto renderer = context() ? engine::GEES2Renderer::createWithContext(context_, width, height, format)
                              : engine::GEES2Renderer::create(width, height, format, &why);
    if (!renderer) {
        platform::logLine("menus", "no GL view for the menus: %s", why.c_str());
        return false;
    }
    auto* glView = engine::GLViewImpl::createWithEAGLView(
        std::make_unique<engine::GEEAGLView>(points, scale, std::move(renderer)));
    glView->setViewName(kViewName);
    engine::Director::getInstance()->setOpenGLView(glView);
    return true;
}

bool AppDelegate::applicationDidFinishLaunching() {
    // Every node kind and animation a layout may hold, as the converter knows them.
    authoring::registerAllLayoutReaders();
    engine::Director* director = engine::Director::getInstance();
    if (!director->getOpenGLView() && !makeOwnGLView())
        return false;
    // Transparent black, so the table shows wherever a menu draws nothing.
    if (engine::Renderer* renderer = director->getRenderer())
        renderer->setClearColor(engine::Color4F(0, 0, 0, 0));
    director->setAnimationInterval(kFrameInterval);
    BoardController* board = BoardController::instance();
    if (!board) {
        platform::logLine("menus", "no board controller: the menus stay off");
        return false;
    }
    return MenuBridge::start(*board, engine::EngineOverlay::shared()) != nullptr;
}

// The menu layer is never hidden, so these act whenever the menu scene exists: back in front the
// frame loop runs while the GL view stays hidden, until the menus next return to the table.
void AppDelegate::applicationDidEnterBackground() {
    if (!menuSceneIsVisible())
        return;
    engine::Director* director = engine::Director::getInstance();
    director->stopAnimation();
    director->pause();
}

void AppDelegate::applicationWillEnterForeground() {
    if (!menuSceneIsVisible())
        return;
    engine::Director* director = engine::Director::getInstance();
    director->resume();
    director->startAnimation();
}

}  // namespace menus
