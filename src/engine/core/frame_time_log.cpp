/*
 * Sorts frame times into fixed-width bins, one histogram per screen plus one for all screens
 * together, and turns them into means, percentiles and JSON. Each accepted sample is added twice,
 * to its screen's histogram and to all_, so the total needs no merging later. Frame times and UI
 * coverage have separate counters, so a screen may have either without the other.
 */
#include "engine/core/frame_time_log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace hs {

void FrameTimeLog::Histogram::Add(double ms) {
    // The bin is the time divided by 0.05 ms, rounded down: 0.12 ms gives 2.4 and lands in bin 2,
    // which covers 0.10 to 0.15 ms.
    int bin = std::min(kBins - 1, int(ms / kBinMs));
    ++bins[size_t(bin)];
    ++frames;
    sumMs += ms;
    maxMs = std::max(maxMs, ms);
    if (ms > 1000.0 / 60.0) ++overBudget;
}

void FrameTimeLog::Histogram::AddCover(double cover) {
    ++coverFrames;
    coverSum += cover;
    coverMax = std::max(coverMax, cover);
}

FrameTimeLog::Summary FrameTimeLog::Histogram::Summarise(std::string screen) const {
    Summary s{.screen = std::move(screen), .frames = frames, .overBudget = overBudget};
    // Done before the return for zero frames, so a screen with coverage alone still reports it.
    // Without coverage the -1 defaults stay, and ToJson leaves both keys out.
    if (coverFrames > 0) {
        s.uiCoverMean = coverSum / double(coverFrames);
        s.uiCoverMax = coverMax;
    }
    if (frames == 0) return s;
    s.meanMs = sumMs / double(frames);
    s.maxMs = maxMs;
    // The upper edge of the bin that holds the q-th frame: never below the true percentile.
    auto percentile = [&](double q) {
        // For three frames of 0.12, 0.12 and 1.0 ms, the median has rank ceil(1.5) = 2; bin 2
        // reaches that count, so the answer is its upper edge, 0.15 ms.
        int64_t rank = std::max<int64_t>(1, int64_t(std::ceil(q * double(frames))));
        int64_t seen = 0;
        for (int i = 0; i < kBins; ++i) {
            seen += bins[size_t(i)];
            // The last bin has no upper edge, so the largest time stands in; elsewhere the cap
            // stops a percentile from exceeding the maximum.
            if (seen >= rank) return i == kBins - 1 ? maxMs : std::min(maxMs, (i + 1) * kBinMs);
        }
        return maxMs;
    };
    s.p50Ms = percentile(0.50);
    s.p95Ms = percentile(0.95);
    s.p99Ms = percentile(0.99);
    return s;
}

FrameTimeLog::Histogram& FrameTimeLog::Screen(std::string_view screen) {
    auto it = screens_.find(screen);
    if (it == screens_.end()) {
        // Names go into JSON as they are; keep them to plain characters.
        std::string name(screen);
        for (char& c : name)
            if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
        // A name that had characters replaced misses the lookup above each time, but emplace then
        // returns the entry already stored under the cleaned name.
        it = screens_.emplace(std::move(name), Histogram{}).first;
    }
    return it->second;
}

void FrameTimeLog::Add(std::string_view screen, double seconds) {
    // Written as a negated comparison so that NaN, which fails every comparison, is dropped too.
    if (!(seconds >= 0.0) || !std::isfinite(seconds)) return;
    double ms = seconds * 1000.0;
    Screen(screen).Add(ms);
    all_.Add(ms);
}

void FrameTimeLog::AddUiCoverage(std::string_view screen, double cover) {
    if (!(cover >= 0.0) || !std::isfinite(cover)) return;
    Screen(screen).AddCover(cover);
    all_.AddCover(cover);
}

std::vector<FrameTimeLog::Summary> FrameTimeLog::Summaries() const {
    std::vector<Summary> out;
    for (const auto& [name, histogram] : screens_) out.push_back(histogram.Summarise(name));
    out.push_back(all_.Summarise("all"));
    return out;
}

std::string FrameTimeLog::ToJson(double wallSeconds) const {
    // A wall time of zero or less reports 0 fps instead of dividing by it.
    double fps = wallSeconds > 0.0 ? double(all_.frames) / wallSeconds : 0.0;
    std::string json = fmt::format("{{\"wall_seconds\": {:.3f}, \"fps\": {:.2f}, \"screens\": [",
                                   wallSeconds, fps);
    bool first = true;
    for (const Summary& s : Summaries()) {
        json += fmt::format(
            "{}\n  {{\"screen\": \"{}\", \"frames\": {}, \"mean_ms\": {:.3f}, \"p50_ms\": {:.3f}, "
            "\"p95_ms\": {:.3f}, \"p99_ms\": {:.3f}, \"max_ms\": {:.3f}, \"over_budget\": {}{}}}",
            first ? "" : ",", s.screen, s.frames, s.meanMs, s.p50Ms, s.p95Ms, s.p99Ms, s.maxMs,
            s.overBudget,
            s.uiCoverMax < 0.0
                ? std::string()
                : fmt::format(", \"ui_cover_mean\": {:.3f}, \"ui_cover_max\": {:.3f}",
                              s.uiCoverMean, s.uiCoverMax));
        first = false;
    }
    return json + "\n]}\n";
}

}  // namespace hs
