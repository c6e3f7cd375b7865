// The backend's configuration, the winnable deals of every game (counts, a cache window per game
// in memory and in the preferences, laying one on the table) and the upload of shared won deals.
#include <cstdio>

#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/DealCompression.h"
#include "board/GameTable.h"
#include "board/MenuSceneBridge.h"
#include "board/ScoreLayer.h"
#include "board/StatTracking.h"
#include "board/WeakCallback.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ObjectStore.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/VUZLayer.h"

namespace {
constexpr int kGameCount = 83;

std::string numbered(const char* format, int n) {
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

int64_t configInt(const platform::PlistValue::Dictionary& config, const char* key) {
    auto it = config.find(key);
    return it == config.end() ? 0 : it->second.toInt64().value_or(0);
}

// The data of a "gameWin" field (data, or text for deals stored as plain text).
std::optional<std::vector<uint8_t>> dealField(const platform::PlistValue* value) {
    if (!value)
        return std::nullopt;
    if (auto data = value->asData())
        return *data;
    if (auto text = value->asString())
        return std::vector<uint8_t>(text->begin(), text->end());
    return std::nullopt;
}
// The message of the day as its alert shows it: at most kMaxMessageOfTheDay bytes, cut before a
// whole character and marked with an ellipsis; a longer text would only make the alert unreadable.
constexpr std::size_t kMaxMessageOfTheDay = 1000;
std::string messageOfTheDayText(std::string text) {
    if (text.size() <= kMaxMessageOfTheDay)
        return text;
    std::size_t cut = kMaxMessageOfTheDay;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text + "\u2026";
}
}  // namespace

// The platform's day-change notification (posted by the host at midnight).
const char* const kDayChangedNotification = platform::kSignificantTimeChangeNotification;

void BoardController::loadGameConfig() {
    configuration_.clear();
    winnableLimit_ = 2000;
    winnableCache_ = 100;
    auto& store = platform::ObjectStore::shared();
    store.getFirstObjectInBackground(platform::StoreQuery(platform::ObjectStore::kConfigClass),
                                     whileAlive(this, [this](std::optional<platform::StoreObject> object,
                                                             std::optional<platform::StoreError> error) {
                                         onConfigReply(std::move(object), std::move(error));
                                         configurationReplyHandled();
                                     }));
    if (!dayObserver_) {
        dayObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
            this, kDayChangedNotification, nullptr, [this](const platform::Notification&) {
                // The notification may be posted on any thread: the work belongs on the main one.
                platform::RunLoop::main().dispatchAsync(whileAlive(this, [this] {
                    if (canShareGames_)
                        loadChallenges();
                    else
                        loadGameConfig();
                }));
            });
    }
}

void BoardController::onConfigReply(std::optional<platform::StoreObject> object,
                                    std::optional<platform::StoreError> error) {
    if (error) {
        if (error->code == platform::kStoreErrorInvalidSessionToken)
            platform::ObjectStore::shared().logOutInBackground();
        return;
    }
    if (!object)
        return;
    configuration_ = object->fields();
    auto& p = prefs();
    // A key the reply lacks keeps the value held before (a partial object must not zero the limits).
    if (configuration_.count("motd")) {
        int motd = static_cast<int>(configInt(configuration_, "motd"));
        if (p.intForKey("motd") != motd) {
            p.setInt("motd", motd);
            if (!alertIsUp_) {
                auto text = messageOfTheDayText(object->stringForKey("motd_vmplus").value_or(""));
                platform::RunLoop::main().dispatchAsync(
                    whileAlive(this, [this, text] { showMessageOfTheDay(text); }));
            }
        }
    }
    if (configuration_.count("needWinnable"))
        canShareGames_ = configInt(configuration_, "needWinnable") != 0;
    if (configuration_.count("needSharedGames"))
        needSharedGames_ = configInt(configuration_, "needSharedGames") != 0;
    if (configuration_.count("win_limit"))
        winnableLimit_ =
            static_cast<int>(std::clamp<int64_t>(configInt(configuration_, "win_limit"), 0, 1 << 30));
    if (configuration_.count("win_cache"))
        winnableCache_ = static_cast<int>(
            std::clamp<int64_t>(configInt(configuration_, "win_cache"), 0, platform::ObjectStore::kMaxLimit));
    loadChallenges();

    platform::StoreQuery counts("winnableCounts");
    counts.cachePolicy(platform::StoreQuery::CachePolicy::NetworkElseCache);
    platform::ObjectStore::shared().getFirstObjectInBackground(
        counts, whileAlive(this, [this](std::optional<platform::StoreObject> reply,
                                        std::optional<platform::StoreError> err) {
            if (err || !reply)
                return;
            for (int n = 0; n < kGameCount; ++n) {
                winnable_[n] = 0;
                needMoreWinnable_[n] = false;
                if (auto count = reply->intForKey(numbered("winnable%d", n)))
                    winnable_[n] = static_cast<int>(std::clamp<int64_t>(*count, 0, winnableLimit_));
                if (auto need = reply->intForKey(numbered("needData%d", n)))
                    needMoreWinnable_[n] = *need > 0;
            }
            loadedWinnable_ = true;
            loadWinnableGames();
        }));
    p.synchronizeSoon();
}

bool BoardController::needChallengeShares() const {
    return needSharedGames_;
}

bool BoardController::needMoreWinnableGames(int number) const {
    return number >= 0 && number < kGameCount && needMoreWinnable_[number];
}

int BoardController::numberOfWinnableGames(int number) const {
    // Game numbers run from 0 to 82 everywhere else; this answers for the same numbering.
    return number >= 0 && number < kGameCount ? winnable_[number] : 0;
}

bool BoardController::gameIsWinnable(int number) const {
    if (number < 0 || number >= kGameCount || winnable_[number] <= 0)
        return false;
    int started = statTracker_ ? statTracker_->getStatForGame(StatTracking::kFolds, number) : 0;
    return started < winnable_[number];
}

int BoardController::winnableSkip(int number) const {
    if (number < 0 || number >= kGameCount || winnable_[number] <= 0)
        return 0;
    int started = statTracker_ ? statTracker_->getStatForGame(StatTracking::kFolds, number) : 0;
    return static_cast<int>((static_cast<int64_t>(randomOffset_) + started) % winnable_[number]);
}

const std::vector<std::string>* BoardController::cachedWinnable(int number) const {
    auto it = gameWins_.find(numbered("winnable%d", number));
    return it == gameWins_.end() ? nullptr : &it->second;
}

void BoardController::queryWinnable(int number, int skip, std::function<void(bool stored)> done) {
    platform::StoreQuery query(numbered("winnable%d", number));
    query.selectKeys({"gameWin"}).skip(skip).limit(winnableCache_);
    platform::ObjectStore::shared().findObjectsInBackground(
        query, whileAlive(this, [this, number, done](std::vector<platform::StoreObject> objects,
                                                     std::optional<platform::StoreError> error) {
            if (error || objects.empty()) {
                platform::logLine("board", "Error on search %s\n",
                                  error ? error->description.c_str() : "no deals found");
                if (done)
                    done(false);
                return;
            }
            std::vector<std::string> deals;
            for (const auto& object : objects) {
                auto data = dealField(object.get("gameWin"));
                auto text = data ? decodeDeal(*data) : std::nullopt;
                if (!text)
                    continue;  // an unreadable deal is left out; the others still serve
                deals.push_back(*text);
            }
            gameWins_[numbered("winnable%d", number)] = std::move(deals);
            if (done)
                done(true);
        }));
}

void BoardController::loadWinnableGames() {
    if (!loadedWinnable_)
        return;
    // A game's deals are read from the store when a winnable deal of it is first asked for
    // (reallyStartWinnable), with the counts in force then; reading every game's pool here cost
    // each launch the whole store. They are held in memory only: a copy kept in the preferences
    // made that file megabytes large, parsed and rewritten at every launch. Copies written by
    // earlier versions are dropped.
    gameWins_.clear();
    auto& p = prefs();
    for (int n = 0; n < kGameCount; ++n) {
        p.remove(numbered("cachedAWinnable%d", n));
        p.remove(numbered("cachedIWinnable%d", n));
    }
}

void BoardController::startWinnable(int number) {
    wantToStartWinnableGame_ = true;
    startGameNumber(number);
}

void BoardController::reallyStartWinnable() {
    winnableGame_ = true;
    wantToStartWinnableGame_ = false;
    auto g = std::dynamic_pointer_cast<CardGame>(game());
    const int number = currentGameNumber_;
    if (g && !cachedWinnable(number) && gameIsWinnable(number)) {
        // The game's deals are read now, the first time one is asked for; the deal is laid over
        // the fresh one when they arrive (on the next turn, before the table is drawn again),
        // unless the table has moved on meanwhile.
        std::weak_ptr<CardGame> dealt = g;
        queryWinnable(number, winnableSkip(number), [this, dealt, number](bool stored) {
            auto same = dealt.lock();
            if (stored && same && same == game() && winnableGame_ && currentGameNumber_ == number &&
                same->currentTurnNo() < 2)
                layWinnableDeal();
        });
        return;
    }
    layWinnableDeal();
}

void BoardController::layWinnableDeal() {
    auto g = std::dynamic_pointer_cast<CardGame>(game());
    const int number = currentGameNumber_;
    auto& list = gameWins_[numbered("winnable%d", number)];
    if (!g || list.empty())
        return;
    std::string deal = list.front();
    list.erase(list.begin());
    // A deal the board refuses leaves the fresh deal on the table.
    setRestoredBoardInvalid(false);
    g->setStateString(deal);
    if (restoredBoardInvalid()) {
        setRestoredBoardInvalid(false);
        platform::logLine("board", "a winnable deal of game %d was refused", number);
        g->setStateString(g->turns().size() > 1 ? g->turns()[1]->boardState() : g->stateString());
        winnableGame_ = false;
        updateCanPlay();
        return;
    }
    if (statTracker_)
        statTracker_->incWinnableForGame(number);
    if (g->turns().size() > 1)
        g->turns()[1]->overrideState(deal);
    g->undoActionFinished();
    updateCanPlay();
    refreshMoves();
    if (bar_.canIRedeal)
        bar_.canIRedeal->setOpacity(1);
    if (list.empty() && gameIsWinnable(number)) {
        if (bar_.canIRedeal)
            bar_.canIRedeal->setOpacity(0);
        std::weak_ptr<platform::Layer> redeal = bar_.canIRedeal;
        queryWinnable(number, winnableSkip(number), [redeal](bool stored) {
            if (auto button = redeal.lock(); button && stored)
                button->setOpacity(1);
        });
    } else if (!gameIsWinnable(number)) {
        winnableGame_ = false;
        updateCanPlay();
        if (bar_.canIRedeal)
            bar_.canIRedeal->setOpacity(1);
    }
    logEvent(numbered("winnable_started_%d", number));
}

void BoardController::shareGame() {
    auto g = game();
    if (!g || g->turns().size() <= 20)
        return;
    auto data = gzipDeal(g->turns()[1]->boardState(), 8);
    if (data.empty())
        return;
    platform::StoreObject object(numbered("saved%d", currentGameNumber_));
    object.set("gameWin", platform::PlistValue(std::move(data)));
    object.set("gameMoves", platform::PlistValue(static_cast<int64_t>(g->turns().size())));
    object.set("gameTime", platform::PlistValue(timeForGame_));
    object.set("gameScore", platform::PlistValue(g->score()));
    object.set("gameNumber", platform::PlistValue(currentGameNumber_));
    platform::ObjectStore::shared().saveInBackground(std::move(object));
}
