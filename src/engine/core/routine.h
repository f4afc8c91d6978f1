#pragma once
// Routines: C++20 coroutines that run on game time. A routine belongs to a component; it starts
// at once (its first step runs inside StartRoutine), suspends on `co_await WaitSeconds{s}` or
// `co_await NextFrame{}`, can await another Routine, and is stopped by handle, by
// StopAllRoutines, and when its object becomes inactive or is destroyed.
#include <cstdint>
#include <exception>
#include <memory>

#include "engine/core/coroutine.h"

namespace hs {

/// Shared state of one running routine chain (the outer routine and any routine it awaits).
struct RoutineState {
    coro::coroutine_handle<> resumePoint;  ///< innermost suspended coroutine
    coro::coroutine_handle<> handOver;     ///< to run next: a nested routine starting or ending
    double wakeTime = 0.0;                 ///< game time at which to resume
    uint64_t wakeFrame = 0;                ///< first frame at which it may resume
    float pendingSeconds = 0.0f;           ///< wait requested by the last suspension
    bool hasPending = false;               ///< the scheduler still has to turn it into a wake time
    bool done = false;                     ///< the outer routine has finished
};

/// The return type of a routine coroutine.
class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state;
        coro::coroutine_handle<> parent;  ///< the routine awaiting this one, if nested

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(coro::coroutine_handle<promise_type> h) noexcept {
                promise_type& p = h.promise();
                if (p.parent)
                    p.state->handOver = p.parent;
                else if (p.state)
                    p.state->done = true;
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle_ = other.handle_;
            other.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    /// Awaiting a routine runs it to completion inside the awaiting one.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P>
    void await_suspend(coro::coroutine_handle<P> awaiting) noexcept {
        promise_type& child = handle_.promise();
        child.parent = awaiting;
        child.state = awaiting.promise().state;
        child.state->resumePoint = handle_;
        child.state->handOver = handle_;
    }
    void await_resume() noexcept {}

    Handle handle() const { return handle_; }
    /// Gives up ownership of the coroutine frame.
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    void Destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

/// Suspends a routine for a number of seconds of game time (at least until the next frame).
struct WaitSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<Routine::promise_type> h) const noexcept {
        RoutineState& s = *h.promise().state;
        s.resumePoint = h;
        s.pendingSeconds = seconds;
        s.hasPending = true;
    }
    void await_resume() const noexcept {}
};

/// Suspends a routine until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<Routine::promise_type> h) const noexcept {
        RoutineState& s = *h.promise().state;
        s.resumePoint = h;
        s.pendingSeconds = 0.0f;
        s.hasPending = true;
    }
    void await_resume() const noexcept {}
};

/// Identifies a started routine; stale handles stop nothing.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace hs
