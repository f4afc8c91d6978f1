// Cost of the store calls the game makes on the main thread. The SQLite figures include the WAL
// append of every set (no fsync) and the periodic automatic checkpoint.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

// A store file in a fresh temp dir, removed afterwards.
class TempStore {
public:
    TempStore() {
        std::string pattern = (fs::temp_directory_path() / "hopscape-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
        auto opened = hs::SqliteStore::Open(dir_ / "store.db");
        if (opened.ok()) store_ = std::move(opened).value();
    }
    ~TempStore() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    hs::SqliteStore* get() { return store_.get(); }

private:
    fs::path dir_;
    std::unique_ptr<hs::SqliteStore> store_;
};

// Key names like the game's composed keys.
std::vector<std::string> Keys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back("SkinOpen" + std::to_string(i));
    return keys;
}

void SetIntOn(benchmark::State& state, hs::KeyValueStore& store) {
    const auto keys = Keys(64);
    std::size_t i = 0;
    for (auto _ : state) {
        store.SetInt(keys[i % keys.size()], int(i));
        ++i;
    }
}

void GetIntOn(benchmark::State& state, hs::KeyValueStore& store, bool present) {
    const auto keys = Keys(64);
    if (present) {
        for (std::size_t k = 0; k < keys.size(); ++k) store.SetInt(keys[k], int(k));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetInt(keys[i % keys.size()], 0));
        ++i;
    }
}

void BM_SqliteSetInt(benchmark::State& state) {
    TempStore store;
    if (!store.get()) return state.SkipWithError("cannot open the store");
    SetIntOn(state, *store.get());
}
void BM_SqliteGetInt(benchmark::State& state) {
    TempStore store;
    if (!store.get()) return state.SkipWithError("cannot open the store");
    GetIntOn(state, *store.get(), true);
}
void BM_SqliteGetIntAbsent(benchmark::State& state) {
    TempStore store;
    if (!store.get()) return state.SkipWithError("cannot open the store");
    GetIntOn(state, *store.get(), false);
}
void BM_SqliteSetString(benchmark::State& state) {
    TempStore store;
    if (!store.get()) return state.SkipWithError("cannot open the store");
    std::size_t i = 0;
    for (auto _ : state) {
        store.get()->SetString("LastTime", "05/01/2024 13:37:" + std::to_string(i++ % 60));
    }
}
// Spread of single-set times over a long burst: the median is the usual cost, the maximum is the
// mid-session checkpoint (WAL and database wait for the disk) that the burst runs into.
void BM_SqliteSetIntLatency(benchmark::State& state) {
    TempStore store;
    if (!store.get()) return state.SkipWithError("cannot open the store");
    const auto keys = Keys(64);
    std::vector<double> micros;
    for (auto _ : state) {
        for (int i = 0; i < 20000; ++i) {
            auto start = std::chrono::steady_clock::now();
            store.get()->SetInt(keys[std::size_t(i) % keys.size()], i);
            auto elapsed = std::chrono::steady_clock::now() - start;
            micros.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
}
void BM_MemorySetInt(benchmark::State& state) {
    hs::MemoryStore store;
    SetIntOn(state, store);
}
void BM_MemoryGetInt(benchmark::State& state) {
    hs::MemoryStore store;
    GetIntOn(state, store, true);
}

BENCHMARK(BM_SqliteSetInt);
BENCHMARK(BM_SqliteGetInt);
BENCHMARK(BM_SqliteGetIntAbsent);
BENCHMARK(BM_SqliteSetString);
BENCHMARK(BM_SqliteSetIntLatency)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemorySetInt);
BENCHMARK(BM_MemoryGetInt);

}  // namespace

BENCHMARK_MAIN();
