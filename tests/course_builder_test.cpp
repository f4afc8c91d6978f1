// Courses: a map written as a list of pieces builds into checkpoints, anchors and routes, and the
// checks catch what would make a stage unplayable before anyone plays it.
#include "game/course/course_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace hs::game {
namespace {

using nlohmann::json;

// Two small pieces: a plain 4-long floor whose route runs across, and a keypad door whose box
// spot lies far off to the side of its route.
Result<const json*> TestPieces(const std::string& name) {
    // Static because the function hands out pointers into the map, which must stay valid after it
    // returns.
    static const std::map<std::string, json> pieces = {
        {"maps/kit/plain", json::parse(R"({"exit": [0, 0, 4], "anchors": [[0, 0, 2]],
                         "route": [{"action": "run", "point": [0, 0, 3.5]}]})")},
        {"maps/kit/door",
         json::parse(R"({"exit": [0, 0, 6], "keypad": "Door", "anchors": [[5, 0, 3]],
                         "route": [{"action": "keypad", "keypad": "Door"},
                                   {"action": "run", "point": [0, 0, 5.5]}]})")},
    };
    auto it = pieces.find(name);
    // The name goes into the error text, and the UnknownPiece case looks for its "no template"
    // part.
    if (it == pieces.end()) return Error{"no template " + name};
    return &it->second;
}

// `stages` is pasted in as raw JSON, so it must be a complete array with its own brackets.
json Course(const std::string& stages) {
    return json::parse(R"({"name": "Map", "course": {"stages": )" + stages + "}}");
}

// Puts both kinds of failure into one list. A course that does not build gives a single "build: "
// entry and is not checked further; one that builds gives whatever the layout check finds, and an
// empty list means it passed.
std::vector<std::string> Problems(const std::string& stages) {
    auto built = BuildCourse(Course(stages), TestPieces);
    if (!built) return {"build: " + built.error()};
    std::vector<std::string> errors;
    CheckCourseLayout(built.value().layout, JumpReach{}, "map.json", errors);
    return errors;
}

TEST(CourseBuilder, BuildsCheckpointsAnchorsAndOneRoutePerStage) {
    auto built = BuildCourse(Course(R"([
        {"pieces": [{"run": 6, "box": 1.5}, {"gap": 2}, {"piece": "plain", "box": true}]},
        {"pieces": [{"piece": "door", "name": "Gate"}, {"run": 4, "box": 0}]}])"),
                             TestPieces);
    ASSERT_TRUE(built) << built.error();
    const json& root = built.value().root;
    EXPECT_FALSE(root.contains("course"));
    const json& map = root["components"][0];
    EXPECT_EQ(map["type"], "MapManager");
    // Two stages give three checkpoints, since the finish counts as one.
    EXPECT_EQ(map["checkPoint"], json::parse(
                                     R"(["@Stage0/CheckPoint", "@Stage1/CheckPoint",
                                         "@Finish/CheckPoint"])"));
    // Box0 comes from the run's "box": 1.5 and Box1 from the plain piece's "box": true, whose spot
    // is that piece's only anchor.
    EXPECT_EQ(map["parentMissionLevel"][0]["pos"],
              json::parse(R"(["@Stage0/Box0", "@Stage0/Box1"])"));
    // Stage 1's route reaches into its piece by path, and the gap became a running jump.
    std::string text = root.dump();
    EXPECT_NE(text.find(R"("keypad":"@Stage1/Gate/Door")"), std::string::npos);
    int routes = 0, jumps = 0;
    // Routes are looked for two levels down, among the children of each stage. The defaults given
    // to `value` let nodes without children or a name pass through.
    for (const json& child : root["children"])
        for (const json& node : child.value("children", json::array()))
            if (node.value("name", "") == "Route") {
                ++routes;
                for (const json& step : node["components"][0]["steps"])
                    jumps += step["action"] == "jump" ? 1 : 0;
            }
    EXPECT_EQ(routes, 2);
    // Only the "gap": 2 entry asks for a jump; the pieces' own routes hold run and keypad steps.
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(built.value().layout.jumps.size(), 1u);
}

struct BadCourse {
    const char* name;
    const char* stages;
    const char* expected;  // part of the one problem reported
};

class CourseChecks : public ::testing::TestWithParam<BadCourse> {};

TEST_P(CourseChecks, ReportTheFault) {
    auto problems = Problems(GetParam().stages);
    // Exactly one problem is demanded, so each course in the table must be sound apart from its
    // one fault, and the checks must not report that fault twice.
    ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "no problem" : problems[0]);
    EXPECT_NE(problems[0].find(GetParam().expected), std::string::npos) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(
    Table, CourseChecks,
    ::testing::Values(
        BadCourse{"Overlap",
                  R"([{"pieces": [{"run": 6, "box": 0}, {"run": 4, "shift": [0, 0, -3]}]}])",
                  "overlaps"},
        BadCourse{"GapTooLong", R"([{"pieces": [{"run": 4, "box": 0}, {"gap": 3.5}, {"run": 4}]}])",
                  "longer than a jump"},
        BadCourse{"SideStepMakesTheGapTooLong",
                  R"([{"pieces": [{"run": 4, "box": 0}, {"gap": 2.6, "x": 2.5}, {"run": 4}]}])",
                  "longer than a jump"},
        BadCourse{"GapTooLongUphill",
                  R"([{"pieces": [{"run": 4, "box": 0}, {"gap": 2.9, "rise": 0.8}, {"run": 4}]}])",
                  "longer than a jump"},
        BadCourse{"RiseTooHigh",
                  R"([{"pieces": [{"run": 4, "box": 0}, {"gap": 1, "rise": 1.2}, {"run": 4}]}])",
                  "higher than a jump"},
        BadCourse{"AnchorOffTheRoute", R"([{"pieces": [{"piece": "door", "box": true}]}])",
                  "out of reach"},
        BadCourse{"TwoKeypadDoors",
                  R"([{"pieces": [{"run": 4, "box": 0}, {"piece": "door"}]},
                      {"pieces": [{"run": 4, "box": 0}, {"piece": "door"}]}])",
                  "2 keypad doors"},
        BadCourse{"StageWithoutBox", R"([{"pieces": [{"run": 4}]}])", "at least one mission box"},
        BadCourse{"UnknownEntry", R"([{"pieces": [{"walk": 4}]}])", "expected one of"},
        BadCourse{"MisspeltOption", R"([{"pieces": [{"run": 4, "box": 0, "coin": 3}]}])",
                  "/coin: unknown field of a \"run\" entry"},
        BadCourse{"UnknownPiece", R"([{"pieces": [{"piece": "nowhere"}]}])", "no template"},
        BadCourse{"TooManyBoxesForThePiece", R"([{"pieces": [{"piece": "plain", "boxes": 2}]}])",
                  "1 box spot"}),
    [](const auto& c) { return std::string(c.param.name); });

// Guards against checks that are too strict, where the table above guards against ones that are
// too lax.
TEST(CourseChecks, JumpsWithinReachPass) {
    // Just under the limits: a flat gap of 3.2, an uphill one of 2.4 at 0.8, a step down.
    EXPECT_TRUE(Problems(R"([{"pieces": [{"run": 4, "box": 0}, {"gap": 3.2}, {"run": 4},
                                         {"gap": 2.4, "rise": 0.8}, {"run": 4},
                                         {"gap": 2, "rise": -1.5}, {"run": 4}]}])")
                    .empty());
}

TEST(JumpReach, MatchesThePlayersJump) {
    JumpReach reach;  // 6 units/s, jump height 1.6, gravity doubled while falling
    EXPECT_NEAR(reach.MaxRise(), 1.2f, 0.01f);
    // The raw reach on the flat is about 4.2, yet the table above rejects a flat gap of 3.5, so
    // the layout check is stricter than this number.
    EXPECT_NEAR(reach.MaxLength(0.0f), 4.2f, 0.01f);
    EXPECT_LT(reach.MaxLength(1.0f), reach.MaxLength(0.0f));
    EXPECT_GT(reach.MaxLength(-2.0f), reach.MaxLength(0.0f));
    // A rise of 2 is above the highest possible 1.2, and the answer is then exactly zero, not a
    // negative number or NaN.
    EXPECT_EQ(reach.MaxLength(2.0f), 0.0f);
}

}  // namespace
}  // namespace hs::game
