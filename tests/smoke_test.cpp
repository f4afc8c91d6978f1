/*
 * Checks that the engine library links and reports version 0.1.
 */
#include <gtest/gtest.h>
namespace hs { const char* EngineVersion(); }
TEST(Smoke, EngineLinks) { EXPECT_STREQ(hs::EngineVersion(), "0.1"); }
