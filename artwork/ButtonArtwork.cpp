/*
 * Turns a button's tag and state into a small description of its artwork, and draws such a
 * description into a frame. The description holds an id, up to two colours and the kind of amount
 * to show, but not the amount's text. That text is asked for at drawing time from the one
 * installed ButtonAmountSource, which is the only state kept here. A tag or state without artwork
 * gives nullopt, so a caller has to check the result of buttonArtworkFor before passing it to
 * drawButtonArtwork.
 */
#include "artwork/ButtonArtwork.h"

#include "artwork/StyleKitMenu.h"

namespace {

using Id = ButtonArtworkId;
using M = StyleKitMenu;

// For artwork whose drawing function takes neither colours nor an amount; drawButtonArtwork reads
// just the id for the cases made with this.
ButtonArtwork plain(Id id) {
    return {id, std::nullopt, std::nullopt, ButtonAmount::None};
}
// The colour ends up as c1 in drawButtonArtwork. The second stays empty, which suits the undo and
// auto cases, as they pass on c1 alone.
ButtonArtwork one(Id id, const platform::Color& c) {
    return {id, c, std::nullopt, ButtonAmount::None};
}
// The order matters: a becomes the first colour argument of the drawing function and b the second.
// For the hint button that is the bulb, then the filament.
ButtonArtwork two(Id id, const platform::Color& a, const platform::Color& b) {
    return {id, a, b, ButtonAmount::None};
}
// Records which amount is wanted, not its value, so a description made earlier does not go stale
// when the amount changes.
ButtonArtwork amount(Id id, ButtonAmount a) {
    return {id, std::nullopt, std::nullopt, a};
}

// Returned by reference so that setInstance replaces the very pointer that instance reads. As a
// static local it is created at first use and starts out null, so it does not depend on the order
// in which other globals are initialised.
std::shared_ptr<ButtonAmountSource>& installedSource() {
    static std::shared_ptr<ButtonAmountSource> source;
    return source;
}

}  // namespace

// The tag chooses the button and the state its look. Several tags ignore the state, and those that
// switch on it mostly give nullopt for a state they don't list: tag 8 with state 4 is the gray
// undo, with state 2 it is nothing. Each id returned here needs its case in drawButtonArtwork.
std::optional<ButtonArtwork> buttonArtworkFor(std::int64_t tag, std::int64_t state) {
    switch (tag) {
        case 1:
            return plain(Id::MainMenu);
        case 3:
            if (state == 0)
                return plain(Id::RulesMenu);
            if (state == 1)
                return plain(Id::AboutMenu);
            return std::nullopt;
        case 5:
            // States 1 and 3 are the green and red looks of one artwork; 7 and 8 are the same
            // colours for another, but with red first. State 6 takes no colours, and the gaps,
            // such as 2 or 4, have no artwork.
            switch (state) {
                case 1:
                    return two(Id::SolitaireRedealMenu, M::redealGreen(), M::bulbGFilement());
                case 3:
                    return two(Id::SolitaireRedealMenu, M::redealRed(), M::bulbRFilement());
                case 6:
                    return plain(Id::MenuShuffle);
                case 7:
                    return two(Id::SolitaireWinRedealMenu, M::redealRed(), M::bulbRFilement());
                case 8:
                    return two(Id::SolitaireWinRedealMenu, M::redealGreen(), M::bulbGFilement());
                default:
                    return std::nullopt;
            }
        case 6:
            switch (state) {
                case 1:
                    return two(Id::HintMenu, M::bulbGColor(), M::bulbGFilement());
                case 2:
                    return two(Id::HintMenu, M::bulbOColor(), M::bulbOFilement());
                case 3:
                    return two(Id::HintMenu, M::bulbRColor(), M::bulbRFilement());
                // Unlike the redeal and undo tags, this one has a look for every other state: a
                // dark bulb with a black filament. The hint button is therefore never without
                // artwork.
                default:
                    return two(Id::HintMenu, M::darkGray(), M::black());
            }
        case 7:
            if (state == 0)
                return plain(Id::ResumeMenu);
            if (state == 1)
                return plain(Id::PlayMenu);
            return std::nullopt;
        case 8:
            if (state == 1)
                return one(Id::UndoMenu, M::redealGreen());
            if (state == 4)
                return one(Id::UndoMenu, M::autoMoveGray());
            return std::nullopt;
        case 12:
            return plain(Id::CustomizeMenu);
        case 16:
            return plain(Id::OptionsMenu);
        case 19:
            // State 5 alone gives blue. Any other value, 0 and negative ones included, gives gray,
            // so this tag never returns nullopt.
            return one(Id::AutoMenu, state == 5 ? M::autoMoveBlue() : M::autoMoveGray());
        // The state picks between two different artworks here, not between two colours of one.
        case 20:
            if (state == 0)
                return plain(Id::MenuRestart);
            if (state == 1)
                return plain(Id::ResetChallenge);
            return std::nullopt;
        case 29:
            return plain(Id::IpScale);
        case 35:
            // The same colour pair as tag 5 in state 8, but under its own id, so a change to one
            // button's colours does not reach the other.
            return two(Id::SolitairePlayWin, M::redealGreen(), M::bulbGFilement());
        case 42:
            return plain(Id::StatsMenu);
        case 49:
            return plain(Id::JqtMenu);
        // States 0 to 3 map one to one to four separate ids, each with its own drawing function; 4
        // or -1 gives nullopt.
        case 52:
            switch (state) {
                case 0:
                    return plain(Id::ChallengeMenu0);
                case 1:
                    return plain(Id::ChallengeMenu1);
                case 2:
                    return plain(Id::ChallengeMenu2);
                case 3:
                    return plain(Id::ChallengeMenu3);
                default:
                    return std::nullopt;
            }
        case 57:
            return amount(Id::CallMenu, ButtonAmount::Call);
        case 58:
            return plain(Id::FoldMenu);
        case 59:
            return amount(Id::RaiseMenu, ButtonAmount::Raise);
        case 60:
            return plain(Id::CheckMenu);
        case 61:
        case 63:
        case 64:
            // Every all-in button shows the raise amount; there is no separate all-in amount.
            return amount(Id::AllInMenu, ButtonAmount::Raise);
        case 62:
            return plain(Id::BetMenu);
        case 65:
            return plain(Id::MenuRebuyIn);
        case 66:
            return plain(Id::AddPlayer);
        case 67:
            return plain(Id::RemovePlayer);
        case 69:
            return plain(Id::MenuPlay);
        case 72:
            return plain(Id::SlotMenu);
        case 73:
            return plain(Id::RedealMenu);
        case 75:
            return plain(Id::LeaveTable);
        case 76:
            return plain(Id::SelectMenu);
        case 77:
            return plain(Id::PowerupMenu);
        case 78:
            return plain(Id::MenuAlert);
        // The artworks of tags 84, 98 and 99 are designed on a 144 x 72 canvas, as the catalogue
        // lists them, not on the 192 x 88 of the main menu button.
        case 84:
            return plain(Id::WinRedealWinnable);
        case 98:
            return plain(Id::WinMenu);
        case 99:
            return plain(Id::WinRedeal);
        default:
            return std::nullopt;
    }
}

// Null until a source is installed, so callers must check it. The pointer carries no ownership: it
// is good only while the source stays installed or someone else holds a share, so fetch it for
// each use and do not store it.
ButtonAmountSource* ButtonAmountSource::instance() {
    return installedSource().get();
}

// Takes a share in the new source and drops the one in the previous source, which is destroyed
// here if this was its last owner. Passing null uninstalls the source, and buttons are then drawn
// without amounts.
void ButtonAmountSource::setInstance(std::shared_ptr<ButtonAmountSource> source) {
    installedSource() = std::move(source);
}

// Draws into whatever context is current, since none is passed in; the caller has to have one set,
// as renderArtwork does with its push. The artwork is fitted to the frame with its proportions
// kept. The result says whether the id had a drawing function.
bool drawButtonArtwork(const ButtonArtwork& a, const platform::Rect& frame) {
    const auto fit = StyleKitResizingBehavior::AspectFit;
    // A missing colour becomes clear so that c1 and c2 can be plain values. Only the cases for
    // artwork with colours read them, and for those buttonArtworkFor has filled in what they need.
    const platform::Color c1 = a.first.value_or(platform::Color::clear());
    const platform::Color c2 = a.second.value_or(platform::Color::clear());
    // Amounts are fetched now, so a redisplay shows the current one; no board controller or no
    // poker game leaves the amount out.
    std::optional<std::string> text;
    // For ButtonAmount::None neither branch runs, so the source is not asked anything for a button
    // without an amount.
    if (ButtonAmountSource* source = ButtonAmountSource::instance()) {
        if (a.amount == ButtonAmount::Call) {
            text = source->getCurrentCallMarker();
        } else if (a.amount == ButtonAmount::Raise) {
            text = source->getCurrentRaiseMarker();
        }
    }
    // The absence of an amount is kept as an empty optional and not turned into an empty string,
    // so the drawing function can tell "no amount" from a text such as "$2,500".
    const StyleKitText amountText = text ? StyleKitText(*text) : std::nullopt;
    // There is deliberately no way out through a default label: a compiler that warns about
    // unhandled enum values can then point at an id that was added without a case.
    switch (a.id) {
        case Id::MainMenu:
            M::drawMainMenuWithFrame(frame, fit);
            return true;
        case Id::RulesMenu:
            M::drawRulesMenuWithFrame(frame, fit);
            return true;
        // The colours arrive in the order two() stored them; tag 5 in state 3 brings redealRed as
        // c1 and bulbRFilement as c2.
        case Id::SolitaireRedealMenu:
            M::drawSolitaireRedealMenuWithFrame(frame, fit, c1, c2);
            return true;
        case Id::MenuShuffle:
            M::drawMenuShuffleWithFrame(frame, fit);
            return true;
        case Id::HintMenu:
            M::drawHintMenuWithFrame(frame, fit, c1, c2);
            return true;
        case Id::ResumeMenu:
            M::drawResumeMenuWithFrame(frame, fit);
            return true;
        case Id::PlayMenu:
            M::drawPlayMenuWithFrame(frame, fit);
            return true;
        case Id::UndoMenu:
            M::drawUndoMenuWithFrame(frame, fit, c1);
            return true;
        case Id::CustomizeMenu:
            M::drawCustomizeMenuWithFrame(frame, fit);
            return true;
        case Id::OptionsMenu:
            M::drawOptionsMenuWithFrame(frame, fit);
            return true;
        case Id::AutoMenu:
            M::drawAutoMenuWithFrame(frame, fit, c1);
            return true;
        case Id::MenuRestart:
            M::drawMenuRestartWithFrame(frame, fit);
            return true;
        case Id::StatsMenu:
            M::drawStatsMenuWithFrame(frame, fit);
            return true;
        case Id::JqtMenu:
            M::drawJqtMenuWithFrame(frame, fit);
            return true;
        case Id::ChallengeMenu0:
            M::drawChallengeMenu_0WithFrame(frame, fit);
            return true;
        case Id::ChallengeMenu1:
            M::drawChallengeMenu_1WithFrame(frame, fit);
            return true;
        case Id::ChallengeMenu2:
            M::drawChallengeMenu_2WithFrame(frame, fit);
            return true;
        case Id::ChallengeMenu3:
            M::drawChallengeMenu_3WithFrame(frame, fit);
            return true;
        case Id::CallMenu:
            M::drawCallMenuWithFrame(frame, fit, amountText);
            return true;
        case Id::FoldMenu:
            M::drawFoldMenuWithFrame(frame, fit);
            return true;
        case Id::RaiseMenu:
            M::drawRaiseMenuWithFrame(frame, fit, amountText);
            return true;
        case Id::CheckMenu:
            M::drawCheckMenuWithFrame(frame, fit);
            return true;
        // The text here is the raise amount, because the all-in descriptions are made with
        // ButtonAmount::Raise and were resolved to it above.
        case Id::AllInMenu:
            M::drawAllInMenuWithFrame(frame, fit, amountText);
            return true;
        case Id::BetMenu:
            M::drawBetMenuWithFrame(frame, fit);
            return true;
        case Id::MenuRebuyIn:
            M::drawMenuRebuyInWithFrame(frame, fit);
            return true;
        case Id::AddPlayer:
            M::drawAddPlayerWithFrame(frame, fit);
            return true;
        case Id::RemovePlayer:
            M::drawRemovePlayerWithFrame(frame, fit);
            return true;
        case Id::MenuPlay:
            M::drawMenuPlayWithFrame(frame, fit);
            return true;
        case Id::SlotMenu:
            M::drawSlotMenuWithFrame(frame, fit);
            return true;
        case Id::RedealMenu:
            M::drawRedealMenuWithFrame(frame, fit);
            return true;
        case Id::LeaveTable:
            M::drawLeaveTableWithFrame(frame, fit);
            return true;
        case Id::SelectMenu:
            M::drawSelectMenuWithFrame(frame, fit);
            return true;
        case Id::PowerupMenu:
            M::drawPowerupMenuWithFrame(frame, fit);
            return true;
        case Id::MenuAlert:
            M::drawMenuAlertWithFrame(frame, fit);
            return true;
        case Id::AboutMenu:
            M::drawAboutMenuWithFrame(frame, fit);
            return true;
        case Id::SolitaireWinRedealMenu:
            M::drawSolitaireWinRedealMenuWithFrame(frame, fit, c1, c2);
            return true;
        case Id::ResetChallenge:
            M::drawResetChallengeWithFrame(frame, fit);
            return true;
        case Id::IpScale:
            M::drawIp_scaleWithFrame(frame, fit);
            return true;
        case Id::SolitairePlayWin:
            M::drawSolitairePlayWinWithFrame(frame, fit, c1, c2);
            return true;
        case Id::WinRedealWinnable:
            M::drawWIN_redeal_winnableWithFrame(frame, fit);
            return true;
        case Id::WinMenu:
            M::drawWIN_menuWithFrame(frame, fit);
            return true;
        case Id::WinRedeal:
            M::drawWIN_redealWithFrame(frame, fit);
            return true;
    }
    // Reached only by an id value that matches no case, as every case returns true itself. Nothing
    // has been drawn then, so the caller can react to it.
    return false;
}
