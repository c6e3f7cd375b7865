// ObjectStore: the application's backend, an object store embedded in the data folder on SQLite
// (in place of a hosted one). Objects of named classes with typed fields (integer, bool, real,
// text, data), kept in insertion order; queries by class with skip, limit, selected keys and
// "contained in"; first-object reads; saves under write rules (the client may only write what
// the application writes: shared games "saved%d", best scores "scoreData", friend challenges).
// Replies reach their callbacks on the main run loop, never inside the call. Main thread only; no
// commit waits for the disk (the log is copied into the file, with its syncs, at the close).
// Only this module talks to SQLite; nothing logs the client key.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PropertyList.h"

namespace platform {

struct ServiceSettings;

// How much of an existing store file open() reads before the store is used.
enum class StoreCheck {
    // Every page (SQLite's quick check), at once.
    Full,
    // The header and the layout at once; every page after the launch's first frame
    // (Launch::afterFirstFrame), or before the first request if one comes sooner. A launch opens
    // the store this way, so its first frame does not wait for a read of the whole file.
    Deferred,
};

// A disk that fails under the store, made so by tests (the store's seam: the writes SQLite makes to
// the store's files answer this failure): full, read-only, or failing on write.
enum class StoreDiskFault { None, Full, ReadOnly, WriteFailed };

struct StoreError {
    int code = 0;
    std::string description;
};

// Error codes (the hosted backend's numbering, which callers test for).
inline constexpr int kStoreErrorInternal = 1;
inline constexpr int kStoreErrorConnectionFailed = 100;
inline constexpr int kStoreErrorObjectNotFound = 101;
inline constexpr int kStoreErrorInvalidQuery = 102;
inline constexpr int kStoreErrorInvalidClassName = 103;
inline constexpr int kStoreErrorIncorrectType = 111;
inline constexpr int kStoreErrorOperationForbidden = 119;
inline constexpr int kStoreErrorInvalidSessionToken = 209;

class StoreObject {
  public:
    StoreObject() = default;
    explicit StoreObject(std::string className) : className_(std::move(className)) {}

    const std::string& className() const { return className_; }
    // Empty until the object is saved or when it was read.
    const std::string& objectId() const { return objectId_; }
    double createdAt() const { return createdAt_; }

    // The field, or null when absent (or not selected by the query).
    const PlistValue* get(std::string_view key) const;
    std::optional<int64_t> intForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<PlistValue::Data> dataForKey(std::string_view key) const;
    // Integer, bool, real, text or data; anything else (or null) is refused when saved.
    void set(std::string key, PlistValue value) { fields_[std::move(key)] = std::move(value); }
    const PlistValue::Dictionary& fields() const { return fields_; }

  private:
    friend class ObjectStore;
    std::string className_;
    std::string objectId_;
    double createdAt_ = 0;
    PlistValue::Dictionary fields_;
};

class StoreQuery {
  public:
    enum class CachePolicy { IgnoreCache, NetworkElseCache };

    explicit StoreQuery(std::string className) : className_(std::move(className)) {}
    StoreQuery& skip(int n) {
        skip_ = n;
        return *this;
    }
    StoreQuery& limit(int n) {
        limit_ = n;
        return *this;
    }
    // Only these fields are read (the identifier and class always are).
    StoreQuery& selectKeys(std::vector<std::string> keys) {
        selectKeys_ = std::move(keys);
        return *this;
    }
    StoreQuery& whereKeyContainedIn(std::string key, PlistValue::Array values);
    StoreQuery& whereKeyEqualTo(std::string key, PlistValue value);
    // Accepted for the callers' sake: the embedded store is never unreachable.
    StoreQuery& cachePolicy(CachePolicy policy) {
        policy_ = policy;
        return *this;
    }

    const std::string& className() const { return className_; }

  private:
    friend class ObjectStore;
    struct Condition {
        std::string key;
        PlistValue::Array values;
    };
    std::string className_;
    int skip_ = 0;
    int limit_ = -1;  // -1: the default of 100, as the hosted backend had; 0 answers nothing
    std::optional<std::vector<std::string>> selectKeys_;
    std::vector<Condition> conditions_;
    CachePolicy policy_ = CachePolicy::IgnoreCache;
};

class ObjectStore {
  public:
    using FindCallback = std::function<void(std::vector<StoreObject>, std::optional<StoreError>)>;
    using FirstCallback = std::function<void(std::optional<StoreObject>, std::optional<StoreError>)>;
    using SaveCallback = std::function<void(std::optional<StoreObject>, std::optional<StoreError>)>;

    static constexpr int kDefaultLimit = 100;
    static constexpr int kMaxLimit = 1000;
    static constexpr const char* kConfigClass = "com_jqtgames_velmorasolios_config";
    // Deals per game a full winnable pool holds; "needData%d" asks for the rest.
    static constexpr int kWinnablePoolTarget = 50;
    // The layout of the store file; a file of a later layout is kept aside, never changed.
    static constexpr int kSchemaVersion = 1;

    ObjectStore();
    ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    // The process-wide client; resetShared() closes and forgets it (tests).
    static ObjectStore& shared();
    static void resetShared();

    // Configure and initialise: opens (or creates) the store file. A new store records the
    // application identifier and the client key's digest and is filled from the seed file (a
    // property list: class name -> array of field dictionaries; missing file: an empty store with
    // just the configuration object) in one transaction. A damaged store file (its bytes wrong:
    // SQLite finds it corrupt or no database, or its page check fails), or one of a later layout,
    // is kept aside (setAsideFile(), lastError()) and a fresh one made. A disk that fails (full,
    // read-only, an I/O error) is no damage: the file is kept as it is, the store is not opened,
    // and lastError() says why. A store made for another application or key refuses every request
    // (code 100).
    //
    // Beyond plain objects this store serves what the hosted backend computed: "winnableCounts"
    // counted from the pools, shared won deals ("saved%d") joining their game's pool once,
    // "dailyChallenge" answered with three deals chosen from the local day, and best scores
    // ("bestWorldScore_%d", "bestTodaydScore_%d" by local day) raised only when beaten.
    bool open(const std::filesystem::path& file, const ServiceSettings& settings,
              const std::filesystem::path& seedFile, StoreCheck check = StoreCheck::Full);
    bool isOpen() const;
    void close();
    // Runs the page check that open() deferred, if it has not run yet: a damaged file is kept
    // aside (".corrupt"; setAsideFile(), lastError()) and a fresh store made in its place, before
    // any request reads it; a check the disk cut short keeps the store as it is (lastError()).
    // False when the store is not usable.
    bool finishCheck();
    bool checkPending() const { return checkPending_; }
    const std::string& lastError() const { return lastError_; }
    // Rewrites the layout number of a closed store file (tests of the newer-file rule).
    static bool markLayoutForTests(const std::filesystem::path& file, int version);
    // Tests: the disk under every store opened from now on fails so (None: works again). A store
    // opened before the first call is not affected.
    static void setDiskFaultForTests(StoreDiskFault fault);
    // Tests: how many syncs SQLite has asked of the files of stores opened on that seam (a commit
    // asks none: only a close, at the program's end, copies the log into the file with its syncs).
    static int syncsForTests();
    // Where the last open() kept an unusable store file (".corrupt" or ".newer"); empty when it
    // kept none.
    const std::filesystem::path& setAsideFile() const { return setAside_; }

    // ---- User set-up (recorded; the embedded store has one anonymous user) ---------------------
    void enableRevocableSessions() { revocableSessions_ = true; }
    void enableAutomaticUser() { automaticUser_ = true; }
    void setDefaultPublicReadWrite(bool on) { publicReadWrite_ = on; }
    void logOutInBackground();
    bool automaticUser() const { return automaticUser_; }
    int logOutCount() const { return logOuts_; }

    // ---- Asynchronous requests (callbacks on the main run loop) --------------------------------
    void findObjectsInBackground(const StoreQuery& query, FindCallback callback);
    void getFirstObjectInBackground(const StoreQuery& query, FirstCallback callback);
    // The saved object (with its identifier) or the error; the callback may be empty.
    void saveInBackground(StoreObject object, SaveCallback callback = {});

    // ---- The same, answered at once (tools and tests) ------------------------------------------
    std::vector<StoreObject> find(const StoreQuery& query, std::optional<StoreError>* error);
    std::optional<StoreObject> getFirst(const StoreQuery& query, std::optional<StoreError>* error);
    std::optional<StoreObject> save(const StoreObject& object, std::optional<StoreError>* error);

    // Whether the client may write these fields to an object of this class (new or existing).
    static bool clientMayWrite(std::string_view className, const PlistValue::Dictionary& fields,
                               bool creating, std::string* reason);

  private:
    // A request made while the deferred check is pending runs on the main run loop after it, as
    // the check does; the store may be gone by then (the request is answered as by a closed store).
    void afterCheck(std::function<void(ObjectStore*)> request);
    // Answers a request (answer(store or null when gone, &error)) and replies to the callback on a
    // later turn; defined beside the requests, the only users.
    template <typename Answer, typename Callback>
    void reply(Answer answer, Callback callback);
    bool seedClasses(const PlistValue::Dictionary& classes, bool onlyMissing);
    std::vector<StoreObject> objectsOf(const std::string& className, bool* ok);
    std::vector<StoreObject> dailyChallenges(bool* ok);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string lastError_;
    std::filesystem::path setAside_;
    // What the deferred check needs to make a fresh store in place of a damaged one.
    bool checkPending_ = false;
    std::filesystem::path file_, seedFile_;
    std::unique_ptr<ServiceSettings> settings_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // weakly held by queued work
    bool revocableSessions_ = false;
    bool automaticUser_ = false;
    bool publicReadWrite_ = false;
    int logOuts_ = 0;
};

}  // namespace platform
