#include "board/ScoreLayer.h"

#include <cstdio>

#include "artwork/StyleKitMenu.h"
#include "board/BoardController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/GraphicsContext.h"
#include "rules/SolitaireMinute.h"
#include "table/CardGame.h"
#include "table/Game.h"

namespace {
constexpr int kTimedLevelGame = 82;
constexpr auto kFit = StyleKitResizingBehavior::AspectFit;
}  // namespace

std::shared_ptr<ScoreCode> ScoreCode::scoreCodeInSuperLayer(
    const std::shared_ptr<platform::Layer>& superlayer, std::optional<std::string> text, platform::Rect rect,
    platform::Point position) {
    auto layer = std::make_shared<ScoreCode>();
    layer->setFrame(rect);
    layer->setPosition(position);
    layer->setContentsScale(platform::DeviceProfile::current().scale);
    layer->setTag(11);
    layer->str_ = std::move(text);
    layer->scoreColor_ = layer->movesColor_ = StyleKitMenu::white();
    if (superlayer)
        superlayer->addSublayer(layer);
    layer->setNeedsDisplay();
    return layer;
}

void ScoreCode::drawInContext(platform::GraphicsContext& context) {
    MenuBit::drawInContext(context);
    lastPanel_.clear();
    auto* controller = BoardController::instance();
    auto game = controller ? controller->game() : nullptr;
    int kind = game ? game->scoreType() : kScoreTypePoints;
    bool wide = platform::DeviceProfile::current().isTablet() || (controller && controller->isPortrait());
    context.save();
    platform::pushCurrentContext(&context);
    const platform::Rect frame = bounds();
    if (kind == kScoreTypePoints) {
        if (str_) {
            if (controller && controller->inChallengeGame()) {
                lastPanel_ = wide ? "challenge" : "challengePhone";
                StyleKitText moves = moves_ ? StyleKitText(*moves_) : std::nullopt;
                if (wide)
                    StyleKitMenu::drawChallengeMenuWithFrame(frame, kFit, scoreColor_, movesColor_, *str_,
                                                             moves);
                else
                    StyleKitMenu::drawChallengeMenuPhoneWithFrame(frame, kFit, scoreColor_, movesColor_,
                                                                  *str_, moves);
            } else if (controller && controller->iCurrentGameNumber() == kTimedLevelGame) {
                char level[32];
                std::snprintf(level, sizeof level, "level %d", LevelServices::get().onLevel());
                lastPanel_ = wide ? "minute" : "minutePhone";
                if (wide)
                    StyleKitMenu::drawScoreMenuMinuteWithFrame(frame, kFit, *str_, level);
                else
                    StyleKitMenu::drawScoreMenuMinutePhoneWithFrame(frame, kFit, *str_, level);
            } else {
                lastPanel_ = wide ? "score" : "scorePhone";
                if (wide)
                    StyleKitMenu::drawScoreMenuWithFrame(frame, kFit, *str_);
                else
                    StyleKitMenu::drawScoreMenuPhoneWithFrame(frame, kFit, *str_);
            }
        }
    } else {
        // Cash games and the poker tables show the user's money.
        std::string bank = BoardController::cashString(controller ? controller->getBigBank() : 0);
        lastPanel_ = wide ? "bank" : "bankPhone";
        if (wide)
            StyleKitMenu::drawBankMenuWithFrame(frame, kFit, bank);
        else
            StyleKitMenu::drawBankMenuPhoneWithFrame(frame, kFit, bank);
    }
    platform::popCurrentContext();
    context.restore();
}

std::shared_ptr<CountBadge> CountBadge::customBadgeWithString(const std::string& text) {
    auto badge = std::make_shared<CountBadge>();
    badge->setBounds({{0, 0}, {32, 32}});
    badge->setBadgeScaleFactor(1.0);
    badge->autoBadgeSizeWithString(text);
    return badge;
}

void CountBadge::drawInContext(platform::GraphicsContext& context) {
    CustomBadge::drawInContext(context);
    context.save();
    platform::pushCurrentContext(&context);
    StyleKitMenu::drawCardCountWithFrame(bounds(), kFit, text(), countWidthFor(text()));
    platform::popCurrentContext();
    context.restore();
}
