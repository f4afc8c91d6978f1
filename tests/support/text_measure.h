#pragma once
// Text measuring with the renderer's fonts, for the layout checker in headless tests.
#include "engine/ui/layout_check.h"

namespace hs::test {

/// Measures with the default regular and bold fonts (loaded once per test program).
TextMeasure FontMeasure();

}  // namespace hs::test
