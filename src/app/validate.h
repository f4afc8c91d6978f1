#pragma once
#include "app/options.h"

namespace hs::app {
/// Checks all content and prints one line per problem; returns the process exit code.
int RunValidate(const Options& options);
}  // namespace hs::app
