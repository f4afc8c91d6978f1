#pragma once
// Long music made as it plays: a worker makes each play's samples a piece at a time into a ring
// the mixer reads from, a second or so ahead, so that a track is never held whole (a minute of
// music is 6-7 MB as 16-bit values, and making it at once held twice that in floats).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace hs {

/// Makes a clip's samples in order from its start, piece by piece; after the end, the start
/// again.
class SampleSource {
public:
    virtual ~SampleSource() = default;
    /// Writes the next out.size() samples (-1..1).
    virtual void Read(std::span<float> out) = 0;
};

/// One play's samples on their way to the mixer: 16-bit values in a ring, made by a worker up
/// to about a second past the furthest frame read, and kept a while behind it (a paused voice
/// and its fading copy read the same frames). Frames count from the play's start over all laps.
class TrackRing {
public:
    /// Frames the ring holds (1.37 s).
    static constexpr size_t kCapacity = size_t{1} << 16;
    /// Frames kept behind the furthest frame read.
    static constexpr size_t kBehind = size_t{1} << 14;
    /// Frames made at a time.
    static constexpr size_t kPiece = 4096;
    /// The level of one step of a kept value.
    static constexpr float kUnit = 1.0f / 32767.0f;

    TrackRing();
    /// The ring's lock: the mixer holds it while it reads, the worker while it writes a piece.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }
    /// True when frames [from, to) are in the ring (under the lock).
    bool Holds(uint64_t from, uint64_t to) const {
        return to <= written_ && from + kCapacity >= written_;
    }
    /// The value of a frame the ring holds (under the lock).
    int16_t At(uint64_t frame) const { return ring_[frame % kCapacity]; }
    /// Tells the worker that frames up to `frame` are wanted (under the lock).
    void Want(uint64_t frame);
    /// Waits until frames [from, to) are in the ring (offline mixes: tests and tools).
    void WaitFor(uint64_t from, uint64_t to, std::unique_lock<std::mutex>& lock);

    /// The worker's part: makes pieces from `source` as they are wanted, until stopped. Without
    /// threads (the browser build) the source is kept and Want makes the pieces itself.
    void Fill(SampleSource& source);
    /// Keeps `source` for making pieces on the reader's thread.
    void FillInline(std::unique_ptr<SampleSource> source);
    /// Stops the worker.
    void Stop();
    /// True once the worker has returned.
    bool Finished() const { return finished_; }

private:
    bool Room() const { return written_ + kPiece <= reached_ + kCapacity - kBehind; }
    void Put(std::span<const float> piece);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int16_t> ring_;
    uint64_t written_ = 0;
    uint64_t reached_ = 0;
    bool stop_ = false;
    std::atomic<bool> finished_{false};
    std::unique_ptr<SampleSource> inline_;
};

/// One play of a streamed clip: the sound and its copies (a fade, a pause) share it, and the
/// worker stops once the last of them lets go.
class TrackPlay {
public:
    explicit TrackPlay(std::shared_ptr<TrackRing> ring) : ring_(std::move(ring)) {}
    ~TrackPlay() { ring_->Stop(); }
    TrackPlay(const TrackPlay&) = delete;
    TrackPlay& operator=(const TrackPlay&) = delete;
    /// The play's samples.
    TrackRing& Ring() const { return *ring_; }

private:
    std::shared_ptr<TrackRing> ring_;
};

/// A clip whose samples are made as it plays, each play by a worker of its own.
class StreamedSamples {
public:
    /// Makes a source of the clip's samples from its start (called on the play's worker).
    using Open = std::function<std::unique_ptr<SampleSource>()>;
    /// `frames` is the clip's length.
    StreamedSamples(Open open, size_t frames);
    /// Waits for the workers, which stop once their plays are let go of.
    ~StreamedSamples();
    StreamedSamples(const StreamedSamples&) = delete;
    StreamedSamples& operator=(const StreamedSamples&) = delete;

    /// Length in frames.
    size_t Frames() const { return frames_; }
    /// A new play from the clip's start; its worker starts making it at once.
    std::shared_ptr<TrackPlay> Start();
    /// The whole clip as the mixer hears it, made on this thread (tools and checks).
    std::vector<int16_t> All() const;

private:
    struct Worker {
        std::shared_ptr<TrackRing> ring;
        std::thread thread;
    };
    Open open_;
    size_t frames_;
    std::mutex mutex_;
    std::vector<Worker> workers_;
};

/// A sample in -1..1 as a kept 16-bit value.
int16_t ToKept(float sample);

}  // namespace hs
