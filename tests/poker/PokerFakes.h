// Test stand-ins for the board controller's side of the poker money rules.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "poker/PokerBank.h"

// Signed preferences, statistics and the clock in memory; a key in `tampered` fails its check.
class FakeBankServices : public PokerBankServices {
  public:
    // A key in `tampered` comes back as invalid and empty even when `strings` still holds text for
    // it. A missing key is valid and empty, so code under test can tell absent from altered.
    std::optional<std::string> signedString(const std::string& key, bool* valid) override {
        if (tampered.count(key)) {
            *valid = false;
            return std::nullopt;
        }
        *valid = true;
        auto it = strings.find(key);
        return it == strings.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void setSignedString(const std::string& key, const std::optional<std::string>& value) override {
        // Any write clears the mark, as fresh signing would. This includes a write of nullopt,
        // after which the key reads as valid and absent.
        tampered.erase(key);
        if (value)
            strings[key] = *value;
        else
            strings.erase(key);
    }
    std::optional<double> signedDate(const std::string& key, bool* valid) override {
        *valid = !tampered.count(key);
        auto it = dates.find(key);
        // The stored date stays in the map while its key is marked; it is only withheld from the
        // reader.
        return *valid && it != dates.end() ? std::optional<double>(it->second) : std::nullopt;
    }
    void setSignedDate(const std::string& key, double date) override {
        tampered.erase(key);
        dates[key] = date;
    }
    std::optional<std::int64_t> signedInteger(const std::string& key, bool* valid) override {
        *valid = !tampered.count(key);
        auto it = integers.find(key);
        return *valid && it != integers.end() ? std::optional<std::int64_t>(it->second) : std::nullopt;
    }
    void setSignedInteger(const std::string& key, std::int64_t v) override {
        tampered.erase(key);
        integers[key] = v;
    }
    // Checks the count first so that reading an unknown key gives 0 without adding it to `prefs`,
    // which a test may inspect.
    int integerPreference(const std::string& key) override { return prefs.count(key) ? prefs[key] : 0; }
    void setIntegerPreference(const std::string& key, int v) override { prefs[key] = v; }
    // Reading through [] adds a zero for an index not seen before, so `stats` can grow from reads
    // alone.
    int stat(int i) override { return stats[i]; }
    void setStat(int i, int v) override { stats[i] = v; }
    std::int64_t aiStat(int slot, int p) override { return ai[{slot, p}]; }
    void setAIStat(int slot, std::int64_t v, int p) override { ai[{slot, p}] = v; }
    double now() override { return clock; }
    // A day is a whole block of 86400 seconds from zero. The default clock lies one hour into day
    // 100, so 8640000 up to just under 8726400 is today, and day 99 is yesterday.
    bool isToday(double d) override { return std::floor(d / 86400) == std::floor(clock / 86400); }
    bool isYesterday(double d) override { return std::floor(d / 86400) == std::floor(clock / 86400) - 1; }
    int randomBetween(int low, int high) override {
        // Keeps the range as it was asked for, so a test can check the limits as well as the
        // result.
        draws.push_back({low, high});
        // With `nextDraw` at 0, a request for 5 to 10 yields 5. `low` must not exceed `high`,
        // since std::clamp is undefined then.
        return std::clamp(nextDraw, low, high);
    }
    void showAlert(PokerAlert a) override { alerts.push_back(std::move(a)); }
    void playSound(const std::string& t) override { sounds.push_back(t); }
    std::vector<std::string> ladyLuckReasons() override { return reasons; }
    std::vector<AIListEntry> aiList() override { return aiEntries; }
    // The fake keeps ownership; callers get null until a test fills `cloud`.
    PokerCloudStore* cloudStore() override { return cloud.get(); }

    std::map<std::string, std::string> strings;
    std::map<std::string, double> dates;
    std::map<std::string, std::int64_t> integers;
    std::set<std::string> tampered;
    std::map<std::string, int> prefs;
    std::map<int, int> stats;
    std::map<std::pair<int, int>, std::int64_t> ai;
    double clock = 100 * 86400 + 3600;
    int nextDraw = 0;
    std::vector<std::pair<int, int>> draws;
    std::vector<PokerAlert> alerts;
    std::vector<std::string> sounds;
    std::vector<std::string> reasons = {"Found %@ in the sofa", "Bonus of %@", "100% luck: %@ %d %s"};
    std::vector<AIListEntry> aiEntries = {{0, 0.5, "Ada"}, {1, 0.2, "Bo"}, {15, 0.9, "Cy"}};
    std::unique_ptr<PokerCloudStore> cloud;
};
