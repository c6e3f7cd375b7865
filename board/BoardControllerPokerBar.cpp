// The hold'em table on the board: its start by game number, the seat count, the deal of each
// hand, the poker menu bar mirrored from PokerMenuBarState, the slot machine, the dispatch of the
// poker buttons and the end of a Poker Solitaire grid.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "artwork/MenuCode.h"
#include "board/BarLayers.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/LayoutScale.h"
#include "board/MenuController.h"
#include "board/ScoreLayer.h"
#include "board/SpinMachineView.h"
#include "board/StatTracking.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "poker/PlayerCellLayer.h"
#include "table/Bit.h"
#include "table/BoardUIView.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"

namespace {
bool isHoldEmClass(const std::string& name) {
    return name == getMenuGameName(kTexasHoldEmGame) || name == getMenuGameName(kTexasHoldEmProGame);
}

void setTag(const std::shared_ptr<MenuCode>& button, int tag, bool redraw) {
    if (!button || button->tag() == tag)
        return;
    button->setTag(tag);
    if (redraw)
        button->setNeedsDisplay();
}

// The running hold'em table, or null.
std::shared_ptr<PokerGame> holdEmOf(const std::shared_ptr<Game>& game) {
    if (!game || !isHoldEmClass(game->className()))
        return nullptr;
    return std::dynamic_pointer_cast<PokerGame>(game);
}
}  // namespace

// ---- Table start and the hands ---------------------------------------------------------------------

bool BoardController::startMultiplayerGame(int number) {
    const std::string& name = getMenuGameName(number);
    if (!contentView_ || !isHoldEmClass(name))
        return false;
    // The hold'em tables may not be part of this build: refuse rather than trip the view's assertion.
    if (!GameRegistry::hasClass(name)) {
        platform::logLine("board", "the poker table %d (%s) is not available", number, name.c_str());
        return false;
    }
    auto& state = poker();
    if (!state.defaultsLoaded)
        loadMultiPlayerDefaults();
    timeForGame_ = 0;
    previousGameNumber_ = currentGameNumber_;
    // The tables allow landscape only: an upright device turns before the table is built.
    makeGameCurrent(number);
    gameStarted_ = gameWon_ = winRecorded_ = gameLost_ = false;
    canIMove_ = true;
    state.gameStarted = false;
    logEvent("game_started", {{"game", name}});
    prefs().setInt("currentGameNumber", number);
    // Handed to the save thread: a table's launch does not wait for the disk.
    prefs().synchronizeSoon();
    if (!state.myCard)
        if (auto me = state.bank.myUInfo())
            createUserCard(me);
    showUserCardListFor(playerUDIDList());
    resetDisplayForUDID(myIDString());

    SuspendImplicitAnimations();
    removeMenuBar();
    removePokerMenuBar();
    contentView_->startGameNamed(name);
    if (auto table = std::dynamic_pointer_cast<PokerGame>(game()))
        table->setBlinds(state.defaults.blinds);
    addPokerMenuBar();
    showUserCardListFor(playerUDIDList());
    ResumeImplicitAnimations();
    return game() != nullptr;
}

void BoardController::countHandResult(int index) {
    if (!poker_ || !poker_->handUnderWay)
        return;
    poker_->handUnderWay = false;
    if (statTracker_)
        statTracker_->incStat(index);
    // A question about the hand does not outlive it, as one about a solitaire game does not.
    takeQuestionAway();
}

void BoardController::countHandLeftAtQuit() {
    if (holdEmHandUnderWay())
        countHandResult(StatTracking::kGamesLost);
}

bool BoardController::holdEmHandUnderWay() const {
    return poker_ && poker_->handUnderWay && holdEmOf(game());
}

void BoardController::changePlayerCount(bool add) {
    auto& state = poker();
    const bool keep = state.defaults.changePlayerCount(add, PokerGame::minPlayers(), PokerGame::maxPlayers());
    setHidden(add ? state.bar.menuAddPlayer0 : state.bar.menuAddPlayer1, !keep);
    hideUserCardList();
    startMultiplayerGame(currentGameNumber_);
    showUserCardListFor(playerUDIDList());
    writeMultiPlayerDefaults();
}

void BoardController::redealPokerHand() {
    auto& state = poker();
    state.redealPressed = true;
    auto table = holdEmOf(game());
    if (!table)
        return;
    PokerDealHooks hooks;
    hooks.notEnoughToPlay = [this] { notEnoughToPlay(); };
    hooks.tooManyBust = [this] { tooManyBustToPlay(); };
    hooks.buyInBanner = [table](std::int64_t amount) {
        table->showBanner("Buy in for " + cashString(amount));
        auto& loop = platform::RunLoop::main();
        loop.cancelPerforms(table.get(), "hideBanner", {});
        loop.perform(table, "hideBanner", {}, 2, [raw = table.get()] { raw->hideBanner(); });
    };
    const auto ids = playerUDIDList();
    switch (RedealPokerHand(*table, state.bank, state.defaults, hooks, &state.gameStarted)) {
        case PokerDealResult::Dealt:
            showUserCardListFor(ids);
            if (state.gameStarted) {
                // Through the bar's state, which the bar of a table laid out again shows as well.
                auto& shown = state.barState;
                shown.addSeat.visible = shown.removeSeat.visible = shown.nextHand.visible =
                    shown.leave.visible = false;
                shown.rules.visible = true;
                for (const auto& b : {state.bar.menuAddPlayer0, state.bar.menuAddPlayer1,
                                      state.bar.menuPlayHand, state.bar.leaveTable})
                    setOpacity(b, false);
                setOpacity(state.bar.aboutMenu, true);
                setOpacity(bar_.canIRedeal, false);
                // A hand whose end never reached the table's report is counted lost before the next
                // one starts: each hand counts one start and one result.
                if (state.handUnderWay)
                    countHandResult(StatTracking::kGamesLost);
                if (statTracker_)
                    statTracker_->incStat(StatTracking::kGamesStarted);
                state.handUnderWay = true;
            }
            break;
        case PokerDealResult::TooManyBust:
            state.redealPressed = false;
            break;
        case PokerDealResult::NotEnoughToPlay:
        case PokerDealResult::NoActivePlayers:
            break;
    }
}

// ---- The bar ---------------------------------------------------------------------------------------

namespace {
// Notes the amounts the call and raise buttons show when next drawn (they read them then), and
// answers whether those differ from the ones they were drawn for.
bool noteAmountsShown(BoardPokerState& state) {
    auto call = state.link->getCurrentCallMarker();
    auto raise = state.link->getCurrentRaiseMarker();
    if (call == state.bar.callShown && raise == state.bar.raiseShown)
        return false;
    state.bar.callShown = std::move(call);
    state.bar.raiseShown = std::move(raise);
    return true;
}

// Shows the model's state on the layers. Seat buttons also respect the seat limits (hidden at the
// most or the fewest seats) whatever the hand's state says, and come back by opacity after a deal.
void applyBarState(BoardPokerState& state, int seats) {
    const auto& s = state.barState;
    auto& bar = state.bar;
    setOpacity(bar.aboutMenu, s.rules.visible);
    setHidden(bar.dailySpin, !s.slot.visible);
    setHidden(bar.dailySpinBadge, !s.badge.visible);
    setOpacity(bar.menuAddPlayer0, s.addSeat.visible);
    setOpacity(bar.menuAddPlayer1, s.removeSeat.visible);
    setHidden(bar.menuAddPlayer0, seats >= PokerGame::maxPlayers());
    setHidden(bar.menuAddPlayer1, seats <= PokerGame::minPlayers());
    setOpacity(bar.menuPlayHand, s.nextHand.visible);
    setOpacity(bar.canIRedealPoker, s.deal.visible);
    // The deal button shows what a tap does: the rebuy picture while the state asks for it, else
    // the artwork it draws for its tag, drawn again whenever the tag changes. Its drawn picture is
    // its contents too, so only the rebuy picture is taken away, and the button then draws itself
    // again.
    const bool rebuy = s.dealShowsRebuyPicture && s.deal.tag == PokerMenuBarState::kRebuy;
    setTag(bar.canIRedealPoker, s.deal.tag, !rebuy);
    if (bar.canIRedealPoker) {
        if (rebuy && !bar.dealShowsRebuyPicture) {
            bar.canIRedealPoker->setContents(GetCGImageNamed("ip_rebuy.png"));
            bar.dealShowsRebuyPicture = true;
        } else if (!rebuy && bar.dealShowsRebuyPicture) {
            bar.canIRedealPoker->setContents({});
            bar.canIRedealPoker->setNeedsDisplay();
            bar.dealShowsRebuyPicture = false;
        }
    }
    setOpacity(bar.canFold, s.fold.visible);
    setOpacity(bar.canCall, s.call.visible);
    setOpacity(bar.canCommit, s.bet.visible);
    setTag(bar.canCommit, s.bet.tag, true);
    setOpacity(bar.canCheck, s.check.visible);
    setOpacity(bar.canAllIn, s.allIn.visible);
    setOpacity(bar.canRaise, s.raise.visible);
    if (bar.canRaise && bar.canRaise->tag() != s.raise.tag) {
        setTag(bar.canRaise, s.raise.tag, true);
        noteAmountsShown(state);
    }
    setOpacity(bar.leaveTable, s.leave.visible);
}
}  // namespace

namespace {
std::vector<std::shared_ptr<platform::Layer>> barLayers(const PokerBarLayers& bar) {
    std::vector<std::shared_ptr<platform::Layer>> layers;
    for (const std::shared_ptr<platform::Layer>& layer :
         std::initializer_list<std::shared_ptr<platform::Layer>>{
             bar.menuBack, bar.menuButton, bar.aboutMenu, bar.dailySpin, bar.dailySpinBadge, bar.scoreLabel,
             bar.menuAddPlayer0, bar.menuAddPlayer1, bar.menuPlayHand, bar.canIRedealPoker, bar.canFold,
             bar.canCall, bar.canCommit, bar.canCheck, bar.canAllIn, bar.canRaise, bar.leaveTable})
        if (layer)
            layers.push_back(layer);
    return layers;
}
}  // namespace

namespace {
// Where the bar's layers stand in the layout's design space (a 1024 x 768 table), in the order
// they are laid on the table: a centre and a size, mapped by the layout scale of the table.
struct BarPlace {
    double x, y, w, h;
};
struct BarButton {
    std::shared_ptr<MenuCode> PokerBarLayers::*field;
    int tag;
    BarPlace place;
};
constexpr BarPlace kBarBack{512, 744, 2048, 50};
constexpr platform::Point kSpinBadgeAt{366, 728};
constexpr BarPlace kBarScore{512, 744, 212, 44};
// The slot-machine button's badge and the score panel come right after the slot-machine button.
constexpr BarButton kBarButtons[] = {
    {&PokerBarLayers::menuButton, 1, {50, 746, 88, 44}},
    {&PokerBarLayers::aboutMenu, 3, {140, 744, 88, 44}},
    {&PokerBarLayers::dailySpin, 72, {330, 746, 88, 44}},
    {&PokerBarLayers::menuAddPlayer0, 66, {784, 744, 88, 44}},
    {&PokerBarLayers::menuAddPlayer1, 67, {684, 744, 88, 44}},
    {&PokerBarLayers::menuPlayHand, 69, {984, 740, 88, 44}},
    {&PokerBarLayers::canIRedealPoker, 73, {984, 746, 88, 44}},
    {&PokerBarLayers::canFold, 58, {784, 746, 88, 44}},
    {&PokerBarLayers::canCall, 57, {984, 724, 88, 88}},
    {&PokerBarLayers::canCommit, 62, {984, 746, 88, 88}},
    {&PokerBarLayers::canCheck, 60, {984, 746, 88, 44}},
    {&PokerBarLayers::canAllIn, 64, {984, 746, 88, 88}},
    {&PokerBarLayers::canRaise, 59, {884, 724, 88, 88}},
    {&PokerBarLayers::leaveTable, 75, {140, 746, 88, 44}},
};

// Whether every layer of the bar lies on the table at the place and size a bar built now (at the
// layout scale in force) gives it, drawn at the screen's scale: a bar built again would show the
// same pictures.
bool barStandsAsBuilt(const PokerBarLayers& bar, const platform::Layer& table) {
    auto at = [&](const std::shared_ptr<platform::Layer>& layer, const BarPlace& p) {
        return layer && layer->superlayer() == &table &&
               layer->bounds().size == ScaledLayoutRect(0, 0, p.w, p.h).size &&
               layer->position() == ScaledLayoutPoint(p.x, p.y);
    };
    if (!at(bar.menuBack, kBarBack) || !at(bar.scoreLabel, kBarScore) || !bar.dailySpinBadge ||
        bar.dailySpinBadge->superlayer() != &table ||
        bar.dailySpinBadge->position() != ScaledLayoutPoint(kSpinBadgeAt.x, kSpinBadgeAt.y))
        return false;
    const double scale = platform::DeviceProfile::current().scale;
    return std::all_of(std::begin(kBarButtons), std::end(kBarButtons), [&](const BarButton& b) {
        const auto& button = bar.*b.field;
        return at(button, b.place) && button->contentsScale() == scale;
    });
}
}  // namespace

void BoardController::addPokerMenuBar(bool keepState) {
    auto& state = poker();
    // The amounts the layout's markers asked to show are looked at once, here.
    const bool held = std::exchange(state.barHeldThroughLayout, false);
    auto table = getTableLayer();
    if (!table)
        return;
    const platform::Rect bounds = table->bounds();
    LayoutScale::compute(bounds.size.width, bounds.size.height);
    auto& bar = state.bar;
    const int spins = getDailySpinTotal();
    // The bar of the same game, still where and as large as a bar built now would be (a turn to
    // the other side, a rebuild at the same size), is kept: it shows the same pictures, so none of
    // them is drawn again; its state is shown below as a new bar's would be.
    if (!keepState || !barStandsAsBuilt(bar, *table)) {
        removePokerMenuBar();
        bar.menuBack = MenuBit::menuBitInSuperlayer(table, "ip_back.png", 11,
                                                    ScaledLayoutRect(0, 0, kBarBack.w, kBarBack.h),
                                                    ScaledLayoutPoint(kBarBack.x, kBarBack.y));
        for (const auto& b : kBarButtons) {
            bar.*b.field =
                MenuCode::menuCodeInSuperLayer(table, b.tag, ScaledLayoutRect(0, 0, b.place.w, b.place.h),
                                               ScaledLayoutPoint(b.place.x, b.place.y));
            if (b.field != &PokerBarLayers::dailySpin)
                continue;
            bar.dailySpinBadge = CountBadge::customBadgeWithString(std::to_string(spins));
            bar.dailySpinBadge->setPosition(ScaledLayoutPoint(kSpinBadgeAt.x, kSpinBadgeAt.y));
            table->addSublayer(bar.dailySpinBadge);
            bar.scoreLabel =
                ScoreCode::scoreCodeInSuperLayer(table, "", ScaledLayoutRect(0, 0, kBarScore.w, kBarScore.h),
                                                 ScaledLayoutPoint(kBarScore.x, kBarScore.y));
        }
        bar.aboutMenu->setGameTag(1);

        noteAmountsShown(state);

        // A bar built again for the same game takes its place in the table's order back.
        if (auto under = state.barUnder.lock(); keepState && under && under->superlayer() == table.get())
            for (const auto& layer : barLayers(bar))
                table->insertSublayerBelow(layer, under.get());
    } else if (held) {
        newCallRaiseAmounts();
    }
    state.barUnder.reset();
    const int seats = numberOfPlayers();
    if (!keepState)
        state.barState.build(spins, seats, PokerGame::maxPlayers());
    applyBarState(state, seats);
    bar.aboutMenu->setHidden(false);
    updateCanPlayPoker();
}

void BoardController::addMenuBarForGame() {
    if (holdEmOf(game()))
        addPokerMenuBar(true);
    else
        addMenuBar();
}

void BoardController::removePokerMenuBar() {
    if (!poker_)
        return;
    poker_->barHeldThroughLayout = false;
    auto& bar = poker_->bar;
    const auto layers = barLayers(bar);
    // The first layer above the bar's top one that is not the bar's.
    if (auto table = getTableLayer(); table && !layers.empty()) {
        int top = -1;
        for (const auto& layer : layers)
            top = std::max(top, table->indexOfSublayer(layer.get()));
        poker_->barUnder.reset();
        const auto& subs = table->sublayers();
        for (std::size_t i = static_cast<std::size_t>(top + 1); top >= 0 && i < subs.size(); ++i)
            if (std::find(layers.begin(), layers.end(), subs[i]) == layers.end()) {
                poker_->barUnder = subs[i];
                break;
            }
    }
    for (const auto& layer : layers)
        layer->removeFromSuperlayer();
    bar = PokerBarLayers{};
}

void BoardController::updateCanPlayPoker() {
    auto table = holdEmOf(game());
    if (!table || !poker_ || !poker_->bar.canIRedealPoker)
        return;
    auto& state = *poker_;
    state.barState.gameStarted = state.gameStarted;
    state.barState.update(*table, state.bank, getDailySpinTotal(), state.defaults.blinds);
    state.gameStarted = state.barState.gameStarted;
    applyBarState(state, numberOfPlayers());
    // A badge shown shows the spin total: drawn again when the total it shows is not that.
    if (auto& badge = state.bar.dailySpinBadge; badge && !badge->isHidden()) {
        const std::string total = std::to_string(getDailySpinTotal());
        if (badge->text() != total)
            badge->autoBadgeSizeWithString(total);
    }
}

void BoardController::hidePokerGameUI() {
    if (!poker_)
        return;
    auto& state = *poker_;
    state.barState.hidePokerGameUI();
    for (const auto& b : {state.bar.canCall, state.bar.canCommit, state.bar.canFold, state.bar.canCheck,
                          state.bar.canAllIn, state.bar.canRaise})
        setOpacity(b, false);
}

void BoardController::newCallRaiseAmounts() {
    if (!poker_ || poker_->barHeldThroughLayout)
        return;
    // Drawn again only for other amounts (a table laid out again shows its markers again at the
    // same amounts).
    if (!noteAmountsShown(*poker_))
        return;
    // The all-in buttons (the all-in button and the bet button as the bet's all-in) show the raise
    // amount too.
    for (const auto& b :
         {poker_->bar.canRaise, poker_->bar.canCall, poker_->bar.canAllIn, poker_->bar.canCommit})
        if (b)
            b->setNeedsDisplay();
}

void BoardController::pokerMenuBarNeedsDisplay() {
    if (!poker_)
        return;
    auto& bar = poker_->bar;
    for (const std::shared_ptr<platform::Layer>& layer :
         std::initializer_list<std::shared_ptr<platform::Layer>>{
             bar.menuButton, bar.aboutMenu, bar.dailySpin, bar.dailySpinBadge, bar.scoreLabel,
             bar.menuAddPlayer0, bar.menuAddPlayer1, bar.menuPlayHand, bar.canIRedealPoker, bar.canFold,
             bar.canCall, bar.canCommit, bar.canCheck, bar.canAllIn, bar.canRaise, bar.leaveTable})
        if (layer)
            layer->setNeedsDisplay();
}

std::string BoardController::getCurrentCallMarker() {
    auto table = std::dynamic_pointer_cast<PokerGame>(game());
    return cashString(table ? table->currentCallMarker() : 0);
}

std::string BoardController::getCurrentRaiseMarker() {
    auto table = std::dynamic_pointer_cast<PokerGame>(game());
    return cashString(table ? table->currentRaiseMarker() : 0);
}

// ---- Slot machine ----------------------------------------------------------------------------------

namespace {
// Under a popover: a tap anywhere else on the board dismisses it.
class PopoverBackdrop : public platform::View {
  public:
    std::function<void()> dismiss;
    void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override {}
    void touchesEnded(const platform::TouchSet&, const platform::TouchEvent&) override {
        if (auto run = dismiss)
            run();
    }
};
}  // namespace

void BoardController::showSpinner() {
    auto& state = poker();
    if (state.spinVisible || state.spinView) {
        removeSlotMachine();
        return;
    }
    logEvent("slot_machine_started");
    auto machine = SpinViewController::make();
    machine->setSpinMultiplier(1);
    machine->setController(state.link);
    const bool tablet = platform::DeviceProfile::current().isTablet();
    state.spinPresentation = {};
    state.spinPresentation.popover = tablet;
    state.spinPresentation.interfaceFile =
        tablet ? SpinMachineView::kTabletInterface : SpinMachineView::kPhoneInterface;
    if (tablet)
        state.spinPresentation.preferredSize = {320, 500};
    machine->viewDidLoad();
    machine->loadView(state.spinPresentation.interfaceFile);
    state.spinView = machine;
    state.spinVisible = true;
    placeSlotMachine();
}

void BoardController::placeSlotMachine() {
    if (!poker_ || !poker_->spinView || !poker_->spinView->view() || !contentView_)
        return;
    auto& state = *poker_;
    auto& how = state.spinPresentation;
    const auto& view = state.spinView->view();
    const platform::Rect board = screenFrame();
    if (how.popover) {
        if (state.bar.dailySpin)
            how.sourceRect = state.bar.dailySpin->convertRectToLayer(state.bar.dailySpin->bounds(),
                                                                     contentView_->layer().get());
        // Above the slot-machine button, kept on the board.
        const auto& src = how.sourceRect;
        const double x = std::clamp(src.origin.x + src.size.width / 2 - how.preferredSize.width / 2, 8.0,
                                    std::max(8.0, board.size.width - how.preferredSize.width - 8));
        const double y = std::clamp(src.origin.y - how.preferredSize.height - 12, 8.0,
                                    std::max(8.0, board.size.height - how.preferredSize.height - 8));
        how.frame = {x, y, how.preferredSize.width, how.preferredSize.height};
        if (!how.backdrop) {
            auto backdrop = std::make_shared<PopoverBackdrop>();
            backdrop->dismiss = [this] { removeSlotMachine(); };
            how.backdrop = backdrop;
        }
        how.backdrop->setFrame(contentView_->bounds());
        contentView_->addSubview(how.backdrop);
    } else {
        how.sourceRect = board;
        const auto size = view->frame().size;
        how.frame = {std::floor((board.size.width - size.width) / 2),
                     std::floor((board.size.height - size.height) / 2), size.width, size.height};
        // The table dims behind the machine while it is up.
        if (menuController_)
            menuController_->smudgeWindows();
    }
    view->setFrame(how.frame);
    contentView_->addSubview(view);  // on top, also of a rebuilt table
}

void BoardController::removeSlotMachine() {
    if (!poker_)
        return;
    auto machine = std::move(poker_->spinView);
    poker_->spinVisible = false;
    if (machine && !poker_->spinPresentation.popover && menuController_)
        menuController_->cleanWindows();
    if (auto backdrop = std::move(poker_->spinPresentation.backdrop))
        backdrop->removeFromSuperview();
    poker_->spinPresentation = {};
    if (machine && machine->view())
        machine->view()->removeFromSuperview();
    // Closing cancels the machine's pending steps; it calls back here, which then finds nothing.
    if (machine && !machine->closed())
        machine->close();
}

void BoardController::closeSpinner() {
    if (poker_)
        poker_->spinVisible = false;
}

// ---- Poker buttons -------------------------------------------------------------------------------

bool BoardController::respondToPokerMenuBit(const std::shared_ptr<MenuBit>& bit, int tag) {
    if (!bit)
        return false;
    auto table = std::dynamic_pointer_cast<PokerGame>(game());
    switch (tag) {
        case 57:
        case 58:
        case 59:
        case 60:
        case 61:
        case 62:
        case 63:
        case 64: {
            if (bit->isHidden() || !table)
                return true;
            const char* sound = tag == 59                ? "Ting"
                                : tag == 63 || tag == 64 ? "All In"
                                : tag == 60              ? "Click 2"
                                : tag == 58              ? "Fold"
                                                         : "Click 1";
            VUZAudioController::sharedInstance().playTitle(sound);
            hidePokerGameUI();
            table->menuAction(tag);
            return true;
        }
        case 65:
            VUZAudioController::sharedInstance().playTitle("Click 1");
            if (table)
                table->menuAction(65);
            return true;
        case 66:
        case 67:
            VUZAudioController::sharedInstance().playTitle("Click 1");
            if (table)
                table->menuAction(tag);
            // Seats change only at a hold'em table (the restart goes through its start).
            if (holdEmOf(game()))
                changePlayerCount(tag == 66);
            return true;
        case 69:
            VUZAudioController::sharedInstance().playTitle("Click 1");
            redealPokerHand();
            return true;
        case 72:
            showSpinner();
            return true;
        case 73:
            if (table)
                table->menuAction(73);
            redealPokerHand();
            return true;
        case 75:
            VUZAudioController::sharedInstance().playTitle("Click 1");
            updateServerForUDID(myIDString());
            startGameNumber(currentGameNumber_);
            return true;
        default:
            break;
    }
    if (tag >= 3000 && tag <= 3099) {
        // A game's own buttons (Poker Solitaire's result bars); only poker games have actions.
        if (table)
            table->menuAction(tag);
        return true;
    }
    if ((tag >= 87 && tag <= 97) || tag > 3099) {
        VUZAudioController::sharedInstance().playTitle("Click 1");
        if (table)
            table->changeBuyInTo(tag - 87);
        return true;
    }
    return false;
}

// ---- Poker Solitaire's end -------------------------------------------------------------------------

void BoardController::pokerGameWon(const std::shared_ptr<Game>& finished) {
    auto table = std::dynamic_pointer_cast<PokerGame>(finished);
    if (!table)
        return;
    table->pokerSolitaireWin();
    platform::RunLoop::main().cancelPerforms(table.get(), "hideBanner", {});
}
