#pragma once
// The coin flight: coins burst from a point and fly to the coin counter; the caller is
// answered 1.5 s later.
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

    /// Runs one flight from a world position; callback(true) 1.5 s later.
    void RunAniMoney(glm::vec3 posStart, std::function<void(bool)> callback);
    /// Delayed: the end of a flight.
    void DelayCallBack();

    /// Registers the instance.
    void Start() override;
    /// Declares the content fields.
    void Fields(FieldVisitor& v) override;

private:
    std::function<void(bool)> callbackAniMoney;  // replaced by each flight, kept after use
};

}  // namespace hs::game
