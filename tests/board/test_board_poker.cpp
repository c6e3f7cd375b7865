// The board's poker side through a launched application: the bank and its services, Lady Luck and
// the alerts, Poker Solitaire scored by the board, the hold'em bar's states on its layers, the
// poker buttons' dispatch, seats and deals, the slot machine and the daily win, and an undo the
// table refuses. A stand-in hold'em table answers the bar's questions from a set of actions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <set>

#include "artwork/MenuCode.h"
#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/LayoutScale.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/ScoreLayer.h"
#include "board/SignedPreferences.h"
#include "board/SpinMachineView.h"
#include "board/StatTracking.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveQueue.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/DamageTracker.h"
#include "platform/layers/LayerWalk.h"
#include "platform/layers/Transaction.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ObjectStore.h"
#include "platform/ui/Touch.h"
#include "poker/PlayerCellLayer.h"
#include "poker/PokerSolitaire.h"
#include "poker/TableLayers.h"
#include "poker/TexasHoldEm.h"
#include "table/BitHolder.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"
#include "tests/board/BoardTestFixture.h"

namespace {

// A hold'em table that offers the actions a test gives it and records what the board asks of it.
class StandInHoldEm : public PokerGame {
  public:
    void setUpBoard() override {}
    bool actionIsVisible(int tag) override { return offered.count(tag) > 0; }
    bool ableToRedeal() override { return true; }
    bool playerIsPlaying(const std::string&) override { return playing; }
    std::int64_t bigBlind() override { return 100; }
    int activePlayerCount(int) override { return static_cast<int>(udidList().size()); }
    void menuAction(int tag) override { actions.push_back(tag); }
    void resetHand() override { ++deals; }
    void showBanner(const std::string& text) override { banner = text; }
    void hideBanner() override { banner.clear(); }

    std::set<int> offered{73};
    bool playing = false;
    std::vector<int> actions;
    int deals = 0;
    std::string banner;
};

class BoardPokerTest : public BoardTestFixture {
  protected:
    void SetUp() override {
        setUpBoard("velmora-board-poker", platform::DeviceProfile::tablet());
        clock.loop().setVirtualWallTime(1.8e9);
        quiet();
    }

    void launch() {
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        clock.advance(0.01);
        quiet();
    }
    // Launches and sits at the stand-in table (game 71).
    void sitDown() {
        launch();
        GameRegistry::registerClass<StandInHoldEm>(getMenuGameName(kTexasHoldEmGame));
        board().startGameNumber(kTexasHoldEmGame);
        ASSERT_TRUE(table());
        quiet();
    }
    // Launches at the real hold'em table and deals a hand until the user is to act.
    void dealToTheUser(std::shared_ptr<TexasHoldEm>& holdem) {
        launch();
        board().startGameNumber(kTexasHoldEmGame);
        holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
        ASSERT_TRUE(holdem);
        tap(TexasHoldEm::kNextHand);
        for (int i = 0; i < 200 && !holdem->waitingOnHuman(); ++i)
            clock.advance(0.1);
        ASSERT_TRUE(holdem->waitingOnHuman()) << holdem->handSummary();
    }
    // A launch at a table of four seats, where hands go quickly (the bar is the same at any count).
    void startFourSeatTable(std::shared_ptr<TexasHoldEm>& holdem) {
        launch();
        board().startGameNumber(kTexasHoldEmGame);
        poker().defaults.seats = PokerGame::minPlayers();
        board().startGameNumber(kTexasHoldEmGame);
        holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
        ASSERT_TRUE(holdem);
    }
    BoardController& board() const { return *delegate->controller(); }
    BoardPokerState& poker() const { return board().poker(); }
    std::shared_ptr<StandInHoldEm> table() const {
        return std::dynamic_pointer_cast<StandInHoldEm>(board().game());
    }
    void quiet() {
        sounds.clear();
        VUZAudioController::resetShared();
        auto& audio = VUZAudioController::sharedInstance();
        audio.setPlayRecorder([this](const std::string& t) { sounds.push_back(t); });
        // Only the titles the poker buttons play: the audio back end has a limited number of
        // sources, and fresh players are the only way to hear a title twice in a row.
        std::string error;
        auto list =
            platform::readPropertyListFile(platform::Paths::shared().bundleDir() / "sounds.plist", &error);
        for (const char* title : {"Click 1", "Click 2", "Fold", "Ting", "All In"}) {
            const auto* entry = list ? list->find(title) : nullptr;
            const auto* file = entry ? entry->find("path") : nullptr;
            if (file && file->asString())
                audio.addNewPlayerWithTitle(title, *file->asString(), 1);
        }
        sounds.clear();
    }
    void tap(int tag, bool hidden = false) {
        auto bit = std::make_shared<MenuBit>();
        bit->setTag(tag);
        bit->setHidden(hidden);
        board().menuController()->respondToMenuBit(bit);
    }
    // Presses the alert's button with that title (the alert leaves at once).
    void press(const std::string& title) {
        ASSERT_TRUE(poker().shownAlert) << "no poker alert up";
        const auto& buttons = poker().shownAlert->buttons;
        auto at = std::find(buttons.begin(), buttons.end(), title);
        ASSERT_NE(at, buttons.end()) << title;
        // Cancel (the first entry) stands last on the alert; the others keep their order.
        const int entry = static_cast<int>(at - buttons.begin());
        const int index = entry == 0 ? static_cast<int>(buttons.size()) - 1 : entry - 1;
        ASSERT_TRUE(board().alert());
        board().alert()->dismissWithClickedButtonIndex(index, false);
    }
    std::int64_t money() const { return board().userInfoForUDID()->money(); }

    std::vector<std::string> sounds;
};

double opacity(const std::shared_ptr<MenuCode>& b) {
    return b ? b->opacity() : -1;
}

}  // namespace

// ---- Bank, Lady Luck, alerts -------------------------------------------------------------------------

TEST_F(BoardPokerTest, FirstRunMoneyLadyLuckAndLevelsGoThroughTheBoard) {
    launch();
    EXPECT_EQ(board().getBigBank(), 1000);
    EXPECT_EQ(board().userInfoForUDID()->value("level"), "1");
    EXPECT_EQ(board().statTracker()->getStatForAI(PokerBank::kAIBankroll, 5), 200000000);
    ASSERT_TRUE(board().userInfoForUDID("AI:3"));
    EXPECT_EQ(board().userInfoForUDID("AI:3")->value("fbname"), "Ace Kowalski") << "from AIList.plist";
    // The user's card exists from start-up and shows the bank.
    auto me = board().userCardForUDID("localPlayer");
    ASSERT_TRUE(me);
    EXPECT_EQ(me->money(), "$1,000");

    // Three grants a day, each an alert held by the board while it is up.
    std::int64_t paid = 0;
    for (int grant = 0; grant < 3; ++grant) {
        const std::int64_t amount = board().myRichUncle();
        EXPECT_GE(amount, 1500);
        EXPECT_LE(amount, 11000);
        paid += amount;
        ASSERT_TRUE(poker().shownAlert);
        EXPECT_EQ(poker().shownAlert->title, "Lady Luck smiles on you!");
        EXPECT_NE(poker().shownAlert->message.find(BoardController::cashString(amount)), std::string::npos);
        EXPECT_TRUE(board().alertIsUp());
        press("Awesome!");
        EXPECT_FALSE(board().alertIsUp());
        EXPECT_FALSE(board().alert());
    }
    EXPECT_EQ(money(), 1000 + paid);
    EXPECT_EQ(me->money(), BoardController::cashString(1000 + paid)) << "the card shows the record again";
    EXPECT_EQ(board().myRichUncle(), 0);
    EXPECT_EQ(poker().shownAlert->title, "Lady Luck runs out");
    EXPECT_EQ(poker().shownAlert->message, "Lady Luck says try again tomorrow");
    press("Okay!");

    // The table's money spending and the level games reach the same bank and level store.
    EXPECT_TRUE(TableServices::get().addToScore(-50, "localPlayer", false));
    EXPECT_EQ(money(), 950 + paid);
    EXPECT_FALSE(TableServices::get().addToScore(10, "nobody", false));
    LevelServices::get().resetGameToLevel(5);
    EXPECT_EQ(platform::Preferences::standard().intForKey("gameLevel"), 5);
    EXPECT_EQ(board().onLevel(), 5);
    const int lost = board().statTracker()->getStat(StatTracking::kGamesLost);
    LevelServices::get().loseGame();
    EXPECT_EQ(board().statTracker()->getStat(StatTracking::kGamesLost), lost + 1);
    EXPECT_TRUE(board().gameWon());
    EXPECT_FALSE(board().canIMove());

    // Reset cash: only "YES" resets, and the save writes the signed record and its cloud copy.
    board().resetCash();
    EXPECT_EQ(poker().shownAlert->title, "RESET CASH");
    press("CANCEL");
    EXPECT_EQ(money(), 950 + paid);
    board().resetCash();
    press("YES");
    EXPECT_EQ(money(), 1000);
    board().writeStats();
    EXPECT_EQ(SignedPreferences().string("localMoney"), "1000");
    std::string error;
    auto cloud = platform::readPropertyListFile(dir / "CloudKeyValueStore.plist", &error);
    ASSERT_TRUE(cloud) << error;
    ASSERT_TRUE(cloud->find("localMoney"));
    EXPECT_EQ(*cloud->find("localMoney")->asString(), "1000");
}

TEST_F(BoardPokerTest, PokerDefaultsRoundTripWithTheSettings) {
    platform::Preferences::standard().setInt("defaultPlayers", 2);
    platform::Preferences::standard().setInt("ai1", 5);
    platform::Preferences::standard().setInt("ai2", 5);
    launch();
    EXPECT_EQ(board().numberOfPlayers(), 4) << "two seats stored give four";
    EXPECT_EQ(board().playerUDIDList(), (std::vector<std::string>{"localPlayer", "AI:1", "AI:2", "AI:3"}))
        << "duplicate seat assignments fall back to the identity";
    EXPECT_EQ(PokerHost::get().numberOfPlayers(), 4) << "the poker games read the board's seats";
    board().writeStats();
    auto& p = platform::Preferences::standard();
    EXPECT_EQ(p.intForKey("defaultPlayers"), 4);
    EXPECT_EQ(p.intForKey("ai2"), 2);
    EXPECT_EQ(p.intForKey("firstTimePlay"), 1);
}

// ---- Poker Solitaire ---------------------------------------------------------------------------------

TEST_F(BoardPokerTest, PokerSolitaireIsStartedAndScoredByTheBoard) {
    launch();
    board().startGameNumber(74);
    auto game = std::dynamic_pointer_cast<PokerSolitaire>(board().game());
    ASSERT_TRUE(game);
    EXPECT_EQ(game->className(), "PokerSolitaireNone");
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(game->actionForEmptyHolder(game->slot(i))) << i;
    clock.advance(0.1);
    ASSERT_TRUE(game->winner());
    // The board's win sequence hands the grid to the game, which scores it through the board.
    ASSERT_FALSE(game->resultBars().empty()) << "pokerSolitaireWin was not sent";
    const int score = game->lastScore().score;
    EXPECT_EQ(board().statTracker()->getStat(StatTracking::kScore), score);
    EXPECT_EQ(board().statTracker()->getHighScoreForGame("Poker Solitaire"), score);
    EXPECT_EQ(board().currentScore(), std::to_string(score));
    EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShowWinMenu"), 0)
        << "a Poker Solitaire grid shows no win screen";
    // The FINAL SCORE bar wiggles: 1.25 times, 1 s, reversed, four times.
    std::shared_ptr<const platform::Animation> wiggle;
    for (const auto& layer : board().getTableLayer()->sublayers())
        if (auto a = layer->animationForKey("wiggle"))
            wiggle = a;
    ASSERT_TRUE(wiggle);
    EXPECT_DOUBLE_EQ(wiggle->duration(), 1.0);
    EXPECT_DOUBLE_EQ(wiggle->repeatCount(), 4);
    EXPECT_TRUE(wiggle->autoreverses());
}

// ---- The hold'em bar ---------------------------------------------------------------------------------

TEST_F(BoardPokerTest, PokerBarShowsTheStatesTheTableAllows) {
    sitDown();
    auto& bar = poker().bar;
    ASSERT_TRUE(bar.canIRedealPoker);
    EXPECT_EQ(bar.menuButton->position(), (platform::Point{50, 746}));
    EXPECT_EQ(bar.canCall->bounds().size, (platform::Size{88, 88}));
    EXPECT_TRUE(bar.menuAddPlayer0->isHidden()) << "ten seats on a tablet: no seat to add";
    EXPECT_FALSE(bar.menuAddPlayer1->isHidden());
    EXPECT_EQ(poker().bar.scoreLabel->score(), "");
    struct Case {
        const char* name;
        std::set<int> offered;
        bool playing;
        // opacities: deal, call, fold, raise, bet, check, all in, next hand, leave, rules
        std::array<double, 10> shown;
        int dealTag, raiseTag, betTag;
    };
    const Case cases[] = {
        {"between hands", {73}, false, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 73, 0, 0},
        // A hand in play: no seat or leave buttons.
        {"facing a bet", {57, 58, 59}, true, {0, 1, 1, 1, 0, 0, 0, 0, 0, 1}, 0, 59, 0},
        {"checked to", {60, 62, 58}, true, {0, 0, 0, 0, 1, 1, 0, 0, 0, 1}, 0, 0, 62},
        {"all in to call", {63, 61, 58, 64}, true, {0, 0, 1, 1, 1, 0, 1, 0, 0, 1}, 0, 61, 63},
        {"hand over", {69}, false, {0, 0, 0, 0, 0, 0, 0, 1, 0, 1}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table()->offered = c.offered;
        table()->playing = c.playing;
        board().updateCanPlayPoker();
        const std::array<double, 10> shown{opacity(bar.canIRedealPoker), opacity(bar.canCall),
                                           opacity(bar.canFold),         opacity(bar.canRaise),
                                           opacity(bar.canCommit),       opacity(bar.canCheck),
                                           opacity(bar.canAllIn),        opacity(bar.menuPlayHand),
                                           opacity(bar.leaveTable),      opacity(bar.aboutMenu)};
        EXPECT_EQ(shown, c.shown);
        // Tags of the buttons shown (0: not checked).
        if (c.dealTag) {
            EXPECT_EQ(bar.canIRedealPoker->tag(), c.dealTag);
        }
        if (c.raiseTag) {
            EXPECT_EQ(bar.canRaise->tag(), c.raiseTag);
        }
        if (c.betTag) {
            EXPECT_EQ(bar.canCommit->tag(), c.betTag);
        }
        EXPECT_FALSE(bar.dailySpin->isHidden()) << "the first run's bonus spin";
    }
    // A new amount draws every button that shows one again: the all-in buttons show the raise
    // amount too.
    for (const auto& b : {bar.canCall, bar.canRaise, bar.canAllIn, bar.canCommit})
        b->displayIfNeeded();
    table()->setMarkers(0, 15);
    board().newCallRaiseAmounts();
    for (const auto& b : {bar.canCall, bar.canRaise, bar.canAllIn, bar.canCommit})
        EXPECT_TRUE(b->needsDisplay()) << b->tag();
    // An action hides the action buttons before the table hears it.
    table()->offered = {57, 58, 59};
    board().updateCanPlayPoker();
    tap(58);
    EXPECT_EQ(sounds, std::vector<std::string>{"Fold"});
    EXPECT_EQ(table()->actions, std::vector<int>{58});
    for (const auto& b : {bar.canCall, bar.canFold, bar.canRaise, bar.canCommit, bar.canCheck, bar.canAllIn})
        EXPECT_EQ(b->opacity(), 0);
    // With the spin used up the slot machine button and badge go, and stay gone after updates.
    board().setDailyWin(0);
    board().updateCanPlayPoker();
    EXPECT_TRUE(bar.dailySpin->isHidden());
    EXPECT_TRUE(bar.dailySpinBadge->isHidden());
}

TEST_F(BoardPokerTest, PokerButtonsDispatchByTag) {
    sitDown();
    struct Case {
        int tag;
        bool hidden;
        std::vector<std::string> sounds;
        std::vector<int> actions;
    };
    const Case cases[] = {
        {57, false, {"Click 1"}, {57}},
        {58, false, {"Fold"}, {58}},
        {59, false, {"Ting"}, {59}},
        {60, false, {"Click 2"}, {60}},
        {61, false, {"Click 1"}, {61}},
        {62, false, {"Click 1"}, {62}},
        {63, false, {"All In"}, {63}},
        {64, false, {"All In"}, {64}},
        {64, true, {}, {}},
        {65, false, {"Click 1"}, {65}},
        {3004, false, {}, {3004}},
        {97, false, {"Click 1"}, {}},
        {40, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        table()->actions.clear();
        quiet();
        tap(c.tag, c.hidden);
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(table()->actions, c.actions);
    }
    // A buy-in choice changes the table (87 + table number).
    tap(89);
    EXPECT_EQ(table()->blinds(), 2);
    // In a solitaire game the poker buttons are ignored and a buy-in choice only clicks.
    board().startGameNumber(0);
    quiet();
    tap(57);
    tap(89);
    EXPECT_EQ(sounds, std::vector<std::string>{"Click 1"});
}

TEST_F(BoardPokerTest, DealsSeatTheUserAndRefusalsShowTheirAlerts) {
    sitDown();
    auto& bar = poker().bar;
    tap(73);
    EXPECT_EQ(table()->actions, std::vector<int>{73});
    EXPECT_EQ(table()->deals, 1);
    EXPECT_EQ(table()->udidList().size(), 10u);
    auto me = board().userInfoForUDID();
    EXPECT_TRUE(me->useBuyIn);
    EXPECT_EQ(me->buyIn, PokerGame::buyInForTable(0));
    EXPECT_EQ(table()->banner, "Buy in for " + BoardController::cashString(PokerGame::buyInForTable(0)));
    clock.advance(2.1);
    EXPECT_EQ(table()->banner, "") << "the banner leaves after 2 s";
    EXPECT_EQ(bar.menuPlayHand->opacity(), 0);
    EXPECT_EQ(bar.leaveTable->opacity(), 0);
    EXPECT_EQ(bar.menuAddPlayer1->opacity(), 0);
    EXPECT_EQ(bar.aboutMenu->opacity(), 1);
    EXPECT_FALSE(board().userCardForUDID("AI:4")->isHidden());
    EXPECT_TRUE(board().userInfoForUDID("AI:4")->useBuyIn);

    // Not enough money to sit: the alert names the buy-in and offers Lady Luck.
    me->useBuyIn = false;
    me->info["money"] = "10";
    tap(69);
    ASSERT_TRUE(poker().shownAlert);
    EXPECT_EQ(poker().shownAlert->title, "");
    EXPECT_NE(poker().shownAlert->message.find(BoardController::cashString(PokerGame::buyInForTable(0))),
              std::string::npos);
    EXPECT_EQ(poker().shownAlert->buttons, (std::vector<std::string>{"Okay", "Lady Luck"}));
    EXPECT_EQ(table()->deals, 1) << "nothing else changes";
    press("Lady Luck");
    ASSERT_TRUE(poker().shownAlert);
    EXPECT_EQ(poker().shownAlert->title, "Lady Luck smiles on you!");
    press("Awesome!");

    // Every computer player bust: "Sorry!" and the user is not seated.
    for (int i = 0; i < PokerBank::kComputerPlayers; ++i)
        if (auto ai = board().userInfoForUDID("AI:" + std::to_string(i))) {
            ai->info["money"] = "0";
            ai->useBuyIn = false;
        }
    me->useBuyIn = false;
    tap(69);
    ASSERT_TRUE(poker().shownAlert);
    EXPECT_EQ(poker().shownAlert->title, "Sorry!");
    EXPECT_FALSE(me->useBuyIn);
    EXPECT_FALSE(poker().redealPressed);
    press("Okay");
}

TEST_F(BoardPokerTest, SeatButtonsRestartTheTableWithinTheLimits) {
    sitDown();
    tap(67);
    EXPECT_EQ(board().numberOfPlayers(), 9);
    EXPECT_EQ(table()->actions, std::vector<int>{}) << "a new table after the restart";
    EXPECT_FALSE(poker().bar.menuAddPlayer0->isHidden());
    EXPECT_EQ(platform::Preferences::standard().intForKey("defaultPlayers"), 9);
    int shown = 0;
    for (const auto& card : poker().cards)
        shown += card->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 9);
    for (int i = 0; i < 8; ++i)
        tap(67);
    EXPECT_EQ(board().numberOfPlayers(), 4);
    EXPECT_TRUE(poker().bar.menuAddPlayer1->isHidden());
    // Hidden cards are reused, never replaced: the user's card is still the same one.
    EXPECT_EQ(board().userCardForUDID("localPlayer"), poker().myCard);
    EXPECT_EQ(poker().cards.size(), 10u);
    tap(66);
    EXPECT_EQ(board().numberOfPlayers(), 5);
    // Leaving the table writes the record and starts the table afresh.
    auto before = table();
    tap(75);
    EXPECT_NE(table(), before);
    EXPECT_EQ(board().iCurrentGameNumber(), kTexasHoldEmGame);
}

// ---- Slot machine -----------------------------------------------------------------------------------

// ---- Seat pictures -------------------------------------------------------------------------------------

TEST_F(BoardPokerTest, SeatRecordsKeepTheirPicturesAndCardsDrawThem) {
    sitDown();
    auto rounded = [](const platform::Image& image) { return MakeRoundedImage(image, true, 12, 128, 128); };
    auto me = board().userInfoForUDID();
    ASSERT_TRUE(me && me->avatar());
    EXPECT_EQ(me->avatar().contentHash(), UserInfo::defaultAvatar().contentHash());
    for (int i : {0, 7, 15}) {
        auto ai = board().userInfoForUDID("AI:" + std::to_string(i));
        ASSERT_TRUE(ai && ai->avatar()) << i;
        EXPECT_EQ(ai->avatar().contentHash(),
                  rounded(GetCGImageNamed("vl" + std::to_string(i + 1) + ".png")).contentHash())
            << "computer player " << i << " shows its own picture";
    }

    // A picture of the user's own: the record keeps it and the card draws it.
    auto ctx = platform::GraphicsContext::createBitmap(64, 64, 1);
    ctx->setFillColor(platform::Color{1, 0, 0, 1});
    ctx->fillRect({0, 0, 64, 64});
    const platform::Image red = ctx->makeImage();
    auto card = board().userCardForUDID("localPlayer");
    ASSERT_TRUE(card);
    auto redPixels = [&] {
        const auto size = card->bounds().size;
        auto drawn = platform::GraphicsContext::createBitmap(static_cast<int>(size.width),
                                                             static_cast<int>(size.height), 1);
        card->drawInContext(*drawn);
        const platform::Image shot = drawn->makeImage();
        int n = 0;
        for (int y = 0; y < shot.pixelHeight(); ++y)
            for (int x = 0; x < shot.pixelWidth(); ++x) {
                auto c = shot.pixelAt(x, y);
                n += c.red > 0.9 && c.green < 0.1 && c.blue < 0.1;
            }
        return n;
    };
    const int before = redPixels();
    EXPECT_EQ(board().updateLocalUserCardWithImage("localPlayer", red), me);
    EXPECT_EQ(me->avatar().contentHash(), rounded(red).contentHash());
    EXPECT_EQ(card->playerAvatar().contentHash(), me->avatar().contentHash());
    EXPECT_GT(redPixels(), before + 400) << "the card draws the record's picture";
    // Shown again (a money change), the card still draws the record's own picture.
    poker().link->refreshCard("localPlayer", std::nullopt);
    EXPECT_EQ(card->playerAvatar().contentHash(), me->avatar().contentHash());

    // No picture: the default one; no record: nothing.
    board().updateLocalUserCardWithImage("localPlayer", {});
    EXPECT_EQ(me->avatar().contentHash(), UserInfo::defaultAvatar().contentHash());
    EXPECT_FALSE(board().updateLocalUserCardWithImage("AI:99", red));
}

TEST_F(BoardPokerTest, SlotMachineOpensClosesAndPaysThroughTheBoard) {
    sitDown();
    tap(72);
    ASSERT_TRUE(poker().spinView);
    EXPECT_TRUE(poker().spinVisible);
    EXPECT_TRUE(poker().spinPresentation.popover);
    EXPECT_EQ(poker().spinPresentation.preferredSize, (platform::Size{320, 500}));
    EXPECT_EQ(platform::Analytics::shared().eventsNamed("slot_machine_started").size(), 1u);
    tap(72);
    EXPECT_FALSE(poker().spinView) << "a second tap closes it";
    EXPECT_FALSE(poker().spinVisible);
    // Any other button marks it as no longer shown; the machine's own close removes it.
    tap(72);
    tap(3);
    EXPECT_FALSE(poker().spinVisible);
    poker().spinView->close();
    EXPECT_FALSE(poker().spinView);

    // A win credits the money and shows "$%d" beside the slot button for 3 seconds.
    const auto before = money();
    std::static_pointer_cast<SpinMachineController>(poker().link)->setDailyWin(250);
    EXPECT_EQ(money(), before + 250);
    auto layer = poker().dailyWinnings;
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->string(), "$250");
    EXPECT_EQ(layer->position(), (platform::Point{poker().bar.dailySpin->position().x - 40,
                                                  poker().bar.dailySpin->position().y - 8}));
    ASSERT_TRUE(layer->animationForKey("wiggle"));
    EXPECT_DOUBLE_EQ(layer->animationForKey("wiggle")->repeatCount(), 3);
    clock.advance(3.1);
    EXPECT_FALSE(poker().dailyWinnings);
    EXPECT_FALSE(layer->superlayer());
}

TEST_F(BoardPokerTest, SlotMachineIsAChildViewOnAPhone) {
    auto phone = platform::DeviceProfile::phone();
    phone.orientation = platform::Orientation::LandscapeLeft;
    platform::DeviceProfile::setCurrent(phone);
    sitDown();
    board().showSpinner();
    ASSERT_TRUE(poker().spinView);
    EXPECT_FALSE(poker().spinPresentation.popover);
    EXPECT_EQ(poker().spinPresentation.interfaceFile, "SpinViewControllerPhone");
    EXPECT_TRUE(board().menuController()->gloomLayer()) << "the table dims behind it";
    auto view = poker().spinView->view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->superview(), board().view().get()) << "a child view of the main view";
    const auto board_ = board().view()->bounds();
    EXPECT_NEAR(view->center().x, board_.size.width / 2, 1);
    EXPECT_NEAR(view->center().y, board_.size.height / 2, 1);
    EXPECT_EQ(view->frame().size, (platform::Size{460, 300}));
    board().viewWillTransitionToSize({600, 340});
    EXPECT_EQ(view->superview(), board().view().get());
    EXPECT_NEAR(view->center().x, 300, 1);
    EXPECT_TRUE(board().menuController()->gloomLayer()) << "the rebuilt table is dimmed again";
    EXPECT_EQ(board().menuController()->gloomLayer()->superlayer(), board().getTableLayer().get());
    board().removeSlotMachine();
    EXPECT_FALSE(poker().spinView);
    EXPECT_FALSE(view->superview());
    EXPECT_FALSE(board().menuController()->gloomLayer());
}

TEST_F(BoardPokerTest, SlotMachinePopoverStandsAboveItsButtonAndATapBesideItClosesIt) {
    sitDown();
    tap(72);
    ASSERT_TRUE(poker().spinView);
    auto view = poker().spinView->view();
    ASSERT_TRUE(view && view->superview());
    const auto frame = view->frame();
    const auto source = poker().spinPresentation.sourceRect;
    EXPECT_EQ(frame.size, (platform::Size{320, 500}));
    EXPECT_LE(frame.origin.y + frame.size.height, source.origin.y) << "above the slot-machine button";
    EXPECT_LE(frame.origin.x, source.origin.x + source.size.width / 2);
    EXPECT_GE(frame.origin.x + frame.size.width, source.origin.x + source.size.width / 2);
    EXPECT_FALSE(board().menuController()->gloomLayer()) << "a popover leaves the table undimmed";

    // A size change rebuilds the table: the machine stays up, on top, above the new button.
    board().viewWillTransitionToSize({1024, 700});
    ASSERT_EQ(poker().spinView->view(), view);
    EXPECT_EQ(board().view()->subviews().back(), view);
    EXPECT_LE(view->frame().origin.y + 500, poker().spinPresentation.sourceRect.origin.y);
    EXPECT_LT(poker().spinPresentation.sourceRect.origin.y, 700);
    board().viewWillTransitionToSize({1024, 768});

    platform::TouchFeeder feeder(delegate->window());
    const auto inside = view->convertPointToView({160, 20}, nullptr);
    feeder.tap(inside.x, inside.y);
    EXPECT_TRUE(poker().spinView) << "a tap on the machine keeps it";
    feeder.tap(frame.origin.x + frame.size.width + 100, 100);
    EXPECT_FALSE(poker().spinView) << "a tap beside the popover dismisses it";
    EXPECT_FALSE(view->superview());
    EXPECT_FALSE(poker().spinVisible);
}

// ---- Undo ----------------------------------------------------------------------------------------------

TEST_F(BoardPokerTest, UndoTheTableRefusesChangesNothing) {
    launch();
    board().startGameNumber(0);
    auto game = std::dynamic_pointer_cast<CardGame>(board().game());
    game->endTurn();
    game->setScore(500);
    ASSERT_EQ(game->currentTurnNo(), 2u);
    // A turn whose board cannot be restored makes the table refuse the step back.
    game->turns()[1]->overrideState("");
    std::vector<std::string> failures;
    auto previous = platform::setAssertionHandler(
        [&](const platform::AssertionFailure& f) { failures.push_back(f.message); });
    quiet();
    tap(8);
    platform::setAssertionHandler(previous);
    EXPECT_EQ(game->currentTurnNo(), 2u);
    EXPECT_EQ(game->score(), 500) << "no penalty for an undo that did not happen";
    EXPECT_FALSE(MenuController::undoInProgress());
    EXPECT_EQ(failures.size(), 1u);
}

// ---- The real hold'em table -------------------------------------------------------------------------

TEST_F(BoardPokerTest, HoldEmTableStartsAndDealsThroughTheBoard) {
    launch();
    board().startGameNumber(kTexasHoldEmGame);
    auto game = std::dynamic_pointer_cast<PokerGame>(board().game());
    ASSERT_TRUE(game) << "game 71 did not start";
    EXPECT_EQ(game->className(), "TexasHoldEm");
    ASSERT_TRUE(poker().bar.canIRedealPoker);
    EXPECT_EQ(&HoldEmHost::get(), static_cast<HoldEmHost*>(poker().link.get()));
    // The table placed the seat cards in its layer.
    auto me = board().userCardForUDID("localPlayer");
    ASSERT_TRUE(me);
    EXPECT_FALSE(me->isHidden());
    EXPECT_EQ(me->superlayer(), board().getTableLayer().get());
    tap(73);
    EXPECT_TRUE(board().userInfoForUDID()->useBuyIn);
    clock.advance(5);
    EXPECT_EQ(board().iCurrentGameNumber(), kTexasHoldEmGame);
}

// ---- Ways out of a game and its statistics --------------------------------------------------------

namespace {
// A game's starts, wins and losses as the statistics store keeps them.
struct Counts {
    int starts = 0, wins = 0, losses = 0;
    bool operator==(const Counts&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "starts " << c.starts << ", wins " << c.wins << ", losses " << c.losses;
}
Counts countsOf(BoardController& board, int number) {
    board.statTracker()->writeStats();
    auto& p = platform::Preferences::standard();
    const std::string name = getHumanGameName(number);
    return {p.intForKey("Starts " + name), p.intForKey("Wins " + name), p.intForKey("Losses " + name)};
}
}  // namespace

// Play never waits for the disk: a hold'em table's launch (the day's bonus spin with it) and each
// hand's end hand the settings to the save thread and go on; what they saved is on disk once the
// thread has written it. (The save thread held: a wait would be counted, and nothing is written.)
TEST_F(BoardPokerTest, AHoldEmLaunchTheBonusAndAHandsEndNeverWaitForTheDisk) {
    launch();
    auto& queue = platform::SaveQueue::shared();
    queue.holdForTests(true);
    board().startGameNumber(kTexasHoldEmGame);
    auto holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
    ASSERT_TRUE(holdem);
    EXPECT_EQ(queue.waitsWhileHeld(), 0) << "the table's launch (and the day's bonus) waited for the disk";
    ASSERT_GT(queue.queuedForTests(), 0u) << "the table's launch saved nothing";
    tap(TexasHoldEm::kNextHand);
    for (int i = 0; i < 3000 && holdem->turnNo() != TexasHoldEm::kHandOver; ++i) {
        if (holdem->waitingOnHuman())
            tap(TexasHoldEm::kFold);
        clock.advance(0.1);
    }
    ASSERT_EQ(holdem->turnNo(), TexasHoldEm::kHandOver) << holdem->handSummary();
    clock.advance(5);
    EXPECT_EQ(queue.waitsWhileHeld(), 0) << "the hand's end waited for the disk";
    queue.holdForTests(false);
    queue.waitUntilDone();
    platform::Preferences read(platform::Paths::shared().preferencesFile());
    read.load();
    EXPECT_EQ(read.intForKey("currentGameNumber"), kTexasHoldEmGame);
    EXPECT_EQ(read.intForKey("Losses " + getHumanGameName(kTexasHoldEmGame)), 1) << "the hand's end saved";
}

// Each hold'em hand counts its start once and its result once: a fold counts the hand lost as it
// is made, and the showdown that ends the hand among the others does not count it again; a hand
// played out counts its one win or loss.
TEST_F(BoardPokerTest, EachHoldEmHandCountsOneStartAndOneResult) {
    std::shared_ptr<TexasHoldEm> holdem;
    dealToTheUser(holdem);
    auto playOut = [&](bool fold) {
        for (int i = 0; i < 3000 && holdem->turnNo() != TexasHoldEm::kHandOver; ++i) {
            if (holdem->waitingOnHuman()) {
                for (int code :
                     {fold ? TexasHoldEm::kFold : TexasHoldEm::kCheck, TexasHoldEm::kCheck,
                      TexasHoldEm::kCall, TexasHoldEm::kAllIn, TexasHoldEm::kRaiseAllIn, TexasHoldEm::kFold})
                    if (holdem->actionIsVisible(code)) {
                        tap(code);
                        break;
                    }
            }
            clock.advance(0.1);
        }
        ASSERT_EQ(holdem->turnNo(), TexasHoldEm::kHandOver) << holdem->handSummary();
        clock.advance(5);  // the showdown's report
    };
    playOut(true);
    EXPECT_EQ(countsOf(board(), kTexasHoldEmGame), (Counts{1, 0, 1})) << "a folded hand";
    tap(TexasHoldEm::kNextHand);
    playOut(false);
    const Counts two = countsOf(board(), kTexasHoldEmGame);
    EXPECT_EQ(two.starts, 2);
    EXPECT_EQ(two.wins + two.losses, 2) << two;
    // A hand under way as the program quits is not played on by the next run: counted lost then.
    tap(TexasHoldEm::kNextHand);
    clock.advance(1);
    delegate->applicationWillTerminate();
    EXPECT_EQ(countsOf(board(), kTexasHoldEmGame), (Counts{3, two.wins, two.losses + 1}));
}

// Memory stays flat hand after hand: a table playing hand after hand keeps nothing of the hands
// gone. Each seat's speech bubble leaves the table a second after it shows, a deal's own too (the
// deal cancels the table's steps, which once cancelled the bubble's hiding and kept it, with its
// picture, for good); and the turn list holds the hand in play only (it once kept every turn of
// every hand). Counted at each deal, a dozen hands in, against the first deal.
TEST_F(BoardPokerTest, HoldEmHandsKeepNoBubbleAndNoTurnOfHandsGone) {
    std::shared_ptr<TexasHoldEm> holdem;
    startFourSeatTable(holdem);
    auto table = board().getTableLayer();
    auto bubblesShown = [&] {
        int count = 0;
        for (const auto& layer : table->sublayers())
            count += dynamic_cast<SpeechBubble*>(layer.get()) != nullptr;
        return count;
    };
    struct AtDeal {
        int bubblesBefore = 0;  // the table quiet two seconds after the last hand's end
        int bubblesAfter = 0;   // the deal's own bubble, just made
        size_t turns = 0;
        bool operator==(const AtDeal&) const = default;
    };
    std::vector<AtDeal> deals;
    for (int step = 0; deals.size() < 12 && step < 3000; ++step) {
        if (poker().shownAlert) {
            const auto buttons = poker().shownAlert->buttons;
            press(buttons.size() > 1 ? buttons[1] : buttons.front());
        }
        if (holdem->waitingOnHuman()) {
            // Calls some hands and folds others, so hands end at the showdown and before it.
            for (int code : {deals.size() % 2 ? TexasHoldEm::kFold : TexasHoldEm::kCall, TexasHoldEm::kCheck,
                             TexasHoldEm::kAllIn, TexasHoldEm::kFold})
                if (holdem->actionIsVisible(code)) {
                    tap(code);
                    break;
                }
        } else if (deals.empty() || holdem->turnNo() == TexasHoldEm::kHandOver) {
            clock.advance(2);
            AtDeal at;
            at.bubblesBefore = bubblesShown();
            tap(TexasHoldEm::kNextHand);
            at.bubblesAfter = bubblesShown();
            at.turns = holdem->turns().size();
            deals.push_back(at);
        }
        clock.advance(1);
        ASSERT_TRUE(board().game() == holdem) << "the table was left";
    }
    ASSERT_EQ(deals.size(), 12u) << holdem->handSummary();
    for (size_t k = 1; k < deals.size(); ++k) {
        EXPECT_EQ(deals[k].bubblesBefore, 0) << "bubbles kept on the table before deal " << k;
        EXPECT_EQ(deals[k].bubblesAfter, deals[0].bubblesAfter) << "deal " << k;
        EXPECT_EQ(deals[k].turns, deals[0].turns) << "turns kept at deal " << k;
    }
}

// A question over a hold'em hand goes when the hand ends, as one over a solitaire game goes when
// the game ends: the question to leave for another game raised whenever the others are to act, the
// hand played out by the table under it (cancelled only for the user's own turns). Its words ("The
// hand under way will count as a loss") no longer hold: it leaves unanswered, the hand counted once,
// and the table is then left without a question.
TEST_F(BoardPokerTest, AHoldEmHandEndingUnderItsQuestionTakesTheQuestionAway) {
    std::shared_ptr<TexasHoldEm> holdem;
    dealToTheUser(holdem);
    auto& calls = MenuSceneRecorder::shared();
    bool upAtTheEnd = false;
    for (int i = 0; i < 3000 && holdem->turnNo() != TexasHoldEm::kHandOver; ++i) {
        if (holdem->waitingOnHuman()) {
            if (board().questionUp())
                board().messageBoxResponse(kCancelNewGameTag);
            for (int code :
                 {TexasHoldEm::kCheck, TexasHoldEm::kCall, TexasHoldEm::kAllIn, TexasHoldEm::kRaiseAllIn})
                if (holdem->actionIsVisible(code)) {
                    tap(code);
                    break;
                }
        } else if (!board().questionUp()) {
            calls.clear();
            board().startGameNumber(3);
            ASSERT_TRUE(board().questionUp()) << "a hand under way asks first";
        }
        upAtTheEnd = board().questionUp();
        clock.advance(0.1);
    }
    ASSERT_EQ(holdem->turnNo(), TexasHoldEm::kHandOver) << holdem->handSummary();
    ASSERT_TRUE(upAtTheEnd) << "the hand ended before its question";
    clock.advance(5);  // the showdown's report
    const Counts counts = countsOf(board(), kTexasHoldEmGame);
    EXPECT_EQ(counts.starts, 1);
    EXPECT_EQ(counts.wins + counts.losses, 1) << counts;
    EXPECT_EQ(board().game(), holdem) << "the table was left";
    EXPECT_FALSE(board().questionUp()) << "the question outlived its hand";
    EXPECT_FALSE(board().dialogAlertUp()) << "the question outlived its hand";
    EXPECT_EQ(calls.count("menuSceneCloseGameDialog"), 1);
    board().startGameNumber(3);
    EXPECT_EQ(board().iCurrentGameNumber(), 3) << "the table between hands is left at once";
    EXPECT_EQ(countsOf(board(), kTexasHoldEmGame), counts) << "the hand counted again";
}

// Every way out of a game under way asks the same question over the old table and counts the old
// game lost once: a solitaire game left for a hold'em table, a hold'em hand left for the other
// table. Cancel carries on, counted nothing; a table between hands, or a hand already counted, is
// left at once.
TEST_F(BoardPokerTest, LeavingAGameUnderWayForAHoldEmTableAsksAndCountsItOnce) {
    launch();
    const std::string question = "menuSceneShowNewGameDialog:banner_15.png,100050,100047";
    auto& calls = MenuSceneRecorder::shared();
    auto lastCall = [&] { return calls.calls().empty() ? std::string() : calls.calls().back(); };
    board().startGameNumber(3);
    auto freecell = board().game();
    ASSERT_TRUE(std::dynamic_pointer_cast<CardGame>(freecell));
    std::dynamic_pointer_cast<CardGame>(freecell)->endTurn();
    calls.clear();
    board().startGameNumber(kTexasHoldEmGame);
    EXPECT_TRUE(board().game() == freecell) << "the game under way was left without the question";
    EXPECT_EQ(board().pendingGameNumber(), kTexasHoldEmGame);
    EXPECT_EQ(lastCall(), question);
    EXPECT_EQ(board().questionText({kAbandonGameTag, kCancelNewGameTag}).message,
              "Start Texas Hold'Em? The game under way will count as a loss.");
    board().messageBoxResponse(kCancelNewGameTag);
    EXPECT_TRUE(board().game() == freecell) << "Cancel did not carry on with the game";
    EXPECT_EQ(countsOf(board(), 3), (Counts{1, 0, 0}));
    board().startGameNumber(kTexasHoldEmGame);
    board().messageBoxResponse(kAbandonGameTag);
    auto holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
    ASSERT_TRUE(holdem) << "the hold'em table did not start";
    EXPECT_EQ(countsOf(board(), 3), (Counts{1, 0, 1}));

    // A hand under way at the plain table, left for the harder one.
    tap(TexasHoldEm::kNextHand);
    for (int i = 0; i < 200 && !holdem->waitingOnHuman(); ++i)
        clock.advance(0.1);
    calls.clear();
    board().startGameNumber(kTexasHoldEmProGame);
    EXPECT_TRUE(board().game() == holdem) << "the hand under way was left without the question";
    EXPECT_EQ(lastCall(), question);
    EXPECT_EQ(board().questionText({kAbandonGameTag, kCancelNewGameTag}).message,
              "Start Hold'Em Harder AI? The hand under way will count as a loss.");
    board().messageBoxResponse(kCancelNewGameTag);
    EXPECT_EQ(countsOf(board(), kTexasHoldEmGame), (Counts{1, 0, 0}));
    board().startGameNumber(kTexasHoldEmProGame);
    board().messageBoxResponse(kAbandonGameTag);
    EXPECT_EQ(board().iCurrentGameNumber(), kTexasHoldEmProGame);
    EXPECT_EQ(countsOf(board(), kTexasHoldEmGame), (Counts{1, 0, 1}));

    // Between hands the table is left at once, counting nothing.
    calls.clear();
    board().startGameNumber(kTexasHoldEmGame);
    EXPECT_EQ(board().iCurrentGameNumber(), kTexasHoldEmGame);
    EXPECT_NE(lastCall(), question);
    EXPECT_EQ(countsOf(board(), kTexasHoldEmProGame), (Counts{0, 0, 0}));
    EXPECT_EQ(countsOf(board(), kTexasHoldEmGame), (Counts{1, 0, 1}));
}

// A computer seat's action that names a seat whose turn it is not is looked at again a tenth of a
// second later as a step of its own: nothing turns the run loop inside the action's handling, the
// action is not applied meanwhile, and it is dropped when that seat is still not to act.
TEST_F(BoardPokerTest, AnActionForASeatNotToActWaitsAsADelayedStep) {
    std::shared_ptr<TexasHoldEm> holdem;
    dealToTheUser(holdem);
    auto& loop = platform::RunLoop::main();
    tap(TexasHoldEm::kCall);
    for (int i = 0; i < 50 && loop.pendingPerforms(holdem.get(), "AIPlay", {}) == 0; ++i)
        clock.advance(0.05);
    ASSERT_GT(loop.pendingPerforms(holdem.get(), "AIPlay", {}), 0) << "a computer seat is to act";
    loop.cancelPerforms(holdem.get(), "AIPlay", {});
    const int toAct = holdem->localPlayerNum();
    std::string other;
    for (int seat = 0; seat < PokerGame::kMaxSeats && other.empty(); ++seat) {
        const std::string udid = holdem->UDIDForPosition(seat);
        if (seat != toAct && !udid.empty() && udid != "localPlayer" && holdem->positionForUDID(udid) == seat)
            other = udid;
    }
    ASSERT_FALSE(other.empty()) << "another computer seat";
    bool ranInside = false;
    auto probe = std::make_shared<int>(0);
    loop.perform(probe, "probe", {}, 0.01, [&ranInside] { ranInside = true; });
    const std::string before = holdem->handSummary();
    holdem->networkActionRecieved(TexasHoldEm::kFold, other, 0);
    EXPECT_FALSE(ranInside) << "the run loop turned inside the action's handling";
    EXPECT_EQ(holdem->handSummary(), before) << "applied for a seat not to act";
    EXPECT_EQ(loop.pendingPerforms(holdem.get(), "networkActionRecieved", other), 1);
    loop.cancelAllPerforms(probe.get());
    clock.advance(0.2);
    EXPECT_EQ(holdem->localPlayerNum(), toAct);
    EXPECT_EQ(holdem->handSummary(), before) << "applied though the seat was still not to act";
    EXPECT_EQ(loop.pendingPerforms(holdem.get(), "networkActionRecieved", other), 0);
}

// Opt-in (VELMORA_DRAWING_SOAK=<hands>, in the optimised build): hold'em hands played as a user
// plays them (raise, then call, or the next hand, every five seconds), the table drawn as the
// window draws it, a frame each 0.1 s into one retained bitmap; no drawing may fail.
TEST_F(BoardPokerTest, HoldEmHandsDrawWithoutAFailure) {
    const char* wanted = std::getenv("VELMORA_DRAWING_SOAK");
    if (!wanted)
        GTEST_SKIP() << "set VELMORA_DRAWING_SOAK to a number of hands";
    const int hands = std::max(1, std::atoi(wanted));
    launch();
    board().startGameNumber(kTexasHoldEmGame);
    auto holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
    ASSERT_TRUE(holdem);
    platform::RetainedCompositor screen;
    auto& root = *delegate->window()->layer();
    const auto size = root.bounds().size;
    ::testing::internal::CaptureStderr();
    int handsPlayed = 0, frames = 0;
    bool raised = false;
    for (int step = 0; handsPlayed < hands && step < 20 * hands; ++step) {
        // Out of money: Lady Luck helps.
        if (poker().shownAlert) {
            const auto buttons = poker().shownAlert->buttons;
            press(buttons.size() > 1 ? buttons[1] : buttons.front());
        }
        if (!holdem->waitingOnHuman()) {
            // The next hand, when the hand is over (and at the start).
            if (handsPlayed == 0 || holdem->turnNo() == TexasHoldEm::kHandOver) {
                tap(TexasHoldEm::kNextHand);
                ++handsPlayed;
                raised = false;
            }
        } else if (!raised && holdem->actionIsVisible(TexasHoldEm::kRaise)) {
            tap(TexasHoldEm::kRaise);
            raised = true;
        } else {
            // Call, or whatever the bar offers instead (a short stack goes all in or folds).
            for (int code : {TexasHoldEm::kCall, TexasHoldEm::kCheck, TexasHoldEm::kAllIn,
                             TexasHoldEm::kRaiseAllIn, TexasHoldEm::kFold})
                if (holdem->actionIsVisible(code)) {
                    tap(code);
                    break;
                }
        }
        for (int k = 0; k < 50; ++k) {
            clock.advance(0.1);
            screen.update(root, size, 2, clock.now(), platform::Color{0, 0, 0, 1});
            ++frames;
        }
        if (step % 100 == 0) {
            std::printf("%d hands, %d frames\n", handsPlayed, frames);
            std::fflush(stdout);
        }
        if (board().game() != holdem) {
            holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
            ASSERT_TRUE(holdem) << "the table was left after " << handsPlayed << " hands";
        }
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("failed:"), std::string::npos) << log;
    std::printf("%d hands, %d frames\n", handsPlayed, frames);
}

// The hold'em bar is a function of the table's state: kept through a hundred hands with device
// turns in between, it shows what a bar built afresh for the same state shows (each button shown,
// its tag and its picture), at the user's turns and at each hand's end, the rebuy state of a
// short stack included; and a raise amount the table changes alone is drawn again.
TEST_F(BoardPokerTest, HoldEmBarKeptThroughHandsAndTurnsShowsWhatAFreshBarShows) {
    std::shared_ptr<TexasHoldEm> holdem;
    startFourSeatTable(holdem);
    platform::Layer& root = *board().getTableLayer()->rootLayer();
    // One line a bar layer: not shown, or shown with its tag and its picture.
    const auto shown = [&] {
        platform::LayerWalk::make(root, clock.now());  // what is marked is drawn
        const auto& bar = poker().bar;
        const std::pair<const char*, std::shared_ptr<platform::Layer>> layers[] = {
            {"menu", bar.menuButton},
            {"rules", bar.aboutMenu},
            {"slot", bar.dailySpin},
            {"badge", bar.dailySpinBadge},
            {"score", bar.scoreLabel},
            {"add seat", bar.menuAddPlayer0},
            {"remove seat", bar.menuAddPlayer1},
            {"play", bar.menuPlayHand},
            {"deal", bar.canIRedealPoker},
            {"fold", bar.canFold},
            {"call", bar.canCall},
            {"bet", bar.canCommit},
            {"check", bar.canCheck},
            {"all in", bar.canAllIn},
            {"raise", bar.canRaise},
            {"leave", bar.leaveTable}};
        std::vector<std::string> lines;
        for (const auto& [name, layer] : layers) {
            std::string line = name;
            if (!layer || layer->isHidden() || layer->opacity() == 0) {
                line += ": not shown";
            } else {
                auto code = std::dynamic_pointer_cast<MenuCode>(layer);
                line += ": tag " + std::to_string(code ? code->tag() : 0) + ", picture " +
                        std::to_string(layer->contents().contentHash());
            }
            lines.push_back(line);
        }
        return lines;
    };
    int hand = 0;
    int rebuys = 0;  // comparisons with the deal button in its rebuy state
    const auto otherSide = [] {
        return platform::DeviceProfile::current().orientation == platform::Orientation::LandscapeLeft
                   ? platform::Orientation::LandscapeRight
                   : platform::Orientation::LandscapeLeft;
    };
    // The kept bar against a bar built afresh for the same state (which then plays on).
    const auto compare = [&](const char* when) {
        const auto kept = shown();
        rebuys += poker().barState.deal.visible && poker().barState.deal.tag == PokerMenuBarState::kRebuy;
        board().removePokerMenuBar();
        board().addPokerMenuBar(false);
        EXPECT_EQ(kept, shown()) << when << ", hand " << hand << ": " << holdem->handSummary();
    };
    std::mt19937 choose(115);
    int clicks = 0;
    int turnedAt = -1;
    for (int step = 0; hand < 100 && step < 4000; ++step) {
        if (poker().shownAlert) {
            const auto buttons = poker().shownAlert->buttons;
            press(buttons.size() > 1 ? buttons[1] : buttons.front());
        }
        if (holdem->turnNo() == TexasHoldEm::kHandOver || hand == 0) {
            for (int k = 0; k < 40 && platform::RunLoop::main().pendingPerforms(holdem.get(), "decideWinner");
                 ++k)
                clock.advance(0.1);
            if (hand > 0)
                compare("the hand's end");
            ++hand;
            // Every third hand the user sits down short: the blinds leave less than a big blind.
            if (auto me = board().userInfoForUDID(); me && hand % 3 == 0 && me->useBuyIn)
                me->buyIn = holdem->bigBlind() + holdem->smallBlind();
            // What the deal button carries: the rebuy, then the deal.
            if (poker().barState.deal.tag == PokerMenuBarState::kRebuy)
                tap(PokerMenuBarState::kRebuy);
            tap(TexasHoldEm::kNextHand);
        } else if (holdem->waitingOnHuman() && holdem->localPlayerNum() == 0) {
            // Turns at the user's turn and, below, while the computers play.
            if (++clicks % 4 == 0)
                ASSERT_EQ(board().turnDevice(otherSide()), BoardController::DeviceTurn::Turned);
            if (clicks % 3 == 0)
                compare("the user's turn");
            std::vector<int> offered;
            for (int code : {TexasHoldEm::kCall, TexasHoldEm::kCheck, TexasHoldEm::kRaise, TexasHoldEm::kFold,
                             TexasHoldEm::kAllIn, TexasHoldEm::kRaiseAllIn})
                if (holdem->actionIsVisible(code))
                    offered.push_back(code);
            if (!offered.empty())
                tap(offered[choose() % offered.size()]);
        }
        for (int k = 0; k < 8 && !(holdem->waitingOnHuman() && holdem->localPlayerNum() == 0); ++k) {
            clock.advance(0.25);
            if (k == 2 && clicks % 5 == 2 && turnedAt != clicks &&
                holdem->turnNo() != TexasHoldEm::kHandOver) {
                turnedAt = clicks;
                ASSERT_EQ(board().turnDevice(otherSide()), BoardController::DeviceTurn::Turned);
            }
        }
        ASSERT_EQ(board().game(), holdem) << "the table was left after " << hand << " hands";
    }
    EXPECT_GE(hand, 100);
    EXPECT_GT(rebuys, 0) << "no comparison in the rebuy state";

    // A raise amount the table changes alone (the marker moved, then taken away) is drawn again.
    for (int i = 0; i < 2000 && !(holdem->waitingOnHuman() && holdem->localPlayerNum() == 0 &&
                                  holdem->actionIsVisible(TexasHoldEm::kRaise));
         ++i) {
        if (holdem->waitingOnHuman() && holdem->localPlayerNum() == 0)
            tap(holdem->actionIsVisible(TexasHoldEm::kCheck) ? TexasHoldEm::kCheck : TexasHoldEm::kFold);
        if (holdem->turnNo() == TexasHoldEm::kHandOver &&
            !platform::RunLoop::main().pendingPerforms(holdem.get(), "decideWinner"))
            tap(TexasHoldEm::kNextHand);
        clock.advance(0.25);
    }
    ASSERT_TRUE(holdem->waitingOnHuman());
    ASSERT_TRUE(holdem->actionIsVisible(TexasHoldEm::kRaise)) << holdem->handSummary();
    for (const auto& change : std::vector<std::pair<const char*, std::function<void()>>>{
             {"the raise marker moved",
              [&] { holdem->showRaiseMarkerFor(holdem->currentRaiseMarker() + 70); }},
             {"the raise marker taken away", [&] { holdem->hideRaise(); }}}) {
        SCOPED_TRACE(change.first);
        shown();
        const auto kept = poker().bar.canRaise;
        const auto before = kept->contentsGeneration();
        change.second();
        shown();
        EXPECT_NE(kept->contentsGeneration(), before) << "not drawn again";
        compare(change.first);
    }
}

// A table choice (tags 87 and above) reaches the hold'em table through the board's dispatch:
// stored, announced, and the next hand is played at those blinds.
TEST_F(BoardPokerTest, TableChoiceReachesTheHoldEmTableAndHoldsForTheNextHand) {
    launch();
    board().startGameNumber(kTexasHoldEmGame);
    auto holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
    ASSERT_TRUE(holdem);
    tap(87 + 1);  // table 1: blinds 20, a buy-in of 400 the user can pay
    EXPECT_EQ(holdem->blinds(), 1);
    EXPECT_EQ(poker().defaults.blinds, 1) << "the choice is stored on the board";
    tap(87 + 8);  // no table 8: nothing changes
    tap(3100);
    EXPECT_EQ(holdem->blinds(), 1);
    EXPECT_EQ(poker().defaults.blinds, 1);

    tap(73);  // deal the next hand
    clock.advance(5);
    auto next = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->blinds(), 1);
    EXPECT_EQ(next->bigBlind(), PokerGame::blindsForTable(1)) << "the hand is played at the chosen blinds";
}

// A landscape window resized during a hand: the running table is laid out again at the new size,
// its board row too, where a table started at that size puts it (within the even-point rounding of
// a seat spacing kept from the old size); the hand goes on.
TEST_F(BoardPokerTest, HoldEmTableResizedMidHandLaysItsBoardRowOutAgain) {
    std::shared_ptr<TexasHoldEm> holdem;
    ASSERT_NO_FATAL_FAILURE(dealToTheUser(holdem));
    const std::string hand = holdem->handSummary();
    auto row = [](const TexasHoldEm& table) {
        std::vector<platform::Point> at;
        for (const auto& slot : table.boardSlots())
            at.push_back(slot ? slot->position() : platform::Point{-1, -1});
        return at;
    };
    const auto before = row(*holdem);

    ASSERT_TRUE(board().screenDidChangeSize({1280, 720}));
    EXPECT_EQ(board().game(), holdem) << "the running table, laid out again";
    EXPECT_EQ(holdem->handSummary(), hand);
    const auto resized = row(*holdem);

    tap(75);  // leave: asked first mid-hand, then a table started afresh at the new size
    board().messageBoxResponse(kAbandonGameTag);
    auto fresh = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
    ASSERT_TRUE(fresh);
    ASSERT_NE(fresh, holdem);
    const auto expected = row(*fresh);
    ASSERT_NE(before, expected) << "the new size moves the row";
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(resized[k].y, expected[k].y, 0.5);
    }
    EXPECT_NEAR(resized[2].x, expected[2].x, 2) << "the row's middle card stays in the middle";
}

// A hold'em table turned or resized mid-hand places its seat cards again without drawing their
// pictures again: nothing they show changed.
TEST_F(BoardPokerTest, HoldEmTableLaidOutAgainRedrawsNoSeatCard) {
    std::shared_ptr<TexasHoldEm> holdem;
    ASSERT_NO_FATAL_FAILURE(dealToTheUser(holdem));
    platform::Layer& root = *board().getTableLayer()->rootLayer();
    // Each shown seat card's picture, by its number (a drawing makes a new one).
    const auto pictures = [&] {
        platform::LayerWalk::make(root, clock.now());  // what is marked is drawn
        std::map<std::string, uint64_t> shown;
        for (const auto& card : poker().cards)
            if (!card->isHidden())
                shown[card->getInfo()["fbname"]] = card->contentsGeneration();
        return shown;
    };
    const auto drawnAgain = [](const std::map<std::string, uint64_t>& before,
                               const std::map<std::string, uint64_t>& after) {
        std::vector<std::string> names;
        for (const auto& [name, picture] : after)
            if (!before.count(name) || before.at(name) != picture)
                names.push_back(name);
        return names;
    };
    const struct {
        const char* change;
        std::function<bool()> make;
    } changes[] = {
        {"turned to its other side",
         [&] {
             const auto other =
                 platform::DeviceProfile::current().orientation == platform::Orientation::LandscapeLeft
                     ? platform::Orientation::LandscapeRight
                     : platform::Orientation::LandscapeLeft;
             return board().turnDevice(other) == BoardController::DeviceTurn::Turned;
         }},
        {"resized",
         [&] {
             return board().screenDidChangeSize({1280, 720});
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        const auto before = pictures();
        const auto placed = poker().myCard->position();
        ASSERT_TRUE(c.make());
        EXPECT_EQ(board().game(), holdem) << "the running table, laid out again";
        const auto after = pictures();
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(drawnAgain(before, after), std::vector<std::string>{}) << "seat cards drawn again";
        if (std::string(c.change) == "resized") {
            EXPECT_NE(poker().myCard->position(), placed) << "the seat cards were placed again";
        }
    }
}

TEST_F(BoardPokerTest, RebuildGivesAHoldEmTableItsPokerBar) {
    sitDown();
    auto before = poker().bar.canIRedealPoker;
    board().remakeGameView(false);
    ASSERT_TRUE(poker().bar.canIRedealPoker);
    EXPECT_EQ(poker().bar.canIRedealPoker, before) << "the bar of the same size is kept";
    EXPECT_EQ(poker().bar.canIRedealPoker->superlayer(), board().getTableLayer().get());
    EXPECT_FALSE(board().menuBar().canIUndo) << "no solitaire bar at a hold'em table";
}

// The hold'em bar through a turn to the other side (the same size) is kept: nothing of it is drawn
// again unless what it shows changed, and the table then shows what it shows with a bar built
// afresh. Resized, the bar is built again for the new size.
TEST_F(BoardPokerTest, HoldEmBarKeptThroughATurnShowsWhatAFreshBarShows) {
    std::shared_ptr<TexasHoldEm> holdem;
    ASSERT_NO_FATAL_FAILURE(dealToTheUser(holdem));
    platform::Layer& root = *board().getTableLayer()->rootLayer();
    const auto barLayers = [&] {
        const auto& bar = poker().bar;
        return std::vector<std::shared_ptr<platform::Layer>>{
            bar.menuBack,   bar.menuButton,     bar.aboutMenu,      bar.dailySpin,    bar.dailySpinBadge,
            bar.scoreLabel, bar.menuAddPlayer0, bar.menuAddPlayer1, bar.menuPlayHand, bar.canIRedealPoker,
            bar.canFold,    bar.canCall,        bar.canCommit,      bar.canCheck,     bar.canAllIn,
            bar.canRaise,   bar.leaveTable};
    };
    // Each bar layer's picture (a drawing makes a new one), after what is marked is drawn.
    const auto pictures = [&] {
        platform::LayerWalk::make(root, clock.now());
        std::vector<std::pair<const platform::Layer*, uint64_t>> shown;
        for (const auto& layer : barLayers())
            shown.emplace_back(layer.get(), layer ? layer->contentsGeneration() : 0);
        return shown;
    };
    const auto screen = [&] {
        const auto& device = platform::DeviceProfile::current();
        return platform::Compositor::renderImage(root, {device.boundsWidth(), device.boundsHeight()}, 1,
                                                 clock.now());
    };
    const auto otherSide = [] {
        return platform::DeviceProfile::current().orientation == platform::Orientation::LandscapeLeft
                   ? platform::Orientation::LandscapeRight
                   : platform::Orientation::LandscapeLeft;
    };
    const struct {
        const char* change;
        std::function<void()> before;  // what changes ahead of the turn
        bool resize;
        std::size_t drawnAgain;  // bar layers drawn again (all 17 when built again)
    } rows[] = {
        {"nothing", [] {}, false, 0},
        // The stored spin total changed without the bar being told: the badge shows the new one.
        {"the spin total, unseen",
         [&] { poker().link->setSignedInteger("mspin", board().getDailySpinTotal() + 2); }, false, 1},
        {"the hand (the user folds)",
         [&] {
             tap(58);
             clock.advance(0.5);
         },
         false, 0},
        {"the size", [] {}, true, 17},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        row.before();
        // What the change set fading has faded (a bar built afresh shows it at once).
        clock.advance(1);
        const auto before = pictures();
        if (row.resize)
            ASSERT_TRUE(board().screenDidChangeSize({1280, 720}));
        else
            ASSERT_EQ(board().turnDevice(otherSide()), BoardController::DeviceTurn::Turned);
        ASSERT_EQ(board().game(), holdem);
        const auto after = pictures();
        std::size_t drawn = 0;
        for (std::size_t k = 0; k < after.size(); ++k)
            drawn += after[k] != before[k];
        EXPECT_EQ(drawn, row.drawnAgain) << "bar layers drawn again";
        const auto kept = screen();
        // The same state with a bar built afresh.
        board().removePokerMenuBar();
        board().addPokerMenuBar(true);
        pictures();
        const auto fresh = screen();
        ASSERT_EQ(kept.pixelWidth(), fresh.pixelWidth());
        int differ = 0;
        for (int y = 0; y < kept.pixelHeight(); ++y)
            for (int x = 0; x < kept.pixelWidth(); ++x)
                differ += kept.rawPixelAt(x, y) != fresh.rawPixelAt(x, y);
        EXPECT_EQ(differ, 0) << "pixels that differ from the table with a fresh bar";
    }
}
