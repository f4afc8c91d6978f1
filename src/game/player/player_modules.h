#pragma once
// The player area's touch points with the animator and the on-screen joystick, null-checked in
// one place: the character may be built without an animator, the scene without a joystick.
#include <glm/glm.hpp>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/ui/controls.h"
#include "game/game_types.h"

namespace hs::game {

/// Sets a bool parameter of an animator, if there is one.
inline void SetAnimBool(const Ref<Animator>& animator, std::string_view name, bool value) {
    if (Animator* a = animator.Get()) a->SetBool(name, value);
}

/// Fires a trigger parameter of an animator, if there is one.
inline void FireAnimTrigger(const Ref<Animator>& animator, std::string_view name) {
    if (Animator* a = animator.Get()) a->SetTrigger(name);
}

/// Sets an animator's playback speed, if there is one.
inline void SetAnimatorSpeed(const Ref<Animator>& animator, float speed) {
    if (Animator* a = animator.Get()) a->speed = speed;
}

/// Enables or disables an animator, if there is one.
inline void SetAnimatorEnabled(const Ref<Animator>& animator, bool enabled) {
    if (Animator* a = animator.Get()) a->SetEnabled(enabled);
}

/// The stick that counts this frame: keys and pad are shown on the on-screen joystick, and the
/// larger of its touch deflection and theirs wins (so neither input masks the other).
inline glm::vec2 CombineStick(const Ref<Joystick>& joystick, glm::vec2 keys) {
    if (glm::length(keys) > 1.0f) keys = glm::normalize(keys);  // a diagonal of two keys
    if (Joystick* j = joystick.Get()) {
        j->SetExternal(keys.x, keys.y);
        glm::vec2 stick = j->Axes();
        return glm::length(stick) >= glm::length(keys) ? stick : keys;
    }
    return keys;
}

}  // namespace hs::game
