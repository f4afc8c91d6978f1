#pragma once
// Scene look-ups shared by the automation console and the autoplay: components by type name in
// scene order, objects by tag or path, collider bounds, the player character and its teleport.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace hs {
class Component;
class Engine;
class Object;
}  // namespace hs

namespace hs::game {
class CharacterManager;
}

namespace hs::app {

/// A world-space box.
struct WorldBounds {
    glm::vec3 min{0.0f}, max{0.0f};
};

/// Every live (not destroyed) component registered as `typeName`, depth first through the
/// active scene's roots, then the persistent scene's; inactive objects included.
std::vector<Component*> ComponentsOfType(Engine& engine, std::string_view typeName);
/// Every live object with that tag, in the same order.
std::vector<Object*> ObjectsWithTag(Engine& engine, std::string_view tag);
/// An object by its path ("Canvas/panelHome", a leading "/" allowed), active scene first.
Object* FindObjectByPath(Engine& engine, std::string_view path);
/// The world bounds of the object's first enabled collider, or nothing without one.
std::optional<WorldBounds> ColliderBounds(const Object& object);
/// {path, active, position} and, when asked, "bounds" (null without a collider).
nlohmann::json DescribeObject(const Object& object, bool withBounds);
/// A vector as a JSON array.
nlohmann::json ToJson(glm::vec3 v);

/// The player's character (through the player controller), or nullptr.
game::CharacterManager* PlayerCharacter(Engine& engine);
/// Moves the character to a world point through its capsule and clears its fall speed.
Status TeleportCharacter(Engine& engine, glm::vec3 position);

/// "Class", "Class#N": the type name and N (0 without "#"); false when N is malformed.
bool SplitClassIndex(std::string_view text, std::string& typeName, size_t& index);
/// The instance `get` reads: the N-th live component of the type; without "#N" the first one that
/// has woken (the registered instance), else the first. An error names what is missing.
Result<Component*> PickComponent(Engine& engine, std::string_view selector);

}  // namespace hs::app
