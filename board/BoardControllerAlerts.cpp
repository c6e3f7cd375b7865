// The board controller's alerts: the board alert slot and its flag, the host side the alert views
// draw into, the message of the day's companions (privacy, statistics reset), the new-game dialogs
// while no menu scene draws them, failures the user should hear about (a save that could not be
// written among them) and the launch's report of damaged user files.
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/SavedGameFile.h"
#include "board/StatTracking.h"
#include "board/WeakCallback.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveQueue.h"
#include "table/BoardUIView.h"
#include "table/VUZLayer.h"

namespace {

struct DialogButton {
    const char* title;
    const char* color;
};

// The new-game dialogs' buttons by their answer tag, as the menu scene's dialogs title them: the
// start of the game asked for, or a new deal beside the restart.
DialogButton dialogButton(int tag, bool offersRestart) {
    switch (tag) {
        case kAbandonGameTag:
            return {offersRestart ? "NEW DEAL" : "START", "red"};
        case kRestartDealTag:
            return {"RESTART", "gray"};
        case kCancelNewGameTag:
            return {"CANCEL", "black"};
        default:
            return {"OK", "gray"};
    }
}

}  // namespace

void BoardController::setAlert(std::shared_ptr<BlockAlertView> alert) {
    alert_ = std::move(alert);
    if (!alert_) {
        alertIsUp_ = false;
        dialogAlert_ = false;
        // Queued, not shown from inside the handler that is clearing the alert.
        if (damagedFilesReportDue_ && !damagedFilesReport_.empty())
            platform::RunLoop::main().dispatchAsync(whileAlive(this, [this] { reportDamagedFiles(); }));
        if (saveFailures_.due)
            platform::RunLoop::main().dispatchAsync(whileAlive(this, [this] { reportSaveFailure(); }));
    }
}

struct BoardController::SaveReports {
    std::mutex mutex;
    std::vector<std::pair<std::filesystem::path, platform::SaveReport>> reports;
};

void BoardController::watchSaves() {
    saveReports_ = std::make_shared<SaveReports>();
    const std::filesystem::path game = savedgame::file(), settings = prefs().file();
    platform::SaveQueue::shared().setObserver(
        [kept = saveReports_, game, settings](const std::filesystem::path& file,
                                              const platform::SaveReport& report) {
            // On the save thread: kept for the main thread (takeSaveReports). A picture's copy or
            // the poker record's cloud copy says its own failure in its own line.
            if (file != game && file != settings)
                return;
            std::lock_guard<std::mutex> lock(kept->mutex);
            kept->reports.emplace_back(file, report);
        });
}

void BoardController::takeSaveReports() {
    if (!saveReports_)
        return;
    std::vector<std::pair<std::filesystem::path, platform::SaveReport>> reports;
    {
        std::lock_guard<std::mutex> lock(saveReports_->mutex);
        reports.swap(saveReports_->reports);
    }
    for (const auto& [file, report] : reports)
        noteSaveReport(file, report);
}

void BoardController::noteSaveReport(const std::filesystem::path& file, const platform::SaveReport& report) {
    const bool game = file == savedgame::file();
    if (!game && file != prefs().file())
        return;
    auto& f = saveFailures_;
    bool& failing = game ? f.gameFailing : f.settingsFailing;
    std::string& why = game ? f.gameWhy : f.settingsWhy;
    const char* what = game ? "the game" : "the settings and statistics";
    if (report.outcome == platform::SaveOutcome::Written) {
        // This file's next failure is a new one, said again; another file still failing stays
        // said until its own save lands.
        if (failing)
            platform::logLine("board", "%s saved again", what);
        failing = false;
        return;
    }
    if (report.outcome != platform::SaveOutcome::Failed || failing)
        return;  // a replaced write says nothing; a file still failing was said when it started
    failing = true;
    why = platform::writeFaultText(platform::writeFaultOf(report.errorNumber));
    platform::logLine("board", "%s could not be saved (the files on disk are kept): %s", what,
                      report.error.c_str());
    // One sentence for every file failing now, each with its reason: a game that starts failing
    // after the settings did is named too, so the player never takes it for saved.
    if (f.gameFailing && f.settingsFailing && f.gameWhy == f.settingsWhy)
        f.sentence = "The game and your settings and statistics could not be saved: " + f.gameWhy + ".";
    else if (f.gameFailing && f.settingsFailing)
        f.sentence = "The game could not be saved: " + f.gameWhy +
                     ". Your settings and statistics could not be saved: " + f.settingsWhy + ".";
    else
        f.sentence = std::string(game ? "The game" : "Your settings and statistics") +
                     " could not be saved: " + why + ".";
    if (f.due)
        return;  // the sentence waiting for the alert slot now says it all
    f.due = true;
    platform::RunLoop::main().dispatchAsync(whileAlive(this, [this] { reportSaveFailure(); }));
}

void BoardController::reportSaveFailure() {
    if (!saveFailures_.due || alertIsUp_)
        return;  // shown when the alert up now leaves (setAlert)
    saveFailures_.due = false;
    auto alert = BlockAlertView::alertWithTitle("Not saved", saveFailures_.sentence);
    std::weak_ptr<BoardController> weak = weak_from_this();
    alert->setCancelButtonWithTitle("Okay", [weak] {
        if (auto self = weak.lock())
            self->setAlert(nullptr);
    });
    presentAlert(alert);
}

void BoardController::configurationReplyHandled() {
    if (damagedFilesReportDue_)
        return;
    damagedFilesReportDue_ = true;
    // Queued behind the message of the day the reply may have queued, which then goes first.
    platform::RunLoop::main().dispatchAsync(whileAlive(this, [this] { reportDamagedFiles(); }));
}

void BoardController::reportDamagedFiles() {
    if (!damagedFilesReportDue_ || damagedFilesReport_.empty() || alertIsUp_)
        return;
    auto alert = BlockAlertView::alertWithTitle("Damaged files", damagedFilesReport_);
    // It waits for its answer: leaving by itself would bring it back at the next free moment.
    alert->autoDismiss(false);
    std::weak_ptr<BoardController> weak = weak_from_this();
    alert->setCancelButtonWithTitle("Okay", [weak] {
        if (auto self = weak.lock()) {
            self->damagedFilesReport_.clear();
            self->setAlert(nullptr);
        }
    });
    presentAlert(alert);
}

void BoardController::presentAlert(const std::shared_ptr<BlockAlertView>& alert) {
    if (!alert)
        return;
    BlockAlertView::setHost(weak_from_this());
    if (alert_ && alert_ != alert) {
        // One board alert at a time: the earlier one leaves without an answer. A game question that
        // leaves so is cancelled (another question taking its place has cleared the mark first).
        const bool questionLeaves = dialogAlert_;
        auto earlier = alert_;
        alert_.reset();
        earlier->dismissWithClickedButtonIndex(-1, false);
        if (questionLeaves)
            questionGone(true);
    }
    dialogAlert_ = false;
    alert_ = alert;
    alert->show();
    alertIsUp_ = true;
}

void BoardController::showPrivacyPolicy() {
    auto alert = BlockAlertView::alertWideWithTitle(
        std::nullopt,
        "Velmora Pro Solitaire does not collect or store any personal information. It does store your "
        "preferences and the game state that is saved to your device. You can access our full privacy "
        "policy below.",
        GetCGImageNamed("banner_21.png"));
    std::weak_ptr<BoardController> weak = weak_from_this();
    alert->addButtonWithTitle("JQT Games Privacy Policy", [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // There is no web browser to hand the page to here; the request is logged.
        platform::logLine("board", "open the privacy policy page");
        self->setAlert(nullptr);
        self->showPrivacyPolicy();
    });
    alert->setCancelButtonWithTitle("OKAY", [weak] {
        if (auto self = weak.lock())
            self->setAlert(nullptr);
    });
    alert->autoDismiss(false);
    presentAlert(alert);
}

void BoardController::resetStats() {
    auto alert = BlockAlertView::alertWithTitle(
        "RESET STATS", "Are you absolutely sure you want to reset all your game statistics?");
    std::weak_ptr<BoardController> weak = weak_from_this();
    alert->setDestructiveButtonWithTitle("YES", [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->statTracker_)
            self->statTracker_->resetCurrentGanmeStats();
        self->setAlert(nullptr);
    });
    alert->setCancelButtonWithTitle("CANCEL", [weak] {
        if (auto self = weak.lock())
            self->setAlert(nullptr);
    });
    presentAlert(alert);
}

void BoardController::showDialogAlert(const std::string& header, const std::vector<int>& tags) {
    if (tags.empty())
        return;
    // Each question says what its answers count and cost, in the menu scene's words.
    const bool offersRestart = tags.size() > 2;
    const QuestionText text = questionText(tags);
    const std::string message = offersRestart ? text.newDealNote + " " + text.restartNote : text.message;
    auto alert = BlockAlertView::alertWithTitle(std::nullopt, message, GetCGImageNamed(header));
    // A dialog waits for its answer: leaving by itself would leave the pending start unanswered.
    alert->autoDismiss(false);
    std::weak_ptr<BoardController> weak = weak_from_this();
    for (int tag : tags) {
        DialogButton button = dialogButton(tag, offersRestart);
        alert->addButtonWithTitle(button.title, button.color, [weak, tag] {
            auto self = weak.lock();
            if (!self)
                return;
            self->setAlert(nullptr);
            self->messageBoxResponse(tag);
        });
    }
    // This question takes the place of any earlier one, which is not cancelled by it.
    dialogAlert_ = false;
    presentAlert(alert);
    dialogAlert_ = true;
}

void BoardController::closeDialogAlert() {
    if (!alert_ || !dialogAlert_)
        return;
    auto dialog = alert_;
    setAlert(nullptr);
    dialog->dismissWithClickedButtonIndex(-1, false);
}

void BoardController::showFailureAlert(const std::string& message) {
    platform::logLine("board", "%s", message.c_str());
    auto alert = BlockAlertView::alertWithTitle("Operation Failed",
                                                "The operation did not complete successfully: " + message);
    std::weak_ptr<BoardController> weak = weak_from_this();
    alert->setCancelButtonWithTitle("Dismiss", [weak] {
        if (auto self = weak.lock())
            self->setAlert(nullptr);
    });
    presentAlert(alert);
}

// ---- BlockAlertHost -------------------------------------------------------------------------------

std::shared_ptr<platform::View> BoardController::alertRootView() {
    return contentView_;
}

std::shared_ptr<platform::Layer> BoardController::alertTableLayer() {
    return getTableLayer();
}

platform::Rect BoardController::alertBoardFrame() {
    return contentView_ ? contentView_->frame() : platform::Rect{};
}

platform::Size BoardController::alertScreenSize() {
    if (contentView_)
        return contentView_->bounds().size;
    const auto& device = platform::DeviceProfile::current();
    return {double(device.screenWidth), double(device.screenHeight)};
}

bool BoardController::alertIsTablet() {
    return platform::DeviceProfile::current().isTablet();
}
