#pragma once
// The UI system: routes pointer input to canvases, paints them, and answers the automation
// console. Installed as an engine service and system by InstallUi.
//
// Frame placement. Pointer input is processed before the engine frame, so game code reading
// joystick axes or flags set by buttons in Update sees this frame's input:
//     ui.ProcessInput(pointer);   // once per pointer per frame, from the app loop
//     engine.Frame(dt);           // Update ... LateUpdate, LateFrame (below), Render
//     ui.Paint(painter, w, h);    // by the renderer, after the 3D scene
// In LateFrame the system releases presses and drags whose object was hidden during the frame.
//
// Hit testing. Canvases from the highest sortOrder down (equal orders: the one enabled later is
// on top); within a canvas, children over their parent and later siblings over earlier ones.
// Only active objects with an enabled Graphic whose raycastTarget is set are hit; the first one
// hit takes the pointer, so an overlay image blocks whatever lies under it. A RectMask hides
// its children outside it, a CutoutMask inside its shape. From the object hit, the press target
// is the nearest object at or above it with an enabled pointer or click listener, the drag
// target the nearest with an enabled drag listener.
//
// Press, click and drag, frame by frame (A and B buttons, D a drag listener, H pointer handlers):
//   #  what the pointer does                               result
//   1  goes down over A                                    A pressed (pressed tint), no click
//   2  goes up over A                                      click on A, A back to normal
//   3  goes down over A and moves off A                    A normal tint, still holding the press
//   4  ...and moves back onto A                            A pressed tint again
//   5  goes down over A, moves off, goes up off A          no click
//   6  goes down over A, moves onto B, goes up over B      no click on A or on B
//   7  goes down on nothing, moves onto A, goes up         no click
//   8  goes down and up over A within one frame            click on A
//   9  goes down and up over a non-interactable A          nothing; the press does not reach B
//   under A
//  10  A turns non-interactable while held, up over A      no click
//  11  goes down over A covered by an overlay image        nothing reaches A
//  12  down over A inside D, moves past the threshold      D gets OnBeginDrag and OnDrag; A gets
//  its
//                                                          OnPointerUp and loses the click
//  13  down over D, moves less than the threshold, up      no drag events
//  14  keeps dragging D                                    OnDrag for every step that moved, with
//  that
//                                                          step's movement; still steps: no OnDrag
//                                                          and FrameDelta() is zero
//  15  goes up after dragging D (anywhere)                 OnEndDrag on D at the release position
//  16  goes down over H                                    H's onPointerDown
//  17  goes up, over H or anywhere else                    H's onPointerUp, exactly once
//  18  H is hidden while held                              H's onPointerUp in that frame's
//  LateFrame 19  pointer 0 holds a joystick, pointer 1 taps A        joystick keeps its axes, A is
//  clicked
// Slider and Joystick start dragging at the first movement (no threshold) and follow the
// pointer from the press on; the joystick returns to 0 on release.
#include <functional>
#include <glm/glm.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_painter.h"

namespace hs {

class Canvas;
class ComponentRegistry;

/// One pointer's state this frame, in screen pixels (origin top-left, y down). The input
/// module fills it; down alone is enough, the two flags also catch taps shorter than a frame.
struct PointerState {
    int id = 0;  ///< any number that stays the same while the pointer is down
    glm::vec2 position{0.0f};
    bool down = false;      ///< held at the end of the frame
    bool wentDown = false;  ///< pressed during the frame
    bool wentUp = false;    ///< released during the frame
};

/// Screen edges the platform keeps for itself (notches, rounded corners, system bars), pixels.
struct UiInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const UiInsets&) const = default;
};

/// A strip along the top or bottom edge of the safe rectangle kept for the banner ad, in the
/// reference units of the canvases (each canvas scales it as it scales its content).
struct UiReservedBand {
    bool top = true;
    float height = 0;  ///< 0: nothing reserved
};

/// What a screen point would reach.
struct UiPointTest {
    Object* hit = nullptr;          ///< the top-most raycast graphic's object (a blocker too)
    Object* pressTarget = nullptr;  ///< the object that would get the press
    Object* dragTarget = nullptr;   ///< the object that would get a drag
};

/// A control found for the automation console.
struct UiControlLookup {
    Component* control = nullptr;  ///< the Button or PointerHandlers
    glm::vec2 screenCenter{0.0f};  ///< where to press it, screen pixels
    std::string error;             ///< why nothing was found
};

/// A listener found on an object, with the handle that says whether its component still lives
/// (events go only to live ones).
template <class Listener>
struct UiListenerRef {
    Ref<Component> component;
    Listener* listener = nullptr;
};

/// Pointer routing, painting and queries over every canvas of the engine.
class UiSystem final : public EngineSystem {
public:
    explicit UiSystem(Engine& engine) : engine_(engine) {}

    /// The window size in pixels that canvases scale to (default 1920 x 1080).
    void SetScreenSize(glm::vec2 size) { screenSize_ = size; }
    glm::vec2 ScreenSize() const { return screenSize_; }
    /// Insets the platform reports; the safe rectangle is the screen inside them.
    void SetSafeInsets(const UiInsets& insets) { insets_ = insets; }
    const UiInsets& SafeInsets() const { return insets_; }
    /// The screen inside the insets, pixels (empty when the insets swallow the screen).
    UiRect SafeRect() const;
    /// The banner's band: SafeArea elements lay their children out beside it.
    void SetReservedBand(const UiReservedBand& band) { band_ = band; }
    const UiReservedBand& ReservedBand() const { return band_; }
    /// Movement needed before a drag starts, in pixels (default 10).
    void SetDragThreshold(float pixels) { dragThreshold_ = pixels; }
    float DragThreshold() const { return dragThreshold_; }

    /// Routes one pointer's state for this frame (call before Engine::Frame).
    void ProcessInput(const PointerState& pointer);
    /// The pointer's movement in this frame's input step, pixels; zero when still or up.
    glm::vec2 FrameDelta(int pointerId = 0) const;
    /// True while that pointer is held down.
    bool IsPointerHeld(int pointerId = 0) const;
    /// True when that pointer went down on a Button in this frame's input: the press is the
    /// UI's, and game code reading the raw pointer (taps on things in the world) leaves it.
    bool PressedButtonThisFrame(int pointerId = 0) const;

    /// Called after every click of a Button with playClickSound (the game plays its sound).
    void SetClickHook(std::function<void(Button&)> hook) { clickHook_ = std::move(hook); }
    /// Runs the click hook; Button::Click calls it.
    void NotifyClick(Button& button);

    /// What the pointers last pressed and clicked, each with a count that grows by one per
    /// event, so a caller can tell whether its own tap landed.
    struct PointerLanding {
        uint64_t presses = 0, clicks = 0;
        Ref<Object> pressed, clicked;  // the press target of the last press and click
    };
    const PointerLanding& Landing() const { return landing_; }

    /// Draws every active canvas in sort order, and remembers the window size.
    void Paint(UiPainter& painter, int screenWidth, int screenHeight);

    /// Screen rectangles the UI occupies now: what it draws (visible images and texts, cut to
    /// their masks; the banner too while it shows). Backdrops covering most of the screen are
    /// left out, since the world behind them is meant to show. World labels keep out of these.
    std::vector<UiRect> OccupiedRects() const;

    /// What a press at this screen point would reach.
    UiPointTest TestPoint(glm::vec2 screenPoint) const;
    /// The visible, interactable Button (onClick) or PointerHandlers (onPointerDown) bound to
    /// "Type.Handler", optionally "#N" for the N-th such control from 0 in paint order.
    UiControlLookup FindControl(std::string_view query) const;
    /// FindControl's first control ("Type.Handler", no "#N") for each method, in one walk of
    /// the canvases: what a caller choosing among several buttons asks every few frames.
    std::vector<UiControlLookup> FindFirstControls(std::span<const std::string_view> methods) const;

    /// Canvases register themselves while enabled.
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    /// Active root canvases in paint order (bottom first).
    std::vector<Canvas*> SortedCanvases() const;

    void LateFrame(float dt) override;

private:
    struct Track {
        int id = 0;
        bool held = false;
        glm::vec2 position{0.0f}, pressPosition{0.0f}, frameDelta{0.0f};
        Ref<Object> pressObject;
        std::vector<UiListenerRef<UiPointerListener>> pressed;  // got OnPointerDown, owed Up
        Ref<Object> dragObject;
        std::vector<UiListenerRef<UiDragListener>> dragging;  // got OnBeginDrag, owed OnEndDrag
        bool dragStarted = false;
        bool eligibleForClick = false;
    };
    Track& TrackFor(int id);
    const Track* FindTrack(int id) const;
    PointerEventData EventFor(const Track& t) const;
    void Press(Track& t, glm::vec2 position);
    void Move(Track& t, glm::vec2 position);
    void Release(Track& t, glm::vec2 position);
    void BeginDrag(Track& t);
    void CancelPress(Track& t);
    void EndDrag(Track& t);
    void ReleaseHidden(Track& t);
    void ShowPressed(Track& t, bool inside);
    Object* HitTest(glm::vec2 screenPoint) const;

    Engine& engine_;
    glm::vec2 screenSize_{1920.0f, 1080.0f};
    UiInsets insets_;
    UiReservedBand band_;
    float dragThreshold_ = 10.0f;
    std::function<void(Button&)> clickHook_;
    PointerLanding landing_;
    std::vector<Ref<Canvas>> canvases_;
    std::vector<Track> tracks_;
    std::vector<int> buttonPresses_;  // pointers that went down on a Button this frame
};

}  // namespace hs
