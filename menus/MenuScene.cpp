/*
 * Runs the panels laid over the card table: menus, settings, daily challenges, dialogs, rules and
 * win screens. A panel is loaded from its layout when first needed and held in a member; after
 * that, most are hidden and shown again, while the win screen and the game dialog are dropped once
 * answered. Touches arrive through listeners that dispatch on the sender's tag, and the outcome
 * goes to the table, which holds settings, statistics and the game. Two flags, menusUp_ and
 * surfaceShown_, record what covers the table, and hideMenuLayer clears both. Callbacks that may
 * outlive the scene look at alive_ before they touch it.
 */
#include "menus/MenuScene.h"

#include <cstdio>

#include "platform/foundation/Assert.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"

namespace menus {

namespace {
// Set by init, not by the constructor, so a scene that was built but not initialised cannot be
// reached through getInstance.
MenuScene* gInstance = nullptr;

// Accepts null, so the result of a find or a panel that was not loaded yet can be passed without a
// check.
void setVisible(const std::shared_ptr<MenuNode>& node, bool visible) {
    if (node)
        node->setVisible(visible);
}
void setText(const std::shared_ptr<MenuNode>& node, const std::string& text) {
    if (node)
        node->setText(text);
}
// The pattern must hold exactly one %d. Text beyond 63 characters is cut. For example,
// "playButton_%d" with 2 gives "playButton_2".
std::string numbered(const char* pattern, int n) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}
// As above for exactly two %d, filled in order: "daily_%d_%d" with 1 and 2 gives "daily_1_2".
std::string numbered(const char* pattern, int a, int b) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}
// An absent panel counts as not shown, so callers can test panels that were never loaded or have
// been removed.
bool shown(const std::shared_ptr<MenuNode>& node) {
    return node && node->isVisible();
}
}  // namespace

MenuScene::MenuScene(MenuEngine& engine, MenuTable& table, BestScores& scores)
    : engine_(engine), table_(table), scores_(scores) {}

// The flag is set to false and not merely released: a callback may lock its weak pointer while
// some other holder keeps the flag alive, and must then still see that the scene is gone.
MenuScene::~MenuScene() {
    *alive_ = false;
    // A newer scene may have taken over the instance through its own init; that one has to stay
    // reachable.
    if (gInstance == this)
        gInstance = nullptr;
}

// Null before the first init and again after the current instance is destroyed.
MenuScene* MenuScene::getInstance() {
    return gInstance;
}

// Ends by hiding the menu layer, so the scene starts from a known state: table in view, surface
// hidden, director stopped.
void MenuScene::init() {
    gInstance = this;
    remakeGameViewOnClose_ = false;
    hideMenuLayer();
}

void MenuScene::clickSound() {
    if (!table_.soundMuted())
        table_.playTitle("Click 1");
}

// Returns null on failure, with the table already brought back, so callers only need to return. A
// loaded panel is not yet added to the engine or stored in a member; that is the caller's part.
std::shared_ptr<MenuNode> MenuScene::load(const std::string& file) {
    auto panel = engine_.loadPanel(file);
    if (!panel) {
        // A missing layout leaves the user on the table rather than on an empty menu layer.
        platform::logLine("menus", "the layout %s could not be loaded", file.c_str());
        hideMenuLayer();
    }
    return panel;
}

// Takes the member itself by reference and empties it, so the next request for this panel loads
// its layout afresh. An empty member is left alone.
void MenuScene::remove(std::shared_ptr<MenuNode>& panel) {
    if (!panel)
        return;
    engine_.removePanel(panel);
    panel.reset();
}

// Wraps a member function as a listener. A node can outlive the scene, so the listener holds the
// flag weakly and tests it before using this; dropping that test would let a late touch call into
// a destroyed object.
MenuNode::Listener MenuScene::bind(void (MenuScene::*handler)(MenuNode&, int)) {
    std::weak_ptr<bool> alive = alive_;
    return [this, alive, handler](MenuNode& sender, int event) {
        if (auto a = alive.lock(); a && *a)
            (this->*handler)(sender, event);
    };
}

// Gives a named node the tag its handler will switch on, then the handler. A missing node is
// logged and skipped, so a layout without one button still serves the others.
void MenuScene::wire(MenuNode& panel, const char* name, int tag, void (MenuScene::*handler)(MenuNode&, int)) {
    auto node = panel.find(name);
    if (!node) {
        platform::logLine("menus", "a panel lacks its node %s", name);
        return;
    }
    node->setTag(tag);
    node->setListener(bind(handler));
}

// ---- Table and menu states ------------------------------------------------------------------

void MenuScene::showMenuLayer() {
    // hideMenuLayer undoes these steps. The load in a show method comes after this call, and a
    // failed load relies on hideMenuLayer to bring the table back.
    engine_.startDirector();
    table_.hideMenuBar();
    table_.setTableLayerHidden(true);
    showSurface(true);
    menusUp_ = true;
}

// Shows the table again before the surface goes, so one of the two is in view at each step.
// closeMenus can get here more than once in a single call, so the steps must stay harmless when
// repeated.
void MenuScene::hideMenuLayer() {
    table_.unHideMenuBar();
    table_.setTableLayerHidden(false);
    showSurface(false);
    engine_.stopDirector();
    menusUp_ = false;
}

// Kept apart from menusUp_ because dialogs and fading win screens put up the surface while the
// table stays visible behind them: surfaceShown_ is then true and menusUp_ may be false.
void MenuScene::showSurface(bool shown) {
    engine_.showGLView(shown);
    surfaceShown_ = shown;
}

// Hides the menu panels and returns to the table. The panels stay loaded except the win layer,
// which is removed. The rules page and a game dialog are not hidden here; releaseAllPanels and
// their own buttons deal with those.
void MenuScene::closeMenus() {
    if (shown(dailyChallengePanel_)) {
        dailyChallengePanel_->setVisible(false);
        hideMenuLayer();
    } else if (mainMenu_) {
        mainMenu_->setVisible(false);
        hideMenuLayer();
    }
    // Iterates over pointers to the members, since some of them may be empty; setVisible skips
    // those.
    for (auto* panel : {&mainMenu_, &customizePanel_, &optionsPanel_, &confirmDialog_, &dailyChallengePanel_})
        setVisible(*panel, false);
    if (winLayer_) {
        winLayer_->setVisible(false);
        remove(winLayer_);
        hideMenuLayer();
    }
    if (challengeEndPanel_) {
        challengeEndPanel_->setVisible(false);
        // A fade that is still running compares its own number with this counter, so raising it
        // keeps the fade's end from putting the menu layer back up.
        ++challengeEndShowing_;
    }
    // Panels shown without a main menu (options reached some other way, the challenge end, also
    // while it fades in over the table) still return to the table.
    if ((menusUp_ || surfaceShown_) && !shown(rulesPage_) && !shown(messageDialog_))
        hideMenuLayer();
    if (remakeGameViewOnClose_) {
        // Cleared before the call, so a close that happens during the rebuild does not start a
        // second one.
        remakeGameViewOnClose_ = false;
        table_.remakeGameView(false);
    }
}

void MenuScene::releaseAllPanels() {
    // A game dialog that goes with the panels is answered as cancelled, so the board is not left
    // waiting for an answer no button can give any more.
    const bool dialogUp = shown(messageDialog_);
    // Read now because the dialog is removed below, while its answer is sent only at the very end.
    const int dialogCancelTag = messageDialogCancelTag_;
    // Taken before closeMenus, which may clear both flags.
    const bool wasUp = menusUp_ || surfaceShown_;
    closeMenus();
    // Unlike closeMenus this also takes the dialog and the rules page, and it empties the members,
    // so the next show loads new layouts, chosen for the orientation at that time.
    for (auto* panel : {&customizePanel_, &winLayer_, &messageDialog_, &rulesPage_, &optionsPanel_,
                        &mainMenu_, &dailyChallengePanel_, &challengeEndPanel_, &confirmDialog_})
        remove(*panel);
    messageDialogFile_.clear();
    rulesPageUp_ = false;
    ++challengeEndShowing_;
    // The rules page, a game dialog or a win screen still fading in may have been up with
    // nothing else: back to the table, whose touches the engine's surface would catch otherwise.
    if (wasUp || menusUp_ || surfaceShown_)
        hideMenuLayer();
    engine_.destroyLoader();
    // The answer goes last, when the members are empty and the table is back, so whatever the
    // table does in reply, such as asking another question, is not undone by this cleanup.
    if (dialogUp)
        table_.messageBoxResponse(dialogCancelTag);
}

// ---- Main menu -------------------------------------------------------------------------------

void MenuScene::showMainMenu() {
    // The order is a permutation of 0 to 82, so each entry is a valid index into the statistics
    // below.
    std::vector<int> order = fixedGameOrder();
    // One snapshot serves both the sorting and the item texts, so the place of a game and the
    // numbers it shows agree.
    std::vector<GameStats> stats(kMenuGameCount);
    for (int g = 0; g < kMenuGameCount; ++g)
        stats[g] = table_.gameStats(g);
    // With favourites 5 (played 3 times) and 40 (played 9 times) the list begins 40, 5, 0, 1, 2,
    // because favourites come first by play count and the rest keep their order.
    sortGameOrder(
        order, [&](int g) { return stats[g].favourite ? 1 : 0; }, [&](int g) { return stats[g].played; });

    // Must come before the load: if that fails, load hides the layer again, and a later call here
    // would leave an empty menu layer up.
    showMenuLayer();
    if (!mainMenu_) {
        // The process's numeric locale is left alone: every text here is written in the "C" form,
        // and a locale taken from the environment would change how the whole process reads and
        // writes decimals (saved games, layouts, property lists).
        auto panel = load(table_.isPortrait() ? "MenuScenePortrait.csb" : "MenuSceneLandscape.csb");
        if (!panel)
            return;
        // Remembered together with the layout that was loaded, not asked again later, because the
        // panel is kept and the table's orientation may change while it exists.
        mainMenuIsColumn_ = !table_.isPortrait();
        wire(*panel, "optionsButton", kTagOptions, &MenuScene::onButtonTouched);
        wire(*panel, "customizeButton", kTagCustomize, &MenuScene::onButtonTouched);
        // This button is optional in the layout, so it is looked up first; wire would log its
        // absence.
        if (panel->find("rulesButton"))
            wire(*panel, "rulesButton", kTagRules, &MenuScene::onButtonTouched);
        wire(*panel, "exitMenuButton", kTagExitMenu, &MenuScene::onButtonTouched);
        wire(*panel, "playButton", kTagPlay, &MenuScene::onButtonTouched);
        wire(*panel, "playWinnable", kTagPlayWinnable, &MenuScene::onButtonTouched);
        wire(*panel, "doChallengeButton", kTagChallenges, &MenuScene::onButtonTouched);
        engine_.addPanel(panel);
        mainMenu_ = panel;
        // The second argument of this listener is an item index, not a touch event as with the
        // buttons.
        if (auto list = panel->find("clipView")) {
            std::weak_ptr<bool> alive = alive_;
            list->setListener([this, alive](MenuNode& sender, int index) {
                if (auto a = alive.lock(); a && *a)
                    onListViewEvent(sender, index);
            });
        }
    }
    // Done on each show, not just after loading, so a kept panel is fitted again. A tablet gets
    // 0.8 of the fit.
    engine_.scalePanel(*mainMenu_, FitBasis::MeasuredExtent, engine_.isTablet() ? 0.8f : 1.0f);
    engine_.centerPanel(*mainMenu_);
    updateChallengeButton();

    std::vector<GameListItem> items;
    items.reserve(order.size());
    const int current = table_.currentGameNumber();
    // A row index, not a game number. Without favourites, game 72 stands in row 73, because 73 and
    // 71 come before it. It stays -1 if the current game is not in the list.
    int highlight = -1;
    auto frameExists = [this](const std::string& name) { return engine_.hasSpriteFrame(name); };
    for (int g : order) {
        GameListItem item;
        item.game = g;
        item.name = table_.humanGameName(g);
        item.pictureFrame = gamePictureFrame(g, frameExists);
        item.texts = gameItemTexts(g, stats[g], g == 82 ? table_.onLevel() : 0);
        item.favourite = stats[g].favourite;
        // The size before the push is the row this item is about to take.
        if (g == current)
            highlight = static_cast<int>(items.size());
        items.push_back(std::move(item));
    }
    // Filled anew on each show, also for a kept panel, since play counts, favourites and so the
    // order may have changed.
    if (auto list = mainMenu_->find("clipView"))
        engine_.fillGameList(*list, items, highlight, bind(&MenuScene::onFavoriteCheckBox));
    // With no highlighted row this is -1, which makes playHighlighted do nothing until a row is
    // tapped.
    selectedGameIndex_ = highlight;
    mainMenu_->setVisible(true);
    mainMenu_->setOpacity(255);
    updatePlayWinnable(current);
}

// Shows the winnable-deal button only if such deals are loaded and the game has them. The list
// handler passes -1 for a row without a preview node.
void MenuScene::updatePlayWinnable(int game) {
    if (!mainMenu_)
        return;
    setVisible(mainMenu_->find("playWinnable"), table_.loadedWinnable() && table_.gameIsWinnable(game));
    // The column depends on what is visible, so it is laid out after the button has changed.
    stackMainMenuColumn();
}

void MenuScene::stackMainMenuColumn() {
    // The landscape menu's buttons stand in one column. The column closes up only over what
    // stays hidden while the menu is open (an empty store: no challenges, no winnable deals);
    // the winnable-deal button, hidden for a selected game without such deals, keeps its place,
    // so choosing another game never moves a button under the finger.
    if (!mainMenu_ || !mainMenuIsColumn_)
        return;
    // Rows named here hold their place while hidden. With deals loaded but none for the selected
    // game, the button is hidden and its gap stays; with nothing loaded the list is empty and the
    // gap may close.
    std::vector<std::string> kept;
    if (table_.loadedWinnable())
        kept.push_back("playWinnable");
    // Names in one inner list share a row, such as the challenge button and its picture, and the
    // rows are given in column order.
    engine_.stackRows(*mainMenu_,
                      {{"playButton"},
                       {"playWinnable"},
                       {"doChallengeButton", "ip_money_0"},
                       {"optionsButton", "rulesButton"},
                       {"customizeButton"},
                       {"exitMenuButton"}},
                      kept);
}

// Can be called whether or not a menu is loaded, so it checks first. Button and picture follow the
// loaded state together, and the column is laid out again since a row may have come or gone.
void MenuScene::updateChallengeButton() {
    if (!mainMenu_)
        return;
    auto button = mainMenu_->find("doChallengeButton");
    if (!button)
        return;
    const bool loaded = table_.loadedChallenges();
    button->setVisible(loaded);
    button->setEnabled(loaded);
    setVisible(mainMenu_->find("ip_money_0"), loaded);
    stackMainMenuColumn();
}

// Serves both the game list and the wallpaper picker; a visible customise panel decides which one
// is meant. A negative index, or one for which the engine gives no item, is ignored.
void MenuScene::onListViewEvent(MenuNode& list, int i) {
    auto item = i >= 0 ? engine_.listItem(list, i) : nullptr;
    if (!item)
        return;
    if (shown(customizePanel_)) {
        // The wallpaper picker: applied at once; the custom-image choice anchors the picker here.
        engine_.highlightListItem(*item, true);
        // cancelCustomize compares this with the choice at opening to decide whether there is
        // something to put back.
        highlightedWallpaper_ = i;
        const Box at = list.boundingBox(), size = item->boundingBox();
        // The anchor lies one item width to the left of the list: with the list at x 300 and items
        // 80 wide it starts at x 220. Its height is the item's, its y the list's.
        table_.setWallpaperForChoice(i, Box{at.x - size.width, at.y, size.width, size.height});
        return;
    }
    engine_.highlightListItem(*item, false);
    // Has to be tested before the index is updated below, or a first tap would also count as a
    // second one. A tap on the row highlighted at opening already toggles.
    if (i == selectedGameIndex_) {
        // A second tap on the highlighted game toggles its favourite.
        if (auto favourite = item->find("favorite")) {
            favourite->setEnabled(true);
            favourite->setSelected(!favourite->isSelected());
            engine_.pulse(*favourite);
            // The tag is read as 100 plus the game number, so 182 means game 82. The row index
            // would not do, since the list is sorted.
            table_.setFavorite(favourite->isSelected(), favourite->tag() - 100);
        }
    }
    // The tapped row becomes the one the play buttons use, and the winnable-deal button is
    // adjusted to that row's game.
    if (shown(mainMenu_)) {
        selectedGameIndex_ = i;
        auto preview = item->find("gamePreview");
        updatePlayWinnable(preview ? preview->tag() - 100 : -1);
    }
}

// The event carries the new state: anything other than kCheckBoxSelected counts as unticked. Box
// and table are both set to it.
void MenuScene::onFavoriteCheckBox(MenuNode& box, int event) {
    const bool selected = event == kCheckBoxSelected;
    box.setSelected(selected);
    table_.setFavorite(selected, box.tag() - 100);
}

// Turns the highlighted row back into a game by way of the preview's tag. If the list, the row or
// the preview is absent nothing happens and the menu stays open.
void MenuScene::playHighlighted(bool winnable) {
    if (!mainMenu_ || selectedGameIndex_ < 0)
        return;
    auto list = mainMenu_->find("clipView");
    auto item = list ? engine_.listItem(*list, selectedGameIndex_) : nullptr;
    auto preview = item ? item->find("gamePreview") : nullptr;
    if (!preview)
        return;
    // Copied out before the menus close, so the start below does not depend on the panel's nodes
    // any more.
    const int game = preview->tag() - 100;
    closeMenus();
    if (winnable)
        startWinnableFromMenu(game);
    else
        startGameFromMenu(game);
}

// Choosing the ordinary deal already in play just returns to it. If the same game is running as a
// winnable deal, a new ordinary one is started.
void MenuScene::startGameFromMenu(int game) {
    if (game == table_.currentGameNumber() && !table_.winnableGame())
        return;
    table_.cancelAutoMoves();
    std::weak_ptr<bool> alive = alive_;
    // Postponed to the next turn, so the touch handler and the closing of the panels are finished
    // before a new game is set up. The scene may be gone by then, hence the flag.
    platform::RunLoop::main().nextTurn([this, alive, game] {
        if (auto a = alive.lock(); a && *a)
            table_.startGameNumber(game);
    });
}

// Mirror of startGameFromMenu: a winnable deal of this game that is already in play is simply
// resumed, an ordinary one is replaced.
void MenuScene::startWinnableFromMenu(int game) {
    if (game == table_.currentGameNumber() && table_.winnableGame())
        return;
    table_.cancelAutoMoves();
    std::weak_ptr<bool> alive = alive_;
    platform::RunLoop::main().nextTurn([this, alive, game] {
        if (auto a = alive.lock(); a && *a)
            table_.startWinnable(game);
    });
}

// ---- Shared button dispatch, options and customise --------------------------------------------

void MenuScene::onButtonTouched(MenuNode& sender, int event) {
    // Listeners also get other touch phases; acting on the end alone gives one action for one tap.
    if (event != kTouchEnded)
        return;
    clickSound();
    // Cases that return have settled which panel is up next. Cases that break fall out to the
    // closeMenus call below and end at the table.
    switch (sender.tag()) {
        case kTagOptions:
            return showOptions();
        case kTagResetMoney:
            return showConfirmDialog(true);
        case kTagPrivacy: {
            // The menus are closed first and the policy is opened a turn later, outside this touch
            // handler.
            closeMenus();
            std::weak_ptr<bool> alive = alive_;
            platform::RunLoop::main().nextTurn([this, alive] {
                if (auto a = alive.lock(); a && *a)
                    table_.showPrivacyPolicy();
            });
            return;
        }
        case kTagResetStats:
            return showConfirmDialog(false);
        case kTagRules:
            // The order matters twice: the test must come before closeMenus hides the menu, and
            // the rules must be shown after it, since closing would take away the menu layer the
            // rules page has just put up.
            if (shown(mainMenu_)) {
                closeMenus();
                showRulesOfGame(table_.currentGameNumber());
                return;
            }
            break;  // any other moment: the menus close
        case kTagCustomize:
            return showCustomize();
        case kTagCustomizeCancel:
            return cancelCustomize();
        case kTagCustomizeOkay:
            return applyCustomize();
        case kTagOptionsCancel:
            // Nothing is written to the settings; the main menu reappears if it is loaded.
            setVisible(optionsPanel_, false);
            setVisible(mainMenu_, true);
            return;
        case kTagOptionsOkay:
            return applyOptions();
        case kTagExitMenu:
            break;
        case kTagPlay:
            return playHighlighted(false);
        case kTagPlayWinnable:
            return playHighlighted(true);
        case kTagChallenges:
            // Hidden but kept loaded. Leaving the challenge panel closes to the table, not back to
            // this menu.
            setVisible(mainMenu_, false);
            return showDailyChallenges();
        default:
            break;
    }
    // Reached by the exit button, by a rules tap without a visible menu and by unknown tags.
    closeMenus();
}

namespace {
// The options panel's check boxes: the box, the setting it shows, and whether it shows it negated.
struct OptionBox {
    const char* box;
    const char* setting;
    bool negated;
};
// A box is ticked when the setting differs from negated. With soundMuted false and negated true,
// soundBox is ticked, meaning sound is on. applyOptions repeats these box and setting pairs, so a
// change here has to be made there too.
constexpr OptionBox kOptionBoxes[] = {
    {"rightBox", "rightHanded", false},
    {"hintBox", "hintsDisabled", true},
    {"autoBox", "autoplayDisabled", true},
    {"deckBox", "badgesOn", false},
    {"soundBox", "soundMuted", true},
    {"scoreBox", "scoreDisabled", true},
    {"longAnimationBox", "longAnimations", false},
    {"lockOrientationBox", "orientationIsLocked", false},
    {"cardPickup", "cardRevealsPickup", false},
};
}  // namespace

void MenuScene::showOptions() {
    setVisible(mainMenu_, false);
    if (!optionsPanel_) {
        auto panel = load("OptionsScene.csb");
        if (!panel)
            return;
        engine_.addPanel(panel);
        wire(*panel, "cancelButton", kTagOptionsCancel, &MenuScene::onButtonTouched);
        wire(*panel, "okayButton", kTagOptionsOkay, &MenuScene::onButtonTouched);
        wire(*panel, "resetStats", kTagResetStats, &MenuScene::onButtonTouched);
        wire(*panel, "resetMoney", kTagResetMoney, &MenuScene::onButtonTouched);
        wire(*panel, "privacy", kTagPrivacy, &MenuScene::onButtonTouched);
        for (const OptionBox& o : kOptionBoxes)
            if (auto box = panel->find(o.box))
                box->setSelected(table_.setting(o.setting) != o.negated);
        if (engine_.isTablet()) {
            // A tablet offers no choice of menu position; applyOptions skips the setting there as
            // well.
            setVisible(panel->find("menuPosBox"), false);
            setVisible(panel->find("MenuAtTopLabel"), false);
        } else if (auto box = panel->find("menuPosBox")) {
            box->setSelected(table_.setting("menuAtTop"));
        }
        optionsPanel_ = panel;
    }
    engine_.centerPanel(*optionsPanel_);
    engine_.scalePanel(*optionsPanel_, FitBasis::MeasuredExtent, 1.0f);
    optionsPanel_->setVisible(true);
}

void MenuScene::applyOptions() {
    if (!optionsPanel_)
        return;
    // A box missing from the layout reads as unticked.
    auto selected = [this](const char* name) {
        auto box = optionsPanel_->find(name);
        return box && box->isSelected();
    };
    // Compared before the setting is written, as afterwards both would be equal. A change of hand
    // marks the game view for rebuilding, which waits until closeMenus because the main menu comes
    // back first.
    const bool right = selected("rightBox");
    if (right != table_.setting("rightHanded"))
        remakeGameViewOnClose_ = true;
    // Takes the new value itself, so it can be written without a check. The toggles below are
    // given a fixed true and so must be called only on a real change.
    table_.changeSetting("setRightHanded", right);
    // A box shows "on"; a negated setting stores "disabled", so equal values mean a change.
    struct Toggle {
        const char* box;
        const char* setting;
        const char* writer;
        bool negated;
    };
    constexpr Toggle toggles[] = {
        {"hintBox", "hintsDisabled", "toggleHints", true},
        {"autoBox", "autoplayDisabled", "toggleAutoMove", true},
        {"deckBox", "badgesOn", "toggleBadges", false},
        {"soundBox", "soundMuted", "toggleMute", true},
        {"scoreBox", "scoreDisabled", "toggleScore", true},
        {"longAnimationBox", "longAnimations", "toggleLongAnimations", false},
    };
    for (const Toggle& t : toggles) {
        const bool b = selected(t.box);
        const bool s = table_.setting(t.setting);
        // Example with hintBox ticked: if hintsDisabled is true, both are equal and the box
        // contradicts the setting, so it is toggled; if hintsDisabled is false, they already agree
        // and nothing is called.
        if (t.negated ? s == b : s != b)
            table_.changeSetting(t.writer, true);
    }
    table_.changeSetting("setGameOrientation", selected("lockOrientationBox"));
    table_.changeSetting("setCardRevealsPickup", selected("cardPickup"));
    // The tablet test comes first because the box is hidden there and its state says nothing about
    // the user's wish.
    if (!engine_.isTablet() && table_.setting("menuAtTop") != selected("menuPosBox")) {
        table_.changeSetting("toggleMenuPos", true);
        remakeGameViewOnClose_ = true;
    }
    optionsPanel_->setVisible(false);
    setVisible(mainMenu_, true);
}

// One panel serves both questions, resetting the money or the statistics. The request is
// remembered in the okay button's tag, which onConfirmDialogButton switches on.
void MenuScene::showConfirmDialog(bool cash) {
    setVisible(optionsPanel_, false);
    if (!confirmDialog_) {
        auto panel = load("DialogBox.csb");
        if (!panel)
            return;
        engine_.scalePanel(*panel, FitBasis::ContentSize, 1.0f);
        engine_.addPanel(panel);
        engine_.centerPanel(*panel);
        // These tags are shared with the options panel but go to another handler: here
        // kTagOptionsOkay means that the statistics are reset, not that options are applied.
        wire(*panel, "cancelButton", kTagOptionsCancel, &MenuScene::onConfirmDialogButton);
        wire(*panel, "okayButton", kTagOptionsOkay, &MenuScene::onConfirmDialogButton);
        confirmDialog_ = panel;
    }
    setVisible(confirmDialog_->find("cancelButton"), true);
    if (auto okay = confirmDialog_->find("okayButton")) {
        okay->setVisible(true);
        // The tag follows the latest request, whatever was asked before.
        okay->setTag(cash ? kTagResetMoney : kTagOptionsOkay);
    }
    // The picture shows the user which of the two is being asked, so it has to change along with
    // the tag.
    if (auto picture = confirmDialog_->find("ip_reset_stats_1"))
        picture->setSpriteFrame(cash ? "ip_cash_reset.png" : "ip_reset_stats.png");
    confirmDialog_->setVisible(true);
}

// Both answers close the menus down to the table, and a reset is carried out after that. An
// unknown tag leaves the dialog open.
void MenuScene::onConfirmDialogButton(MenuNode& sender, int event) {
    if (event != kTouchEnded)
        return;
    switch (sender.tag()) {
        case kTagOptionsCancel:
            closeMenus();
            break;
        case kTagOptionsOkay:
            closeMenus();
            table_.resetStats();
            break;
        case kTagResetMoney:
            closeMenus();
            table_.resetCash();
            break;
        default:
            break;
    }
}

namespace {
// The style is the table's deck number. applyCustomize writes the same numbers out by hand, so
// both places must change together.
constexpr struct {
    const char* box;
    int tag;
    int style;
} kStyleBoxes[] = {{"antiqueCards", kTagAntique, 0},
                   {"largePrint", kTagLargePrint, 3},
                   {"classicCards", kTagClassicCards, 1},
                   {"easyRead", kTagEasyRead, 5}};
// Back 1 is special: onCardBackCheckBox opens the image picker for it instead of setting it
// directly.
constexpr struct {
    const char* box;
    int tag;
    int back;
} kBackBoxes[] = {
    {"classicback", kTagClassicBack, 0}, {"customback", kTagCustomBack, 1}, {"cleanback", kTagCleanBack, 2}};
}  // namespace

void MenuScene::showCustomize() {
    setVisible(mainMenu_, false);
    if (!customizePanel_) {
        auto panel = load("CustomizeScene.csb");
        if (!panel)
            return;
        // Below the 40000 used for dialogs, rules and win screens, so those lie above this panel.
        panel->setLocalZOrder(4000);
        engine_.scalePanel(*panel, FitBasis::MeasuredExtent, 1.0f);
        engine_.addPanel(panel);
        // The boxes are ticked from the table's state when the panel is loaded; after that the
        // check box handlers keep them in step.
        const int deck = table_.getDeck(), back = table_.getCardBack();
        for (auto& s : kStyleBoxes)
            if (auto box = panel->find(s.box)) {
                box->setTag(s.tag);
                box->setListener(bind(&MenuScene::onCardStyleCheckBox));
                box->setSelected(deck == s.style);
            }
        for (auto& b : kBackBoxes)
            if (auto box = panel->find(b.box)) {
                box->setTag(b.tag);
                box->setListener(bind(&MenuScene::onCardBackCheckBox));
                box->setSelected(back == b.back);
            }
        wire(*panel, "cancelButton", kTagCustomizeCancel, &MenuScene::onButtonTouched);
        wire(*panel, "okayButton", kTagCustomizeOkay, &MenuScene::onButtonTouched);
        customizePanel_ = panel;
        highlightedWallpaper_ = table_.getWallpaperChoice();
        if (auto list = panel->find("ListView_1")) {
            std::vector<std::string> names;
            // Stops at the first choice without a name, or after 99. Since nothing is skipped, an
            // item's index in the picker equals its choice number, which onListViewEvent relies
            // on.
            for (int i = 0; i < 99; ++i) {
                auto name = table_.getWallpaperForChoice(i);
                if (!name)
                    break;
                names.push_back(*name);
            }
            engine_.fillWallpaperPicker(*list, names, highlightedWallpaper_);
            std::weak_ptr<bool> alive = alive_;
            list->setListener([this, alive](MenuNode& sender, int index) {
                if (auto a = alive.lock(); a && *a)
                    onListViewEvent(sender, index);
            });
        }
    }
    // Read on each opening, not just at loading, so a cancel goes back to the wallpaper of this
    // visit.
    wallpaperAtOpen_ = table_.getWallpaperChoice();
    engine_.centerPanel(*customizePanel_);
    customizePanel_->setVisible(true);
}

void MenuScene::cancelCustomize() {
    // Cancelling puts back only the wallpaper. It is put back as stored, never through the
    // custom-image picker: a cancel must not ask the user for a picture.
    if (wallpaperAtOpen_ != highlightedWallpaper_) {
        // Wallpapers take effect when tapped, so cancelling has to undo that: opened with choice 4
        // and then tapped 7, choice 4 is restored.
        table_.restoreWallpaper(wallpaperAtOpen_);
    }
    setVisible(customizePanel_, false);
    setVisible(mainMenu_, true);
}

// Stores the face style, which the check boxes so far only showed. Wallpaper and card back were
// already handed to the table when they were tapped.
void MenuScene::applyCustomize() {
    if (customizePanel_) {
        auto selected = [this](const char* name) {
            auto box = customizePanel_->find(name);
            return box && box->isSelected();
        };
        // The value for classicCards, and also the result when none of the three boxes below is
        // ticked, so the classicCards box itself is not read.
        int style = 1;
        if (selected("antiqueCards"))
            style = 0;
        else if (selected("largePrint"))
            style = 3;
        else if (selected("easyRead"))
            style = 5;
        table_.selectDeck(style);
        if (selected("classicback"))
            table_.classicBack();
    }
    setVisible(customizePanel_, false);
    setVisible(mainMenu_, true);
}

// Makes the four face boxes behave as one choice: ticking one clears the others. The table is not
// told until applyCustomize.
void MenuScene::onCardStyleCheckBox(MenuNode& sender, int event) {
    if (!customizePanel_)
        return;
    bool known = false;
    for (auto& s : kStyleBoxes)
        known = known || s.tag == sender.tag();
    // A sender with a tag outside the table is ignored; otherwise the loop below would clear all
    // four boxes.
    if (!known)
        return;
    if (event != kCheckBoxSelected) {
        sender.setSelected(true);  // the selected face style cannot be unselected
        return;
    }
    for (auto& s : kStyleBoxes)
        if (s.tag != sender.tag())
            if (auto box = customizePanel_->find(s.box))
                box->setSelected(false);
}

// Same single choice for the card backs, except that the result goes to the table at once instead
// of waiting for the okay button.
void MenuScene::onCardBackCheckBox(MenuNode& sender, int event) {
    if (!customizePanel_)
        return;
    int back = -1;
    for (auto& b : kBackBoxes)
        if (b.tag == sender.tag())
            back = b.back;
    if (back < 0)
        return;
    if (event == kCheckBoxSelected) {
        for (auto& b : kBackBoxes)
            if (b.tag != sender.tag())
                if (auto box = customizePanel_->find(b.box))
                    box->setSelected(false);
    } else {
        // Tapping the ticked box would leave no back chosen, so it is ticked again. The code then
        // goes on, which lets a second tap on the custom back open the image picker again.
        sender.setSelected(true);
    }
    if (back != 1) {
        table_.setCardBack(back);
        return;
    }
    // The custom back is set once a picture is picked; the picker anchors at the box, in the
    // table's top-left coordinates.
    Box box = sender.boundingBox();
    // The vertical position is flipped: with a board 1000 high, a box at y 300 is passed as y 700.
    table_.pickImage(true,
                     Box{box.x, static_cast<float>(table_.boardHeight()) - box.y, box.width, box.height});
}

// ---- Daily challenges ------------------------------------------------------------------------

void MenuScene::showDailyChallenges() {
    showMenuLayer();
    if (!dailyChallengePanel_) {
        auto panel = load("DailyChallenge.csb");
        if (!panel)
            return;
        // Each row's button gets the base tag plus its row, and onDailyChallengeButton subtracts
        // the base again to find the slot.
        for (int r = 0; r < 3; ++r)
            wire(*panel, numbered("playButton_%d", r).c_str(), kTagChallengeRow0 + r,
                 &MenuScene::onDailyChallengeButton);
        wire(*panel, "exitMenuButton", kTagExitMenu, &MenuScene::onButtonTouched);
        engine_.addPanel(panel);
        dailyChallengePanel_ = panel;
    }
    engine_.scalePanel(*dailyChallengePanel_, FitBasis::MeasuredExtent, 1.0f);
    engine_.centerPanel(*dailyChallengePanel_);
    // All rows are hidden first, and fillChallengeRow shows each one once its texts are set. This
    // runs on each show, so a kept panel gets the current challenges and goals.
    for (int r = 0; r < 3; ++r)
        setChallengeRowVisible(r, false);
    dailyChallengePanel_->setVisible(true);
    dailyChallengePanel_->setOpacity(255);
    for (int r = 0; r < 3; ++r)
        fillChallengeRow(r);
}

// Nodes are found by number: row 1 covers game_name_1, playButton_1, complete_1 and so on, plus
// the goal boxes challenge_1_0 to challenge_1_2.
void MenuScene::setChallengeRowVisible(int r, bool visible) {
    if (!dailyChallengePanel_)
        return;
    for (const char* pattern :
         {"game_name_%d", "game_picture_%d", "game_text_%d", "playButton_%d", "complete_%d"})
        setVisible(dailyChallengePanel_->find(numbered(pattern, r)), visible);
    for (int goal = 0; goal < 3; ++goal)
        setVisible(dailyChallengePanel_->find(numbered("challenge_%d_%d", r, goal)), visible);
}

// The panel must be loaded, since it is used here without a check; showDailyChallenges makes sure
// of that before it calls.
void MenuScene::fillChallengeRow(int r) {
    const Challenge c = table_.challenge(r);
    auto& panel = *dailyChallengePanel_;
    setText(panel.find(numbered("game_name_%d", r)), table_.humanGameName(c.gameNumber));
    if (auto picture = panel.find(numbered("game_picture_%d", r))) {
        std::string frame = numbered("game_%d.png", c.gameNumber);
        picture->setSpriteFrame(engine_.hasSpriteFrame(frame) ? frame : "game_0.png");
    }
    setText(panel.find(numbered("game_text_%d", r)), challengeGoalText(c.gameScore, c.gameMoves));
    auto& prefs = platform::Preferences::standard();
    bool all = true;
    for (int goal = 0; goal < 3; ++goal) {
        // The key is slot, then goal: daily_0_2 is the score goal of slot 0. showChallengeWinMenu
        // writes the same keys, so the form must stay equal in both.
        const bool flag = prefs.boolForKey(numbered("daily_%d_%d", r, goal));
        all = all && flag;
        if (auto box = panel.find(numbered("challenge_%d_%d", r, goal)))
            box->setSelected(flag);
    }
    // Shows both the play button and the completed mark, so it must come before the next two
    // lines, which leave just one of them visible.
    setChallengeRowVisible(r, true);
    setVisible(panel.find(numbered("playButton_%d", r)), !all);
    setVisible(panel.find(numbered("complete_%d", r)), all);
}

void MenuScene::onDailyChallengeButton(MenuNode& sender, int event) {
    if (event != kTouchEnded)
        return;
    clickSound();
    // Undoes the tag given at loading and yields the slot, 0 to 2. Other values are dropped before
    // the menus close.
    const int slot = sender.tag() - kTagChallengeRow0;
    if (slot < 0 || slot > 2)
        return;
    closeMenus();
    std::weak_ptr<bool> alive = alive_;
    platform::RunLoop::main().nextTurn([this, alive, slot] {
        if (auto a = alive.lock(); a && *a)
            table_.startChallenge(slot);
    });
}

// ---- Game dialogs and rules ----------------------------------------------------------------------

void MenuScene::showGameDialog(const char* file, const std::string& header,
                               const std::vector<std::pair<const char*, int>>& buttons,
                               bool rescaleExisting) {
    // Puts a question over the table, which stays visible. The last entry of buttons must be the
    // cancel answer, because its tag is sent when the layout cannot be loaded or the panels are
    // released.
    table_.hideMenuBar();
    // Stops animations still running on these panels, so they do not play on under the dialog.
    for (auto* panel : {&mainMenu_, &dailyChallengePanel_})
        if (*panel && (*panel)->hasRunningActions())
            (*panel)->stopAllActions();
    engine_.startDirector();
    // One dialog at a time; a request for the other kind replaces the one that is up.
    if (messageDialog_ && messageDialogFile_ != file)
        remove(messageDialog_);
    // The same layout is still up, so it is reused with its listeners; tags, header and texts are
    // refreshed further down.
    if (messageDialog_) {
        if (rescaleExisting)
            engine_.scalePanel(*messageDialog_, FitBasis::ContentSize, 1.0f);
    } else {
        // Loaded directly and not through load, because a failure here must also answer the
        // question, after undoing just the menu bar and director steps taken above.
        auto panel = engine_.loadPanel(file);
        if (!panel) {
            platform::logLine("menus", "the layout %s could not be loaded", file);
            table_.unHideMenuBar();
            engine_.stopDirector();
            // Answered as cancelled: the board does not wait (its clock held) for a question
            // nobody sees.
            if (!buttons.empty())
                table_.messageBoxResponse(buttons.back().second);
            return;
        }
        for (auto& [name, tag] : buttons)
            wire(*panel, name, tag, &MenuScene::onMessageBoxButton);
        panel->setCascadeOpacity(true);
        engine_.scalePanel(*panel, FitBasis::ContentSize, 1.0f);
        engine_.addPanel(panel);
        messageDialog_ = panel;
        messageDialogFile_ = file;
    }
    messageDialog_->setLocalZOrder(40000);
    if (auto h = messageDialog_->find("header"))
        h->setSpriteFrame(header);
    engine_.centerPanel(*messageDialog_);
    messageDialog_->setVisible(true);
    messageDialog_->setOpacity(255);
    std::vector<int> tags;
    for (auto& [name, tag] : buttons) {
        // Set for a reused dialog too, since the new request may use the same layout with other
        // tags.
        if (auto button = messageDialog_->find(name))
            button->setTag(tag);
        tags.push_back(tag);
    }
    // The table's words for this question: what each answer counts and costs, the game asked for.
    const auto words = table_.dialogWords(tags);
    // An empty text leaves the node's present words in place.
    for (const auto& [node, text] :
         {std::pair{"message", &words.message}, std::pair{"newDealNote", &words.newDealNote},
          std::pair{"restartNote", &words.restartNote}})
        if (!text->empty())
            setText(messageDialog_->find(node), *text);
    // Kept for releaseAllPanels, which may have to answer for the user.
    messageDialogCancelTag_ = buttons.empty() ? 0 : buttons.back().second;
    // The table stays in view behind the dialog.
    showSurface(true);
}

void MenuScene::showNewOrRedealDialog(const std::string& header, int redealTag, int restartTag,
                                      int cancelTag) {
    // Cancel stands last, as showGameDialog expects. With true, a dialog that is already up is
    // scaled again.
    showGameDialog("NewOrReadealGameScene.csb", header,
                   {{"redealButton", redealTag}, {"restartButton", restartTag}, {"cancelButton", cancelTag}},
                   true);
}

void MenuScene::showNewGameDialog(const std::string& header, int startTag, int cancelTag) {
    // The question says what its answer does: the new-game question counts the game under way as
    // a loss, the restart question (the same two buttons) deals again and counts nothing.
    const char* file = startTag == kTagRestart ? "RestartDealScene.csb" : "NewGameScene.csb";
    showGameDialog(file, header, {{"startButton", startTag}, {"cancelButton", cancelTag}}, false);
}

// Withdraws the question without an answer: unlike a button press, this sends nothing to the
// table.
void MenuScene::closeGameDialog() {
    if (!shown(messageDialog_))
        return;
    messageDialog_->setVisible(false);
    remove(messageDialog_);
    messageDialogFile_.clear();
    hideMenuLayer();
}

// Shared by the game dialog and the rules page. If both are up the dialog is handled first, and
// the page needs a tap of its own.
void MenuScene::onMessageBoxButton(MenuNode& sender, int event) {
    if (event != kTouchEnded)
        return;
    if (shown(messageDialog_)) {
        clickSound();
        // Read before the panel is removed, because the sender belongs to it and may go with it.
        const int tag = sender.tag();
        messageDialog_->setVisible(false);
        remove(messageDialog_);
        messageDialogFile_.clear();
        hideMenuLayer();
        // Sent after the dialog is gone and the layer hidden. The table may ask the next question
        // from within this call, and a later cleanup would take that one down.
        table_.messageBoxResponse(tag);
        return;
    }
    if (shown(rulesPage_)) {
        clickSound();
        rulesPage_->setVisible(false);
        // Lets showRules open the page again; the panel itself stays loaded.
        rulesPageUp_ = false;
        hideMenuLayer();
    }
}

// The rules are looked up under the menu name, while the page is headed with the human one. A game
// without rules text shows nothing and changes nothing.
void MenuScene::showRulesOfGame(int game) {
    auto text = table_.rulesText(table_.menuGameName(game));
    if (!text)
        return;
    showRules(table_.humanGameName(game), *text, kTagCancel);
}

void MenuScene::showRules(const std::string& name, const std::string& text, int tag) {
    // A second request while the page is up is dropped, so the text being read is not replaced.
    if (rulesPageUp_)
        return;
    showMenuLayer();
    if (!rulesPage_) {
        auto panel = load(table_.isPortrait() ? "RulesScenePortrait.csb" : "RulesSceneLandscape.csb");
        if (!panel)
            return;
        engine_.scalePanel(*panel, FitBasis::MeasuredExtent, 1.0f);
        panel->setCascadeOpacity(true);
        engine_.addPanel(panel);
        rulesPage_ = panel;
    }
    // Set only after a successful load; set earlier, a failed load would block later requests.
    rulesPageUp_ = true;
    engine_.centerPanel(*rulesPage_);
    rulesPage_->setLocalZOrder(40000);
    rulesPage_->setVisible(true);
    rulesPage_->setOpacity(255);
    // Wired on each show because the tag comes from the caller and may differ from last time.
    wire(*rulesPage_, "startButton", tag, &MenuScene::onMessageBoxButton);
    setText(rulesPage_->find("game_name"), name);
    engine_.setRulesText(*rulesPage_, text);
}

// ---- Win screens -------------------------------------------------------------------------------

void MenuScene::showWinMenu() {
    showWinMenuScore();
    const int g = table_.currentGameNumber();
    // A deal is shared only if sharing is possible, it was not a winnable deal to begin with, more
    // are needed for this game, and the game is not one of 80 to 82.
    if (table_.canShareGames() && !table_.winnableGame() && table_.needMoreWinnableGames(g) && g != 80 &&
        g != 81 && g != 82)
        table_.shareGame();
}

void MenuScene::showWinMenuScore() {
    engine_.startDirector();
    if (!winLayer_) {
        auto panel = load("WinLayerScore.csb");
        if (!panel)
            return;
        panel->setCascadeOpacity(true);
        engine_.addPanel(panel);
        wire(*panel, "Button_menu", kTagMainMenu, &MenuScene::onWinLayerButton);
        wire(*panel, "Button_redeal", kTagRestart, &MenuScene::onWinLayerButton);
        winLayer_ = panel;
    }
    engine_.scalePanel(*winLayer_, FitBasis::ContentSize, 1.2f);
    engine_.centerPanel(*winLayer_);
    auto& w = *winLayer_;
    const char* scoreLabels[] = {"scorelabel", "BitmapFontLabel_1", "thisTime",    "thisMoves", "thisScore",
                                 "bestScore",  "bestScore_0",       "bestScore_1", "bestTime",  "bestMoves"};
    // With scoring off the labels are hidden and no score is sent to the score service either.
    if (table_.scoreDisabled()) {
        for (const char* label : scoreLabels)
            setVisible(w.find(label), false);
    } else {
        // Must precede the statText calls, which take no game and so depend on the one selected
        // here.
        table_.setStatsCurrentGame(table_.currentGameNameHuman());
        const bool cash = table_.cashGame();
        // Also makes the label visible, since a layer still in place from an earlier call may have
        // it hidden.
        auto put = [&](const char* label, const std::string& text) {
            if (auto node = w.find(label)) {
                node->setText(text);
                node->setVisible(true);
            }
        };
        put("scorelabel", table_.highScoreText());
        setVisible(w.find("BitmapFontLabel_1"), true);
        put("thisTime", table_.timeText(table_.gameTime()));
        put("thisMoves", std::to_string(table_.realNumberOfMoves()));
        // The score row's own cell beside the best: this game's score as the table shows it.
        put("thisScore", table_.highScoreText());
        put("bestScore", table_.statText(5, cash));
        put("bestTime", table_.statText(23, false));
        put("bestMoves", table_.statText(24, false));
        const long long s = table_.intScore();
        const int g = table_.currentGameNumber();
        std::weak_ptr<bool> alive = alive_;
        // The answer may come later or without a value. The label is filled when it arrives, and
        // showBestScore copes with a layer that has gone meanwhile.
        scores_.raise(numbered("bestWorldScore_%d", g), s, [this, alive](std::optional<long long> best) {
            if (auto a = alive.lock(); a && *a)
                showBestScore("bestScore_1", best);
        });
        // The backend's class name keeps its historic spelling.
        scores_.raise(numbered("bestTodaydScore_%d", g), s, [this, alive](std::optional<long long> best) {
            if (auto a = alive.lock(); a && *a)
                showBestScore("bestScore_0", best);
        });
    }
    // Only the surface is shown for now, so the table stays visible behind the fade; the full menu
    // layer follows when the fade ends.
    showSurface(true);
    w.setLocalZOrder(40000);
    w.setOpacity(0);
    w.setVisible(true);
    // Held weakly so that the fade's callback does not keep a removed layer alive.
    std::weak_ptr<MenuNode> layer = winLayer_;
    engine_.fadeIn(w, 0.75, [this, alive = std::weak_ptr<bool>(alive_), layer] {
        auto a = alive.lock();
        auto shownLayer = layer.lock();
        // The layer may have been left (or replaced) while it faded in.
        if (!a || !*a || !shownLayer || shownLayer != winLayer_ || !shownLayer->isVisible())
            return;
        showMenuLayer();
        shownLayer->setOpacity(255);
    });
}

// Without a value, or once the layer is gone, nothing is changed. Cash games write the score as
// currency, others as a plain decimal.
void MenuScene::showBestScore(const char* label, std::optional<long long> best) {
    if (!best || !winLayer_)
        return;
    const auto style = table_.cashGame() ? platform::NumberStyle::Currency : platform::NumberStyle::Decimal;
    if (auto node = winLayer_->find(label)) {
        node->setText(platform::NumberFormatter::shared(style).format(static_cast<double>(*best)));
        node->setVisible(true);
    }
}

void MenuScene::onWinLayerButton(MenuNode& sender, int event) {
    // The first tap empties winLayer_, so a second tap on the way stops here and cannot redeal
    // twice.
    if (!shown(winLayer_) || event != kTouchEnded)
        return;
    clickSound();
    // Read before the layer, and possibly the sender with it, is removed.
    const int tag = sender.tag();
    winLayer_->setVisible(false);
    remove(winLayer_);
    // The menu path skips hideMenuLayer because showMainMenu puts the layer up itself. A redeal
    // needs the table back first.
    if (tag == kTagMainMenu) {
        showMainMenu();
    } else if (tag == kTagRestart) {
        hideMenuLayer();
        table_.redealHand();
    }
}

void MenuScene::showChallengeWinMenu() {
    engine_.startDirector();
    if (!challengeEndPanel_) {
        auto panel = load("DailyChallengeEnd.csb");
        if (!panel)
            return;
        engine_.scalePanel(*panel, FitBasis::MeasuredExtent, 1.0f);
        panel->setCascadeOpacity(true);
        engine_.addPanel(panel);
        wire(*panel, "Button_menu", kTagMainMenu, &MenuScene::onChallengeEndButton);
        challengeEndPanel_ = panel;
    }
    auto& p = *challengeEndPanel_;
    engine_.centerPanel(p);
    const int r = table_.challengeIndex();
    const Challenge c = table_.challenge(r);
    setText(p.find("scorelabel"), table_.highScoreText());
    setText(p.find("scorelabel_0"), std::to_string(table_.challengeMoves()));
    setText(p.find("scorelabel_1"), std::to_string(c.gameScore));
    setText(p.find("scorelabel_0_0"), std::to_string(c.gameMoves));
    // An unknown slot gives an empty frame name, and the banner then keeps the picture it has.
    if (auto banner = p.find("ip_top_easy_1"); banner && !challengeBannerFrame(r).empty())
        banner->setSpriteFrame(challengeBannerFrame(r));

    showSurface(true);
    p.setLocalZOrder(40000);
    p.setOpacity(0);
    p.setVisible(true);
    // Identifies this showing. If it is 3 and the panel is dismissed, the counter becomes 4 and
    // the fade's callback no longer matches.
    const int showing = ++challengeEndShowing_;
    engine_.fadeIn(p, 0.75, [this, alive = std::weak_ptr<bool>(alive_), showing] {
        auto a = alive.lock();
        // Dismissed, released or shown again while fading: this fade shows nothing.
        if (!a || !*a || showing != challengeEndShowing_ || !shown(challengeEndPanel_))
            return;
        showMenuLayer();
        challengeEndPanel_->setOpacity(255);
    });

    auto& prefs = platform::Preferences::standard();
    // Slots 0 to 2 keep their goals in the preferences. Higher slots bring them in
    // challengeStatus, and nothing is stored for them here.
    const bool friendSlot = r > 2;
    ChallengeGoals before;
    if (friendSlot) {
        // Bit 4 is completion, 2 the moves, 1 the score: a status of 5 means completed and score
        // beaten, with the moves goal still open.
        before = {(c.challengeStatus & 4) != 0, (c.challengeStatus & 2) != 0, (c.challengeStatus & 1) != 0};
    } else {
        before = {prefs.boolForKey(numbered("daily_%d_0", r)), prefs.boolForKey(numbered("daily_%d_1", r)),
                  prefs.boolForKey(numbered("daily_%d_2", r))};
    }
    // Indexed by goal number (0 complete, 1 moves, 2 score), as is the array of earlier states
    // below; the node names count from 1.
    const char* boxes[] = {"challenge_1", "challenge_2", "challenge_3"};
    const bool was[] = {before.complete, before.beatMoves, before.beatScore};
    // The boxes first show the state before this win, so the goals reached just now can be ticked
    // and celebrated on top of it.
    for (int goal = 0; goal < 3; ++goal)
        if (auto box = p.find(boxes[goal]))
            box->setSelected(was[goal]);
    const auto plan =
        planChallengeEnd(before, table_.challengeMoves(), c.gameMoves, c.gameScore, table_.gameScore());
    for (const auto& reached : plan.newlyReached) {
        // Uses the same key form that fillChallengeRow reads, so the challenge panel shows the
        // goal the next time it is filled.
        if (!friendSlot)
            prefs.setBool(numbered("daily_%d_%d", r, reached.goal), true);
        if (auto box = p.find(boxes[reached.goal])) {
            box->setSelected(true);
            engine_.celebrate(*box, reached.delay);
        }
        std::weak_ptr<bool> alive = alive_;
        platform::RunLoop::main().perform(alive_, "playTitle:", reached.goal, reached.delay,
                                          [this, alive, sound = reached.sound] {
                                              // Muting is tested when the sound is due, not when
                                              // it is scheduled, so switching the sound off in
                                              // between silences it.
                                              if (auto a = alive.lock(); a && *a && !table_.soundMuted())
                                                  table_.playTitle(sound);
                                          });
    }
    // In goal order too, although the numbers in these node names run the other way.
    const char* marks[] = {"ip_c_completegame_3", "ip_c_beatmoves_2", "ip_c_beatscore_1"};
    for (int goal = 0; goal < 3; ++goal)
        if (auto mark = p.find(marks[goal])) {
            // Visible for goals that were open before this win, whether or not the win reached
            // them.
            mark->setVisible(!was[goal]);
            if (!was[goal])
                engine_.pulse(*mark);
        }
    // Queued, not waited for; a write that fails is said from the save thread's report (and on
    // screen by the board, which watches the settings' saves).
    if (!friendSlot)
        prefs.synchronizeSoon([](const platform::SaveReport& report) {
            if (report.outcome == platform::SaveOutcome::Failed)
                platform::logLine("menus", "the daily challenge goals could not be stored: %s",
                                  report.error.c_str());
        });
}

void MenuScene::onChallengeEndButton(MenuNode& sender, int event) {
    // A hidden panel ignores further taps, so the menu is opened once for one dismissal.
    if (!shown(challengeEndPanel_) || event != kTouchEnded)
        return;
    clickSound();
    challengeEndPanel_->setVisible(false);
    // Invalidates a fade still in progress. The panel stays loaded for the next challenge.
    ++challengeEndShowing_;
    if (sender.tag() == kTagMainMenu)
        showMainMenu();
}

}  // namespace menus
