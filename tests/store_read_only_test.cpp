// A save the game may read but not write (a read-only folder, a full disk): the session plays on
// with what the save holds, says once that progress cannot be saved, and changes nothing on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/app_common.h"
#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"
#include "support/temp_dir.h"

namespace hs {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs check where the data dir cannot be written: as an unprivileged user when the tests run
// as root (whom permissions do not stop), else with the folder and the file made read-only.
// check returns an empty text when all is well, else what went wrong.
std::string WithoutWriteAccess(const fs::path& dir, const std::function<std::string()>& check) {
    if (geteuid() != 0) {
        fs::permissions(dir / "progress.db", fs::perms::owner_read | fs::perms::group_read);
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        std::string problem = check();
        fs::permissions(dir, fs::perms::owner_all);
        return problem;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        std::string problem = setgid(65534) == 0 && setuid(65534) == 0 ? check() : "no setuid";
        (void)!write(pipeFds[1], problem.data(), problem.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string problem;
    char buf[512];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) problem.append(buf, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "the check did not finish";
    return problem;
}

TEST(StoreReadOnly, ASaveThatCannotBeWrittenIsPlayedFromAndLeftAlone) {
    test::TempDir dir;
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    {
        auto store = SqliteStore::Open(dir / "progress.db");
        ASSERT_TRUE(store.ok()) << store.error();
        store.value()->SetInt("CoinPlayer", 777);
        store.value()->SetFloat("ProcessSkin", std::nanf(""));
        store.value()->SetString("LastTime", "2026-03-01 12:00:00");
    }
    const std::string before = Bytes(dir / "progress.db");
    std::string problem = WithoutWriteAccess(dir.Path(), [&]() -> std::string {
        int errors = 0;
        std::string said;
        LogSink previous = SetLogSink([&](LogLevel level, std::string_view text) {
            if (level == LogLevel::Error) ++errors, said = std::string(text);
        });
        auto store = app::OpenProgressStore(dir.Path());
        SetLogSink(std::move(previous));
        if (store->GetInt("CoinPlayer", 0) != 777) return "the saved balance was not read";
        if (!std::isnan(store->GetFloat("ProcessSkin", 0.0f))) return "a NaN was not read";
        if (store->GetString("LastTime", "") != "2026-03-01 12:00:00") return "a text was lost";
        if (errors != 1 || said.find("cannot be saved") == std::string::npos)
            return "expected one line saying progress cannot be saved, got: " + said;
        store->SetInt("CoinPlayer", 800);  // the session plays on in memory
        if (store->GetInt("CoinPlayer", 0) != 800) return "the session cannot change values";
        return "";
    });
    EXPECT_EQ(problem, "");
    EXPECT_EQ(Bytes(dir / "progress.db"), before) << "the save is untouched";
    auto reopened = SqliteStore::Open(dir / "progress.db");
    ASSERT_TRUE(reopened.ok()) << reopened.error();
    EXPECT_EQ(reopened.value()->GetInt("CoinPlayer", 0), 777);
}

TEST(StoreReadOnly, ReadAllOfNoStoreOrNoFileIsAnError) {
    test::TempDir dir;
    EXPECT_FALSE(SqliteStore::ReadAll(dir / "missing.db").ok());
    dir.Write("garbage.db", "this is not a store");
    auto garbage = SqliteStore::ReadAll(dir / "garbage.db");
    ASSERT_FALSE(garbage.ok());
    EXPECT_NE(garbage.error().find("garbage.db"), std::string::npos) << garbage.error();
    EXPECT_EQ(Bytes(dir / "garbage.db"), "this is not a store");
}

}  // namespace
}  // namespace hs
