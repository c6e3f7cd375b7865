// Challenges: the three daily challenges from the backend, the friend challenge slot, the stored
// lists of sent and received friend challenges, and laying a challenge deal on the table.
#include <cstdio>

#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/DealCompression.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/ScoreLayer.h"
#include "board/WeakCallback.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ObjectStore.h"
#include "table/CardGame.h"
#include "table/VUZLayer.h"

namespace {
// Delay before loadChallenges tries again while a challenge game is in play.
constexpr double kChallengeRetrySeconds = 250;

// A missing key and a value that is no integer both read as 0, so callers cannot tell them from a
// real 0. Larger values are clamped, not wrapped: 3000000000 becomes 2147483647.
int intField(const platform::PlistValue::Dictionary& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end())
        return 0;
    return static_cast<int>(std::clamp<int64_t>(it->second.toInt64().value_or(0), INT32_MIN, INT32_MAX));
}

// Values of another type are not converted: a number under the key gives nullopt, just as a
// missing key does.
std::optional<std::string> stringField(const platform::PlistValue::Dictionary& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->second.asString())
        return std::nullopt;
    return *it->second.asString();
}

// Entries that are not text are passed over, so a damaged list entry cannot match.
bool containsText(const platform::PlistValue::Array& list, const std::string& text) {
    for (const auto& value : list)
        if (value.asString() && *value.asString() == text)
            return true;
    return false;
}

platform::PlistValue::Array storedList(platform::Preferences& p, const char* key) {
    return p.arrayForKey(key).value_or(platform::PlistValue::Array{});
}

// The store keeps an object's id apart from its fields. It is added here as "objectID" so that
// addInfoToLedger can read it like any other field; a field already under that name wins.
platform::PlistValue::Dictionary objectFields(const platform::StoreObject& object) {
    auto fields = object.fields();
    if (!object.objectId().empty() && !fields.count("objectID"))
        fields["objectID"] = platform::PlistValue(object.objectId());
    return fields;
}
}  // namespace

// Fills slots 0 to 2 from the backend's reply, all three or none, and then shows the challenge
// button. Slot 3 is for the friend challenge.
void BoardController::loadChallenges() {
    // No new set is asked for during a challenge game, because the reply would overwrite the slots
    // that game was started from.
    if (inChallengeGame_) {
        auto& loop = platform::RunLoop::main();
        // The pending retry is dropped before a new one is set, so repeated calls during one game
        // do not pile up timers.
        loop.cancelPerforms(this, "loadChallenges", {});
        if (auto self = weak_from_this().lock())
            loop.perform(self, "loadChallenges", {}, kChallengeRetrySeconds, [this] { loadChallenges(); });
        return;
    }
    platform::ObjectStore::shared().findObjectsInBackground(
        platform::StoreQuery("dailyChallenge"),
        whileAlive(this, [this](std::vector<platform::StoreObject> objects,
                                std::optional<platform::StoreError> error) {
            if (error) {
                if (error->code == platform::kStoreErrorInvalidSessionToken)
                    platform::ObjectStore::shared().logOutInBackground();
                return;
            }
            if (objects.size() != 3)
                return;
            // A set whose deals do not all decode is refused whole, so the slots stay one day's set.
            const std::array<ChallengeGame, 4> before = challenges_;
            for (int i = 0; i < 3; ++i) {
                // Each success writes its slot at once. If challenge 1 fails, slot 0 already holds
                // the new deal, which is why the whole array is put back from the copy.
                if (!updateChallengeIndex(i, objects[static_cast<size_t>(i)].fields(), false)) {
                    challenges_ = before;
                    platform::logLine("board", "today's challenge %d is unusable; the set is refused", i);
                    return;
                }
            }
            auto& p = prefs();
            // The first object's id stands for the whole set. A different id, or none stored yet,
            // clears the nine goal flags daily_0_0 to daily_2_2; the same id on a later load keeps
            // the goals already reached.
            const std::string& first = objects.front().objectId();
            auto stored = p.stringForKey("dailyC");
            if (!stored || *stored != first) {
                for (int i = 0; i < 3; ++i)
                    for (int goal = 0; goal < 3; ++goal)
                        p.setBool("daily_" + std::to_string(i) + "_" + std::to_string(goal), false);
                p.setString("dailyC", first);
                p.synchronizeSoon();
            }
            loadedChallenges_ = true;
            if (bar_.challengeIcon) {
                bar_.challengeIcon->setHidden(false);
                bar_.challengeIcon->setNeedsDisplay();
            }
            updateChallengeBadge();
            if (menuController_ && bar_.challengeIcon)
                menuController_->featureMenuBit(bar_.challengeIcon);
            menuSceneUpdateChallengeButton();
        }));
}

// Builds the slot in a local and stores it as the last step, so a false return leaves the old slot
// as it was. An index outside 0 to 3, an invalid game number or a deal that cannot be decoded is
// refused.
bool BoardController::updateChallengeIndex(int index, const platform::PlistValue::Dictionary& object,
                                           bool fromFriend) {
    if (index < 0 || index > 3)
        return false;
    ChallengeGame slot;
    slot.gameNumber = intField(object, "gameNumber");
    if (!IsValidGameNumber(slot.gameNumber))
        return false;
    int score = intField(object, "gameScore");
    int moves = intField(object, "gameMoves");
    // Daily targets: the next multiple of 5 above the recorded moves, the score rounded down to
    // thousands; a friend's figures are the targets as they stand.
    slot.gameMoves = fromFriend ? moves : moves / 5 * 5 + 5;
    // For a daily record of 42 moves and 12999 points the targets are 45 moves and 12000 points.
    // 45 moves gives 50, not 45, and a score below 1000 gives 0.
    slot.gameScore = fromFriend ? score : score / 1000 * 1000;
    slot.gameTime = intField(object, "gameTime");
    slot.challengeID = stringField(object, "challengeID").value_or("");
    // A daily slot keeps the default status; the field is read for friend challenges alone.
    if (fromFriend)
        slot.challengeStatus = intField(object, "status");
    // The deal may be stored as raw data or as text; both become the same bytes for decodeDeal.
    // With neither, data stays empty and the challenge is refused below.
    std::optional<std::vector<uint8_t>> data;
    if (auto it = object.find("gameWin"); it != object.end()) {
        if (auto bytes = it->second.asData())
            data = *bytes;
        else if (auto text = it->second.asString())
            data = std::vector<uint8_t>(text->begin(), text->end());
    }
    auto board = data ? decodeDeal(*data) : std::nullopt;
    if (!board)
        return false;
    slot.board = *board;
    challenges_[static_cast<size_t>(index)] = std::move(slot);
    return true;
}

// Only notes which challenge is wanted and asks for its game. The challenge deal itself is laid by
// reallyStartChallenge, once there is a table to lay it on.
void BoardController::startChallenge(int index) {
    if (index < 0 || index > 3)
        return;
    // Index and mark are set before startGameNumber, so they are in place for whatever that call
    // sets off.
    challengeIndex_ = index;
    wantToStartChallengeGame_ = true;
    startGameNumber(challenges_[static_cast<size_t>(index)].gameNumber);
}

// Lays the chosen slot's deal over the fresh deal on the table. If the table refuses it, the fresh
// deal is put back and the game goes on as an ordinary one.
void BoardController::reallyStartChallenge() {
    inChallengeGame_ = true;
    wantToStartChallengeGame_ = false;
    auto g = std::dynamic_pointer_cast<CardGame>(game());
    // The mask keeps the index within the four slots whatever challengeIndex_ holds: 3 stays 3,
    // and -1 becomes 3.
    const auto& slot = challenges_[static_cast<size_t>(challengeIndex_ & 3)];
    if (!g)
        return;
    // Cleared first, so that the check after setStateString sees a refusal of this deal and not
    // one left from an earlier board.
    setRestoredBoardInvalid(false);
    g->setStateString(slot.board);
    if (restoredBoardInvalid()) {
        // The deal does not fit this table: the fresh deal stays and no challenge is in play.
        setRestoredBoardInvalid(false);
        platform::logLine("board", "the deal of challenge %d was refused", challengeIndex_);
        // Turn 1 still holds the fresh deal here, because overrideState runs only after the deal
        // has been accepted.
        if (g->turns().size() > 1)
            g->setStateString(g->turns()[1]->boardState());
        // Left set, this would make loadChallenges keep postponing the daily set.
        inChallengeGame_ = false;
        updateCanPlay();
        return;
    }
    // Turn 1 stands for the opening board, and shareGame uploads it as the deal, so it must hold
    // the challenge deal in place of the fresh one.
    if (g->turns().size() > 1)
        g->turns()[1]->overrideState(slot.board);
    g->undoActionFinished();
    updateCanPlay();
    challengeMoves_ = 0;
    refreshMoves();
    // The text needs at most 18 characters, 11 for the number and the end mark, 30 in all.
    char name[40];
    std::snprintf(name, sizeof name, "challenge_started_%d", challengeIndex_);
    logEvent(name);
}

// The pointer leads into the slot itself, not to a copy: a later load or setChallengeForIndex
// changes what it shows. An index outside 0 to 3 gives null.
const BoardController::ChallengeGame* BoardController::getChallengeForIndex(int index) const {
    return index >= 0 && index <= 3 ? &challenges_[static_cast<size_t>(index)] : nullptr;
}

// Stores the data as given, without the checks of updateChallengeIndex; an index outside 0 to 3 is
// ignored.
void BoardController::setChallengeForIndex(int index, ChallengeGame data) {
    if (index >= 0 && index <= 3)
        challenges_[static_cast<size_t>(index)] = std::move(data);
}

// Returns the identifiers stored now, without waiting. The query only refreshes the stored lists,
// so its result shows at a later call.
platform::PlistValue::Array BoardController::getPersonalChallenges() {
    auto& p = prefs();
    if (!p.contains("challengesSent")) {
        p.set("challengesSent", platform::PlistValue(platform::PlistValue::Array{}));
        p.synchronizeSoon();
        challengesSent_.clear();
        return {};
    }
    auto list = storedList(p, "challengesSent");
    challengesSent_ = list;
    if (!list.empty()) {
        platform::StoreQuery query("challengeGames");
        query.whereKeyContainedIn("challengeID", list);
        query.cachePolicy(platform::StoreQuery::CachePolicy::NetworkElseCache);
        platform::ObjectStore::shared().findObjectsInBackground(
            query, whileAlive(this, [this](std::vector<platform::StoreObject> objects,
                                           std::optional<platform::StoreError> error) {
                // A failed query keeps the stored identifiers: the next one may well succeed.
                if (error) {
                    platform::logLine("board", "Error on search %s\n", error->description.c_str());
                    return;
                }
                // An empty reply is ignored because saveDownloadAs replaces the stored
                // identifiers, and an empty set would wipe them.
                if (!objects.empty())
                    saveDownloadAs("challengesSentToServer", objects, "challengesSent");
            }));
    }
    return list;
}

// Works like getPersonalChallenges, but asks the backend only when the downloaded records do not
// match the stored identifiers.
platform::PlistValue::Array BoardController::getReceivedChallenges() {
    auto& p = prefs();
    if (!p.contains("challengesReceived")) {
        p.set("challengesReceived", platform::PlistValue(platform::PlistValue::Array{}));
        p.synchronizeSoon();
        challengesReceived_.clear();
        return {};
    }
    auto list = storedList(p, "challengesReceived");
    challengesReceived_ = list;
    if (list.empty())
        return list;
    auto downloaded = storedList(p, "downloadedChallenges");
    // Same length, and each record's identifier is in the list. With A and B stored and only A
    // downloaded, the lengths 2 and 1 differ and the query runs. A record without a readable
    // identifier also forces it.
    bool allMatch = downloaded.size() == list.size();
    for (const auto& record : downloaded) {
        auto dict = record.asDictionary();
        auto id = dict ? stringField(*dict, "challengeID") : std::nullopt;
        allMatch = allMatch && id && containsText(list, *id);
    }
    if (allMatch)
        return list;
    platform::StoreQuery query("challengeGames");
    query.whereKeyContainedIn("challengeID", list);
    query.cachePolicy(platform::StoreQuery::CachePolicy::NetworkElseCache);
    platform::ObjectStore::shared().findObjectsInBackground(
        query, whileAlive(this, [this](std::vector<platform::StoreObject> objects,
                                       std::optional<platform::StoreError> error) {
            if (!error && !objects.empty())
                saveDownloadAs("downloadedChallenges", objects, "challengesReceived");
        }));
    return list;
}

// Replaces both stored lists with what the reply holds: identifiers under idKey, records under
// key. An identifier the reply lacks is therefore dropped.
void BoardController::saveDownloadAs(const std::string& key,
                                     const std::vector<platform::StoreObject>& objects,
                                     const std::string& idKey) {
    platform::PlistValue::Array ids, records;
    for (const auto& object : objects) {
        if (auto id = object.stringForKey("challengeID"))
            ids.emplace_back(*id);
        addInfoToLedger(object, records);
    }
    auto& p = prefs();
    // The identifiers are copied here, not moved, because they are still needed for the member
    // below.
    p.set(idKey, platform::PlistValue(ids));
    p.set(key, platform::PlistValue(std::move(records)));
    p.synchronizeSoon();
    // The member must follow the stored list, or the two would differ until the next get call.
    if (idKey == "challengesSent")
        challengesSent_ = std::move(ids);
    else if (idKey == "challengesReceived")
        challengesReceived_ = std::move(ids);
}

// Appends one record with a fixed choice of fields to the ledger and leaves saving to the caller.
// It does not look for duplicates.
void BoardController::addInfoToLedger(const platform::StoreObject& object,
                                      platform::PlistValue::Array& ledger) {
    auto fields = objectFields(object);
    platform::PlistValue::Dictionary record;
    for (const char* key : {"challengeID", "gameNumber", "gameScore", "gameMoves", "bestGameMoves",
                            "bestGameTime", "bestGameScore", "bestAttempts", "gameWin"})
        if (auto it = fields.find(key); it != fields.end())
            record[key] = it->second;
    // Unlike the fields above, these are kept only as non-empty text, so a reader finds either a
    // usable text or no key.
    for (const char* key : {"objectID", "username", "message"})
        if (auto text = stringField(fields, key); text && !text->empty())
            record[key] = platform::PlistValue(*text);
    auto status = fields.find("status");
    // The status is written even when the object has none, as 0.
    record["status"] = status != fields.end() ? status->second : platform::PlistValue(0);
    ledger.emplace_back(std::move(record));
}

// Records a challenge sent by this player in two stored lists, the identifiers and the ledger of
// records. A known identifier changes neither, so its record is not added twice.
void BoardController::addPersonalChallenge(const std::string& id, const platform::StoreObject& object) {
    auto& p = prefs();
    auto list = storedList(p, "challengesSent");
    if (containsText(list, id))
        return;
    list.emplace_back(id);
    p.set("challengesSent", platform::PlistValue(list));
    p.synchronizeSoon();
    challengesSent_ = list;
    menuSceneUpdateChallengeButton();
    auto ledger = storedList(p, "challengesSentToServer");
    addInfoToLedger(object, ledger);
    p.set("challengesSentToServer", platform::PlistValue(std::move(ledger)));
    p.synchronizeSoon();
}

// Returns true only when the identifier is new.
bool BoardController::addReceivedChallenge(const std::string& id) {
    auto& p = prefs();
    auto list = storedList(p, "challengesReceived");
    if (containsText(list, id))
        return false;
    list.emplace_back(id);
    p.set("challengesReceived", platform::PlistValue(list));
    p.synchronizeSoon();
    // Must follow the store above, since it reads the list back from the preferences. It also
    // updates challengesReceived_, and the added identifier normally makes the lengths differ, so
    // the new record is fetched.
    getReceivedChallenges();
    menuSceneUpdateChallengeButton();
    return true;
}
