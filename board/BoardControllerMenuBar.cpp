// The solitaire menu bar: built for each new table, laid out for the device and orientation,
// hidden and shown around the full-screen menus, and kept in step with the game's state.
#include <algorithm>
#include <cmath>

#include "artwork/MenuCode.h"
#include "artwork/PanelArtwork.h"
#include "artwork/StyleKitMenu.h"
#include "board/BarLayers.h"
#include "board/BoardController.h"
#include "board/ScoreLayer.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Preferences.h"
#include "platform/layers/Animation.h"
#include "rules/SolitaireMinute.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/Stack.h"
#include "table/VUZLayer.h"

namespace {
bool isTablet() {
    return platform::DeviceProfile::current().isTablet();
}

// Button states (the gameTag the artwork draws).
constexpr int kRedealGreen = 1, kRedealRed = 3, kRedealShuffle = 6, kRedealWinnableRed = 7,
              kRedealWinnableGreen = 8;
constexpr int kUndoGreen = 1, kUndoGrey = 4;
constexpr int kAutoMoveBlue = 5, kAutoMoveGrey = 4;

// A null button is ignored and a button already in the wanted state is left alone, so the callers
// can pass a state on each refresh without forcing a redraw. With redraw false the tag is stored
// but the layer is not marked for drawing.
void setState(const std::shared_ptr<MenuCode>& button, int state, bool redraw = true) {
    if (!button || button->gameTag() == state)
        return;
    button->setGameTag(state);
    if (redraw)
        button->setNeedsDisplay();
}
}  // namespace

// Maps a place on the 1024-unit design width to an x in the table layer. A tablet scales by the
// table's own width. A phone scales by the content view's width less the game's side insets, then
// shifts the result from view to table coordinates, which takes the table as centred in the view.
double BoardController::menuBarX(double designX) const {
    auto table = getTableLayer();
    double tableWidth = table ? table->bounds().size.width : 0;
    if (isTablet()) {
        // The scale passes through float before the multiplication. A table 768 wide gives 0.75,
        // so design place 512 becomes 384.
        float s = static_cast<float>(tableWidth / 1024);
        return std::round(static_cast<double>(s) * designX);
    }
    double viewWidth = contentView_ ? contentView_->bounds().size.width : 0;
    double inset = contentView_ ? contentView_->gameInsetForClass(sCurrentGameName()) : 0;
    double s = (viewWidth - 2 * inset) / 1024;
    // For a view 844 wide, an inset of 50 and a table 744 wide, s is 744 / 1024, and design place
    // 512 gives 50 + 372 - 50 = 372, the middle of the table. Half the width difference can be a
    // fraction, which trunc drops towards zero.
    return std::trunc(inset + std::round(s * designX) - (viewWidth - tableWidth) / 2);
}

// Builds the set of layers that fits the orientation and device and keeps them in bar_. A layer
// that a layout does not use stays null there, so code that works on a single button has to test
// it first. Without a table or a content view nothing is built, and a bar that already stands is
// left as it is.
void BoardController::addMenuBar() {
    auto table = getTableLayer();
    if (!table || !contentView_)
        return;
    // removeMenuBar finds the old layers through bar_, so it has to run before the assignments
    // below replace those handles. Otherwise the old buttons would stay on the table with nothing
    // left to remove them by.
    removeMenuBar();
    const bool tablet = isTablet();
    const double viewWidth = contentView_->bounds().size.width;
    const double tableWidth = table->bounds().size.width;
    const double inset = tablet ? 0 : contentView_->gameInsetForClass(sCurrentGameName());
    const double boardInset = contentView_->gameBoardInset().width;
    const double barWidth = tablet ? tableWidth : viewWidth - 2 * inset;
    auto X = [this](double design) { return menuBarX(design); };
    // The state is set before the layer is marked for drawing, so the first picture already shows
    // it.
    auto button = [&](int tag, double w, double h, double x, double y, int state) {
        auto b = MenuCode::menuCodeInSuperLayer(table, tag, {{0, 0}, {w, h}}, {x, y});
        b->setGameTag(state);
        b->setNeedsDisplay();
        return b;
    };

    if (!isPortrait_) {
        // B is the edge the landscape bar is measured from and m shifts the row against it. The
        // row comes out at B - 22 on a tablet, at B - 28 on a phone with the bar at the bottom,
        // and at -22, above the board's top edge, on a phone with the bar at the top.
        double B = BoardHeight();
        double m = 22;
        if (!tablet) {
            if (menuAtTop_)
                B = 0;
            else
                m = 16;
        }
        bar_.menuBanner = MenuBit::menuBitInSuperlayer(
            table, "ip_back.png", 11, {{0, 0}, {barWidth + 2 * boardInset, 50}}, {X(512), B - 24});
        const double rowY = B - 44 + m;
        // On a phone the design places squeeze menu, redeal and restart closer than their words
        // are wide ("redealrestart"): they keep at least a word's width (72 points) apart.
        constexpr double kPhoneWordPitch = 72;
        // A game with no side inset puts the design's menu place half off a phone's screen (its
        // first card cut at the edge): the button then stands whole at the screen's left edge.
        const double screenLeft = -(viewWidth - tableWidth) / 2;
        const double menuX = tablet ? X(50) : std::max(X(50), screenLeft + 44);
        const double redealX = tablet ? X(170) : std::max(X(170), menuX + kPhoneWordPitch);
        // Each minimum builds on the place before it, so a menu button pushed to the right takes
        // redeal and restart along. With menu at 36, redeal's design place at 124 and restart's at
        // 182, redeal stays at 124 because 36 + 72 is less, but restart moves to 124 + 72 = 196.
        const double restartX = tablet ? X(250) : std::max(X(250), redealX + kPhoneWordPitch);
        if (tablet) {
            float s = static_cast<float>(tableWidth / 1024);
            bar_.scoreLabel =
                ScoreCode::scoreCodeInSuperLayer(table, "0", {{0, 0}, {s * 200.0, 44}}, {X(440), rowY});
        } else {
            // On a phone the score fills what is left between restart and design place 685, less
            // the width of one 88-point button. With restart at 196 and the right place at 498,
            // the label is 302 - 88 = 214 wide and stands at 347.
            double left = restartX, right = X(685);
            bar_.scoreLabel = ScoreCode::scoreCodeInSuperLayer(
                table, "0", {{0, 0}, {(right - left) - 88, 44}}, {(left + right) / 2, rowY});
        }
        bar_.mainMenu = button(1, 88, 44, menuX, rowY, 0);
        bar_.canIRestart = button(20, 88, 44, restartX, rowY, 0);
        if (tablet) {
            // Of the layouts here, only the tablet's landscape bar has the challenge icon. It
            // stays hidden until the challenges are loaded.
            bar_.challengeIcon = button(52, 88, 44, X(600), rowY, 0);
            bar_.challengeIcon->setHidden(!loadedChallenges_);
        }
        // The integer sum halved, as the layout always placed it.
        double resetX = static_cast<double>(static_cast<long>(redealX + restartX) / 2);
        // This button stands midway between redeal and restart, since it is shown in their stead
        // during a challenge game. With those at 124 and 197 the sum 321 is halved as an integer,
        // giving 160. updateChallengeBadge makes the exchange, so the button starts hidden.
        bar_.resetChallenge =
            tablet ? button(20, 130, 56, resetX, B - 48 + m, 1) : button(20, 97.5, 42, resetX, B - 48 + m, 1);
        bar_.resetChallenge->setHidden(true);
        bar_.canIRedeal = button(5, 88, 44, redealX, rowY, kRedealRed);
        bar_.canIUndo = button(8, 88, 44, X(884), rowY, kUndoGrey);
        bar_.canIplay = button(6, 88, 44, X(984), rowY, 1);
        bar_.canAutoMove = button(19, 88, 44, X(784), rowY, kAutoMoveGrey);
        // Both the tag and the place of this button depend on the device, and the portrait layout
        // has no such button at all.
        bar_.newsRules = tablet ? button(3, 88, 44, X(685), rowY, 0) : button(29, 88, 44, X(660), rowY, 0);
    } else {
        // In portrait the buttons are larger on a tablet, and f lifts the row off the bottom edge:
        // rowY becomes B - 42 on a tablet and B - 38 on a phone.
        const double w = tablet ? 128 : 88, h = tablet ? 64 : 44, f = tablet ? -10 : -16;
        const double B = BoardHeight();
        const double W = viewWidth;
        // The top bar's strip, centred half a button above the board; the score lies inside it.
        constexpr double kTopBarHeight = 48;
        bar_.menuBanner = MenuBit::menuBitInSuperlayer(
            table, "ip_back.png", 11, {{0, 0}, {barWidth + 2 * boardInset, 96}}, {X(512), B - h / 2});
        bar_.menuBannerTop = MenuBit::menuBitInSuperlayer(
            table, "ip_back_top.png", 11, {{0, 0}, {barWidth, kTopBarHeight}}, {X(512), -h / 2});
        // The height is the smaller of the button's and the strip's, 48 on a tablet and 44 on a
        // phone, so the text area never grows taller than the strip behind it.
        bar_.scoreLabel = ScoreCode::scoreCodeInSuperLayer(
            table, "0", {{0, 0}, {W, std::min(h, kTopBarHeight)}}, {W / 2, -h / 2});
        const double rowY = B - h / 2 + f;
        // The shares of the width count from half a button inside each edge, so the row mirrors
        // about the menu button in the middle. On a phone 390 wide, redeal and auto-move land near
        // 63.5 and 125.9, hint and undo near 326.5 and 264.1.
        const double near = static_cast<double>(0.05f), far = static_cast<double>(0.21f);
        bar_.mainMenu = button(1, w, h, W / 2, rowY, 0);
        bar_.canIRedeal = button(5, w, h, w / 2 + near * W, rowY, kRedealRed);
        bar_.canAutoMove = button(19, w, h, w / 2 + far * W, rowY, kAutoMoveGrey);
        bar_.canIplay = button(6, w, h, W - w / 2 - near * W, rowY, 1);
        bar_.canIUndo = button(8, w, h, W - w / 2 - far * W, rowY, kUndoGrey);
        // This takes the same place as the redeal button. That works because updateChallengeBadge
        // shows one of the two and hides the other.
        bar_.resetChallenge = button(20, 130, 56, w / 2 + near * W, rowY, 0);
        bar_.resetChallenge->setHidden(true);
    }
    setHidden(bar_.scoreLabel, scoreDisabled_);
    setHidden(bar_.canIplay, hintsDisabled_);
    setHidden(bar_.canAutoMove, autoplayDisabled_);
    // The layers are new and carry only their starting values, so the move count and the button
    // states have to be put into them again from the controller and the game.
    refreshMoves();
    updateCanPlay();
}

// The layers are hidden but stay in bar_ and on the table, so unHideMenuBar can bring the same bar
// back without building it anew.
void BoardController::hideMenuBar() {
    for (const std::shared_ptr<platform::Layer>& layer :
         std::initializer_list<std::shared_ptr<platform::Layer>>{
             bar_.menuBanner, bar_.menuBannerTop, bar_.scoreLabel, bar_.mainMenu, bar_.canIRestart,
             bar_.challengeIcon, bar_.resetChallenge, bar_.canIRedeal, bar_.canIUndo, bar_.canIplay,
             bar_.canAutoMove, bar_.newsRules})
        setHidden(layer, true);
}

// Not everything comes back: the challenge icon, score, hint and auto-move follow their flags, and
// the reset button starts hidden. updateCanPlay has to come last because it hides layers again
// where the game calls for it, such as undo in a finished game or redeal in a challenge. Run
// earlier, its work would be overwritten by the lines above.
void BoardController::unHideMenuBar() {
    for (const std::shared_ptr<platform::Layer>& layer :
         std::initializer_list<std::shared_ptr<platform::Layer>>{
             bar_.menuBanner, bar_.menuBannerTop, bar_.mainMenu, bar_.canIRestart, bar_.canIRedeal,
             bar_.canIUndo, bar_.newsRules})
        setHidden(layer, false);
    setHidden(bar_.challengeIcon, !loadedChallenges_);
    setHidden(bar_.scoreLabel, scoreDisabled_);
    setHidden(bar_.canIplay, hintsDisabled_);
    setHidden(bar_.canAutoMove, autoplayDisabled_);
    setHidden(bar_.resetChallenge, true);
    updateCanPlay();
}

// The layers are detached first and the handles cleared afterwards, so later calls find an empty
// bar. With no bar standing the call changes nothing.
void BoardController::removeMenuBar() {
    for (const std::shared_ptr<platform::Layer>& layer :
         std::initializer_list<std::shared_ptr<platform::Layer>>{
             bar_.menuBanner, bar_.menuBannerTop, bar_.scoreLabel, bar_.mainMenu, bar_.canIRestart,
             bar_.challengeIcon, bar_.resetChallenge, bar_.canIRedeal, bar_.canIUndo, bar_.canIplay,
             bar_.canAutoMove, bar_.newsRules})
        if (layer)
            layer->removeFromSuperlayer();
    bar_ = MenuBarLayers{};
}

void BoardController::menuBarNeedsDisplay() {
    for (const std::shared_ptr<platform::Layer>& layer :
         std::initializer_list<std::shared_ptr<platform::Layer>>{
             bar_.scoreLabel, bar_.mainMenu, bar_.canIRestart, bar_.challengeIcon, bar_.resetChallenge,
             bar_.canIRedeal, bar_.canIUndo, bar_.canIplay, bar_.canAutoMove, bar_.newsRules})
        if (layer)
            layer->setNeedsDisplay();
}

// Works from the general to the special: the move search sets the bulb and canIMove_, the turn
// number sets undo and redeal, and then poker games, SolitaireMinute and finished games override
// what was set. The overrides have to stay below the general rules. When the game is not a
// CardGame nothing is touched.
void BoardController::updateCanPlay() {
    auto g = std::dynamic_pointer_cast<CardGame>(game());
    if (!g)
        return;
    int result = kNoMove;
    // The stored result is used only when the flag asks for it and a search has been stored, a
    // negative code meaning that there is none. Otherwise the game searches its board, and the
    // answer is kept for the next call.
    if (barShowsLastSearch_ && lastMoveCode_ >= 0) {
        result = lastMoveCode_;
    } else {
        g->isThereAMove(&result);
        lastMoveCode_ = result;
    }
    canIMove_ = true;
    // addMenuBar makes this button in both layouts, so a null here means that no bar stands and
    // there is nothing further to update.
    if (!bar_.canIplay)
        return;
    // Hint bulb: orange for a weak move, green for a real one, red (and no move) otherwise.
    if (result == 2) {
        setState(bar_.canIplay, 2);
    } else if (result == 1) {
        setState(bar_.canIplay, 1);
    } else {
        setState(bar_.canIplay, 3);
        canIMove_ = false;
    }
    const bool early = g->currentTurnNo() < 2;
    // Turn 1 of a game gives the green state 1, or 8 when winnableGame_ is set. From turn 2 on the
    // answers are 3 and 7.
    auto turnRedealState = [&] {
        if (early)
            return winnableGame_ ? kRedealWinnableGreen : kRedealGreen;
        return winnableGame_ ? kRedealWinnableRed : kRedealRed;
    };
    setState(bar_.canIUndo, early ? kUndoGrey : kUndoGreen);
    setHidden(bar_.canIRestart, early);
    if (bar_.canIRedeal && bar_.canIRedeal->gameTag() != turnRedealState()) {
        setState(bar_.canIRedeal, turnRedealState());
        if (bar_.canIUndo)
            bar_.canIUndo->setNeedsDisplay();
    }
    if (bar_.canAutoMove) {
        // A button that is not offered is made invisible through its opacity here, apart from the
        // hidden flag that addMenuBar and unHideMenuBar set. An offered button is blue while the
        // game has a card to move by itself and grey while it has none.
        if (!g->gameCanAutoMove() || autoplayDisabled_) {
            bar_.canAutoMove->setOpacity(0);
        } else {
            setState(bar_.canAutoMove, g->canAutoMove() ? kAutoMoveBlue : kAutoMoveGrey);
            bar_.canAutoMove->setOpacity(1);
        }
    }
    const std::string& cls = g->className();
    bool shuffles = (cls == "Gaps" || cls == "Montana" || cls == "LaBelleLucie") && g->canStillRedeal();
    // The shuffle state replaces the turn state chosen above and so has to come after it. Once
    // such a game can no longer redeal, the turn state shows again.
    setState(bar_.canIRedeal, shuffles ? kRedealShuffle : turnRedealState());
    if (g->isPokerGame())
        setHidden(bar_.canIplay, true);
    if (std::dynamic_pointer_cast<SolitaireMinute>(g)) {
        // Both the flag and the opacity are set, because unHideMenuBar clears the hidden flag and
        // the auto-move step above can raise the opacity back to 1.
        for (auto* b : {&bar_.canIplay, &bar_.canAutoMove, &bar_.canIRestart})
            if (*b) {
                (*b)->setHidden(true);
                (*b)->setOpacity(0);
            }
    }
    // A lost game signals no further move, whatever a search of its thrown board finds.
    if (gameLost_)
        canIMove_ = false;
    // A finished game, won or lost, has nothing to take back.
    if (g->winner() || gameLost_) {
        // Nothing in this method raises the undo button's opacity again. The next table gets a new
        // button from addMenuBar.
        for (auto* b : {&bar_.canIUndo, &bar_.canAutoMove})
            if (*b) {
                (*b)->setHidden(true);
                (*b)->setOpacity(0);
            }
    }
    updateChallengeBadge();
}

// Counts the daily challenges whose three goals are all met and uses the count, 0 to 3, as the
// icon's state. If challenges 0 and 2 have all their keys set but daily_1_2 is false, the state is
// 2. The button exchange below the count runs on phones too.
void BoardController::updateChallengeBadge() {
    if (isTablet() && bar_.challengeIcon) {
        auto& p = prefs();
        int done = 0;
        for (int i = 0; i < 3; ++i) {
            bool all = true;
            for (int goal = 0; goal < 3; ++goal)
                all = all && p.boolForKey("daily_" + std::to_string(i) + "_" + std::to_string(goal));
            done += all ? 1 : 0;
        }
        setState(bar_.challengeIcon, done);
    }
    setHidden(bar_.resetChallenge, !inChallengeGame_);
    setHidden(bar_.canIRedeal, inChallengeGame_);
    // A won game offers a new deal (redeal), never a restart that would count it as a loss; a timed
    // game offers none at all.
    const auto g = game();
    const auto cards = std::dynamic_pointer_cast<CardGame>(g);
    // The null tests let this run with no game on the table. Then only the challenge flag can hide
    // the button.
    setHidden(bar_.canIRestart, inChallengeGame_ || (g && g->winner()) || (cards && cards->isTimed()));
}

namespace {
void transition(const std::shared_ptr<platform::Layer>& layer, bool hide, const std::string& type,
                const std::string& subtype) {
    if (!layer)
        return;
    // Our layers have no transitions: a cross-fade of the same length and pacing stands in.
    auto fade = platform::BasicAnimation::make("opacity");
    fade->setFromValue(hide ? 1.0 : 0.0);
    fade->setToValue(hide ? 0.0 : 1.0);
    fade->setDuration(0.5);
    fade->setTimingFunction(platform::TimingFunction::EaseInEaseOut);
    // The fade leaves the layer's own opacity untouched, and once it is removed that value applies
    // again. What lasts is the hidden flag set below.
    fade->setRemovedOnCompletion(true);
    // The type and subtype have no effect on the fade. They only serve as a name for a layer that
    // has none yet.
    layer->setName(layer->name().empty() ? type + "/" + subtype : layer->name());
    layer->setHidden(hide);
    layer->addAnimation(*fade, hide ? "hideTable" : "showWin");
}
}  // namespace

void BoardController::makeHide(const std::shared_ptr<platform::Layer>& layer, const std::string& type,
                               const std::string& subtype) {
    transition(layer, true, type, subtype);
}

void BoardController::makeShow(const std::shared_ptr<platform::Layer>& layer, const std::string& type,
                               const std::string& subtype) {
    transition(layer, false, type, subtype);
}

// Score text and colours of the score layer (a challenge shows its moves against the targets).
void BoardController::updateGameScore() {
    if (!game())
        return;
    getHighScoreText();
    // The colours start out empty and are filled only in a challenge, so in an ordinary game
    // showScore leaves the label's colours alone.
    shownScore_ = ShownScore{currentScore_, std::nullopt, std::nullopt};
    if (inChallengeGame_) {
        const auto& slot = challenges_[static_cast<size_t>(challengeIndex_ & 3)];
        shownScore_.scoreColor = challengeScoreColor(game()->score(), slot.gameScore);
        shownScore_.movesColor = challengeMovesColor(challengeMoves_, slot.gameMoves);
    }
    showScore();
}

// The text and colours are read from shownScore_, which the controller keeps, so a newly built
// label can be filled by this call without working out the score again. A colour that is not set
// is skipped and the label keeps the one it had.
void BoardController::showScore() {
    if (!bar_.scoreLabel)
        return;
    bar_.scoreLabel->setScore(shownScore_.text);
    if (shownScore_.scoreColor)
        bar_.scoreLabel->setScoreColor(*shownScore_.scoreColor);
    if (shownScore_.movesColor)
        bar_.scoreLabel->setMovesColor(*shownScore_.movesColor);
    bar_.scoreLabel->setNeedsDisplay();
}

void BoardController::refreshMoves() {
    if (bar_.scoreLabel) {
        bar_.scoreLabel->setMoves(std::to_string(challengeMoves_));
        bar_.scoreLabel->setNeedsDisplay();
    }
}

std::shared_ptr<CustomBadge> BoardController::makeBadge(const std::string& text) {
    return CountBadge::customBadgeWithString(text);
}
