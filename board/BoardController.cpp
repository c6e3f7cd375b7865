#include "board/BoardController.h"

#include "artwork/MenuCode.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/MoviePlayer.h"
#include "board/ScoreLayer.h"
#include "board/StatTracking.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveQueue.h"
#include "platform/services/DeviceServices.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/VUZLayer.h"

namespace {
BoardController*& sharedController() {
    static BoardController* controller = nullptr;
    return controller;
}
}  // namespace

BoardController::BoardController() = default;

BoardController::~BoardController() {
    if (gameClock_)
        gameClock_->invalidate();
    if (networkObserver_)
        platform::NotificationCenter::defaultCenter().removeObserver(networkObserver_);
    // The movie's end and the day change.
    platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    platform::RunLoop::main().cancelAllPerforms(this);
    if (contentView_ && contentView_->game())
        removeObservers();
    if (sharedController() == this) {
        sharedController() = nullptr;
        platform::SaveQueue::shared().setObserver({});
        TableServices::install(nullptr);
        uninstallPokerServices();
        setMenuSceneDialogPresenter(nullptr);
    }
}

BoardController* BoardController::instance() {
    return sharedController();
}

platform::Preferences& BoardController::prefs() const {
    return platform::Preferences::standard();
}

void BoardController::loadView(platform::Rect frame) {
    if (contentView_)
        return;
    contentView_ = BoardUIView::make(frame);
    viewDidLoad();
}

void BoardController::viewDidLoad() {
    sharedController() = this;
    // From here on the card table asks this controller for its settings and menus.
    TableServices::install(this);
    // The poker games, the bank and the timed level games reach the controller through its poker link.
    installPokerServices();
    // Board alerts draw into this controller's view; the new-game dialogs become board alerts
    // while no menu scene draws them.
    BlockAlertView::setHost(weak_from_this());
    setMenuSceneDialogPresenter(
        [this](const std::string& header, const std::vector<int>& tags) { showDialogAlert(header, tags); });
}

std::shared_ptr<platform::View> BoardController::view() const {
    return contentView_;
}

platform::Rect BoardController::screenFrame() const {
    return contentView_ ? contentView_->bounds() : platform::Rect{};
}

platform::Rect BoardController::gameBoardFrame() const {
    return contentView_ ? contentView_->gameBoardFrame() : platform::Rect{};
}

std::shared_ptr<Game> BoardController::game() const {
    return contentView_ ? contentView_->game() : nullptr;
}

std::shared_ptr<platform::Layer> BoardController::getTableLayer() const {
    return contentView_ ? contentView_->table() : nullptr;
}

std::shared_ptr<platform::Layer> BoardController::getTopLayer() const {
    return contentView_ ? contentView_->layer() : nullptr;
}

void BoardController::dropEverything() {
    if (contentView_)
        contentView_->dropEverything();
}

const std::string& BoardController::sCurrentGameName() const {
    return getMenuGameName(currentGameNumber_);
}

const std::string& BoardController::sCurrentGameNameHuman() const {
    return getHumanGameName(currentGameNumber_);
}

int BoardController::supportedInterfaceOrientations() const {
    // Masks as the phone's system numbers them (orientationMaskBit).
    constexpr int kPortrait = 2, kLandscape = 24, kAll = 30;
    if (currentGameNumber_ == kTexasHoldEmGame || currentGameNumber_ == kTexasHoldEmProGame)
        return kLandscape;
    switch (gameOrientationLock_) {
        case 1:
            return kPortrait;
        case 2:
            return kLandscape;
        default:
            return kAll;
    }
}

// ---- TableServices ------------------------------------------------------------------------------

// updateCanPlay sets the menu bar's buttons: BoardControllerMenuBar.cpp.

std::shared_ptr<platform::Layer> BoardController::menuHitTest(platform::Point p, const LayerFilter& filter,
                                                              platform::Point* offset) {
    // The layer menus (win sheet, side menu) lie over the table and are asked first.
    return menuController_ ? menuController_->hitTestPoint(p, filter, offset) : nullptr;
}

void BoardController::featureMenuBit(const std::shared_ptr<MenuBit>& bit) {
    if (menuController_)
        menuController_->featureMenuBit(bit);
}

void BoardController::respondToMenuBit(const std::shared_ptr<MenuBit>& bit) {
    if (menuController_)
        menuController_->respondToMenuBit(bit);
}
