// BoardController: the application's one main view controller. It owns the board view (the
// table), the statistics store, the table menus' controller, the backend traffic and every
// setting; it starts, watches, saves and restores games and runs the one-second game clock.
// It is also the card table's TableServices (installed when its view loads). Reached through
// instance(). Main thread only; timers and backend replies arrive on the main run loop.
// Split by concern: BoardController.cpp (view, services, accessors), BoardControllerStartup.cpp,
// BoardControllerLifecycle.cpp, BoardControllerSettings.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/BlockAlertView.h"  // BlockAlertHost
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/services/ObjectStore.h"
#include "table/TableServices.h"

class BoardUIView;
class Game;
class MenuCode;
class MenuController;
class MoviePlayer;
class ScoreCode;
class StatTracking;
struct BoardPokerState;
class PlayerCell;
class PokerBank;
struct UserInfo;
namespace platform {
class Image;
class Layer;
class Preferences;
class Reachability;
struct SaveReport;
class Timer;
class View;
}  // namespace platform

// The dialog button tags of the menu scene's new-game dialogs.
inline constexpr int kRestartDealTag = 100046;
inline constexpr int kCancelNewGameTag = 100047;
inline constexpr int kAbandonGameTag = 100050;
// The key, among the game's own saved values, of the mark that its start was counted.
inline constexpr const char* kStartCountedKey = "startCounted";

// What the saved game's format version and revision are written as.
inline constexpr int kSavedGameVersion = 103;
inline constexpr int kSavedGameRevision = 141;

class BoardController : public TableServices,
                        public BlockAlertHost,
                        public std::enable_shared_from_this<BoardController> {
  public:
    BoardController();
    ~BoardController() override;
    BoardController(const BoardController&) = delete;
    BoardController& operator=(const BoardController&) = delete;

    // The one controller, null before its view loaded.
    static BoardController* instance();
    // Start-up switches for tests and tools: seeding random() from entropy (a fixed seed keeps
    // a run reproducible) and the data the services use.
    static void setSeedsRandomFromEntropy(bool on);

    // ---- View and start-up -----------------------------------------------------------------------
    // Loads the view (the board view) with the frame; makes this the class-wide instance and the
    // table's services.
    void loadView(platform::Rect frame);
    void viewDidLoad();
    void viewDidAppear();
    bool isViewLoaded() const { return contentView_ != nullptr; }
    std::shared_ptr<platform::View> view() const;
    void gameDidLoad();
    void setupStats();
    void checkNetworkStatus();
    platform::Rect screenFrame() const;
    platform::Rect gameBoardFrame() const;

    // ---- Game life cycle -------------------------------------------------------------------------
    // Starts game `number`. Every way out of a game under way (gameUnderWay) comes here and asks
    // first (the new-game question over the old table). Leaving it for the pending game counts it
    // lost once (messageBoxResponse).
    void startGameNumber(int number);
    void messageBoxResponse(int tag);
    // The game on the table is under way: its start was counted and its result not yet (a hold'em
    // hand: the user's hand dealt and not yet ended for the user). Whatever turn it is on, a
    // restarted deal or one undone to its deal included, leaving it asks first and counts it lost.
    // The start's mark is kept with the game's state, so a relaunch keeps it.
    bool gameUnderWay() const;
    // The restart button's question (a lost game has nothing to restart and is not asked about).
    void askToRestart();
    // A game question (new game, new deal or restart) is up and waits for its answer. While it is
    // up the game's clock stands still; a game that ends under it takes the question away.
    bool questionUp() const { return questionUp_; }
    // What a game question says besides its picture and buttons, in the player's terms, by the
    // tags of its buttons: `message` for the two-button questions, the two notes for the
    // new-deal-or-restart one. The same words in the menu scene's dialogs and the board's alerts.
    struct QuestionText {
        std::string message;
        std::string newDealNote;
        std::string restartNote;
    };
    QuestionText questionText(const std::vector<int>& tags) const;
    // A start option's deal: game `number` (-1: whichever game is dealt first) dealt from the
    // shuffles the host seeded with `seed` before the launch. The first such deal is kept with
    // the settings, so a later start naming the same game and seed finds it again and resumes it.
    struct SeededDeal {
        int number = -1;
        uint64_t seed = 0;
    };
    static void requestSeededDeal(std::optional<SeededDeal> deal);
    // The game on the table is game `number` as it was dealt for `seed`.
    bool dealInPlayIsSeeded(int number, uint64_t seed) const;
    void redealHand();
    // Watches the game for moves and its winner, and reports it at once as it stands (a game
    // that has moves counts as started).
    void addObservers();
    void removeObservers();
    void secondTimer();
    int gameTime() const { return timeForGame_; }
    void updateGameScore();
    std::string getHighScoreText();
    int getIntScore() const;
    void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters = {});
    void setCurrentGameNumber(int number);
    std::shared_ptr<Game> game() const;
    std::shared_ptr<platform::Layer> getTableLayer() const;
    std::shared_ptr<platform::Layer> getTopLayer() const;
    void dropEverything();
    static std::string cashString(int64_t amount);
    static std::optional<std::string> formatCurrencyValue(double value);
    static std::string myIDString() { return "localPlayer"; }
    int myIDNumber() const { return 0; }
    bool gameStarted() const { return gameStarted_; }
    bool gameWon() const { return gameWon_; }
    // The game on the table was lost (a timed game ran out) and counted so.
    bool gameLost() const { return gameLost_; }
    // The game on the table is over, won or lost: it has been counted, so leaving it asks nothing
    // and counts nothing, and it is not saved to be played on.
    bool gameFinished() const;
    int iCurrentGameNumber() const { return currentGameNumber_; }
    int iPreviousGameNumber() const { return previousGameNumber_; }
    const std::string& sCurrentGameName() const;
    const std::string& sCurrentGameNameHuman() const;
    bool canIMove() const { return canIMove_; }
    int pendingGameNumber() const { return pendingGameNumber_; }
    bool inChallengeGame() const { return inChallengeGame_; }
    int challengeMoves() const { return challengeMoves_; }
    int64_t startingMoney() const { return startingMoney_; }
    const std::string& currentScore() const { return currentScore_; }

    // ---- Saved game and settings -----------------------------------------------------------------
    // Saves statistics, the game in progress (in a file of its own, board/SavedGameFile.h) and the
    // settings, and waits until they are on disk.
    void writeStats();
    // The same save without waiting (a setting changed in play).
    void writeStatsSoon();
    bool loadGameFromDefaults();
    // After play (a turn ended or undone), the same save a few seconds later, written on the save
    // thread, so a crash loses at most those seconds of play.
    static constexpr double kSaveAfterPlaySeconds = 2;
    void saveGameSoon();
    bool saveIsDue() const { return saveTimer_ != nullptr; }
    // Where this launch kept a saved game it could not restore (empty when it restored or found none).
    const std::filesystem::path& savedGameKeptAs() const { return savedGameKeptAs_; }
    void toggleScale();
    int getGameScale();
    void setCardRevealsPickup(bool on);
    bool orientationIsLocked() const { return gameOrientationLock_ != 0; }
    void setGameOrientationBlindly(int lock) { gameOrientationLock_ = lock; }
    void setGameOrientation(int lock);
    int gameOrientationLock() const { return gameOrientationLock_; }
    void toggleLongAnimations() { longAnimations_ = !longAnimations_; }
    void toggleMenuPos() { menuAtTop_ = !menuAtTop_; }
    void toggleScore();
    void toggleHints();
    void toggleAutoMove();
    void toggleMute();
    void toggleBadges();
    void selectDeck(int choice);
    void loadSounds();
    bool soundMuted() const { return soundMuted_; }
    bool scoreDisabled() const { return scoreDisabled_; }
    bool hintsDisabled() const { return hintsDisabled_; }
    bool autoplayDisabled() const { return autoplayDisabled_; }
    void setRightHanded(bool on) { rightHanded_ = on; }
    int deckChoice() const { return deckChoice_; }
    int wallpaperChoice() const { return wallpaperChoice_; }
    int randomOffset() const { return randomOffset_; }

    // ---- Activation ------------------------------------------------------------------------------
    void setActive(bool active);
    bool appIsActive() const { return appIsActive_; }
    bool doneWithInit() const { return doneWithInit_; }
    bool alertIsUp() const { return alertIsUp_; }
    // A board alert on screen (the alert views come later; the flag is what the flow reads).
    void setAlertIsUp(bool up) { alertIsUp_ = up; }
    int supportedInterfaceOrientations() const;

    StatTracking* statTracker() const { return statTracker_.get(); }
    MenuController* menuController() const { return menuController_.get(); }
    const std::shared_ptr<BoardUIView>& contentViewShared() const { return contentView_; }

    // ---- TableServices ---------------------------------------------------------------------------
    BoardUIView* contentView() override { return contentView_.get(); }
    int currentGameNumber() const override { return currentGameNumber_; }
    bool menuAtTop() const override { return menuAtTop_; }
    int gameScale() const override { return gameScale_ == 0 ? 1 : gameScale_; }
    bool isPortrait() const override { return isPortrait_; }
    bool rightHanded() const override { return rightHanded_; }
    bool longAnimations() const override { return longAnimations_; }
    bool cardRevealsPickup() const override { return cardRevealsPickup_; }
    bool badgesOn() const override { return badgesOn_; }
    int cardBackChoice() const override { return cardBackChoice_; }
    std::shared_ptr<platform::Image> customImage() const override { return customImage_; }
    void updateCanPlay() override;
    bool clockHeld() const override { return questionUp_; }
    std::shared_ptr<platform::Layer> menuHitTest(platform::Point p, const LayerFilter& filter,
                                                 platform::Point* offset) override;
    void featureMenuBit(const std::shared_ptr<MenuBit>& bit) override;
    void respondToMenuBit(const std::shared_ptr<MenuBit>& bit) override;

    // ==== Menu bar, wallpapers, deals, challenges, rebuild (BoardControllerMenuBar.cpp,
    // BoardControllerWallpaper.cpp, BoardControllerDeals.cpp, BoardControllerChallenges.cpp,
    // BoardControllerRotation.cpp) ====================================================================
    // ---- Menu bar ----
    void hideMenuBar();
    void unHideMenuBar();
    void removeMenuBar();
    void menuBarNeedsDisplay();
    void updateChallengeBadge();
    void makeHide(const std::shared_ptr<platform::Layer>& layer, const std::string& type,
                  const std::string& subtype);
    void makeShow(const std::shared_ptr<platform::Layer>& layer, const std::string& type,
                  const std::string& subtype);
    // The bar's elements (null between removeMenuBar and the next addMenuBar).
    struct MenuBarLayers {
        std::shared_ptr<MenuBit> menuBanner, menuBannerTop;
        std::shared_ptr<ScoreCode> scoreLabel;
        std::shared_ptr<MenuCode> mainMenu, canIRestart, challengeIcon, resetChallenge, canIRedeal, canIUndo,
            canIplay, canAutoMove, newsRules;
    };
    const MenuBarLayers& menuBar() const { return bar_; }
    // Table x of a design x (a 1024-wide row).
    double menuBarX(double designX) const;

    // ---- Wallpapers, movies, card backs ----
    static std::optional<std::string> getWallpaperForChoice(int choice);
    int getWallpaperChoice() const { return wallpaperChoice_; }
    int getVideoChoice() const { return wallpaperChoice_; }
    void setWallpaperforChoice(int choice, platform::Rect fromRect);
    // Puts a stored choice back without asking: the custom choice shows its stored picture (the
    // felt when it cannot be read), never the picker.
    void restoreWallpaperChoice(int choice);
    void setVideoChoice(int choice);
    void startMovie(int choice);
    void stopMovie();
    void pauseMovie();
    void movieIdleDidReachEnd(MoviePlayer* player);
    MoviePlayer* avPlayer() const { return avPlayer_.get(); }
    const std::shared_ptr<platform::Layer>& avPlayerLayer() const { return avPlayerLayer_; }
    static std::shared_ptr<platform::Image> loadCustomImage(const std::string& name);
    void resetCustomImage();
    bool removeImage(const std::string& name);
    void resetBackgrounds();
    int getCardBack() const { return cardBackChoice_; }
    void setCardBack(int choice);
    void classicBack();
    int getDeck() const { return deckChoice_; }
    void reloadCardFronts();
    void reloadCardFronts(const std::shared_ptr<platform::Layer>& layer);
    // Applies the wallpaper choice as start-up and rebuilds do (the custom file, a movie, a picture).
    void applyWallpaper();
    // Shows the stored custom wallpaper (the felt when it cannot be read): the one picture a pick,
    // a launch and a rebuild all show, so the wallpaper right after a pick is the next launch's.
    void showCustomWallpaper();

    // ---- Configuration, winnable deals, shared games ----
    void loadGameConfig();
    bool needMoreWinnableGames(int number) const;
    int numberOfWinnableGames(int number) const;
    bool gameIsWinnable(int number) const;
    void loadWinnableGames();
    void startWinnable(int number);
    // Lays the next cached deal of the current game over the fresh one; a game whose deals were
    // never read has them read first and laid when they arrive.
    void reallyStartWinnable();
    void setWinnableGame(bool on) { winnableGame_ = on; }
    bool winnableGame() const { return winnableGame_; }
    bool loadedWinnable() const { return loadedWinnable_; }
    bool canShareGames() const { return canShareGames_; }
    bool needChallengeShares() const;
    void shareGame();
    int winnableLimit() const { return winnableLimit_; }
    int winnableCacheSize() const { return winnableCache_; }
    // The next deal's position in the backend's list of game n.
    int winnableSkip(int number) const;
    const std::vector<std::string>* cachedWinnable(int number) const;
    const platform::PlistValue::Dictionary& gameConfig() const { return configuration_; }

    // ---- Challenges ----
    struct ChallengeGame {
        std::string board;
        int gameNumber = 0;
        int gameScore = 0;
        int gameMoves = 0;
        int gameTime = 0;
        std::string challengeID;
        int challengeStatus = 0;
    };
    void loadChallenges();
    // Fills slot i from a backend object's fields or a stored challenge record; false (slot
    // unchanged) when the game number or the deal is unusable.
    bool updateChallengeIndex(int index, const platform::PlistValue::Dictionary& object, bool fromFriend);
    void startChallenge(int index);
    void reallyStartChallenge();
    const ChallengeGame* getChallengeForIndex(int index) const;
    void setChallengeForIndex(int index, ChallengeGame data);
    platform::PlistValue::Array getPersonalChallenges();
    platform::PlistValue::Array getReceivedChallenges();
    void saveDownloadAs(const std::string& key, const std::vector<platform::StoreObject>& objects,
                        const std::string& idKey);
    static void addInfoToLedger(const platform::StoreObject& object, platform::PlistValue::Array& ledger);
    void addPersonalChallenge(const std::string& id, const platform::StoreObject& object);
    bool addReceivedChallenge(const std::string& id);
    bool loadedChallenges() const { return loadedChallenges_; }
    int challengeIndex() const { return challengeIndex_; }
    bool wantToStartChallengeGame() const { return wantToStartChallengeGame_; }
    bool wantToStartWinnableGame() const { return wantToStartWinnableGame_; }

    // ---- Board view rebuild and rotation ----
    void remakeGameView(bool reapplyWallpaper);
    // The host's size change; `cancelled` when the transition did not complete.
    void viewWillTransitionToSize(platform::Size size, bool cancelled = false);
    static bool shouldAutorotate() { return true; }

    // ---- Device turns: the one decision both hosts ask (BoardControllerRotation.cpp) ----
    // The mask bit of an orientation as the phone's system numbers them: portrait 2, upside-down
    // 4, landscape right 8, landscape left 16.
    static int orientationMaskBit(platform::Orientation orientation);
    // The orientations offered now: this controller's answer narrowed by the application's own
    // (no upside-down on a phone).
    int allowedOrientations() const;
    bool allowsOrientation(platform::Orientation orientation) const;
    enum class DeviceTurn { Turned, Unchanged, Refused };
    // The device turns: refused (nothing changes, one log line) when the orientations offered
    // now do not include it; otherwise the device takes the orientation, the host's window takes
    // the screen's shape (the orientation request handler, else the board's own window) and the
    // table is rebuilt for it, a finger's drag ended first.
    DeviceTurn turnDevice(platform::Orientation orientation);
    // The host's screen took another size (a desktop window resized by the user): the shape's
    // orientation is asked for as a turn. False when the game does not allow that shape: the
    // table keeps its last allowed layout and size, and the host shows it scaled to fit.
    bool screenDidChangeSize(platform::Size size);
    // A device held in an orientation no longer offered (after a game change or a lock change)
    // turns to an offered one, as the phone would: now, or on the run loop's next turn (after the
    // game start that asked).
    void turnToAllowedOrientation();
    // The same on the run loop's next turn (after the menu's button that changed the lock).
    void turnToAllowedOrientationSoon();
    // The script names of the four orientations ("portrait", "upside-down", "landscape-left",
    // "landscape-right") and of the ones a mask offers, comma-separated.
    static const char* orientationName(platform::Orientation orientation);
    static std::string orientationNames(int mask);
    // The message-of-the-day alert (its text stays readable for the host and tests).
    void showMessageOfTheDay(const std::string& text);
    const std::string& messageOfTheDay() const { return messageOfTheDay_; }
    std::shared_ptr<CustomBadge> makeBadge(const std::string& text) override;
    // ==== End of menu bar and deals ===================================================================

    // ==== Poker: seat cards, money, the hold'em table and its bar, the slot machine
    // (BoardControllerPoker.cpp, BoardControllerPokerBar.cpp; state in BoardControllerPoker.h) ==========
    BoardPokerState& poker();
    PokerBank& pokerBank();
    // The hold'em table's report of the user's result in the hand under way (statistic 1 won or
    // 2 lost): counted once for a hand counted started; later reports of the same hand (the
    // showdown after the user's fold) are not counted again.
    void countHandResult(int index);
    // The program quits: a hold'em hand under way cannot be played on by the next run (its table
    // starts afresh), so it is counted lost now. A solitaire game is saved and carried on instead.
    void countHandLeftAtQuit();
    // The poker table's defaults (seats, table number, computer players); stored with the settings.
    void loadMultiPlayerDefaults();
    // The statistics are the caller's (saveEverything writes them once a save). `now`: handed to the
    // save thread at once (never waited for); else left to the caller's save (see saveEverything).
    void writeMultiPlayerDefaults(bool now = true);
    int numberOfPlayers() const;
    // Seat records and their cards.
    std::shared_ptr<UserInfo> updateLocalUserCard(const std::string& udid,
                                                  const std::map<std::string, std::string>& values);
    // The record's picture becomes image (the default picture for a null one) and its card, if
    // any, shows it; null for a player id without a record.
    std::shared_ptr<UserInfo> updateLocalUserCardWithImage(const std::string& udid,
                                                           const platform::Image& image);
    std::shared_ptr<UserInfo> userInfoForUDID(const std::optional<std::string>& udid = std::nullopt) const;
    std::vector<std::string> playerUDIDList() const;
    std::shared_ptr<PlayerCell> userCardForUDID(const std::string& udid) const;
    std::shared_ptr<PlayerCell> createUserCard(const std::shared_ptr<UserInfo>& info);
    void positionUserCard(platform::Point point, const std::string& udid);
    void showUserCardListFor(const std::vector<std::string>& udids);
    void hideUserCardList();
    void resetDisplayForUDID(const std::string& udid);
    void setUserCardStatus(const std::string& status, const std::string& udid);
    void setDealer(int mark, const std::string& udid);
    void showWinningsForUserCardForUDID(const std::string& udid, int64_t winnings);
    void hideWinningsOnUserCardForUDID(const std::string& udid);
    void startTimerOnUserCardForUDID(const std::string& udid, int seconds);
    void hideTimerOnUserCardForUDID(const std::string& udid);
    void hideAllTimers();
    // Money (the bank's rules); the table's money spending lands here too.
    bool addToScore(int64_t amount, const std::string& udid, bool gainXP) override;
    bool goodForAmount(int64_t amount, const std::string& udid, bool richUncle);
    bool rebuyinForUDID(const std::string& udid);
    int64_t getBank() const;
    int64_t getBigBank() const;
    int64_t myRichUncle();
    void resetCash();
    void updateServerForUDID(const std::string& udid);
    int onLevel();
    void resetGameToLevel(int level);
    void loseGame();
    bool haveStars() const { return false; }
    void earnPoints(int, int) {}
    void spendStar() {}
    // Spins and the daily win of the slot machine.
    int getDailySpinTotal();
    void setDailyWin(int win);
    void hideDailyWinnings();
    // The table: a seat more or less, the next hand, the alerts of a refused deal.
    void changePlayerCount(bool add);
    void redealPokerHand();
    void notEnoughToPlay();
    void tooManyBustToPlay();
    // The hold'em bar. A new table's bar starts from its first state; the bar of a table laid out
    // again (keepState) goes on from the state it had, then shows what the hand offers now.
    void addPokerMenuBar(bool keepState = false);
    void removePokerMenuBar();
    // The bar of a table laid out again: the hold'em bar going on from its state, else the
    // solitaire bar.
    void addMenuBarForGame();
    void updateCanPlayPoker();
    void hidePokerGameUI();
    void newCallRaiseAmounts();
    void pokerMenuBarNeedsDisplay();
    std::string getCurrentCallMarker();
    std::string getCurrentRaiseMarker();
    // The slot machine (one at a time).
    void showSpinner();
    // Places the slot machine that is up over the board (again after a rebuild or a size change).
    void placeSlotMachine();
    void removeSlotMachine();
    void closeSpinner();
    void closeStuff() { closeSpinner(); }
    // A tapped poker button (57-67, 69, 72, 73, 75, 87-97, 3000 and up); false for other tags.
    bool respondToPokerMenuBit(const std::shared_ptr<MenuBit>& bit, int tag);
    // A finished Poker Solitaire grid (from the win sequence).
    void pokerGameWon(const std::shared_ptr<Game>& game);
    // The host's way of turning the screen when the device turns (a desktop window takes the size;
    // the board has laid its own window out already and needs no report back).
    void setOrientationRequestHandler(std::function<void(platform::Size)> handler) {
        orientationRequest_ = std::move(handler);
    }
    // ==== End of poker ==================================================================================

    // ==== Board alerts and custom pictures (BoardControllerAlerts.cpp) ================================
    // The board alert on screen, null when none; setAlert(nullptr) also clears alertIsUp.
    const std::shared_ptr<BlockAlertView>& alert() const { return alert_; }
    void setAlert(std::shared_ptr<BlockAlertView> alert);
    // Shows an alert as the board alert: stores it, shows it and sets alertIsUp (an earlier board
    // alert leaves without running a handler).
    void presentAlert(const std::shared_ptr<BlockAlertView>& alert);
    void showPrivacyPolicy();
    void resetStats();
    // The menu scene's new-game dialogs while no menu scene draws them: a board alert with the
    // header picture whose buttons answer messageBoxResponse with their dialog tags, in order.
    void showDialogAlert(const std::string& header, const std::vector<int>& tags);
    // A dialog alert still up leaves without an answer (messageBoxResponse closes it).
    void closeDialogAlert();
    bool dialogAlertUp() const { return alert_ && dialogAlert_; }
    // Tells the user that something they asked for failed (a picture that could not be stored).
    void showFailureAlert(const std::string& message);
    // BlockAlertHost.
    std::shared_ptr<platform::View> alertRootView() override;
    std::shared_ptr<platform::Layer> alertTableLayer() override;
    platform::Rect alertBoardFrame() override;
    platform::Size alertScreenSize() override;
    bool alertIsTablet() override;
    void clearAlert() override { setAlert(nullptr); }

  private:
    // The launch's report of damaged user files kept aside (empty when there is none, or once the
    // user has answered it). It is due once the launch's configuration reply has been handled, so
    // it never takes the place of the message of the day that reply may show, and it shows as
    // soon as no board alert is up; an alert that takes its place brings it back when it leaves.
    void reportDamagedFiles();
    void configurationReplyHandled();
    std::string damagedFilesReport_;
    bool damagedFilesReportDue_ = false;

  public:
    // A save that could not be written (the game's file or the settings: a full disk, a folder
    // that cannot be written) is said once, in one sentence naming every file failing then and
    // why, as soon as no board alert is up; play goes on and the files on disk stay as they were.
    // Each file is said again when it starts failing: a file that failed is said again only after
    // a save of its own lands, and another file failing later is said (with the first) at once. Installed as
    // the save thread's observer at start-up; the save thread only keeps its reports, and the main thread
    // takes them each second of the game clock and after a save it waited for (the save thread wakes nothing:
    // a wake can reach the window system, which must never be called from there).
    void noteSaveReport(const std::filesystem::path& file, const platform::SaveReport& report);
    void takeSaveReports();
    // The sentence waiting to be shown, or shown last (tests).
    const std::string& saveFailureSentence() const { return saveFailures_.sentence; }

  private:
    void reportSaveFailure();
    void watchSaves();
    struct SaveFailures {
        // Failing now, the game's file and the settings, and why (as the player reads it).
        bool gameFailing = false, settingsFailing = false;
        std::string gameWhy, settingsWhy;
        std::string sentence;
        bool due = false;  // the sentence waits for the alert slot
    } saveFailures_;
    struct SaveReports;  // what the save thread reported, not yet taken (BoardControllerAlerts.cpp)
    std::shared_ptr<SaveReports> saveReports_;
    std::shared_ptr<BlockAlertView> alert_;
    bool dialogAlert_ = false;
    // ==== End of board alerts ==========================================================================

  public:
    // ==== Layer menus (MenuController: SideMenu.cpp, MenuPages.cpp, WinnerLayer.cpp) ==================
    // The win screen is the menu scene's: a win never shows the layer win sheet as well (two win
    // screens would lie over each other). Tests of the layer sheet itself, which run without a menu
    // scene, turn it on.
    void setShowsLayerWinSheet(bool on) { showsLayerWinSheet_ = on; }
    bool showsLayerWinSheet() const { return showsLayerWinSheet_; }

  private:
    bool showsLayerWinSheet_ = false;
    // ==== End of layer menus ===========================================================================

  private:
    // reallyStartWinnable's second half: the next cached deal laid on the table.
    void layWinnableDeal();
    // Start-up's work that the first frame does not show (the store's whole check, the card
    // style's faces, the sounds), put off until after it (Launch::afterFirstFrame).
    void loadAfterFirstFrame();
    // Step 4 of a game start, shared with the restore: the number, menu choice and names.
    void makeGameCurrent(int number);
    // The offered orientation a device held in an orientation no longer offered turns to, or
    // nullopt when its orientation is offered.
    std::optional<platform::Orientation> orientationToTurnTo() const;
    // The device, the host's window and the board view take the orientation's screen size.
    platform::Size takeOrientation(platform::Orientation orientation);
    // A game about to start on a screen it does not allow: the screen takes an offered shape
    // first, so the new table is built for it (nothing of the old table is rebuilt).
    void takeAllowedShapeBeforeStart();
    void onGameChanged(const std::shared_ptr<Game>& game);
    void winSequence(const std::shared_ptr<Game>& game);
    bool startMultiplayerGame(int number);
    // The new-game question, when the game on the table is under way: true when it is up (the
    // start of `number` waits for its answer). A solitaire game with no move left is counted lost
    // in landscape and left without it.
    bool askBeforeLeaving(int number);
    // The game on the table is left for another while under way: counted lost, once.
    void countGameLeft();
    // Shows a game question (two or three button tags) over the table and holds the clock.
    void askQuestion(const std::string& header, const std::vector<int>& tags);
    // The question is down: the clock runs again; `cancelled` drops what waited for its answer (a
    // challenge, winnable or seeded deal), so it cannot land on a later game's table.
    void questionGone(bool cancelled);
    // The game ended (won or lost) under a question: the question goes unanswered.
    void takeQuestionAway();
    // Something other than the game on the table is asked for: another game or a daily
    // challenge, named by the question (no restart of the old deal is offered for it).
    bool asksForAnotherGame(int number) const;
    // The start of the game on the table was counted (kept with the game's state).
    void markStartCounted();
    // A hold'em hand the user was dealt into, counted started and not yet ended for the user.
    bool holdEmHandUnderWay() const;
    // Seeds the shuffles for the deal of game `number` about to be laid, when a start option's seed
    // names it (requestSeededDeal).
    void seedRequestedDeal(int number);
    // Keeps the deal just laid as the seeded deal a start option asked for (requestSeededDeal).
    void noteSeededDeal();
    std::function<void(platform::Size)> orientationRequest_;
    void addMenuBar();
    // Keeps a saved game that cannot be restored in a file of its own (the saved game's file moved
    // aside, or the bytes an older build kept in the settings written beside it) and notes where.
    void keepCorruptSavedGame(const std::vector<uint8_t>& data, bool inFile, const std::string& reason);
    // The steps of loadGameFromDefaults: the settings read, the game an older build refused and kept
    // in the settings moved to a file of its own, the looks of a first launch, the game an older
    // build kept in the settings moved to its own file (it leaves them only once that file is
    // written, or when the file is there already), and a game read laid on the table (false: its
    // board cannot be dealt).
    void readSettings();
    void keepAsideGameRefusedEarlier();
    void useFirstLaunchLooks();
    void moveOldSaveToItsFile(int number, const std::vector<uint8_t>& archive);
    void dropOldSave(const char* why);
    bool layRestoredGame(const std::shared_ptr<Game>& saved);
    // What this launch found and told (damagedFilesReport): the game an older build refused, now in
    // a file of its own; and whether the game was restored without the settings of this build.
    std::filesystem::path earlierGameKeptAs_;
    bool restoredWithoutSettings_ = false;
    // Statistics, the game and the settings handed to the save thread (writeStats waits for them).
    // `now` (writeStats): the poker record is written at once too; else (the save after play)
    // nothing here waits for the disk, and the caller has the settings written soon.
    void saveEverything(bool now);
    // Every setting the controller keeps, put in the settings (not written: the caller's save or
    // synchronize writes them).
    void storeSettings();
    std::shared_ptr<platform::Timer> saveTimer_;
    // How many of the game's oldest turns its last save left out to stay within what a launch
    // reads, and of which game: the next save starts there (savedgame::encode).
    size_t savedLeftOut_ = 0;
    std::weak_ptr<Game> savedLeftOutOf_;
    std::filesystem::path savedGameKeptAs_;
    bool isCashGame() const;
    platform::Preferences& prefs() const;

    std::shared_ptr<BoardUIView> contentView_;
    std::unique_ptr<StatTracking> statTracker_;
    std::unique_ptr<MenuController> menuController_;
    std::unique_ptr<platform::Reachability> reachability_;
    std::shared_ptr<platform::Timer> gameClock_;
    std::shared_ptr<platform::Image> customImage_;
    platform::PlistValue::Dictionary configuration_;
    int observerIds_[2] = {0, 0};
    std::weak_ptr<Game> observedGame_;
    uint64_t networkObserver_ = 0;

    // Flags of start-up and activation.
    bool appIsActive_ = false;
    bool alertIsUp_ = false;
    bool doneWithInit_ = false;
    bool isPortrait_ = false;

    // The game in play.
    int currentGameNumber_ = 0;
    int previousGameNumber_ = 0;
    bool gameStarted_ = false;
    bool gameWon_ = false;
    // The win of the game now on the table has been recorded (a rebuilt or restored won game is
    // not counted, logged and shown again).
    bool winRecorded_ = false;
    // The game now on the table was lost (loseGame) and the loss counted.
    bool gameLost_ = false;
    bool canIMove_ = true;
    // The move search's answer the bar last showed, and whether the bar now being built shows it
    // again: a table laid out again for a new shape has the same board, except for a card still
    // in flight, and a second search would answer for a board without it (the bulb and the clock's
    // charge would change with the turn).
    int lastMoveCode_ = -1;
    bool barShowsLastSearch_ = false;
    bool playedWinSong_ = false;
    bool oldGame_ = false;
    int timeForGame_ = 0;
    int64_t startingMoney_ = 0;
    bool inChallengeGame_ = false;
    int challengeIndex_ = 0;
    int challengeMoves_ = 0;
    bool wantToStartChallengeGame_ = false;
    bool wantToStartWinnableGame_ = false;
    bool winnableGame_ = false;
    std::string currentScore_;
    // What the score panel was last given (the clock's tick, a win, a game start): a bar built
    // again for a new shape shows the same until the next tick.
    struct ShownScore {
        std::string text = "0";
        std::optional<platform::Color> scoreColor, movesColor;
    } shownScore_;
    int pendingGameNumber_ = 0;
    bool forceStart_ = false;
    bool questionUp_ = false;

    // Settings.
    bool menuAtTop_ = false;
    bool longAnimations_ = false;
    bool rightHanded_ = false;
    bool soundMuted_ = false;
    bool scoreDisabled_ = false;
    bool hintsDisabled_ = false;
    bool autoplayDisabled_ = false;
    bool badgesOn_ = true;
    bool cardRevealsPickup_ = false;
    int gameScale_ = 1;
    int gameOrientationLock_ = 0;
    int deckChoice_ = 0;
    int cardBackChoice_ = 0;
    int wallpaperChoice_ = 1;
    int randomOffset_ = 0;

    // ==== Part two state ================================================================================
    void refreshMoves();
    // Gives the score panel what it was last given.
    void showScore();
    void onConfigReply(std::optional<platform::StoreObject> object,
                       std::optional<platform::StoreError> error);
    void queryWinnable(int number, int skip, std::function<void(bool stored)> done);
    MenuBarLayers bar_;
    std::unique_ptr<MoviePlayer> avPlayer_;
    std::shared_ptr<platform::Layer> avPlayerLayer_;
    uint64_t movieObserver_ = 0;
    uint64_t dayObserver_ = 0;
    int winnableLimit_ = 2000;
    int winnableCache_ = 100;
    bool canShareGames_ = false;
    bool needSharedGames_ = false;
    std::array<int, 83> winnable_{};
    std::array<bool, 83> needMoreWinnable_{};
    bool loadedWinnable_ = false;
    std::map<std::string, std::vector<std::string>> gameWins_;
    std::array<ChallengeGame, 4> challenges_{};
    bool loadedChallenges_ = false;
    platform::PlistValue::Array challengesSent_;
    platform::PlistValue::Array challengesReceived_;
    std::string messageOfTheDay_;
    // Poker side (BoardControllerPoker.h), made on first use.
    std::unique_ptr<BoardPokerState> poker_;
    void installPokerServices();
    void uninstallPokerServices();
};
