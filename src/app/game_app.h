#pragma once
// The two ways the game runs: in a window, and headless for automation.
#include "app/options.h"

namespace hs::app {

/// Opens the window and plays until the player quits; returns the exit code.
int RunDesktop(const Options& options);

}  // namespace hs::app
