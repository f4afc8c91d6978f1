// The command line's --safe-insets: four pixel counts, or a clear error.
#include <gtest/gtest.h>

#include "app/options.h"

namespace hs::app {
namespace {

// Runs texts through Options::SafeInsets and checks its two results against each other: four
// comma-separated non-negative numbers, fractions included, give a value and no error, while the
// malformed texts give an error and no value.
TEST(AppOptions, SafeInsetsAreFourPixelCountsOrAnError) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"10,20,30,40", true}, {"0,0,0,0", true},    {"1.5,0,0,2", true},
                 {"1,2,3", false},      {"1,2,3,4,5", false}, {"a,b,c,d", false},
                 {"-1,0,0,0", false},   {"1;2;3;4", false},   {"nan,0,0,0", false}};
    for (const auto& c : cases) {
        Options o;
        o.safeInsets = c.text;
        std::string error;
        auto insets = o.SafeInsets(error);
        EXPECT_EQ(insets.has_value(), c.valid) << c.text;
        EXPECT_EQ(error.empty(), c.valid) << c.text << ": " << error;
    }
    Options o;
    o.safeInsets = "10,20,30,40";
    std::string error;
    EXPECT_EQ(o.SafeInsets(error), (std::array<float, 4>{10, 20, 30, 40}));
    // An empty option counts as not given, so there is neither a value nor an error; only the
    // error string tells this apart from a rejected text.
    o.safeInsets.clear();
    EXPECT_FALSE(o.SafeInsets(error)) << "absent";
    EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace hs::app
