/*
 * Finds the rasteriser's worker threads by name and holds each to its own core.
 * SpreadRasterThreads gathers the allowed cores and the workers, RasterThreadIndex picks the
 * workers out, and PlanRasterCores pairs them with cores. Outside Linux it places nothing.
 */
#include "engine/platform/raster_threads.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#include <sys/types.h>
#endif

namespace hs {

std::optional<int> RasterThreadIndex(std::string_view threadName) {
    constexpr std::string_view kPrefix = "llvmpipe-";
    if (!threadName.starts_with(kPrefix) || threadName.size() == kPrefix.size()) return {};
    std::string_view digits = threadName.substr(kPrefix.size());
    int index = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The number must fill the rest of the name: "llvmpipe-3x", a negative number and one too
    // large for an int are all turned down.
    if (error != std::errc{} || end != digits.data() + digits.size() || index < 0) return {};
    return index;
}

std::vector<int> PlanRasterCores(int threads, const std::vector<int>& allowedCores) {
    // Two threads held to one core would take turns on it: then the scheduler does better.
    if (threads <= 0 || size_t(threads) > allowedCores.size()) return {};
    // Takes the first cores as listed: 2 threads on cores 0, 2 and 5 get 0 and 2.
    return {allowedCores.begin(), allowedCores.begin() + threads};
}

int SpreadRasterThreads() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return 0;
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cores.push_back(c);
    // (worker number, thread id), in worker order
    std::vector<std::pair<int, pid_t>> workers;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // A thread can end between being listed and being read; it is then skipped.
        if (!std::getline(comm, name)) continue;
        auto index = RasterThreadIndex(name);
        pid_t tid = 0;
        const std::string id = task.path().filename().string();
        if (index && std::from_chars(id.data(), id.data() + id.size(), tid).ec == std::errc{})
            workers.emplace_back(*index, tid);
    }
    // Sorted by worker number, so that entry i of the plan belongs to worker i. The plan is either
    // as long as workers or empty, which keeps the index below in range.
    std::sort(workers.begin(), workers.end());
    const std::vector<int> plan = PlanRasterCores(int(workers.size()), cores);
    int placed = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(plan[i], &one);
        if (sched_setaffinity(workers[i].second, sizeof(one), &one) == 0) ++placed;
    }
    return placed;
#else
    return 0;
#endif
}

}  // namespace hs
