#pragma once
// Animation clips: tracks of keyed values over time (linear between keys, held for bools) and
// events that call a handler by name at a clip time. Clips live inside an animator controller
// file (see animator_controller.h for the content format).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace hs {

/// What a track drives on its target object.
enum class TrackProperty {
    LocalPosition,  ///< vec3
    LocalRotation,  ///< vec3 Euler degrees, interpolated per angle (0 -> 360 turns once)
    LocalScale,     ///< vec3
    Active,         ///< bool: shows or hides the target
    Field,          ///< a field of a component: "Type.field" (or "Type.enabled")
};

/// Where tracks write: a target below the animator's object and one property of it. Tracks of
/// all clips of a controller that write the same place share one binding (for cross-fades).
struct TrackBinding {
    std::string path;  ///< relative to the animator's object; "" is the object itself
    TrackProperty property = TrackProperty::LocalPosition;
    std::string componentType;  ///< Field only: registered component type name
    std::string field;          ///< Field only: field name, dotted for nested records
    int width = 3;              ///< numbers per value: 1 (float, int, bool) to 4 (colour)
    bool step = false;          ///< bools hold each key until the next one
};

/// One key: a time in seconds and a value (width numbers used; bools are 0 or 1).
struct TrackKey {
    float time = 0.0f;
    glm::vec4 value{0.0f};
};

/// The keys of one binding in one clip.
struct AnimationTrack {
    int binding = 0;             ///< index into the controller's bindings
    bool step = false;           ///< copy of the binding's step flag
    std::vector<TrackKey> keys;  ///< in time order, at least one

    /// The value at a clip time: clamped to the first and last key, linear or held between.
    glm::vec4 Sample(float time) const;

    /// The last sample an animator took, and its rotation once one was made of it: the coins
    /// of a map play one clip in step, so one evaluation a frame serves them all (animators
    /// run on the engine's one thread).
    struct LastSample {
        float time = 0.0f;
        glm::vec4 value{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::quat normalized{1.0f, 0.0f, 0.0f, 0.0f};  // glm::normalize(rotation)
        bool valid = false;
        bool hasRotation = false;
    };
    mutable LastSample last;
};

/// A handler call at a clip time, with an optional argument as text.
struct AnimationEvent {
    float time = 0.0f;
    std::string handler;   ///< a name from Component::Handlers of the animator object's components
    std::string argument;  ///< "" for handlers without argument; parsed per handler kind
};

/// A named clip of a controller.
struct AnimationClip {
    std::string name;
    float duration = 0.0f;  ///< seconds; the given value or the last key or event time
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  ///< in time order

    /// The clip time last worked out from a state's time (see AnimationTrack::LastSample).
    struct LastClipTime {
        double stateTime = -1.0;  // state times are never negative: none yet
        bool loop = false;
        float clipTime = 0.0f;
    };
    mutable LastClipTime lastClipTime;
};

}  // namespace hs
