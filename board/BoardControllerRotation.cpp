// Rebuilding the board view around a copy of the running game (rotation, table scale, menus),
// the size transition from the host, and activation.
#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/ScoreLayer.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/VUZLayer.h"

void BoardController::remakeGameView(bool reapplyWallpaper) {
    auto g = game();
    if (!g || !contentView_)
        return;
    const std::string name = g->className();
    // A copy through the keyed archive, as a saved game would be restored.
    auto bytes = platform::archiveObject(g);
    std::string error;
    auto copy = std::dynamic_pointer_cast<Game>(
        platform::unarchiveObject(platform::PlistValue::Data(bytes.begin(), bytes.end()), &error));
    if (!copy) {
        // Keep the game as it is rather than lose it; the bar is rebuilt for the new size.
        platform::logLine("board", "the game cannot be copied for the new table: %s", error.c_str());
        addMenuBarForGame();
        return;
    }
    const int score = g->score();
    SuspendImplicitAnimations();
    if (menuSceneIsVisible())
        menuSceneCloseMenus();
    if (reapplyWallpaper)
        applyWallpaper();
    removeObservers();
    setRestoredBoardInvalid(false);
    contentView_->setGame(copy, name);
    copy->setScore(score);
    if (copy->winner())
        copy->setDeckIsDead(true);
    copy->undoActionFinished();
    addMenuBarForGame();
    // The new bar's score panel starts at "0": it shows the game's score at once (a won game
    // sends no further score changes that would redraw it).
    updateGameScore();
    // The slot machine and a board alert stay on top of the new table.
    placeSlotMachine();
    if (alertIsUp_ && alert_ && alert_->view())
        contentView_->addSubview(alert_->view());
    addObservers();
    ResumeImplicitAnimations();
}

void BoardController::viewWillTransitionToSize(platform::Size size, bool cancelled) {
    removeMenuBar();
    menuSceneCloseMenus();
    if (cancelled || !doneWithInit_ || !contentView_)
        return;
    isPortrait_ = size.width < size.height;
    contentView_->cleanTable();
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
