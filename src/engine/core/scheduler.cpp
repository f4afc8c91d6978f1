#include "engine/core/scheduler.h"

#include <algorithm>
#include <utility>

#include "engine/core/component.h"

namespace hs {

Scheduler::~Scheduler() {
    for (auto& e : routines_)
        if (e->outer) e->outer.destroy();
}

void Scheduler::Step(Entry& entry, double time, uint64_t frame) {
    uint64_t outerRunning = running_;  // routines may start routines
    running_ = entry.id;
    RoutineState& s = *entry.state;
    s.resumePoint.resume();
    // Nested routines hand over here instead of by a tail call from one coroutine into the
    // next, which WebAssembly cannot make without its tail-call feature.
    while (s.handOver) std::exchange(s.handOver, {}).resume();
    running_ = outerRunning;
    if (s.hasPending) {
        s.hasPending = false;
        s.wakeTime = time + s.pendingSeconds;
        s.wakeFrame = frame + 1;
    }
}

RoutineHandle Scheduler::Start(Component* owner, Routine routine, double time, uint64_t frame) {
    if (!routine.handle()) return {};
    auto entry = std::make_unique<Entry>();
    entry->id = nextId_++;
    entry->owner = owner;
    entry->life = owner->Life();
    entry->state = std::make_shared<RoutineState>();
    entry->outer = routine.Release();
    entry->outer.promise().state = entry->state;
    entry->state->resumePoint = entry->outer;
    Entry& e = *entry;
    routines_.push_back(std::move(entry));
    RoutineHandle handle{e.id};
    // The vector may grow while the first step runs (it can start routines), so keep the Entry
    // on the heap and reach it through e.
    Step(e, time, frame);
    return handle;
}

void Scheduler::Stop(RoutineHandle handle) {
    for (auto& e : routines_)
        if (e->id == handle.id) e->stopped = true;
}

void Scheduler::StopAll(const Component* owner) {
    for (auto& e : routines_)
        if (e->owner == owner) e->stopped = true;
}

void Scheduler::Invoke(Component* owner, std::string name, double due, float interval,
                       std::function<void()> fn) {
    calls_.push_back(
        {owner, owner->Life(), std::move(name), due, interval, std::move(fn), nextOrder_++, false});
}

void Scheduler::CancelInvoke(const Component* owner, std::string_view name) {
    for (auto& c : calls_)
        if (c.owner == owner && c.name == name) c.cancelled = true;
}

void Scheduler::CancelAllInvokes(const Component* owner) {
    for (auto& c : calls_)
        if (c.owner == owner) c.cancelled = true;
}

bool Scheduler::IsInvoking(const Component* owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
        return c.owner == owner && c.name == name && !c.cancelled && c.life->alive;
    });
}

void Scheduler::Run(double time, uint64_t frame) {
    time_ = time;
    frame_ = frame;
    // Routines started during this pass wait for the next frame: only entries present now run.
    size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = *routines_[i];
        if (e.stopped || e.state->done || !e.life->alive) continue;
        if (frame < e.state->wakeFrame || time + 1e-9 < e.state->wakeTime) continue;
        Step(e, time, frame);
    }
    // Delayed calls in due order; ones scheduled during the pass wait for a later frame.
    std::vector<size_t> due;
    for (size_t i = 0; i < calls_.size(); ++i)
        if (!calls_[i].cancelled && calls_[i].life->alive && calls_[i].due <= time + 1e-9)
            due.push_back(i);
    std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
        return calls_[a].due != calls_[b].due ? calls_[a].due < calls_[b].due
                                              : calls_[a].order < calls_[b].order;
    });
    std::vector<uint64_t> dueOrders;
    for (size_t i : due) dueOrders.push_back(calls_[i].order);
    for (uint64_t order : dueOrders) {
        auto it =
            std::find_if(calls_.begin(), calls_.end(), [&](auto& c) { return c.order == order; });
        if (it == calls_.end() || it->cancelled || !it->life->alive) continue;
        std::function<void()> fn = it->fn;
        if (it->interval > 0.0f) {
            it->due += it->interval;
        } else {
            it->cancelled = true;
        }
        fn();
    }
    Reap();
}

void Scheduler::RemoveOwner(const Component* owner) {
    StopAll(owner);
    CancelAllInvokes(owner);
    if (running_ == 0) Reap();
}

void Scheduler::Reap() {
    for (auto& e : routines_) {
        bool finished = e->stopped || e->state->done || !e->life->alive;
        if (finished && e->id != running_ && e->outer) {
            e->outer.destroy();
            e->outer = {};
        }
    }
    std::erase_if(routines_, [&](auto& e) { return !e->outer && e->id != running_; });
    std::erase_if(calls_, [](const Call& c) { return c.cancelled || !c.life->alive; });
}

}  // namespace hs
