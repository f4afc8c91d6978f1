#pragma once
// Recoverable misuse is reported once per distinct message, so a bad call in a frame loop does
// not flood the log.

#include <cstdio>
#include <set>
#include <string>

namespace hs::detail {

inline void LogOnce(const std::string& message) {
    static std::set<std::string> seen;
    if (seen.insert(message).second) std::fprintf(stderr, "render: %s\n", message.c_str());
}

}  // namespace hs::detail
