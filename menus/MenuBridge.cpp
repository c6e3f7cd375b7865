/*
 * Builds the menu scene on the director's GL view, ties its parts together and passes the table
 * side's menu calls on to it. One process-wide bridge is kept in gBridge: start() creates it,
 * shared() hands it out and shutdown() deletes it. The forwarding methods go straight to scene_
 * without a null check, which holds because start() fills scene_ before it makes the bridge
 * reachable. An orientation change first releases the panels and then refits the view.
 */
#include "menus/MenuBridge.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/host/EngineOverlay.h"
#include "engine/layouts/CSLoader.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "menus/BoardMenuTable.h"
#include "menus/EngineMenu.h"
#include "menus/MenuLogic.h"
#include "menus/MenuScene.h"
#include "menus/StoreBestScores.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/services/ObjectStore.h"

namespace menus {

namespace {
MenuBridge* gBridge = nullptr;
}

// A second call returns the bridge already running and ignores both arguments. Without a GL view
// nothing is created, so a later call can still succeed.
MenuBridge* MenuBridge::start(BoardController& board, engine::EngineOverlay* overlay) {
    if (gBridge)
        return gBridge;
    auto* director = engine::Director::getInstance();
    if (!director->getOpenGLView()) {
        platform::logLine("menus", "the engine has no view: the menus stay off");
        return nullptr;
    }
    // Held locally until the setup is done, so gBridge is not set to a bridge that still lacks its
    // scene. The private constructor is out of make_unique's reach, hence the plain new.
    std::unique_ptr<MenuBridge> bridge(new MenuBridge());
    bridge->engineScene_ = engine::Scene::create();
    bridge->engineScene_->retain();
    bridge->layer_ = engine::Layer::create();
    bridge->layer_->retain();
    bridge->engineScene_->addChild(bridge->layer_);
    // The sprite sheets load when the menus first need them (EngineMenu), or earlier on the
    // texture cache's loader thread when asked to (EngineMenu::preloadSheets).
    if (director->getRunningScene())
        director->replaceScene(bridge->engineScene_);
    else
        director->runWithScene(bridge->engineScene_);

    engine::EngineOverlay* shown = overlay;
    // The overlay can be gone by the time a menu opens or closes, so the captured pointer is
    // compared with the current shared overlay before it is used. A null or replaced overlay makes
    // the call do nothing.
    bridge->engine_ = std::make_unique<EngineMenu>(bridge->layer_, [shown](bool on) {
        if (shown && engine::EngineOverlay::shared() == shown)
            shown->setShown(on);
    });
    bridge->table_ = std::make_unique<BoardMenuTable>(board);
    bridge->scores_ = std::make_unique<StoreBestScores>(platform::ObjectStore::shared());
    bridge->scene_ = std::make_shared<MenuScene>(*bridge->engine_, *bridge->table_, *bridge->scores_);
    bridge->scene_->init();
    gBridge = bridge.release();
    gBridge->fitViewToScreen();
    // Table-side calls can arrive from here on, so the scene is initialised and the view fitted
    // before this.
    setMenuSceneBridgeTarget(gBridge);
    return gBridge;
}

MenuBridge* MenuBridge::shared() {
    return gBridge;
}

void MenuBridge::shutdown() {
    if (!gBridge)
        return;
    // Cut off first, so that the table side no longer reaches the bridge while it is being
    // deleted.
    setMenuSceneBridgeTarget(nullptr);
    delete gBridge;
    gBridge = nullptr;
}

MenuBridge::~MenuBridge() {
    // The scene goes before the engine side it was built on, and both go before the loader and the
    // layer. Left to the members' own destruction, these two would outlive the rest of this body.
    scene_.reset();
    engine_.reset();
    engine::CSLoader::destroyInstance();
    if (layer_)
        layer_->release();
    if (engineScene_)
        engineScene_->release();
}

// The menu layer itself is never hidden (panels are), so the menus count as visible whenever
// the scene runs: the frame loop then pauses with the application.
bool MenuBridge::isVisible() const {
    return layer_ && layer_->isVisible();
}
void MenuBridge::showMainMenu() {
    scene_->showMainMenu();
}
void MenuBridge::closeMenus() {
    scene_->closeMenus();
}
void MenuBridge::resetForOrientation() {
    // Panels are scaled to the visible area, so those fitted to the old shape go before the view
    // changes.
    scene_->releaseAllPanels();
    fitViewToScreen();
}

void MenuBridge::fitViewToScreen() {
    auto* glView = engine::Director::getInstance()->getOpenGLView();
    engine::EngineOverlay* overlay = engine::EngineOverlay::shared();
    if (!glView || !overlay)
        return;
    const auto& device = platform::DeviceProfile::current();
    const OrientationFit fit =
        orientationFit(device.isLandscape() ? 3 : 1, device.screenWidth, device.screenHeight, device.scale);
    const engine::Size frame = glView->getFrameSize();
    const float w = static_cast<float>(fit.width), h = static_cast<float>(fit.height);
    // An unchanged frame size ends the work here, and the host view is not moved either. The
    // tolerance is so small that sizes of two and more must match exactly.
    if (std::fabs(frame.width - w) <= std::numeric_limits<float>::epsilon() &&
        std::fabs(frame.height - h) <= std::numeric_limits<float>::epsilon())
        return;
    // The square surface view, as long as the screen's longer side (the desktop window's screen
    // grows and shrinks with it): its top-left corner on the screen's in portrait, its bottom edge
    // on the screen's bottom edge in landscape. The engine's surface follows it.
    const auto& host = overlay->hostView();
    const double side = std::max(device.screenWidth, device.screenHeight);
    // The centre is in unscaled screen units, like the side. An 800 x 400 landscape screen gives
    // side 800 and centre (400, 0), so the frame starts at (0, -400) and its lower edge lies at
    // 400.
    host->setFrame({fit.centerX - side / 2, fit.centerY - side / 2, side, side});
    overlay->fitToHostView();
    glView->setFrameSize(w, h);
    auto policy = glView->getResolutionPolicy();
    // A policy the view already has is kept. The design size equals the frame size, so one layout
    // unit is one frame unit.
    if (policy == engine::ResolutionPolicy::UNKNOWN)
        policy = engine::ResolutionPolicy::SHOW_ALL;
    glView->setDesignResolutionSize(w, h, policy);
}
void MenuBridge::showNewGameDialog(const std::string& header, int startTag, int cancelTag) {
    scene_->showNewGameDialog(header, startTag, cancelTag);
}
void MenuBridge::closeGameDialog() {
    scene_->closeGameDialog();
}
void MenuBridge::showNewOrRedealDialog(const std::string& header, int redealTag, int restartTag,
                                       int cancelTag) {
    scene_->showNewOrRedealDialog(header, redealTag, restartTag, cancelTag);
}
void MenuBridge::showRules(int gameNumber) {
    scene_->showRulesOfGame(gameNumber);
}
void MenuBridge::showDailyChallenges() {
    scene_->showDailyChallenges();
}
void MenuBridge::updateChallengeButton() {
    scene_->updateChallengeButton();
}
void MenuBridge::showWinMenu() {
    scene_->showWinMenu();
}
void MenuBridge::showChallengeWinMenu() {
    scene_->showChallengeWinMenu();
}

}  // namespace menus
