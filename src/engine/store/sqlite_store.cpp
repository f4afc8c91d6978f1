#include "engine/store/sqlite_store.h"

#include <sqlite3.h>

#include <ctime>
#include <limits>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/persist.h"

namespace hs {
namespace fs = std::filesystem;
namespace {

constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 250;
// The WAL is cut back to this after a checkpoint, so a long session leaves no big file behind.
constexpr int kWalSizeLimitBytes = 1 << 20;

// Written into the file: never renumber.
constexpr int kTypeInt = 1;
constexpr int kTypeFloat = 2;
constexpr int kTypeString = 3;

constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
    " WITHOUT ROWID;"
    "PRAGMA user_version = {};"  // kSchemaVersion
    "COMMIT;";
constexpr const char* kSelect = "SELECT type, value FROM kv WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

// Files SQLite keeps beside the database; a leftover one would be replayed onto a fresh store.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

// Why a connection could not be had. Damaged files are moved aside; anything else (no
// permission, locked, I/O error) is reported and the file left alone.
struct OpenFailure {
    bool damaged = false;
    std::string reason;
};

bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

OpenFailure FailureFrom(sqlite3* db, int rc, std::string_view step) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return {IsDamage(rc), fmt::format("{}: {}", step, message)};
}

// First column of every row of one statement, as text.
struct Rows {
    int rc = SQLITE_OK;
    std::vector<std::string> values;
};

Rows Query(sqlite3* db, const char* sql) {
    Rows rows;
    sqlite3_stmt* statement = nullptr;
    rows.rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rows.rc != SQLITE_OK) return rows;
    while ((rows.rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        rows.values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(statement);
    if (rows.rc == SQLITE_DONE) rows.rc = SQLITE_OK;
    return rows;
}

// Read-only look at an existing file: is it a store of our schema?
std::optional<OpenFailure> SchemaProblem(sqlite3* db) {
    Rows version = Query(db, "PRAGMA user_version");
    if (version.rc != SQLITE_OK) return FailureFrom(db, version.rc, "reading the schema version");
    if (version.values != std::vector<std::string>{std::to_string(kSchemaVersion)}) {
        std::string found = version.values.empty() ? "none" : version.values.front();
        return OpenFailure{true,
                           fmt::format("schema version {}, expected {}", found, kSchemaVersion)};
    }
    Rows columns = Query(db, "SELECT name FROM pragma_table_info('kv') ORDER BY cid");
    if (columns.rc != SQLITE_OK) return FailureFrom(db, columns.rc, "reading the schema");
    if (columns.values != std::vector<std::string>{"key", "type", "value"}) {
        return OpenFailure{true, "no table kv(key, type, value)"};
    }
    return std::nullopt;
}

// Opens path and makes sure it is a healthy store in WAL mode, creating the schema in an empty
// file. Nothing is written before the file has been found healthy, so a damaged file keeps its
// original bytes.
std::variant<DbPtr, OpenFailure> Connect(const fs::path& path, const SqliteStoreOptions& options) {
    sqlite3* raw = nullptr;
    int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) return FailureFrom(raw, rc, "open");
    // Closing must not checkpoint a WAL into a file we are about to move aside.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    // Held until close: one game instance owns its save, and reads and sets skip the per-call
    // file locking (a get costs a fifth as much).
    rc = sqlite3_exec(raw, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return FailureFrom(raw, rc, "locking_mode");

    Rows check = Query(raw, "PRAGMA quick_check");
    if (check.rc != SQLITE_OK) return FailureFrom(raw, check.rc, "quick_check");
    if (check.values != std::vector<std::string>{"ok"}) {
        std::string first = check.values.empty() ? "no answer" : check.values.front();
        return OpenFailure{true, "quick_check: " + first};
    }
    Rows objects = Query(raw, "SELECT name FROM sqlite_master");
    if (objects.rc != SQLITE_OK) return FailureFrom(raw, objects.rc, "reading the schema");
    bool fresh = objects.values.empty();
    if (!fresh) {
        if (auto problem = SchemaProblem(raw)) return *problem;
    }

    Rows mode = Query(raw, "PRAGMA journal_mode = WAL");
    if (mode.rc != SQLITE_OK) return FailureFrom(raw, mode.rc, "journal_mode");
    if (mode.values != std::vector<std::string>{"wal"}) {
        // Still safe against a kill, just slower: every set then waits for the disk.
        LogWarn("store {}: WAL mode unavailable (got '{}'), sets will be slower", path.string(),
                mode.values.empty() ? "" : mode.values.front());
    }
    rc = sqlite3_exec(raw, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return FailureFrom(raw, rc, "synchronous");
    sqlite3_wal_autocheckpoint(raw, options.checkpointFrames);
    std::string sizeLimit = fmt::format("PRAGMA journal_size_limit = {}", kWalSizeLimitBytes);
    sqlite3_exec(raw, sizeLimit.c_str(), nullptr, nullptr, nullptr);
    if (fresh) {
        std::string create = fmt::format(kCreateSchema, kSchemaVersion);
        rc = sqlite3_exec(raw, create.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            OpenFailure failure = FailureFrom(raw, rc, "creating the schema");
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
            return failure;
        }
    }
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // Start the session with an empty WAL (a killed run leaves one), while loading anyway.
    rc = sqlite3_wal_checkpoint_v2(raw, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) return FailureFrom(raw, rc, "checkpoint");
    // The first commit into an empty WAL syncs its header; do it now rather than in the game's
    // first set. Rewriting the schema version is a harmless one-page commit.
    std::string version = fmt::format("PRAGMA user_version = {}", kSchemaVersion);
    rc = sqlite3_exec(raw, version.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return FailureFrom(raw, rc, "starting the WAL");
    return db;
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

std::string LocalTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool AnyExists(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    for (const char* sidecar : kSidecars) {
        if (fs::exists(WithSuffix(path, sidecar), ec)) return true;
    }
    return false;
}

// Renames path and its sidecars to "<path>.corrupt-<time>[-n]"; never overwrites anything.
Result<fs::path> MoveAside(const fs::path& path) {
    fs::path base = WithSuffix(path, ".corrupt-" + LocalTimestamp());
    fs::path aside = base;
    for (int n = 2; AnyExists(aside); ++n) aside = WithSuffix(base, "-" + std::to_string(n));

    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) return Error{fmt::format("renaming to {}: {}", aside.string(), ec.message())};
    for (const char* sidecar : kSidecars) {
        fs::path from = WithSuffix(path, sidecar);
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, WithSuffix(aside, sidecar), ec);
        if (ec) return Error{fmt::format("renaming {}: {}", from.string(), ec.message())};
    }
    return aside;
}

// Binds text by pointer and length; an empty view may have no pointer, which SQLite would
// take for NULL rather than the empty string.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    return sqlite3_bind_text64(statement, index, text.data() ? text.data() : "", text.size(),
                               SQLITE_STATIC, SQLITE_UTF8);
}

// Leaves a cached statement ready for its next use whichever way the call ends, ending its read
// transaction (an open one would hold back checkpoints) and dropping pointers to caller strings.
struct ResetOnExit {
    sqlite3_stmt* statement;
    ~ResetOnExit() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

// One row as the value it holds, or nothing when the row is not a value of ours.
std::optional<StoredValue> RowValue(sqlite3_stmt* statement, int typeColumn) {
    int type = sqlite3_column_int(statement, typeColumn);
    int column = sqlite3_column_type(statement, typeColumn + 1);
    if (type == kTypeInt && column == SQLITE_INTEGER) {
        sqlite3_int64 value = sqlite3_column_int64(statement, typeColumn + 1);
        if (value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
            return StoredValue(static_cast<std::int32_t>(value));
        }
    } else if (type == kTypeFloat && (column == SQLITE_FLOAT || column == SQLITE_INTEGER)) {
        return StoredValue(static_cast<float>(sqlite3_column_double(statement, typeColumn + 1)));
    } else if (type == kTypeFloat && column == SQLITE_NULL) {
        // SQLite stores a NaN as NULL.
        return StoredValue(std::numeric_limits<float>::quiet_NaN());
    } else if (type == kTypeString && column == SQLITE_TEXT) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, typeColumn + 1));
        return StoredValue(std::string(text, sqlite3_column_bytes(statement, typeColumn + 1)));
    }
    return std::nullopt;
}

}  // namespace

Result<std::vector<std::pair<std::string, StoredValue>>> SqliteStore::ReadAll(
    const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return Error{fmt::format("store {}: no file", path.string())};
    // Read-only first, which still sees the newest sets in a WAL; where even the WAL's index
    // cannot be made (a read-only folder without one), the file alone as it is.
    std::string uri = "file:" + path.string();
    std::string why;
    for (const char* mode : {"?mode=ro", "?mode=ro&immutable=1"}) {
        sqlite3* raw = nullptr;
        int rc =
            sqlite3_open_v2((uri + mode).c_str(), &raw,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        DbPtr db(raw);
        sqlite3_stmt* statement = nullptr;
        if (rc == SQLITE_OK)
            rc =
                sqlite3_prepare_v2(raw, "SELECT key, type, value FROM kv", -1, &statement, nullptr);
        if (rc != SQLITE_OK) {
            why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
            continue;
        }
        std::vector<std::pair<std::string, StoredValue>> values;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            auto key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            if (!key) continue;
            if (auto value = RowValue(statement, 1))
                values.emplace_back(std::string(key, sqlite3_column_bytes(statement, 0)), *value);
        }
        sqlite3_finalize(statement);
        if (rc == SQLITE_DONE) return values;
        why = sqlite3_errmsg(raw);
    }
    return Error{fmt::format("store {}: cannot be read ({})", path.string(), why)};
}

Result<std::unique_ptr<SqliteStore>> SqliteStore::Open(const fs::path& path,
                                                       const SqliteStoreOptions& options) {
    auto connection = Connect(path, options);
    if (auto* failure = std::get_if<OpenFailure>(&connection)) {
        if (!failure->damaged) {
            return Error{fmt::format("store {}: cannot open ({})", path.string(), failure->reason)};
        }
        auto aside = MoveAside(path);
        if (!aside.ok()) {
            return Error{fmt::format("store {}: damaged ({}) and could not be moved aside ({})",
                                     path.string(), failure->reason, aside.error())};
        }
        LogWarn("store {}: damaged ({}); moved it aside to {} and started a fresh store",
                path.string(), failure->reason, aside.value().string());
        connection = Connect(path, options);
        if (auto* again = std::get_if<OpenFailure>(&connection)) {
            return Error{fmt::format("store {}: cannot create a fresh store ({})", path.string(),
                                     again->reason)};
        }
    }
    std::unique_ptr<SqliteStore> store(
        new SqliteStore(path, std::get<DbPtr>(connection).release()));
    if (!store->Prepare()) {
        return Error{fmt::format("store {}: preparing statements: {}", path.string(),
                                 sqlite3_errmsg(store->db_))};
    }
    return store;
}

SqliteStore::SqliteStore(fs::path path, sqlite3* db) : path_(std::move(path)), db_(db) {}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_close_v2(db_);
}

bool SqliteStore::Prepare() {
    unsigned flags = SQLITE_PREPARE_PERSISTENT;
    return sqlite3_prepare_v3(db_, kSelect, -1, flags, &select_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db_, kUpsert, -1, flags, &upsert_, nullptr) == SQLITE_OK;
}

Status SqliteStore::CheckIntegrity() const {
    Rows check = Query(db_, "PRAGMA integrity_check");
    if (check.rc != SQLITE_OK) {
        return Error{
            fmt::format("store {}: integrity_check: {}", path_.string(), sqlite3_errmsg(db_))};
    }
    if (check.values != std::vector<std::string>{"ok"}) {
        std::string first = check.values.empty() ? "no answer" : check.values.front();
        return Error{fmt::format("store {}: integrity_check: {}", path_.string(), first)};
    }
    return Status::Ok();
}

std::optional<StoredValue> SqliteStore::Load(std::string_view key) const {
    ResetOnExit reset{select_};
    int rc = BindText(select_, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(select_);
    if (rc == SQLITE_DONE) {
        ReportSuccess();
        return std::nullopt;
    }
    if (rc != SQLITE_ROW) {
        ReportFailure("read", key);
        return std::nullopt;
    }
    ReportSuccess();
    if (auto value = RowValue(select_, 0)) return value;
    int type = sqlite3_column_int(select_, 0);
    LogOnce(warnedBadValue_, LogLevel::Warn,
            fmt::format("store {}: key '{}' holds an unreadable value (type {}), reading the "
                        "default; further ones are not logged",
                        path_.string(), key, type));
    return std::nullopt;
}

void SqliteStore::Save(std::string_view key, const StoredValue& value) {
    ResetOnExit reset{upsert_};
    int rc = BindText(upsert_, 1, key);
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 2, kTypeInt);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 3, *i);
    } else if (const auto* f = std::get_if<float>(&value)) {
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 2, kTypeFloat);
        if (rc == SQLITE_OK) rc = sqlite3_bind_double(upsert_, 3, *f);
    } else {
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 2, kTypeString);
        if (rc == SQLITE_OK) rc = BindText(upsert_, 3, std::get<std::string>(value));
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
    if (rc == SQLITE_DONE) {
        ReportSuccess();
        PersistSoon();
    } else {
        ReportFailure("write", key);
    }
}

void SqliteStore::ReportFailure(std::string_view what, std::string_view key) const {
    if (failing_) return;
    failing_ = true;
    LogError(
        "store {}: {} of key '{}' failed: {}; further failures are not logged until a call"
        " succeeds",
        path_.string(), what, key, sqlite3_errmsg(db_));
}

void SqliteStore::ReportSuccess() const {
    if (!failing_) return;
    failing_ = false;
    LogInfo("store {}: working again", path_.string());
}

}  // namespace hs
