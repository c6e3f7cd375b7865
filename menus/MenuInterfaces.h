// What the menu scene needs of its two neighbours, as small interfaces: MenuNode and MenuEngine
// (the director, the GL view, and the panels loaded from layouts, which the engine side
// implements over its nodes and widgets) and MenuTable (the board controller and its stores,
// which the table side implements). Tests plug in recording fakes. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menus/MenuLogic.h"

namespace menus {

// Touch, check-box and list events as the widgets report them.
inline constexpr int kTouchEnded = 2;
inline constexpr int kCheckBoxSelected = 0;
inline constexpr int kListSelectionEnded = 1;

// A node of a loaded panel, by the few operations the menus use. Kinds differ (buttons, check
// boxes, texts, sprites, lists); an operation a kind lacks does nothing.
class MenuNode {
  public:
    using Listener = std::function<void(MenuNode& sender, int event)>;
    virtual ~MenuNode() = default;

    // The first descendant with this name, depth first; null when there is none.
    virtual std::shared_ptr<MenuNode> find(const std::string& name) = 0;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual int tag() const = 0;
    virtual void setTag(int tag) = 0;
    virtual void setOpacity(int opacity) = 0;
    virtual void setLocalZOrder(int z) = 0;
    virtual void setCascadeOpacity(bool) {}
    // Touches of a button, events of a check box, selections of a list.
    virtual void setListener(Listener listener) = 0;
    virtual bool isSelected() const { return false; }
    virtual void setSelected(bool) {}
    virtual void setEnabled(bool) {}
    virtual void setText(const std::string&) {}
    virtual void setSpriteFrame(const std::string&) {}
    virtual bool hasRunningActions() const { return false; }
    virtual void stopAllActions() {}
    // Bounding box in the panel's parent space (x, y, w, h), for the image picker's anchor.
    virtual Box boundingBox() const { return {}; }
};

// One item of the main menu's game list, ready to draw.
struct GameListItem {
    int game = 0;
    std::string name;
    std::string pictureFrame;
    GameItemTexts texts;
    bool favourite = false;
    bool operator==(const GameListItem&) const = default;
};

// How a panel's scale is found (Part of every panel's fitting).
enum class FitBasis { ContentSize, MeasuredExtent };

class MenuEngine {
  public:
    virtual ~MenuEngine() = default;
    // Director: resume then start the frame loop; stop the loop then pause.
    virtual void startDirector() = 0;
    virtual void stopDirector() = 0;
    // The GL surface view over the table: in front, visible and interactive, or hidden.
    virtual void showGLView(bool shown) = 0;
    // Loads a layout file; null (after one log line) when it is missing or unreadable.
    virtual std::shared_ptr<MenuNode> loadPanel(const std::string& file) = 0;
    virtual void addPanel(const std::shared_ptr<MenuNode>& panel) = 0;
    virtual void removePanel(const std::shared_ptr<MenuNode>& panel) = 0;
    // Scale = factor x the fit of the basis into the visible area; centre = the visible centre.
    virtual void scalePanel(MenuNode& panel, FitBasis basis, float factor) = 0;
    virtual void centerPanel(MenuNode& panel) = 0;
    // Fade from opacity 0 to 255, then call done (not called when the node's actions stop).
    virtual void fadeIn(MenuNode& node, double seconds, std::function<void()> done) = 0;
    virtual void pulse(MenuNode& node) = 0;
    virtual void celebrate(MenuNode& node, double delay) = 0;
    virtual bool hasSpriteFrame(const std::string& name) const = 0;
    virtual bool isTablet() const = 0;
    // Rebuilds the game list from its template item, highlighting item `highlight` (-1: none)
    // and scrolling it into view (listScrollPercent); wires every favourite box to `favourite`.
    virtual void fillGameList(MenuNode& list, const std::vector<GameListItem>& items, int highlight,
                              MenuNode::Listener favourite) = 0;
    // Fills the wallpaper picker with the preview frames ("wp_%s") and highlights one.
    virtual void fillWallpaperPicker(MenuNode& list, const std::vector<std::string>& names,
                                     int highlighted) = 0;
    // Item i of a list; null when there is none.
    virtual std::shared_ptr<MenuNode> listItem(MenuNode& list, int i) = 0;
    // Moves the game or the wallpaper highlight onto the item, at its "gamePreview".
    virtual void highlightListItem(MenuNode& item, bool wallpaper) = 0;
    // Puts the rules text into the rules page's "game_rules", sized so that a long text scrolls in
    // its scroll view "ScrollView_1".
    virtual void setRulesText(MenuNode& page, const std::string& text) {
        if (auto rules = page.find("game_rules"))
            rules->setText(text);
    }
    virtual void destroyLoader() = 0;
    // Closes the gaps hidden rows leave in a column of buttons: the rows (each named by its nodes,
    // the first deciding whether the row shows) share the places they stand at, the shown rows
    // from the top in the given order, the hidden ones after them. A hidden row whose first node
    // is named in `keptPlaces` keeps its place among the shown ones (a gap, so no button moves
    // under the finger while the menu is open).
    virtual void stackRows(MenuNode&, const std::vector<std::vector<std::string>>&,
                           const std::vector<std::string>& /*keptPlaces*/) {}
};

// A challenge record of a slot.
struct Challenge {
    int gameNumber = 0;
    int gameScore = 0;        // target score
    int gameMoves = 0;        // target moves
    int challengeStatus = 0;  // friend's challenge: bit 2 completed, bit 1 moves, bit 0 score
};

class MenuTable {
  public:
    virtual ~MenuTable() = default;
    // Screen and table
    virtual bool isPortrait() const = 0;
    virtual void hideMenuBar() = 0;
    virtual void unHideMenuBar() = 0;
    virtual void setTableLayerHidden(bool hidden) = 0;
    virtual void remakeGameView(bool) = 0;
    virtual double boardHeight() const = 0;
    // Sounds: plays a title unless muted.
    virtual bool soundMuted() const = 0;
    virtual void playTitle(const std::string& title) = 0;
    // Settings, as their readers and writers
    virtual bool setting(const std::string& name) const = 0;  // "rightHanded", "hintsDisabled", ...
    virtual void changeSetting(const std::string& writer, bool value) = 0;  // "toggleHints", "setRightHanded"
    virtual int getDeck() const = 0;
    virtual void selectDeck(int style) = 0;
    virtual int getCardBack() const = 0;
    virtual void setCardBack(int back) = 0;
    virtual void classicBack() = 0;
    virtual void pickImage(bool cardBack, const Box& anchor) = 0;
    virtual int getWallpaperChoice() const = 0;
    virtual std::optional<std::string> getWallpaperForChoice(int choice) const = 0;
    // Applies a choice at once; the custom-image choice (10 and above) opens the image picker.
    virtual void setWallpaperForChoice(int choice, const Box& anchor) = 0;
    // Applies a stored choice again (the custom one shows its stored picture), never asking.
    virtual void restoreWallpaper(int choice) = 0;
    virtual void resetStats() = 0;
    virtual void resetCash() = 0;
    virtual void showPrivacyPolicy() = 0;
    // Games
    virtual int currentGameNumber() const = 0;
    virtual std::string currentGameNameHuman() const = 0;
    virtual std::string humanGameName(int game) const = 0;
    virtual std::string menuGameName(int game) const = 0;
    virtual GameStats gameStats(int game) const = 0;
    virtual void setFavorite(bool flag, int game) = 0;
    virtual int onLevel() const = 0;
    virtual bool winnableGame() const = 0;
    virtual bool loadedWinnable() const = 0;
    virtual bool gameIsWinnable(int game) const = 0;
    virtual void cancelAutoMoves() = 0;
    virtual void startGameNumber(int game) = 0;
    virtual void startWinnable(int game) = 0;
    virtual void redealHand() = 0;
    virtual void messageBoxResponse(int tag) = 0;
    // What a game dialog about to show says besides its picture and buttons, by its buttons' tags
    // in order: the two-button dialogs' message and the new-deal-or-restart dialog's two notes.
    // An empty text keeps the layout's own words.
    struct DialogWords {
        std::string message, newDealNote, restartNote;
    };
    virtual DialogWords dialogWords(const std::vector<int>& /*tags*/) const { return {}; }
    // The rules text of a menu name from the bundle; nullopt when there is no such file.
    virtual std::optional<std::string> rulesText(const std::string& menuName) const = 0;
    // Challenges
    virtual bool loadedChallenges() const = 0;
    virtual Challenge challenge(int slot) const = 0;
    virtual int challengeIndex() const = 0;
    virtual int challengeMoves() const = 0;
    virtual void startChallenge(int slot) = 0;
    // The finished game
    virtual bool scoreDisabled() const = 0;
    virtual void setStatsCurrentGame(const std::string& name) = 0;
    virtual std::string highScoreText() const = 0;
    virtual int intScore() const = 0;
    virtual int gameScore() const = 0;
    virtual int gameTime() const = 0;
    virtual int realNumberOfMoves() const = 0;
    virtual bool cashGame() const = 0;
    virtual std::string timeText(int seconds) const = 0;
    virtual std::string statText(int stat, bool cash) const = 0;
    virtual bool canShareGames() const = 0;
    virtual bool needMoreWinnableGames(int game) const = 0;
    virtual void shareGame() = 0;
};

// The hosted store's best scores. raise() reads the class's first object and, when the score
// beats it, saves the score through the store's own compare-and-set, which keeps the higher of
// the stored and the saved score; reply(best) follows on the main loop with the best now known,
// or nullopt on an error or an empty class.
class BestScores {
  public:
    virtual ~BestScores() = default;
    virtual void raise(const std::string& className, long long score,
                       std::function<void(std::optional<long long> best)> reply) = 0;
};

}  // namespace menus
