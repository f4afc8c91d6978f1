#pragma once
// The game without a window: fixed 1/60 s frames, a seeded random source, the recording audio
// device, and the automation console on standard input or a script. Tests drive the same class
// in-process.
#include <cstdint>
#include <glm/glm.hpp>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "app/frame_driver.h"
#include "app/options.h"
#include "engine/core/engine.h"
#include "engine/core/result.h"
#include "engine/store/key_value_store.h"

namespace hs::app {

/// How a headless game starts.
struct HeadlessDesc {
    std::string contentDir;                ///< the game's content folder
    std::unique_ptr<KeyValueStore> store;  ///< progress store; nullptr: in memory (a fresh start)
    std::string dataDir;  ///< the data dir (analytics lines, ads.json override); "": none
    uint64_t seed = 1;    ///< random seed
    std::string firstScene = "Loading";   ///< scene loaded by Start; "" loads none
    glm::ivec2 screen = kHeadlessScreen;  ///< the screen headless cameras and canvases use
};

/// One headless game with its console.
class HeadlessGame {
public:
    /// Headless frames are this long.
    static constexpr float kFrameSeconds = 1.0f / 60.0f;
    explicit HeadlessGame(HeadlessDesc desc);
    /// Loads the first scene.
    Status Start();

    Engine& GetEngine() { return *engine_; }
    FrameDriver& Driver() { return *driver_; }
    Console& GetConsole() { return *console_; }

    /// Runs one frame with the console's input.
    void Step();
    /// Runs a command line to its end; returns its answer, or "" for a blank or comment line.
    std::string Command(std::string_view line);
    /// Runs each line of a stream, writing each answer as a line to out, until quit or the end.
    void RunLines(std::istream& in, std::ostream& out);

private:
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<FrameDriver> driver_;
    std::unique_ptr<Console> console_;
    std::string firstScene_;
};

/// `hopscape --headless`: the console on standard input or --script; --autoplay plays the
/// content's routes instead. Returns the exit code.
int RunHeadless(const Options& options);

}  // namespace hs::app
