#pragma once
// Work per frame, kept per screen (home, HUD, a win card...): how long each frame took from the
// end of the frame limiter's wait to the picture being handed over, so idle waiting is not counted.
// A histogram of 0.05 ms bins keeps the memory flat however long the game runs.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hs {

/// Percentiles of frame work per screen.
class FrameTimeLog {
public:
    /// One screen's figures, in milliseconds.
    struct Summary {
        std::string screen;
        int64_t frames = 0;
        double meanMs = 0.0, p50Ms = 0.0, p95Ms = 0.0, p99Ms = 0.0, maxMs = 0.0;
        int64_t overBudget = 0;  ///< frames over 1/60 s of work
        /// Pixels the UI painted over the screen's, mean and most in a frame (-1: not counted).
        double uiCoverMean = -1.0, uiCoverMax = -1.0;
    };

    /// Counts one frame of `seconds` of work on `screen`; negative or non-finite times are dropped.
    void Add(std::string_view screen, double seconds);
    /// Counts the UI's coverage of one frame on `screen` (pixels painted / screen pixels).
    void AddUiCoverage(std::string_view screen, double cover);
    /// Every screen, then "all", in name order.
    std::vector<Summary> Summaries() const;
    /// The summaries as one JSON object {"fps": ..., "screens": [...]}, for scripts to read;
    /// fps is the frames counted over wallSeconds, the time they were counted in.
    std::string ToJson(double wallSeconds) const;
    /// Frames counted so far.
    int64_t Frames() const { return all_.frames; }

private:
    static constexpr double kBinMs = 0.05;
    static constexpr int kBins = 4000;  // up to 200 ms; slower frames land in the last bin
    struct Histogram {
        std::array<uint32_t, kBins> bins{};
        int64_t frames = 0, overBudget = 0;
        double sumMs = 0.0, maxMs = 0.0;
        int64_t coverFrames = 0;
        double coverSum = 0.0, coverMax = 0.0;
        void Add(double ms);
        void AddCover(double cover);
        Summary Summarise(std::string screen) const;
    };
    Histogram& Screen(std::string_view screen);
    std::map<std::string, Histogram, std::less<>> screens_;
    Histogram all_;
};

}  // namespace hs
