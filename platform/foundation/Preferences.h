// Preferences: the user's settings, a dictionary of property-list values with registered defaults,
// persisted as an XML property list in the data folder (Paths::preferencesFile()).
// Depends on PropertyList, Files, Paths. Thread-safe. Writes are atomic; a damaged file is moved aside
// (kept, never overwritten) and reported, and the store starts empty. Absent keys are distinct from 0.
// Loading removes the temporary files of saves an earlier run did not finish.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SaveQueue.h"

namespace platform {

// The largest preferences file read, and written. The application's settings are a few tens of KB
// (the saved game has a file of its own, so no game's length grows them); a larger file is set
// aside unread, as a damaged one is, at the cost of a rename rather than seconds of parsing.
constexpr std::uintmax_t kMaxPreferencesBytes = std::uintmax_t{8} << 20;

class Preferences {
  public:
    enum class LoadResult { Missing, Loaded, Corrupt, Unreadable };

    // The store for Paths::shared().preferencesFile(), loaded on first use. resetStandard() drops it so
    // the next standard() loads afresh (tests, and a "restart" within one process).
    static Preferences& standard();
    static void resetStandard();

    explicit Preferences(std::filesystem::path file);

    // Reads the file, replacing what is in memory. A damaged file is moved aside (see corruptCopy()).
    LoadResult load();
    LoadResult loadResult() const;
    // Where a damaged file was moved, when load() found one.
    std::optional<std::filesystem::path> corruptCopy() const;
    const std::filesystem::path& file() const { return file_; }

    // Defaults answer reads of absent keys; they are never written to the file.
    void registerDefaults(const PlistValue::Dictionary& defaults);

    // The stored value, else the registered default, else null.
    PlistValue object(std::string_view key) const;
    // Whether the key is stored or has a default.
    bool contains(std::string_view key) const;

    bool boolForKey(std::string_view key) const;                          // absent: false
    int32_t intForKey(std::string_view key) const;                        // absent: 0; out of range saturates
    int64_t int64ForKey(std::string_view key) const;                      // absent: 0
    double doubleForKey(std::string_view key) const;                      // absent: 0
    std::optional<std::string> stringForKey(std::string_view key) const;  // numbers give their text
    std::optional<PlistValue::Data> dataForKey(std::string_view key) const;
    std::optional<PlistValue::Array> arrayForKey(std::string_view key) const;
    std::optional<PlistValue::Dictionary> dictionaryForKey(std::string_view key) const;

    // Stores a value. A null value removes the key; a value without a plist form (a null inside, a
    // string with control characters XML cannot carry) is refused with a log line and nothing changes.
    // Answers whether the store now holds the value.
    bool set(std::string_view key, PlistValue value);
    void setBool(std::string_view key, bool v) { set(key, PlistValue(v)); }
    void setInt(std::string_view key, int64_t v) { set(key, PlistValue(v)); }
    void setDouble(std::string_view key, double v) { set(key, PlistValue(v)); }
    void setString(std::string_view key, std::string v) { set(key, PlistValue(std::move(v))); }
    void setData(std::string_view key, PlistValue::Data v) { set(key, PlistValue(std::move(v))); }
    void remove(std::string_view key);

    // Everything stored (without defaults).
    PlistValue::Dictionary snapshot() const;

    // Writes the file when something changed since the last write (through the save thread, after
    // the saves queued before it), and waits, changed or not, until everything asked of the save
    // thread before it is on disk or has failed: the one wait of the save model (SaveQueue.h).
    // False (with a log line and lastError()) when the settings' write failed or the file would be
    // larger than a launch reads (the file on disk is kept); the next synchronize writes again.
    bool synchronize();
    // The same without waiting: the values are taken now, and their text made and written on the
    // save thread (SaveQueue). `done` runs once with what became of this write: on the save thread
    // (written, failed with the reason, or replaced by a later write that reports for both), or at
    // once on the caller's thread when nothing is queued (written: nothing changed; failed: the
    // settings may not be written over, lastError()). The program's end calls synchronize().
    void synchronizeSoon(SaveQueue::Done done = {});
    std::string lastError() const;

  private:
    // Moves the file aside for `error` (caller holds the lock).
    LoadResult setAside(const std::string& error);
    // The file's text as it is to be written, or nothing (logged) when it may not be (caller holds
    // the lock).
    std::optional<std::string> textToWrite();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    PlistValue::Dictionary values_;
    PlistValue::Dictionary defaults_;
    bool dirty_ = false;
    LoadResult loadResult_ = LoadResult::Missing;
    std::optional<std::filesystem::path> corruptCopy_;
    std::string lastError_;
    // Set by a write that failed on the save thread.
    std::shared_ptr<std::atomic<bool>> writeFailed_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace platform
