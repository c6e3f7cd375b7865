// Vector artwork of the table's buttons and banners: each artwork draws into the current graphics
// context (platform::currentContext), mapped from its design canvas into the caller's frame.
// Depends on platform/graphics only. Class functions only; the 13-colour palette is the one piece
// of state, made on first use. Main thread only. Texts are UTF-8; an absent text draws nothing.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// How a design canvas is fitted into a frame. Values other than these four act as Stretch.
enum class StyleKitResizingBehavior : int {
    AspectFit = 0,
    AspectFill = 1,
    Stretch = 2,
    Center = 3,
};

// The rectangle in which `rect` is shown inside `target` under the behaviour, centred in the target.
platform::Rect StyleKitResizedRect(StyleKitResizingBehavior behavior, const platform::Rect& rect,
                                   const platform::Rect& target);

// A text parameter of an artwork; nullopt is an absent text.
using StyleKitText = std::optional<std::string_view>;

class StyleKitMenu {
  public:
    StyleKitMenu() = delete;

    // --- Palette.
    static const platform::Color& bulbGColor();
    static const platform::Color& bulbGFilement();
    static const platform::Color& bulbRColor();
    static const platform::Color& bulbRFilement();
    static const platform::Color& bulbOColor();
    static const platform::Color& bulbOFilement();
    static const platform::Color& redealRed();
    static const platform::Color& redealGreen();
    static const platform::Color& autoMoveGray();
    static const platform::Color& autoMoveBlue();
    static const platform::Color& white();
    static const platform::Color& black();
    static const platform::Color& darkGray();

    // --- Resource pictures drawn by name. The default looks the name up in the application
    // bundle (decoded once per name); tests and tools may install their own, which also forgets
    // the decoded pictures. A null image leaves its place empty.
    using ImageProvider = std::function<platform::Image(std::string_view name)>;
    static void setImageProvider(ImageProvider provider);  // empty restores the default
    static platform::Image imageNamed(std::string_view name);

    // --- Artwork. Frame forms take the target frame and behaviour; short forms draw at design
    // size into (0, 0, W, H) with Stretch.
    using Rect = platform::Rect;
    using Behavior = StyleKitResizingBehavior;
    using Color = platform::Color;

    // Main menu and poker play (192 x 88).
    static void drawMainMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawMainMenu();
    static void drawMenuPlayWithFrame(const Rect& frame, Behavior resizing);
    static void drawMenuPlay();

    // Poker actions (call, raise, all in: 192 x 176; the others 192 x 88).
    static void drawCallMenuWithFrame(const Rect& frame, Behavior resizing, StyleKitText callNumber);
    static void drawCallMenuWithCallNumber(StyleKitText callNumber);
    static void drawRaiseMenuWithFrame(const Rect& frame, Behavior resizing, StyleKitText raiseNumber);
    static void drawRaiseMenuWithRaiseNumber(StyleKitText raiseNumber);
    static void drawAllInMenuWithFrame(const Rect& frame, Behavior resizing, StyleKitText allinNumber);
    static void drawAllInMenuWithAllinNumber(StyleKitText allinNumber);
    static void drawFoldMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawFoldMenu();
    static void drawRedealMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawRedealMenu();
    static void drawCheckMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawCheckMenu();
    static void drawBetMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawBetMenu();

    // Poker table (192 x 88).
    static void drawLeaveTableWithFrame(const Rect& frame, Behavior resizing);
    static void drawLeaveTable();
    static void drawAddPlayerWithFrame(const Rect& frame, Behavior resizing);
    static void drawAddPlayer();
    static void drawRemovePlayerWithFrame(const Rect& frame, Behavior resizing);
    static void drawRemovePlayer();

    // Table select (172 x 120) and power-ups (192 x 88).
    static void drawSelectMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawSelectMenu();
    static void drawPowerupMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawPowerupMenu();

    // Banners (480 x 56 and 400 x 56).
    static void drawGameBannerWithFrame(const Rect& frame, Behavior resizing, StyleKitText bannerText);
    static void drawGameBannerWithBannerText(StyleKitText bannerText);
    static void drawPotBannerWithFrame(const Rect& frame, Behavior resizing, StyleKitText potText);
    static void drawPotBannerWithPotText(StyleKitText potText);

    // Solitaire toolbar (192 x 88).
    static void drawMenuRestartWithFrame(const Rect& frame, Behavior resizing);
    static void drawMenuRestart();
    static void drawRulesMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawRulesMenu();
    static void drawHintMenuWithFrame(const Rect& frame, Behavior resizing, const Color& bulbYColor,
                                      const Color& bulbYFilement);
    static void drawHintMenuWithBulbYColorBulbYFilement(const Color& bulbYColor, const Color& bulbYFilement);
    static void drawSolitaireRedealMenuWithFrame(const Rect& frame, Behavior resizing,
                                                 const Color& redealColor, const Color& redealTwo);
    static void drawSolitaireRedealMenuWithRedealColorRedealTwo(const Color& redealColor,
                                                                const Color& redealTwo);
    static void drawAutoMenuWithFrame(const Rect& frame, Behavior resizing, const Color& autoMoveColor);
    static void drawAutoMenuWithAutoMoveColor(const Color& autoMoveColor);
    static void drawUndoMenuWithFrame(const Rect& frame, Behavior resizing, const Color& undoColor);
    static void drawUndoMenuWithUndoColor(const Color& undoColor);
    static void drawChallengeMenu_0WithFrame(const Rect& frame, Behavior resizing);
    static void drawChallengeMenu_0();
    static void drawChallengeMenu_1WithFrame(const Rect& frame, Behavior resizing);
    static void drawChallengeMenu_1();
    static void drawChallengeMenu_2WithFrame(const Rect& frame, Behavior resizing);
    static void drawChallengeMenu_2();
    static void drawChallengeMenu_3WithFrame(const Rect& frame, Behavior resizing);
    static void drawChallengeMenu_3();
    static void drawMenuShuffleWithFrame(const Rect& frame, Behavior resizing);
    static void drawMenuShuffle();

    // Poker redeal replacements and slot (192 x 88).
    static void drawMenuRebuyInWithFrame(const Rect& frame, Behavior resizing);
    static void drawMenuRebuyIn();
    static void drawMenuAlertWithFrame(const Rect& frame, Behavior resizing);
    static void drawMenuAlert();
    static void drawSlotMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawSlotMenu();

    // Side menu (192 x 88).
    static void drawResumeMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawResumeMenu();
    static void drawPlayMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawPlayMenu();
    static void drawJqtMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawJqtMenu();
    static void drawStatsMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawStatsMenu();
    static void drawOptionsMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawOptionsMenu();
    static void drawCustomizeMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawCustomizeMenu();

    // --- Panels and banners.
    using Image = platform::Image;

    // Score panels: tablet forms 424 x 88 (with the crown or suit emblem), phone forms 316 x 88.
    static void drawScoreMenuWithFrame(const Rect& frame, Behavior resizing, StyleKitText scoreText);
    static void drawScoreMenuWithScoreText(StyleKitText scoreText);
    static void drawScoreMenuMinuteWithFrame(const Rect& frame, Behavior resizing, StyleKitText scoreText,
                                             StyleKitText levelText);
    static void drawScoreMenuMinuteWithScoreTextLevelText(StyleKitText scoreText, StyleKitText levelText);
    static void drawChallengeMenuWithFrame(const Rect& frame, Behavior resizing,
                                           const Color& challengeTextColor, const Color& moveTextColor,
                                           StyleKitText challengeScore, StyleKitText challengeMoves);
    static void drawChallengeMenuWithChallengeTextColor(const Color& challengeTextColor,
                                                        const Color& moveTextColor,
                                                        StyleKitText challengeScore,
                                                        StyleKitText challengeMoves);
    static void drawBankMenuWithFrame(const Rect& frame, Behavior resizing, StyleKitText scoreText);
    static void drawBankMenuWithScoreText(StyleKitText scoreText);
    static void drawScoreMenuPhoneWithFrame(const Rect& frame, Behavior resizing, StyleKitText scoreText);
    static void drawScoreMenuPhoneWithScoreText(StyleKitText scoreText);
    static void drawScoreMenuMinutePhoneWithFrame(const Rect& frame, Behavior resizing,
                                                  StyleKitText scoreText, StyleKitText levelText);
    static void drawScoreMenuMinutePhoneWithScoreTextLevelText(StyleKitText scoreText,
                                                               StyleKitText levelText);
    static void drawChallengeMenuPhoneWithFrame(const Rect& frame, Behavior resizing,
                                                const Color& challengeTextColor, const Color& moveTextColor,
                                                StyleKitText challengeScore, StyleKitText challengeMoves);
    static void drawChallengeMenuPhoneWithChallengeTextColor(const Color& challengeTextColor,
                                                             const Color& moveTextColor,
                                                             StyleKitText challengeScore,
                                                             StyleKitText challengeMoves);
    static void drawBankMenuPhoneWithFrame(const Rect& frame, Behavior resizing, StyleKitText scoreText);
    static void drawBankMenuPhoneWithScoreText(StyleKitText scoreText);

    // Player cells (tablet 379 x 229, phone 190 x 142). Images are drawn at their own size; a null
    // image leaves its place empty. Opacities run from 0 to 1.
    struct PlayerCell {
        Color yellowMoneyColor;
        Image avatar;
        Image backboard;
        Image result;
        Image blinds;
        double blindsOpacity = 1;
        StyleKitText name;
        StyleKitText status;
        StyleKitText yellowMoney;
        StyleKitText resultsMoney;
        double resultsOpacity = 1;
        double boardOpacity = 1;
        double frameScale = 1;
    };
    static void drawPlayerCellWithFrame(const Rect& frame, Behavior resizing, const PlayerCell& cell);
    static void drawPlayerCellWithYellowMoneyColor(const PlayerCell& cell);
    static void drawPlayerCellPhoneWithFrame(const Rect& frame, Behavior resizing, const PlayerCell& cell);
    static void drawPlayerCellPhoneWithYellowMoneyColor(const PlayerCell& cell);

    // Speech bubble (225 x 104) and card-count badge (242 x 180; countWidth is the badge's width).
    static void drawSpeechbubbleWithFrame(const Rect& frame, Behavior resizing, StyleKitText bubbleText);
    static void drawSpeechbubbleWithBubbleText(StyleKitText bubbleText);
    static void drawCardCountWithFrame(const Rect& frame, Behavior resizing, StyleKitText countText,
                                       double countWidth);
    static void drawCardCountWithCountText(StyleKitText countText, double countWidth);

    // Reset challenge (260 x 112), about, scale and the winnable-deal panels (192 x 88).
    static void drawResetChallengeWithFrame(const Rect& frame, Behavior resizing);
    static void drawResetChallenge();
    static void drawAboutMenuWithFrame(const Rect& frame, Behavior resizing);
    static void drawAboutMenu();
    static void drawIp_scaleWithFrame(const Rect& frame, Behavior resizing);
    static void drawIp_scale();
    static void drawSolitaireWinRedealMenuWithFrame(const Rect& frame, Behavior resizing,
                                                    const Color& redealColor, const Color& redealTwo);
    static void drawSolitaireWinRedealMenuWithRedealColorRedealTwo(const Color& redealColor,
                                                                   const Color& redealTwo);
    static void drawSolitairePlayWinWithFrame(const Rect& frame, Behavior resizing, const Color& redealColor,
                                              const Color& redealTwo);
    static void drawSolitairePlayWinWithRedealColorRedealTwo(const Color& redealColor,
                                                             const Color& redealTwo);

    // Winner banner (632 x 500) and the win sheet's buttons (144 x 72).
    struct WinnerTexts {
        StyleKitText finalScore;
        StyleKitText time;
        StyleKitText moves;
        StyleKitText bestScore;
        StyleKitText bestTime;
        StyleKitText bestMoves;
        StyleKitText bestToday;
        StyleKitText bestEver;
    };
    static void drawWinnerBannerWithFrame(const Rect& frame, Behavior resizing, const WinnerTexts& texts);
    static void drawWinnerBannerWithWin_finalScore(const WinnerTexts& texts);
    static void drawWIN_redealWithFrame(const Rect& frame, Behavior resizing);
    static void drawWIN_redeal();
    static void drawWIN_menuWithFrame(const Rect& frame, Behavior resizing);
    static void drawWIN_menu();
    static void drawWIN_redeal_winnableWithFrame(const Rect& frame, Behavior resizing);
    static void drawWIN_redeal_winnable();
};
