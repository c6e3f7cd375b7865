#include "board/VLSAppDelegate.h"

#include <algorithm>

#include "board/BoardController.h"
#include "board/MenuSceneBridge.h"
#include "board/SavedGameFile.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Preferences.h"
#include "table/BoardUIView.h"

namespace {
VLSAppDelegate*& sharedDelegate() {
    static VLSAppDelegate* delegate = nullptr;
    return delegate;
}
}  // namespace

VLSAppDelegate::VLSAppDelegate() = default;

VLSAppDelegate::~VLSAppDelegate() {
    if (sharedDelegate() == this)
        sharedDelegate() = nullptr;
}

VLSAppDelegate* VLSAppDelegate::instance() {
    return sharedDelegate();
}

bool VLSAppDelegate::didFinishLaunching() {
    sharedDelegate() = this;
    // Rule classes are made by name; they are registered by this explicit call.
    savedgame::registerArchivedClasses();

    int lock = platform::Preferences::standard().intForKey("gameOrientationLock");
    auto& device = platform::DeviceProfile::current();
    platform::Rect screen{0, 0, device.boundsWidth(), device.boundsHeight()};
    window_ = platform::View::make(screen);
    controller_ = std::make_shared<BoardController>();
    // Before the view exists, so the first orientation question is answered from the stored lock.
    controller_->setGameOrientationBlindly(lock);
    controller_->loadView(screen);
    window_->addSubview(controller_->view());

    // The engine's GL view is square, as long as the longer side, so it covers the table in both
    // orientations; hidden and deaf to touches until a full-screen menu is up.
    auto layerBounds = controller_->view()->layer()->bounds();
    double side = std::max(layerBounds.size.width, layerBounds.size.height);
    std::string pixelFormat = engineGLPixelFormat();
    glView_ =
        GEEAGLView::viewWithFrame({0, 0, side, side}, pixelFormat, engineGLDepthFormat(), false, false, 0);
    glView_->setOpaque(false);
    glView_->setUserInteractionEnabled(false);
    controller_->view()->addSubview(glView_);
    glView_->setHidden(true);
    engineStartWithView(glView_);

    controller_->viewDidAppear();
    // The phone's system posts the day change at midnight; here the host's run loop does.
    dayChange_ = std::make_unique<platform::DayChangeNotifier>();
    return true;
}

void VLSAppDelegate::applicationWillTerminate() {
    // Observers of the application's end (the engine's audio manager stops its music).
    platform::ApplicationState::terminate();
    dayChange_.reset();
    if (controller_) {
        controller_->countHandLeftAtQuit();
        controller_->writeStats();
        controller_->removeObservers();
    }
    platform::Preferences::standard().synchronize();
}

void VLSAppDelegate::applicationWillEnterForeground() {
    engineApplicationWillEnterForeground();
    if (controller_)
        controller_->setActive(true);
}

void VLSAppDelegate::applicationDidEnterBackground() {
    if (controller_)
        controller_->setActive(false);
    engineApplicationDidEnterBackground();
}

int VLSAppDelegate::supportedInterfaceOrientationsForWindow() {
    return platform::DeviceProfile::current().isTablet() ? 30 : 26;
}
