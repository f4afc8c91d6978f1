// Key-value store: one contract for every store, then what only the file-backed store does
// (persistence, damaged files moved aside, errors that must leave the file alone).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "engine/core/log.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "support/temp_dir.h"

namespace hs {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Collects log lines for the life of the object.
class LogCapture {
public:
    // SetLogSink hands back the sink it replaces, which is kept so that the destructor can put it
    // back. The new sink captures this, so the object must stay where it was built while the sink
    // is installed.
    LogCapture() {
        previous_ = SetLogSink([this](LogLevel level, std::string_view text) {
            lines.emplace_back(level, std::string(text));
        });
    }
    ~LogCapture() { SetLogSink(std::move(previous_)); }
    std::size_t Count(LogLevel level) const {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const auto& line) { return line.first == level; });
    }
    std::vector<std::pair<LogLevel, std::string>> lines;

private:
    LogSink previous_;
};

// A fatal ASSERT works only in a function returning void, so a failed open is recorded with EXPECT
// and handed to the caller as nullptr.
std::unique_ptr<SqliteStore> OpenOrFail(const fs::path& path) {
    auto opened = SqliteStore::Open(path);
    EXPECT_TRUE(opened.ok()) << opened.error();
    return opened.ok() ? std::move(opened).value() : nullptr;
}

// Floats must come back bit for bit (sign of zero included); any NaN is a NaN.
void ExpectSameFloat(float expected, float actual, std::string_view what) {
    // NaN compares unequal even to itself and has many bit patterns, so neither == nor the bit
    // comparison below would do.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what;
    } else {
        // Comparing bits tells 0.0f (0x00000000) from -0.0f (0x80000000), which == treats as
        // equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(expected), std::bit_cast<std::uint32_t>(actual))
            << what << ": expected " << expected << ", got " << actual;
    }
}

// ---- One contract, every store ----

struct MemoryMaker {
    // Takes the directory only so that SetUp can call both makers the same way.
    static std::unique_ptr<KeyValueStore> Make(const TempDir&) {
        return std::make_unique<MemoryStore>();
    }
};
struct SqliteMaker {
    static std::unique_ptr<KeyValueStore> Make(const TempDir& dir) {
        return OpenOrFail(dir / "store.db");
    }
};

// Runs each typed test once per maker. gtest builds a new fixture object for each test, so a test
// starts with its own directory object and its own store.
template <class Maker>
class StoreContract : public ::testing::Test {
protected:
    void SetUp() override {
        store = Maker::Make(dir);
        ASSERT_NE(store, nullptr);
    }
    // Declared before store, so it is destroyed after it: the store closes its file while the
    // directory object is still alive.
    TempDir dir;
    std::unique_ptr<KeyValueStore> store;
};

using Makers = ::testing::Types<MemoryMaker, SqliteMaker>;
TYPED_TEST_SUITE(StoreContract, Makers);

TYPED_TEST(StoreContract, AbsentKeysReadTheDefaultTheCallerNames) {
    // The base class depends on the type parameter here, so its members can be named only through
    // this.
    KeyValueStore& store = *this->store;
    EXPECT_EQ(store.GetInt("MapPlayer", 0), 0);
    EXPECT_EQ(store.GetInt("process0", 1), 1);
    // The smallest int is a legal default like any other, so a store cannot use it as an inner
    // mark for "no value".
    EXPECT_EQ(store.GetInt("x", std::numeric_limits<std::int32_t>::min()),
              std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.GetFloat("SettingSensitivity", 1.0f), 1.0f);
    EXPECT_EQ(store.GetFloat("ProcessSkin", 0.0f), 0.0f);
    EXPECT_EQ(store.GetString("LastTime", ""), "");
    // The same absent key with a second default: the answer follows the call, not an earlier read.
    EXPECT_EQ(store.GetString("LastTime", "fallback"), "fallback");
    // Reading never creates the key.
    EXPECT_EQ(store.GetInt("MapPlayer", 7), 7);
}

TYPED_TEST(StoreContract, ValuesComeBackExactly) {
    KeyValueStore& store = *this->store;
    // The two limits would show a value that was narrowed or lost its sign on the way to storage
    // and back.
    const std::int32_t ints[] = {0,
                                 1,
                                 -1,
                                 42,
                                 std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()};
    // NaN is a trap for a database store, because SQLite turns a NaN bound as a REAL into NULL,
    // which could then read as an absent key.
    const float floats[] = {0.0f,
                            -0.0f,
                            0.1f,
                            -3.75f,
                            1e-45f,  // smallest denormal
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    // The explicit length 10 (3 letters, the zero byte, 6 letters) keeps the text after the zero;
    // built from the literal alone, the string would stop at "nul". The 100000 characters are far
    // more than one database page holds.
    const std::string strings[] = {"",
                                   "2024-05-01 13:37:00",
                                   "it's \"quoted\"; DROP TABLE kv; --",
                                   "ünïcødé ✓ 日本語 🎮",
                                   std::string("nul\0inside", 10),
                                   "line\nbreak\ttab\\",
                                   std::string(100000, 'x')};
    // One key is overwritten on every pass, and the default 5 is not among the values, so a lost
    // write cannot pass for a good one. The float and string loops choose their defaults the same
    // way.
    for (std::int32_t value : ints) {
        store.SetInt("int", value);
        EXPECT_EQ(store.GetInt("int", 5), value);
    }
    for (float value : floats) {
        store.SetFloat("float", value);
        ExpectSameFloat(value, store.GetFloat("float", 5.0f), "float");
    }
    for (const std::string& value : strings) {
        store.SetString("string", value);
        EXPECT_EQ(store.GetString("string", "default"), value);
    }
}

TYPED_TEST(StoreContract, AKeyReadThroughAnotherTypeGivesTheDefault) {
    KeyValueStore& store = *this->store;
    store.SetInt("i", 3);
    store.SetFloat("f", 2.5f);
    // Numeric text on purpose: a store that converted between types would answer 7 to GetInt
    // instead of the default -1.
    store.SetString("s", "7");
    // Each row: the key's own type reads the value, the other two read their defaults.
    EXPECT_EQ(store.GetInt("i", -1), 3);
    EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("i", "d"), "d");

    EXPECT_EQ(store.GetInt("f", -1), -1);
    EXPECT_EQ(store.GetFloat("f", -1.0f), 2.5f);
    EXPECT_EQ(store.GetString("f", "d"), "d");

    EXPECT_EQ(store.GetInt("s", -1), -1);
    EXPECT_EQ(store.GetFloat("s", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("s", "d"), "7");
}

TYPED_TEST(StoreContract, OverwriteReplacesValueAndType) {
    KeyValueStore& store = *this->store;
    store.SetInt("CoinPlayer", 10);
    store.SetInt("CoinPlayer", 25);
    EXPECT_EQ(store.GetInt("CoinPlayer", 0), 25);

    // A key holds one value of one type, so the write under a new type must also remove the old
    // one. If both were kept, GetInt would still find 25.
    store.SetString("CoinPlayer", "many");
    EXPECT_EQ(store.GetInt("CoinPlayer", 0), 0);
    EXPECT_EQ(store.GetString("CoinPlayer", ""), "many");

    store.SetFloat("CoinPlayer", 1.5f);
    EXPECT_EQ(store.GetString("CoinPlayer", ""), "");
    EXPECT_EQ(store.GetFloat("CoinPlayer", 0.0f), 1.5f);
    // Other keys are untouched.
    EXPECT_EQ(store.GetInt("MapPlayer", -1), -1);
}

TYPED_TEST(StoreContract, UnusualKeysAreDistinctKeys) {
    KeyValueStore& store = *this->store;
    // Chosen to collide if keys are folded, trimmed, cut or matched as patterns: "Key" and "key "
    // against "key", SkinOpen1 against SkinOpen10, and wildcards in "%_*?". The length 8 keeps the
    // zero byte and "tail", so that key differs from "key" only after the zero.
    const std::string keys[] = {"",
                                "key",
                                "Key",
                                "key ",
                                std::string("key\0tail", 8),
                                "SkinOpen1",
                                "SkinOpen10",
                                "'; DELETE FROM kv; --",
                                "\"quoted\" key",
                                "ünïcødé ✓ 🎮",
                                "%_*?",
                                std::string(5000, 'k')};
    // All keys are written before the first is read, so a collision shows as an earlier key
    // holding a later value. For example "key" (#1) must still read 101 after "Key" (#2) has
    // stored 102.
    for (std::size_t i = 0; i < std::size(keys); ++i) store.SetInt(keys[i], int(i) + 100);
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_EQ(store.GetInt(keys[i], -1), int(i) + 100) << "key #" << i;
    }
    // A default-constructed view is the empty key too, not a null.
    EXPECT_EQ(store.GetInt(std::string_view{}, -1), 100);
    // Replaces the int 100 under the empty key. The value is an empty view with a null data
    // pointer and must be stored as an empty string: if it became a missing value, the read below
    // would give "d".
    store.SetString(std::string_view{}, std::string_view{});
    EXPECT_EQ(store.GetString("", "d"), "");
    EXPECT_EQ(store.GetInt("missing", -1), -1);
}

// ---- The file-backed store ----

// Moved-aside copies of store.db in dir (the main files, not their sidecars).
std::vector<fs::path> AsideFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // The sidecars of a moved file carry the same prefix, so they are filtered by suffix;
        // otherwise one damaged store could count as several.
        if (name.starts_with("store.db.corrupt-") && !name.ends_with("-wal") &&
            !name.ends_with("-shm") && !name.ends_with("-journal")) {
            found.push_back(entry.path());
        }
    }
    // directory_iterator promises no order, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// Uses += because it extends the file name itself ("store.db" becomes "store.db-wal"), where /
// would name a child. The path is taken by value and serves as the copy to change.
fs::path Sidecar(fs::path path, const char* suffix) {
    path += suffix;
    return path;
}

// Leaves opening to each test, so that a test can first put its own bytes, or a directory, at
// StorePath.
class SqliteStoreTest : public ::testing::Test {
protected:
    fs::path StorePath() const { return dir / "store.db"; }
    TempDir dir;
};

// Binary mode keeps every byte as it is on disk. A file that cannot be opened reads as an empty
// string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream closes on return, so the bytes are written out before a
// store opens the path.
void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The standard fixes the output of mt19937 for a given seed, so a seed gives the same bytes on
// every run and a failing case can be repeated. The cast keeps the low 8 bits of each number.
std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = char(rng());
    return bytes;
}

// A real store file with enough keys to span many pages, closed cleanly.
std::string MakeStoreBytes(const fs::path& path) {
    {
        auto store = OpenOrFail(path);
        for (int i = 0; i < 2000; ++i) store->SetString(fmt::format("key{}", i), "value value");
    }
    // Read only after the scope above has closed the store: SQLite copies the write-ahead log into
    // the main file when the last connection closes, and before that these bytes could lack keys.
    return ReadBytes(path);
}

TEST_F(SqliteStoreTest, ValuesSurviveReopen) {
    {
        auto store = OpenOrFail(StorePath());
        ASSERT_NE(store, nullptr);
        store->SetInt("MapPlayer", 3);
        store->SetFloat("SettingSensitivity", 0.35f);
        store->SetString("LastTime", "05/01/2024 13:37:00");
        store->SetInt("CoinPlayer", 1);
        store->SetInt("CoinPlayer", 2);
        // Sets go to the write-ahead log while the store is open.
        EXPECT_TRUE(fs::exists(dir / "store.db-wal"));
    }
    auto store = OpenOrFail(StorePath());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("MapPlayer", 0), 3);
    EXPECT_EQ(store->GetFloat("SettingSensitivity", 1.0f), 0.35f);
    EXPECT_EQ(store->GetString("LastTime", ""), "05/01/2024 13:37:00");
    EXPECT_EQ(store->GetInt("CoinPlayer", 0), 2);
    // The type must survive the reopen along with the value, so an int still gives a float read
    // its default.
    EXPECT_EQ(store->GetFloat("MapPlayer", -1.0f), -1.0f);
    EXPECT_TRUE(store->CheckIntegrity().ok());
    EXPECT_TRUE(AsideFiles(dir.Path()).empty());
}

// Each case puts a damaged store.db in a directory of its own and opens it. It expects one
// warning, one moved copy with the same bytes, and an empty store that can be written, closed and
// opened again.
TEST_F(SqliteStoreTest, DamagedFilesAreMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        std::function<std::string(const fs::path&)> make;  // writes the file, returns its bytes
    };
    // Returns the function that does the work, so fraction is captured by value: the inner lambda
    // is called long after this one has returned. The bytes it returns are the cut ones, since
    // those are what the moved file must hold.
    auto truncatedTo = [](double fraction) {
        return [fraction](const fs::path& path) {
            std::string bytes = MakeStoreBytes(path);
            bytes.resize(std::size_t(double(bytes.size()) * fraction));
            WriteBytes(path, bytes);
            return bytes;
        };
    };
    auto fixed = [](std::string bytes) {
        return [bytes](const fs::path& path) {
            WriteBytes(path, bytes);
            return bytes;
        };
    };
    // The cases run from bytes that are no database at all to files SQLite itself accepts but
    // whose table or version is not the store's. The length 16 in the header case includes the
    // closing zero byte of SQLite's signature, and with 4080 random bytes the file is 4096 long.
    const Case cases[] = {
        {"random bytes", fixed(RandomBytes(8192, 1))},
        {"text file", fixed("MapPlayer=3\nCoinPlayer=10\n")},
        {"sqlite header then garbage",
         fixed(std::string("SQLite format 3\0", 16) + RandomBytes(4080, 2))},
        {"truncated to a half", truncatedTo(0.5)},
        {"truncated to a tenth", truncatedTo(0.1)},
        {"truncated inside the header",
         [](const fs::path& path) {
             // The SQLite header is 100 bytes long, so 60 bytes end inside it.
             std::string bytes = MakeStoreBytes(path).substr(0, 60);
             WriteBytes(path, bytes);
             return bytes;
         }},
        {"pages overwritten",
         [](const fs::path& path) {
             std::string bytes = MakeStoreBytes(path);
             // Noise replaces the middle third and the length stays the same: in a file of 90000
             // bytes, bytes 30000 to 59999 change. The header at the front stays whole, so the
             // damage lies deeper in the file.
             std::string noise = RandomBytes(bytes.size() / 3, 3);
             bytes.replace(bytes.size() / 3, noise.size(), noise);
             WriteBytes(path, bytes);
             return bytes;
         }},
        {"a table with other columns",
         [](const fs::path& path) {
             std::string bytes = MakeStoreBytes(path);
             // Same length, so the file stays a valid database whose table is not ours.
             std::size_t at = bytes.find("type INTEGER");
             EXPECT_NE(at, std::string::npos);
             // find gives npos when the text is absent, and replace would then throw; the guard
             // lets the test report the failed EXPECT instead. "type" and "kind" are both four
             // letters.
             if (at != std::string::npos) bytes.replace(at, 4, "kind");
             WriteBytes(path, bytes);
             return bytes;
         }},
        {"another schema version",
         [](const fs::path& path) {
             { auto store = OpenOrFail(path); }
             std::string bytes = ReadBytes(path);
             // user_version lives at offset 60 (big-endian); 7 is not ours.
             bytes[63] = 7;
             WriteBytes(path, bytes);
             return bytes;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory per case keeps the copies of earlier cases out of AsideFiles, which must
        // find exactly one.
        TempDir caseDir;
        fs::path path = caseDir / "store.db";
        std::string original = c.make(path);

        // Starts after make has run, because some cases open a store to build their file; only the
        // opens below are counted.
        LogCapture log;
        auto store = OpenOrFail(path);
        ASSERT_NE(store, nullptr);
        // Fatal, because the next check reads lines.front(), which needs at least one line.
        ASSERT_EQ(log.Count(LogLevel::Warn), 1u);
        EXPECT_NE(log.lines.front().second.find("moved it aside"), std::string::npos)
            << log.lines.front().second;

        std::vector<fs::path> aside = AsideFiles(caseDir.Path());
        ASSERT_EQ(aside.size(), 1u);
        // Compared as a bool: a byte dump of a damaged file helps nobody.
        EXPECT_TRUE(ReadBytes(aside.front()) == original) << "the moved file must keep its bytes";

        // The fresh store works, keeps its data and is not itself taken for damaged.
        EXPECT_EQ(store->GetString("key1", "absent"), "absent");
        store->SetInt("MapPlayer", 4);
        // Must close before the reopen. Assigning the new store directly would run OpenOrFail
        // while the old one still holds the file, and a second open of a store in use fails.
        store.reset();
        store = OpenOrFail(path);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetInt("MapPlayer", 0), 4);
        // The capture covers both opens, so the count stays at 1 only if the reopen gave no
        // warning of its own.
        EXPECT_EQ(log.Count(LogLevel::Warn), 1u);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    }
}

TEST_F(SqliteStoreTest, SidecarsMoveWithTheDamagedFile) {
    WriteBytes(StorePath(), RandomBytes(4096, 4));
    // Plain text is enough here, since what counts is that files with these names lie beside the
    // main file.
    WriteBytes(dir / "store.db-wal", "old wal");
    WriteBytes(dir / "store.db-shm", "old shm");
    LogCapture log;
    auto store = OpenOrFail(StorePath());
    ASSERT_NE(store, nullptr);
    std::vector<fs::path> aside = AsideFiles(dir.Path());
    ASSERT_EQ(aside.size(), 1u);
    // SQLite finds a WAL by its name, so one left behind would lie exactly where it looks for the
    // fresh store's own log.
    EXPECT_TRUE(ReadBytes(Sidecar(aside.front(), "-wal")) == "old wal");
    // The -shm is only an index SQLite rebuilds from the WAL, so its bytes may change; it must
    // still leave with the others rather than sit beside the fresh store.
    EXPECT_TRUE(fs::exists(Sidecar(aside.front(), "-shm")));
    store->SetInt("k", 1);
    EXPECT_EQ(store->GetInt("k", 0), 1);
}

TEST_F(SqliteStoreTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    // Two damaged files within the same second must land under two names.
    const std::string first = RandomBytes(4096, 5);
    const std::string second = RandomBytes(4096, 6);
    LogCapture log;
    WriteBytes(StorePath(), first);
    // The store is a temporary that is destroyed within this statement, so the file is closed
    // before the second set of bytes is written over it.
    ASSERT_NE(OpenOrFail(StorePath()), nullptr);
    WriteBytes(StorePath(), second);
    fs::remove(dir / "store.db-wal");  // the fresh store's WAL would not match the new bytes
    // fs::remove returns false, without throwing, for a file that is already gone, as the sidecars
    // can be after a clean close.
    fs::remove(dir / "store.db-shm");
    ASSERT_NE(OpenOrFail(StorePath()), nullptr);

    std::vector<std::string> contents;
    for (const fs::path& path : AsideFiles(dir.Path())) contents.push_back(ReadBytes(path));
    ASSERT_EQ(contents.size(), 2u);
    // Either order passes: the copies are sorted by name, and the test does not depend on which
    // name each one got.
    EXPECT_TRUE((contents[0] == first && contents[1] == second) ||
                (contents[0] == second && contents[1] == first));
}

TEST_F(SqliteStoreTest, UnusablePlacesAreErrorsThatTouchNothing) {
    LogCapture log;
    auto missingDir = SqliteStore::Open(dir / "no" / "such" / "dir" / "store.db");
    ASSERT_FALSE(missingDir.ok());
    EXPECT_NE(missingDir.error().find("store.db"), std::string::npos) << missingDir.error();
    // Not even the first missing directory may be created on the way to the error.
    EXPECT_FALSE(fs::exists(dir / "no"));

    fs::create_directory(StorePath());  // a directory where the file should be
    // A file inside shows whether the directory was replaced or emptied, which is_directory alone
    // would miss.
    WriteBytes(StorePath() / "keep", "mine");
    auto isDir = SqliteStore::Open(StorePath());
    ASSERT_FALSE(isDir.ok());
    EXPECT_TRUE(fs::is_directory(StorePath()));
    EXPECT_EQ(ReadBytes(StorePath() / "keep"), "mine");
    EXPECT_TRUE(AsideFiles(dir.Path()).empty());
}

TEST_F(SqliteStoreTest, ASecondOpenOfAStoreInUseFailsAndLeavesItAlone) {
    auto first = OpenOrFail(StorePath());
    ASSERT_NE(first, nullptr);
    first->SetInt("CoinPlayer", 12);
    LogCapture log;
    auto second = SqliteStore::Open(StorePath());
    ASSERT_FALSE(second.ok());
    // The error must name the lock: a store in use is not a damaged one, and moving it aside would
    // take the file away from the store that has it open.
    EXPECT_NE(second.error().find("locked"), std::string::npos) << second.error();
    EXPECT_TRUE(AsideFiles(dir.Path()).empty());
    // The first store must still accept writes after the failed open.
    first->SetInt("CoinPlayer", 13);
    EXPECT_EQ(first->GetInt("CoinPlayer", 0), 13);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(SqliteStoreTest, AnEmptyFileIsAFreshStore) {
    // SQLite treats a file of zero bytes as a new, empty database, so this is not damage.
    WriteBytes(StorePath(), "");
    LogCapture log;
    auto store = OpenOrFail(StorePath());
    ASSERT_NE(store, nullptr);
    // No line at any level, which is stricter than counting warnings.
    EXPECT_TRUE(log.lines.empty());
    store->SetInt("k", 9);
    EXPECT_EQ(store->GetInt("k", 0), 9);
}

}  // namespace
}  // namespace hs
