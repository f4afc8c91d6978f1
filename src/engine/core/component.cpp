/*
 * Keeps a component's enabled flag in step with its hooks and passes routines and delayed calls to
 * the engine's scheduler. Delayed calls are filed under the component itself, so equal names on
 * different components stay apart. The engine is reached through object_, so the component must be
 * attached before these calls.
 */
#include "engine/core/component.h"

#include <atomic>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace hs {

unsigned NewComponentFamilyBit() {
    static std::atomic<unsigned> next{0};
    unsigned index = next++;
    // Index 0 gives bit 1 and index 3 gives 8. From index 32 on the result is 0, since shifting a
    // 32-bit value that far is undefined.
    HS_ASSERT(index < 32);  // Families() holds one bit per family head
    return index < 32 ? 1u << index : 0u;
}

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // In these states only the flag changes and no hook runs.
    if (!awoken_ || destroying_ || !object_->ActiveInHierarchy()) return;
    if (enabled && !enableCalled_) {
        // Set before OnEnable, so a SetEnabled(false) made inside that hook still gets its
        // OnDisable.
        enableCalled_ = true;
        GetEngine().StartWhenEnabled(this);
        OnEnable();
    } else if (!enabled && enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // Like a routine on an inactive object, which could never run, it is refused.
    if (!object_->ActiveInHierarchy() || destroying_) {
        LogWarn("routine not started: {} on '{}' is inactive", TypeName(), object_->Path());
        return {};
    }
    Engine& e = GetEngine();
    return e.GetScheduler().Start(this, std::move(routine), e.Time(), e.GetClock().FrameCount());
}

void Component::StopRoutine(RoutineHandle handle) {
    GetEngine().GetScheduler().Stop(handle);
}
void Component::StopAllRoutines() {
    GetEngine().GetScheduler().StopAll(this);
}

void Component::Invoke(std::string name, float delay, std::function<void()> fn) {
    Engine& e = GetEngine();
    // The due time is absolute: at 12 s, a delay of 3 gives 15.
    e.GetScheduler().Invoke(this, std::move(name), e.Time() + delay, 0.0f, std::move(fn));
}

void Component::InvokeRepeating(std::string name, float delay, float interval,
                                std::function<void()> fn) {
    Engine& e = GetEngine();
    e.GetScheduler().Invoke(this, std::move(name), e.Time() + delay, interval, std::move(fn));
}

void Component::CancelInvoke(std::string_view name) {
    GetEngine().GetScheduler().CancelInvoke(this, name);
}
void Component::CancelInvoke() {
    GetEngine().GetScheduler().CancelAllInvokes(this);
}
bool Component::IsInvoking(std::string_view name) const {
    return GetEngine().GetScheduler().IsInvoking(this, name);
}

}  // namespace hs
