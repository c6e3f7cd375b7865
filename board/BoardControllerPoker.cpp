// The board controller's poker side: the services the bank and the poker games use, the seat
// records and their cards, the poker defaults, the hold'em table start and the deal of each hand,
// the money forwards, the poker alerts and the slot machine's daily win.
#include "board/BoardControllerPoker.h"

#include <algorithm>
#include <cstdio>

#include "artwork/MenuCode.h"
#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/ScoreLayer.h"
#include "board/SignedPreferences.h"
#include "board/StatTracking.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Animation.h"
#include "poker/PlayerCellLayer.h"
#include "table/Bit.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"

namespace {
// A missing resource and an unreadable one both give nothing, so callers treat them alike. Only
// the unreadable one is logged.
std::optional<platform::PlistValue> bundlePlist(const char* name) {
    auto path = platform::Paths::shared().existingResource(name, "plist");
    if (!path)
        return std::nullopt;
    std::string error;
    auto value = platform::readPropertyListFile(*path, &error);
    if (!value)
        platform::logLine("board", "%s.plist unreadable: %s", name, error.c_str());
    return value;
}

platform::Preferences& prefs() {
    return platform::Preferences::standard();
}

// A card without a record gives an empty string, which the lookups below then compare like an
// ordinary id.
std::string cardUDID(const std::shared_ptr<PlayerCell>& card) {
    const auto& info = card->getUserInfo();
    return info ? info->udid() : std::string();
}

}  // namespace

// ---- Services of the bank, the poker games, the level games and the slot machine ---------------

int BoardPokerLink::numberOfPlayers() const {
    return board_.numberOfPlayers();
}

// The score statistic is overwritten by each report, while the high score only ever rises; an
// equal score does not rewrite it. The high score is filed under the game's human name, the same
// key that pokerSolitaireHighScore reads. The bar is refreshed even when there is no tracker.
void BoardPokerLink::pokerSolitaireScored(int score) {
    if (auto* stats = board_.statTracker()) {
        stats->setStat(StatTracking::kScore, score);
        const std::string& name = board_.sCurrentGameNameHuman();
        if (score > stats->getHighScoreForGame(name))
            stats->setHighScoreForGame(name, score);
    }
    board_.updateGameScore();
}

int BoardPokerLink::pokerSolitaireHighScore() const {
    auto* stats = board_.statTracker();
    return stats ? stats->getHighScoreForGame(board_.sCurrentGameNameHuman()) : 0;
}

std::optional<std::string> BoardPokerLink::signedString(const std::string& key, bool* valid) {
    return SignedPreferences().string(key, valid);
}

// An absent value is not skipped. It goes to the signed store as an empty plist value under the
// same key.
void BoardPokerLink::setSignedString(const std::string& key, const std::optional<std::string>& value) {
    SignedPreferences().setObject(key, value ? platform::PlistValue(*value) : platform::PlistValue());
}

// Reads two stored forms: a plist date, which is what setSignedDate writes, or a value convertible
// to a number, taken as seconds since 1970. Anything else gives nothing, just like a missing key.
std::optional<double> BoardPokerLink::signedDate(const std::string& key, bool* valid) {
    auto value = SignedPreferences().object(key, valid);
    if (!value)
        return std::nullopt;
    if (auto* date = value->asDate())
        return date->secondsSince1970;
    return value->toDouble();
}

void BoardPokerLink::setSignedDate(const std::string& key, double secondsSince1970) {
    SignedPreferences().setObject(key, platform::PlistValue(platform::PlistDate{secondsSince1970}));
}

std::optional<std::int64_t> BoardPokerLink::signedInteger(const std::string& key, bool* valid) {
    auto value = SignedPreferences().object(key, valid);
    return value ? value->toInt64() : std::nullopt;
}

void BoardPokerLink::setSignedInteger(const std::string& key, std::int64_t value) {
    SignedPreferences().setInteger(key, value);
}

int BoardPokerLink::integerPreference(const std::string& key) {
    return prefs().intForKey(key);
}

void BoardPokerLink::setIntegerPreference(const std::string& key, int value) {
    prefs().setInt(key, value);
}

void BoardPokerLink::synchronize() {
    // In play: a quit or the background waits for it (BoardController::writeStats).
    prefs().synchronizeSoon();
}

int BoardPokerLink::stat(int index) {
    auto* stats = board_.statTracker();
    return stats ? stats->getStat(index) : 0;
}

void BoardPokerLink::setStat(int index, int value) {
    if (auto* stats = board_.statTracker())
        stats->setStat(index, value);
}

std::int64_t BoardPokerLink::aiStat(int slot, int player) {
    auto* stats = board_.statTracker();
    return stats ? stats->getStatForAI(slot, player) : 0;
}

void BoardPokerLink::setAIStat(int slot, std::int64_t value, int player) {
    if (auto* stats = board_.statTracker())
        stats->setStatForAI(slot, value, player);
}

void BoardPokerLink::writeStats() {
    // A hand's end: its result goes to the save thread with the settings (the record's own
    // synchronize came before the statistics were stored).
    if (auto* stats = board_.statTracker()) {
        stats->writeStats();
        prefs().synchronizeSoon();
    }
}

double BoardPokerLink::now() {
    return platform::RunLoop::main().wallTime();
}

bool BoardPokerLink::isToday(double date) {
    return platform::isToday(date);
}

bool BoardPokerLink::isYesterday(double date) {
    return platform::isYesterday(date);
}

int BoardPokerLink::randomBetween(int low, int high) {
    return RandomIntBetween(low, high);
}

void BoardPokerLink::playSound(const std::string& title) {
    VUZAudioController::sharedInstance().playTitle(title);
}

void BoardPokerLink::playTitle(const std::string& title) {
    VUZAudioController::sharedInstance().playTitle(title);
}

// A missing list, a missing "Reasons" entry or one that is not an array gives an empty result, so
// callers must be ready for no reasons at all. Entries that are not text are passed over.
std::vector<std::string> BoardPokerLink::ladyLuckReasons() {
    std::vector<std::string> reasons;
    auto list = bundlePlist("outOfJail");
    const platform::PlistValue* array = list ? list->find("Reasons") : nullptr;
    if (array && array->asArray())
        for (const auto& entry : *array->asArray())
            if (auto* text = entry.asString())
                reasons.push_back(*text);
    return reasons;
}

// Only the index is required, and an entry without a numeric one is logged and left out. A missing
// or unusable bluff value becomes 0 and a missing name becomes empty. The entries come in the
// dictionary's order, not sorted by index.
std::vector<AIListEntry> BoardPokerLink::aiList() {
    std::vector<AIListEntry> entries;
    auto list = bundlePlist("AIList");
    if (!list || !list->asDictionary())
        return entries;
    for (const auto& [key, entry] : *list->asDictionary()) {
        const auto* index = entry.find("Index");
        auto number = index ? index->toInt64() : std::nullopt;
        if (!number) {
            platform::logLine("board", "AIList.plist entry %s has no index; skipped",
                              platform::printableName(key).c_str());
            continue;
        }
        AIListEntry e;
        // The number is clamped before it is narrowed, so an index of 3000000000 in the file
        // becomes 2147483647 instead of wrapping to a negative one.
        e.index = static_cast<int>(std::clamp<std::int64_t>(*number, INT32_MIN, INT32_MAX));
        const auto* bluff = entry.find("Bluff");
        e.bluff = bluff ? bluff->toDouble().value_or(0) : 0;
        const auto* name = entry.find("Name");
        e.name = name && name->asString() ? *name->asString() : std::string();
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string BoardPokerLink::cashString(std::int64_t amount) {
    return BoardController::cashString(amount);
}

// Carries a changed record over to the card that shows it. An unknown id is ignored, and so is a
// computer player without a card. When no progress is given the card keeps the one it had.
void BoardPokerLink::refreshCard(const std::string& udid, std::optional<double> fameProgress) {
    auto record = board_.userInfoForUDID(udid);
    if (!record)
        return;
    auto card = board_.userCardForUDID(udid);
    // The user's record always has a card; a computer player's shows only once seated.
    if (!card && udid == BoardController::myIDString())
        card = board_.createUserCard(record);
    if (!card)
        return;
    if (fameProgress)
        card->setFameProgress(static_cast<float>(*fameProgress));
    card->setInfo(*record);
}

// The poker bar and the solitaire menu bar can each have a score label, so both are tried. This
// only asks for a redraw; the text must already be in place.
void BoardPokerLink::scoreLabelChanged() {
    auto& bar = board_.poker().bar;
    if (bar.scoreLabel)
        bar.scoreLabel->setNeedsDisplay();
    if (board_.menuBar().scoreLabel)
        board_.menuBar().scoreLabel->setNeedsDisplay();
}

void BoardPokerLink::spinsChanged(int total) {
    auto& bar = board_.poker().bar;
    if (bar.dailySpinBadge) {
        // The old state has to be read before setHidden changes it, since the wiggle is meant only
        // for a badge that comes back. Going from 0 spins to 3 wiggles, going from 3 to 2 does
        // not.
        const bool wasHidden = bar.dailySpinBadge->isHidden();
        bar.dailySpinBadge->autoBadgeSizeWithString(std::to_string(total));
        bar.dailySpinBadge->setHidden(total == 0);
        if (wasHidden && total != 0) {
            // A badge that comes back draws the eye.
            auto wiggle = platform::BasicAnimation::make("transform");
            wiggle->setToValue(bar.dailySpinBadge->transform().scaled(1.5, 1.5, 1.5));
            wiggle->setDuration(0.5);
            wiggle->setAutoreverses(true);
            wiggle->setRepeatCount(1);
            bar.dailySpinBadge->addAnimation(*wiggle, "wiggle");
        }
        bar.dailySpinBadge->setNeedsDisplay();
    }
    if (bar.dailySpin) {
        bar.dailySpin->setHidden(total == 0);
        bar.dailySpin->setNeedsDisplay();
    }
}

void BoardPokerLink::notEnoughToPlay() {
    board_.notEnoughToPlay();
}

// The id comes first here but second in setUserCardStatus. Both are strings, so a swapped pair
// would still compile and would look for a card by the status text.
void BoardPokerLink::setCardStatus(const std::string& udid, const std::string& status) {
    board_.setUserCardStatus(status, udid);
}

// True for a game of whatever kind, not only for poker.
bool BoardPokerLink::gameOnTable() {
    return board_.game() != nullptr;
}

// The store is made on first use and owned by this link, so the returned pointer must not be kept
// longer than the link lives.
PokerCloudStore* BoardPokerLink::cloudStore() {
    if (!cloud_)
        cloud_ = std::make_unique<PokerCloudStore>(platform::Paths::shared().dataDir() /
                                                   "CloudKeyValueStore.plist");
    return cloud_.get();
}

int BoardPokerLink::onLevel() {
    return board_.onLevel();
}

void BoardPokerLink::resetGameToLevel(int level) {
    board_.resetGameToLevel(level);
}

void BoardPokerLink::loseGame() {
    board_.loseGame();
}

void BoardPokerLink::setDailyWin(int amount) {
    board_.setDailyWin(amount);
}

int BoardPokerLink::getDailySpinTotal() {
    return board_.getDailySpinTotal();
}

void BoardPokerLink::removeSlotMachine() {
    board_.removeSlotMachine();
}

// Gives nothing unless the game on the table is a PokerGame. An empty table fails the cast in the
// same way, so the board is asked for its marker only when there is a poker game to ask about.
std::optional<std::string> BoardPokerLink::getCurrentCallMarker() {
    if (!std::dynamic_pointer_cast<PokerGame>(board_.game()))
        return std::nullopt;
    return board_.getCurrentCallMarker();
}

std::optional<std::string> BoardPokerLink::getCurrentRaiseMarker() {
    if (!std::dynamic_pointer_cast<PokerGame>(board_.game()))
        return std::nullopt;
    return board_.getCurrentRaiseMarker();
}

// ---- The hold'em tables' host ---------------------------------------------------------------------

PokerBank* BoardPokerLink::bank() {
    return &board_.pokerBank();
}

std::string BoardPokerLink::cashString(std::int64_t amount) const {
    return BoardController::cashString(amount);
}

std::vector<std::string> BoardPokerLink::playerUDIDList(int seats) const {
    const auto& ai = board_.poker().defaults.ai;
    return PokerBank::playerUDIDList(seats, std::vector<int>(ai.begin(), ai.end()));
}

int BoardPokerLink::blinds() const {
    return board_.poker().defaults.blinds;
}

// A number outside 0 to 7 is ignored and the earlier table stays chosen. The change is held in
// memory only, until writeMultiPlayerDefaults puts it into the preferences.
void BoardPokerLink::setBlinds(int table) {
    if (table >= 0 && table <= 7)
        board_.poker().defaults.blinds = table;
}

void BoardPokerLink::positionUserCard(platform::Point point, const std::string& udid) {
    board_.positionUserCard(point, udid);
}

void BoardPokerLink::setUserCardStatus(const std::string& status, const std::string& udid) {
    board_.setUserCardStatus(status, udid);
}

void BoardPokerLink::setDealer(int mark, const std::string& udid) {
    board_.setDealer(mark, udid);
}

void BoardPokerLink::showWinnings(const std::string& udid, std::int64_t amount) {
    board_.showWinningsForUserCardForUDID(udid, amount);
}

void BoardPokerLink::startTimerOnUserCard(const std::string& udid, int seconds) {
    board_.startTimerOnUserCardForUDID(udid, seconds);
}

void BoardPokerLink::hideTimerOnUserCard(const std::string& udid) {
    board_.hideTimerOnUserCardForUDID(udid);
}

void BoardPokerLink::hideAllTimers() {
    board_.hideAllTimers();
}

void BoardPokerLink::updateCanPlayPoker() {
    board_.updateCanPlayPoker();
}

void BoardPokerLink::newCallRaiseAmounts() {
    board_.newCallRaiseAmounts();
}

void BoardPokerLink::incStat(int index) {
    // A hand's result goes through the board, which pairs it with the hand's start.
    if (index == StatTracking::kGamesWon || index == StatTracking::kGamesLost) {
        board_.countHandResult(index);
        // Returning here leaves these two results to the board alone. Falling through would also
        // add one directly to the tracker.
        return;
    }
    if (auto* stats = board_.statTracker())
        stats->incStat(index);
}

void BoardPokerLink::updateServer(const std::string& udid) {
    board_.updateServerForUDID(udid);
}

void BoardPokerLink::setRedealPressed(bool on) {
    board_.poker().redealPressed = on;
}

// A poker alert: a block alert held by the controller with its alert-is-up flag set; each
// button drops both before its own action, which may show the next alert.
void BoardPokerLink::showAlert(PokerAlert alert) {
    auto& state = board_.poker();
    // An alert without a title gets the banner picture in its place; a titled one gets an empty
    // image.
    const platform::Image picture =
        alert.title.empty() ? GetCGImageNamed("banner_25.png") : platform::Image{};
    auto view = BlockAlertView::alertWithTitle(
        alert.title.empty() ? std::nullopt : std::optional<std::string>(alert.title), alert.message, picture);
    // The buttons are pressed long after this method has returned, so the handler moves into
    // shared storage that each button's callback keeps alive. They all share one handler and
    // differ only in the index they pass to it.
    auto handler = std::make_shared<std::function<void(int)>>(std::move(alert.handler));
    BoardController* board = &board_;
    // The callbacks are handed to the view itself, so a strong pointer inside them could keep the
    // view alive through its own buttons.
    std::weak_ptr<BlockAlertView> weak = view;
    auto press = [board, handler, weak](int index) {
        return [board, handler, weak, index] {
            auto& s = board->poker();
            s.shownAlert.reset();
            // Only this alert is dropped: the board may already hold the next one.
            if (board->alert() == weak.lock())
                board->setAlert(nullptr);
            // An alert may come without a handler, as tooManyBustToPlay shows. Its buttons then
            // only close it.
            if (*handler)
                (*handler)(index);
        };
    };
    // The first button is the cancel (or only) button and stands last; "YES" is destructive.
    for (std::size_t i = 1; i < alert.buttons.size(); ++i) {
        if (alert.buttons[i] == "YES")
            view->setDestructiveButtonWithTitle(alert.buttons[i], press(static_cast<int>(i)));
        else
            view->addButtonWithTitle(alert.buttons[i], press(static_cast<int>(i)));
    }
    if (!alert.buttons.empty())
        view->setCancelButtonWithTitle(alert.buttons[0], press(0));
    // The function was moved into the shared storage above, and a moved-from std::function has no
    // specified content. Clearing it makes sure that the copy kept in shownAlert holds only the
    // title, message and buttons.
    alert.handler = nullptr;
    state.shownAlert = std::move(alert);
    // The board alert: held by the controller with its alert-is-up flag while it shows.
    board_.presentAlert(view);
}

// ---- Controller: state, defaults -----------------------------------------------------------------

BoardPokerState& BoardController::poker() {
    // The poker state is created by the first call. Methods that only read or clean up test poker_
    // themselves, so that a question such as getBank does not create the whole state just to
    // answer 0.
    if (!poker_)
        poker_ = std::make_unique<BoardPokerState>(*this);
    return *poker_;
}

PokerBank& BoardController::pokerBank() {
    return poker().bank;
}

// Makes this controller's link the global instance behind the three hosts and the button amounts,
// in place of whatever was installed before. The hosts are given a plain address, so
// uninstallPokerServices has to run before the link is destroyed.
void BoardController::installPokerServices() {
    auto& link = *poker().link;
    PokerHost::install(&link);
    LevelServices::install(&link);
    HoldEmHost::install(&link);
    ButtonAmountSource::setInstance(poker().link);
    PlayerCell::setCashFormatter([](std::int64_t amount) { return BoardController::cashString(amount); });
}

void BoardController::uninstallPokerServices() {
    if (!poker_)
        return;
    BoardPokerLink* link = poker_->link.get();
    // Each service is cleared only while it still points at this controller's link. If another
    // controller has installed its own by now, clearing it here would take the host away from that
    // controller's games.
    if (&PokerHost::get() == static_cast<PokerHost*>(link))
        PokerHost::install(nullptr);
    if (&LevelServices::get() == static_cast<LevelServices*>(link))
        LevelServices::install(nullptr);
    if (&HoldEmHost::get() == static_cast<HoldEmHost*>(link))
        HoldEmHost::install(nullptr);
    if (ButtonAmountSource::instance() == static_cast<ButtonAmountSource*>(link))
        ButtonAmountSource::setInstance(nullptr);
    PlayerCell::setCashFormatter({});
    if (poker_->spinView) {
        // The view is moved out of the state before it closes, so poker_ no longer refers to it
        // during the call. Its controller is cleared first as well, which leaves the closing view
        // none to call back.
        auto view = std::move(poker_->spinView);
        view->setController({});
        view->close();
    }
    // Also cancels the delayed removal of the label, which would otherwise still be waiting for a
    // controller that is shutting down.
    hideDailyWinnings();
}

// Brings up the poker side in order: the defaults are registered, the settings read, the bank's
// records loaded, and last the user's own card made. The registered values describe a first run,
// with blinds table 0, ten players and seat keys ai0 to ai9 holding 0 to 9.
void BoardController::loadMultiPlayerDefaults() {
    auto& p = prefs();
    platform::PlistValue::Dictionary defaults{{"blinds", platform::PlistValue(0)},
                                              {"defaultPlayers", platform::PlistValue(10)},
                                              {"firstTimePlay", platform::PlistValue(1)}};
    for (int s = 0; s < 10; ++s)
        defaults["ai" + std::to_string(s)] = platform::PlistValue(s);
    p.registerDefaults(defaults);
    auto& state = poker();
    // The lookup returns nothing for a key that is not there, which lets the loader tell a missing
    // setting from a stored 0. The greatest number of seats is passed along with it.
    state.defaults = PokerDefaults::load(
        [&p](const std::string& key) -> std::optional<int> {
            if (!p.contains(key))
                return std::nullopt;
            return p.intForKey(key);
        },
        PokerGame::maxPlayers());
    // This flag opens writeMultiPlayerDefaults and lets numberOfPlayers use the seat count. It
    // must not be set before the settings are read, or unread values could be written over the
    // stored ones.
    state.defaultsLoaded = true;
    state.bank.localServerLoad();
    state.bank.loadAIs();
    // The user's record is asked for only after the bank has loaded, and it may still be missing,
    // in which case no card is made.
    if (auto me = state.bank.myUInfo())
        createUserCard(me);
}

// The settings go into the preferences on each call, whatever now says. The argument is passed on
// to the bank and decides whether a synchronize is also asked for. The sound setting is written
// here too, and so it is held back as well until the poker defaults have been loaded.
void BoardController::writeMultiPlayerDefaults(bool now) {
    if (!poker_ || !poker_->defaultsLoaded)
        return;  // nothing read yet: the stored values stay as they are
    auto& p = prefs();
    const auto& d = poker_->defaults;
    p.setBool("soundMuted", soundMuted_);
    p.setInt("blinds", d.blinds);
    for (int s = 0; s < 9; ++s)
        p.setInt("ai" + std::to_string(s), d.ai[static_cast<std::size_t>(s)]);
    p.setInt("defaultPlayers", d.seats);
    p.setInt("firstTimePlay", d.firstTimePlay ? 1 : 0);
    poker_->bank.localServerWrite(true, now);
    if (now)
        p.synchronizeSoon();
}

// A seat count of 0 stands for no choice. It gives the full table, as do settings that have not
// been loaded yet.
int BoardController::numberOfPlayers() const {
    if (!poker_ || !poker_->defaultsLoaded || poker_->defaults.seats == 0)
        return PokerGame::maxPlayers();
    return poker_->defaults.seats;
}

// ---- Seat records and cards ------------------------------------------------------------------------

std::shared_ptr<UserInfo> BoardController::updateLocalUserCard(
    const std::string& udid, const std::map<std::string, std::string>& values) {
    return poker().bank.updateLocalUserCard(udid, values);
}

std::shared_ptr<UserInfo> BoardController::updateLocalUserCardWithImage(const std::string& udid,
                                                                        const platform::Image& image) {
    auto record = userInfoForUDID(udid);
    if (!record)
        return nullptr;
    record->setAvatar(image);
    // The card is given the record's avatar and not the image passed in, so the card shows just
    // what the record now holds. Without a card the record is still changed and returned; no card
    // is made for it.
    if (auto card = userCardForUDID(udid))
        card->setAvatarCGImage(record->avatar());
    return record;
}

std::shared_ptr<UserInfo> BoardController::userInfoForUDID(const std::optional<std::string>& udid) const {
    return poker_ ? poker_->bank.userInfoForUDID(udid) : nullptr;
}

std::vector<std::string> BoardController::playerUDIDList() const {
    // Before there is a poker state, a freshly made PokerDefaults answers with its built-in seats,
    // and no state is created by asking.
    if (!poker_)
        return PokerDefaults{}.playerUDIDList();
    return poker_->defaults.playerUDIDList();
}

// Returns the first card whose record has this id. A card without a record has an empty id here,
// so an empty argument would find such a card.
std::shared_ptr<PlayerCell> BoardController::userCardForUDID(const std::string& udid) const {
    if (!poker_)
        return nullptr;
    for (const auto& card : poker_->cards)
        if (cardUDID(card) == udid)
            return card;
    return nullptr;
}

// Tries four sources in turn: the user's own card, a card that already shows this record, a hidden
// card to reuse, and only then a new one. The existing card is looked for before the reuse, or one
// player could end up with two cards. A null record gives null.
std::shared_ptr<PlayerCell> BoardController::createUserCard(const std::shared_ptr<UserInfo>& info) {
    if (!info)
        return nullptr;
    auto& state = poker();
    const bool mine = info->isMe || info->udid() == BoardController::myIDString();
    if (mine && state.myCard) {
        // Shown again too: a list shown after hideUserCardList must include the user.
        state.myCard->setHidden(false);
        state.myCard->setInfo(*info);
        return state.myCard;
    }
    for (const auto& card : state.cards)
        if (cardUDID(card) == info->udid()) {
            card->setHidden(false);
            card->setInfo(*info);
            return card;
        }
    // A hidden card is reused, but never the user's own: it would then show a computer player
    // while still answering for the user.
    for (const auto& card : state.cards)
        if (card->isHidden() && card != state.myCard) {
            // Hiding a card therefore gives it up for reuse: its next owner may be another player.
            // Code that needs a player's card later should look it up by id and not hold on to the
            // pointer.
            card->setHidden(false);
            card->setInfo(*info);
            return card;
        }
    auto card = PlayerCell::make();
    card->setBounds({0, 0, 230, 147});
    // A new card starts outside the visible area and hangs in the top layer, if there is one.
    // positionUserCard later gives it a seat and moves it to the table.
    card->setPosition({-200, -200});
    if (auto top = getTopLayer())
        top->addSublayer(card);
    card->setInfo(*info);
    card->setDealerState(3);
    state.cards.push_back(card);
    if (mine) {
        if (state.myCard) {
            state.myCard->removeFromSuperlayer();
            std::erase(state.cards, state.myCard);
        }
        // Remembering the card here makes the first branch find it on later calls and keeps the
        // reuse loop from handing it to a computer player.
        state.myCard = card;
    }
    return card;
}

void BoardController::positionUserCard(platform::Point point, const std::string& udid) {
    auto card = userCardForUDID(udid);
    if (!card)
        return;
    // Placing a card moves it; its picture changes only with its size (what it shows redraws it
    // as it changes), so a table laid out again does not draw every seat card afresh.
    const platform::Size size{230, 147};
    // This must be compared before setBounds writes the new size, or it would never report a
    // difference. A card from createUserCard already measures 230 by 147, so seating it asks for
    // no redraw.
    const bool resized = card->bounds().size != size;
    card->setBounds({0, 0, size.width, size.height});
    card->setPosition(point);
    card->setHidden(false);
    if (auto table = getTableLayer())
        table->insertSublayer(card, 99);
    if (resized)
        card->setNeedsDisplay();
}

// Shows the cards of the listed players that have a record in the bank and hides the rest. A
// listed id without a record is passed over, and an empty list hides all the cards, the user's own
// included.
void BoardController::showUserCardListFor(const std::vector<std::string>& udids) {
    auto& state = poker();
    auto listed = [&](const std::string& id) {
        return std::find(udids.begin(), udids.end(), id) != udids.end();
    };
    auto table = getTableLayer();
    // A copy: createUserCard may re-sort nothing, but the bank's list is not ours to hold across calls.
    const auto records = state.bank.userInfoList();
    for (const auto& record : records) {
        if (!listed(record->udid()))
            continue;
        auto card = createUserCard(record);
        if (card && table)
            table->insertSublayer(card, 99);
    }
    // The hiding comes after the cards are made. The cards of players no longer listed are still
    // visible while createUserCard runs, so it does not take them over during this call.
    for (const auto& card : state.cards)
        if (!listed(cardUDID(card)))
            card->setHidden(true);
}

// The cards stay in the list and on their layer. From now on createUserCard may give them to other
// players, except for the one kept as myCard.
void BoardController::hideUserCardList() {
    if (poker_)
        for (const auto& card : poker_->cards)
            card->setHidden(true);
}

// Clears the buy-in on the record itself and not just on the card, and hands the changed record to
// the card afterwards, so that the card is not left showing the old amount. The record is cleared
// even when the player has no card.
void BoardController::resetDisplayForUDID(const std::string& udid) {
    auto record = userInfoForUDID(udid);
    if (!record)
        return;
    record->buyIn = 0;
    record->useBuyIn = false;
    if (auto card = userCardForUDID(udid)) {
        card->hideTimer(true);
        card->hideGameUpdate(true);
        card->setInfo(*record);
        card->setNeedsDisplay();
    }
}

// An id without a card is silently ignored, here and in the card forwards below, so a game may
// report on a seat whose card has not been made.
void BoardController::setUserCardStatus(const std::string& status, const std::string& udid) {
    if (auto card = userCardForUDID(udid))
        card->setStatusText(status);
}

void BoardController::setDealer(int mark, const std::string& udid) {
    if (auto card = userCardForUDID(udid))
        card->setDealerState(mark);
}

void BoardController::showWinningsForUserCardForUDID(const std::string& udid, int64_t winnings) {
    if (auto card = userCardForUDID(udid))
        card->showGameUpdateWith(winnings);
}

void BoardController::hideWinningsOnUserCardForUDID(const std::string& udid) {
    if (auto card = userCardForUDID(udid))
        card->hideGameUpdate(true);
}

void BoardController::startTimerOnUserCardForUDID(const std::string& udid, int seconds) {
    if (auto card = userCardForUDID(udid))
        card->setTimerTo(seconds);
}

void BoardController::hideTimerOnUserCardForUDID(const std::string& udid) {
    if (auto card = userCardForUDID(udid))
        card->hideTimer(true);
}

// Takes down the shown winnings along with the timers, on each card in the list, hidden ones
// included.
void BoardController::hideAllTimers() {
    if (!poker_)
        return;
    for (const auto& card : poker_->cards) {
        card->hideTimer(true);
        card->hideGameUpdate(true);
    }
}

// ---- Money ---------------------------------------------------------------------------------------

bool BoardController::addToScore(int64_t amount, const std::string& udid, bool gainXP) {
    return poker().bank.addToScore(amount, udid, gainXP);
}

bool BoardController::goodForAmount(int64_t amount, const std::string& udid, bool richUncle) {
    return poker().bank.goodForAmount(amount, udid, richUncle);
}

// The amount follows the blinds table chosen at the time of the call, so changing the table
// changes what a rebuy costs.
bool BoardController::rebuyinForUDID(const std::string& udid) {
    return poker().bank.rebuyin(udid, poker().defaults.blinds);
}

// Being const, this cannot create the poker state, so it answers 0 until there is one. getBigBank
// does the same.
int64_t BoardController::getBank() const {
    return poker_ ? poker_->bank.getBank() : 0;
}

int64_t BoardController::getBigBank() const {
    return poker_ ? poker_->bank.getBigBank() : 0;
}

int64_t BoardController::myRichUncle() {
    return poker().bank.myRichUncle();
}

void BoardController::resetCash() {
    poker().bank.resetCash();
}

void BoardController::updateServerForUDID(const std::string& udid) {
    poker().bank.updateServer(udid);
}

int BoardController::onLevel() {
    return poker().bank.onLevel();
}

void BoardController::resetGameToLevel(int level) {
    poker().bank.resetGameToLevel(level);
}

void BoardController::loseGame() {
    // One loss per game, however often its end is reported.
    if (gameFinished())
        return;
    // This has to be set before updateCanPlay runs below. That method works out canIMove_ again
    // from a search of the board, and only gameLost_ makes it clear the flag whatever the search
    // finds.
    gameLost_ = true;
    // The flag is raised for a loss too, so it must not be read alone as a win; gameLost_ tells
    // the two apart.
    gameWon_ = true;
    canIMove_ = false;
    if (statTracker_)
        statTracker_->incStat(StatTracking::kGamesLost);
    // A question about the game does not outlive it.
    takeQuestionAway();
    // The bar shows the game over: no undo, and the bulb what a search now finds.
    updateCanPlay();
    // Kept soon, as a move is: the file of a timed game run out goes, so no relaunch restores it
    // from an earlier save with time on its clock.
    saveGameSoon();
}

// ---- Spins and the daily win ---------------------------------------------------------------------

int BoardController::getDailySpinTotal() {
    return poker().bank.getDailySpinTotal();
}

void BoardController::setDailyWin(int win) {
    auto& state = poker();
    // The bank is told first, and the label below is only the display. If the bank returns false
    // nothing is shown, and if there is no table the label is left out.
    if (!state.bank.setDailyWin(win))
        return;
    auto table = getTableLayer();
    if (!table)
        return;
    // Only one label stands at a time. Without this call the handle of an earlier label would be
    // overwritten, and its delayed removal would then no longer recognise it and would leave it on
    // the table.
    hideDailyWinnings();
    auto layer = VUZTextLayer::textLayerInSuperlayer(table, "$" + std::to_string(win), 26.0, 17);
    layer->setForegroundColor(SharedWhiteColor());
    layer->setBounds({0, 0, 100, 44});
    layer->setAnchorPoint({0.5, 0.5});
    // The label starts 40 points to the left of the spin button and 8 above it. Without a spin
    // button the reference is the origin, so the label is put at -40, -8.
    platform::Point at = state.bar.dailySpin ? state.bar.dailySpin->position() : platform::Point{};
    layer->setPosition({at.x - 40, at.y - 8});
    auto wiggle = platform::BasicAnimation::make("transform");
    wiggle->setToValue(layer->transform().scaled(2.5, 2.5, 2.5));
    wiggle->setDuration(0.5);
    wiggle->setAutoreverses(true);
    // Half a second out and half a second back, three times over, makes 3 seconds, the same as the
    // delay given to the removal below.
    wiggle->setRepeatCount(3);
    layer->addAnimation(*wiggle, "wiggle");
    state.dailyWinnings = layer;
    // The layer is the perform's target: dropping it (or the controller going) cancels the removal.
    platform::RunLoop::main().perform(layer, "hideDailyWinnings", {}, 3, [this, raw = layer.get()] {
        // The stored label is compared with the one this call was made for, so a late call cannot
        // take down a newer label.
        if (poker_ && poker_->dailyWinnings.get() == raw)
            hideDailyWinnings();
    });
}

void BoardController::hideDailyWinnings() {
    if (!poker_ || !poker_->dailyWinnings)
        return;
    // The pending removal is found by the layer's address, so it is cancelled while the layer is
    // still held. The handle is dropped last because that may free the layer.
    platform::RunLoop::main().cancelAllPerforms(poker_->dailyWinnings.get());
    poker_->dailyWinnings->removeAllAnimations();
    poker_->dailyWinnings->removeFromSuperlayer();
    poker_->dailyWinnings.reset();
}

// ---- Alerts of a refused deal ----------------------------------------------------------------------

void BoardController::notEnoughToPlay() {
    // The amount named in the message is the buy-in of the blinds table now chosen, worked out
    // each time the alert is shown.
    const int64_t buyIn = PokerGame::buyInForTable(poker().defaults.blinds);
    PokerAlert alert;
    alert.message =
        "You need " + cashString(buyIn) +
        " to sit at this table. Ask Lady Luck for a little help, or reset your cash in the options.";
    alert.buttons = {"Okay", "Lady Luck"};
    BoardController* board = this;
    // Only button 1, "Lady Luck", has something to do. "Okay" reports 0 and just closes the alert.
    alert.handler = [board](int button) {
        if (button == 1)
            board->myRichUncle();
    };
    poker().link->showAlert(std::move(alert));
}

// Has a title, so no banner picture is used, and sets no handler, so its one button only dismisses
// it.
void BoardController::tooManyBustToPlay() {
    PokerAlert alert;
    alert.title = "Sorry!";
    alert.message =
        "Too many players at this table are bust to play. Choose a lower-limit table, or wait until the "
        "players' "
        "money is renewed tomorrow.";
    alert.buttons = {"Okay"};
    poker().link->showAlert(std::move(alert));
}
