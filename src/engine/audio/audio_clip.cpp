#include "engine/audio/audio_clip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "engine/core/tasks.h"

namespace hs {

namespace {

// Gives the whole pages inside [begin, end) back to the system; their contents are never read
// again (the block stays allocated and is freed as usual later).
void ForgetPages([[maybe_unused]] const float* begin, [[maybe_unused]] const float* end) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#endif
}

}  // namespace

DeferredSamples::DeferredSamples(std::function<std::vector<float>()> render, size_t frames,
                                 std::shared_ptr<std::mutex> oneAtATime)
    : render_(std::move(render)), frames_(frames), oneAtATime_(std::move(oneAtATime)) {}

DeferredSamples::~DeferredSamples() {
    Join();
}

void DeferredSamples::Join() {
    if (worker_.joinable()) worker_.join();
}

DeferredSamples::Samples DeferredSamples::Make() const {
    std::unique_lock<std::mutex> turn;
    if (oneAtATime_) turn = std::unique_lock(*oneAtATime_);
    std::vector<float> rendered = render_();
    // The floats are twice the kept values: hand their pages back piece by piece as they are
    // converted, so a track being made never holds both whole.
    std::vector<int16_t> kept;
    kept.reserve(rendered.size());
    constexpr size_t kPiece = size_t{1} << 18;
    for (size_t from = 0; from < rendered.size(); from += kPiece) {
        const size_t to = std::min(rendered.size(), from + kPiece);
        for (size_t i = from; i < to; ++i) kept.push_back(ToKept(rendered[i]));
        ForgetPages(rendered.data() + from, rendered.data() + to);
    }
    return std::make_shared<const std::vector<int16_t>>(std::move(kept));
}

DeferredSamples::Samples DeferredSamples::TryGet() {
    std::lock_guard lock(mutex_);
    if (Samples ready = cached_.lock()) {
        fresh_.reset();
        return ready;
    }
    if (rendering_) return nullptr;
    if constexpr (!kThreadsAvailable) {
        // No thread to render on (the browser build): render now, as Get does.
        Samples samples = Make();
        cached_ = samples;
        return samples;
    }
    // an earlier render has finished: its thread is done, so joining does not wait
    if (worker_.joinable()) worker_.join();
    rendering_ = true;
    worker_ = std::thread([this] {
        // the track is wanted soon, not at the cost of the frames the game is drawing
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
        Samples samples = Make();
        std::lock_guard done(mutex_);
        cached_ = samples;
        fresh_ = std::move(samples);
        rendering_ = false;
    });
    return nullptr;
}

DeferredSamples::Samples DeferredSamples::Get() {
    {
        std::lock_guard lock(mutex_);
        if (Samples ready = cached_.lock()) return ready;
    }
    Join();
    std::lock_guard lock(mutex_);
    if (Samples ready = cached_.lock()) return ready;
    Samples samples = Make();
    cached_ = samples;
    return samples;
}

std::vector<float> AudioClip::AllSamples() const {
    if (!kept.empty()) {
        std::vector<float> out(kept.size());
        for (size_t i = 0; i < out.size(); ++i) out[i] = kept[i] * DeferredSamples::kUnit;
        return out;
    }
    if (streamed) {
        const std::vector<int16_t> kept = streamed->All();
        std::vector<float> out(kept.size());
        for (size_t i = 0; i < out.size(); ++i) out[i] = kept[i] * DeferredSamples::kUnit;
        return out;
    }
    if (!deferred) return samples;
    const DeferredSamples::Samples kept = deferred->Get();
    std::vector<float> out(kept->size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = (*kept)[i] * DeferredSamples::kUnit;
    return out;
}

SampleStats MeasureSamples(const std::vector<float>& samples) {
    SampleStats stats;
    if (samples.empty()) return stats;
    double sum = 0.0;
    double squares = 0.0;
    for (float s : samples) {
        stats.peak = std::max(stats.peak, std::fabs(s));
        sum += s;
        squares += static_cast<double>(s) * s;
    }
    const double n = static_cast<double>(samples.size());
    stats.mean = static_cast<float>(sum / n);
    stats.rms = static_cast<float>(std::sqrt(squares / n));
    return stats;
}

}  // namespace hs
