// The board controller's poker side: the seat records' cards, the bank and its services, the
// hold'em table's menu bar with its slot machine, the poker alerts and the daily-win layer. The
// controller keeps one BoardPokerState; BoardPokerLink is what the poker games, the bank, the timed
// level games and the slot machine see of the controller (installed while the controller is the
// shared one). Main thread only. Layers belong to the game's table layer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "artwork/ButtonArtwork.h"
#include "board/SpinViewController.h"
#include "platform/ui/View.h"
#include "poker/PokerBank.h"
#include "poker/PokerGame.h"
#include "poker/PokerMenuBar.h"
#include "poker/PokerTableStart.h"
#include "poker/TexasHoldEm.h"
#include "rules/SolitaireMinute.h"

class BlockAlertView;
class BoardController;
class CustomBadge;
class MenuBit;
class MenuCode;
class PlayerCell;
class ScoreCode;
class VUZTextLayer;

class BoardPokerLink : public PokerHost,
                       public PokerBankServices,
                       public LevelServices,
                       public SpinMachineController,
                       public ButtonAmountSource,
                       public HoldEmHost {
  public:
    explicit BoardPokerLink(BoardController& board) : board_(board) {}

    // ---- PokerHost ----
    int numberOfPlayers() const override;
    bool publicTable() const override { return false; }
    void pokerSolitaireScored(int score) override;
    int pokerSolitaireHighScore() const override;

    // ---- PokerBankServices ----
    std::optional<std::string> signedString(const std::string& key, bool* valid) override;
    void setSignedString(const std::string& key, const std::optional<std::string>& value) override;
    std::optional<double> signedDate(const std::string& key, bool* valid) override;
    void setSignedDate(const std::string& key, double secondsSince1970) override;
    std::optional<std::int64_t> signedInteger(const std::string& key, bool* valid) override;
    void setSignedInteger(const std::string& key, std::int64_t value) override;
    int integerPreference(const std::string& key) override;
    void setIntegerPreference(const std::string& key, int value) override;
    void synchronize() override;
    int stat(int index) override;
    void setStat(int index, int value) override;
    std::int64_t aiStat(int slot, int player) override;
    void setAIStat(int slot, std::int64_t value, int player) override;
    void writeStats() override;
    double now() override;
    bool isToday(double date) override;
    bool isYesterday(double date) override;
    int randomBetween(int low, int high) override;
    void showAlert(PokerAlert alert) override;
    void playSound(const std::string& title) override;
    std::vector<std::string> ladyLuckReasons() override;
    std::vector<AIListEntry> aiList() override;
    std::string cashString(std::int64_t amount) override;
    void refreshCard(const std::string& udid, std::optional<double> fameProgress) override;
    void scoreLabelChanged() override;
    void spinsChanged(int total) override;
    void notEnoughToPlay() override;
    void setCardStatus(const std::string& udid, const std::string& status) override;
    bool gameOnTable() override;
    PokerCloudStore* cloudStore() override;

    // ---- LevelServices ----
    int onLevel() override;
    void resetGameToLevel(int level) override;
    // Both the level games' loss and a timed Poker Solitaire grid's.
    void loseGame() override;

    // ---- SpinMachineController ----
    void setDailyWin(int amount) override;
    int getDailySpinTotal() override;
    void removeSlotMachine() override;
    void playTitle(const std::string& title) override;

    // ---- ButtonAmountSource: the call and raise buttons' amounts ----
    std::optional<std::string> getCurrentCallMarker() override;
    std::optional<std::string> getCurrentRaiseMarker() override;

    // ---- HoldEmHost: what the hold'em tables ask of the board ----
    PokerBank* bank() override;
    std::string cashString(std::int64_t amount) const override;
    std::vector<std::string> playerUDIDList(int seats) const override;
    int blinds() const override;
    void setBlinds(int table) override;
    void positionUserCard(platform::Point point, const std::string& udid) override;
    void setUserCardStatus(const std::string& status, const std::string& udid) override;
    void setDealer(int mark, const std::string& udid) override;
    void showWinnings(const std::string& udid, std::int64_t amount) override;
    void startTimerOnUserCard(const std::string& udid, int seconds) override;
    void hideTimerOnUserCard(const std::string& udid) override;
    void hideAllTimers() override;
    void updateCanPlayPoker() override;
    void newCallRaiseAmounts() override;
    void incStat(int index) override;
    void updateServer(const std::string& udid) override;
    void setRedealPressed(bool on) override;

  private:
    BoardController& board_;
    std::unique_ptr<PokerCloudStore> cloud_;
};

// The hold'em table's bar (null before addPokerMenuBar and after removePokerMenuBar).
struct PokerBarLayers {
    std::shared_ptr<MenuBit> menuBack;
    std::shared_ptr<MenuCode> menuButton, aboutMenu, dailySpin;
    std::shared_ptr<CustomBadge> dailySpinBadge;
    std::shared_ptr<ScoreCode> scoreLabel;
    std::shared_ptr<MenuCode> menuAddPlayer0, menuAddPlayer1, menuPlayHand, canIRedealPoker, canFold, canCall,
        canCommit, canCheck, canAllIn, canRaise, leaveTable;
    // The deal button shows the rebuy picture as its contents, in place of the picture it draws.
    bool dealShowsRebuyPicture = false;
    // The amounts the call and raise buttons were last drawn for.
    std::optional<std::string> callShown, raiseShown;
};

// How the slot machine is shown: a popover beside the slot-machine button on a tablet, a child
// view centred on the board on a phone.
struct SpinPresentation {
    bool popover = false;
    std::string interfaceFile;
    platform::Rect sourceRect;
    platform::Size preferredSize;
    // The machine's frame in the board's view.
    platform::Rect frame;
    // Tablet: a clear view over the board under the popover; a tap on it dismisses the popover.
    std::shared_ptr<platform::View> backdrop;
};

struct BoardPokerState {
    explicit BoardPokerState(BoardController& board)
        : link(std::make_shared<BoardPokerLink>(board)), bank(*link) {}

    std::shared_ptr<BoardPokerLink> link;
    PokerBank bank;
    PokerDefaults defaults;
    bool defaultsLoaded = false;
    bool gameStarted = false;
    bool redealPressed = false;
    // The hand dealt last was counted started for the user and its result is not counted yet.
    bool handUnderWay = false;

    // Seat cards, kept and reused for the run; myCard is the user's.
    std::vector<std::shared_ptr<PlayerCell>> cards;
    std::shared_ptr<PlayerCell> myCard;

    PokerMenuBarState barState;
    PokerBarLayers bar;
    // The table's layer just above the bar when it was last taken off: a bar built again for the
    // same game (a turn, a resize) goes back under it, where it was.
    std::weak_ptr<platform::Layer> barUnder;
    // Set while the table is laid out again under a hold'em bar it keeps: the markers shown again
    // there ask for no redraw of the amounts; the bar compares them once the layout is done.
    bool barHeldThroughLayout = false;

    std::shared_ptr<SpinViewController> spinView;
    bool spinVisible = false;
    SpinPresentation spinPresentation;

    // The "$%d" layer of the last slot-machine win while it shows.
    std::shared_ptr<VUZTextLayer> dailyWinnings;

    // What the poker alert on screen (the board's alert) says, kept readable for the host and tests.
    std::optional<PokerAlert> shownAlert;
};
