/*
 * Turns game events into JSON lines and hands them to a sink once collection is on. LogEvent
 * writes, holds or drops a line depending on whether collection is enabled, not yet decided or
 * turned off, and SetAnalyticsCollectionEnabled writes out or clears what was held. The dependency
 * check runs on a worker thread but shares the SDK's mutex, so it and an event write don't use the
 * sink at the same time.
 */
#include "engine/platform/analytics_sdk.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/tasks.h"

namespace hs {

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return "Unknown";
}

// --- sinks ----------------------------------------------------------------------------------

DependencyStatus FileAnalyticsSink::Check() {
    std::error_code ec;
    if (!std::filesystem::is_directory(file_.parent_path(), ec))
        return DependencyStatus::UnavailableMissing;
    // Opening for append creates the file without touching lines already there.
    std::ofstream out(file_, std::ios::app);
    return out ? DependencyStatus::Available : DependencyStatus::UnavailablePermission;
}

bool FileAnalyticsSink::Append(const std::string& line) {
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    out << line << '\n';
    // Flushed before the stream is tested, so a failed write shows in the result instead of being
    // lost when the file closes.
    out.flush();
    return bool(out);
}

bool MemoryAnalyticsSink::Append(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    // Each call adds one line, so removing one is enough: the 501st pushes out the first.
    if (lines_.size() > kKeptLines) {
        lines_.pop_front();
        ++dropped_;
    }
    return true;
}

std::vector<std::string> MemoryAnalyticsSink::Lines() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

size_t MemoryAnalyticsSink::Dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

// ordered_json keeps insertion order. A repeated parameter name keeps its first position but takes
// the last value.
std::string AnalyticsEventLine(const std::string& name,
                               const std::vector<AnalyticsParameter>& parameters) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const AnalyticsParameter& p : parameters) {
        if (const auto* text = std::get_if<std::string>(&p.value))
            params[p.name] = *text;
        else
            params[p.name] = std::get<double>(p.value);
    }
    using namespace std::chrono;
    // Stamped when the line is built, so a held event keeps the time it was logged, not the time
    // it was written.
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    nlohmann::ordered_json line = {{"event", name}, {"params", std::move(params)}, {"timeMs", ms}};
    // Replace invalid UTF-8 rather than throw: an event name is never worth a crash.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// --- LocalAnalytics -------------------------------------------------------------------------

LocalAnalytics::LocalAnalytics(std::unique_ptr<AnalyticsSink> sink) : sink_(std::move(sink)) {}

LocalAnalytics::~LocalAnalytics() {
    // The worker uses the mutex and the sink through this, so it must end before the members are
    // destroyed.
    WaitForDependencyCheck();
}

void LocalAnalytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    WaitForDependencyCheck();
    worker_ = StartWorker([this, done = std::move(done)] {
        DependencyStatus status;
        {
            // The lock covers the check alone. done may call LogEvent or enable collection, which
            // take the same non-recursive mutex and would deadlock if it were still held.
            std::lock_guard lock(mutex_);
            status = sink_->Check();
        }
        if (done) done(status);
    });
}

void LocalAnalytics::WaitForDependencyCheck() {
    // A thread can't join itself, so a call made from inside done returns at once.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void LocalAnalytics::SetAnalyticsCollectionEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    // Separates "turned off" from "not yet decided": enabled_ is false in both, but only the
    // undecided state holds events.
    explicitlyDisabled_ = !enabled;
    if (!enabled) {
        held_.clear();
        return;
    }
    // Written under the lock, so held events reach the sink ahead of any new one.
    for (const std::string& line : held_) Write(line);
    held_.clear();
}

bool LocalAnalytics::CollectionEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void LocalAnalytics::LogEvent(const std::string& name,
                              const std::vector<AnalyticsParameter>& parameters) {
    std::string line = AnalyticsEventLine(name, parameters);
    std::lock_guard lock(mutex_);
    // When the held list is full the newest event is the one dropped, so the start-up events stay.
    if (enabled_)
        Write(line);
    else if (!explicitlyDisabled_ && held_.size() < kMaxHeld)
        held_.push_back(std::move(line));
}

void LocalAnalytics::Write(const std::string& line) {
    if (sink_->Append(line)) return;
    // Warns once for the object's life, though later lines are still tried.
    if (!writeFailed_) LogWarn("analytics: cannot write events; they are dropped");
    writeFailed_ = true;
}

}  // namespace hs
