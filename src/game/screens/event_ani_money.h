#pragma once
// The coin flight: coins burst from a point and fly to the coin counter; the caller is
// answered 1.5 s later.
#include <deque>

#include "game/game_types.h"

namespace hs::game {

/// Runs coin flights; reached through its instance slot.
class EventAniMoney : public Component {
    HS_COMPONENT(EventAniMoney)

    /// The one coin-flight controller.
    static inline Ref<EventAniMoney> instance;

    /// Parent of the coin objects; its world position is the start point.
    Ref<Object> parentMoney;
    /// Touch-blocking overlay shown during a flight.
    Ref<Object> lockMoney;

    /// Runs one flight from a point; callback(true) 1.5 s later. Under a canvas the point is in
    /// canvas units (x, y; see PointOf), elsewhere a world position. Flights may overlap: each
    /// answers its own callback, and the overlay stays up until the last one has landed.
    void RunAniMoney(glm::vec3 posStart, std::function<void(bool)> callback);
    /// Delayed: the end of the oldest flight still in the air.
    void DelayCallBack();
    /// The start point of a flight from an object: a UI element's pivot in canvas units, else
    /// its world position.
    static glm::vec3 PointOf(const Object& object);
    /// Number of flights still in the air.
    size_t FlightsInAir() const { return callbackAniMoney.size(); }

    /// Registers the instance.
    void Start() override;
    void Fields(FieldVisitor& v) override;

private:
    // One callback per flight still in the air, oldest first. Every flight lasts the same time,
    // so they land in the order they started.
    std::deque<std::function<void(bool)>> callbackAniMoney;
};

}  // namespace hs::game
