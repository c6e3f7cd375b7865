/*
 * Draws the board's score panel and the card count badge as layers. ScoreCode holds its text and
 * colours but asks the board controller for the rest on each draw, so the panel follows the game,
 * orientation and device of that moment. The choice of panel is left to scorePanelFor; the code
 * here gathers its input and calls the matching StyleKitMenu function. Both layers let their base
 * class draw first, then make the context current around the StyleKitMenu call and undo that in
 * reverse order.
 */
#include "board/ScoreLayer.h"

#include <cstdio>

#include "artwork/PanelArtwork.h"
#include "artwork/StyleKitMenu.h"
#include "board/BoardController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/GraphicsContext.h"
#include "rules/SolitaireMinute.h"
#include "table/CardGame.h"
#include "table/Game.h"

namespace {
constexpr auto kFit = StyleKitResizingBehavior::AspectFit;
}  // namespace

// A null superlayer is allowed: the layer comes back unattached and the caller has to add it. The
// position is set after the frame, so the one passed in has the last word over the origin of
// `rect`.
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
    // Cleared first, so a draw that ends without a panel leaves the name empty rather than that of
    // the previous draw.
    lastPanel_.clear();
    auto* controller = BoardController::instance();
    auto game = controller ? controller->game() : nullptr;
    // Which panel: the artwork's rule, given what the board knows.
    ScorePanelState state;
    // Any score type other than points counts as money; with no controller or no game the type is
    // the points one.
    state.scoreType = game && game->scoreType() != kScoreTypePoints ? '$' : 's';
    state.pad = platform::DeviceProfile::current().isTablet();
    state.portrait = controller && controller->isPortrait();
    // The score, minute and challenge cases below dereference str_ unchecked, so they rely on
    // scorePanelFor choosing them only when this is true.
    state.hasScoreText = str_.has_value();
    state.challenge = controller && controller->inChallengeGame();
    state.gameNumber = controller ? controller->iCurrentGameNumber() : 0;
    const ScorePanel panel = scorePanelFor(state);
    // Leaves before the context is saved and pushed, so there is nothing to undo on this path.
    if (panel == ScorePanel::None)
        return;
    context.save();
    platform::pushCurrentContext(&context);
    const platform::Rect frame = bounds();
    // Without a moves text the challenge panels are handed an empty optional instead of a string.
    const StyleKitText moves = moves_ ? StyleKitText(*moves_) : std::nullopt;
    char level[32];
    // The level is looked up for the two minute panels only; the others get "level 0", which they
    // never draw. The longest int makes 17 characters, well within the buffer.
    std::snprintf(level, sizeof level, "level %d",
                  panel == ScorePanel::ScoreMinute || panel == ScorePanel::ScoreMinutePhone
                      ? LevelServices::get().onLevel()
                      : 0);
    // Cash games and the poker tables show the user's money.
    const std::string bank = BoardController::cashString(controller ? controller->getBigBank() : 0);
    // Each case notes its panel's name in lastPanel_ before drawing. A new panel needs its own
    // case here, or the draw shows nothing and the name stays empty.
    switch (panel) {
        case ScorePanel::Challenge:
            lastPanel_ = "challenge";
            StyleKitMenu::drawChallengeMenuWithFrame(frame, kFit, scoreColor_, movesColor_, *str_, moves);
            break;
        case ScorePanel::ChallengePhone:
            lastPanel_ = "challengePhone";
            StyleKitMenu::drawChallengeMenuPhoneWithFrame(frame, kFit, scoreColor_, movesColor_, *str_,
                                                          moves);
            break;
        case ScorePanel::ScoreMinute:
            lastPanel_ = "minute";
            StyleKitMenu::drawScoreMenuMinuteWithFrame(frame, kFit, *str_, level);
            break;
        case ScorePanel::ScoreMinutePhone:
            lastPanel_ = "minutePhone";
            StyleKitMenu::drawScoreMenuMinutePhoneWithFrame(frame, kFit, *str_, level);
            break;
        case ScorePanel::Score:
            lastPanel_ = "score";
            StyleKitMenu::drawScoreMenuWithFrame(frame, kFit, *str_);
            break;
        case ScorePanel::ScorePhone:
            lastPanel_ = "scorePhone";
            StyleKitMenu::drawScoreMenuPhoneWithFrame(frame, kFit, *str_);
            break;
        case ScorePanel::Bank:
            lastPanel_ = "bank";
            StyleKitMenu::drawBankMenuWithFrame(frame, kFit, bank);
            break;
        case ScorePanel::BankPhone:
            lastPanel_ = "bankPhone";
            StyleKitMenu::drawBankMenuPhoneWithFrame(frame, kFit, bank);
            break;
        case ScorePanel::None:
            break;
    }
    // Undoes the push before the save, the reverse of the order above; a return added inside the
    // switch would skip both.
    platform::popCurrentContext();
    context.restore();
}

// The bounds and the scale factor are in place before autoBadgeSizeWithString receives the text,
// so the sizing runs last.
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
    // Drawn after the base badge and so over it. The width comes from the same text that is drawn,
    // so the two cannot disagree when the count changes.
    StyleKitMenu::drawCardCountWithFrame(bounds(), kFit, text(), cardCountWidthFor(text()));
    platform::popCurrentContext();
    context.restore();
}
