// Which artwork a table button shows for its tag and state (its gameTag), and drawing that choice
// into a frame. The amounts of the call, raise and all-in buttons come from the board controller
// through ButtonAmountSource, fetched at draw time; with none installed no amount is drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

enum class ButtonArtworkId {
    MainMenu,
    RulesMenu,
    AboutMenu,
    SolitaireRedealMenu,
    MenuShuffle,
    SolitaireWinRedealMenu,
    HintMenu,
    ResumeMenu,
    PlayMenu,
    UndoMenu,
    CustomizeMenu,
    OptionsMenu,
    AutoMenu,
    MenuRestart,
    ResetChallenge,
    IpScale,
    SolitairePlayWin,
    StatsMenu,
    JqtMenu,
    ChallengeMenu0,
    ChallengeMenu1,
    ChallengeMenu2,
    ChallengeMenu3,
    CallMenu,
    FoldMenu,
    RaiseMenu,
    CheckMenu,
    AllInMenu,
    BetMenu,
    MenuRebuyIn,
    AddPlayer,
    RemovePlayer,
    MenuPlay,
    SlotMenu,
    RedealMenu,
    LeaveTable,
    SelectMenu,
    PowerupMenu,
    MenuAlert,
    WinRedealWinnable,
    WinMenu,
    WinRedeal,
};

// The amount text an artwork shows, fetched from the board controller when drawn.
enum class ButtonAmount { None, Call, Raise };

struct ButtonArtwork {
    ButtonArtworkId id;
    // Colour arguments of the artwork, in order (none, one or two).
    std::optional<platform::Color> first;
    std::optional<platform::Color> second;
    ButtonAmount amount = ButtonAmount::None;
};

// The row for a tag and state; nullopt leaves the button blank.
std::optional<ButtonArtwork> buttonArtworkFor(std::int64_t tag, std::int64_t state);

// What the buttons need of the board controller: the current call and raise amounts as money
// texts. Nullopt when there is no current poker game. The board controller installs its own.
class ButtonAmountSource {
  public:
    virtual ~ButtonAmountSource() = default;
    virtual std::optional<std::string> getCurrentCallMarker() = 0;
    virtual std::optional<std::string> getCurrentRaiseMarker() = 0;

    // The installed source (the board controller's single instance); null when none is.
    static ButtonAmountSource* instance();
    static void setInstance(std::shared_ptr<ButtonAmountSource> source);
};

// Draws the artwork into the current context, fitted to `frame` with AspectFit. Answers false
// when the row names no artwork this library draws.
bool drawButtonArtwork(const ButtonArtwork& artwork, const platform::Rect& frame);
