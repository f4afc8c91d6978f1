#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/anim_internal.h"
#include "engine/core/log.h"

namespace hs {

namespace {

// A looping clip fires each event at most this often in one frame (frames are capped at 1/3 s).
constexpr double kMaxEventRepeats = 64;

// Sets one field, addressed by a dotted name, through a component's field table; the table is
// walked on every write so components with computed fields see the new value.
class FieldSetter final : public FieldVisitor {
public:
    enum class Outcome { Missing, Set, WrongType };
    FieldSetter(const std::string& dotted, glm::vec4 value, int width, bool isBool)
        : dotted_(dotted), value_(value), width_(width), isBool_(isBool) {}
    Outcome outcome = Outcome::Missing;

    void Visit(const char* n, bool& v, unsigned) override {
        Assign(n, isBool_, [&] { v = value_.x >= 0.5f; });
    }
    void Visit(const char* n, int& v, unsigned) override {
        Assign(n, Number(1), [&] { v = int(std::lround(value_.x)); });
    }
    void Visit(const char* n, float& v, unsigned) override {
        Assign(n, Number(1), [&] { v = value_.x; });
    }
    void Visit(const char* n, glm::vec2& v, unsigned) override {
        Assign(n, Number(2), [&] { v = glm::vec2(value_); });
    }
    void Visit(const char* n, glm::vec3& v, unsigned) override {
        Assign(n, Number(3), [&] { v = glm::vec3(value_); });
    }
    void Visit(const char* n, glm::vec4& v, unsigned) override {
        Assign(n, Number(4), [&] { v = value_; });
    }
    void Visit(const char* n, glm::quat& v, unsigned) override {
        Assign(n, Number(3), [&] { v = QuatFromEulerDegrees(glm::vec3(value_)); });
    }
    void Visit(const char* n, std::string&, unsigned) override {
        Assign(n, false, [] {});
    }
    void VisitObject(const char* n, Ref<Object>&, unsigned) override {
        Assign(n, false, [] {});
    }
    void VisitComponent(const char* n, ComponentRefSlot&, unsigned) override {
        Assign(n, false, [] {});
    }
    void VisitAsset(const char* n, AssetSlot&, unsigned) override {
        Assign(n, false, [] {});
    }
    bool BeginStruct(const char* name, unsigned) override {
        if (!name) return false;
        std::string_view rest = Rest(), n(name);
        if (rest.size() <= n.size() || !rest.starts_with(n) || rest[n.size()] != '.') return false;
        prefixes_.push_back(Prefix() + n.size() + 1);
        return true;
    }
    void EndStruct() override { prefixes_.pop_back(); }
    bool BeginList(const char*, size_t&, unsigned) override { return false; }
    void BeginElement(size_t) override {}
    void EndElement() override {}
    void EndList() override {}

private:
    bool Number(int width) const { return !isBool_ && width_ == width; }
    // The records entered so far spell the start of the dotted name; fields are matched
    // against the rest without building names, as every write walks the whole table.
    size_t Prefix() const { return prefixes_.empty() ? 0 : prefixes_.back(); }
    std::string_view Rest() const { return std::string_view(dotted_).substr(Prefix()); }
    template <class F>
    void Assign(const char* name, bool fits, F set) {
        if (!name || outcome == Outcome::Set || Rest() != name) return;
        if (!fits) return void(outcome = Outcome::WrongType);
        set();
        outcome = Outcome::Set;
    }
    const std::string& dotted_;
    glm::vec4 value_;
    int width_;
    bool isBool_;
    std::vector<size_t> prefixes_;  // lengths of the dotted name's records entered
};

const char* KindName(ParameterType t) {
    switch (t) {
        case ParameterType::Bool:
            return "bool";
        case ParameterType::Trigger:
            return "trigger";
        case ParameterType::Float:
            return "float";
        case ParameterType::Int:
            return "int";
    }
    return "?";
}

// Occurrences of an event at clip time e before state time t: e, e + len, e + 2 len... for a
// looping clip. Counting from the same t each frame means no event fires twice or is skipped.
double Occurrences(double e, double t, double len, bool loop) {
    if (!loop || len <= 0.0) return t > e ? 1.0 : 0.0;
    return std::max(0.0, std::ceil((t - e) / len));
}

}  // namespace

// --- system ---------------------------------------------------------------------------------

uint64_t AnimatorSystem::CellOf(glm::vec3 position) {
    auto cell = [](float v) {
        return uint64_t(uint32_t(int32_t(std::clamp(std::floor(v / kCellSize), -1e9f, 1e9f))));
    };
    return cell(position.x) << 32 | cell(position.z);
}

void AnimatorSystem::Animate(float dt) {
    if (!engine_) return;  // no animator has joined yet
    Engine& engine = *engine_;
    // Distances are looked at every kRestCheckFrames frames: resting animators by their cells,
    // running ones each on its own frame of the round.
    ++frame_;
    if (frame_ % kRestCheckFrames == 0) WakeNear(engine);
    float unscaled = clock_ ? clock_->UnscaledDeltaTime() : dt;
    playedBefore_ = played_, playedUnscaledBefore_ = playedUnscaled_;
    played_ += double(dt), playedUnscaled_ += double(unscaled);
    walking_ = true;
    // Index loop: animators enabled or woken by an event during the walk join it too.
    for (walkIndex_ = 0; walkIndex_ < running_.size(); ++walkIndex_) {
        Entry& e = running_[walkIndex_];
        Animator* a = e.animator.Get();
        if (!a) {
            holes_ = true;  // destroyed with its object
            continue;
        }
        if (!a->IsActiveAndEnabled()) continue;
        if (e.fresh || (e.order + frame_) % kRestCheckFrames == 0) {
            e.fresh = false;
            if (a->CanRest() && engine.BeyondFocus(a->GetObject().Position())) {
                PutToRest(walkIndex_);
                continue;
            }
        }
        a->Step(a->unscaledTime && clock_ ? unscaled : dt);
    }
    walking_ = false;
    if (holes_) std::erase_if(running_, [](const Entry& e) { return !e.animator; });
    holes_ = false;
}

void AnimatorSystem::PutToRest(size_t index) {
    Animator* a = running_[index].animator.Get();
    a->resting_ = true;
    a->restCell_ = CellOf(a->GetObject().Position());
    // It has not played this frame: it stands where the frames before this one left it.
    a->restingSince_ = a->unscaledTime && clock_ ? playedUnscaledBefore_ : playedBefore_;
    a->restedWith_ = a->controller;
    restingCells_[a->restCell_].push_back(
        {.animator = running_[index].animator, .order = running_[index].order, .fresh = false});
    ++restingCount_;
    running_[index].animator.Reset();  // compacted after the walk
    holes_ = true;
}

void AnimatorSystem::WakeNear(Engine& engine) {
    glm::vec3 focus = engine.FocusPoint();
    float reach = engine.FocusReach();
    // One cell a round is looked at whole, near or not: an animator carried while it rests is
    // filed again (or woken) within a few hundred rounds.
    auto sweep = restingCells_.upper_bound(sweepCell_);
    if (sweep == restingCells_.end()) sweep = restingCells_.begin();
    if (sweep != restingCells_.end()) sweepCell_ = sweep->first;
    std::vector<Animator*> waking;
    std::vector<std::pair<uint64_t, Entry>> moved;
    for (auto& [key, entries] : restingCells_) {
        // The nearest point of the cell's column to the focus decides whether any can be near.
        float x0 = float(int32_t(uint32_t(key >> 32))) * kCellSize;
        float z0 = float(int32_t(uint32_t(key))) * kCellSize;
        glm::vec3 nearest{std::clamp(focus.x, x0, x0 + kCellSize), focus.y,
                          std::clamp(focus.z, z0, z0 + kCellSize)};
        bool whole = key == sweepCell_;
        glm::vec3 d = nearest - focus;
        if (!whole && glm::dot(d, d) > reach * reach) continue;
        for (size_t i = 0; i < entries.size(); ++i) {
            Animator* a = entries[i].animator.Get();
            if (!a) {
                entries[i] = std::move(entries.back()), entries.pop_back(), --i, --restingCount_;
                continue;
            }
            glm::vec3 at = a->GetObject().Position();
            if (!engine.BeyondFocus(at)) {
                waking.push_back(a);
            } else if (uint64_t cell = CellOf(at); cell != key) {
                a->restCell_ = cell;
                moved.emplace_back(cell, std::move(entries[i]));
                entries[i] = std::move(entries.back()), entries.pop_back(), --i;
            }
        }
    }
    for (auto& [cell, entry] : moved) restingCells_[cell].push_back(std::move(entry));
    for (Animator* a : waking) Wake(a);
    std::erase_if(restingCells_, [](const auto& cell) { return cell.second.empty(); });
}

void AnimatorSystem::Wake(Animator* animator) {
    if (!animator->resting_) return;
    auto cell = restingCells_.find(animator->restCell_);
    if (cell == restingCells_.end()) return;
    auto& entries = cell->second;
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const Entry& e) { return e.animator.Raw() == animator; });
    if (it == entries.end()) return;
    Entry entry = std::move(*it);
    entries.erase(it);
    if (entries.empty() && !walking_) restingCells_.erase(cell);
    --restingCount_;
    animator->resting_ = false;
    // Back into the walk at its place of joining; one put before the walk's position has
    // missed this frame's turn, so it catches up this frame too.
    auto at = std::lower_bound(running_.begin(), running_.end(), entry.order,
                               [](const Entry& e, uint64_t order) { return e.order < order; });
    bool missedTurn = walking_ && at <= running_.begin() + long(walkIndex_);
    running_.insert(at, std::move(entry));
    if (missedTurn) ++walkIndex_;
    bool real = animator->unscaledTime && clock_;
    double now = walking_ && !missedTurn ? (real ? playedUnscaledBefore_ : playedBefore_)
                                         : (real ? playedUnscaled_ : played_);
    double seconds = now - animator->restingSince_;
    if (animator->controller != animator->restedWith_) seconds = 0.0;  // swapped: starts anew
    animator->CatchUp(seconds);
}

void AnimatorSystem::Add(Animator* animator) {
    engine_ = &animator->GetEngine();
    if (animator->resting_) return;
    for (auto& e : running_)
        if (e.animator.Get() == animator) return;
    running_.push_back({.animator = Ref<Animator>(animator), .order = nextOrder_++});
}

void AnimatorSystem::Remove(Animator* animator) {
    if (animator->resting_) {
        animator->resting_ = false;
        if (auto cell = restingCells_.find(animator->restCell_); cell != restingCells_.end()) {
            auto& entries = cell->second;
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& e) { return e.animator.Raw() == animator; });
            if (it != entries.end()) entries.erase(it), --restingCount_;
            if (entries.empty() && !walking_) restingCells_.erase(cell);
        }
        return;
    }
    for (auto& e : running_)
        if (e.animator.Get() == animator) e.animator.Reset();
    if (walking_)
        holes_ = true;  // compacted after the walk
    else
        std::erase_if(running_, [](const Entry& e) { return !e.animator; });
}

size_t AnimatorSystem::Count() const {
    return restingCount_ + size_t(std::count_if(running_.begin(), running_.end(),
                                                [](auto& e) { return bool(e.animator); }));
}

// --- lifecycle and binding ------------------------------------------------------------------

void Animator::Fields(FieldVisitor& v) {
    v("controller", controller);
    v("speed", speed);
    v("unscaledTime", unscaledTime);
}

void Animator::Awake() {
    EnsureReady();
}

void Animator::OnEnable() {
    if (auto* system = GetEngine().GetService<AnimatorSystem>())
        system->Add(this);
    else
        WarnOnce("system",
                 Describe() + ": no animator system installed (InstallAnim); it will not run");
}

void Animator::OnDisable() {
    if (auto* system = GetEngine().GetService<AnimatorSystem>()) system->Remove(this);
}

bool Animator::EnsureReady() {
    if (controller == boundRef_) return bound_ != nullptr;
    boundRef_ = controller;
    bound_ = controller.get();
    values_.clear();
    bindings_.clear();
    current_ = next_ = {};
    transition_ = -1;
    fadeTime_ = 0.0;
    if (!bound_) return false;
    for (auto& p : bound_->parameters)
        values_.push_back({p.defaultBool, p.defaultInt, p.defaultFloat});
    ++valuesVersion_;
    bindings_.resize(bound_->bindings.size());
    current_ = {bound_->defaultState, 0.0};
    return true;
}

Animator& Animator::Synced() const {
    auto& self = const_cast<Animator&>(*this);
    self.EnsureReady();
    return self;
}

void Animator::Rebind() {
    for (auto& b : bindings_) b = {};
}

std::string Animator::Describe() const {
    std::string where = "Animator on '" + GetObject().Path() + "'";
    if (controller) where += " (controller '" + controller->name + "')";
    return where;
}

void Animator::WarnOnce(const std::string& key, const std::string& message) const {
    LogOnce(warned_, key, LogLevel::Warn, message);
}

// --- parameters -----------------------------------------------------------------------------

Animator::Value* Animator::Param(std::string_view name, ParameterType type, const char* use) const {
    Animator& self = Synced();
    if (!bound_) {
        WarnOnce("controller", Describe() + ": has no controller; " + use + "(\"" +
                                   std::string(name) + "\") ignored");
        return nullptr;
    }
    int i = bound_->FindParameter(name);
    if (i < 0) {
        WarnOnce("param:" + std::string(name),
                 Describe() + ": no parameter '" + std::string(name) + "'; " + use + " ignored");
        return nullptr;
    }
    ParameterType actual = bound_->parameters[size_t(i)].type;
    bool triggerAsBool = type == ParameterType::Bool && actual == ParameterType::Trigger &&
                         std::string_view(use) == "GetBool";
    if (actual != type && !triggerAsBool) {
        WarnOnce("kind:" + std::string(name), Describe() + ": parameter '" + std::string(name) +
                                                  "' is a " + KindName(actual) + ", not a " +
                                                  KindName(type) + "; " + use + " ignored");
        return nullptr;
    }
    return &self.values_[size_t(i)];
}

void Animator::SetBool(std::string_view name, bool value) {
    WakeIfResting();
    if (Value* v = Param(name, ParameterType::Bool, "SetBool")) Change(v->b, value);
}
bool Animator::GetBool(std::string_view name) const {
    const Value* v = Param(name, ParameterType::Bool, "GetBool");
    return v && v->b;
}
void Animator::SetTrigger(std::string_view name) {
    WakeIfResting();
    if (Value* v = Param(name, ParameterType::Trigger, "SetTrigger")) Change(v->b, true);
}
void Animator::ResetTrigger(std::string_view name) {
    WakeIfResting();
    if (Value* v = Param(name, ParameterType::Trigger, "ResetTrigger")) Change(v->b, false);
}
void Animator::SetFloat(std::string_view name, float value) {
    WakeIfResting();
    if (Value* v = Param(name, ParameterType::Float, "SetFloat")) Change(v->f, value);
}
float Animator::GetFloat(std::string_view name) const {
    const Value* v = Param(name, ParameterType::Float, "GetFloat");
    return v ? v->f : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
    WakeIfResting();
    if (Value* v = Param(name, ParameterType::Int, "SetInteger")) Change(v->i, value);
}
int Animator::GetInteger(std::string_view name) const {
    const Value* v = Param(name, ParameterType::Int, "GetInteger");
    return v ? v->i : 0;
}
bool Animator::HasParameter(std::string_view name) const {
    Synced();
    return bound_ && bound_->FindParameter(name) >= 0;
}

// --- states and transitions -----------------------------------------------------------------

void Animator::Play(std::string_view state, float normalizedTime) {
    WakeIfResting();
    if (!EnsureReady())
        return WarnOnce("controller", Describe() + ": has no controller; Play ignored");
    int s = bound_->FindState(state);
    if (s < 0)
        return WarnOnce("state:" + std::string(state),
                        Describe() + ": no state '" + std::string(state) + "' to play");
    current_ = {s, std::max(0.0, double(normalizedTime)) * StateLength(s)};
    next_ = {};
    transition_ = -1;
}

const std::string& Animator::CurrentStateName() const {
    static const std::string kNone;
    Synced();
    return bound_ && current_.state >= 0 ? bound_->states[size_t(current_.state)].name : kNone;
}

float Animator::NormalizedTime() const {
    Synced().WakeIfResting();
    return current_.state >= 0 ? float(current_.time / StateLength(current_.state)) : 0.0f;
}

double Animator::StateLength(int state) const {
    int clip = bound_->states[size_t(state)].clip;
    if (clip < 0) return 1.0;  // an empty state counts one second, so exit times still work
    return std::max(1e-4, double(bound_->clips[size_t(clip)].duration));
}

bool Animator::Holds(const AnimatorCondition& c) const {
    const Value& v = values_[size_t(c.parameter)];
    double number = bound_->parameters[size_t(c.parameter)].type == ParameterType::Int
                        ? double(v.i)
                        : double(v.f);
    switch (c.mode) {
        case ConditionMode::True:
            return v.b;
        case ConditionMode::False:
            return !v.b;
        case ConditionMode::Greater:
            return number > c.threshold;
        case ConditionMode::Less:
            return number < c.threshold;
        case ConditionMode::Equals:
            return number == c.threshold;
        case ConditionMode::NotEquals:
            return number != c.threshold;
    }
    return false;
}

bool Animator::CanFire(const AnimatorTransition& t, const Playing& from) const {
    bool any = t.from == AnimatorTransition::kAnyState;
    if (!any && t.from != from.state) return false;
    if (any && t.to == from.state && !t.toSelf) return false;
    if (t.hasExitTime && from.time / StateLength(from.state) < t.exitTime) return false;
    return std::all_of(t.conditions.begin(), t.conditions.end(), [&](auto& c) { return Holds(c); });
}

void Animator::EvaluateTransitions() {
    bool fading = next_.state >= 0;
    if (fading && !bound_->transitions[size_t(transition_)].canInterrupt) return;
    const Playing& from = fading ? next_ : current_;
    if (quiet_.version == valuesVersion_ && quiet_.state == from.state) return;
    bool timed = false;
    for (int i : bound_->states[size_t(from.state)].transitions) {  // Any ones come first
        const AnimatorTransition& t = bound_->transitions[size_t(i)];
        timed |= t.hasExitTime;
        if (!CanFire(t, from)) continue;
        if (fading) current_ = next_;  // an interruption completes the running fade at once
        return StartTransition(i);
    }
    // Without exit times, what could fire depends on the parameters and the state alone.
    quiet_ = timed ? Quiet{} : Quiet{valuesVersion_, from.state};
}

void Animator::StartTransition(int index) {
    const AnimatorTransition& t = bound_->transitions[size_t(index)];
    for (auto& c : t.conditions)
        if (bound_->parameters[size_t(c.parameter)].type == ParameterType::Trigger)
            Change(values_[size_t(c.parameter)].b, false);
    next_ = {};
    transition_ = -1;
    if (t.duration <= 0.0f) {
        current_ = {t.to, 0.0};
        return;
    }
    next_ = {t.to, 0.0};
    transition_ = index;
    fadeTime_ = 0.0;
}

namespace {

// time modulo len for time >= 0 and len > 0, the same number std::fmod gives (an exact
// remainder is representable, so one fused multiply-add with the right quotient yields it)
// without fmod's bit-by-bit division, which was a tenth of the pose writes. `laps` is the
// quotient found last for this state: frames mostly stay in one loop, and only the right
// quotient gives a remainder in [0, len) (one too small leaves at least len, one too large
// a negative number), so the division is needed only when a loop was completed.
double LoopTime(double time, double len, double& laps) {
    if (time < len) return time;
    if (double r = std::fma(-laps, len, time); r >= 0.0 && r < len) return r;
    double q = std::floor(time / len);
    double r = std::fma(-q, len, time);
    if (r < 0.0 || r >= len) {  // the quotient rounded the wrong way
        q += r < 0.0 ? -1.0 : 1.0;
        r = std::fma(-q, len, time);
    }
    laps = q;
    return r;
}

// Where in its clip a state playing for `time` seconds is.
double ClipTime(const AnimationClip& clip, bool loop, double time, double& laps) {
    double len = clip.duration;
    return len <= 0.0 ? 0.0 : loop ? LoopTime(time, len, laps) : std::min(time, len);
}

}  // namespace

// --- a frame --------------------------------------------------------------------------------

bool Animator::CanRest() const {
    if (controller != boundRef_ || !bound_ || current_.state < 0 || next_.state >= 0) return false;
    const AnimatorState& s = bound_->states[size_t(current_.state)];
    if (s.clip >= 0 && !bound_->clips[size_t(s.clip)].events.empty()) return false;
    // A transition out must wait for a parameter write, which wakes the animator first.
    for (const AnimatorTransition& t : bound_->transitions) {
        bool any = t.from == AnimatorTransition::kAnyState;
        if (!any && t.from != current_.state) continue;
        if (any && t.to == current_.state && !t.toSelf) continue;
        if (t.conditions.empty() || std::all_of(t.conditions.begin(), t.conditions.end(),
                                                [&](auto& c) { return Holds(c); }))
            return false;
    }
    return true;
}

void Animator::WakeIfResting() {
    if (!resting_) return;
    if (auto* system = GetEngine().GetService<AnimatorSystem>()) system->Wake(this);
}

namespace {

// The events a state's clip passes from `before` to `now`, in time order, after those queued.
template <class PendingList>
[[gnu::noinline]] void QueueEvents(PendingList& pending, const AnimationClip& clip, bool loop,
                                   double before, double now) {
    size_t first = pending.size();
    for (const AnimationEvent& e : clip.events) {
        double len = clip.duration, from = Occurrences(e.time, before, len, loop);
        double to = std::min(Occurrences(e.time, now, len, loop), from + kMaxEventRepeats);
        for (double k = from; k < to; ++k) pending.push_back({e.time + k * len, &e});
    }
    std::stable_sort(pending.begin() + long(first), pending.end(),
                     [](auto& a, auto& b) { return a.at < b.at; });
}

}  // namespace

// Inlined into Advance, like AdvanceState below.
[[gnu::always_inline]] inline void Animator::WritePose() {
    if (next_.state < 0) {
        // No fade: every track of the playing clip straight to its target.
        const AnimatorState& s = bound_->states[size_t(current_.state)];
        if (s.clip < 0) return;
        const AnimationClip& clip = bound_->clips[size_t(s.clip)];
        AnimationClip::LastClipTime& at = clip.lastClipTime;
        if (at.stateTime != current_.time || at.loop != s.loop)
            at = {current_.time, s.loop,
                  float(ClipTime(clip, s.loop, current_.time, current_.laps))};
        float t = at.clipTime;
        for (const AnimationTrack& track : clip.tracks) {
            AnimationTrack::LastSample& last = track.last;
            if (!last.valid || last.time != t) {
                last.time = t, last.value = track.Sample(t);
                last.valid = true, last.hasRotation = false;
            } else if (last.hasRotation) {
                // The coins' case, every frame: a shared rotation to a target found before.
                const Bound& slot = bindings_[size_t(track.binding)];
                Object* target = slot.resolved && !slot.failed ? slot.target.Get() : nullptr;
                if (!target) {
                    Write(size_t(track.binding), last.value, &last.rotation, &last.normalized);
                } else if (std::abs(glm::dot(target->LocalRotation(), last.rotation)) <
                           1.0f - 1e-7f) {
                    target->SetNormalizedLocalRotation(last.normalized);
                }
                continue;
            }
            if (Bound& slot = bindings_[size_t(track.binding)]; slot.resolved && !slot.failed) {
                // The moving pieces' cases: a position or an Euler rotation to a target found
                // before, as Write does.
                TrackProperty property = bound_->bindings[size_t(track.binding)].property;
                Object* target = property == TrackProperty::LocalPosition ||
                                         property == TrackProperty::LocalRotation
                                     ? slot.target.Get()
                                     : nullptr;
                if (target && property == TrackProperty::LocalPosition) {
                    glm::vec3 p(last.value);
                    if (target->LocalPosition() != p) target->SetLocalPosition(p);
                    continue;
                }
                if (target) {
                    WriteEuler(slot, *target, last.value);
                    if (slot.euler == last.value) {  // the rotation serves animators in step
                        last.rotation = slot.rotation;
                        last.normalized = slot.normalized;
                        last.hasRotation = true;
                    }
                    continue;
                }
            }
            Write(size_t(track.binding), last.value, nullptr);
            // A rotation written from its Euler sample leaves the quaternion in the binding.
            const Bound& b = bindings_[size_t(track.binding)];
            if (b.hasRotation && b.euler == last.value) {
                last.rotation = b.rotation;
                last.normalized = b.normalized;
                last.hasRotation = true;
            }
        }
        return;
    }
    WriteFade();
}

void Animator::CatchUp(double seconds) {
    if (!EnsureReady() || current_.state < 0) return;
    const AnimatorState& s = bound_->states[size_t(current_.state)];
    current_.time = std::max(0.0, current_.time + seconds * double(speed) * double(s.speed));
    WritePose();
}

// Inlined into Advance: it runs for every animator every frame.
[[gnu::always_inline]] inline void Animator::AdvanceState(Playing& p, double dt) {
    const AnimatorState& s = bound_->states[size_t(p.state)];
    double before = p.time;
    p.time = std::max(0.0, p.time + dt * double(s.speed));
    if (s.clip < 0 || p.time <= before) return;  // frozen or going backwards: no events
    const AnimationClip& clip = bound_->clips[size_t(s.clip)];
    if (!clip.events.empty()) QueueEvents(pending_, clip, s.loop, before, p.time);
}

void Animator::Advance(float dt) {
    Step(dt);
}

// Inlined into the system's walk.
[[gnu::always_inline]] inline void Animator::Step(float dt) {
    if (controller != boundRef_) EnsureReady();  // binds anew only when the field was changed
    if (!bound_ || current_.state < 0) return;
    if (!bound_->transitions.empty()) EvaluateTransitions();  // a coin or a windmill has none
    double step = double(dt) * double(speed);
    pending_.clear();
    AdvanceState(current_, step);
    if (next_.state >= 0) {
        AdvanceState(next_, step);
        fadeTime_ += step;
        if (fadeTime_ >= bound_->transitions[size_t(transition_)].duration) {
            current_ = next_;
            next_ = {};
            transition_ = -1;
        }
    }
    WritePose();
    if (!pending_.empty()) FireEvents();
}

void Animator::Sample(const Playing& p, Pose& pose) const {
    pose.values.assign(bound_->bindings.size(), glm::vec4(0.0f));
    pose.has.assign(bound_->bindings.size(), 0);
    const AnimatorState& s = bound_->states[size_t(p.state)];
    if (s.clip < 0) return;
    const AnimationClip& clip = bound_->clips[size_t(s.clip)];
    double laps = p.laps;
    float t = float(ClipTime(clip, s.loop, p.time, laps));
    for (const AnimationTrack& track : clip.tracks) {
        pose.values[size_t(track.binding)] = track.Sample(t);
        pose.has[size_t(track.binding)] = 1;
    }
}

void Animator::WriteFade() {
    Sample(current_, from_);
    Sample(next_, to_);
    float w =
        float(std::clamp(fadeTime_ / bound_->transitions[size_t(transition_)].duration, 0.0, 1.0));
    for (size_t b = 0; b < from_.has.size(); ++b) {
        bool a = from_.has[b], c = to_.has[b];
        if (!a || !c) {
            if (a || c) Write(b, a ? from_.values[b] : to_.values[b], nullptr);
            continue;
        }
        const TrackBinding& tb = bound_->bindings[b];
        if (tb.step) {
            Write(b, w < 0.5f ? from_.values[b] : to_.values[b], nullptr);
        } else if (tb.property == TrackProperty::LocalRotation) {
            glm::quat q = glm::slerp(QuatFromEulerDegrees(glm::vec3(from_.values[b])),
                                     QuatFromEulerDegrees(glm::vec3(to_.values[b])), w);
            Write(b, {}, &q);
        } else {
            Write(b, glm::mix(from_.values[b], to_.values[b], w), nullptr);
        }
    }
}

Animator::Bound* Animator::Resolve(size_t binding) {
    Bound& r = bindings_[binding];
    const TrackBinding& tb = bound_->bindings[binding];
    bool isField = tb.property == TrackProperty::Field;
    if (r.failed) return nullptr;
    if (r.resolved && r.target && (!isField || r.component)) return &r;
    Object* target = tb.path.empty() ? &GetObject() : GetObject().Find(tb.path);
    if (!target) {
        r.failed = true;
        WarnOnce("path:" + tb.path,
                 Describe() + ": no object '" + tb.path + "' below it for an animated track");
        return nullptr;
    }
    r.target = target;
    if (isField) {
        Component* found = nullptr;
        for (size_t i = 0; i < target->ComponentCount() && !found; ++i)
            if (tb.componentType == target->ComponentAt(i)->TypeName())
                found = target->ComponentAt(i);
        if (!found) {
            r.failed = true;
            WarnOnce("comp:" + tb.path + ":" + tb.componentType,
                     Describe() + ": '" + target->Path() + "' has no " + tb.componentType +
                         " component to animate");
            return nullptr;
        }
        r.component = found;
    }
    r.resolved = true;
    return &r;
}

void Animator::Write(size_t binding, glm::vec4 value, const glm::quat* rotation,
                     const glm::quat* normalized) {
    const TrackBinding& tb = bound_->bindings[binding];
    // A transform target found before and still there needs no lookup.
    Bound& slot = bindings_[binding];
    Object* target = slot.resolved && !slot.failed && tb.property != TrackProperty::Field
                         ? slot.target.Get()
                         : nullptr;
    Bound* r = &slot;
    if (!target) {
        if (!(r = Resolve(binding))) return;
        target = r->target.Get();
    }
    Object& o = *target;
    // Unchanged transforms are not written, so a resting door does not look moved every frame.
    switch (tb.property) {
        case TrackProperty::LocalPosition:
            if (o.LocalPosition() != glm::vec3(value)) o.SetLocalPosition(glm::vec3(value));
            return;
        case TrackProperty::LocalScale:
            if (o.LocalScale() != glm::vec3(value)) o.SetLocalScale(glm::vec3(value));
            return;
        case TrackProperty::LocalRotation: {
            if (!rotation) return WriteEuler(*r, o, value);
            if (std::abs(glm::dot(o.LocalRotation(), *rotation)) >= 1.0f - 1e-7f) return;
            if (normalized)
                o.SetNormalizedLocalRotation(*normalized);
            else
                o.SetLocalRotation(*rotation);
            return;
        }
        case TrackProperty::Active:
            o.SetActive(value.x >= 0.5f);
            return;
        case TrackProperty::Field:
            return WriteField(*r, tb, value);
    }
}

void Animator::WriteEuler(Bound& r, Object& o, glm::vec4 value) {
    if (!(r.hasRotation && r.euler == value)) {
        r.euler = value;
        r.rotation = QuatFromEulerDegrees(glm::vec3(value));
        r.normalized = glm::normalize(r.rotation);
        r.hasRotation = true;
    }
    if (std::abs(glm::dot(o.LocalRotation(), r.rotation)) >= 1.0f - 1e-7f) return;
    o.SetNormalizedLocalRotation(r.normalized);
}

// Apart from Write, whose transform cases run for every animated part every frame: the field
// setter and the messages need a large stack frame.
void Animator::WriteField(Bound& bound, const TrackBinding& tb, glm::vec4 value) {
    if (tb.field == "enabled" && tb.step) return bound.component->SetEnabled(value.x >= 0.5f);
    FieldSetter setter(tb.field, value, tb.width, tb.step);
    bound.component->Fields(setter);
    if (setter.outcome == FieldSetter::Outcome::Set) return;
    bound.failed = true;
    const Object& o = *bound.target;
    WarnOnce("field:" + tb.path + ":" + tb.componentType + "." + tb.field,
             Describe() + ": " + tb.componentType + " on '" + o.Path() + "' has no " +
                 (setter.outcome == FieldSetter::Outcome::Missing ? "field '"
                                                                  : "field of the keyed kind '") +
                 tb.field + "'");
}

// --- events ---------------------------------------------------------------------------------

void Animator::FireEvents() {
    // Handlers may change parameters, play states or even swap the controller: keep what the
    // pending events point into alive, and stop once the animator no longer runs.
    if (pending_.empty()) return;
    AssetRef<AnimatorController> keep = boundRef_;
    std::vector<Pending> events = std::move(pending_);
    pending_.clear();
    for (const Pending& p : events) {
        if (!IsActiveAndEnabled() || controller != keep) break;
        Call(*p.event);
    }
}

void Animator::Call(const AnimationEvent& e) {
    std::vector<Ref<Component>> components;
    for (size_t i = 0; i < GetObject().ComponentCount(); ++i)
        components.emplace_back(GetObject().ComponentAt(i));
    bool handled = false;
    for (auto& ref : components) {
        Component* c = ref.Get();
        if (!c) continue;
        HandlerTable table;
        c->Handlers(table);
        const Handler* h = table.Find(e.handler);
        if (!h) continue;
        handled = true;
        if (!HandlerArgValid(h->arg, e.argument)) {
            WarnOnce("arg:" + e.handler, Describe() + ": event " + e.handler + "('" + e.argument +
                                             "'): " + c->TypeName() + " cannot take that argument");
            continue;
        }
        h->call(e.argument);
    }
    if (!handled)
        WarnOnce("handler:" + e.handler, Describe() + ": no component on it has a handler '" +
                                             e.handler + "' for an event");
}

}  // namespace hs
