#pragma once
// Controls: buttons, pointer handlers, the slider and the on-screen joystick, the bindings that
// connect them to game handlers by name, and the listener interfaces any component can
// implement to receive pointer presses and drags (UiSystem delivers them; see ui_system.h for
// the frame-by-frame rules).
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/graphics.h"

namespace hs {

class RectTransform;

/// One pointer event. Positions and movement are screen pixels, origin top-left, y down: an
/// upward drag has a negative delta.y (look code that wants "up is positive" negates it).
struct PointerEventData {
    int pointerId = 0;
    glm::vec2 position{0.0f};       ///< where the pointer is now
    glm::vec2 pressPosition{0.0f};  ///< where it went down
    glm::vec2 delta{0.0f};          ///< movement since the previous event of this pointer
};

/// Receives the press and the release of a pointer that went down over the object.
class UiPointerListener {
public:
    virtual ~UiPointerListener() = default;
    virtual void OnPointerDown(const PointerEventData&) {}
    /// Always follows a delivered OnPointerDown once: at release wherever the pointer is, when
    /// a drag of another object takes the pointer over, or when the object is hidden.
    virtual void OnPointerUp(const PointerEventData&) {}
};

/// Receives a click: release over the same object that got the press, with no drag between.
class UiClickListener {
public:
    virtual ~UiClickListener() = default;
    virtual void OnPointerClick(const PointerEventData&) = 0;
};

/// Receives drags that start over the object (or a child without its own drag listener).
class UiDragListener {
public:
    virtual ~UiDragListener() = default;
    virtual void OnBeginDrag(const PointerEventData&) {}
    /// Called for every input step in which the dragging pointer moved.
    virtual void OnDrag(const PointerEventData&) {}
    /// Always follows OnBeginDrag once: at release, or when the object is hidden.
    virtual void OnEndDrag(const PointerEventData&) {}
    /// False: the drag starts with the first movement instead of after the threshold.
    virtual bool UseDragThreshold() const { return true; }
};

/// A handler bound by name: the target object, "Type.Handler" and an optional argument.
struct UiBinding {
    Ref<Object> target;    ///< unset: the control's own object
    std::string method;    ///< "PanelHome.TapToPlay": component type and handler name
    std::string argument;  ///< argument text for handlers that take one
    bool warned = false;   ///< a problem was logged already (runtime only)

    void Fields(FieldVisitor& v);
};

/// Why a binding cannot be called (no target, no such component or handler, bad argument); ""
/// when it can. valueText stands in for an empty argument (slider values).
std::string CheckBinding(const UiBinding& binding, const Object& owner,
                         const std::string* valueText = nullptr);

/// Calls every binding in order; problems are logged once per binding with the owner's path.
/// Bindings may destroy the owner or edit the list: the walk stops or adapts safely.
void InvokeBindings(std::vector<UiBinding>& list, Component& owner, const char* listName,
                    const std::string* valueText = nullptr);

/// A clickable control that tints its target graphic by state.
class Button : public Component, public UiPointerListener, public UiClickListener {
    HS_COMPONENT(Button)
public:
    HS_FAMILY_HEAD(Button)
    bool interactable = true;
    Ref<Graphic> targetGraphic;  ///< unset: the Image on the same object
    glm::vec4 normalColor{1.0f};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    bool playClickSound = true;  ///< a click also runs the UI system's click hook
    std::vector<UiBinding> onClick;

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void LateUpdate() override { ApplyTint(); }
    void OnDisable() override;
    void OnPointerClick(const PointerEventData&) override { Click(); }

    /// Runs onClick and then the click hook, when interactable, active and enabled.
    void Click();
    /// True while a pointer holds this button and is over it.
    bool IsPressed() const { return pressed_; }
    /// Set by the UI system as the pointer holding this button moves on and off it.
    void SetPressed(bool pressed);
    /// The graphic tinted by state (targetGraphic or the own Image), or nullptr.
    Graphic* Target() const;
    /// Writes the state's colour into the target's tint.
    void ApplyTint();

private:
    bool pressed_ = false;
};

/// Bindings for press and release: hold buttons such as swim up and down.
class PointerHandlers : public Component, public UiPointerListener {
    HS_COMPONENT(PointerHandlers)
public:
    HS_FAMILY_HEAD(PointerHandlers)
    std::vector<UiBinding> onPointerDown;
    std::vector<UiBinding> onPointerUp;

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
};

/// A horizontal slider, left = minValue. Press or drag along the track sets the value.
class Slider : public Component, public UiPointerListener, public UiDragListener {
    HS_COMPONENT(Slider)
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;  ///< read freely; change it with SetValue so listeners hear of it
    bool wholeNumbers = false;
    bool interactable = true;
    Ref<RectTransform> fillRect;            ///< stretched from the left to the value
    Ref<RectTransform> handleRect;          ///< anchored at the value; its parent is the track
    std::vector<UiBinding> onValueChanged;  ///< an empty argument receives the value

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void LateUpdate() override;
    void OnPointerDown(const PointerEventData& e) override { SetFromScreen(e.position); }
    void OnDrag(const PointerEventData& e) override { SetFromScreen(e.position); }
    bool UseDragThreshold() const override { return false; }

    /// Clamps (and rounds) the value, moves fill and handle and calls onValueChanged on change.
    void SetValue(float v);
    /// As SetValue without calling onValueChanged.
    void SetValueWithoutNotify(float v);
    /// The value mapped to 0..1.
    float NormalizedValue() const;

private:
    float Constrain(float v) const;
    void SetFromScreen(glm::vec2 screen);
    void UpdateVisuals();
};

/// An on-screen stick: the object's rectangle is the area, the handle follows the pointer
/// within it. Axes are in [-1, 1] and never leave the unit circle.
class Joystick : public Component, public UiPointerListener, public UiDragListener {
    HS_COMPONENT(Joystick)
public:
    Ref<RectTransform> handle;  ///< a child anchored at the area's centre
    float handleRange = 1;      ///< how far the handle travels, in area radii
    float deadZone = 0;         ///< deflections shorter than this read 0

    void Fields(FieldVisitor& v) override;
    void OnDisable() override { Release(); }
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData&) override { Release(); }
    void OnDrag(const PointerEventData& e) override { Follow(e.position); }
    bool UseDragThreshold() const override { return false; }

    /// Horizontal deflection: the pointer's while held, else the external input's.
    float Horizontal() const { return Axes().x; }
    float Vertical() const { return Axes().y; }
    glm::vec2 Axes() const { return held_ ? pointer_ : external_; }
    /// Keyboard or game-pad deflection, clamped to the unit circle; holds until changed.
    void SetExternal(float x, float y);
    /// True while a pointer holds the stick.
    bool IsHeld() const { return held_; }

private:
    void Follow(glm::vec2 screen);
    void Release();
    void PlaceHandle(glm::vec2 axes);
    glm::vec2 pointer_{0.0f};
    glm::vec2 external_{0.0f};
    bool held_ = false;
};

}  // namespace hs
