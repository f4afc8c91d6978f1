#pragma once
// The local wall clock and its text form ("2026-12-23 08:30:05", local time), behind an
// interface so tests can set the time.
#include <chrono>
#include <optional>
#include <string>

namespace hs {

/// A point in wall-clock time.
using WallTime = std::chrono::system_clock::time_point;

/// Source of the current local time.
class LocalClock {
public:
    virtual ~LocalClock() = default;
    virtual WallTime Now() const = 0;
};

/// The machine's clock.
class SystemLocalClock final : public LocalClock {
public:
    WallTime Now() const override { return std::chrono::system_clock::now(); }
};

/// A clock tests move by hand.
class ManualLocalClock final : public LocalClock {
public:
    explicit ManualLocalClock(WallTime start) : now_(start) {}
    WallTime Now() const override { return now_; }
    void Set(WallTime t) { now_ = t; }
    void Advance(double seconds) {
        now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(seconds));
    }

private:
    WallTime now_;
};

/// Local date-time text, "YYYY-MM-DD HH:MM:SS".
std::string FormatLocalDateTime(WallTime t);
/// Parses FormatLocalDateTime's text as local time; nullopt when it is not such a text or its
/// year lies outside 1970..2200.
std::optional<WallTime> ParseLocalDateTime(const std::string& text);
/// Seconds from a to b (negative when b is earlier).
double SecondsBetween(WallTime a, WallTime b);

}  // namespace hs
