#pragma once
// Command-line options of the hopscape program.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace hs::app {

/// Everything the command line can set.
struct Options {
    bool validate = false;               ///< check content and exit
    std::string validateDir;             ///< content folder to check (default: the game's)
    std::string contentDir;              ///< the game's content folder
    std::optional<std::string> dataDir;  ///< saves, logs and screenshots
    bool headless = false;               ///< no window: automation console on stdin or --script
    std::string script;                  ///< console commands to run
    uint64_t seed = 1;                   ///< random seed (headless runs)
    bool autoplay = false;               ///< play every stage by its route
    int map = -1;                        ///< only this map for --autoplay
    int rounds = 1;                      ///< times the headless autoplay plays the content
    bool jitter = false;  ///< the headless autoplay's frame times vary between 20 and 60 fps
    int width = 1280;     ///< window size (headless: the screen, when given)
    int height = 720;
    bool sizeGiven = false;  ///< --width or --height was on the command line
    bool fullscreen = false;
    std::string safeInsets;  ///< "L,T,R,B" pixels in place of the platform's safe-area insets
    std::string shotFile;    ///< write a screenshot here after shotAfter seconds, then quit
    float shotAfter = 5.0f;
    bool quitAtEnd = false;  ///< window --autoplay: quit once the attract mode is done
    std::string frameLog;  ///< window: write frame-work percentiles per screen (JSON) here at exit
    std::string
        bakeGlyphs;  ///< bake the glyph atlases into this folder and exit (the build's step)

    /// The --safe-insets value as left, top, right, bottom; nullopt when absent; an error
    /// message in `error` when it is not four numbers >= 0.
    std::optional<std::array<float, 4>> SafeInsets(std::string& error) const;
    /// Declares the options on a CLI11 app.
    void Declare(CLI::App& cli);
    /// The content folder to use: --content, else the game's default (beside the program or the
    /// source tree).
    std::string ContentDir() const;
};

}  // namespace hs::app
