// Laying the running game out again for a new table size (rotation, table scale, menus); the
// size transition from the host; the device turns both hosts ask for (which orientations are offered,
// refusing or applying a turn, turning to an offered one after a game or lock change); and activation.
#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/ScoreLayer.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/VUZLayer.h"

void BoardController::remakeGameView(bool reapplyWallpaper) {
    auto g = game();
    if (!g || !contentView_)
        return;
    // A finger's drag ends as a cancelled touch would (a card on its way flies on and lands). The
    // table laid out again is a new table, as one built afresh: no card stays picked by a first tap.
    contentView_->cancelTouches();
    contentView_->clearSelection();
    const std::string name = g->className();
    SuspendImplicitAnimations();
    if (menuSceneIsVisible())
        menuSceneCloseMenus();
    if (reapplyWallpaper)
        applyWallpaper();
    // The bar lies on the table: it goes first and is built again for the table's new size. A
    // hold'em bar stays through the layout: where the new size leaves it as a bar built now would
    // be, it is kept rather than drawn again (addMenuBarForGame).
    removeMenuBar();
    if (name == getMenuGameName(kTexasHoldEmGame) || name == getMenuGameName(kTexasHoldEmProGame))
        poker().barHeldThroughLayout = true;
    else
        removePokerMenuBar();
    // Every game's twin stands for it (the turns tests lay every game out again on every screen),
    // so a relayout refused is a programming error: the test build stops on it. A release keeps
    // the running game as it lies, laid out for the old size, rather than rebuild it and lose what
    // it has under way; its refusal is logged, and the next start lays it out afresh.
    if (!contentView_->layOutRunningGame(name)) {
#ifndef NDEBUG
        VELMORA_ASSERT(false, "%s is not laid out again for a %gx%g table", name.c_str(),
                       contentView_->bounds().width(), contentView_->bounds().height());
#endif
    }
    // The bar of the same game shows the move search's last answer (a card may still be in
    // flight, and a search now would answer for a board without it). What the clock charges by
    // is the game's, not the bar's: a turn leaves it as it was.
    const bool couldMove = canIMove_;
    barShowsLastSearch_ = true;
    addMenuBarForGame();
    canIMove_ = couldMove;
    barShowsLastSearch_ = false;
    // The new bar's score panel starts at "0": it shows what the old one showed, and follows the
    // clock's tick from there as it did (a turn is not a tick).
    showScore();
    placeSlotMachine();
    if (alertIsUp_ && alert_ && alert_->view())
        contentView_->addSubview(alert_->view());
    ResumeImplicitAnimations();
}

void BoardController::viewWillTransitionToSize(platform::Size size, bool cancelled) {
    removeMenuBar();
    menuSceneCloseMenus();
    if (cancelled || !doneWithInit_ || !contentView_)
        return;
    isPortrait_ = size.width < size.height;
    contentView_->cancelTouches();
    contentView_->setFrame({{0, 0}, size});
    menuSceneResetForOrientation();
    remakeGameView(true);
    // A win sheet that is up comes back over the new table, fitted to the new size.
    if (menuController_)
        menuController_->relayoutWinSheet();
    // An alert that is up is laid out for the new size and shown again (one gloom, on the new table).
    if (alert_ && alert_->isShown())
        alert_->setupDisplay();
}

// ---- Device turns ----------------------------------------------------------------------------------

int BoardController::orientationMaskBit(platform::Orientation orientation) {
    switch (orientation) {
        case platform::Orientation::Portrait:
            return 1 << 1;
        case platform::Orientation::PortraitUpsideDown:
            return 1 << 2;
        case platform::Orientation::LandscapeRight:
            return 1 << 3;
        case platform::Orientation::LandscapeLeft:
            return 1 << 4;
    }
    return 0;
}

const char* BoardController::orientationName(platform::Orientation orientation) {
    switch (orientation) {
        case platform::Orientation::Portrait:
            return "portrait";
        case platform::Orientation::PortraitUpsideDown:
            return "upside-down";
        case platform::Orientation::LandscapeRight:
            return "landscape-right";
        case platform::Orientation::LandscapeLeft:
            return "landscape-left";
    }
    return "";
}

namespace {
// The order a device that must turn tries the offered orientations in: upright first, as the
// phone's system does, then the two sides.
constexpr platform::Orientation kTurnOrder[] = {
    platform::Orientation::Portrait, platform::Orientation::LandscapeLeft,
    platform::Orientation::LandscapeRight, platform::Orientation::PortraitUpsideDown};
}  // namespace

std::string BoardController::orientationNames(int mask) {
    std::string names;
    for (auto orientation : kTurnOrder)
        if (mask & orientationMaskBit(orientation))
            names += (names.empty() ? "" : ", ") + std::string(orientationName(orientation));
    return names.empty() ? "none" : names;
}

int BoardController::allowedOrientations() const {
    return supportedInterfaceOrientations() & VLSAppDelegate::supportedInterfaceOrientationsForWindow();
}

bool BoardController::allowsOrientation(platform::Orientation orientation) const {
    return (allowedOrientations() & orientationMaskBit(orientation)) != 0;
}

std::optional<platform::Orientation> BoardController::orientationToTurnTo() const {
    const auto current = platform::DeviceProfile::current().orientation;
    if (allowsOrientation(current))
        return std::nullopt;
    // The other side of the same shape first (a landscape table turned upside down stays on its
    // side), then the first offered one.
    const auto flipped =
        current == platform::Orientation::LandscapeLeft    ? platform::Orientation::LandscapeRight
        : current == platform::Orientation::LandscapeRight ? platform::Orientation::LandscapeLeft
        : current == platform::Orientation::Portrait       ? platform::Orientation::PortraitUpsideDown
                                                           : platform::Orientation::Portrait;
    if (allowsOrientation(flipped))
        return flipped;
    for (auto orientation : kTurnOrder)
        if (allowsOrientation(orientation))
            return orientation;
    return std::nullopt;
}

platform::Size BoardController::takeOrientation(platform::Orientation orientation) {
    auto& device = platform::DeviceProfile::current();
    device.orientation = orientation;
    const platform::Size size{device.boundsWidth(), device.boundsHeight()};
    if (auto window = contentView_ ? contentView_->superview() : nullptr)
        window->setFrame({{0, 0}, size});
    if (orientationRequest_)
        orientationRequest_(size);
    return size;
}

BoardController::DeviceTurn BoardController::turnDevice(platform::Orientation orientation) {
    if (!allowsOrientation(orientation)) {
        platform::logLine("board", "the device does not turn to %s: %s allows %s",
                          orientationName(orientation), sCurrentGameNameHuman().c_str(),
                          orientationNames(allowedOrientations()).c_str());
        return DeviceTurn::Refused;
    }
    if (platform::DeviceProfile::current().orientation == orientation || !contentView_)
        return DeviceTurn::Unchanged;
    // Kept alive through the rebuild: a host's handler or the menus may drop their references.
    auto self = shared_from_this();
    viewWillTransitionToSize(takeOrientation(orientation));
    return DeviceTurn::Turned;
}

bool BoardController::screenDidChangeSize(platform::Size size) {
    if (!contentView_)
        return false;
    const auto current = platform::DeviceProfile::current().orientation;
    const bool upright = size.width < size.height;
    auto orientation = current;
    if (upright == platform::DeviceProfile::current().isLandscape())
        orientation = upright ? platform::Orientation::Portrait : platform::Orientation::LandscapeLeft;
    if (!allowsOrientation(orientation)) {
        platform::logLine("board", "a %s screen is not one %s allows (%s): the table keeps its layout",
                          upright ? "portrait" : "landscape", sCurrentGameNameHuman().c_str(),
                          orientationNames(allowedOrientations()).c_str());
        return false;
    }
    auto self = shared_from_this();
    platform::DeviceProfile::current().orientation = orientation;
    // The screen is the window: the menus and the engine's surface fit themselves to it.
    platform::DeviceProfile::current().setBoundsSize(size.width, size.height);
    if (auto window = contentView_->superview())
        window->setFrame({{0, 0}, size});
    viewWillTransitionToSize(size);
    return true;
}

void BoardController::turnToAllowedOrientation() {
    if (auto orientation = orientationToTurnTo())
        turnDevice(*orientation);
}

void BoardController::takeAllowedShapeBeforeStart() {
    auto orientation = orientationToTurnTo();
    if (!orientation || !contentView_)
        return;
    contentView_->cancelTouches();
    const platform::Size size = takeOrientation(*orientation);
    isPortrait_ = size.width < size.height;
    contentView_->setFrame({{0, 0}, size});
    SuspendImplicitAnimations();
    applyWallpaper();
    ResumeImplicitAnimations();
    // The menus fit themselves to the new shape once the start that asked for it (perhaps from a
    // menu's own button) is over; start-up does that itself.
    if (!doneWithInit_)
        return;
    std::weak_ptr<BoardController> weak = weak_from_this();
    platform::RunLoop::main().nextTurn([weak] {
        if (auto self = weak.lock()) {
            menuSceneCloseMenus();
            menuSceneResetForOrientation();
        }
    });
}

void BoardController::turnToAllowedOrientationSoon() {
    std::weak_ptr<BoardController> weak = weak_from_this();
    platform::RunLoop::main().nextTurn([weak] {
        if (auto self = weak.lock())
            self->turnToAllowedOrientation();
    });
}

void BoardController::setActive(bool active) {
    if (active == appIsActive_)
        return;
    const bool was = appIsActive_;
    appIsActive_ = active;
    if (!was && active) {
        if (wallpaperChoice_ >= 0 && wallpaperChoice_ <= 3)
            startMovie(wallpaperChoice_);
        if (menuController_ && bar_.challengeIcon)
            menuController_->featureMenuBit(bar_.challengeIcon);
    } else if (was && !active) {
        writeStats();
        prefs().synchronize();
        if (wallpaperChoice_ >= 0 && wallpaperChoice_ <= 3)
            pauseMovie();
    }
}

void BoardController::showMessageOfTheDay(const std::string& text) {
    messageOfTheDay_ = text;
    auto alert = BlockAlertView::alertWithTitle(std::nullopt, text, GetCGImageNamed("banner_3.png"));
    std::weak_ptr<BoardController> weak = weak_from_this();
    alert->setCancelButtonWithTitle("Okay!", [weak] {
        if (auto self = weak.lock())
            self->setAlert(nullptr);
    });
    // Left alone, it leaves after a minute and clears the alert (and the flag) itself.
    presentAlert(alert);
}
