#pragma once
// The route through one stage of a map, for the autoplay: a list of steps a route follower turns
// into real input (joystick, jump and swim buttons, taps). Maps carry one StageRoute per stage,
// anywhere in the map template; docs/autoplay.md describes the format.
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_types.h"

namespace hs {
class Engine;
}

namespace hs::game {

/// What a route step does.
enum class RouteAction {
    Run,       ///< run to the place
    Jump,      ///< jump (once grounded), then keep running to the place and land there
    Climb,     ///< run onto a ladder, climb to the place's height, step off toward it
    SwimUp,    ///< hold swim-up while heading to the place, until its height is reached
    SwimDown,  ///< hold swim-down while heading to the place, until its height is reached
    Wait,      ///< stand still for seconds, or until the watched object comes near / goes away
    Keypad,    ///< read the keypad door's hidden code, tap its digits and the confirm key
    SafeDoor,  ///< go through the door that a random-door group's invRandom marks
};

/// The action for a content name ("run", "jump", ...); false when the name is unknown.
bool ParseRouteAction(std::string_view name, RouteAction& out);
/// Every action name, for messages.
const char* RouteActionNames();

/// One step of a route. Which fields count depends on the action (docs/autoplay.md).
struct RouteStep {
    std::string action = "run";  ///< run, jump, climb, swimUp, swimDown, wait, keypad, safeDoor
    Ref<Object> target;          ///< the place: this object's world position...
    glm::vec3 point{0.0f};  ///< ...or, without a target, this point in the route object's space
    float radius = 0.5f;    ///< arrival distance, horizontal
    float seconds = 0.0f;   ///< wait: how long to stand (without watch)
    Ref<Object> watch;      ///< wait: the moving obstacle or platform to watch
    float distance = 1.5f;  ///< wait: the watch distance; safeDoor: approach distance
    bool arrive = false;    ///< wait: until watch is within distance of the place (else beyond it)
    Ref<Object> keypad;     ///< keypad: the object with the keypad door's PasswordManager
    int group = 0;          ///< safeDoor: index of the map's random-door group
    float timeout = 20.0f;  ///< seconds the step may take before the stage counts as failed

    void Fields(FieldVisitor& v);
};

/// The route of stage `stage` of the map it sits in.
class StageRoute : public Component {
    HS_COMPONENT(StageRoute)
public:
    /// The stage (checkpoint index within the map) this route plays.
    int stage = 0;
    /// The steps in order.
    std::vector<RouteStep> steps;

    /// Where a step goes, in world space: its target's position, else its point.
    glm::vec3 PlaceOf(const RouteStep& step) const;
    /// A problem with the steps ("step 2: unknown action 'hop'"), or "" when they can be played.
    std::string Check() const;

    void Fields(FieldVisitor& v) override;
};

/// Route problems in the content's maps, one line each (file, JSON path, what was expected):
/// unknown actions and stages outside the map.
void CheckRouteContent(Engine& engine, std::vector<std::string>& errors);

}  // namespace hs::game
