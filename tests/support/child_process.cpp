/*
 * Finds programs on PATH and starts them with posix_spawn, either to run one to its end and
 * collect its output or to keep an X server alive as long as its VirtualDisplay. Both read from
 * the child through a pipe, and the parent closes its own write end right after the spawn, since a
 * read would otherwise never see end of file. RunProgram waits for its child before it returns,
 * while VirtualDisplay leaves that to its destructor.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace hs::test {

namespace fs = std::filesystem;

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

namespace {

// The result points into args, which must outlive it and stay unchanged. The closing null marks
// the end of the list for posix_spawn.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (std::string& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

bool VirtualDisplay::Start(const std::string& xvfb) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    // The child inherits the pipe's write end under the same number, so that number can be passed
    // as text.
    std::vector<std::string> args = {xvfb,        "-displayfd", std::to_string(fds[1]),
                                     "-screen",   "0",          "1280x720x24",
                                     "-nolisten", "tcp"};
    auto argv = Argv(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Waits in steps of 200 ms, so the deadline is checked even while the server stays silent.
    while (std::chrono::steady_clock::now() < deadline && ::poll(&p, 1, 200) >= 0) {
        char c = 0;
        if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
        // Reads up to the newline, so "99\n" gives ":99". End of file also stops the loop and
        // leaves number empty if the server quit without reporting.
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    display_ = number.empty() ? "" : ":" + number;
    return !display_.empty();
}
VirtualDisplay::~VirtualDisplay() {
    // kill with -1 would signal every process the user may signal, so an unstarted display must
    // skip this.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

int RunProgram(std::vector<std::string> args, const std::map<std::string, std::string>& env,
               std::string& out, const std::string& stdinFile) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        // Drops inherited entries that env replaces, so each overridden name appears once.
        if (!env.count(entry.substr(0, entry.find('=')))) envStrings.push_back(entry);
    }
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    auto argv = Argv(args);
    auto envp = Argv(envStrings);
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Without a file, the child reads end of file at once instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(
        &actions, 0, stdinFile.empty() ? "/dev/null" : stdinFile.c_str(), O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return -1;
    }
    char buf[512];
    // Must come before waitpid: a child that fills the pipe blocks until someone reads and would
    // never exit. The output is added to whatever out already holds.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace hs::test
