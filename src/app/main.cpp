// hopscape: the desktop game, the headless automation console and the content check.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "app/game_app.h"
#include "app/glyph_bake.h"
#include "app/headless_app.h"
#include "app/options.h"
#include "app/validate.h"

int main(int argc, char** argv) {
    hs::app::Options options;
    CLI::App cli{"Hopscape: a 3D obstacle-course game"};
    options.Declare(cli);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help as well; exit prints the help or the error and returns the
        // matching code, 0 for help.
        return cli.exit(e);
    }
    // The first mode that applies wins: baking, then the content check, then headless, else the
    // window.
    if (!options.bakeGlyphs.empty()) return hs::app::RunBakeGlyphs(options.bakeGlyphs);
    if (options.validate) return hs::app::RunValidate(options);
    if (options.headless) return hs::app::RunHeadless(options);
    return hs::app::RunDesktop(options);
}
