#pragma once
// Templates that know courses: a piece template's "piece" block is kept beside its tree (the
// tree builds like any template), and a map written as a course is built into its tree when it
// is loaded, keeping the layout for `--validate`.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/template.h"
#include "game/course/course_builder.h"

namespace hs {
class Engine;
}

namespace hs::game {

/// A snap-together piece: its tree, and its description (exit socket, bounds, route, spots).
struct PieceTemplate : Template {
    nlohmann::json piece;
};

/// A map built from a course.
struct CourseTemplate : Template {
    CourseLayout layout;
};

/// Replaces the template loader with one that builds courses and reads piece blocks. Call
/// after InstallContent.
void InstallCourseTemplates(Engine& engine, const std::filesystem::path& contentRoot);

/// The `--validate` checks of every course map the content asset names, with the player's
/// jump as the game scene sets it.
void CheckCourseContent(Engine& engine, std::vector<std::string>& errors);

}  // namespace hs::game
