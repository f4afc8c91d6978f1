// The float parser the browser build falls back on follows std::from_chars exactly: the same
// value, the same stop and the same error, case by case.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/float_chars.h"

namespace hs {
namespace {

TEST(FloatChars, FallbackAgreesWithTheStandardParser) {
    const char* cases[] = {"0",     "-0.5",  "1.25e3", "3.",    ".5",    "1e",       "1e+",
                           "12abc", "abc",   "",       "-",     " 1",    "+1",       "\t2",
                           "inf",   "-inf",  "nan",    "INF",   "0x1p3", "-0x10",    "1e99",
                           "-1e99", "1.5.5", "7 ",     "1e-3x", "0.1f",  "infinity", "in"};
    for (const std::string text : cases) {
        SCOPED_TRACE("'" + text + "'");
        float expected = 42.0f, actual = 42.0f;
        const char* first = text.data();
        const char* last = first + text.size();
        auto want = std::from_chars(first, last, expected);
        auto got = FloatFromCharsFallback(first, last, actual);
        EXPECT_EQ(got.ec, want.ec);
        EXPECT_EQ(got.ptr - first, want.ptr - first);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(actual));
        else
            EXPECT_EQ(actual, expected);
    }
}

}  // namespace
}  // namespace hs
