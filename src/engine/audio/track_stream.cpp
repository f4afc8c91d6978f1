/*
 * Feeds long clips to the mixer through one ring per play. Start makes the ring and, where threads
 * exist, a worker that fills it piece by piece until it is far enough ahead, then sleeps until
 * Want moves the mark on. Letting go of the play stops the ring; a later Start or the destructor
 * joins the worker.
 */
#include "engine/audio/track_stream.h"

#include <algorithm>
#include <cmath>

#include "engine/core/tasks.h"

namespace hs {

int16_t ToKept(float sample) {
    // Clamping first keeps the product within 16 bits: 1.5 becomes 32767, and -1 becomes -32767.
    return static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

TrackRing::TrackRing() : ring_(kCapacity) {}

void TrackRing::Want(uint64_t frame) {
    // The mark only moves forward, so a copy reading older frames cannot pull it back.
    reached_ = std::max(reached_, frame);
    if (inline_) {
        std::vector<float> piece(kPiece);
        while (written_ < reached_) {
            inline_->Read(piece);
            Put(piece);
        }
        return;
    }
    changed_.notify_all();
}

void TrackRing::WaitFor(uint64_t from, uint64_t to, std::unique_lock<std::mutex>& lock) {
    Want(to);
    changed_.wait(lock, [&] { return Holds(from, to) || stop_; });
}

void TrackRing::Put(std::span<const float> piece) {
    for (size_t k = 0; k < piece.size(); ++k) ring_[(written_ + k) % kCapacity] = ToKept(piece[k]);
    written_ += piece.size();
}

void TrackRing::Fill(SampleSource& source) {
    std::vector<float> piece(kPiece);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Before anything is read, room lasts until 12 pieces (49152 frames) are written; the
            // other 16384 slots are left for frames behind the reader.
            changed_.wait(lock, [&] { return stop_ || Room(); });
            if (stop_) break;
        }
        source.Read(piece);  // the making takes the time: not under the lock
        std::lock_guard lock(mutex_);
        Put(piece);
        changed_.notify_all();
    }
    finished_ = true;
}

void TrackRing::FillInline(std::unique_ptr<SampleSource> source) {
    std::lock_guard lock(mutex_);
    inline_ = std::move(source);
}

void TrackRing::Stop() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    changed_.notify_all();
}

StreamedSamples::StreamedSamples(Open open, size_t frames)
    : open_(std::move(open)), frames_(frames) {}

StreamedSamples::~StreamedSamples() {
    for (Worker& worker : workers_) {
        // The stop must come before the join, or a sleeping worker would never return. Workers
        // call open_ through this object, so they have to end before its members go.
        worker.ring->Stop();
        worker.thread.join();
    }
}

std::shared_ptr<TrackPlay> StreamedSamples::Start() {
    auto ring = std::make_shared<TrackRing>();
    if constexpr (!kThreadsAvailable) {
        ring->FillInline(open_());
        return std::make_shared<TrackPlay>(ring);
    }
    std::lock_guard lock(mutex_);
    // workers of plays let go of have returned: joining them does not wait
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->ring->Finished()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    // the worker keeps its priority: the mixer needs each piece in time
    workers_.push_back({ring, std::thread([ring, this] {
                            const std::unique_ptr<SampleSource> source = open_();
                            ring->Fill(*source);
                        })});
    return std::make_shared<TrackPlay>(ring);
}

std::vector<int16_t> StreamedSamples::All() const {
    const std::unique_ptr<SampleSource> source = open_();
    std::vector<int16_t> all(frames_);
    std::vector<float> piece(TrackRing::kPiece);
    for (size_t from = 0; from < frames_; from += piece.size()) {
        // The last piece is cut short: 10000 frames are read as 4096, 4096 and 1808.
        const size_t count = std::min(piece.size(), frames_ - from);
        source->Read(std::span<float>(piece).first(count));
        for (size_t k = 0; k < count; ++k) all[from + k] = ToKept(piece[k]);
    }
    return all;
}

}  // namespace hs
