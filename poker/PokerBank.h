// The poker money rules the board controller owns: seat records (UserInfo) and their list,
// paying and winning, fame and level-ups, buy-ins, Lady Luck, the computer players'
// bankrolls, the slot machine's spins, the signed local record and its write-only cloud
// copy, and the level of the timed level games. Everything outside (signed preferences,
// statistics, alerts, sounds, cards, the clock) goes through PokerBankServices. Main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

// One seat record. Values of info are texts ("udid", "money", "fame", "level", "fbname",
// "gcname", "fbid", "AI", "bluff").
struct UserInfo {
    std::map<std::string, std::string> info;
    std::int64_t sortValue = 0;
    bool isAI = false;
    bool isMe = false;
    bool isFacebookFriend = false;
    int indexForAI = 0;
    int lastPlayed = 0;
    std::int64_t buyIn = 0;
    bool useBuyIn = false;

    std::string value(const std::string& key) const;
    std::string udid() const { return value("udid"); }
    // A money text read as a 64-bit amount; 0 for text that is not a whole number.
    std::int64_t money() const;

    // The player's picture, null until one is set; the record owns it. Made from the image given
    // to setAvatar when first asked for: a launch loads every computer player's record, and a
    // solitaire game never shows their pictures.
    const platform::Image& avatar() const;
    // Keeps a picture made from image: 128 x 128 points, corners rounded 12, over rays chosen
    // from the image. A null image gives the record the default picture.
    void setAvatar(const platform::Image& image);
    // The same kind of picture made from the bundle's "ip_default2.png", once for the run (null
    // when the bundle lacks it). Tests may fix it; nullopt makes it from the bundle again.
    static platform::Image defaultAvatar();
    static void setDefaultAvatar(std::optional<platform::Image> avatar);

  private:
    mutable platform::Image avatar_;
    mutable platform::Image avatarSource_;  // not yet made into avatar_
};

// "%qi"-style text of a 64-bit amount and its reverse (nullopt for anything but a whole
// number in range).
std::string MoneyText(std::int64_t amount);
std::optional<std::int64_t> ParseMoneyText(const std::string& text);

// The money text every seat, status, banner and message shows (the board controller's
// cashString): an amount from -1,000,000 to 999,999 in the currency style without cents
// ("$1,000", "-$5"); beyond that FormatCurrencyValue's ("$1.50M", "$200M").
std::string CashString(std::int64_t amount);
// The magnitude in thousands, millions, billions or trillions with "$" and the suffix, two
// decimals unless the whole part is a multiple of 100, "-" in front of a negative value;
// nullopt past 999 trillions.
std::optional<std::string> FormatCurrencyValue(double value);

// One entry of "AIList.plist".
struct AIListEntry {
    int index = 0;
    double bluff = 0;
    std::string name;
};

// A modal alert: title, message, buttons (the first is the cancel or only button); the
// handler gets the index of the pressed button.
struct PokerAlert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    std::function<void(int)> handler;
};

class PokerBankServices {
  public:
    virtual ~PokerBankServices() = default;
    // Signed preferences: *valid is false for a value whose signature fails.
    virtual std::optional<std::string> signedString(const std::string& key, bool* valid) = 0;
    virtual void setSignedString(const std::string& key, const std::optional<std::string>& value) = 0;
    virtual std::optional<double> signedDate(const std::string& key, bool* valid) = 0;
    virtual void setSignedDate(const std::string& key, double secondsSince1970) = 0;
    virtual std::optional<std::int64_t> signedInteger(const std::string& key, bool* valid) = 0;
    virtual void setSignedInteger(const std::string& key, std::int64_t value) = 0;
    virtual int integerPreference(const std::string& key) = 0;
    virtual void setIntegerPreference(const std::string& key, int value) = 0;
    // Hands the settings to the save thread; never waits for the disk (a hand's end, the daily
    // bonus and a hold'em launch call it in play).
    virtual void synchronize() {}
    // Statistics: global values and per computer player (0 to 15) slots.
    virtual int stat(int index) = 0;
    virtual void setStat(int index, int value) = 0;
    virtual std::int64_t aiStat(int slot, int player) = 0;
    virtual void setAIStat(int slot, std::int64_t value, int player) = 0;
    virtual void writeStats() {}
    // Wall-clock seconds since 1970 and the calendar questions about such a date.
    virtual double now() = 0;
    virtual bool isToday(double date) = 0;
    virtual bool isYesterday(double date) = 0;
    // Uniform integer in [low, high] from the injectable random source.
    virtual int randomBetween(int low, int high) = 0;
    virtual void showAlert(PokerAlert alert) = 0;
    virtual void playSound(const std::string&) {}
    virtual std::vector<std::string> ladyLuckReasons() = 0;
    virtual std::vector<AIListEntry> aiList() = 0;
    virtual std::string cashString(std::int64_t amount);
    // Display hooks: a seat's card shows its record again (progress is set with a level-up
    // gain), the menu bar's score label and spin badge.
    virtual void refreshCard(const std::string& /*udid*/, std::optional<double> /*fameProgress*/) {}
    virtual void scoreLabelChanged() {}
    virtual void spinsChanged(int /*total*/) {}
    virtual void notEnoughToPlay() {}
    virtual void setCardStatus(const std::string& /*udid*/, const std::string& /*status*/) {}
    virtual bool gameOnTable() { return false; }
    // The cloud key-value store; nullptr when it is not available.
    virtual class PokerCloudStore* cloudStore() { return nullptr; }
};

// The write-only cloud copy of the local record: a property-list file in the data folder.
class PokerCloudStore {
  public:
    explicit PokerCloudStore(std::filesystem::path file) : file_(std::move(file)) {}
    void setString(const std::string& key, const std::string& value) { values_[key] = value; }
    // Writes atomically through the save thread, after the saves asked before, without waiting (a
    // failure is logged); a caller that needs it on disk waits with Preferences::synchronize (the
    // save model, platform/foundation/SaveQueue.h).
    void synchronize();
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    std::map<std::string, std::string> values_;
};

class PokerBank {
  public:
    static constexpr int kStatGamesStarted = 0;
    static constexpr int kStatGamesLost = 2;
    static constexpr int kStatLadyLuck = 19;
    static constexpr int kStatFame = 21;
    static constexpr int kStatLevel = 22;
    static constexpr int kAIHandsWon = 1;
    static constexpr int kAIHandsLost = 2;
    static constexpr int kAIBankroll = 19;
    static constexpr int kAIFame = 21;
    static constexpr int kAILevel = 22;
    static constexpr int kComputerPlayers = 16;
    // Lady Luck pays 10 x (base + 100) for the reason drawn.
    static constexpr int kLadyLuckBase[17] = {100, 250, 150, 100, 100, 300,  100, 50, 320,
                                              100, 500, 50,  100, 200, 1000, 100, 750};

    explicit PokerBank(PokerBankServices& services) : services_(services) {}

    // Fame needed to pass a level (32-bit arithmetic, as stored).
    static int xpForLevel(int level);

    // ---- Seat records ---------------------------------------------------------------------
    std::shared_ptr<UserInfo> updateLocalUserCard(const std::string& udid,
                                                  const std::map<std::string, std::string>& values);
    // No id means the user.
    std::shared_ptr<UserInfo> userInfoForUDID(const std::optional<std::string>& udid = std::nullopt) const;
    const std::vector<std::shared_ptr<UserInfo>>& userInfoList() const { return list_; }
    std::shared_ptr<UserInfo> myUInfo() const { return me_; }
    // "localPlayer", then "AI:%d" of the computer player of each further seat.
    static std::vector<std::string> playerUDIDList(int seats, const std::vector<int>& aiOfSeat);

    // ---- Money -----------------------------------------------------------------------------
    bool addToScore(std::int64_t amount, const std::string& udid, bool gainXP);
    bool goodForAmount(std::int64_t amount, const std::string& udid, bool richUncle);
    bool rebuyin(const std::string& udid, int tableNumber);
    bool fakeRebuyin(const std::string& udid, int tableNumber);
    std::int64_t getBank() const;
    std::int64_t getBigBank() const;
    std::int64_t bankForUDID(const std::string& udid) const;
    void handOver(const std::string& udid);
    void aiWins(int result, const std::string& udid);
    std::int64_t myRichUncle();
    void resetCash();

    // ---- Computer players ------------------------------------------------------------------
    void loadAIs();

    // ---- Local record ----------------------------------------------------------------------
    void localServerLoad();
    void serverResponse(const std::map<std::string, std::string>& response);
    // Stores the player's record with the settings, and in the cloud copy where `cloud` (handed to
    // the save thread). `now`: the settings are handed to the save thread too; else they are left
    // to the caller's next save. Neither waits for the disk.
    void localServerWrite(bool cloud, bool now = true);
    void updateServer(const std::string& udid);

    // ---- Spins and the daily win -------------------------------------------------------------
    int getDailySpinTotal();
    int addToDailySpinTotal(int change);
    int addBonusSpin();
    // Records the play, uses a spin and credits the win; answers whether there was a win.
    bool setDailyWin(int win);
    int dailyWin() const { return dailyWin_; }

    // ---- Level of the timed level games ----------------------------------------------------
    int onLevel();
    void resetGameToLevel(int level);

  private:
    void sortList();
    std::int64_t aiBankrollTotal();

    PokerBankServices& services_;
    std::vector<std::shared_ptr<UserInfo>> list_;
    std::shared_ptr<UserInfo> me_;
    int dailyWin_ = 0;
    int gameLevel_ = 0;
};
