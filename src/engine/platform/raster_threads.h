#pragma once
// A CPU rasteriser's worker threads, each held to a core of its own. Mesa's llvmpipe splits every
// frame between its threads; on two cores Linux was seen leaving both on one core for whole
// frames while the other idled, which doubled those frames.
#include <optional>
#include <string_view>
#include <vector>

namespace hs {

/// The worker number in the name llvmpipe gives a raster thread ("llvmpipe-3" -> 3); none for
/// any other name.
std::optional<int> RasterThreadIndex(std::string_view threadName);

/// The core for each of `threads` raster threads, in order, from the cores the process may run
/// on: one core a thread, or none at all (empty) when there are fewer cores than threads.
std::vector<int> PlanRasterCores(int threads, const std::vector<int>& allowedCores);

/// Holds each of this process's raster threads to its own core (Linux); returns how many were
/// placed: 0 when none are found or there are fewer cores than threads.
int SpreadRasterThreads();

}  // namespace hs
