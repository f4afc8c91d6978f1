/*
 * Binds the command line to the fields of Options, whose initial values stand for options that are
 * absent, and resolves the content folder and the insets on demand. Declare has to run before the
 * parse, and the object must stay in place until the parse is over, since CLI11 writes through
 * references to its fields. Ranges are checked during the parse, while the insets are kept as text
 * and read when SafeInsets is called.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <sstream>

#include "game/game_setup.h"

namespace hs::app {

void Options::Declare(CLI::App& cli) {
    cli.add_flag("--headless", headless, "Run without a window; read console commands");
    cli.add_option("--data-dir", dataDir, "Folder for saves, logs and screenshots");
    cli.add_option("--content", contentDir, "The game's content folder");
    cli.add_option("--script", script, "Console commands to run (headless or window)");
    cli.add_option("--seed", seed, "Random seed");
    cli.add_flag("--autoplay", autoplay,
                 "Play every stage by its route (attract mode in the window)");
    cli.add_option("--map", map, "With --autoplay: only this map");
    cli.add_option("--rounds", rounds,
                   "With --headless --autoplay: play the content this many times in one game (with "
                   "--map: the last map only)")
        ->check(CLI::Range(1, 100000));
    cli.add_flag("--jitter", jitter,
                 "With --headless --autoplay: every frame takes a random time between 1/60 and "
                 "1/20 s, as on a busy phone");
    // Records that a size was typed, even one equal to the default: --width 1280 alone gives a
    // headless run 1280 x 720 instead of kHeadlessScreen.
    auto given = [this](const std::string&) { sizeGiven = true; };
    cli.add_option("--width", width, "Window width (headless: screen width)")
        ->check(CLI::Range(320, 7680))
        ->each(given);
    cli.add_option("--height", height, "Window height (headless: screen height)")
        ->check(CLI::Range(240, 4320))
        ->each(given);
    cli.add_flag("--fullscreen", fullscreen, "Start in fullscreen");
    cli.add_option("--safe-insets", safeInsets,
                   "Safe-area insets L,T,R,B in screen pixels, as a phone's notch would report");
    cli.add_option("--shot", shotFile,
                   "Write a screenshot (PNG) after --shot-after seconds, then quit");
    cli.add_option("--shot-after", shotAfter, "Seconds of play before --shot")
        ->check(CLI::Range(0.0f, 600.0f));
    cli.add_flag("--quit-at-end", quitAtEnd,
                 "Window --autoplay: quit once every stage was played (or one failed)");
    cli.add_option("--frame-log", frameLog,
                   "Window: write the frame work per screen (p50/p95/p99, JSON) here at exit");
    cli.add_option("--bake-glyphs", bakeGlyphs,
                   "Bake the glyph atlases into DIR and exit (the build ships them beside the "
                   "program, so a first run starts without baking)");
    // Takes no value or one: a bare --validate leaves validateDir empty.
    auto* v = cli.add_option("--validate", validateDir,
                             "Check all content (of DIR, default the game's) and exit")
                  ->expected(0, 1);
    v->each([this](const std::string&) { validate = true; });
    v->trigger_on_parse();
    // Runs after the parse and goes by the option's count, so the bare form turns the check on
    // too.
    cli.callback([this, v] { validate = validate || v->count() > 0; });
}

std::string Options::ContentDir() const {
    return contentDir.empty() ? game::DefaultContentDir() : contentDir;
}

// Leaves error untouched when the option is absent or well formed, so the caller must pass in an
// empty string to tell absent from malformed.
std::optional<std::array<float, 4>> Options::SafeInsets(std::string& error) const {
    if (safeInsets.empty()) return std::nullopt;
    std::array<float, 4> v{};
    std::istringstream in(safeInsets);
    // Starts as a comma because the first pass reads no separator but still goes through the comma
    // test.
    char comma = ',';
    for (int i = 0; i < 4; ++i) {
        // With "10,20;30,40" the third pass reads ';' and fails; with "10,20,30" the fourth finds
        // no comma. Blanks around the numbers are skipped.
        if ((i > 0 && !(in >> comma)) || comma != ',' || !(in >> v[i]) || !std::isfinite(v[i]) ||
            v[i] < 0) {
            error = "--safe-insets: expected L,T,R,B in pixels, got '" + safeInsets + "'";
            return std::nullopt;
        }
    }
    // Anything but blanks after the fourth number is refused, such as the last comma of
    // "1,2,3,4,5".
    if (in >> comma) {
        error = "--safe-insets: expected four numbers, got '" + safeInsets + "'";
        return std::nullopt;
    }
    return v;
}

}  // namespace hs::app
