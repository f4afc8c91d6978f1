// Crash safety of the store file: a writer process is killed with SIGKILL at random moments, over
// and over on the same file; everything it reported as written must be there afterwards, and the
// file must stay healthy. Random but seeded, so a failing run can be repeated.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/store/sqlite_store.h"
#include "support/temp_dir.h"

extern char** environ;

namespace hs {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kSeed = 20240501;
constexpr int kRounds = 240;
constexpr int kMinRunMs = 1;
constexpr int kMaxRunMs = 30;
// Some rounds checkpoint this often, so kills also land inside checkpoints.
constexpr int kFrequentCheckpointFrames = 50;

fs::path ToolPath(const char* name) {
    return fs::read_symlink("/proc/self/exe").parent_path() / name;
}

// A writer process with its stdout on a pipe.
struct Writer {
    pid_t pid = -1;
    int out = -1;
};

Writer Spawn(const fs::path& tool, const fs::path& store, long first, bool frequentCheckpoints) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string toolArg = tool.string(), storeArg = store.string(),
                firstArg = std::to_string(first);
    std::string framesArg = std::to_string(kFrequentCheckpointFrames);
    char* argv[] = {toolArg.data(), storeArg.data(), firstArg.data(),
                    frequentCheckpoints ? framesArg.data() : nullptr, nullptr};
    Writer writer;
    if (posix_spawn(&writer.pid, toolArg.c_str(), &actions, nullptr, argv, environ) != 0) {
        writer.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    writer.out = fds[0];
    return writer;
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{.fd = fd, .events = POLLIN};
    return poll(&p, 1, timeoutMs) == 1;
}

std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(n));
    return text;
}

// Indices of the complete lines; a torn last line would not have been counted by the writer.
std::vector<long> PrintedIndices(const std::string& text) {
    std::vector<long> indices;
    std::size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        indices.push_back(std::stol(text.substr(start, end - start)));
        start = end + 1;
    }
    return indices;
}

std::string StringValue(long i) {
    return "value " + std::to_string(i) + " \xE2\x9C\x93";
}

// Every iteration in [from, to) must be stored in full.
void ExpectIterations(const KeyValueStore& store, long from, long to) {
    for (long i = from; i < to; ++i) {
        std::string index = std::to_string(i);
        ASSERT_EQ(store.GetInt("k" + index, -1), i) << "iteration " << i;
        ASSERT_EQ(store.GetFloat("f" + index, -1.0f), float(i) / 4.0f) << "iteration " << i;
        ASSERT_EQ(store.GetString("s" + index, ""), StringValue(i)) << "iteration " << i;
    }
}

bool AnyAsideFile(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    }
    return false;
}

TEST(StoreCrash, EverySetThatReturnedSurvivesAKill) {
    const fs::path tool = ToolPath("store_writer");
    ASSERT_TRUE(fs::exists(tool)) << tool;
    test::TempDir dir;
    const fs::path path = dir / "store.db";
    std::mt19937 rng(kSeed);
    std::uniform_int_distribution<int> runMs(kMinRunMs, kMaxRunMs);

    long next = 0;      // first iteration of the next round; all before it were printed
    long verified = 0;  // iterations before this one were checked after a reopen
    long roundsWithWrites = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round << ", seed " << kSeed);
        Writer writer = Spawn(tool, path, next, (round / 2) % 2 == 1);
        ASSERT_GT(writer.pid, 0);
        // Odd rounds wait until writing has begun, so kills land among the sets as well as
        // during start-up.
        if (round % 2 == 1) {
            ASSERT_TRUE(WaitReadable(writer.out, 10000)) << "writer wrote nothing";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(runMs(rng)));
        kill(writer.pid, SIGKILL);
        std::string output = ReadToEnd(writer.out);
        close(writer.out);
        int status = 0;
        waitpid(writer.pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "writer ended on its own, status " << status;

        std::vector<long> printed = PrintedIndices(output);
        for (std::size_t k = 0; k < printed.size(); ++k) ASSERT_EQ(printed[k], next + long(k));
        const long lastBefore = next - 1;
        next += long(printed.size());
        if (!printed.empty()) ++roundsWithWrites;

        // Every other round the next writer starts on the WAL the killed one left behind;
        // the others reopen here, which checks and checkpoints the file.
        if (round % 2 == 0 && round != kRounds - 1) continue;
        auto opened = SqliteStore::Open(path);
        ASSERT_TRUE(opened.ok()) << opened.error();
        ASSERT_FALSE(AnyAsideFile(dir.Path())) << "a healthy file was taken for damaged";
        SqliteStore& store = *opened.value();
        ExpectIterations(store, verified, next);
        // "last" is the newest printed iteration, or the one after it if the kill came between
        // its set and the print.
        const long last = store.GetInt("last", -1);
        EXPECT_TRUE(last == next - 1 || last == next)
            << "last " << last << ", printed up to " << next - 1 << " (before: " << lastBefore
            << ")";
        if (round % 20 == 19) {
            Status integrity = store.CheckIntegrity();
            ASSERT_TRUE(integrity.ok()) << integrity.error();
        }
        verified = next;
    }
    auto opened = SqliteStore::Open(path);
    ASSERT_TRUE(opened.ok()) << opened.error();
    ExpectIterations(*opened.value(), 0, next);
    Status integrity = opened.value()->CheckIntegrity();
    EXPECT_TRUE(integrity.ok()) << integrity.error();
    EXPECT_GE(roundsWithWrites, kRounds / 2) << "too few rounds wrote anything to prove much";
    RecordProperty("iterations", int(next));
}

}  // namespace
}  // namespace hs
