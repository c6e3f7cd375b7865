// MenuScene: the menus' state machine and the touch dispatch of every panel (main menu, options,
// customise, confirmation dialog, daily challenges, game dialogs, rules page, win screens),
// written against MenuEngine (director, GL view, loaded panels), MenuTable (the board side) and
// BestScores (the backend). Panels are loaded on first use and kept, except the win layer and
// the game dialog. Delayed sounds go through the main run loop. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "menus/MenuInterfaces.h"

namespace menus {

// Button tags the table side and the panels agree on.
inline constexpr int kTagMainMenu = 1;
inline constexpr int kTagRules = 3;
inline constexpr int kTagPlay = 7;
inline constexpr int kTagPlayWinnable = 9;
inline constexpr int kTagCustomize = 12;
inline constexpr int kTagCustomBack = 13;
inline constexpr int kTagClassicBack = 15;
inline constexpr int kTagOptions = 16;
inline constexpr int kTagResetMoney = 17;
inline constexpr int kTagCleanBack = 18;
inline constexpr int kTagAntique = 22;
inline constexpr int kTagLargePrint = 28;
inline constexpr int kTagResetStats = 36;
inline constexpr int kTagChallenges = 52;
inline constexpr int kTagRestart = 100046;
inline constexpr int kTagCancel = 100047;
inline constexpr int kTagExitMenu = 100052;
inline constexpr int kTagClassicCards = 100110;
inline constexpr int kTagEasyRead = 100111;
inline constexpr int kTagCustomizeOkay = 100126;
inline constexpr int kTagCustomizeCancel = 100129;
inline constexpr int kTagOptionsOkay = 100132;
inline constexpr int kTagOptionsCancel = 100135;
inline constexpr int kTagChallengeRow0 = 100151;
inline constexpr int kTagPrivacy = 100156;

class MenuScene : public std::enable_shared_from_this<MenuScene> {
  public:
    MenuScene(MenuEngine& engine, MenuTable& table, BestScores& scores);
    ~MenuScene();
    MenuScene(const MenuScene&) = delete;
    MenuScene& operator=(const MenuScene&) = delete;

    // Enters the table state and records the single instance (the bridge forwards to it).
    void init();
    static MenuScene* getInstance();

    void showMenuLayer();
    void hideMenuLayer();
    void closeMenus();
    void releaseAllPanels();
    // Whether the menus are up (the menu state or a panel on show).
    bool menusUp() const { return menusUp_; }

    void showMainMenu();
    void updateChallengeButton();
    void showDailyChallenges();
    void showNewGameDialog(const std::string& header, int startTag, int cancelTag);
    void showNewOrRedealDialog(const std::string& header, int redealTag, int restartTag, int cancelTag);
    // The game dialog that is up goes unanswered (the game it asked about ended under it).
    void closeGameDialog();
    void showRulesOfGame(int game);
    void showRules(const std::string& name, const std::string& text, int tag);
    void showWinMenu();
    void showWinMenuScore();
    void showChallengeWinMenu();

    // Touch handlers (sender, event), bound to the panels' nodes as they are built.
    void onButtonTouched(MenuNode& sender, int event);
    void onConfirmDialogButton(MenuNode& sender, int event);
    void onCardStyleCheckBox(MenuNode& box, int event);
    void onCardBackCheckBox(MenuNode& box, int event);
    void onFavoriteCheckBox(MenuNode& box, int event);
    void onListViewEvent(MenuNode& list, int selectedIndex);
    void onDailyChallengeButton(MenuNode& sender, int event);
    void onMessageBoxButton(MenuNode& sender, int event);
    void onWinLayerButton(MenuNode& sender, int event);
    void onChallengeEndButton(MenuNode& sender, int event);

    // Read by tests and the engine side.
    int selectedGameIndex() const { return selectedGameIndex_; }
    int highlightedWallpaper() const { return highlightedWallpaper_; }
    bool rulesPageUp() const { return rulesPageUp_; }
    bool remakeGameViewOnClose() const { return remakeGameViewOnClose_; }
    const std::shared_ptr<MenuNode>& mainMenu() const { return mainMenu_; }
    const std::shared_ptr<MenuNode>& optionsPanel() const { return optionsPanel_; }
    const std::shared_ptr<MenuNode>& customizePanel() const { return customizePanel_; }
    const std::shared_ptr<MenuNode>& confirmDialog() const { return confirmDialog_; }
    const std::shared_ptr<MenuNode>& dailyChallengePanel() const { return dailyChallengePanel_; }
    const std::shared_ptr<MenuNode>& messageDialog() const { return messageDialog_; }
    const std::shared_ptr<MenuNode>& rulesPage() const { return rulesPage_; }
    const std::shared_ptr<MenuNode>& winLayer() const { return winLayer_; }
    const std::shared_ptr<MenuNode>& challengeEndPanel() const { return challengeEndPanel_; }

  private:
    void clickSound();
    // Shows or hides the engine's surface over the table and remembers which.
    void showSurface(bool shown);
    std::shared_ptr<MenuNode> load(const std::string& file);
    void remove(std::shared_ptr<MenuNode>& panel);
    void wire(MenuNode& panel, const char* name, int tag, void (MenuScene::*handler)(MenuNode&, int));
    MenuNode::Listener bind(void (MenuScene::*handler)(MenuNode&, int));
    void showOptions();
    void applyOptions();
    void showConfirmDialog(bool cash);
    void showCustomize();
    void cancelCustomize();
    void applyCustomize();
    void playHighlighted(bool winnable);
    void startGameFromMenu(int game);
    void startWinnableFromMenu(int game);
    void setChallengeRowVisible(int row, bool visible);
    void fillChallengeRow(int row);
    void showGameDialog(const char* file, const std::string& header,
                        const std::vector<std::pair<const char*, int>>& buttons, bool rescaleExisting);
    void showBestScore(const char* label, std::optional<long long> best);
    void updatePlayWinnable(int game);
    void stackMainMenuColumn();

    MenuEngine& engine_;
    MenuTable& table_;
    BestScores& scores_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    int selectedGameIndex_ = -1;
    int wallpaperAtOpen_ = 0;
    int highlightedWallpaper_ = 0;
    bool rulesPageUp_ = false;
    bool remakeGameViewOnClose_ = false;
    bool menusUp_ = false;
    // The engine's surface is in front and takes the touches: the menu state, a game dialog, or a
    // win screen fading in over the table.
    bool surfaceShown_ = false;
    // The main menu is the landscape layout, whose buttons stand in one column.
    bool mainMenuIsColumn_ = false;
    // Counts the challenge-end panel's showings, so a fade that finishes after the panel was
    // dismissed (or shown again) does not bring it back.
    int challengeEndShowing_ = 0;
    // The layout the game dialog came from: a request for the other kind builds that kind.
    std::string messageDialogFile_;
    // The tag the game dialog's cancel button answers with (the last of its buttons).
    int messageDialogCancelTag_ = 0;
    std::shared_ptr<MenuNode> dailyChallengePanel_, mainMenu_, optionsPanel_, customizePanel_, confirmDialog_,
        messageDialog_, rulesPage_, winLayer_, challengeEndPanel_;
};

}  // namespace menus
