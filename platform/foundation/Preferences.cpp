#include "platform/foundation/Preferences.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/foundation/Assert.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SaveQueue.h"

namespace platform {

namespace {

std::mutex& standardMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<Preferences>& standardSlot() {
    static std::unique_ptr<Preferences>* slot = new std::unique_ptr<Preferences>;
    return *slot;
}

std::string numberText(const PlistValue& v) {
    if (auto b = v.asBool()) {
        return *b ? "1" : "0";
    }
    if (auto i = v.asInteger()) {
        return std::to_string(*i);
    }
    // The shortest text that reads back as the same double, as the platform's number text does.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v.asReal());
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace

Preferences& Preferences::standard() {
    std::lock_guard<std::mutex> lock(standardMutex());
    auto& slot = standardSlot();
    if (!slot) {
        slot = std::make_unique<Preferences>(Paths::shared().preferencesFile());
        slot->load();
    }
    return *slot;
}

void Preferences::resetStandard() {
    std::unique_ptr<Preferences> old;
    std::lock_guard<std::mutex> lock(standardMutex());
    old = std::move(standardSlot());
}

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {}

Preferences::LoadResult Preferences::load() {
    // A save still on its way to this file lands first.
    SaveQueue::shared().waitUntilDone();
    std::lock_guard<std::mutex> lock(mutex_);
    values_.clear();
    dirty_ = false;
    corruptCopy_.reset();
    // A save cut short (the process killed before its rename) leaves its temporary file behind.
    const auto leftovers = removeLeftoverTemporaryFiles(file_);
    if (!leftovers.empty()) {
        logLine("Preferences", "removed %zu temporary file(s) that an interrupted save left, such as %s",
                leftovers.size(), leftovers.front().c_str());
    }
    // Within its bound, and only a regular file: a FIFO or a device of that name must not hold the
    // launch up (the settings the application writes, a saved game among them, are far smaller than
    // kMaxPreferencesBytes).
    auto read = readRegularFile(file_, kMaxPreferencesBytes);
    if (!read && read.refusal == ReadRefusal::Missing) {
        loadResult_ = LoadResult::Missing;
        return loadResult_;
    }
    if (!read && read.refusal == ReadRefusal::TooLarge)
        return setAside("more than the " + std::to_string(kMaxPreferencesBytes) + " bytes settings may take");
    if (!read) {
        // The file is there but cannot be read: keep it, and keep it from being overwritten.
        lastError_ = read.error;
        logLine("Preferences", "%s; settings will not be saved over it", read.error.c_str());
        loadResult_ = LoadResult::Unreadable;
        return loadResult_;
    }
    const auto& bytes = read.bytes;
    std::string error;
    auto value = readPropertyList(*bytes, &error);
    PlistValue::Dictionary* dict = value ? value->asDictionary() : nullptr;
    if (value && !dict) {
        error = "the top level is not a dictionary";
    }
    if (!dict) {
        return setAside(error);
    }
    values_ = std::move(*dict);
    loadResult_ = LoadResult::Loaded;
    return loadResult_;
}

Preferences::LoadResult Preferences::setAside(const std::string& error) {
    lastError_ = "damaged preferences file " + file_.string() + ": " + error;
    std::string moveError;
    corruptCopy_ = moveAside(file_, &moveError);
    if (corruptCopy_) {
        logLine("Preferences", "%s; kept as %s, starting with empty settings", lastError_.c_str(),
                corruptCopy_->c_str());
        loadResult_ = LoadResult::Corrupt;
    } else {
        logLine("Preferences", "%s; %s; settings will not be saved over it", lastError_.c_str(),
                moveError.c_str());
        loadResult_ = LoadResult::Unreadable;
    }
    return loadResult_;
}

Preferences::LoadResult Preferences::loadResult() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return loadResult_;
}

std::optional<std::filesystem::path> Preferences::corruptCopy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return corruptCopy_;
}

void Preferences::registerDefaults(const PlistValue::Dictionary& defaults) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [k, v] : defaults) {
        defaults_.insert_or_assign(k, v);
    }
}

PlistValue Preferences::object(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) {
        return it->second;
    }
    if (auto it = defaults_.find(key); it != defaults_.end()) {
        return it->second;
    }
    return {};
}

bool Preferences::contains(std::string_view key) const {
    return !object(key).isNull();
}

bool Preferences::boolForKey(std::string_view key) const {
    return object(key).toBool().value_or(false);
}

int32_t Preferences::intForKey(std::string_view key) const {
    int64_t v = int64ForKey(key);
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int64_t Preferences::int64ForKey(std::string_view key) const {
    return object(key).toInt64().value_or(0);
}

double Preferences::doubleForKey(std::string_view key) const {
    return object(key).toDouble().value_or(0.0);
}

std::optional<std::string> Preferences::stringForKey(std::string_view key) const {
    PlistValue v = object(key);
    if (auto s = v.asString()) {
        return *s;
    }
    if (v.isNumber()) {
        return numberText(v);
    }
    return std::nullopt;
}

std::optional<PlistValue::Data> Preferences::dataForKey(std::string_view key) const {
    PlistValue v = object(key);
    if (auto d = v.asData()) {
        return *d;
    }
    return std::nullopt;
}

std::optional<PlistValue::Array> Preferences::arrayForKey(std::string_view key) const {
    PlistValue v = object(key);
    if (auto a = v.asArray()) {
        return *a;
    }
    return std::nullopt;
}

std::optional<PlistValue::Dictionary> Preferences::dictionaryForKey(std::string_view key) const {
    PlistValue v = object(key);
    if (auto d = v.asDictionary()) {
        return *d;
    }
    return std::nullopt;
}

bool Preferences::set(std::string_view key, PlistValue value) {
    if (value.isNull()) {
        remove(key);
        return false;
    }
    // Numbers always have a property-list form; anything else is checked by writing it, which
    // also names what cannot be stored. (Writing every number cost most of a full statistics save.)
    std::string error;
    if (!value.isNumber() && !writePropertyList(value, &error)) {
        logLine("Preferences", "refused to store '%.*s': %s", static_cast<int>(key.size()), key.data(),
                error.c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto at = values_.find(key);
    if (at != values_.end() && at->second == value) {
        return true;  // unchanged: nothing to write
    }
    values_.insert_or_assign(std::string(key), std::move(value));
    dirty_ = true;
    return true;
}

void Preferences::remove(std::string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
    }
}

PlistValue::Dictionary Preferences::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

std::optional<std::string> Preferences::textToWrite() {
    if (loadResult_ == LoadResult::Unreadable) {
        lastError_ = "not saving over " + file_.string() + ", which could not be read or moved aside";
        logLine("Preferences", "%s", lastError_.c_str());
        return std::nullopt;
    }
    std::string error;
    auto text = writePropertyList(PlistValue(values_), &error);
    if (!text) {
        lastError_ = "cannot save: " + error;
        logLine("Preferences", "%s", lastError_.c_str());
        return std::nullopt;
    }
    // The writer stays within what its reader takes: a file the next launch would set aside loses
    // every setting, so the file on disk is kept instead.
    if (text->size() > kMaxPreferencesBytes) {
        lastError_ = "not saving " + std::to_string(text->size()) + " bytes of settings: more than the " +
                     std::to_string(kMaxPreferencesBytes) + " a launch reads";
        logLine("Preferences", "%s", lastError_.c_str());
        return std::nullopt;
    }
    return text;
}

bool Preferences::synchronize() {
    std::unique_lock<std::mutex> lock(mutex_);
    auto outcome = std::make_shared<SaveReport>();
    bool queued = false;
    if (dirty_ || *writeFailed_ || loadResult_ == LoadResult::Unreadable) {
        auto text = textToWrite();
        if (!text) {
            lock.unlock();
            // What was asked before still lands before the caller goes on.
            SaveQueue::shared().waitUntilDone();
            return false;
        }
        dirty_ = false;
        auto failed = writeFailed_;
        *failed = false;
        // Through the save thread, so this write lands after the saves queued before it.
        SaveQueue::shared().write(file_, std::move(*text), [outcome, failed](const SaveReport& report) {
            *outcome = report;
            if (report.outcome == SaveOutcome::Failed) {
                *failed = true;
            }
        });
        queued = true;
    }
    lock.unlock();
    // Waits whatever it wrote: the saves asked before it (the game's file among them) are on disk
    // or have failed when this returns (the save model, SaveQueue.h).
    SaveQueue::shared().waitUntilDone();
    lock.lock();
    if (!queued) {
        return !*writeFailed_;
    }
    if (outcome->outcome == SaveOutcome::Replaced) {
        // A later write of the same settings took its place; its report stands for both.
        return !*writeFailed_;
    }
    if (outcome->outcome == SaveOutcome::Failed) {
        lastError_ = outcome->error;
        logLine("Preferences", "cannot save: %s", outcome->error.c_str());
        return false;
    }
    return true;
}

void Preferences::synchronizeSoon(SaveQueue::Done done) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!dirty_ && !*writeFailed_) {
        lock.unlock();
        if (done) {
            done(SaveReport{SaveOutcome::Written, {}, 0});
        }
        return;
    }
    if (loadResult_ == LoadResult::Unreadable) {
        (void)textToWrite();  // says why nothing is written
        SaveReport refused{SaveOutcome::Failed, lastError_, 0};
        lock.unlock();
        if (done) {
            done(refused);
        }
        return;
    }
    dirty_ = false;
    auto failed = writeFailed_;
    *failed = false;
    // The values as they are now; their text is made on the save thread, off the caller's way.
    auto values = std::make_shared<const PlistValue>(values_);
    SaveQueue::shared().write(
        file_,
        [values](std::string* error) -> std::optional<std::string> {
            auto text = writePropertyList(*values, error);
            if (text && text->size() > kMaxPreferencesBytes) {
                *error = std::to_string(text->size()) + " bytes of settings: more than the " +
                         std::to_string(kMaxPreferencesBytes) + " a launch reads";
                return std::nullopt;
            }
            return text;
        },
        [failed, done = std::move(done)](const SaveReport& report) {
            if (report.outcome == SaveOutcome::Failed) {
                // The next save writes the file again, changed or not; the file on disk stays.
                *failed = true;
                logLine("Preferences", "not saved: %s", report.error.c_str());
            }
            if (done) {
                done(report);
            }
        });
}

std::string Preferences::lastError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

}  // namespace platform
