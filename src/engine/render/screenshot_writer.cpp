/*
 * Runs PNG encodes as background jobs and logs their outcomes: Write starts a job, Collect reports
 * and drops those already done, and Finish, also run on destruction, blocks on the rest in list
 * order.
 */
#include "engine/render/screenshot_writer.h"

#include <chrono>

#include "engine/core/log.h"
#include "engine/core/tasks.h"

namespace hs {

ScreenshotWriter::~ScreenshotWriter() {
    Finish();
}

void ScreenshotWriter::Write(std::string path, PixelImage image) {
    // The task copies path because the next line moves the original into the job for its log
    // message.
    auto done = RunAsync([path, image = std::move(image)] { return WritePng(path, image); });
    writes_.push_back({std::move(path), std::move(done)});
}

void ScreenshotWriter::Report(Job& job) {
    Status saved = job.done.get();
    if (saved)
        LogInfo("screenshot written to {}", job.path);
    else
        LogError("screenshot failed: {}", saved.error());
}

void ScreenshotWriter::Collect() {
    std::erase_if(writes_, [this](Job& job) {
        // A zero wait polls without blocking. An erased job has given up its future's result,
        // which can be taken just once.
        if (job.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        Report(job);
        return true;
    });
}

void ScreenshotWriter::Finish() {
    for (Job& job : writes_) Report(job);
    writes_.clear();
}

}  // namespace hs
