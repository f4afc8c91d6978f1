#pragma once
// The tween service: values driven from a start to an end over game time with an ease.
//
//   auto& tweens = *engine.GetService<TweenService>();
//   tweens.Scale(icon, 1.4f, 1.0f).SetLoops(-1, LoopType::Yoyo);
//   tweens.To(image, [=] { return image->fill; }, [=](float f) { image->fill = f; }, 1.0f, 3.0f)
//       .OnComplete([=] { load->allowSceneActivation = true; });
//
// Timing rules:
// - Tweens advance in the Animate phase on game time (time scale 0 freezes them). A tween
//   created during a frame first advances in the next frame, so its clock starts at creation.
// - The start ("from") value is read when the tween starts, after its delay.
// - Leftover time of a finished loop carries into the next loop; a finished tween writes its
//   exact end value, then OnUpdate, then OnComplete, and is gone (its handle tests false).
// - A tween whose owner is destroyed is dropped silently: no write, no callback.
// - Callbacks may start, kill or complete any tween: new tweens wait for the next frame and
//   killed ones are removed after the walk.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/anim/easing.h"
#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace hs {

class Clock;
class TweenService;

/// What happens when a loop ends.
enum class LoopType {
    Restart,      ///< jump back to the start value
    Yoyo,         ///< play back to the start value, then forward again
    Incremental,  ///< continue from the end value by the same change
};

/// How an Euler rotation tween turns.
enum class RotateMode {
    Shortest,         ///< the short way between the two orientations
    WholeDifference,  ///< every degree of end - start: 0 -> 1800 spins five turns
};

/// The object a tween belongs to; the tween dies with it.
class TweenOwner {
public:
    /// A tween owned by an object or component; null gives no tween at all.
    TweenOwner(const Lifetime* target) : token_(target ? target->Life() : nullptr), given_(true) {}
    template <class T>
    TweenOwner(const Ref<T>& ref) : token_(ref.Get() ? ref.Token() : nullptr), given_(true) {}
    /// A tween that belongs to nothing; its getter and setter must stay valid.
    static TweenOwner None() { return TweenOwner(); }

private:
    friend class TweenService;
    TweenOwner() = default;
    std::shared_ptr<LifeToken> token_;
    bool given_ = false;
};

/// Values a generic tween can drive.
template <class T>
concept TweenValue = std::is_same_v<T, float> || std::is_same_v<T, glm::vec2> ||
    std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4> || std::is_same_v<T, glm::quat>;

/// A generation-checked handle to a tween; a finished or killed tween's handle tests false and
/// every call on it does nothing. It points at its service, so it is used while the engine lives.
class TweenHandle {
public:
    /// An empty handle; tests false.
    TweenHandle() = default;
    /// True while the tween exists (playing, paused or waiting for its delay).
    bool IsActive() const;
    /// Same as IsActive.
    explicit operator bool() const { return IsActive(); }
    /// True while it exists and is not paused.
    bool IsPlaying() const;

    /// The ease curve (out-quad unless set).
    TweenHandle& SetEase(Ease ease);
    /// Seconds of game time before it starts and reads its start value.
    TweenHandle& SetDelay(float seconds);
    /// Advances on real frame time, so it also plays while the game is paused (menus over a
    /// paused game).
    TweenHandle& SetUnscaled(bool unscaled = true);
    /// Plays count times (-1: endlessly) with the given loop type.
    TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
    /// The end value is an offset from the start value.
    TweenHandle& SetRelative(bool relative = true);
    /// Called once when the tween finishes (never when killed or dropped).
    TweenHandle& OnComplete(std::function<void()> fn);
    /// Called after every write of the value.
    TweenHandle& OnUpdate(std::function<void()> fn);

    /// Removes the tween; with complete it first jumps to the end and calls OnComplete.
    void Kill(bool complete = false);
    /// Jumps to the end value, calls OnComplete and removes the tween.
    void Complete();
    /// Puts the start value back and pauses at the beginning (delay included); Play resumes.
    void Rewind();
    /// Stops advancing until Play.
    void Pause();
    /// Resumes a paused or rewound tween.
    void Play();

    /// Same tween and generation.
    bool operator==(const TweenHandle&) const = default;

private:
    friend class TweenService;
    TweenHandle(TweenService* service, uint32_t index, uint32_t generation)
        : service_(service), index_(index), generation_(generation) {}
    TweenService* service_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

/// Options of a text reveal.
struct TextReveal {
    std::string from;      ///< text shown before the reveal; replaced character by character
    bool richText = true;  ///< "<...>" tags appear whole and take no reveal time
};

namespace detail {
/// The value side of one tween: reads the start, writes the value at an eased progress.
struct TweenTarget {
    virtual ~TweenTarget() = default;
    /// Reads the start value; relative turns the end into start + end.
    virtual void Capture(bool relative) = 0;
    /// Writes the value at progress k of loop cycle (cycle > 0 only for incremental loops).
    virtual void Apply(float k, int cycle) = 0;
};
std::unique_ptr<TweenTarget> MakeTarget(std::function<float()> get, std::function<void(float)> set,
                                        float end);
std::unique_ptr<TweenTarget> MakeTarget(std::function<glm::vec2()> get,
                                        std::function<void(glm::vec2)> set, glm::vec2 end);
std::unique_ptr<TweenTarget> MakeTarget(std::function<glm::vec3()> get,
                                        std::function<void(glm::vec3)> set, glm::vec3 end);
std::unique_ptr<TweenTarget> MakeTarget(std::function<glm::vec4()> get,
                                        std::function<void(glm::vec4)> set, glm::vec4 end);
std::unique_ptr<TweenTarget> MakeTarget(std::function<glm::quat()> get,
                                        std::function<void(glm::quat)> set, glm::quat end);
}  // namespace detail

/// Runs every tween; installed as an engine service and system (see InstallAnim).
class TweenService final : public EngineSystem {
public:
    /// clock: the engine clock, to tell tweens created during a frame (nullptr when standalone).
    explicit TweenService(const Clock* clock = nullptr);
    ~TweenService() override;
    /// Handles point at the service: it is not copied.
    TweenService(const TweenService&) = delete;
    TweenService& operator=(const TweenService&) = delete;

    /// Drives any value from its current value (read at start) to end over duration seconds.
    template <TweenValue T>
    TweenHandle To(TweenOwner owner, std::type_identity_t<std::function<T()>> get,
                   std::type_identity_t<std::function<void(T)>> set, T end, float duration) {
        return Add(std::move(owner), detail::MakeTarget(std::move(get), std::move(set), end),
                   duration);
    }

    // --- object shortcuts; the object owns the tween ------------------------------------
    /// World position.
    TweenHandle Move(Object* object, glm::vec3 end, float duration);
    /// Local position.
    TweenHandle LocalMove(Object* object, glm::vec3 end, float duration);
    /// World rotation to Euler degrees.
    TweenHandle Rotate(Object* object, glm::vec3 endDegrees, float duration,
                       RotateMode mode = RotateMode::Shortest);
    /// Local rotation to Euler degrees.
    TweenHandle LocalRotate(Object* object, glm::vec3 endDegrees, float duration,
                            RotateMode mode = RotateMode::Shortest);
    /// Local scale.
    TweenHandle Scale(Object* object, glm::vec3 end, float duration);
    /// Uniform local scale.
    TweenHandle Scale(Object* object, float end, float duration) {
        return Scale(object, glm::vec3(end), duration);
    }

    /// Reveals text character by character through a setter (UTF-8 aware).
    TweenHandle Text(TweenOwner owner, std::function<void(const std::string&)> set,
                     std::string text, float duration, TextReveal options = {});

    // --- by owner --------------------------------------------------------------------------
    /// Kills every tween of an owner (completing each first when asked); returns how many.
    int KillAll(TweenOwner owner, bool complete = false);
    /// Rewinds every tween of an owner; returns how many.
    int RewindAll(TweenOwner owner);
    /// Kills every tween without callbacks.
    void Clear();
    /// Number of live tweens.
    size_t ActiveCount() const;

    /// Advances every tween by dt seconds. With an engine clock, tweens created in the current
    /// frame wait for the next, so call it standalone (no clock) or let Engine::Frame drive it.
    void Advance(float dt);
    /// The engine's Animate phase.
    void Animate(float dt) override { Advance(dt); }

private:
    friend class TweenHandle;
    struct Tween;
    TweenHandle Add(TweenOwner owner, std::unique_ptr<detail::TweenTarget> target, float duration);
    Tween* Live(const TweenHandle& h);
    const Tween* Find(const TweenHandle& h) const;
    uint64_t CurrentFrame() const;
    void Step(Tween& t, double dt);
    void Write(Tween& t);
    void Finish(Tween& t);
    void Drop(uint32_t index);
    void RewindTween(Tween& t);
    void CompleteTween(uint32_t index);
    void Compact();

    struct Slot {
        uint32_t generation = 1;  // starts at 1 so a default handle is never valid
        std::unique_ptr<Tween> tween;
    };
    const Clock* clock_;
    uint64_t ownFrame_ = 0;
    std::vector<Slot> slots_;
    std::vector<uint32_t> order_;  // live and dead slot indices in creation order
    std::vector<uint32_t> free_;
    int walking_ = 0;  // > 0 while Advance walks order_
};

}  // namespace hs
