#pragma once
// The Animator component runs an animator controller on its object: it keeps the parameter
// values, picks transitions, plays the state's clip onto the targets below the object and calls
// the clip's events on the object's components. The AnimatorSystem advances every enabled
// animator once per frame in the Animate phase (after Update, routines and delayed calls).
//
// Per frame: (1) at most one transition is chosen, from the parameters as they stand - Any
// transitions first, then the current state's, in file order; (2) time advances by
// dt * speed * state speed; (3) the pose is written; (4) the events passed are called (those of
// both states during a fade).
// speed 0 freezes time, cross-fades and events, but a condition still cuts to its state.
// A cross-fade (duration > 0) blends every property both states write (rotations by slerp,
// bools switch half-way); an interruption completes the running fade at once, then starts anew.
// A disabled animator (or one on an inactive object) neither advances nor writes, and keeps
// its state and parameters for when it is enabled again.
//
// Triggers versus bools, frame by frame. States Idle, Run, Jump; transitions Idle->Run on "Run",
// Run->Idle on "!Run", Idle->Jump on trigger "Jump", Jump->Idle at exit time 1. "-" = unchanged.
//
//  row | calls before the frame's Animate       | state | Run   | Jump  | why
//  ----+----------------------------------------+-------+-------+-------+-------------------------
//   1  | SetBool("Run", true)                   | Run   | true  | -     | a bool fires and stays
//   2  | nothing (next frame)                   | Run   | true  | -     | and keeps holding it
//   3  | SetBool Run true, then false           | Idle  | false | -     | the last value counts
//   4  | SetTrigger("Jump") in Idle             | Jump  | -     | unset | used up by its transition
//   5  | SetTrigger("Jump") in Run              | Run   | -     | set   | nothing uses it: it waits
//   6  | then SetBool("Run", false)             | Idle  | false | set   | one transition per frame
//   7  | nothing (next frame)                   | Jump  | -     | unset | the waiting trigger fires
//   8  | SetTrigger, then ResetTrigger          | Idle  | -     | unset | nothing happens
//   9  | SetTrigger("Jump") twice               | Jump  | -     | unset | triggers do not count up
//  10  | speed = 0, SetBool("Run", true)        | Run   | true  | -     | still cuts when frozen
//  11  | SetTrigger during an uninterruptible   | (fade | -     | set   | fires once the fade ends
//      | fade from Jump to Idle                 | ends) |       |       |
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace hs {

class Animator;

/// Advances every enabled animator in the Animate phase.
///
/// Animators past the engine's focus (the main camera's far plane) rest when their future is
/// a matter of time alone: no fade runs, the playing clip has no events and no transition out
/// of the state holds or could come to hold without a parameter write. A resting animator is
/// filed by where it stands and costs nothing per frame; when the focus comes near, or a
/// parameter is set or a state played on it, it is brought up to the present (its time
/// advanced by the frames it missed) and its pose written, so it stands exactly where it
/// would have stood had it played all along.
class AnimatorSystem final : public EngineSystem {
public:
    /// With a clock, animators that ask for it run on real frame time.
    explicit AnimatorSystem(const Clock* clock = nullptr) : clock_(clock) {}
    /// Advances every running animator by dt game seconds; puts far ones to rest, wakes near.
    void Animate(float dt) override;
    /// Called by an animator as it is enabled.
    void Add(Animator* animator);
    /// Called by an animator as it is disabled (safe during Animate).
    void Remove(Animator* animator);
    /// Brings a resting animator up to the present and back into the walk (safe during Animate).
    void Wake(Animator* animator);
    /// Number of enabled animators, resting ones included.
    size_t Count() const;
    /// Number of resting animators.
    size_t RestingCount() const { return restingCount_; }

private:
    static constexpr uint64_t kRestCheckFrames = 16;
    static constexpr float kCellSize = 64.0f;  // metres of a resting animator's filing cell
    struct Entry {
        Ref<Animator> animator;
        uint64_t order = 0;  // when it joined: the walk keeps that order
        bool fresh = true;   // not looked at yet: decided on its first frame
    };
    static uint64_t CellOf(glm::vec3 position);
    void PutToRest(size_t index);
    void WakeNear(Engine& engine);

    const Clock* clock_;
    Engine* engine_ = nullptr;    // the animators' engine, known once one joins
    std::vector<Entry> running_;  // in the order they joined
    bool holes_ = false;          // running_ has emptied entries, removed after the walk
    std::map<uint64_t, std::vector<Entry>> restingCells_;  // by CellOf where each came to rest
    size_t restingCount_ = 0;
    uint64_t nextOrder_ = 0;
    uint64_t sweepCell_ = 0;  // the cell looked at whole next, for animators moved while resting
    // Game and real seconds played since the start, and before this frame.
    double played_ = 0.0, playedUnscaled_ = 0.0;
    double playedBefore_ = 0.0, playedUnscaledBefore_ = 0.0;
    uint64_t frame_ = 0;
    size_t walkIndex_ = 0;
    bool walking_ = false;
};

/// Plays an animator controller on its object.
class Animator final : public Component {
    HS_COMPONENT(Animator)
public:
    AssetRef<AnimatorController> controller;  ///< content: "controller": "<name under animations/>"
    float speed = 1.0f;                       ///< playback speed; 0 freezes time and events
    bool unscaledTime = false;  ///< runs on real frame time (menus over a paused game)

    /// Content fields: controller, speed and unscaledTime.
    void Fields(FieldVisitor& v) override;
    /// Takes the controller's default state and parameter values.
    void Awake() override;
    /// Joins the animator system.
    void OnEnable() override;
    /// Leaves the animator system; state and parameters are kept.
    void OnDisable() override;

    // --- parameters: a missing name or a wrong kind logs once and does nothing ------------
    /// Sets a bool parameter.
    void SetBool(std::string_view name, bool value);
    /// A bool's value, or whether a trigger is set; false when missing.
    bool GetBool(std::string_view name) const;
    /// Sets a trigger; it stays set until a transition uses it or ResetTrigger.
    void SetTrigger(std::string_view name);
    /// Clears a trigger.
    void ResetTrigger(std::string_view name);
    /// Sets a float parameter.
    void SetFloat(std::string_view name, float value);
    /// A float parameter's value; 0 when missing.
    float GetFloat(std::string_view name) const;
    /// Sets an int parameter.
    void SetInteger(std::string_view name, int value);
    /// An int parameter's value; 0 when missing.
    int GetInteger(std::string_view name) const;
    /// True when the controller has a parameter of that name (does not log).
    bool HasParameter(std::string_view name) const;

    // --- states ---------------------------------------------------------------------------
    /// Jumps to a state at a normalized time, ending any cross-fade; an unknown name logs once.
    void Play(std::string_view state, float normalizedTime = 0.0f);
    /// The current state's name ("" without a controller); during a fade, the state faded from.
    const std::string& CurrentStateName() const;
    /// True when the current state has that name.
    bool IsInState(std::string_view state) const { return CurrentStateName() == state; }
    /// Time in the current state in state lengths: 0.5 is half-way, 2.25 a quarter into loop 3.
    float NormalizedTime() const;
    /// True while a cross-fade runs.
    bool IsInTransition() const { return next_.state >= 0; }

    /// Runs one frame of dt seconds (the AnimatorSystem calls it for enabled animators).
    void Advance(float dt);
    /// Finds the track targets again (after objects below were added or renamed).
    void Rebind();

private:
    friend class AnimatorSystem;
    /// True when the animator's future is a matter of time alone (see AnimatorSystem).
    bool CanRest() const;
    /// Advances a rested animator's time by the seconds it missed and writes its pose.
    void CatchUp(double seconds);
    /// A resting animator wakes before anything that could change its course.
    void WakeIfResting();

    struct Playing {
        int state = -1;
        double time = 0.0;  // seconds of clip time since the state was entered
        double laps = 0.0;  // whole loops of the clip in `time` when last looked at (a hint)
    };
    struct Value {
        bool b = false;
        int i = 0;
        float f = 0.0f;
    };
    struct Bound {
        Ref<Object> target;
        Ref<Component> component;
        bool resolved = false;
        bool failed = false;
        // The last Euler sample turned into a rotation: a resting door costs no trigonometry.
        glm::vec4 euler{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::quat normalized{1.0f, 0.0f, 0.0f, 0.0f};  // glm::normalize(rotation)
        bool hasRotation = false;
    };
    struct Pending {
        double at;
        const AnimationEvent* event;
    };
    struct Pose {
        std::vector<glm::vec4> values;
        std::vector<char> has;
    };

    /// Advance's work, inlined into the AnimatorSystem's walk.
    void Step(float dt);
    bool EnsureReady();
    /// Getters see the controller field's current value too (binding is a lazy cache of it).
    Animator& Synced() const;
    Value* Param(std::string_view name, ParameterType type, const char* use) const;
    bool Holds(const AnimatorCondition& c) const;
    bool CanFire(const AnimatorTransition& t, const Playing& from) const;
    void EvaluateTransitions();
    void StartTransition(int index);
    double StateLength(int state) const;
    void AdvanceState(Playing& p, double dt);
    void Sample(const Playing& p, Pose& pose) const;
    void WritePose();
    /// The pose during a cross-fade, both states blended (out of line: WritePose's common case
    /// is one clip written straight).
    [[gnu::noinline]] void WriteFade();
    /// Writes one binding: a rotation given as a quaternion, with its normalized form when known,
    /// or any value (an Euler rotation is turned into a quaternion here).
    void Write(size_t binding, glm::vec4 value, const glm::quat* rotation,
               const glm::quat* normalized = nullptr);
    /// Writes an Euler sample as a rotation, turned into a quaternion once while it repeats.
    void WriteEuler(Bound& r, Object& o, glm::vec4 value);
    [[gnu::noinline]] void WriteField(Bound& bound, const TrackBinding& tb, glm::vec4 value);
    Bound* Resolve(size_t binding);
    void FireEvents();
    void Call(const AnimationEvent& e);
    void WarnOnce(const std::string& key, const std::string& message) const;
    std::string Describe() const;

    AssetRef<AnimatorController> boundRef_;      // controller the state below belongs to
    const AnimatorController* bound_ = nullptr;  // boundRef_.get()
    std::vector<Value> values_;
    uint64_t valuesVersion_ = 0;  // steps whenever a parameter's value changes
    // The transition pass found nothing to fire from `state` at `version`, with no exit time
    // among the candidates: it cannot find one until the parameters or the state change.
    struct Quiet {
        uint64_t version = 0;
        int state = -1;
    } quiet_;
    template <class T>
    void Change(T& slot, T value) {
        if (slot != value) ++valuesVersion_;
        slot = value;  // also when equal: -0 and 0 read back as they were set
    }
    Playing current_;
    Playing next_;  // state faded to, or none
    int transition_ = -1;
    double fadeTime_ = 0.0;
    std::vector<Bound> bindings_;
    mutable std::set<std::string, std::less<>> warned_;  // diagnostics only
    std::vector<Pending> pending_;
    Pose from_, to_;
    // Kept by the AnimatorSystem while resting: where it is filed and since when.
    bool resting_ = false;
    uint64_t restCell_ = 0;
    double restingSince_ = 0.0;
    AssetRef<AnimatorController> restedWith_;
};

}  // namespace hs
