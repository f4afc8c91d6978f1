#pragma once
// The game's own sound library, loaded once for every test that measures the shipped clips.
#include <gtest/gtest.h>

#include "engine/audio/sound_library.h"

namespace hs::test {

/// A suite whose tests read `library`: content/sounds loaded once for the suite.
class ShippedSoundsSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto loaded = SoundLibrary::LoadFolder(HOPSCAPE_SOURCE_DIR "/content/sounds");
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        library = new SoundLibrary(std::move(loaded).value());
    }
    static void TearDownTestSuite() {
        delete library;
        library = nullptr;
    }
    static inline SoundLibrary* library = nullptr;
};

}  // namespace hs::test
