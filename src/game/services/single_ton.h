#pragma once
// A self-registering component base: the first live T becomes the instance; later ones destroy
// their objects. Instance() makes one on demand.
#include "game/game_types.h"

namespace hs::game {

/// Base of a component type T with one registered instance.
template <class T>
class singleTon : public Component {
public:
    /// Keep the instance alive across scene changes.
    bool dontDestroy = false;

    /// The registered instance, created on an empty object named after T when there is none.
    static T* Instance();

    /// The registered instance, one per T (tests may clear it).
    static inline Ref<T> m_instance;

    /// Registers this one, or destroys its object when another is live.
    void Awake() override;
};

// The member bodies are templates: whoever implements them puts them in a header beside this one
// (single_ton_internal.h) and instantiates singleTon<poolManager> explicitly in pool_manager.cpp.

}  // namespace hs::game
