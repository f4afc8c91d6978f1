#pragma once
// A self-registering component base: the first live T becomes the instance; later ones destroy
// their objects. Instance(engine) makes one on demand.
#include "game/game_types.h"

namespace hs::game {

/// Base of a component type T with one registered instance.
template <class T>
class singleTon : public Component {
public:
    /// Keep the instance alive across scene changes.
    bool dontDestroy = false;

    /// The registered instance, or nullptr when none is live. Callers that hold a component
    /// should use Instance(engine), which creates one on demand.
    static T* Instance();
    /// The registered instance, created on an empty object named after T when there is none.
    static T* Instance(Engine& engine);

    /// The registered instance, one per T (tests may clear it).
    static inline Ref<T> m_instance;

    /// Registers this one, or destroys its object when another is live.
    void Awake() override;
    /// Declares dontDestroy.
    void Fields(FieldVisitor& v) override;
};

// The member bodies live in single_ton_internal.h; each user instantiates its singleTon<T>
// explicitly in its own source (pool_manager.cpp for the pool manager).

}  // namespace hs::game
