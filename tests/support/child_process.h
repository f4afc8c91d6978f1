#pragma once
// Child processes for tests: a program run with extra environment entries and its output
// collected, and a virtual X server for tests of the real window.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace hs::test {

/// The full path of a program found on PATH, or "".
std::string FindOnPath(const std::string& name);

/// Runs a program (args[0] is its path) with extra environment entries and, when given, a file
/// as its standard input; returns its exit code (-1 when it could not run or was killed) and
/// its standard output.
int RunProgram(std::vector<std::string> args, const std::map<std::string, std::string>& env,
               std::string& out, const std::string& stdinFile = "");

/// A virtual X server on a display number it picks itself (-displayfd), so parallel runs on
/// one machine never collide.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    /// Starts the server; false when it did not report a display within 15 s.
    bool Start(const std::string& xvfb);
    ~VirtualDisplay();
    /// ":N", for DISPLAY.
    const std::string& Name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace hs::test
