#pragma once
// The player area's few touch points with the animation and UI modules, in one place: the
// animator parameters, the joystick and the drag events. Kept inline so the area's sources read
// the same whichever of the modules a build carries.
#include <glm/glm.hpp>

#include <string_view>

#include "game/game_types.h"

#if __has_include("engine/anim/animator.h")
#include "engine/anim/animator.h"
#define HS_PLAYER_HAS_ANIM 1
#else
#define HS_PLAYER_HAS_ANIM 0
#endif

#include "engine/ui/controls.h"

namespace hs::game {

/// Sets a bool parameter of an animator, if there is one.
inline void SetAnimBool(const Ref<Animator>& animator, std::string_view name, bool value) {
#if HS_PLAYER_HAS_ANIM
    if (Animator* a = animator.Get()) a->SetBool(name, value);
#else
    (void)animator, (void)name, (void)value;
#endif
}

/// Fires a trigger parameter of an animator, if there is one.
inline void FireAnimTrigger(const Ref<Animator>& animator, std::string_view name) {
#if HS_PLAYER_HAS_ANIM
    if (Animator* a = animator.Get()) a->SetTrigger(name);
#else
    (void)animator, (void)name;
#endif
}

/// Sets an animator's playback speed, if there is one.
inline void SetAnimatorSpeed(const Ref<Animator>& animator, float speed) {
#if HS_PLAYER_HAS_ANIM
    if (Animator* a = animator.Get()) a->speed = speed;
#else
    (void)animator, (void)speed;
#endif
}

/// Enables or disables an animator, if there is one.
inline void SetAnimatorEnabled(const Ref<Animator>& animator, bool enabled) {
#if HS_PLAYER_HAS_ANIM
    if (Animator* a = animator.Get()) a->SetEnabled(enabled);
#else
    (void)animator, (void)enabled;
#endif
}

/// Declares an animator reference field.
inline void VisitAnimatorField(FieldVisitor& v, const char* name, Ref<Animator>& animator) {
#if HS_PLAYER_HAS_ANIM
    v(name, animator);
#else
    (void)v, (void)name, (void)animator;
#endif
}

/// Declares a joystick reference field.
inline void VisitJoystickField(FieldVisitor& v, const char* name, Ref<Joystick>& joystick) { v(name, joystick); }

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
