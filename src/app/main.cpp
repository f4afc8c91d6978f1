// hopscape: the desktop game, the headless automation console and the content check.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

#include "app/options.h"
#include "app/validate.h"

int main(int argc, char** argv) {
    hs::app::Options options;
    CLI::App cli{"Hopscape: a 3D obstacle-course game"};
    options.Declare(cli);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (options.validate) return hs::app::RunValidate(options);
    std::fprintf(stderr, "hopscape: the game loop is not built yet; use --validate\n");
    return 2;
}
