/*
 * Maps the action names of autoplay routes to enum values and checks routes at two levels.
 * StageRoute::Check looks at the steps of one loaded component and returns the first problem as
 * text, while CheckRouteContent walks the raw JSON of the data game's maps and appends what it
 * finds to a shared error list. Both go through ParseRouteAction, so a name is accepted or refused
 * alike in either check.
 */
#include "game/autoplay/stage_route.h"

#include <array>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "engine/content/template.h"
#include "game/flow/data_game.h"

namespace hs::game {

namespace {

// RouteActionNames spells out the same names by hand, so a new action has to be added here, with
// the array size, and there.
constexpr std::array<std::pair<std::string_view, RouteAction>, 8> kActions{{
    {"run", RouteAction::Run},
    {"jump", RouteAction::Jump},
    {"climb", RouteAction::Climb},
    {"swimUp", RouteAction::SwimUp},
    {"swimDown", RouteAction::SwimDown},
    {"wait", RouteAction::Wait},
    {"keypad", RouteAction::Keypad},
    {"safeDoor", RouteAction::SafeDoor},
}};

}  // namespace

// Exact, case-sensitive match; out is left untouched when the name is unknown, so read it only
// after a true result.
bool ParseRouteAction(std::string_view name, RouteAction& out) {
    for (const auto& [text, action] : kActions)
        if (text == name) {
            out = action;
            return true;
        }
    return false;
}

const char* RouteActionNames() {
    return "run, jump, climb, swimUp, swimDown, wait, keypad, safeDoor";
}

void RouteStep::Fields(FieldVisitor& v) {
    v("action", action);
    v("target", target);
    v("point", point);
    v("radius", radius);
    v("seconds", seconds);
    v("watch", watch);
    v("distance", distance);
    v("arrive", arrive);
    v("keypad", keypad);
    v("group", group);
    v("timeout", timeout);
}

// A target that resolves wins over the point. The point is local to the object holding the route,
// so moving that object moves such steps along with it.
glm::vec3 StageRoute::PlaceOf(const RouteStep& step) const {
    if (const Object* t = step.target.Get()) return t->Position();
    return GetObject().TransformPoint(step.point);
}

// Stops at the first problem. The action is parsed before the rest because the later rules depend
// on it.
std::string StageRoute::Check() const {
    if (steps.empty()) return "the route has no steps";
    for (size_t i = 0; i < steps.size(); ++i) {
        const RouteStep& s = steps[i];
        std::string where = "step " + std::to_string(i) + " (" + s.action + "): ";
        RouteAction action;
        if (!ParseRouteAction(s.action, action))
            return where + "unknown action; expected one of " + RouteActionNames();
        if (s.timeout <= 0.0f) return where + "timeout must be positive";
        if (s.radius <= 0.0f) return where + "radius must be positive";
        if (action == RouteAction::Keypad && !s.keypad)
            return where + "needs the keypad door object in 'keypad'";
        // A watched object can end the wait by itself, so seconds may stay at 0 when one is set.
        if (action == RouteAction::Wait && !s.watch && s.seconds <= 0.0f)
            return where + "needs 'seconds' or a 'watch' object";
        if (action == RouteAction::SafeDoor && s.group < 0)
            return where + "group must be 0 or more";
    }
    return "";
}

namespace {

// Depth-first walk that extends path by one key or index per level, so a message can read
// "/children/2/steps/0/action". Stage numbers found go into routed, problems into errors.
void CheckRoutesIn(const nlohmann::json& node, const std::string& path, const std::string& file,
                   size_t stages, std::set<int>& routed, std::vector<std::string>& errors) {
    if (node.is_array()) {
        for (size_t i = 0; i < node.size(); ++i)
            CheckRoutesIn(node[i], path + "/" + std::to_string(i), file, stages, routed, errors);
        return;
    }
    if (!node.is_object()) return;
    if (auto t = node.find("type"); t != node.end() && *t == "StageRoute") {
        int stage = node.value("stage", 0);
        // A stage outside the map is recorded too: it is reported below, and it still counts as
        // the content having a route.
        routed.insert(stage);
        if (stage < 0 || size_t(stage) >= stages)
            errors.push_back(file + ": " + path + "/stage: expected a stage of the map, 0 to " +
                             std::to_string(int(stages) - 1));
        if (auto steps = node.find("steps"); steps != node.end() && steps->is_array())
            for (size_t i = 0; i < steps->size(); ++i) {
                RouteAction action;
                // A step without an action reads as "run", the default of RouteStep. A step that
                // is not an object gives an empty name, which no action has, so it is reported.
                std::string name =
                    (*steps)[i].is_object() ? (*steps)[i].value("action", "run") : "";
                if (!ParseRouteAction(name, action))
                    errors.push_back(file + ": " + path + "/steps/" + std::to_string(i) +
                                     "/action: expected one of " + RouteActionNames() + ", got '" +
                                     name + "'");
            }
    }
    for (const auto& [key, value] : node.items())
        CheckRoutesIn(value, path + "/" + key, file, stages, routed, errors);
}

}  // namespace

void CheckRouteContent(Engine& engine, std::vector<std::string>& errors) {
    auto data = LoadDataGame(engine, kDataGameName);
    if (!data) return;  // the flow's own check reports a missing or broken content asset
    // Content that carries routes at all carries one for every stage: a stage no route wins
    // is not proven winnable.
    std::vector<std::string> missing;
    // Missing routes are held back until the last map is read, since a later map may be the first
    // with a route. With one routed map out of two, the stages of the other are all reported; with
    // none, nothing is.
    bool anyRoute = false;
    for (const DataMap& map : data.value()->dataMaps) {
        if (!map.MapGame) continue;
        std::set<int> routed;
        CheckRoutesIn(map.MapGame->root, "", map.MapGame->file, map.missionLevels.size(), routed,
                      errors);
        anyRoute = anyRoute || !routed.empty();
        for (size_t k = 0; k < map.missionLevels.size(); ++k)
            if (!routed.count(int(k)))
                missing.push_back(map.MapGame->file + ": stage " + std::to_string(k) +
                                  " has no StageRoute");
    }
    if (anyRoute) errors.insert(errors.end(), missing.begin(), missing.end());
}

void StageRoute::Fields(FieldVisitor& v) {
    v("stage", stage);
    v("steps", steps);
}

}  // namespace hs::game
