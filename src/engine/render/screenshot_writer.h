#pragma once
// Screenshots leave the frame as pixels and become PNG files on worker threads: encoding a
// 1280x720 frame takes longer than several frames, and the frame that asked should not wait.
// Outcomes are logged on the caller's thread (the log is not thread-safe).

#include <future>
#include <string>
#include <vector>

#include "engine/render/pixel_image.h"

namespace hs {

/// Writes PNG files in the background.
class ScreenshotWriter {
public:
    ScreenshotWriter() = default;
    /// Waits for every write still in flight.
    ~ScreenshotWriter();
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

    /// Starts writing the image to path.
    void Write(std::string path, PixelImage image);
    /// Logs the writes that have finished, without waiting for the others.
    void Collect();
    /// Waits for every write in flight and logs it; the files are complete afterwards.
    void Finish();
    /// Writes started and not yet collected.
    size_t Pending() const { return writes_.size(); }

private:
    struct Job {
        std::string path;
        std::future<Status> done;
    };
    void Report(Job& job);
    std::vector<Job> writes_;
};

}  // namespace hs
