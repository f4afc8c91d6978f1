/*
 * Animates one coin each time its object is enabled: a burst from position zero out to a
 * remembered offset, then a flight to the target, after which the coin deactivates itself. Awake
 * records the offset once, before OnEnable overwrites the position. Coins with a RectTransform
 * move by anchored and canvas positions, the others by their transform.
 */
#include "game/screens/efect_money.h"

#include "engine/anim/tween_service.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"

namespace hs::game {

namespace {

constexpr float kBurstSeconds = 0.7f;
constexpr float kFlySeconds = 0.8f;

// Where the coin flies to: the target's pivot on the canvas, or its world position.
glm::vec3 TargetPoint(const Object& target, bool onCanvas) {
    if (auto* rect = target.GetComponent<RectTransform>(); onCanvas && rect)
        return glm::vec3(rect->CanvasPosition(), 0.0f);
    return target.Position();
}

}  // namespace

void EfectMoney::Awake() {
    if (auto* rect = GetComponent<RectTransform>())
        posFrist = glm::vec3(rect->anchoredPosition, 0.0f);
    else
        posFrist = GetObject().LocalPosition();
}

void EfectMoney::OnEnable() {
    auto* tweens = GetEngine().GetService<TweenService>();
    if (!tweens) return;
    Object* self = &GetObject();
    // The callbacks run later, so they hold Refs and check them instead of keeping raw pointers.
    Ref<Object> coin(self);
    Ref<RectTransform> rect(GetComponent<RectTransform>());
    Ref<Object> to = target;
    auto hide = [coin] {
        if (Object* o = coin.Get()) o->SetActive(false);
    };
    // The flight's second leg reads the counter's position when the burst ends, as it is then.
    auto fly = [tweens, coin, rect, to, hide] {
        Object* o = coin.Get();
        Object* goal = to.Get();
        // With no target left, the coin hides as soon as the burst ends.
        if (!o || !goal) return hide();
        if (rect) {
            // The end point is fixed when this leg starts; a counter that moves during the flight
            // is not followed.
            const glm::vec2 end(TargetPoint(*goal, true));
            tweens
                ->To<glm::vec2>(
                    rect, [rect] { return rect ? rect->CanvasPosition() : glm::vec2(0.0f); },
                    [rect](glm::vec2 p) {
                        if (rect) rect->SetCanvasPosition(p);
                    },
                    end, kFlySeconds)
                .OnComplete(hide);
        } else {
            tweens->Move(o, TargetPoint(*goal, false), kFlySeconds).OnComplete(hide);
        }
    };
    if (rect) {
        rect->anchoredPosition = glm::vec2(0.0f);
        tweens
            ->To<glm::vec2>(
                rect, [rect] { return rect ? rect->anchoredPosition : glm::vec2(0.0f); },
                [rect](glm::vec2 p) {
                    if (rect) rect->anchoredPosition = p;
                },
                glm::vec2(posFrist), kBurstSeconds)
            .SetEase(Ease::OutBack)
            .OnComplete(fly);
    } else {
        self->SetLocalPosition(glm::vec3(0.0f));
        tweens->LocalMove(self, posFrist, kBurstSeconds).SetEase(Ease::OutBack).OnComplete(fly);
    }
}

void EfectMoney::OnDisable() {
    if (auto* tweens = GetEngine().GetService<TweenService>()) {
        // The legs are started on the RectTransform for a UI coin and on the object otherwise, so
        // both are cleared as well as the component itself.
        tweens->KillAll(this);
        tweens->KillAll(&GetObject());
        if (auto* rect = GetComponent<RectTransform>()) tweens->KillAll(rect);
    }
}

void EfectMoney::Fields(FieldVisitor& v) {
    v("target", target);
    v("posFrist", posFrist);
}

}  // namespace hs::game
