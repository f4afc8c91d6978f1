#pragma once
// The store on disk: one SQLite file in WAL mode with synchronous=NORMAL. Every set is its own
// transaction appended to the WAL with a plain write, so once a set returns the OS has it and it
// survives a kill of the game without an fsync on the main thread; a power loss may drop the
// newest sets but never corrupts the file. The disk is waited for only at checkpoints: when the
// store opens and closes, and mid-session only after SqliteStoreOptions::checkpointFrames sets.
// The file is locked for as long as the store is open, so a second game instance cannot interleave
// its writes. In the browser the file lives in memory and each set asks the page to copy it to
// IndexedDB soon (PersistSoon). A file that is not a store (garbage, damaged, another schema) is
// moved aside as
// "<name>.corrupt-<time>" with its -wal/-shm/-journal and a fresh store starts; nothing is ever
// overwritten or deleted.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/result.h"
#include "engine/store/key_value_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hs {

/// How a store file is run; the defaults are the game's.
struct SqliteStoreOptions {
    /// WAL frames (about one per set) after which a set also checkpoints, which waits for the
    /// disk (~10 ms). Far above what a play session writes; tests lower it to crash mid-checkpoint.
    int checkpointFrames = 10000;
};

/// KeyValueStore backed by one SQLite file: table kv(key TEXT PRIMARY KEY, type, value).
class SqliteStore final : public KeyValueStore {
public:
    /// Opens or creates the store at path. A damaged file is moved aside (logged) and replaced by
    /// a fresh store; an error is returned only when no usable store can be had (missing dir,
    /// no permission, in use by another store, the move failed), with the file left untouched.
    static Result<std::unique_ptr<SqliteStore>> Open(const std::filesystem::path& path,
                                                     const SqliteStoreOptions& options = {});

    /// Every readable value of the store at path, opened read-only and changing nothing (for a
    /// read-only folder or a full disk, where Open fails). An error when nothing can be read.
    static Result<std::vector<std::pair<std::string, StoredValue>>> ReadAll(
        const std::filesystem::path& path);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    /// Full page-by-page integrity check of the file; slow, meant for tests and validation.
    Status CheckIntegrity() const;

    /// The file this store reads and writes.
    const std::filesystem::path& path() const { return path_; }

protected:
    std::optional<StoredValue> Load(std::string_view key) const override;
    void Save(std::string_view key, const StoredValue& value) override;

private:
    SqliteStore(std::filesystem::path path, sqlite3* db);
    bool Prepare();
    // Logs the first failure of a run of failures, so a full disk does not flood the log.
    void ReportFailure(std::string_view what, std::string_view key) const;
    void ReportSuccess() const;

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    mutable bool failing_ = false;
    mutable bool warnedBadValue_ = false;
};

}  // namespace hs
