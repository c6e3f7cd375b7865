// The dispatch of a tapped menu bit by its tag (every button of the table), the undo button, the
// double tap of the game rows and the pulse that draws the eye to a button.
#include <cmath>

#include "board/BoardController.h"
#include "board/ImagePicker.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/StatTracking.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Animation.h"
#include "table/Bit.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"

namespace {
bool& undoFlag() {
    static bool flag = false;
    return flag;
}

void play(const char* title) {
    VUZAudioController::sharedInstance().playTitle(title);
}
}  // namespace

bool MenuController::undoInProgress() {
    return undoFlag();
}

int MenuController::elapsedMilliseconds() {
    // Read from the run loop's clock, so tests step it like every other wait.
    static double origin = platform::RunLoop::main().now();
    double now = platform::RunLoop::main().now();
    if (now < origin)
        origin = now;  // the clock was reset (a new virtual clock)
    return static_cast<int>((now - origin) * 1000.0 + 1e-6);
}

void MenuController::pickImageAndEdit(bool cardBack, platform::Rect) {
    // The picked picture becomes the card back (editing) or the wallpaper (ImagePicker.cpp).
    editingPick_ = cardBack;
    if (controller_)
        PickCustomImage(*controller_, cardBack);
}

void MenuController::respondToMenuBitFromMoves(const std::shared_ptr<MenuBit>& bit, bool fromMoves) {
    if (!bit || !controller_)
        return;
    const int tag = static_cast<int>(bit->tag());
    if (rulesUp_ && tag != 4)
        return;
    if (newStatsUp_ && tag != 43)
        return;
    if (fromMoves && (tag == 1 || tag == 98 || tag == 6 || tag == 7 || tag == 8))
        return;
    auto game = std::dynamic_pointer_cast<CardGame>(controller_->game());
    BoardController& board = *controller_;
    // Every button but the slot machine's closes the slot machine first.
    if (tag != 72)
        board.closeStuff();
    switch (tag) {
        case 1:
        case 98:
            play("Click 1");
            currentChoice_ = board.iCurrentGameNumber();
            menuSceneShowMainMenu();
            if (tag == 98)
                dropWinSheet();
            return;
        case 3:
            play("Click 1");
            menuSceneShowRules(currentChoice_);
            return;
        case 4:
            play("Click 1");
            hideRules();
            return;
        case 5:
        case 84:
        case 99:
            redeal(bit, tag);
            return;
        case 6:
            if (game && bit->gameTag() != 4)
                platform::RunLoop::main().dispatchAsync([game] { game->playerHint(); });
            return;
        case 7:
            startGameChoice();
            return;
        case 8:
            undo();
            return;
        case 10:
            play("Click 1");
            toggleCustomPanel();
            board.resetBackgrounds();
            board.stopMovie();
            return;
        case 12:
        case 16:
            switchPanels(tag);
            return;
        case 13:
        case 14:
            play("Click 1");
            pickImageAndEdit(tag == 13, bit->frame());
            return;
        case 19:
            if (game && game->canAutoMove()) {
                play("Click 1");
                game->autoMove(true);
            }
            return;
        case 20:
            play("Click 1");
            board.askToRestart();
            return;
        case 22:
        case 23:
        case 28:
        case 32:
        case 37: {
            play("Click 2");
            toggleCustomPanel();
            const int style = tag == 22 ? 0 : tag == 23 ? 1 : tag == 28 ? 3 : tag == 32 ? 4 : 5;
            board.selectDeck(style);
            return;
        }
        case 24:
            play("Click 1");
            board.toggleMute();
            updateOptionItems();
            return;
        case 25:
            play("Click 1");
            board.toggleScore();
            updateOptionItems();
            return;
        case 27:
            play("Click 1");
            board.toggleHints();
            updateOptionItems();
            return;
        case 38:
            play("Click 1");
            board.toggleBadges();
            updateOptionItems();
            return;
        case 47:
            play("Click 1");
            board.setRightHanded(!board.rightHanded());
            updateOptionItems();
            return;
        case 29:
            play("Click 1");
            board.toggleScale();
            return;
        case 41:
            play("Click 2");
            if (game)
                game->fromMenuClick(bit);
            return;
        case 42:
            play("Click 1");
            showStats(currentChoice_);
            return;
        case 43:
            play("Click 1");
            hideStats();
            return;
        case 44:
        case 46:
        case 45:
        case 81:
        case 80:
        case 79: {
            play("Click 1");
            const int choice = tag == 44   ? 0
                               : tag == 46 ? 1
                               : tag == 45 ? 2
                               : tag == 81 ? 3
                               : tag == 80 ? 4
                                           : 5;
            board.setVideoChoice(choice);
            return;
        }
        case 52:
            if (board.loadedChallenges()) {
                play("Click 1");
                menuSceneShowDailyChallenges();
            } else {
                play("Negative");
            }
            return;
        default:
            break;
    }
    // The poker buttons (actions, seats, next hand, slot machine, leave table, buy-in choices).
    if (board.respondToPokerMenuBit(bit, tag))
        return;
    if (tag >= 100 && tag <= 999) {
        gameRow(tag);
        return;
    }
    if (tag >= 1000 && tag <= 2999) {
        play("Navigate");
        if (game)
            game->fromMenuClick(bit);
        return;
    }
}

void MenuController::redeal(const std::shared_ptr<MenuBit>& bit, int tag) {
    auto game = std::dynamic_pointer_cast<CardGame>(controller_->game());
    // The game may own the button (Gaps' shuffle, the redeal of a stock).
    if (!winSheetUp_ && !menuUp_ && game && game->fromMenuClick(bit))
        return;
    if (tag == 99 || tag == 84) {
        controller_->setWinnableGame(tag == 84);
        dropWinSheet();
    }
    play("Click 1");
    BoardController* board = controller_;
    platform::RunLoop::main().dispatchAsync([board] {
        if (BoardController::instance() == board)
            board->redealHand();
    });
    winSheetUp_ = false;
}

void MenuController::undo() {
    auto game = std::dynamic_pointer_cast<CardGame>(controller_->game());
    // A lost game is over: its cards have been thrown off the table, and the loss is counted.
    if (!game || game->currentTurnNo() < 2 || cardMoveAnimating() || undoFlag() || controller_->gameLost()) {
        play("Negative");
        return;
    }
    undoFlag() = true;
    play("Click 1");
    SuspendImplicitAnimations();
    controller_->dropEverything();
    // The table may refuse the step back (a card still flying); then nothing is undone or charged.
    if (!game->setCurrentTurnNo(game->currentTurnNo() - 1)) {
        ResumeImplicitAnimations();
        undoFlag() = false;
        return;
    }
    game->incrementRealNumberOfTurns();
    game->undoActionFinished();
    ResumeImplicitAnimations();
    // Undo costs 10 in a cash game, 250 points above 250 in a points game.
    if (game->scoreType() == kScoreTypeCash)
        game->spendMoney(-10);
    else if (game->score() > 250)
        game->setScore(game->score() - 250);
    game->setDeckIsDead(false);
    if (auto turn = game->currentTurn())
        turn->undoScore(game->score());
    if (auto* stats = controller_->statTracker())
        stats->setStat(StatTracking::kScore, game->score());
    undoFlag() = false;
    // The bar shows the board taken back as it now stands: the restore's own refresh came before
    // the game's undo hook and the dead-deck mark's clearing.
    controller_->updateCanPlay();
}

void MenuController::gameRow(int tag) {
    if (tag - 100 != currentChoice_) {
        play("Navigate");
        showSide(tag - 100);
    }
    const int now = elapsedMilliseconds();
    if (tag == lastChoice_ && now - lastPressTime_ <= 249)
        startGameChoice();
    lastPressTime_ = elapsedMilliseconds();
    lastChoice_ = tag;
}

void MenuController::featureMenuBit(const std::shared_ptr<MenuBit>& bit) {
    if (!bit || rulesUp_ || newStatsUp_ || bit->tag() == 11)
        return;
    auto pulse = platform::BasicAnimation::make("transform");
    pulse->setFromValue(bit->transform());
    pulse->setToValue(bit->transform().scaled(1.2, 1.2, 1.2));
    pulse->setDuration(0.1);
    pulse->setAutoreverses(true);
    pulse->setRepeatCount(1);
    bit->addAnimation(*pulse, "toggle");
}
