/*
 * Checks how rasteriser threads are recognised by name and given cores. Name parsing and core
 * planning are checked on literal inputs, with no threads involved. On Linux a third test starts
 * real named threads, spreads them and reads their affinity masks back from the system.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/raster_threads.h"

namespace hs {
namespace {

TEST(RasterThreads, OnlyTheRasterisersWorkerNamesCount) {
    struct Case {
        const char* name;
        std::optional<int> index;
    };
    // The whole rest of the name after the prefix must be a number: "llvmpipe-15" gives 15, while
    // "llvmpipe-1x", "llvmpipe--1" and a bare "llvmpipe-" give no index.
    const Case cases[] = {{"llvmpipe-0", 0},    {"llvmpipe-15", 15}, {"llvmpipe-", {}},
                          {"llvmpipe-cs0", {}}, {"llvmpipe-1x", {}}, {"llvmpipe--1", {}},
                          {"xllvmpipe-1", {}},  {"hopscape", {}},    {"", {}}};
    for (const Case& c : cases) EXPECT_EQ(RasterThreadIndex(c.name), c.index) << c.name;
}

TEST(RasterThreads, EachThreadGetsACoreOfItsOwnOrNoneDo) {
    EXPECT_EQ(PlanRasterCores(2, {0, 1}), (std::vector<int>{0, 1}));
    // Cores are taken by value from the front of the list, so two threads over {3, 5, 9} get 3 and
    // 5.
    EXPECT_EQ(PlanRasterCores(2, {3, 5, 9}), (std::vector<int>{3, 5}));
    EXPECT_TRUE(PlanRasterCores(3, {0, 1}).empty());
    EXPECT_TRUE(PlanRasterCores(0, {0, 1}).empty());
}

#if defined(__linux__)
std::vector<int> CoresOf(pthread_t thread) {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(pthread_getaffinity_np(thread, sizeof(set), &set), 0);
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cores.push_back(c);
    return cores;
}

// Threads named as llvmpipe names its workers (the second started first, so the order comes
// from the names) and one other thread, which keeps the process's cores.
TEST(RasterThreads, WorkersInThisProcessAreHeldToTheirOwnCores) {
    std::mutex m;
    std::condition_variable cv;
    int named = 0;
    bool done = false;
    std::vector<std::thread> threads;
    for (const char* name : {"llvmpipe-1", "llvmpipe-0", "hs-other"})
        threads.emplace_back([&, name] {
            pthread_setname_np(pthread_self(), name);
            // The name is set before the count goes up, so once the count is 3 the spreading finds
            // every name in place.
            std::unique_lock lock(m);
            ++named;
            cv.notify_all();
            cv.wait(lock, [&] { return done; });
        });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return named == 3; });
    }
    const std::vector<int> cores = CoresOf(pthread_self());
    const int placed = SpreadRasterThreads();
    if (cores.size() >= 2) {
        EXPECT_EQ(placed, 2);
        // threads[1] is llvmpipe-0, so the start order and the core order are crossed here.
        EXPECT_EQ(CoresOf(threads[1].native_handle()), std::vector<int>{cores[0]});
        EXPECT_EQ(CoresOf(threads[0].native_handle()), std::vector<int>{cores[1]});
    } else {
        EXPECT_EQ(placed, 0);  // one core: the two would only take turns on it
        EXPECT_EQ(CoresOf(threads[0].native_handle()), cores);
    }
    EXPECT_EQ(CoresOf(threads[2].native_handle()), cores);
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_all();
    for (std::thread& t : threads) t.join();
}
#endif

}  // namespace
}  // namespace hs
