#include "platform/services/ObjectStore.h"

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include <cstdlib>

#include "platform/foundation/Assert.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Launch.h"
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

std::string numbered(const char* format, int n) {
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// The game number of "prefix%d", or -1.
int classNumber(std::string_view name, std::string_view prefix) {
    if (!isNumberedClass(name, prefix))
        return -1;
    int n = -1;
    auto digits = name.substr(prefix.size());
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return n;
}

bool isWorldBestClass(std::string_view name) {
    return isNumberedClass(name, "bestWorldScore_");
}
// The backend's class name keeps its historic spelling.
bool isTodayBestClass(std::string_view name) {
    return isNumberedClass(name, "bestTodaydScore_");
}

// The longest text or data field read back: far above any field this application writes (deal
// texts, names, the message of the day), so a damaged or hostile row cannot make its readers lay
// out or parse megabytes. A longer text reads cut to its first kMaxFieldBytes bytes, before a whole
// character (a text that is shown shows its start; one that is parsed is refused as any damaged
// text is); longer data reads as absent. Either way with a log line.
constexpr int kMaxFieldBytes = 64 * 1024;

std::string cutText(const unsigned char* text, int bytes) {
    if (!text)
        return {};
    int cut = std::min(bytes, kMaxFieldBytes);
    if (cut < bytes)
        while (cut > 0 && (text[cut] & 0xC0) == 0x80)
            --cut;
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(cut));
}

// A deal text as stored in "gameWin": gzip data is inflated (capped, so a hostile object cannot
// exhaust memory), other data and text are taken as they stand. Nothing for corrupt data.
constexpr size_t kMaxDealText = 64 * 1024;
std::optional<std::string> dealText(const PlistValue* value) {
    if (!value)
        return std::nullopt;
    if (auto text = value->asString())
        return *text;
    auto data = value->asData();
    if (!data)
        return std::nullopt;
    if (data->size() < 2 || (*data)[0] != 0x1F || (*data)[1] != 0x8B)
        return std::string(data->begin(), data->end());
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    z.next_in = const_cast<Bytef*>(data->data());
    z.avail_in = static_cast<uInt>(data->size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (out.size() > kMaxDealText || (rc == Z_BUF_ERROR && z.avail_in == 0))
            break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// The shape of a board-state text ("-" and a digit, then "-hh-sss-f" per card); the rules check
// the rest when the deal is laid.
bool looksLikeBoard(const std::string& text) {
    if (text.size() < 11 || (text.size() - 2) % 9 != 0 || text[0] != '-')
        return false;
    for (size_t i = 1; i < text.size(); ++i) {
        bool dash = i >= 2 && ((i - 2) % 9 == 0 || (i - 2) % 9 == 3 || (i - 2) % 9 == 7);
        if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9'))
            return false;
    }
    return true;
}

// The local calendar day of a wall time, "YYYY-MM-DD".
std::string localDay(double secondsSince1970) {
    return calendarDate(calendarDay(secondsSince1970));
}

uint64_t dayHash(std::string_view day) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a: the same day gives the same set everywhere
    for (char c : day) {
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

// ---- What a failure says about the file ---------------------------------------------------------

// Only these say the file's bytes are wrong. Anything else (the disk full or read-only, an I/O
// error, a lock) is the disk failing: the file is kept as it is, never set aside as damaged.
bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A failure of the disk as the user is told it, with SQLite's own words.
std::string diskFailureText(int code) {
    const char* said = "the disk could not be read or written";
    switch (code == SQLITE_IOERR_SHMSIZE ? SQLITE_FULL : code & 0xff) {
        case SQLITE_FULL:  // also the index that could not grow: what a full disk does to it
            said = "the disk is full";
            break;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            said = "the folder cannot be written to";
            break;
        default:
            break;
    }
    return std::string(said) + " (" + sqlite3_errstr(code) + ")";
}

// ---- The disk-fault seam (tests) ----------------------------------------------------------------
// A VFS over the default one whose files answer the injected fault to every write SQLite makes:
// pages, the write-ahead log, truncation, sync and the shared-memory index (as a full tmpfs does
// when the index must grow). A read-only folder opens its files read-only, as the system's VFS
// does when it may not write, and makes no new file.

std::atomic<StoreDiskFault> gDiskFault{StoreDiskFault::None};
std::atomic<int> gSyncs{0};  // the syncs asked of files opened on the seam
constexpr const char* kFaultVfsName = "velmora-faults";

int injected(int onWrite) {
    switch (gDiskFault.load()) {
        case StoreDiskFault::None:
            return SQLITE_OK;
        case StoreDiskFault::Full:
            return onWrite ? SQLITE_FULL : SQLITE_IOERR_SHMSIZE;
        case StoreDiskFault::ReadOnly:
            return onWrite ? SQLITE_READONLY : SQLITE_OK;
        case StoreDiskFault::WriteFailed:
            return onWrite ? SQLITE_IOERR_WRITE : SQLITE_IOERR_SHMMAP;
    }
    return SQLITE_OK;
}

struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;  // the default VFS's file, allocated right after this
};

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->real;
}

sqlite3_io_methods makeFaultMethods() {
    sqlite3_io_methods m{};
    m.iVersion = 3;
    m.xClose = [](sqlite3_file* f) {
        const int rc = realOf(f)->pMethods ? realOf(f)->pMethods->xClose(realOf(f)) : SQLITE_OK;
        return rc;
    };
    m.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
        return realOf(f)->pMethods->xRead(realOf(f), p, n, at);
    };
    m.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        const int rc = injected(1);
        return rc != SQLITE_OK ? rc : realOf(f)->pMethods->xWrite(realOf(f), p, n, at);
    };
    m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        const int rc = injected(1);
        return rc != SQLITE_OK ? rc : realOf(f)->pMethods->xTruncate(realOf(f), size);
    };
    m.xSync = [](sqlite3_file* f, int flags) {
        ++gSyncs;
        const int rc = injected(1);
        return rc != SQLITE_OK ? rc : realOf(f)->pMethods->xSync(realOf(f), flags);
    };
    m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return realOf(f)->pMethods->xFileSize(realOf(f), size);
    };
    m.xLock = [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xLock(realOf(f), lock); };
    m.xUnlock = [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xUnlock(realOf(f), lock); };
    m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
    };
    m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
    };
    m.xSectorSize = [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); };
    m.xDeviceCharacteristics = [](sqlite3_file* f) {
        return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
    };
    m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        const int rc = injected(0);
        if (rc != SQLITE_OK)
            return rc;
        return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
    };
    m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
    };
    m.xShmBarrier = [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); };
    m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
        return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
    };
    // No memory-mapped reads: every read goes through xRead.
    m.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** out) {
        *out = nullptr;
        return SQLITE_OK;
    };
    m.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
    return m;
}

const sqlite3_io_methods& faultMethods() {
    static const sqlite3_io_methods methods = makeFaultMethods();
    return methods;
}

// The fault VFS's name once registered (null before: stores open on the default VFS).
std::atomic<const char*> gFaultVfs{nullptr};

void registerFaultVfs() {
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        sqlite3_vfs v = *real;
        v.iVersion = std::min(real->iVersion, 3);
        v.szOsFile = static_cast<int>(sizeof(FaultFile)) + real->szOsFile;
        v.zName = kFaultVfsName;
        v.pAppData = real;
        v.xOpen = [](sqlite3_vfs* self, const char* name, sqlite3_file* file, int flags, int* outFlags) {
            auto* real = static_cast<sqlite3_vfs*>(self->pAppData);
            auto* wrapped = reinterpret_cast<FaultFile*>(file);
            wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
            wrapped->real->pMethods = nullptr;
            wrapped->base.pMethods = nullptr;
            if (gDiskFault.load() == StoreDiskFault::ReadOnly && (flags & SQLITE_OPEN_READWRITE) && name) {
                std::error_code ec;
                if (!std::filesystem::exists(name, ec))
                    return SQLITE_CANTOPEN;
                flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
            }
            const int rc = real->xOpen(real, name, wrapped->real, flags, outFlags);
            // A file that did not open has no methods: SQLite closes only files that have some.
            wrapped->base.pMethods = wrapped->real->pMethods ? &faultMethods() : nullptr;
            return rc;
        };
        return v;
    }();
    if (!gFaultVfs.load()) {
        sqlite3_vfs_register(&vfs, 0);
        gFaultVfs = kFaultVfsName;
    }
}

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

    // Statements run once per row or field (thousands while a store is seeded), prepared once
    // per connection: preparing them each time was most of a fresh store's seeding cost.
    std::map<std::string, sqlite3_stmt*, std::less<>> cache;

    ~Impl() { closeDb(); }
    void closeDb() {
        // A connection with statements left unfinalised would not close.
        for (auto& [sql, st] : cache)
            sqlite3_finalize(st);
        cache.clear();
        // The close copies the log into the file and removes it: with its syncs, whatever the
        // last write went without (noSyncForNewLog), or a crash after it could tear the file.
        if (db && syncOff)
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        if (db)
            sqlite3_close(db);
        db = nullptr;
        syncOff = false;
    }
    std::string errorText() const { return db ? sqlite3_errmsg(db) : "no store"; }

    // The store's commits never wait for the disk (the main thread makes them). In WAL mode with
    // synchronous=NORMAL a commit appends to the write-ahead log without a sync, and no checkpoint
    // runs in a commit (wal_autocheckpoint=0): the log is copied into the file, with its syncs,
    // when the connection closes at the program's end. The one sync left is the log's header when
    // a write starts a new log; where none is on disk (the last close copied it and removed it, or
    // the store is new) no older frames can mix with the new ones, so that write goes without it
    // (synchronous=OFF): a crash loses at most the commits since the last close, and the file
    // stays whole, as under NORMAL. A log with frames in it is appended to under NORMAL.
    std::filesystem::path walFile;
    bool syncOff = false;
    void noSyncForNewLog() {
        std::error_code ec;
        const auto size = std::filesystem::file_size(walFile, ec);
        const bool newLog = ec || size == 0;
        if (newLog != syncOff && exec(newLog ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL"))
            syncOff = newLog;
    }
    bool beginWrite() {
        noSyncForNewLog();
        return exec("BEGIN");
    }
    // The extended result code of the last exec() or pagesReadable() that failed.
    int lastFailure = SQLITE_OK;

    bool exec(const char* sql) {
        char* msg = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
        if (rc != SQLITE_OK) {
            lastFailure = db ? sqlite3_extended_errcode(db) : rc;
            logLine(kLog, "%s", msg ? msg : "sqlite error");
            sqlite3_free(msg);
            return false;
        }
        return true;
    }

    // A prepared statement that finalises itself, or a cached one (see `cached`) that it resets
    // and clears for its next use.
    struct Stmt {
        sqlite3_stmt* s = nullptr;
        bool borrowed = false;
        Stmt(sqlite3* db, const char* sql) {
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
                s = nullptr;
        }
        explicit Stmt(sqlite3_stmt* cachedStatement) : s(cachedStatement), borrowed(true) {}
        Stmt(const Stmt&) = delete;
        Stmt& operator=(const Stmt&) = delete;
        ~Stmt() {
            if (!borrowed) {
                sqlite3_finalize(s);
            } else if (s) {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        }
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

    // The connection's prepared form of `sql` (null when it does not prepare); use it through
    // Stmt(cached(sql)), one user at a time.
    sqlite3_stmt* cached(const char* sql) {
        auto it = cache.find(std::string_view(sql));
        if (it != cache.end())
            return it->second;
        sqlite3_stmt* st = nullptr;
        if (!db || sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            return nullptr;
        cache.emplace(sql, st);
        return st;
    }

    // SQLite's quick check: every page of the file read and its structure checked. A check that
    // finds damage fails as SQLITE_CORRUPT; one the disk cut short fails with the disk's code.
    bool pagesReadable() {
        Stmt check(db, "PRAGMA quick_check");
        const int rc = check ? check.step() : SQLITE_ERROR;
        if (rc == SQLITE_ROW && check.column(0) == "ok")
            return true;
        lastFailure = rc == SQLITE_ROW ? SQLITE_CORRUPT : (db ? sqlite3_extended_errcode(db) : rc);
        return false;
    }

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
        Stmt st(
            cached("INSERT OR REPLACE INTO fields(object, key, type, ivalue, rvalue, tvalue, bvalue) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?)"));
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
        Stmt st(cached("INSERT INTO objects(class, object_id, created) VALUES(?, '', ?)"));
        if (!st)
            return -1;
        st.text(1, className);
        sqlite3_bind_double(st.s, 2, now);
        if (st.step() != SQLITE_DONE)
            return -1;
        int64_t row = sqlite3_last_insert_rowid(db);
        std::string id = newObjectId(row);
        Stmt up(cached("UPDATE objects SET object_id = ? WHERE id = ?"));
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
            const int type = sqlite3_column_int(st.s, 4);
            if ((type == kText || type == kData) &&
                sqlite3_column_bytes(st.s, type == kText ? 7 : 8) > kMaxFieldBytes) {
                logLine(kLog, "field \"%s\" of a %s object is longer than %d bytes; %s",
                        printableName(key).c_str(), printableName(className).c_str(), kMaxFieldBytes,
                        type == kText ? "read cut" : "read as absent");
                if (type == kData)
                    continue;
            }
            PlistValue value;
            switch (type) {
                case kInt:
                    value = PlistValue(static_cast<int64_t>(sqlite3_column_int64(st.s, 5)));
                    break;
                case kBool:
                    value = PlistValue(sqlite3_column_int64(st.s, 5) != 0);
                    break;
                case kReal:
                    value = PlistValue(sqlite3_column_double(st.s, 6));
                    break;
                case kText: {
                    const unsigned char* text = sqlite3_column_text(st.s, 7);  // before its length
                    value = PlistValue(cutText(text, sqlite3_column_bytes(st.s, 7)));
                    break;
                }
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
    // Earlier builds kept best scores as plain objects: their values move to the score records.
    bool migrateBestObjects() {
        std::vector<std::string> classes;
        {
            Stmt st(db, "SELECT DISTINCT class FROM objects WHERE class LIKE 'best%'");
            if (!st)
                return false;
            while (st.step() == SQLITE_ROW)
                classes.push_back(st.column(0));
        }
        for (const auto& className : classes) {
            const bool today = isTodayBestClass(className);
            if (!today && !isWorldBestClass(className))
                continue;
            bool ok = false;
            for (const auto& object : readClass(className, &ok)) {
                auto score = object.intForKey("scoreData");
                if (score && !raiseBest(className, today ? localDay(object.createdAt()) : "", *score))
                    return false;
            }
            Stmt drop(db, "DELETE FROM fields WHERE object IN (SELECT id FROM objects WHERE class = ?)");
            Stmt dropObjects(db, "DELETE FROM objects WHERE class = ?");
            if (!ok || !drop || !dropObjects)
                return false;
            drop.text(1, className);
            dropObjects.text(1, className);
            if (drop.step() != SQLITE_DONE || dropObjects.step() != SQLITE_DONE)
                return false;
        }
        return true;
    }

    // An older store's own pools: their boards are noted so a shared win of one of them does
    // not join again, and the games are added to `games` to be counted.
    bool claimKeptPools(std::set<int>& games) {
        std::vector<std::string> classes;
        {
            Stmt st(db, "SELECT DISTINCT class FROM objects WHERE class LIKE 'winnable%'");
            if (!st)
                return false;
            while (st.step() == SQLITE_ROW)
                classes.push_back(st.column(0));
        }
        for (const auto& className : classes) {
            const int game = classNumber(className, "winnable");
            if (game < 0)
                continue;
            games.insert(game);
            bool ok = false;
            for (const auto& object : readClass(className, &ok)) {
                auto it = object.fields().find("gameWin");
                auto board = dealText(it == object.fields().end() ? nullptr : &it->second);
                bool claimed = true;
                if (board && looksLikeBoard(*board))
                    claimDeal(game, *board, &claimed);
                if (!claimed)
                    return false;
            }
            if (!ok)
                return false;
        }
        return true;
    }

    bool setObjectId(int64_t row, const std::string& id) {
        Stmt up(db, "UPDATE objects SET object_id = ? WHERE id = ?");
        if (!up)
            return false;
        up.text(1, id);
        up.integer(2, row);
        return up.step() == SQLITE_DONE;
    }

    int64_t countClass(const std::string& className) {
        Stmt st(db, "SELECT COUNT(*) FROM objects WHERE class = ?");
        if (!st)
            return -1;
        st.text(1, className);
        return st.step() == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : -1;
    }

    // The row of the first object of a class, or -1.
    int64_t firstRow(const std::string& className) {
        Stmt st(db, "SELECT id FROM objects WHERE class = ? ORDER BY id LIMIT 1");
        if (!st)
            return -1;
        st.text(1, className);
        return st.step() == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : -1;
    }

    // ---- Winnable deals -----------------------------------------------------------------------
    // Records a deal's board under its game; false when that board is already in the pool.
    bool claimDeal(int game, const std::string& board, bool* ok) {
        Stmt st(cached("INSERT OR IGNORE INTO deal_keys(game, digest) VALUES(?, ?)"));
        *ok = static_cast<bool>(st);
        if (!st)
            return false;
        st.integer(1, game);
        st.text(2, md5Hex(board));
        *ok = st.step() == SQLITE_DONE;
        return *ok && sqlite3_changes(db) > 0;
    }

    // "winnableCounts" carries the true size of game n's pool and asks for the rest of a full one.
    bool refreshCounts(int game, double now) {
        int64_t count = countClass(numbered("winnable%d", game));
        if (count < 0)
            return false;
        int64_t row = firstRow("winnableCounts");
        if (row < 0)
            row = insertObject("winnableCounts", {}, now, nullptr);
        return row >= 0 && writeField(row, numbered("winnable%d", game), PlistValue(count)) &&
               writeField(row, numbered("needData%d", game),
                          PlistValue(std::max<int64_t>(0, kWinnablePoolTarget - count)));
    }

    // A won deal shared by the user joins its game's pool (once per board). `ok` false on a
    // store failure; a deal that is not a board is simply not added.
    bool addSharedWin(int game, const PlistValue::Dictionary& fields, double now) {
        auto it = fields.find("gameWin");
        auto board = dealText(it == fields.end() ? nullptr : &it->second);
        if (!board || !looksLikeBoard(*board))
            return true;
        bool ok = false;
        if (!claimDeal(game, *board, &ok))
            return ok;
        PlistValue::Dictionary deal;
        for (const char* key : {"gameWin", "gameScore", "gameMoves", "gameTime"})
            if (auto f = fields.find(key); f != fields.end())
                deal[key] = f->second;
        deal["shared"] = PlistValue(true);
        return insertObject(numbered("winnable%d", game), deal, now, nullptr) >= 0 &&
               refreshCounts(game, now);
    }

    // ---- Best scores --------------------------------------------------------------------------
    // Raised only when beaten, in one statement, so two wins saved at once keep the higher.
    bool raiseBest(const std::string& className, const std::string& day, int64_t score) {
        Stmt st(db,
                "INSERT INTO best_scores(class, day, score) VALUES(?, ?, ?) "
                "ON CONFLICT(class, day) DO UPDATE SET score = MAX(score, excluded.score)");
        if (!st)
            return false;
        st.text(1, className);
        st.text(2, day);
        st.integer(3, score);
        return st.step() == SQLITE_DONE;
    }

    std::optional<int64_t> bestScore(const std::string& className, const std::string& day, bool* ok) {
        Stmt st(db, "SELECT score FROM best_scores WHERE class = ? AND day = ?");
        *ok = static_cast<bool>(st);
        if (!st)
            return std::nullopt;
        st.text(1, className);
        st.text(2, day);
        int rc = st.step();
        *ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
        if (rc == SQLITE_ROW)
            return sqlite3_column_int64(st.s, 0);
        return std::nullopt;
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
    checkPending_ = false;
}

namespace {
// Renames `file` to file + suffix (or suffix-2, -3, ... when taken), never over an earlier one.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file, const std::string& suffix) {
    std::error_code ec;
    for (int i = 1; i < 1000; ++i) {
        std::filesystem::path target = file.string() + suffix + (i == 1 ? "" : "-" + std::to_string(i));
        if (std::filesystem::exists(target, ec))
            continue;
        std::filesystem::rename(file, target, ec);
        if (ec) {
            logLine(kLog, "cannot keep %s aside: %s", file.c_str(), ec.message().c_str());
            return std::nullopt;
        }
        return target;
    }
    return std::nullopt;
}

// Keeps an unusable store file aside as file.why, with its write-ahead log and index, which
// belong to it; the path it was kept as, or nullopt (logged) when it could not be moved.
std::optional<std::filesystem::path> keepStoreAside(const std::filesystem::path& file, const char* why) {
    auto kept = keepAside(file, std::string(".") + why);
    if (!kept)
        return std::nullopt;
    std::error_code ec;
    for (const char* suffix : {"-wal", "-shm"}) {
        auto extra = std::filesystem::path(file.string() + suffix);
        if (std::filesystem::exists(extra, ec))
            std::filesystem::rename(extra, std::filesystem::path(kept->string() + suffix), ec);
    }
    logLine(kLog, "the object store file (%s) was kept aside as %s; starting a fresh one", why,
            kept->c_str());
    return kept;
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS objects(id INTEGER PRIMARY KEY AUTOINCREMENT, class TEXT NOT NULL, "
    "  object_id TEXT NOT NULL, created REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS objects_class ON objects(class, id);"
    "CREATE TABLE IF NOT EXISTS fields(object INTEGER NOT NULL, key TEXT NOT NULL, type INTEGER NOT NULL,"
    "  ivalue INTEGER, rvalue REAL, tvalue TEXT, bvalue BLOB, PRIMARY KEY(object, key));"
    // Best scores by class and local day ("" for the world's best).
    "CREATE TABLE IF NOT EXISTS best_scores(class TEXT NOT NULL, day TEXT NOT NULL, score INTEGER NOT NULL,"
    "  PRIMARY KEY(class, day));"
    // The boards in each game's winnable pool, so a deal joins it only once.
    "CREATE TABLE IF NOT EXISTS deal_keys(game INTEGER NOT NULL, digest TEXT NOT NULL, PRIMARY KEY(game, "
    "digest));";
}  // namespace

bool ObjectStore::open(const std::filesystem::path& file, const ServiceSettings& settings,
                       const std::filesystem::path& seedFile, StoreCheck check) {
    close();
    lastError_.clear();
    setAside_.clear();
    bool pagesPending = false;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    auto putAside = [&](const char* why) {
        impl_->closeDb();
        auto kept = keepStoreAside(file, why);
        if (kept)
            setAside_ = *kept;
        return kept.has_value();
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool existed = std::filesystem::exists(file, ec);
        if (sqlite3_open_v2(file.c_str(), &impl_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            gFaultVfs.load()) != SQLITE_OK) {
            // No file SQLite could open is no damage either: kept as it is.
            const int code = impl_->db ? sqlite3_extended_errcode(impl_->db) : SQLITE_CANTOPEN;
            lastError_ = "the object store could not be opened: " + diskFailureText(code);
            impl_->closeDb();
            logLine(kLog, "%s", lastError_.c_str());
            return false;
        }
        sqlite3_busy_timeout(impl_->db, 2000);
        // Each save is its own transaction; a write-ahead log keeps them quick and crash-safe, and
        // none waits for the disk (Impl::noSyncForNewLog). A new file is made and seeded without
        // a sync (synchronous=OFF until seeded): a crash of the machine before its first close leaves at
        // worst a file that is set aside and seeded again, losing that launch's commits. Reading the
        // header and the layout finds a file that is no store at all.
        impl_->lastFailure = SQLITE_OK;
        impl_->walFile = file.string() + "-wal";
        std::error_code sizeError;
        const bool empty = !existed || std::filesystem::file_size(file, sizeError) == 0 || sizeError;
        impl_->syncOff = empty;
        bool readable = impl_->exec(empty ? "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL;"
                                          : "PRAGMA synchronous=NORMAL; PRAGMA journal_mode=WAL;") &&
                        impl_->exec("PRAGMA wal_autocheckpoint=0;");
        const char* why = "corrupt";
        bool older = false;  // made before the store kept its layout: written to below
        if (readable) {
            // A store written by a newer build may hold what this one cannot keep: never touch it.
            Impl::Stmt version(impl_->db, "SELECT value FROM meta WHERE key = 'schema_version'");
            const bool known = version && version.step() == SQLITE_ROW;
            if (known && std::atoi(version.column(0).c_str()) > kSchemaVersion) {
                readable = false;
                why = "newer";
            }
            older = !known;
        }
        // Every page is read now unless the check may wait; a store about to be written (one of
        // an older layout) is checked first all the same.
        if (readable && existed) {
            if (check == StoreCheck::Full || older)
                readable = impl_->pagesReadable();
            else
                pagesPending = true;
        }
        if (readable)
            impl_->noSyncForNewLog();
        if (readable && impl_->exec(kSchema))
            break;
        pagesPending = false;
        if (std::string_view(why) != "newer" && !isDamage(impl_->lastFailure)) {
            // The disk failed, not the file: kept as it is, for a launch with room to open.
            lastError_ = "the object store could not be opened: " + diskFailureText(impl_->lastFailure);
            impl_->closeDb();
            logLine(kLog, "%s; its file is kept as it is", lastError_.c_str());
            return false;
        }
        if (attempt == 1 || !existed || !putAside(why)) {
            impl_->closeDb();
            lastError_ = "the object store file is damaged and could not be replaced";
            logLine(kLog, "%s", lastError_.c_str());
            return false;
        }
    }
    if (!setAside_.empty())
        lastError_ = "the object store file could not be used and was kept aside as " + setAside_.string();

    std::string keyDigest = md5Hex(settings.clientKey);
    auto app = impl_->meta("application_id");
    if (app && (*app != settings.applicationId || impl_->meta("client_key_md5").value_or("") != keyDigest)) {
        // Never print the key itself.
        impl_->refused = true;
        lastError_ = "the object store belongs to another application or client key";
        logLine(kLog, "%s", lastError_.c_str());
        return false;
    }
    const bool fresh = !app;
    if (!fresh && impl_->meta("schema_version")) {
        if (pagesPending) {
            checkPending_ = true;
            file_ = file;
            seedFile_ = seedFile;
            settings_ = std::make_unique<ServiceSettings>(settings);
            // The check itself, after the launch's first frame (or before a request that comes
            // sooner, afterCheck).
            std::weak_ptr<int> alive = life_;
            Launch::afterFirstFrame(0, [this, alive] {
                if (!alive.expired())
                    finishCheck();
            });
        }
        return true;
    }

    // A new store, or one made before the store kept a version: seed it in one transaction, so a
    // half-seeded store never remains. An older store keeps its records and gains only the
    // classes it lacks.
    std::string error;
    auto seed = readPropertyListFile(seedFile, &error);
    if (!seed || !seed->asDictionary()) {
        logLine(kLog, "no seed for the object store (%s)", error.c_str());
        seed = PlistValue(PlistValue::Dictionary{});
    }
    if (!impl_->beginWrite()) {
        lastError_ = "cannot initialise the object store";
        return false;
    }
    bool ok = impl_->setMeta("application_id", settings.applicationId) &&
              impl_->setMeta("client_key_md5", keyDigest) &&
              impl_->setMeta("schema_version", std::to_string(kSchemaVersion)) &&
              (fresh || impl_->migrateBestObjects()) && seedClasses(*seed->asDictionary(), !fresh);
    if (!ok || !impl_->exec("COMMIT")) {
        impl_->exec("ROLLBACK");
        lastError_ = "cannot seed the object store: " + impl_->errorText();
        logLine(kLog, "%s", lastError_.c_str());
        impl_->closeDb();
        return false;
    }
    // Seeded: the writes from here on are appended to the log it made (Impl::noSyncForNewLog).
    impl_->noSyncForNewLog();
    return true;
}

bool ObjectStore::finishCheck() {
    if (!checkPending_)
        return isOpen();
    checkPending_ = false;
    Launch::noteStep("store_check");
    if (impl_->pagesReadable())
        return true;
    if (!isDamage(impl_->lastFailure)) {
        // The disk cut the check short: nothing says the file is damaged, so it stays in use.
        lastError_ = "the object store's check could not finish: " + diskFailureText(impl_->lastFailure);
        logLine(kLog, "%s; its file is kept as it is", lastError_.c_str());
        return true;
    }
    // Damaged past its header: kept aside and replaced, as open() does with a file damaged at it.
    impl_->closeDb();
    const auto file = file_;
    const auto seedFile = seedFile_;
    const auto settings = *settings_;
    auto kept = keepStoreAside(file, "corrupt");
    if (!kept) {
        lastError_ = "the object store file is damaged and could not be replaced";
        logLine(kLog, "%s", lastError_.c_str());
        return false;
    }
    const bool opened = open(file, settings, seedFile, StoreCheck::Full);
    setAside_ = *kept;
    if (opened)
        lastError_ = "the object store file could not be used and was kept aside as " + setAside_.string();
    return opened;
}

void ObjectStore::afterCheck(std::function<void(ObjectStore*)> request) {
    std::weak_ptr<int> alive = life_;
    RunLoop::main().dispatchAsync([this, alive, request = std::move(request)] {
        ObjectStore* store = alive.expired() ? nullptr : this;
        if (store)
            store->finishCheck();
        request(store);
    });
}

bool ObjectStore::seedClasses(const PlistValue::Dictionary& classes, bool onlyMissing) {
    const double now = RunLoop::main().wallTime();
    const std::string today = localDay(now);
    std::set<int> pools;
    if (onlyMissing && !impl_->claimKeptPools(pools))
        return false;
    for (auto& [className, objects] : classes) {
        if (!objects.asArray())
            continue;
        const bool best = isWorldBestClass(className) || isTodayBestClass(className);
        if (onlyMissing && !best && impl_->countClass(className) != 0)
            continue;
        const int game = classNumber(className, "winnable");
        if (game >= 0)
            pools.insert(game);
        for (auto& fields : *objects.asArray()) {
            if (!fields.asDictionary())
                continue;
            PlistValue::Dictionary kept;
            for (auto& [k, v] : *fields.asDictionary())
                if (storable(v))
                    kept[k] = v;
            if (best) {
                auto score = kept.count("scoreData") ? kept["scoreData"].toInt64() : std::nullopt;
                if (score && !impl_->raiseBest(className, isTodayBestClass(className) ? today : "", *score))
                    return false;
                continue;
            }
            if (game >= 0) {
                // The operator's pool is kept as given; its boards are noted so a shared win of
                // the same deal does not join it twice.
                auto board = dealText(kept.count("gameWin") ? &kept["gameWin"] : nullptr);
                bool ok = true;
                if (board && looksLikeBoard(*board))
                    impl_->claimDeal(game, *board, &ok);
                if (!ok)
                    return false;
            }
            if (impl_->insertObject(className, kept, now, nullptr) < 0)
                return false;
        }
    }
    if (impl_->countClass(kConfigClass) == 0 &&
        impl_->insertObject(kConfigClass, {{"motd", PlistValue(int64_t(0))}}, now, nullptr) < 0)
        return false;
    // Counts given by the seed stand; otherwise they are counted from the pools.
    if (impl_->countClass("winnableCounts") == 0)
        for (int game : pools)
            if (!impl_->refreshCounts(game, now))
                return false;
    return true;
}

std::vector<StoreObject> ObjectStore::objectsOf(const std::string& className, bool* ok) {
    if (isWorldBestClass(className) || isTodayBestClass(className)) {
        // One record per game: the world's best, or the best of the current local day (none yet
        // reads as 0).
        const bool today = isTodayBestClass(className);
        const std::string day = today ? localDay(RunLoop::main().wallTime()) : "";
        auto score = impl_->bestScore(className, day, ok);
        if (!*ok)
            return {};
        StoreObject object(className);
        object.objectId_ = today ? "today-" + day : "world";
        object.fields_["scoreData"] = PlistValue(score.value_or(0));
        return {object};
    }
    if (className == "dailyChallenge")
        return dailyChallenges(ok);
    return impl_->readClass(className, ok);
}

std::vector<StoreObject> ObjectStore::dailyChallenges(bool* ok) {
    auto stored = impl_->readClass("dailyChallenge", ok);
    if (!*ok)
        return {};
    // A set put in the store by its operator (objects without a day) is answered as it stands.
    if (std::any_of(stored.begin(), stored.end(),
                    [](const StoreObject& o) { return !o.get("challengeDay"); }))
        return stored;
    const std::string day = localDay(RunLoop::main().wallTime());
    std::vector<StoreObject> todays;
    for (auto& object : stored)
        if (object.stringForKey("challengeDay") == day)
            todays.push_back(object);
    if (todays.size() == 3)
        return todays;

    // Today's set: three deals of three different games with a pool, chosen from the date alone,
    // made once and kept for the day (a pool growing later does not change it).
    std::vector<int> games;
    {
        Impl::Stmt st(impl_->db, "SELECT DISTINCT class FROM objects WHERE class LIKE 'winnable%'");
        if (!st) {
            *ok = false;
            return {};
        }
        while (st.step() == SQLITE_ROW)
            if (int n = classNumber(st.column(0), "winnable"); n >= 0)
                games.push_back(n);
    }
    std::sort(games.begin(), games.end());
    if (games.size() < 3)
        return {};  // no set today: the client keeps what it has
    uint64_t state = dayHash(day);
    auto next = [&state] {  // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    const double now = RunLoop::main().wallTime();
    if (!impl_->beginWrite()) {
        *ok = false;
        return {};
    }
    bool written = impl_->exec(
        "DELETE FROM fields WHERE object IN (SELECT id FROM objects WHERE class = 'dailyChallenge');"
        "DELETE FROM objects WHERE class = 'dailyChallenge';");
    const std::string compact = day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2);
    for (int slot = 0; slot < 3 && written; ++slot) {
        const size_t pick = static_cast<size_t>(next() % games.size());
        const int game = games[pick];
        games.erase(games.begin() + static_cast<std::ptrdiff_t>(pick));
        bool read = false;
        auto pool = impl_->readClass(numbered("winnable%d", game), &read);
        if (!read || pool.empty()) {
            written = false;
            break;
        }
        const StoreObject& deal = pool[static_cast<size_t>(next() % pool.size())];
        PlistValue::Dictionary fields;
        fields["gameNumber"] = PlistValue(int64_t(game));
        // The goals are those of the proven win of the deal.
        for (const char* key : {"gameScore", "gameMoves", "gameTime"})
            fields[key] = PlistValue(deal.intForKey(key).value_or(0));
        if (auto win = deal.get("gameWin"))
            fields["gameWin"] = *win;
        fields["challengeID"] = PlistValue("daily-" + compact + "-" + std::to_string(slot));
        fields["challengeDay"] = PlistValue(day);
        int64_t row = impl_->insertObject("dailyChallenge", fields, now, nullptr);
        // The set's identifier names its day, so a new day's set is always a new set.
        written = row >= 0 && impl_->setObjectId(row, "D" + compact + std::to_string(slot));
    }
    if (!written || !impl_->exec("COMMIT")) {
        impl_->exec("ROLLBACK");
        *ok = false;
        return {};
    }
    return impl_->readClass("dailyChallenge", ok);
}

void ObjectStore::setDiskFaultForTests(StoreDiskFault fault) {
    registerFaultVfs();
    gDiskFault = fault;
}

int ObjectStore::syncsForTests() {
    return gSyncs.load();
}

bool ObjectStore::markLayoutForTests(const std::filesystem::path& file, int version) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    std::string sql =
        "UPDATE meta SET value = '" + std::to_string(version) + "' WHERE key = 'schema_version'";
    bool ok =
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) == 1;
    sqlite3_close(db);
    return ok;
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
    finishCheck();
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
    auto all = objectsOf(query.className_, &ok);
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
    finishCheck();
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
    if (isWorldBestClass(saved.className_) || isTodayBestClass(saved.className_)) {
        // The record of the object's day (today's for a new one) is raised, never lowered.
        std::string day;
        if (isTodayBestClass(saved.className_)) {
            const std::string& id = saved.objectId_;
            day = id.size() == 16 && id.compare(0, 6, "today-") == 0 ? id.substr(6)
                                                                     : localDay(RunLoop::main().wallTime());
        }
        auto score = saved.intForKey("scoreData");
        if (score)
            impl_->noSyncForNewLog();
        if (score && !impl_->raiseBest(saved.className_, day, *score)) {
            *error = StoreError{kStoreErrorInternal, "the score could not be saved"};
            return std::nullopt;
        }
        saved.objectId_ = day.empty() ? "world" : "today-" + day;
        return saved;
    }
    if (!impl_->beginWrite()) {
        *error = StoreError{kStoreErrorInternal, "the object store is busy"};
        return std::nullopt;
    }
    bool ok = true;
    if (creating) {
        saved.createdAt_ = RunLoop::main().wallTime();
        ok = impl_->insertObject(saved.className_, saved.fields_, saved.createdAt_, &saved.objectId_) >= 0;
        // In this store a shared won deal also joins its game's winnable pool, in the same
        // transaction, so the pool grows with play.
        if (int game = classNumber(saved.className_, "saved"); ok && game >= 0)
            ok = impl_->addSharedWin(game, saved.fields_, saved.createdAt_);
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

// Each request is answered at once and replied to on a later turn of the main run loop; one made
// while the deferred check is pending is answered on the turn after the check instead.
void ObjectStore::findObjectsInBackground(const StoreQuery& query, FindCallback callback) {
    auto answer = [query](ObjectStore* store, std::optional<StoreError>* error) {
        return store ? store->find(query, error) : std::vector<StoreObject>{};
    };
    reply(std::move(answer), std::move(callback));
}

void ObjectStore::getFirstObjectInBackground(const StoreQuery& query, FirstCallback callback) {
    auto answer = [query](ObjectStore* store, std::optional<StoreError>* error) {
        return store ? store->getFirst(query, error) : std::nullopt;
    };
    reply(std::move(answer), std::move(callback));
}

void ObjectStore::saveInBackground(StoreObject object, SaveCallback callback) {
    auto answer = [object = std::move(object)](ObjectStore* store, std::optional<StoreError>* error) {
        auto saved = store ? store->save(object, error) : std::nullopt;
        if (store && *error)
            logLine(kLog, "save refused: %s", (*error)->description.c_str());
        return saved;
    };
    reply(std::move(answer), std::move(callback));
}

template <typename Answer, typename Callback>
void ObjectStore::reply(Answer answer, Callback callback) {
    auto answerAndReply = [answer = std::move(answer), cb = std::move(callback)](ObjectStore* store) mutable {
        std::optional<StoreError> error;
        auto result = answer(store, &error);
        if (!store)
            error = StoreError{kStoreErrorConnectionFailed, "the object store is not open"};
        return [cb = std::move(cb), result = std::move(result), error]() mutable {
            if (cb)
                cb(std::move(result), error);
        };
    };
    if (checkPending_) {
        afterCheck([run = std::move(answerAndReply)](ObjectStore* store) mutable { run(store)(); });
        return;
    }
    RunLoop::main().dispatchAsync(answerAndReply(this));
}

}  // namespace platform
