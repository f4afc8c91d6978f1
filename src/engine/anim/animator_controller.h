#pragma once
// Animator controllers: parameters, states with clips, and transitions between states, read from
// content/animations/<name>.json (JSON with comments). Shared, immutable assets.
//
// {
//   "parameters": { "OpenDoor": "bool", "Reset": "trigger",
//                   "Speed": { "type": "float", "default": 1 }, "Level": "int" },
//   "defaultState": "Closed",                    // optional: the first state
//   "states": [ { "name": "Closed", "clip": "closed" },
//               { "name": "Open", "clip": "open", "speed": 1, "loop": false } ],
//   "transitions": [
//     { "from": "Closed", "to": "Open", "conditions": ["OpenDoor"], "duration": 0.25 },
//     { "from": "Open", "to": "Closed", "conditions": ["!OpenDoor"] },
//     { "from": "Any", "to": "Closed", "conditions": ["Reset"], "toSelf": true },
//     { "from": "Open", "to": "Closed", "exitTime": 1 }     // no conditions: leaves at the end
//   ],
//   "clips": {
//     "closed": { "tracks": [ { "path": "Left", "property": "localPosition",
//                               "keys": [[0, [0, 0, 0]]] } ] },
//     "open": { "duration": 1,
//               "tracks": [ { "path": "Left", "property": "localPosition",
//                             "keys": [[0, [0, 0, 0]], [1, [-1, 0, 0]]] },
//                           { "path": "Lamp", "property": "Light.color",
//                             "keys": [[0, "#ff0000"], [1, "#00ff00"]] },
//                           { "path": "Sign", "property": "active",
//                             "keys": [[0, false], [0.5, true]] } ],
//               "events": [ { "time": 0.5, "handler": "SetXCoin", "argument": 2 } ] }
//   }
// }
//
// Conditions: "Name" (bool true or trigger set), "!Name" (bool false), "Name > 0.5", "Name < 2"
// (float or int), "Name == 3", "Name != 3" (int). Transition keys: from (a state or "Any"), to,
// conditions, exitTime (normalized time of the source state that must be reached), duration
// (cross-fade seconds, 0 = cut), canInterrupt (default false), toSelf (Any only, default true).
// Track properties: localPosition, localRotation (Euler degrees), localScale (3 numbers or one),
// active (bools), "Type.field" (number, 2-4 numbers, "#rrggbb[aa]" or bool), "Type.enabled".
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/asset.h"
#include "engine/core/result.h"

namespace hs {

/// The kinds of controller parameters.
enum class ParameterType { Bool, Trigger, Float, Int };

/// A parameter and its starting value.
struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Bool;
    bool defaultBool = false;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
};

/// How a condition tests its parameter.
enum class ConditionMode { True, False, Greater, Less, Equals, NotEquals };

/// One condition of a transition; all of a transition's conditions must hold.
struct AnimatorCondition {
    int parameter = 0;  ///< index into the parameters
    ConditionMode mode = ConditionMode::True;
    float threshold = 0.0f;
};

/// A state of the machine.
struct AnimatorState {
    std::string name;
    int clip = -1;       ///< index into the clips; -1: a state that writes nothing (lasts 1 s)
    float speed = 1.0f;  ///< multiplies the animator's speed
    bool loop = false;
    /// The transitions that can leave it, in the order they are tried: Any ones first, then
    /// its own, each in file order.
    std::vector<int> transitions;
};

/// A transition from one state (or any state) to another.
struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0.0f;      ///< normalized time of the source state, e.g. 1 = its end
    float duration = 0.0f;      ///< cross-fade seconds; 0 cuts
    bool canInterrupt = false;  ///< while fading, another transition may cut in
    bool toSelf = true;         ///< Any only: may restart the state it is already in
};

/// A loaded controller.
struct AnimatorController : Asset {
    std::string file;  ///< where it came from, for messages
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  ///< in file order
    std::vector<AnimationClip> clips;
    std::vector<TrackBinding> bindings;
    int defaultState = 0;

    /// Index of a parameter, or -1.
    int FindParameter(std::string_view name) const;
    /// Index of a state, or -1.
    int FindState(std::string_view name) const;
};

/// Builds a controller from parsed JSON; every problem is one line naming file, JSON path and
/// what was expected.
Result<AssetRef<AnimatorController>> ParseAnimatorController(const nlohmann::json& root,
                                                             const std::string& file);

/// Reads <contentRoot>/animations/<name>.json.
Result<AssetRef<AnimatorController>> LoadAnimatorController(
    const std::filesystem::path& contentRoot, const std::string& name);

/// Reads every controller under <contentRoot>/animations; one line per problem.
std::vector<std::string> ValidateAnimatorControllers(const std::filesystem::path& contentRoot);

}  // namespace hs
