#pragma once
// Member bodies of singleTon<T>; included only where a singleTon<T> is instantiated.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/services/single_ton.h"

namespace hs::game {

template <class T>
T* singleTon<T>::Instance() {
    return m_instance.Get();
}

template <class T>
T* singleTon<T>::Instance(Engine& engine) {
    if (T* live = m_instance.Get()) return live;
    Object* holder = engine.CreateObject(T::kTypeName);
    // Awake registers it at once, the new object being active.
    holder->AddComponent<T>();
    return m_instance.Get();
}

template <class T>
void singleTon<T>::Awake() {
    if (m_instance.Get() && m_instance.Get() != this) {
        GetEngine().Destroy(&GetObject());
        return;
    }
    m_instance = Ref<T>(static_cast<T*>(this));
    if (dontDestroy) {
        // Awake runs while the engine walks the tree, so the move out of it waits for the
        // frame's delayed calls, which still come before any scene change.
        Invoke("KeepAcrossScenes", 0.0f, [this] {
            GetObject().SetParent(nullptr);
            GetEngine().DontDestroyOnLoad(&GetObject());
        });
    }
}

template <class T>
void singleTon<T>::Fields(FieldVisitor& v) {
    v("dontDestroy", dontDestroy);
}

}  // namespace hs::game
