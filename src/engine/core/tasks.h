#pragma once
// The one seam for work that runs beside the game (glyph baking, sound building, scene
// preparation, screenshot writing, the analytics check). Where the platform has threads it runs
// on one; where it has none (the single-threaded browser build) it runs inline, so it is done by
// the time the call returns and every caller's wait or poll finds it ready.
#include <future>
#include <thread>
#include <type_traits>
#include <utility>

namespace hs {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

/// Runs `work` on a thread of its own (or inline without threads); the future holds its result.
template <class Work>
auto RunAsync(Work&& work) -> std::future<std::invoke_result_t<std::decay_t<Work>>> {
    if constexpr (kThreadsAvailable) {
        return std::async(std::launch::async, std::forward<Work>(work));
    } else {
        std::packaged_task<std::invoke_result_t<std::decay_t<Work>>()> task(
            std::forward<Work>(work));
        auto done = task.get_future();
        task();
        return done;
    }
}

/// Starts `work` on a thread the caller joins; without threads it runs now and the returned
/// thread is not joinable.
template <class Work>
std::thread StartWorker(Work&& work) {
    if constexpr (kThreadsAvailable) {
        return std::thread(std::forward<Work>(work));
    } else {
        std::forward<Work>(work)();
        return {};
    }
}

}  // namespace hs
