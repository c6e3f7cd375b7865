#include "board/MenuController.h"

#include "board/BoardController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Animation.h"
#include "table/Bit.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"

namespace {
constexpr int kRestartOrRedealTag = 5;
constexpr int kHintTag = 6;
constexpr int kUndoTag = 8;
constexpr int kAutoMoveTag = 19;
}  // namespace

void MenuController::respondToMenuBit(const std::shared_ptr<MenuBit>& bit) {
    respondToMenuBitFromMoves(bit, false);
}

void MenuController::respondToMenuBitFromMoves(const std::shared_ptr<MenuBit>& bit, bool) {
    if (!bit || !controller_)
        return;
    auto game = std::dynamic_pointer_cast<CardGame>(controller_->game());
    int tag = static_cast<int>(bit->tag());
    auto& audio = VUZAudioController::sharedInstance();
    if ((tag == kRestartOrRedealTag || tag == 84 || tag == 99) && !menuUp_ && !winSheetUp_ && game &&
        game->fromMenuClick(bit))
        return;
    if (tag >= 1000 && tag <= 2999) {
        audio.playTitle("Navigate");
        if (game)
            game->fromMenuClick(bit);
        return;
    }
    switch (tag) {
        case kHintTag:
            if (game)
                platform::RunLoop::main().nextTurn([game] { game->playerHint(); });
            break;
        case kAutoMoveTag:
            if (game && game->canAutoMove()) {
                audio.playTitle("Click 1");
                game->autoMove(true);
            }
            break;
        case kUndoTag:
            undo();
            break;
        case kRestartOrRedealTag:
            audio.playTitle("Click 1");
            controller_->messageBoxResponse(kRestartDealTag);
            break;
        default:
            break;
    }
}

void MenuController::undo() {
    auto game = controller_ ? std::dynamic_pointer_cast<CardGame>(controller_->game()) : nullptr;
    auto& audio = VUZAudioController::sharedInstance();
    if (!game || game->currentTurnNo() < 2 || undoing_) {
        audio.playTitle("Negative");
        return;
    }
    undoing_ = true;
    SuspendImplicitAnimations();
    controller_->dropEverything();
    game->setCurrentTurnNo(game->currentTurnNo() - 1);
    game->incrementRealNumberOfTurns();
    game->undoActionFinished();
    if (game->scoreType() == kScoreTypeCash)
        game->spendMoney(-10);
    else if (game->score() > 250)
        game->setScore(game->score() - 250);
    game->setDeckIsDead(false);
    if (auto turn = game->currentTurn())
        turn->undoScore(game->score());
    ResumeImplicitAnimations();
    undoing_ = false;
}

void MenuController::featureMenuBit(const std::shared_ptr<MenuBit>& bit) {
    if (!bit || bit->tag() == 11)
        return;
    auto pulse = platform::BasicAnimation::make("transform.scale");
    pulse->setFromValue(1.0);
    pulse->setToValue(1.2);
    pulse->setDuration(0.1);
    pulse->setAutoreverses(true);
    bit->addAnimation(*pulse, "toggle");
}
