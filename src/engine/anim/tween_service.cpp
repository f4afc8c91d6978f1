/*
 * Keeps timed value changes in slots and moves them forward on each Advance. Add puts a record in
 * a reused or new slot and returns a handle carrying the slot's generation; handle calls resolve
 * through Live or Find, which reject stale generations. Advance runs Step on the eligible records,
 * Step settles delay and loops, and Write eases the phase and hands it to the target, which calls
 * the setter. Removal has two stages: Drop marks a record dead and outdates its handles, and
 * Compact frees it once no walk or callback is in progress.
 */
#include "engine/anim/tween_service.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/anim_internal.h"
#include "engine/core/clock.h"
#include "engine/core/object.h"

namespace hs {

// --- value targets --------------------------------------------------------------------------

namespace detail {
namespace {

// Floats and vectors: start + change * (cycle + k), so incremental loops keep climbing.
template <class T>
struct LinearTarget final : TweenTarget {
    std::function<T()> get;
    std::function<void(T)> set;
    T end, start{}, change{};
    LinearTarget(std::function<T()> g, std::function<void(T)> s, T e)
        : get(std::move(g)), set(std::move(s)), end(e) {}
    void Capture(bool relative) override {
        start = get();
        change = relative ? end : end - start;
    }
    // The cycle counts whole changes: start 2, change 3, cycle 2 and k 0.5 give 2 + 3 * 2.5 = 9.5.
    void Apply(float k, int cycle) override { set(start + change * (float(cycle) + k)); }
};

// Rotations: slerp from start toward the end orientation (extrapolates for back and elastic).
struct QuatTarget final : TweenTarget {
    std::function<glm::quat()> get;
    std::function<void(glm::quat)> set;
    glm::quat end, start{1, 0, 0, 0}, target{1, 0, 0, 0};
    QuatTarget(std::function<glm::quat()> g, std::function<void(glm::quat)> s, glm::quat e)
        : get(std::move(g)), set(std::move(s)), end(e) {}
    void Capture(bool relative) override {
        start = get();
        target = relative ? start * end : end;
    }
    void Apply(float k, int cycle) override {
        if (cycle == 0) return set(glm::slerp(start, target, k));
        // Incremental: each cycle turns once more by the same delta.
        glm::quat delta = glm::inverse(start) * target;
        // With a 90 degree delta, cycle 2 begins 180 degrees past start and slerps on to 270.
        float angle = glm::angle(delta);
        glm::quat step = angle < 1e-6f ? glm::quat(1, 0, 0, 0)
                                       : glm::angleAxis(angle * float(cycle), glm::axis(delta));
        glm::quat base = start * step;
        set(glm::slerp(base, base * delta, k));
    }
};

// Byte offsets of each visible character's start, plus the text size at the end.
std::vector<size_t> VisibleStarts(const std::string& text, bool richText) {
    // "<b>Hé</b>" as rich text gives 3, 4 and 10: two visible characters, then the size in bytes.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size();) {
        if (richText && text[i] == '<') {
            size_t close = text.find('>', i);
            // A '<' without a closing '>' falls through and counts as a visible character.
            if (close != std::string::npos) {
                i = close + 1;
                continue;
            }
        }
        starts.push_back(i);
        ++i;
        // Continuation bytes have 10 as their top bits; skipping them keeps a cut from splitting a
        // character.
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;  // UTF-8 tail
    }
    starts.push_back(text.size());
    return starts;
}

struct TextTarget final : TweenTarget {
    std::function<void(const std::string&)> set;
    // These two must stay declared before the start lists, whose initializers read the members
    // after the parameters were moved from.
    std::string end, from;
    std::vector<size_t> endStarts, fromStarts;
    int shown = -1;
    TextTarget(std::function<void(const std::string&)> s, std::string e, TextReveal options)
        : set(std::move(s)),
          end(std::move(e)),
          from(std::move(options.from)),
          endStarts(VisibleStarts(end, options.richText)),
          fromStarts(VisibleStarts(from, options.richText)) {}
    void Capture(bool) override {}
    void Apply(float k, int) override {
        int visible = int(endStarts.size()) - 1;
        // Back and elastic eases leave [0, 1]; without the clamp, n could index outside the start
        // lists.
        int n = int(std::lround(std::clamp(k, 0.0f, 1.0f) * float(visible)));
        if (n == shown) return;  // texts relayout on every write; write only on change
        shown = n;
        if (n == visible) return set(end);
        // Tags right after the n-th character come along, so a closing tag shows with its text.
        std::string text = end.substr(0, endStarts[size_t(n)]);
        // With end "cat" and from "12345", n = 2 shows "ca" followed by "345"; once n reaches the
        // visible length of from, nothing is appended.
        if (n == 0)
            text += from;
        else if (size_t(n) < fromStarts.size() - 1)
            text += from.substr(fromStarts[size_t(n)]);
        set(text);
    }
};

}  // namespace

std::unique_ptr<TweenTarget> MakeTarget(std::function<float()> get, std::function<void(float)> set,
                                        float end) {
    return std::make_unique<LinearTarget<float>>(std::move(get), std::move(set), end);
}
std::unique_ptr<TweenTarget> MakeTarget(std::function<glm::vec2()> get,
                                        std::function<void(glm::vec2)> set, glm::vec2 end) {
    return std::make_unique<LinearTarget<glm::vec2>>(std::move(get), std::move(set), end);
}
std::unique_ptr<TweenTarget> MakeTarget(std::function<glm::vec3()> get,
                                        std::function<void(glm::vec3)> set, glm::vec3 end) {
    return std::make_unique<LinearTarget<glm::vec3>>(std::move(get), std::move(set), end);
}
std::unique_ptr<TweenTarget> MakeTarget(std::function<glm::vec4()> get,
                                        std::function<void(glm::vec4)> set, glm::vec4 end) {
    return std::make_unique<LinearTarget<glm::vec4>>(std::move(get), std::move(set), end);
}
std::unique_ptr<TweenTarget> MakeTarget(std::function<glm::quat()> get,
                                        std::function<void(glm::quat)> set, glm::quat end) {
    return std::make_unique<QuatTarget>(std::move(get), std::move(set), end);
}

}  // namespace detail

// --- the tween record -----------------------------------------------------------------------

struct TweenService::Tween {
    uint32_t index = 0;
    std::shared_ptr<LifeToken> owner;
    bool owned = false;
    std::unique_ptr<detail::TweenTarget> target;
    double duration = 0.0;
    double delay = 0.0;
    double delayElapsed = 0.0;
    double position = 0.0;  // seconds into the current loop
    Ease ease = kDefaultEase;
    bool unscaled = false;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    int cycle = 0;  // loops finished so far
    bool relative = false;
    bool paused = false;
    bool captured = false;  // start value read
    bool dead = false;
    uint64_t bornFrame = 0;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;

    bool OwnerAlive() const { return !owned || (owner && owner->alive); }
};

namespace {
// Keeps the tween list from being compacted while anything walks it or runs a callback.
struct WalkGuard {
    // A depth rather than a flag, since a callback run by Advance may complete another tween and
    // nest a second guard; compacting when the inner one ends would destroy a callback that is
    // still running.
    int& depth;
    explicit WalkGuard(int& d) : depth(d) { ++depth; }
    ~WalkGuard() { --depth; }
};
}  // namespace

TweenService::TweenService(const Clock* clock) : clock_(clock) {}
TweenService::~TweenService() = default;

uint64_t TweenService::CurrentFrame() const {
    return clock_ ? clock_->FrameCount() : ownFrame_;
}

TweenHandle TweenService::Add(TweenOwner owner, std::unique_ptr<detail::TweenTarget> target,
                              float duration) {
    if (owner.given_ && (!owner.token_ || !owner.token_->alive))
        return {};  // aimed at nothing: no-op
    uint32_t index;
    // A reused slot keeps the generation that Drop raised, so handles to its former tween still do
    // not match.
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    // The record lives on the heap, so references held by Step or Finish survive slots_ growing
    // when a callback adds a tween.
    auto t = std::make_unique<Tween>();
    t->index = index;
    t->owner = std::move(owner.token_);
    t->owned = owner.given_;
    t->target = std::move(target);
    // A negative, infinite or NaN duration becomes 0, which finishes on the first step after the
    // delay.
    t->duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    t->bornFrame = CurrentFrame();
    slots_[index].tween = std::move(t);
    order_.push_back(index);
    return TweenHandle(this, index, slots_[index].generation);
}

// For calls that change a tween. Unlike Find, it also drops one whose owner has died, so the
// handle goes stale at once. The pointer holds only until Compact frees the record.
TweenService::Tween* TweenService::Live(const TweenHandle& h) {
    if (h.service_ != this || h.index_ >= slots_.size()) return nullptr;
    Slot& s = slots_[h.index_];
    if (s.generation != h.generation_ || !s.tween || s.tween->dead) return nullptr;
    if (!s.tween->OwnerAlive()) {
        Drop(h.index_);
        return nullptr;
    }
    return s.tween.get();
}

const TweenService::Tween* TweenService::Find(const TweenHandle& h) const {
    if (h.service_ != this || h.index_ >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index_];
    if (s.generation != h.generation_ || !s.tween || s.tween->dead || !s.tween->OwnerAlive())
        return nullptr;
    return s.tween.get();
}

// Only marks: the record and its callbacks stay allocated, since one of them may be what called
// this. The slot must hold a tween.
void TweenService::Drop(uint32_t index) {
    Tween& t = *slots_[index].tween;
    if (t.dead) return;
    t.dead = true;
    ++slots_[index].generation;  // every handle to it goes stale now
}

// --- advancing ------------------------------------------------------------------------------

void TweenService::Advance(float dt) {
    // Counted before the birth test, so a tween added between two standalone calls moves in the
    // next one, while one added by a callback shares this frame number and waits.
    if (!clock_) ++ownFrame_;
    uint64_t frame = CurrentFrame();
    {
        WalkGuard guard(walking_);
        // Index loop: tweens started by callbacks are appended and wait for the next frame.
        for (size_t i = 0; i < order_.size(); ++i) {
            Tween* t = slots_[order_[i]].tween.get();
            if (!t || t->dead || t->paused || t->bornFrame == frame) continue;
            if (!t->OwnerAlive()) {
                Drop(t->index);
                continue;
            }
            // Without a clock there is no separate real frame time, so unscaled tweens use dt as
            // well.
            Step(*t, double(t->unscaled && clock_ ? clock_->UnscaledDeltaTime() : dt));
        }
    }
    if (walking_ == 0) Compact();
}

void TweenService::Step(Tween& t, double dt) {
    if (t.delayElapsed < t.delay) {  // also after a rewind, which restarts the delay
        t.delayElapsed += dt;
        if (t.delayElapsed < t.delay) return;
        // With delay 0.5, 0.4 elapsed and a step of 0.25, the value receives the 0.15 left over.
        dt = t.delayElapsed - t.delay;
    }
    // Read once, after the delay, and kept through a rewind, so a replay starts from the same
    // value.
    if (!t.captured) {
        t.target->Capture(t.relative);
        t.captured = true;
    }
    t.position += dt;
    bool done = t.duration <= 0.0;
    if (!done && t.position >= t.duration) {
        // Whole loops passed in this step; leftover time carries into the next loop.
        double passed = std::floor(t.position / t.duration);
        // Loops that may still follow the current one. With duration 2, 3 loops and cycle 0,
        // position 5 passes 2 of 2 and goes on in cycle 2 at position 1; position 6 passes 3 and
        // finishes.
        int left = t.loops < 0 ? std::numeric_limits<int>::max() : t.loops - 1 - t.cycle;
        if (passed > double(left)) {
            t.cycle += left;
            done = true;
        } else {
            t.cycle += int(passed);
            t.position -= passed * t.duration;
        }
    }
    if (done) return Finish(t);
    Write(t);
}

void TweenService::Write(Tween& t) {
    // A zero duration cannot be divided by and counts as having reached the end.
    float phase = t.duration > 0.0 ? float(std::min(1.0, t.position / t.duration)) : 1.0f;
    // Odd yoyo cycles reverse the phase before easing, so they retrace the same curve; a two-loop
    // yoyo therefore ends at its start value.
    bool backward = t.loopType == LoopType::Yoyo && (t.cycle % 2 == 1);
    float k = Evaluate(t.ease, backward ? 1.0f - phase : phase);
    t.target->Apply(k, t.loopType == LoopType::Incremental ? t.cycle : 0);
    if (t.onUpdate) t.onUpdate();
}

void TweenService::Finish(Tween& t) {
    t.position = t.duration;
    Write(t);
    if (t.dead) return;  // OnUpdate killed it: a kill means no completion
    // Dropped before the callback, so inside OnComplete the handle already tests false and
    // completing it again does nothing. The record stays valid because Advance and CompleteTween
    // hold a WalkGuard.
    Drop(t.index);
    if (t.onComplete) t.onComplete();
}

void TweenService::Compact() {
    // The survivors keep their creation order. An index leaves order_ as it enters free_, so a
    // reused slot is not listed twice. Freeing a record destroys its callbacks too, which is why
    // walking_ must be 0 here.
    std::erase_if(order_, [&](uint32_t index) {
        Slot& s = slots_[index];
        if (!s.tween || !s.tween->dead) return false;
        s.tween.reset();
        free_.push_back(index);
        return true;
    });
}

// --- operations -----------------------------------------------------------------------------

void TweenService::CompleteTween(uint32_t index) {
    Tween& t = *slots_[index].tween;
    {
        WalkGuard guard(walking_);
        // A tween still in its delay has no start value yet, and a relative end depends on it.
        if (!t.captured) {
            t.target->Capture(t.relative);
            t.captured = true;
        }
        // The last cycle decides the final value: a two-loop yoyo lands on its start, three
        // incremental loops on start plus three changes.
        if (t.loops > 0) t.cycle = t.loops - 1;  // endless tweens end where their current loop ends
        Finish(t);
    }
    if (walking_ == 0) Compact();
}

void TweenService::RewindTween(Tween& t) {
    if (t.captured) {
        // The setter is the caller's code and may kill this tween; the guard keeps the record
        // allocated for the resets below.
        WalkGuard guard(walking_);
        t.target->Apply(0.0f, 0);
    }
    t.position = 0.0;
    t.delayElapsed = 0.0;
    t.cycle = 0;
    t.paused = true;
}

int TweenService::KillAll(TweenOwner owner, bool complete) {
    // Unowned tweens have a null token too; without this test TweenOwner::None would match them
    // all.
    if (!owner.token_) return 0;
    int count = 0;
    // Indices are gathered first, since completion callbacks can append to order_ and
    // CompleteTween can compact it.
    std::vector<uint32_t> matches;
    for (uint32_t index : order_) {
        Tween* t = slots_[index].tween.get();
        if (t && !t->dead && t->owner == owner.token_) matches.push_back(index);
    }
    for (uint32_t index : matches) {
        Tween* t = slots_[index].tween.get();
        if (!t || t->dead) continue;  // an earlier completion callback killed it
        ++count;
        if (complete && t->OwnerAlive())
            CompleteTween(index);
        else
            Drop(index);
    }
    if (walking_ == 0) Compact();
    return count;
}

int TweenService::RewindAll(TweenOwner owner) {
    if (!owner.token_) return 0;
    int count = 0;
    // Walks by index, since a setter run by the rewind may add tweens and reallocate order_.
    for (size_t i = 0; i < order_.size(); ++i) {
        Tween* t = slots_[order_[i]].tween.get();
        if (!t || t->dead || t->owner != owner.token_ || !t->OwnerAlive()) continue;
        RewindTween(*t);
        ++count;
    }
    return count;
}

void TweenService::Clear() {
    for (uint32_t index : order_)
        if (slots_[index].tween) Drop(index);
    if (walking_ == 0) Compact();
}

// Counted afresh, since order_ can still hold dropped tweens and ones whose owner has died.
size_t TweenService::ActiveCount() const {
    size_t n = 0;
    for (uint32_t index : order_) {
        const Tween* t = slots_[index].tween.get();
        if (t && !t->dead && t->OwnerAlive()) ++n;
    }
    return n;
}

// --- object shortcuts -----------------------------------------------------------------------

TweenHandle TweenService::Move(Object* o, glm::vec3 end, float duration) {
    // The lambdas keep a raw pointer: the owner is checked before a step, completion or rewind
    // begins, and a null object gets no further than Add.
    return To<glm::vec3>(
        o, [o] { return o->Position(); }, [o](glm::vec3 p) { o->SetPosition(p); }, end, duration);
}

TweenHandle TweenService::LocalMove(Object* o, glm::vec3 end, float duration) {
    return To<glm::vec3>(
        o, [o] { return o->LocalPosition(); }, [o](glm::vec3 p) { o->SetLocalPosition(p); }, end,
        duration);
}

TweenHandle TweenService::Scale(Object* o, glm::vec3 end, float duration) {
    return To<glm::vec3>(
        o, [o] { return o->LocalScale(); }, [o](glm::vec3 s) { o->SetLocalScale(s); }, end,
        duration);
}

TweenHandle TweenService::Rotate(Object* o, glm::vec3 endDegrees, float duration, RotateMode mode) {
    // Euler angles are driven as plain numbers, so 0 to 1800 passes through every degree; the
    // quaternion path below knows only orientations, where 1800 equals 0.
    if (mode == RotateMode::WholeDifference)
        return To<glm::vec3>(
            o, [o] { return CleanEuler(o->EulerAngles()); },
            [o](glm::vec3 e) { o->SetEulerAngles(e); }, endDegrees, duration);
    return To<glm::quat>(
        o, [o] { return o->Rotation(); }, [o](glm::quat q) { o->SetRotation(q); },
        QuatFromEulerDegrees(endDegrees), duration);
}

TweenHandle TweenService::LocalRotate(Object* o, glm::vec3 endDegrees, float duration,
                                      RotateMode mode) {
    if (mode == RotateMode::WholeDifference)
        return To<glm::vec3>(
            o, [o] { return CleanEuler(o->LocalEulerAngles()); },
            [o](glm::vec3 e) { o->SetLocalEulerAngles(e); }, endDegrees, duration);
    return To<glm::quat>(
        o, [o] { return o->LocalRotation(); }, [o](glm::quat q) { o->SetLocalRotation(q); },
        QuatFromEulerDegrees(endDegrees), duration);
}

TweenHandle TweenService::Text(TweenOwner owner, std::function<void(const std::string&)> set,
                               std::string text, float duration, TextReveal options) {
    return Add(
        std::move(owner),
        std::make_unique<detail::TextTarget>(std::move(set), std::move(text), std::move(options)),
        duration);
}

// --- handles --------------------------------------------------------------------------------

bool TweenHandle::IsActive() const {
    return service_ && service_->Find(*this);
}

bool TweenHandle::IsPlaying() const {
    auto* t = service_ ? service_->Find(*this) : nullptr;
    return t && !t->paused;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    // Calls chained right after creation take effect before the first step, since a new tween
    // waits for the next frame.
    if (auto* t = service_ ? service_->Live(*this) : nullptr) t->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
    if (auto* t = service_ ? service_->Live(*this) : nullptr) t->unscaled = unscaled;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    // On a running tween, a delay longer than the time already waited holds the value until it has
    // passed.
    if (auto* t = service_ ? service_->Live(*this) : nullptr)
        t->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
    if (auto* t = service_ ? service_->Live(*this) : nullptr) {
        // Any negative count means endless, and 0 plays once.
        t->loops = count < 0 ? -1 : std::max(1, count);
        t->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::SetRelative(bool relative) {
    // Read only by Capture, so it has no effect once the start value is taken.
    if (auto* t = service_ ? service_->Live(*this) : nullptr) t->relative = relative;
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (auto* t = service_ ? service_->Live(*this) : nullptr) t->onComplete = std::move(fn);
    return *this;
}

TweenHandle& TweenHandle::OnUpdate(std::function<void()> fn) {
    if (auto* t = service_ ? service_->Live(*this) : nullptr) t->onUpdate = std::move(fn);
    return *this;
}

void TweenHandle::Kill(bool complete) {
    if (complete) return Complete();
    // The record is freed by a later Compact, so a tween may kill itself from its own callback.
    if (service_ && service_->Live(*this)) service_->Drop(index_);
}

void TweenHandle::Complete() {
    if (service_ && service_->Live(*this)) service_->CompleteTween(index_);
}

void TweenHandle::Rewind() {
    if (auto* t = service_ ? service_->Live(*this) : nullptr) service_->RewindTween(*t);
}

void TweenHandle::Pause() {
    if (auto* t = service_ ? service_->Live(*this) : nullptr) t->paused = true;
}

void TweenHandle::Play() {
    // Position and delay progress were kept by Pause, so it goes on from there; after a rewind the
    // delay runs again first.
    if (auto* t = service_ ? service_->Live(*this) : nullptr) t->paused = false;
}

}  // namespace hs
