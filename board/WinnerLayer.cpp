// The winner banner and MenuController's layer win sheet: the banner over the whole sheet, the
// menu / new deal / winnable deal buttons (98, 99, 84), and the best world and best-of-today
// scores read from (and raised in) the backend.
#include "board/WinnerLayer.h"

#include <cstdio>

#include "artwork/MenuCode.h"
#include "artwork/StyleKitMenu.h"
#include "board/BoardController.h"
#include "board/MenuController.h"
#include "board/StatTracking.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"
#include "platform/services/ObjectStore.h"
#include "table/Game.h"

// ---- Banner --------------------------------------------------------------------------------------

std::shared_ptr<WinnerCode> WinnerCode::winnerCodeInSuperLayer(
    const std::shared_ptr<platform::Layer>& superlayer, platform::Rect bounds, platform::Point position) {
    // The position is the centre of the frame: at factor 1 the caller passes a 632 x 500 frame and
    // the point (316, 250).
    auto banner = std::make_shared<WinnerCode>();
    banner->setFrame(bounds);
    banner->setPosition(position);
    banner->setContentsScale(1.0);
    banner->setTag(11);
    // Without a superlayer the banner stays detached, and the returned pointer is its only owner.
    if (superlayer)
        superlayer->addSublayer(banner);
    banner->setNeedsDisplay();
    return banner;
}

// Collected anew at each draw, so marking the banner for display is enough to refresh its texts.
// Without a board the default facts give a move count of "0" and seven empty texts; with scoring
// off all eight are empty.
WinSheetFacts WinnerCode::currentFacts() {
    WinSheetFacts facts;
    BoardController* board = BoardController::instance();
    if (!board)
        return facts;
    facts.scoreDisabled = board->scoreDisabled();
    if (facts.scoreDisabled)
        return facts;
    StatTracking* stats = board->statTracker();
    // stringForStat takes no game, so the shared tracker has to be pointed at the game on the
    // board before the three best values are read below.
    if (stats)
        stats->setCurrentGame(board->sCurrentGameNameHuman());
    auto game = board->game();
    const bool cash = game && game->scoreType() == kScoreTypeCash;
    facts.finalScore = board->getHighScoreText();
    facts.time = StatTracking::timeForNumber(board->gameTime());
    facts.realMoves = game ? game->realNumberOfMoves() : 0;
    if (stats) {
        facts.bestScore = stats->stringForStat(StatTracking::kHighScore, cash);
        facts.bestTime = stats->stringForStat(StatTracking::kBestTimeStat, cash);
        facts.bestMoves = stats->stringForStat(StatTracking::kBestMovesStat, cash);
    }
    if (MenuController* menus = board->menuController()) {
        facts.bestToday = menus->getBestToday();
        facts.bestEver = menus->getBestWorld();
    }
    return facts;
}

void WinnerCode::drawInContext(platform::GraphicsContext& context) {
    MenuBit::drawInContext(context);
    const auto texts = WinnerBannerTexts(currentFacts());
    StyleKitMenu::WinnerTexts banner{texts[0], texts[1], texts[2], texts[3],
                                     texts[4], texts[5], texts[6], texts[7]};
    // The style kit call takes no context argument, so this one is made current for it. The pop
    // and the restore undo the two steps in reverse order.
    context.save();
    platform::pushCurrentContext(&context);
    StyleKitMenu::drawWinnerBannerWithFrame(bounds(), StyleKitResizingBehavior::AspectFit, banner);
    platform::popCurrentContext();
    context.restore();
}

// ---- Win sheet -----------------------------------------------------------------------------------

void MenuController::readBestScore(const std::string& className, bool cash,
                                   std::function<void(std::string)> done) {
    // Lets the reply notice that this controller is gone before it touches anything.
    std::weak_ptr<int> alive = alive_;
    BoardController* board = controller_;
    platform::ObjectStore::shared().getFirstObjectInBackground(
        platform::StoreQuery(className),
        [alive, board, cash, done](std::optional<platform::StoreObject> object,
                                   std::optional<platform::StoreError> error) {
            // The board is captured as a plain pointer, so it is used only if it is still the
            // current instance. Otherwise done is not called at all, and whatever was chained to
            // it does not start.
            if (alive.expired() || BoardController::instance() != board)
                return;
            // A failed read and an absent record look the same to the caller: an empty string. No
            // record is created here.
            if (error || !object) {
                done({});
                return;
            }
            // The stored record as the backend's clients read it: a missing value counts as 0.
            const int64_t stored = object->intForKey("scoreData").value_or(0);
            // With 500 stored and a score of 700 the record is raised to 700 and 700 is shown;
            // with a score of 300 or 500 nothing is written and 500 is shown.
            const BestMerge merge = MergeBestScore(stored, board->getIntScore());
            if (merge.store) {
                object->set("scoreData", platform::PlistValue(static_cast<long long>(merge.best)));
                platform::ObjectStore::shared().saveInBackground(*object);
            }
            const auto style = cash ? platform::NumberStyle::Currency : platform::NumberStyle::Decimal;
            done(platform::NumberFormatter::shared(style).format(static_cast<double>(merge.best)));
        });
}

// Builds a fresh sheet and leaves it hidden; the caller decides how it appears. The controller and
// its top layer are used unchecked, so callers test both first.
void MenuController::layoutWinSheet() {
    BoardController& board = *controller_;
    if (winsheet_)
        winsheet_->removeFromSuperlayer();
    const int number = board.iCurrentGameNumber();
    // Both conditions only offer the winnable deal; LayoutWinSheet still leaves its button out on
    // a phone in landscape.
    const bool offered = board.winnableGame() && board.gameIsWinnable(number);
    const WinSheetLayout layout = LayoutWinSheet(platform::DeviceProfile::current().isTablet(),
                                                 board.isPortrait(), offered, board.screenFrame());
    winsheet_ = VUZLayer::make();
    winsheet_->setFrame(layout.sheet);
    const platform::Rect& banner = layout.banner;
    windetails_ = WinnerCode::winnerCodeInSuperLayer(winsheet_, banner, {banner.midX(), banner.midY()});
    // Hidden before it joins the top layer, so it cannot be seen there until a caller reveals it.
    winsheet_->setHidden(true);
    board.getTopLayer()->addSublayer(winsheet_);
    // At factor 1 with two buttons, tag 98 gets the frame (19, 160, 144, 72) and the position (91,
    // 196). Frames are in sheet space, as the buttons are sublayers of the sheet.
    for (const WinSheetButton& button : layout.buttons)
        MenuCode::menuCodeInSuperLayer(winsheet_, button.tag, button.frame,
                                       {button.frame.midX(), button.frame.midY()});
}

// Lays out the sheet, starts the backend reads, then swaps the table for the sheet without waiting
// for the replies. The banner therefore first draws with the texts at hand and is redrawn once the
// second reply is in.
void MenuController::showWinSheet() {
    if (!controller_ || !controller_->getTopLayer())
        return;
    BoardController& board = *controller_;
    layoutWinSheet();
    const int number = board.iCurrentGameNumber();

    // Today's best is asked after the world's, whatever the world's answer was; a failed read
    // leaves the text shown before.
    auto game = board.game();
    const bool cash = game && game->scoreType() == kScoreTypeCash;
    std::weak_ptr<int> alive = alive_;
    // The longer prefix has 16 characters and an int needs at most 11, so 40 bytes hold either
    // name.
    char world[40], today[40];
    std::snprintf(world, sizeof world, "bestWorldScore_%d", number);
    // The backend's class name keeps its historic spelling.
    std::snprintf(today, sizeof today, "bestTodaydScore_%d", number);
    // The name for today is copied into a string because the callback can outlive this function's
    // local buffer.
    readBestScore(world, cash, [this, alive, cash, todayClass = std::string(today)](std::string best) {
        if (alive.expired())
            return;
        if (!best.empty())
            bestWorldAsString_ = best;
        readBestScore(todayClass, cash, [this, alive](std::string best) {
            if (alive.expired())
                return;
            if (!best.empty())
                bestTodayAsString_ = best;
            // The sheet may have been dropped or rebuilt meanwhile, so the redraw goes to the
            // banner that is current now, if there is one.
            if (windetails_)
                windetails_->setNeedsDisplay();
        });
    });

    auto table = board.getTableLayer();
    board.makeHide(table, "push", "fromTop");
    // Kept as a weak reference, so that hideWinSheet and dropWinSheet can bring back this very
    // table, and only while it is still the board's table layer.
    tableHiddenBySheet_ = table;
    winSheetUp_ = true;
    board.makeShow(winsheet_, "push", "fromTop");

    // Numbers 80, 81 and 82 are never shared from here; 79 and 83 are, if the other conditions
    // hold.
    if (board.loadedWinnable() && board.canShareGames() && !board.winnableGame() &&
        (number < 80 || number > 82))
        board.shareGame();
}

// Acts only while the sheet is up. It neither animates nor asks the backend again; the new banner
// draws from the texts already held.
void MenuController::relayoutWinSheet() {
    if (!winSheetUp_ || !winsheet_ || !controller_ || !controller_->getTopLayer())
        return;
    // The rebuilt table came in on top and visible; the sheet goes back over it, fitted anew.
    layoutWinSheet();
    winsheet_->setHidden(false);
    auto table = controller_->getTableLayer();
    if (table)
        table->setHidden(true);
    // The rebuilt table replaces the remembered one. With the old one kept, the comparison in
    // hideWinSheet would fail and the new table would stay hidden.
    tableHiddenBySheet_ = table;
}

void MenuController::hideWinSheet() {
    if (!winSheetUp_ || !winsheet_ || !controller_)
        return;
    platform::TransactionScope scope;
    // The completion compares this sheet with the current one, and the weak reference keeps it
    // from prolonging the sheet's life.
    std::weak_ptr<platform::Layer> sheet = winsheet_;
    std::weak_ptr<int> alive = alive_;
    platform::Transaction::setCompletion([this, alive, sheet] {
        if (alive.expired())
            return;
        auto done = sheet.lock();
        if (!done || done != winsheet_)
            return;  // a newer sheet took its place
        done->removeFromSuperlayer();
        winsheet_.reset();
        windetails_.reset();
    });
    controller_->makeHide(winsheet_, "push", "fromLeft");
    // Lowered at once although the layer stays until the completion: a second hide or a relayout
    // during the animation then does nothing.
    winSheetUp_ = false;
    // The sheet hid the table; it comes back with the sheet gone.
    if (auto table = tableHiddenBySheet_.lock(); table && table == controller_->getTableLayer())
        controller_->makeShow(table, "push", "fromLeft");
    // Cleared even if the table was not shown again, as a table that is no longer the board's must
    // not be brought back later.
    tableHiddenBySheet_.reset();
}

// Removes the sheet at once, without animation and whether or not it is up. Resetting the pointer
// also makes the completion of a hide still running return early.
void MenuController::dropWinSheet() {
    if (winsheet_)
        winsheet_->removeFromSuperlayer();
    winsheet_.reset();
    windetails_.reset();
    winSheetUp_ = false;
    // Unlike hideWinSheet this can run without a controller, so that is tested before the table is
    // compared.
    if (auto table = tableHiddenBySheet_.lock();
        table && controller_ && table == controller_->getTableLayer())
        table->setHidden(false);
    tableHiddenBySheet_.reset();
}
