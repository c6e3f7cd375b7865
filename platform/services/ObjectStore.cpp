#include "platform/services/ObjectStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/foundation/Assert.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ServiceSettings.h"

namespace platform {

namespace {

constexpr const char* kLog = "store";

enum FieldType { kInt = 1, kBool = 2, kReal = 3, kText = 4, kData = 5 };

// "prefix" followed by a game number 0 to 82 and nothing else.
bool isNumberedClass(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return false;
    auto digits = name.substr(prefix.size());
    if (digits.size() > 2 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    int n = -1;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return ec == std::errc() && ptr == digits.data() + digits.size() && n >= 0 && n <= 82;
}

bool storable(const PlistValue& v) {
    switch (v.type()) {
        case PlistValue::Type::Bool:
        case PlistValue::Type::Integer:
        case PlistValue::Type::Real:
        case PlistValue::Type::String:
        case PlistValue::Type::Data:
            return true;
        default:
            return false;
    }
}

std::string newObjectId(int64_t row) {
    // Ten characters like the hosted backend's identifiers; unique because the row id is.
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string id(10, '0');
    uint64_t v = static_cast<uint64_t>(row) * 2654435761u + 0x9E3779B9u;
    for (int i = 9; i >= 0; --i) {
        id[i] = kAlphabet[v % 62];
        v /= 62;
    }
    return id;
}

}  // namespace

// ---- StoreObject, StoreQuery ------------------------------------------------------------------

const PlistValue* StoreObject::get(std::string_view key) const {
    auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : &it->second;
}
std::optional<int64_t> StoreObject::intForKey(std::string_view key) const {
    auto v = get(key);
    return v ? v->toInt64() : std::nullopt;
}
std::optional<std::string> StoreObject::stringForKey(std::string_view key) const {
    auto v = get(key);
    if (v && v->asString())
        return *v->asString();
    return std::nullopt;
}
std::optional<PlistValue::Data> StoreObject::dataForKey(std::string_view key) const {
    auto v = get(key);
    if (v && v->asData())
        return *v->asData();
    return std::nullopt;
}

StoreQuery& StoreQuery::whereKeyContainedIn(std::string key, PlistValue::Array values) {
    conditions_.push_back({std::move(key), std::move(values)});
    return *this;
}
StoreQuery& StoreQuery::whereKeyEqualTo(std::string key, PlistValue value) {
    conditions_.push_back({std::move(key), {std::move(value)}});
    return *this;
}

// ---- SQLite -----------------------------------------------------------------------------------

struct ObjectStore::Impl {
    sqlite3* db = nullptr;
    bool refused = false;  // made for another application or key

    ~Impl() { closeDb(); }
    void closeDb() {
        if (db)
            sqlite3_close(db);
        db = nullptr;
    }
    std::string errorText() const { return db ? sqlite3_errmsg(db) : "no store"; }

    bool exec(const char* sql) {
        char* msg = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
        if (rc != SQLITE_OK) {
            logLine(kLog, "%s", msg ? msg : "sqlite error");
            sqlite3_free(msg);
            return false;
        }
        return true;
    }

    // A prepared statement that finalises itself.
    struct Stmt {
        sqlite3_stmt* s = nullptr;
        Stmt(sqlite3* db, const char* sql) {
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
                s = nullptr;
        }
        ~Stmt() { sqlite3_finalize(s); }
        explicit operator bool() const { return s != nullptr; }
        void text(int i, std::string_view t) {
            sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        void integer(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
        int step() { return sqlite3_step(s); }
        std::string column(int i) {
            auto p = sqlite3_column_text(s, i);
            return p ? reinterpret_cast<const char*>(p) : "";
        }
    };

    std::optional<std::string> meta(const char* key) {
        Stmt st(db, "SELECT value FROM meta WHERE key = ?");
        if (!st)
            return std::nullopt;
        st.text(1, key);
        if (st.step() == SQLITE_ROW)
            return st.column(0);
        return std::nullopt;
    }
    bool setMeta(const char* key, std::string_view value) {
        Stmt st(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
        if (!st)
            return false;
        st.text(1, key);
        st.text(2, value);
        return st.step() == SQLITE_DONE;
    }

    bool writeField(int64_t row, const std::string& key, const PlistValue& v) {
        Stmt st(db,
                "INSERT OR REPLACE INTO fields(object, key, type, ivalue, rvalue, tvalue, bvalue) "
                "VALUES(?, ?, ?, ?, ?, ?, ?)");
        if (!st)
            return false;
        st.integer(1, row);
        st.text(2, key);
        if (auto b = v.asBool()) {
            st.integer(3, kBool);
            st.integer(4, *b ? 1 : 0);
        } else if (auto i = v.asInteger()) {
            st.integer(3, kInt);
            st.integer(4, *i);
        } else if (auto r = v.asReal()) {
            st.integer(3, kReal);
            sqlite3_bind_double(st.s, 5, *r);
        } else if (auto t = v.asString()) {
            st.integer(3, kText);
            st.text(6, *t);
        } else if (auto d = v.asData()) {
            st.integer(3, kData);
            sqlite3_bind_blob(st.s, 7, d->data(), static_cast<int>(d->size()), SQLITE_TRANSIENT);
        } else {
            return false;
        }
        return st.step() == SQLITE_DONE;
    }

    // Inserts a new object; answers its row or -1.
    int64_t insertObject(const std::string& className, const PlistValue::Dictionary& fields, double now,
                         std::string* objectId) {
        Stmt st(db, "INSERT INTO objects(class, object_id, created) VALUES(?, '', ?)");
        if (!st)
            return -1;
        st.text(1, className);
        sqlite3_bind_double(st.s, 2, now);
        if (st.step() != SQLITE_DONE)
            return -1;
        int64_t row = sqlite3_last_insert_rowid(db);
        std::string id = newObjectId(row);
        Stmt up(db, "UPDATE objects SET object_id = ? WHERE id = ?");
        if (!up)
            return -1;
        up.text(1, id);
        up.integer(2, row);
        if (up.step() != SQLITE_DONE)
            return -1;
        for (auto& [k, v] : fields)
            if (!writeField(row, k, v))
                return -1;
        if (objectId)
            *objectId = id;
        return row;
    }

    std::vector<StoreObject> readClass(const std::string& className, bool* ok) {
        std::vector<StoreObject> out;
        *ok = false;
        Stmt st(
            db,
            "SELECT o.id, o.object_id, o.created, f.key, f.type, f.ivalue, f.rvalue, f.tvalue, f.bvalue "
            "FROM objects o LEFT JOIN fields f ON f.object = o.id WHERE o.class = ? ORDER BY o.id, f.key");
        if (!st)
            return out;
        st.text(1, className);
        int64_t current = -1;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            int64_t row = sqlite3_column_int64(st.s, 0);
            if (row != current) {
                current = row;
                out.emplace_back(className);
                out.back().objectId_ = st.column(1);
                out.back().createdAt_ = sqlite3_column_double(st.s, 2);
            }
            if (sqlite3_column_type(st.s, 3) == SQLITE_NULL)
                continue;
            std::string key = st.column(3);
            PlistValue value;
            switch (sqlite3_column_int(st.s, 4)) {
                case kInt:
                    value = PlistValue(static_cast<int64_t>(sqlite3_column_int64(st.s, 5)));
                    break;
                case kBool:
                    value = PlistValue(sqlite3_column_int64(st.s, 5) != 0);
                    break;
                case kReal:
                    value = PlistValue(sqlite3_column_double(st.s, 6));
                    break;
                case kText:
                    value = PlistValue(st.column(7));
                    break;
                case kData: {
                    auto p = static_cast<const uint8_t*>(sqlite3_column_blob(st.s, 8));
                    int n = sqlite3_column_bytes(st.s, 8);
                    value = PlistValue(PlistValue::Data(p, p + n));
                    break;
                }
                default:
                    continue;
            }
            out.back().fields_[key] = std::move(value);
        }
        *ok = rc == SQLITE_DONE;
        return out;
    }
};

ObjectStore::ObjectStore() : impl_(std::make_unique<Impl>()) {}
ObjectStore::~ObjectStore() = default;

namespace {
std::unique_ptr<ObjectStore>& sharedStore() {
    static std::unique_ptr<ObjectStore> store;
    return store;
}
}  // namespace

ObjectStore& ObjectStore::shared() {
    auto& s = sharedStore();
    if (!s)
        s = std::make_unique<ObjectStore>();
    return *s;
}
void ObjectStore::resetShared() {
    sharedStore().reset();
}

bool ObjectStore::isOpen() const {
    return impl_->db && !impl_->refused;
}
void ObjectStore::close() {
    impl_->closeDb();
    impl_->refused = false;
}

bool ObjectStore::open(const std::filesystem::path& file, const ServiceSettings& settings,
                       const std::filesystem::path& seedFile) {
    close();
    lastError_.clear();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool existed = std::filesystem::exists(file, ec);
        if (sqlite3_open_v2(file.c_str(), &impl_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            lastError_ = impl_->errorText();
            impl_->closeDb();
            logLine(kLog, "cannot open the object store: %s", lastError_.c_str());
            return false;
        }
        sqlite3_busy_timeout(impl_->db, 2000);
        // Each save is its own transaction; a write-ahead log keeps them quick and crash-safe.
        bool schema = impl_->exec(
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
            "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS objects(id INTEGER PRIMARY KEY AUTOINCREMENT, class TEXT NOT NULL, "
            "  object_id TEXT NOT NULL, created REAL NOT NULL);"
            "CREATE INDEX IF NOT EXISTS objects_class ON objects(class, id);"
            "CREATE TABLE IF NOT EXISTS fields(object INTEGER NOT NULL, key TEXT NOT NULL, type INTEGER NOT "
            "NULL,"
            "  ivalue INTEGER, rvalue REAL, tvalue TEXT, bvalue BLOB, PRIMARY KEY(object, key));");
        if (schema)
            break;
        // Not a store we can read: keep the file aside for inspection and start a fresh one.
        impl_->closeDb();
        if (attempt == 1 || !existed || !moveAside(file)) {
            lastError_ = "the object store file is damaged and could not be replaced";
            logLine(kLog, "%s", lastError_.c_str());
            return false;
        }
        logLine(kLog, "damaged object store moved aside; starting a fresh one");
    }

    std::string keyDigest = md5Hex(settings.clientKey);
    auto app = impl_->meta("application_id");
    if (!app) {
        if (!impl_->exec("BEGIN") || !impl_->setMeta("application_id", settings.applicationId) ||
            !impl_->setMeta("client_key_md5", keyDigest)) {
            impl_->exec("ROLLBACK");
            lastError_ = "cannot initialise the object store";
            return false;
        }
        // Seed in the same transaction: a half-seeded store never remains.
        std::string error;
        auto seed = readPropertyListFile(seedFile, &error);
        bool ok = true;
        bool haveConfig = false;
        if (seed && seed->asDictionary()) {
            for (auto& [className, objects] : *seed->asDictionary()) {
                if (!objects.asArray())
                    continue;
                for (auto& fields : *objects.asArray()) {
                    if (!fields.asDictionary())
                        continue;
                    PlistValue::Dictionary kept;
                    for (auto& [k, v] : *fields.asDictionary())
                        if (storable(v))
                            kept[k] = v;
                    ok = ok && impl_->insertObject(className, kept, RunLoop::main().wallTime(), nullptr) >= 0;
                    haveConfig = haveConfig || className == kConfigClass;
                }
            }
        } else {
            logLine(kLog, "no seed for the object store (%s)", error.c_str());
        }
        if (ok && !haveConfig)
            ok = impl_->insertObject(kConfigClass, {{"motd", PlistValue(int64_t(0))}},
                                     RunLoop::main().wallTime(), nullptr) >= 0;
        if (!ok || !impl_->exec("COMMIT")) {
            impl_->exec("ROLLBACK");
            lastError_ = "cannot seed the object store: " + impl_->errorText();
            logLine(kLog, "%s", lastError_.c_str());
            return false;
        }
        return true;
    }
    if (*app != settings.applicationId || impl_->meta("client_key_md5").value_or("") != keyDigest) {
        // Never print the key itself.
        impl_->refused = true;
        lastError_ = "the object store belongs to another application or client key";
        logLine(kLog, "%s", lastError_.c_str());
        return false;
    }
    return true;
}

void ObjectStore::logOutInBackground() {
    ++logOuts_;
}

bool ObjectStore::clientMayWrite(std::string_view className, const PlistValue::Dictionary& fields,
                                 bool creating, std::string* reason) {
    auto refuse = [&](std::string why) {
        if (reason)
            *reason = std::move(why);
        return false;
    };
    for (auto& [k, v] : fields) {
        if (k.empty())
            return refuse("a field needs a name");
        if (!storable(v))
            return refuse("field \"" + k + "\" has a type the store does not keep");
    }
    std::set<std::string, std::less<>> allowed;
    if (isNumberedClass(className, "saved")) {
        if (!creating)
            return refuse("shared games cannot be changed");
        allowed = {"gameWin", "gameMoves", "gameTime", "gameScore", "gameNumber"};
    } else if (isNumberedClass(className, "bestWorldScore_") ||
               isNumberedClass(className, "bestTodaydScore_")) {
        allowed = {"scoreData"};
    } else if (className == "challengeGames") {
        return true;  // friend challenges carry what their sender put in them
    } else {
        return refuse("class " + std::string(className) + " is read-only to this client");
    }
    for (auto& [k, v] : fields)
        if (!allowed.count(k))
            return refuse("field \"" + k + "\" of " + std::string(className) +
                          " is read-only to this client");
    return true;
}

std::vector<StoreObject> ObjectStore::find(const StoreQuery& query, std::optional<StoreError>* error) {
    *error = std::nullopt;
    if (!isOpen()) {
        *error = StoreError{kStoreErrorConnectionFailed, "the object store is not open"};
        return {};
    }
    if (query.className_.empty()) {
        *error = StoreError{kStoreErrorInvalidClassName, "a query needs a class name"};
        return {};
    }
    if (query.skip_ < 0 || query.limit_ < -1 || query.limit_ > kMaxLimit) {
        *error = StoreError{kStoreErrorInvalidQuery, "skip and limit must be within 0 and 1000"};
        return {};
    }
    bool ok = false;
    auto all = impl_->readClass(query.className_, &ok);
    if (!ok) {
        *error = StoreError{kStoreErrorInternal, "the object store could not be read"};
        return {};
    }
    std::vector<StoreObject> out;
    int skipped = 0;
    size_t limit = query.limit_ < 0 ? kDefaultLimit : static_cast<size_t>(query.limit_);
    for (auto& object : all) {
        bool match = true;
        for (auto& c : query.conditions_) {
            auto v = object.get(c.key);
            match = v && std::find(c.values.begin(), c.values.end(), *v) != c.values.end();
            if (!match)
                break;
        }
        if (!match)
            continue;
        if (skipped < query.skip_) {
            ++skipped;
            continue;
        }
        if (out.size() >= limit)
            break;
        if (query.selectKeys_) {
            PlistValue::Dictionary kept;
            for (auto& k : *query.selectKeys_)
                if (auto v = object.get(k))
                    kept[k] = *v;
            object.fields_ = std::move(kept);
        }
        out.push_back(std::move(object));
    }
    return out;
}

std::optional<StoreObject> ObjectStore::getFirst(const StoreQuery& query, std::optional<StoreError>* error) {
    StoreQuery one = query;
    one.limit(1);
    auto found = find(one, error);
    if (*error)
        return std::nullopt;
    if (found.empty()) {
        *error = StoreError{kStoreErrorObjectNotFound, "no results matched the query"};
        return std::nullopt;
    }
    return std::move(found.front());
}

std::optional<StoreObject> ObjectStore::save(const StoreObject& object, std::optional<StoreError>* error) {
    *error = std::nullopt;
    if (!isOpen()) {
        *error = StoreError{kStoreErrorConnectionFailed, "the object store is not open"};
        return std::nullopt;
    }
    bool creating = object.objectId_.empty();
    std::string reason;
    if (object.className_.empty() || !clientMayWrite(object.className_, object.fields_, creating, &reason)) {
        *error =
            StoreError{kStoreErrorOperationForbidden, reason.empty() ? "a save needs a class name" : reason};
        return std::nullopt;
    }
    StoreObject saved = object;
    if (!impl_->exec("BEGIN")) {
        *error = StoreError{kStoreErrorInternal, "the object store is busy"};
        return std::nullopt;
    }
    bool ok = true;
    if (creating) {
        saved.createdAt_ = RunLoop::main().wallTime();
        ok = impl_->insertObject(saved.className_, saved.fields_, saved.createdAt_, &saved.objectId_) >= 0;
    } else {
        Impl::Stmt st(impl_->db, "SELECT id FROM objects WHERE object_id = ? AND class = ?");
        int64_t row = -1;
        if (st) {
            st.text(1, saved.objectId_);
            st.text(2, saved.className_);
            if (st.step() == SQLITE_ROW)
                row = sqlite3_column_int64(st.s, 0);
        }
        if (row < 0) {
            impl_->exec("ROLLBACK");
            *error = StoreError{kStoreErrorObjectNotFound,
                                "no object " + saved.objectId_ + " of " + saved.className_};
            return std::nullopt;
        }
        for (auto& [k, v] : saved.fields_)
            ok = ok && impl_->writeField(row, k, v);
    }
    if (!ok || !impl_->exec("COMMIT")) {
        impl_->exec("ROLLBACK");
        *error = StoreError{kStoreErrorInternal, "the object could not be saved"};
        return std::nullopt;
    }
    return saved;
}

void ObjectStore::findObjectsInBackground(const StoreQuery& query, FindCallback callback) {
    std::optional<StoreError> error;
    auto found = find(query, &error);
    RunLoop::main().dispatchAsync([cb = std::move(callback), found = std::move(found), error]() mutable {
        if (cb)
            cb(std::move(found), error);
    });
}

void ObjectStore::getFirstObjectInBackground(const StoreQuery& query, FirstCallback callback) {
    std::optional<StoreError> error;
    auto first = getFirst(query, &error);
    RunLoop::main().dispatchAsync([cb = std::move(callback), first = std::move(first), error]() mutable {
        if (cb)
            cb(std::move(first), error);
    });
}

void ObjectStore::saveInBackground(StoreObject object, SaveCallback callback) {
    std::optional<StoreError> error;
    auto saved = save(object, &error);
    if (error)
        logLine(kLog, "save refused: %s", error->description.c_str());
    RunLoop::main().dispatchAsync([cb = std::move(callback), saved = std::move(saved), error]() mutable {
        if (cb)
            cb(std::move(saved), error);
    });
}

}  // namespace platform
