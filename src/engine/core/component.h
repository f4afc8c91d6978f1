#pragma once
// Components: the behaviour attached to objects. The engine calls the lifecycle hooks in the
// order written down in engine.h; a component reaches its object, the engine services, its
// routines and its delayed calls from here.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/contact.h"
#include "engine/core/fields.h"
#include "engine/core/handlers.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

/// Declares the registered type name of a component class (used by content and the console),
/// and which per-frame hooks it overrides, so the engine calls only those.
#define HS_COMPONENT(Type)                          \
public:                                             \
    static constexpr const char* kTypeName = #Type; \
    const char* TypeName() const override {         \
        return kTypeName;                           \
    }                                               \
    unsigned FramePhases() const override {         \
        return ::hs::FramePhasesOf<Type>();         \
    }

namespace hs {

class Engine;
class Component;

/// Per-frame hooks a component type overrides.
enum FramePhase : unsigned {
    kPhaseFixedUpdate = 1,
    kPhaseUpdate = 2,
    kPhaseLateUpdate = 4,
    kPhaseAll = 7
};

/// The hooks T overrides: an inherited hook's member pointer still names Component.
template <class T>
constexpr unsigned FramePhasesOf() {
    using Hook = void (Component::*)();
    return (std::is_same_v<decltype(&T::FixedUpdate), Hook> ? 0u : unsigned(kPhaseFixedUpdate)) |
           (std::is_same_v<decltype(&T::Update), Hook> ? 0u : unsigned(kPhaseUpdate)) |
           (std::is_same_v<decltype(&T::LateUpdate), Hook> ? 0u : unsigned(kPhaseLateUpdate));
}

/// A bit of its own for a family head, handed out on first use, so core names no family.
unsigned NewComponentFamilyBit();

/// Makes a component class the head of a family, for the types hot paths look up every frame:
/// lookups of the class (not of classes derived from it, which head their own family or none)
/// test the family's bit instead of a dynamic_cast.
#define HS_FAMILY_HEAD(Type)                                       \
public:                                                            \
    using FamilyOwner = Type;                                      \
    static unsigned FamilyBit() {                                  \
        static const unsigned bit = ::hs::NewComponentFamilyBit(); \
        return bit;                                                \
    }                                                              \
                                                                   \
private:                                                           \
    bool familyJoined_ = (JoinFamily(FamilyBit()), true);          \
                                                                   \
public:

/// Base of every component.
class Component : public Lifetime {
public:
    ~Component() override;

    /// Registered type name.
    virtual const char* TypeName() const = 0;
    /// The per-frame hooks this type overrides (HS_COMPONENT fills it in).
    virtual unsigned FramePhases() const { return kPhaseAll; }
    /// Declares the fields content can set and the console can read.
    virtual void Fields(FieldVisitor&) {}
    /// Lists the public handlers content can bind (buttons, pointer handlers, animation events).
    virtual void Handlers(HandlerTable&) {}

    // --- lifecycle hooks (see Engine for the order) ----------------------------------------
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(const Contact&) {}
    virtual void OnTriggerStay(const Contact&) {}
    virtual void OnTriggerExit(const Contact&) {}
    virtual void OnCollisionEnter(const Contact&) {}

    /// The object this component is attached to.
    Object& GetObject() const { return *object_; }
    Engine& GetEngine() const { return object_->GetEngine(); }
    /// Updates run only while enabled and the object is active.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return enabled_ && object_->ActiveInHierarchy(); }
    template <class T>
    T* GetComponent() const {
        return object_->GetComponent<T>();
    }

    // --- routines --------------------------------------------------------------------------
    /// Starts a routine; its first step runs now. It stops when the object becomes inactive.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // --- delayed calls ---------------------------------------------------------------------
    /// Calls fn after delay seconds of game time; runs even while the object is inactive.
    void Invoke(std::string name, float delay, std::function<void()> fn);
    /// Calls fn after delay, then every interval seconds.
    void InvokeRepeating(std::string name, float delay, float interval, std::function<void()> fn);
    /// Cancels every pending call of that name on this component.
    void CancelInvoke(std::string_view name);
    /// Cancels every pending call of this component.
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    bool awakeCalled() const { return awoken_; }
    bool started() const { return started_; }
    /// The family bits (HS_FAMILY_HEAD) this component belongs to.
    unsigned Families() const { return families_; }

protected:
    /// Called as a family head is built (HS_FAMILY_HEAD).
    void JoinFamily(unsigned bits) { families_ |= bits; }

private:
    friend class Object;
    friend class Engine;
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran without a matching OnDisable
    bool startWaiting_ = false;  // awoken, not started, out of the engine's walk until enabled
    uint64_t startOrder_ = 0;    // when it woke: Starts run in that order
    bool destroying_ = false;
    unsigned families_ = 0;
    size_t slot_ = 0;  // index in the engine's list of all components
    size_t phaseSlot_[3] = {SIZE_MAX, SIZE_MAX, SIZE_MAX};  // index in each per-phase list
};

namespace detail {
template <class T>
bool TypedComponentSlot<T>::SetFromObject(Object* object) {
    if (!object) {
        ref_.Reset();
        return true;
    }
    T* typed = object->GetComponent<T>();
    ref_ = Ref<T>(typed);
    return typed != nullptr;
}
}  // namespace detail

}  // namespace hs
