/*
 * Converts between wall-clock time points and local date-time text with the C library's calendar
 * functions. The text holds whole seconds, so a fraction of a second does not survive a round
 * trip.
 */
#include "engine/core/local_clock.h"

#include <cstdio>
#include <ctime>

namespace hs {
namespace {

constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2200;

}  // namespace

std::string FormatLocalDateTime(WallTime t) {
    std::time_t raw = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&raw, &local);
    char buf[64];
    // tm counts years from 1900 and months from 0, hence the offsets; parsing takes them off
    // again.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

std::optional<WallTime> ParseLocalDateTime(const std::string& text) {
    int y, mo, d, h, mi, s;
    char tail;
    // The extra %c catches trailing text: a clean match fills six fields, while "2026-12-23
    // 08:30:05x" fills seven and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) !=
        6)
        return std::nullopt;
    // Years a system_clock time point and the difference of two of them can hold (nanoseconds
    // in 64 bits reach 292 years either way).
    if (y < kFirstYear || y > kLastYear) return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
        s > 60)
        return std::nullopt;
    std::tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = s;
    // A negative value makes mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    std::time_t raw = std::mktime(&local);
    if (raw == std::time_t(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(raw);
}

double SecondsBetween(WallTime a, WallTime b) {
    // Fractions of a second are kept; from 10:00:00 to 09:59:30 gives -30.
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace hs
