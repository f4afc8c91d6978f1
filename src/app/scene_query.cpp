/*
 * Searches the active scene and then the persistent one for objects and components, and reports or
 * changes what it finds. The type and tag look-ups share one depth-first walk, whose order gives
 * the N in "Class#N" its meaning; PickComponent builds on that list. Nothing is cached, so each
 * call sees the scenes as they stand, and an index may mean another instance once objects come or
 * go. The pointers returned are borrowed from the scenes.
 */
#include "app/scene_query.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"

namespace hs::app {

namespace {

// Visits a parent before its children. An object being destroyed ends the descent, so its whole
// subtree is left out as well.
template <class Fn>
void WalkObject(Object& o, Fn& fn) {
    if (o.IsDestroying()) return;
    fn(o);
    for (size_t i = 0; i < o.ChildCount(); ++i) WalkObject(*o.Child(i), fn);
}

template <class Fn>
void WalkScenes(Engine& engine, Fn fn) {
    for (Scene* scene : {&engine.ActiveScene(), &engine.PersistentScene()})
        for (size_t i = 0; i < scene->RootCount(); ++i) WalkObject(*scene->Root(i), fn);
}

// The corners of a local box through the object's world matrix.
WorldBounds BoxThrough(const Object& o, glm::vec3 center, glm::vec3 half) {
    const glm::mat4& m = o.WorldMatrix();
    // The box starts inside out, so the first corner replaces both limits.
    WorldBounds b{glm::vec3(INFINITY), glm::vec3(-INFINITY)};
    for (int corner = 0; corner < 8; ++corner) {
        // Each of the low three bits picks a side on one axis: corner 5 (binary 101) is +x, -y,
        // +z.
        glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                       (corner & 4) ? 1.0f : -1.0f);
        // All eight corners are needed because rotation can make any of them the extreme one. A 1
        // x 1 footprint turned 45 degrees about y comes out about 1.41 wide in x and z.
        glm::vec3 p = glm::vec3(m * glm::vec4(center + sign * half, 1.0f));
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

}  // namespace

std::vector<Component*> ComponentsOfType(Engine& engine, std::string_view typeName) {
    std::vector<Component*> out;
    WalkScenes(engine, [&](Object& o) {
        for (size_t i = 0; i < o.ComponentCount(); ++i)
            if (Component* c = o.ComponentAt(i); c->TypeName() == typeName) out.push_back(c);
    });
    return out;
}

std::vector<Object*> ObjectsWithTag(Engine& engine, std::string_view tag) {
    std::vector<Object*> out;
    WalkScenes(engine, [&](Object& o) {
        if (o.tag == tag) out.push_back(&o);
    });
    return out;
}

// Strips one leading slash only; an empty path or a lone "/" yields nullptr without a search.
Object* FindObjectByPath(Engine& engine, std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    if (Object* o = engine.ActiveScene().Find(path)) return o;
    return engine.PersistentScene().Find(path);
}

// Component order decides when an object has several colliders: the first enabled one of a type
// handled below wins, and they are not merged.
std::optional<WorldBounds> ColliderBounds(const Object& o) {
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        Component* c = o.ComponentAt(i);
        if (!c->Enabled()) continue;
        if (auto* box = dynamic_cast<BoxCollider*>(c))
            return BoxThrough(o, box->center, box->size * 0.5f);
        if (auto* sphere = dynamic_cast<SphereCollider*>(c))
            return BoxThrough(o, sphere->center, glm::vec3(sphere->radius));
        // Half the height is kept at no less than the radius: height 1 with radius 0.8 gives 0.8,
        // not 0.5, as the round ends alone reach that far.
        if (auto* capsule = dynamic_cast<CapsuleCollider*>(c))
            return BoxThrough(o, capsule->center,
                              {capsule->radius, std::max(capsule->height * 0.5f, capsule->radius),
                               capsule->radius});
        if (auto* cylinder = dynamic_cast<CylinderCollider*>(c))
            return BoxThrough(o, cylinder->center,
                              {cylinder->radius, cylinder->height * 0.5f, cylinder->radius});
        if (auto* hull = dynamic_cast<ConvexCollider*>(c)) {
            if (hull->points.empty())
                return BoxThrough(o, hull->center, glm::vec3(0.5f));  // the unit ramp
            glm::vec3 lo(INFINITY), hi(-INFINITY);
            for (glm::vec3 p : hull->points) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            // Turns the limits into a middle and half extents: points from x = 1 to x = 3 give
            // middle 2 and half 1, shifted by the hull's own center.
            return BoxThrough(o, hull->center + (lo + hi) * 0.5f, (hi - lo) * 0.5f);
        }
        if (auto* cc = dynamic_cast<CharacterController*>(c))
            return BoxThrough(o, cc->center, {cc->radius, cc->height * 0.5f, cc->radius});
    }
    return std::nullopt;
}

nlohmann::json ToJson(glm::vec3 v) {
    return nlohmann::json::array({v.x, v.y, v.z});
}

nlohmann::json DescribeObject(const Object& o, bool withBounds) {
    nlohmann::json j = {
        {"path", o.Path()}, {"active", o.ActiveInHierarchy()}, {"position", ToJson(o.Position())}};
    if (withBounds) {
        auto b = ColliderBounds(o);
        j["bounds"] = b ? nlohmann::json{{"min", ToJson(b->min)}, {"max", ToJson(b->max)}}
                        : nlohmann::json(nullptr);
    }
    return j;
}

// Falls back to the first manager on an active object when there is no player controller or it has
// no character set.
game::CharacterManager* PlayerCharacter(Engine& engine) {
    if (auto* player = game::ControlerPlayer::instance.Get())
        if (auto* cm = player->characterManager.Get()) return cm;
    for (auto* cm : engine.FindAll<game::CharacterManager>())
        if (cm->GetObject().ActiveInHierarchy()) return cm;
    return nullptr;
}

Status TeleportCharacter(Engine& engine, glm::vec3 position) {
    // Checked before anything is touched, so a NaN or infinite coordinate leaves the character
    // where it was.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return Fail("the position must be three finite numbers");
    game::CharacterManager* cm = PlayerCharacter(engine);
    if (!cm) return Fail("there is no player character");
    cm->GetObject().SetPosition(position);
    // The sync must follow the move, so that the controller takes up the new position.
    if (CharacterController* cc = cm->characterController.Get()) cc->SyncFromObject();
    if (auto* player = game::ControlerPlayer::instance.Get()) player->ResetVelocity();
    return Status::Ok();
}

// "Coin#3" gives "Coin" and 3; "#3", "Coin#", "Coin#-1" and "Coin#3x" are refused. Both outputs
// are written even when the result is false.
bool SplitClassIndex(std::string_view text, std::string& typeName, size_t& index) {
    index = 0;
    size_t hash = text.find('#');
    typeName = std::string(text.substr(0, hash));
    if (hash == std::string_view::npos) return !typeName.empty();
    std::string_view digits = text.substr(hash + 1);
    // Parsing stops at the first non-digit without an error, hence the check below that it reached
    // the end.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    return !typeName.empty() && !digits.empty() && ec == std::errc() &&
           end == digits.data() + digits.size();
}

Result<Component*> PickComponent(Engine& engine, std::string_view selector) {
    std::string type;
    size_t index = 0;
    if (!SplitClassIndex(selector, type, index))
        return Fail("'" + std::string(selector) + "': expected Class or Class#N");
    std::vector<Component*> all = ComponentsOfType(engine, type);
    if (all.empty()) return Fail("no live component of type '" + type + "'");
    // The index alone cannot tell "Coin" from "Coin#0", as both give 0. With "#0" the first
    // instance is returned whether it has woken or not.
    if (selector.find('#') != std::string_view::npos) {
        if (index >= all.size())
            return Fail("'" + std::string(selector) + "': only " + std::to_string(all.size()) +
                        " live " + type);
        return all[index];
    }
    auto woke = std::find_if(all.begin(), all.end(), [](Component* c) { return c->awakeCalled(); });
    return woke != all.end() ? *woke : all.front();
}

}  // namespace hs::app
