/*
 * Keeps the money of the players at the poker table as decimal text in shared seat records, which
 * is parsed for a read and rewritten for a change. Loading starts in localServerLoad, which checks
 * the stored fields and passes them as a text map to serverResponse; that builds the user's record
 * and, when due, renews the computer players. Play then goes through rebuyin, goodForAmount and
 * addToScore, which work on the records in list_. The results reach storage through handOver and
 * localServerWrite. me_ points at one of those records and is null until serverResponse has run.
 */
#include "poker/PokerBank.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SaveQueue.h"
#include "poker/PokerGame.h"
#include "table/VUZLayer.h"

namespace {

constexpr const char* kMe = "localPlayer";
constexpr std::int64_t kFirstMoney = 1000;

// Text that does not parse gives the fallback, while a number too large for an int is clamped:
// "3000000000" becomes INT_MAX, not the fallback.
int intValue(const UserInfo& r, const std::string& key, int fallback) {
    auto v = ParseMoneyText(r.value(key));
    if (!v)
        return fallback;
    return static_cast<int>(std::clamp<std::int64_t>(*v, INT_MIN, INT_MAX));
}

// This id ties a seat from playerUDIDList to the record made by loadAIs, so both build it here.
std::string aiId(int index) {
    return "AI:" + std::to_string(index);
}

}  // namespace

std::string UserInfo::value(const std::string& key) const {
    auto it = info.find(key);
    return it == info.end() ? std::string() : it->second;
}

namespace {
// The optional tells "not made yet" from "made, but null", so a picture missing from the bundle is
// looked up once, not at every call.
std::optional<platform::Image>& madeDefaultAvatar() {
    static std::optional<platform::Image> avatar;
    return avatar;
}

platform::Image roundedAvatar(const platform::Image& image) {
    return image ? MakeRoundedImage(image, true, 12, 128, 128) : platform::Image();
}
}  // namespace

// A given image waits in avatarSource_ until avatar() rounds it. A null image clears any waiting
// source and takes the finished default at once.
void UserInfo::setAvatar(const platform::Image& image) {
    avatarSource_ = image;
    avatar_ = image ? platform::Image() : defaultAvatar();
}

const platform::Image& UserInfo::avatar() const {
    // Dropping the source after rounding keeps later calls from repeating the work. Both members
    // are mutable so that this can happen in a const call.
    if (avatarSource_) {
        avatar_ = roundedAvatar(avatarSource_);
        avatarSource_ = platform::Image();
    }
    return avatar_;
}

platform::Image UserInfo::defaultAvatar() {
    auto& avatar = madeDefaultAvatar();
    if (!avatar)
        avatar = roundedAvatar(GetCGImageNamed("ip_default2.png"));
    return *avatar;
}

// Records that already took the default keep their picture; only later setAvatar calls with a null
// image see the change.
void UserInfo::setDefaultAvatar(std::optional<platform::Image> avatar) {
    madeDefaultAvatar() = std::move(avatar);
}

std::int64_t UserInfo::money() const {
    return ParseMoneyText(value("money")).value_or(0);
}

std::string MoneyText(std::int64_t amount) {
    return std::to_string(amount);
}

// from_chars takes digits with an optional minus, but no leading space or plus sign, and reports
// overflow in ec. Comparing ptr with end rejects trailing characters: "1000" gives 1000, "1,000"
// and "12x" give nullopt.
std::optional<std::int64_t> ParseMoneyText(const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return v;
}

// 999999 is still written in full, 1000000 becomes "$1.00M". From 1e15 up FormatCurrencyValue has
// no suffix left, and the text is empty.
std::string CashString(std::int64_t amount) {
    if (amount >= -1000000 && amount <= 999999) {
        // The magnitude is formatted alone so that the minus can go in front of the "$". Amounts
        // are whole, so cutting at the last dot loses only zero cents.
        std::string text =
            platform::stringWithNumberStyle(static_cast<double>(amount < 0 ? -amount : amount), 2)
                .value_or("");
        auto dot = text.rfind('.');
        if (dot != std::string::npos)
            text.erase(dot);
        return amount < 0 ? "-" + text : text;
    }
    return FormatCurrencyValue(static_cast<double>(amount)).value_or("");
}

// Divides by 1000 until the value is below 1000, moving one suffix along each time: 1500000
// becomes 1500, then 1.5 with "M", giving "$1.50M".
std::optional<std::string> FormatCurrencyValue(double x) {
    static std::mutex lock;
    static platform::NumberFormatter formatter = [] {
        platform::NumberFormatter f(platform::NumberStyle::Currency);
        f.setCurrencySymbol("$");
        return f;
    }();
    // The formatter is shared and its digit settings change with the value, so the lock has to
    // cover both the settings and the formatting.
    std::lock_guard<std::mutex> guard(lock);
    double c = std::fabs(x);
    for (const char* suffix : {"K", "M", "B", "T"}) {
        c /= 1000;
        if (c < 1000) {
            const bool wholeHundreds = std::fmod(std::floor(c), 100) == 0;
            // Set both ends: lowering the maximum also lowers the minimum, which would otherwise
            // stay lowered for the next value.
            const int digits = wholeHundreds ? 0 : 2;
            formatter.setMaximumFractionDigits(digits);
            formatter.setMinimumFractionDigits(digits);
            std::string text = formatter.format(c) + suffix;
            return x < 0 ? "-" + text : text;
        }
    }
    return std::nullopt;
}

std::string PokerBankServices::cashString(std::int64_t amount) {
    return CashString(amount);
}

// Through the save thread, so a copy asked for without waiting never lands after a later one.
void PokerCloudStore::synchronize() {
    platform::PlistValue::Dictionary dict;
    // The whole set goes out each time and values_ is kept, so a value whose write failed is
    // included again in the next call.
    for (const auto& [k, v] : values_)
        dict[k] = platform::PlistValue(v);
    std::string error;
    auto text = platform::writePropertyList(platform::PlistValue(std::move(dict)), &error);
    if (!text) {
        std::fprintf(stderr, "[poker] cloud copy not written: %s\n", error.c_str());
        return;
    }
    // The callback captures nothing, so it does not need this store to exist when the report
    // arrives.
    platform::SaveQueue::shared().write(file_, std::move(*text), [](const platform::SaveReport& report) {
        if (report.outcome == platform::SaveOutcome::Failed)
            std::fprintf(stderr, "[poker] cloud copy not written: %s\n", report.error.c_str());
    });
}

// ---- Level curve ------------------------------------------------------------------------------

int PokerBank::xpForLevel(int level) {
    // A level below 1 counts as 1. Level 1 gives 55 * 8 = 440, level 50 gives 300 * (400 + 100) =
    // 150000, and level 80 gives 450 * (640 + 50 * 8) = 468000.
    std::int64_t L = std::max(level, 1);
    std::int64_t x = 0;
    if (L <= 28)
        x = 0;
    else if (L == 29)
        x = 1;
    else if (L == 30)
        x = 3;
    else if (L == 31)
        x = 6;
    else if (L < 80)
        x = 5 * L - 150;
    else
        x = (L - 30) * (L / 10);
    // Stored fame is a 32-bit value; far levels saturate instead of wrapping.
    return static_cast<int>(std::min<std::int64_t>((5 * L + 50) * (8 * L + x), INT_MAX));
}

// ---- Seat records -----------------------------------------------------------------------------

void PokerBank::sortList() {
    // Richest first by sortValue, which is taken from the money only in updateLocalUserCard, so a
    // win or loss does not move a record until an update. Equal amounts keep their order.
    std::stable_sort(list_.begin(), list_.end(),
                     [](const auto& a, const auto& b) { return a->sortValue > b->sortValue; });
}

// Replaces the whole info map but leaves isAI, isMe and the picture of an existing record. values
// must carry "udid" equal to the udid argument: lookups read the id from info, so without it the
// next update would add a second record.
std::shared_ptr<UserInfo> PokerBank::updateLocalUserCard(const std::string& udid,
                                                         const std::map<std::string, std::string>& values) {
    auto record = userInfoForUDID(udid);
    bool existing = record != nullptr;
    if (!existing)
        record = std::make_shared<UserInfo>();
    record->info = values;
    // Has to follow the assignment of info, which money() parses.
    record->sortValue = record->money();
    record->lastPlayed = services_.integerPreference("lp_" + udid);
    // An updated player is off the table until rebuyin sets the buy-in again.
    if (existing) {
        record->useBuyIn = false;
        record->buyIn = 0;
    } else {
        list_.push_back(record);
    }
    sortList();
    // The list holds this same object, so flags the caller sets on it are seen by later lookups.
    return record;
}

// Only a missing id stands for the user; an empty string is searched for as it is.
std::shared_ptr<UserInfo> PokerBank::userInfoForUDID(const std::optional<std::string>& udid) const {
    const std::string id = udid.value_or(kMe);
    for (const auto& r : list_)
        if (r->udid() == id)
            return r;
    return nullptr;
}

// Seat 0 is the user whatever aiOfSeat[0] holds, and a seat past the end of aiOfSeat gets player
// 0. Three seats with {9, 4} give "localPlayer", "AI:4", "AI:0".
std::vector<std::string> PokerBank::playerUDIDList(int seats, const std::vector<int>& aiOfSeat) {
    std::vector<std::string> ids;
    for (int s = 0; s < seats; ++s) {
        if (s == 0)
            ids.push_back(kMe);
        else
            ids.push_back(aiId(
                static_cast<std::size_t>(s) < aiOfSeat.size() ? aiOfSeat[static_cast<std::size_t>(s)] : 0));
    }
    return ids;
}

// ---- Money ------------------------------------------------------------------------------------

bool PokerBank::addToScore(std::int64_t amount, const std::string& udid, bool gainXP) {
    auto r = userInfoForUDID(udid);
    if (!r)
        return false;
    // The money takes the full amount, negative for a loss, even while a buy-in is in use: buyIn
    // is a limit kept beside the money, not taken out of it.
    r->info["money"] = MoneyText(r->money() + amount);
    if (gainXP) {
        // The buy-in follows only with gainXP, so a Lady Luck gift or slot win raises the money
        // and leaves the table chips alone.
        if (r->useBuyIn)
            r->buyIn += amount;
        std::int64_t fame = intValue(*r, "fame", 0);
        int level = std::max(intValue(*r, "level", 1), 1);
        if (amount > 0)
            fame = std::min<std::int64_t>(fame + amount, INT_MAX);
        const int need = xpForLevel(level);
        // Fame must exceed the need, not just reach it. At level 1 the need is 440, so 400 fame
        // and a gain of 50 lead to level 2 with 10 fame. A larger surplus stays in fame and is
        // tested again at the next call with gainXP, even for a loss.
        if (need < fame) {  // at most one level per gain
            ++level;
            fame -= need;
            services_.playSound("Long Alert");
        }
        r->info["fame"] = std::to_string(fame);
        r->info["level"] = std::to_string(level);
        services_.refreshCard(udid, static_cast<double>(fame) / need);
        // Only the user's level and fame go to the statistics here; a computer player's wait for
        // handOver.
        if (r->isMe) {
            services_.setStat(kStatLevel, level);
            services_.setStat(kStatFame, static_cast<int>(fame));
        }
    } else {
        services_.refreshCard(udid, std::nullopt);
    }
    services_.scoreLabelChanged();
    return true;
}

// May change the money as well as test it: with richUncle the user gets one gift before a second
// test, and a gift that is too small stays paid although the answer is false.
bool PokerBank::goodForAmount(std::int64_t amount, const std::string& udid, bool richUncle) {
    auto r = userInfoForUDID(udid);
    if (!r)
        return false;
    // With a buy-in only the chips count, however much money lies behind them, and no gift is
    // tried.
    if (r->useBuyIn)
        return r->buyIn >= amount;
    if (r->money() >= amount)
        return true;
    if (r->isMe && richUncle) {
        myRichUncle();
        return r->money() >= amount;
    }
    return false;
}

bool PokerBank::rebuyin(const std::string& udid, int tableNumber) {
    auto r = userInfoForUDID(udid);
    if (!r)
        return false;
    const std::int64_t buyIn = PokerGame::buyInForTable(tableNumber);
    const bool seated = r->useBuyIn;
    // Switched off for the test, so that goodForAmount looks at the whole money and can reach Lady
    // Luck; otherwise it would compare the chips left over.
    r->useBuyIn = false;
    if (goodForAmount(buyIn, udid, r->isMe)) {
        // Sets one full buy-in whatever was left before. The money is not reduced, since
        // addToScore books results in both.
        r->buyIn = buyIn;
        r->useBuyIn = true;
        services_.refreshCard(udid, std::nullopt);
        if (r->isAI) {
            services_.playSound("Cash Register");
            services_.setCardStatus(udid, seated ? "REBUY IN" : "BUY IN");
        }
        return true;
    }
    // After a failure the buy-in counts again: 0 for a computer player, the chips left from before
    // for the user.
    r->useBuyIn = true;
    if (r->isAI)
        r->buyIn = 0;
    if (r->isMe)
        services_.notEnoughToPlay();
    return false;
}

// Acts only on a record that is neither the user's nor a computer player's, without testing its
// money. The answer is true even for an unknown id.
bool PokerBank::fakeRebuyin(const std::string& udid, int tableNumber) {
    auto r = userInfoForUDID(udid);
    if (r && !r->isMe && !r->isAI) {
        r->buyIn = PokerGame::buyInForTable(tableNumber);
        r->useBuyIn = true;
        services_.refreshCard(udid, std::nullopt);
    }
    return true;
}

// What the user can play with now: the chips while a buy-in is in use, otherwise the whole money.
// getBigBank ignores the buy-in.
std::int64_t PokerBank::getBank() const {
    if (!me_)
        return 0;
    return me_->useBuyIn ? me_->buyIn : me_->money();
}

std::int64_t PokerBank::getBigBank() const {
    return me_ ? me_->money() : 0;
}

std::int64_t PokerBank::bankForUDID(const std::string& udid) const {
    auto r = userInfoForUDID(udid);
    return r ? r->money() : 0;
}

// Copies a computer player's values into the statistics that loadAIs reads. Results from
// addToScore live only in the record until then, so a reload before this call would bring back
// older values.
void PokerBank::handOver(const std::string& udid) {
    auto r = userInfoForUDID(udid);
    if (!r || !r->isAI)
        return;
    services_.setAIStat(kAIFame, intValue(*r, "fame", 0), r->indexForAI);
    services_.setAIStat(kAILevel, intValue(*r, "level", 1), r->indexForAI);
    services_.setAIStat(kAIBankroll, r->money(), r->indexForAI);
}

// A result of 0 counts as won. The player number comes from "fbid", which loadAIs fills with the
// index, and is range-checked before it selects a player's statistics.
void PokerBank::aiWins(int result, const std::string& udid) {
    auto r = userInfoForUDID(udid);
    if (!r || !r->isAI)
        return;
    auto player = ParseMoneyText(r->value("fbid"));
    if (!player || *player < 0 || *player >= kComputerPlayers)
        return;
    const int slot = result >= 0 ? kAIHandsWon : kAIHandsLost;
    const int p = static_cast<int>(*player);
    services_.setAIStat(slot, services_.aiStat(slot, p) + 1, p);
}

// Returns the amount paid, or 0 when there is no user record or no gift left. serverResponse sets
// the number of gifts back to 3 when it renews the bankrolls.
std::int64_t PokerBank::myRichUncle() {
    if (!me_)
        return 0;
    if (services_.stat(kStatLadyLuck) < 1) {
        services_.showAlert({"Lady Luck runs out", "Lady Luck says try again tomorrow", {"Okay!"}, nullptr});
        return 0;
    }
    services_.setStat(kStatLadyLuck, services_.stat(kStatLadyLuck) - 1);
    const auto reasons = services_.ladyLuckReasons();
    // Capped at the length of kLadyLuckBase, because one index picks both text and amount. Index 8
    // pays 10 * (320 + 100) = 4200; with no reasons at all, index 0 still pays 10 * (100 + 100) =
    // 2000.
    const int count = std::min<int>(static_cast<int>(reasons.size()), 17);
    const int index = count > 0 ? services_.randomBetween(0, count - 1) : 0;
    const std::int64_t amount = 10 * (kLadyLuckBase[std::clamp(index, 0, 16)] + 100);
    // The reason text comes from a bundle file: only its "%@" is filled, never used as a
    // printf format.
    std::string message = count > 0 ? reasons[static_cast<std::size_t>(index)] : "%@";
    const std::string cash = services_.cashString(amount);
    // A reason without the placeholder gets the amount appended, so the message still shows it.
    if (auto at = message.find("%@"); at != std::string::npos)
        message.replace(at, 2, cash);
    else
        message += " " + cash;
    services_.showAlert({"Lady Luck smiles on you!", message, {"Awesome!"}, nullptr});
    addToScore(amount, kMe, false);
    return amount;
}

// Only asks; the change happens in the handler when button 1, "YES", is pressed. The handler
// captures this, so the bank has to outlive the alert.
void PokerBank::resetCash() {
    services_.showAlert({"RESET CASH",
                         "Are you absolutely sure you want to reset your cash to $1,000?",
                         {"CANCEL", "YES"},
                         [this](int button) {
                             if (button != 1 || !me_)
                                 return;
                             // Fame, level and any buy-in stay as they are, and the new amount is
                             // not stored until localServerWrite runs.
                             me_->info["money"] = MoneyText(kFirstMoney);
                             services_.refreshCard(kMe, std::nullopt);
                             services_.scoreLabelChanged();
                         }});
}

// ---- Computer players -------------------------------------------------------------------------

void PokerBank::loadAIs() {
    for (const auto& e : services_.aiList()) {
        // The index selects statistics and a picture, so an entry outside the range is skipped and
        // the rest still load.
        if (e.index < 0 || e.index >= kComputerPlayers) {
            std::fprintf(stderr, "[poker] computer player index %d outside 0..15 ignored\n", e.index);
            continue;
        }
        const std::string id = aiId(e.index);
        const auto level = services_.aiStat(kAILevel, e.index);
        char bluff[32];
        std::snprintf(bluff, sizeof bluff, "%g", e.bluff);
        // Bankrolls are 64-bit: written in full, never through a 32-bit format.
        auto r = updateLocalUserCard(id, {{"fbname", e.name},
                                          {"gcname", e.name},
                                          {"money", MoneyText(services_.aiStat(kAIBankroll, e.index))},
                                          {"udid", id},
                                          {"fbid", std::to_string(e.index)},
                                          {"fame", std::to_string(services_.aiStat(kAIFame, e.index))},
                                          {"level", std::to_string(level == 0 ? 1 : level)},
                                          {"AI", "1"},
                                          {"bluff", bluff}});
        // updateLocalUserCard does not set these, and handOver and aiWins ignore a record without
        // isAI.
        r->isAI = true;
        r->indexForAI = e.index;
        char picture[32];
        std::snprintf(picture, sizeof picture, "vl%d.png", e.index + 1);
        r->setAvatar(GetCGImageNamed(picture));
        services_.refreshCard(id, std::nullopt);
    }
}

// Sums the stored statistics, not the records; serverResponse takes a total of 0 as a reason to
// renew the bankrolls.
std::int64_t PokerBank::aiBankrollTotal() {
    std::int64_t total = 0;
    for (int i = 0; i < kComputerPlayers; ++i)
        total += services_.aiStat(kAIBankroll, i);
    return total;
}

// ---- Local record -----------------------------------------------------------------------------

void PokerBank::localServerLoad() {
    std::map<std::string, std::string> response;
    bool valid = true;
    // A date with a failed signature is restarted without counting as a new day, and today's date
    // changes nothing. Otherwise "pulse" marks a new day, with "blastpulse" only if the last date
    // was yesterday or absent. After a longer gap the key is left out, which serverResponse reads
    // as 0.
    const auto lastp = services_.signedDate("lastp", &valid);
    if (!valid) {
        response["pulse"] = "0";
        response["blastpulse"] = "0";
        services_.setSignedDate("lastp", services_.now());
    } else if (lastp && services_.isToday(*lastp)) {
        response["pulse"] = "0";
        response["blastpulse"] = "0";
    } else {
        if (!lastp || services_.isYesterday(*lastp))
            response["blastpulse"] = "1";
        services_.setSignedDate("lastp", services_.now());
        response["pulse"] = "1";
    }
    response["rollm"] = std::to_string(addBonusSpin());

    // Turns a failed signature into a missing value, so each field falls back by itself: 1000 for
    // money, 1 for level, 0 for fame.
    auto readSigned = [&](const char* key) -> std::optional<std::string> {
        bool ok = true;
        auto v = services_.signedString(key, &ok);
        return ok ? v : std::nullopt;
    };
    auto money = readSigned("localMoney");
    response["money"] = money && ParseMoneyText(*money) ? *money : MoneyText(kFirstMoney);
    if (auto fbid = readSigned("fbid"))
        response["fbid"] = *fbid;
    if (auto fbname = readSigned("fbname"))
        response["fbname"] = *fbname;
    if (auto level = readSigned("level"); level && ParseMoneyText(*level)) {
        response["level"] = *level;
    } else {
        response["level"] = "1";
        // Keeps the statistic in step with the fallback level, as the fame branch does for fame.
        services_.setStat(kStatLevel, 1);
    }
    if (auto fame = readSigned("fame"); fame && ParseMoneyText(*fame)) {
        response["fame"] = *fame;
    } else {
        response["fame"] = "0";
        services_.setStat(kStatFame, 0);
    }
    response["news"] = "1";
    serverResponse(response);
}

void PokerBank::serverResponse(const std::map<std::string, std::string>& response) {
    auto get = [&](const char* key) {
        auto it = response.find(key);
        return it == response.end() ? std::string() : it->second;
    };
    const int rollm = static_cast<int>(ParseMoneyText(get("rollm")).value_or(0));
    services_.spinsChanged(rollm);
    me_ = updateLocalUserCard(kMe, {{"fbname", "Me"},
                                    {"gcname", "Me"},
                                    {"money", MoneyText(ParseMoneyText(get("money")).value_or(kFirstMoney))},
                                    {"udid", kMe},
                                    {"fame", get("fame")},
                                    {"level", get("level")}});
    me_->isMe = true;
    // A picture the record already has from an earlier response is kept.
    if (!me_->avatar())
        me_->setAvatar({});  // the default picture, "ip_default2.png"
    services_.refreshCard(kMe, std::nullopt);

    const bool newDay = ParseMoneyText(get("pulse")).value_or(0) != 0;
    const bool blast = ParseMoneyText(get("blastpulse")).value_or(0) != 0;
    if (aiBankrollTotal() == 0 || newDay) {
        services_.setStat(kStatLadyLuck, 3);
        const std::int64_t renewal = 10 * PokerGame::buyInForTable(7);
        for (int i = 0; i < kComputerPlayers; ++i) {
            // With blast the renewal is added to the old bankroll, otherwise it replaces it: a
            // player holding 500 gets renewal + 500 or just renewal. loadAIs has to come after
            // this loop, since it reads these statistics.
            const std::int64_t previous = blast ? services_.aiStat(kAIBankroll, i) : 0;
            services_.setAIStat(kAIBankroll, renewal + previous, i);
        }
        loadAIs();
        services_.writeStats();
    }
    // The order of the tests matters: myRichUncle uses up a gift and shows an alert, so it is
    // reached only with a game on the table and less money than table 0 asks.
    if (services_.gameOnTable() && me_->money() < PokerGame::buyInForTable(0) && myRichUncle() > 0)
        updateServer(kMe);
}

void PokerBank::localServerWrite(bool cloud, bool now) {
    if (!me_)
        return;
    auto field = [&](const char* key) -> std::optional<std::string> {
        auto it = me_->info.find(key);
        return it == me_->info.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // "localMoney" is the key localServerLoad reads back. A field the record lacks is passed on as
    // no value here, while the cloud copy below skips it and keeps its earlier value.
    services_.setSignedString("localMoney", field("money"));
    for (const char* key : {"fbname", "fbid", "fame", "level"})
        services_.setSignedString(key, field(key));
    if (now)
        services_.synchronize();
    PokerCloudStore* store = cloud ? services_.cloudStore() : nullptr;
    if (!store)
        return;
    if (auto v = field("money"))
        store->setString("localMoney", *v);
    for (const char* key : {"fbname", "fbid", "fame", "level"})
        if (auto v = field(key))
            store->setString(key, *v);
    store->setString("mspin", "mspin");
    store->synchronize();
}

void PokerBank::updateServer(const std::string& udid) {
    auto r = userInfoForUDID(udid);
    if (r && r->isMe && !r->isAI)
        localServerWrite(false);
}

// ---- Spins ------------------------------------------------------------------------------------

int PokerBank::getDailySpinTotal() {
    bool valid = true;
    auto v = services_.signedInteger("mspin", &valid);
    // A count with a failed signature is replaced by a stored 1, not by 0.
    if (!valid) {
        services_.setSignedInteger("mspin", 1);
        return 1;
    }
    return static_cast<int>(std::clamp<std::int64_t>(v.value_or(0), 0, INT_MAX));
}

int PokerBank::addToDailySpinTotal(int change) {
    bool valid = true;
    auto v = services_.signedInteger("mspin", &valid);
    // Nothing is written in this case; resetting the count is left to getDailySpinTotal.
    if (!valid)
        return 0;
    // Spins never go below none.
    const std::int64_t total = std::clamp<std::int64_t>(v.value_or(0) + change, 0, INT_MAX);
    services_.setSignedInteger("mspin", total);
    services_.synchronize();
    services_.spinsChanged(static_cast<int>(total));
    return static_cast<int>(total);
}

int PokerBank::addBonusSpin() {
    // Has to come first: it resets a count with a failed signature, which addToDailySpinTotal
    // would refuse to change. The result is the count before the bonus, so 2 stored spins return 2
    // and leave 3.
    const int before = getDailySpinTotal();
    bool valid = true;
    auto mplay = services_.signedDate("mplay", &valid);
    // A date with a failed signature is restarted without a spin.
    if (!valid) {
        services_.setSignedDate("mplay", services_.now());
    } else if (!mplay || !services_.isToday(*mplay)) {
        services_.setSignedDate("mplay", services_.now());
        addToDailySpinTotal(1);
    }
    return before;
}

// The play is dated and its spin used before win is looked at, so a play that wins nothing costs a
// spin too.
bool PokerBank::setDailyWin(int win) {
    services_.setSignedDate("splay", services_.now());
    services_.synchronize();
    dailyWin_ = win;
    addToDailySpinTotal(-1);
    if (win == 0)
        return false;
    addToScore(win, kMe, false);
    localServerWrite(false);
    return true;
}

// ---- Level games ------------------------------------------------------------------------------

int PokerBank::onLevel() {
    // gameLevel_ caches the preference; 0 means it has not been read yet.
    if (gameLevel_ > 0)
        return gameLevel_;
    const int stored = services_.integerPreference("gameLevel");
    // A preference of 0 or less counts as unset, and level 1 is stored in its place.
    if (stored <= 0) {
        resetGameToLevel(1);
        return 1;
    }
    gameLevel_ = stored;
    return gameLevel_;
}

// Changes cache and preference together, because onLevel looks at the cache first and would
// otherwise go on returning the old level.
void PokerBank::resetGameToLevel(int level) {
    gameLevel_ = level;
    services_.setIntegerPreference("gameLevel", level);
}
