#pragma once
// Courses: a map written as stages of snap-together pieces instead of hand-placed boxes. The
// builder turns a map template that holds a "course" into the ordinary template tree (map
// controller, checkpoints, finish walls, box anchors, coins, floors, the deadly floor and one
// StageRoute per stage) and keeps a plain layout of what it placed, so the checks can tell
// overlapping pieces, gaps longer than a jump and anchors nobody can reach. docs/stages.md
// describes the format.
#include <functional>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace hs::game {

/// What the builder placed, in map coordinates, for the checks.
struct CourseLayout {
    struct Box {
        glm::vec3 min{0.0f}, max{0.0f};
        std::string what;  ///< "stage 2, entry 3 (sweeper)"
    };
    struct Jump {
        float length = 0.0f;  ///< horizontal distance from take-off edge to landing edge
        float rise = 0.0f;    ///< landing height minus take-off height
        std::string what;
    };
    struct Anchor {
        glm::vec3 position{0.0f};
        int stage = 0;
        std::string what;
    };
    std::vector<Box> pieces;
    std::vector<Jump> jumps;
    std::vector<Anchor> anchors;
    std::vector<std::vector<glm::vec3>> routes;  ///< per stage: the places its route steers to
    int keypadDoors = 0;
};

/// A piece template's own description (its "piece" block), kept by its owner while the course
/// builds, or an error.
using PieceLookup = std::function<Result<const nlohmann::json*>(const std::string& name)>;

struct BuiltCourse {
    nlohmann::json root;  ///< the ordinary template tree
    CourseLayout layout;
};

/// True when a template root is written as a course.
bool IsCourse(const nlohmann::json& root);

/// Builds the template tree of a course map. Errors name the JSON path of the entry.
Result<BuiltCourse> BuildCourse(const nlohmann::json& root, const PieceLookup& pieces);

/// How far the character gets in one jump: run speed and jump height as the player controller
/// has them.
struct JumpReach {
    float runSpeed = 6.0f;
    float jumpHeight = 1.6f;
    float gravity = -9.81f;
    /// Highest rise one jump clears.
    float MaxRise() const;
    /// Longest gap one running jump clears at a rise (negative: landing lower).
    float MaxLength(float rise) const;
};

/// The checks of a built course: overlapping pieces, jumps too long or too high, anchors away
/// from the stage's route, more than one keypad door. One message per problem, after file.
void CheckCourseLayout(const CourseLayout& layout, const JumpReach& reach, const std::string& file,
                       std::vector<std::string>& errors);

}  // namespace hs::game
