/*
 * Loads the font measure on the first call and hands out copies of it.
 */
#include "support/text_measure.h"

#include <stdexcept>

#include "engine/render/text_measure.h"

namespace hs::test {

TextMeasure FontMeasure() {
    // A throw leaves the static uninitialized, so the next call tries loading again.
    static const TextMeasure measure = [] {
        auto loaded = LoadTextMeasure();
        if (!loaded) throw std::runtime_error("fonts: " + loaded.error());
        return loaded.value();
    }();
    return measure;
}

}  // namespace hs::test
