#pragma once
// Runs routines and delayed calls on game time. Routines belong to a component and stop with
// its object's activity; delayed calls keep running while the object is inactive and stop only
// when cancelled or when the component is destroyed.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace hs {

class Component;

/// Routines and delayed calls of one engine.
class Scheduler {
public:
    ~Scheduler();

    /// Starts a routine owned by a component; runs its first step now.
    RoutineHandle Start(Component* owner, Routine routine, double time, uint64_t frame);
    /// Stops one routine (a routine may stop itself; it ends at its next suspension).
    void Stop(RoutineHandle handle);
    /// Stops every routine of a component.
    void StopAll(const Component* owner);

    /// Schedules fn at time + delay (repeating every interval when interval > 0).
    void Invoke(Component* owner, std::string name, double due, float interval,
                std::function<void()> fn);
    void CancelInvoke(const Component* owner, std::string_view name);
    void CancelAllInvokes(const Component* owner);
    bool IsInvoking(const Component* owner, std::string_view name) const;

    /// Resumes the routines and delayed calls that are due at this time and frame.
    void Run(double time, uint64_t frame);
    /// Forgets everything of a component that is being destroyed.
    void RemoveOwner(const Component* owner);

private:
    struct Entry {
        uint64_t id = 0;
        const Component* owner = nullptr;
        std::shared_ptr<LifeToken> life;
        Routine::Handle outer;
        std::shared_ptr<RoutineState> state;
        bool stopped = false;
    };
    struct Call {
        const Component* owner = nullptr;
        std::shared_ptr<LifeToken> life;
        std::string name;
        double due = 0.0;
        float interval = 0.0f;
        std::function<void()> fn;
        uint64_t order = 0;
        bool cancelled = false;
    };
    void Step(Entry& entry, double time, uint64_t frame);
    void Reap();

    std::vector<std::unique_ptr<Entry>> routines_;
    std::vector<Call> calls_;
    uint64_t nextId_ = 1;
    uint64_t nextOrder_ = 1;
    uint64_t running_ = 0;  // id of the routine being resumed
    double time_ = 0.0;     // time of the last Run or Start, for wake times
    uint64_t frame_ = 0;
};

}  // namespace hs
