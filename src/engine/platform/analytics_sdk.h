#pragma once
// The seam between the game and an analytics SDK, and the local one the game ships with: every
// event goes as one JSON line to a sink (analytics.jsonl in the data dir, or memory in tests).
//
// Threads: the dependency check completes on a worker thread and its callback runs there; the
// SDK itself is safe to call from that thread and from the main thread at once.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace hs {

/// Outcome of the dependency check; zero means available.
enum class DependencyStatus : int {
    Available = 0,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableOther,
};

/// The status's name, for log lines.
const char* DependencyStatusName(DependencyStatus status);

/// One named event parameter with a string or double value.
struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double> value;
};

/// An analytics SDK as the game uses it.
class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    /// Checks (and repairs what it can of) the SDK's dependencies; done runs when finished,
    /// possibly on another thread.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
    /// Turns collection on or off.
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    /// Logs an event without parameters.
    virtual void LogEvent(const std::string& name) = 0;
    /// Logs an event with its parameters in order.
    virtual void LogEvent(const std::string& name,
                          const std::vector<AnalyticsParameter>& parameters) = 0;
};

/// Where the local SDK writes its lines.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    /// Whether lines can be written now (the dependency check).
    virtual DependencyStatus Check() = 0;
    /// Appends one line (without its newline); false when it could not be written.
    virtual bool Append(const std::string& line) = 0;
};

/// Appends lines to a file, creating it when missing.
class FileAnalyticsSink final : public AnalyticsSink {
public:
    explicit FileAnalyticsSink(std::filesystem::path file) : file_(std::move(file)) {}
    DependencyStatus Check() override;
    bool Append(const std::string& line) override;
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

/// Keeps the newest lines in memory (headless runs and tests). A headless game runs for as long
/// as it is fed, so only the last kKeptLines stay.
class MemoryAnalyticsSink final : public AnalyticsSink {
public:
    static constexpr size_t kKeptLines = 500;
    DependencyStatus Check() override { return DependencyStatus::Available; }
    bool Append(const std::string& line) override;
    /// The kept lines, oldest first.
    std::vector<std::string> Lines() const;
    /// Lines dropped to keep the newest.
    size_t Dropped() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
    size_t dropped_ = 0;
};

/// One event as a JSON line: {"event": name, "params": {name: value, ...}} in parameter order.
std::string AnalyticsEventLine(const std::string& name,
                               const std::vector<AnalyticsParameter>& parameters);

/// The local analytics SDK. Collection starts off; events logged before it is enabled are held
/// (up to kMaxHeld) and written when it is, so nothing sent at start-up is lost. Events logged
/// after it was turned off are dropped, as the player asked.
class LocalAnalytics final : public AnalyticsSdk {
public:
    /// Held events beyond this are dropped (a run that never enables collection).
    static constexpr size_t kMaxHeld = 1000;

    explicit LocalAnalytics(std::unique_ptr<AnalyticsSink> sink);
    /// Waits for a dependency check still running.
    ~LocalAnalytics() override;
    LocalAnalytics(const LocalAnalytics&) = delete;
    LocalAnalytics& operator=(const LocalAnalytics&) = delete;

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    void SetAnalyticsCollectionEnabled(bool enabled) override;
    void LogEvent(const std::string& name) override { LogEvent(name, {}); }
    void LogEvent(const std::string& name,
                  const std::vector<AnalyticsParameter>& parameters) override;

    /// Blocks until a running dependency check and its callback have finished.
    void WaitForDependencyCheck();
    bool CollectionEnabled() const;
    AnalyticsSink& Sink() { return *sink_; }

private:
    void Write(const std::string& line);  // with mutex_ held

    mutable std::mutex mutex_;
    std::unique_ptr<AnalyticsSink> sink_;
    bool enabled_ = false;
    bool explicitlyDisabled_ = false;
    bool writeFailed_ = false;
    std::vector<std::string> held_;
    std::thread worker_;
};

}  // namespace hs
