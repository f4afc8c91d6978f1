#pragma once
// Canvases and UI rectangles.
//
// Two coordinate spaces:
//   canvas units  what content authors write: origin at the canvas's bottom-left corner, y up;
//                 a canvas is referenceResolution-sized, stretched to the window's aspect
//   screen pixels what the pointer and the painter use: origin top-left, y down
// A Canvas scales canvas units to pixels by blending, in log space, the width ratio and the
// height ratio against its reference resolution (matchWidthOrHeight 0 = width, 1 = height), so
// layouts keep their proportions on any aspect, phones in portrait included.
//
// A RectTransform places an element in its parent's rectangle (the canvas for the top level):
// the anchors pick a sub-rectangle of the parent (min == max: a point), sizeDelta is added to
// it, the pivot is the point of the element that sits at the anchors plus anchoredPosition.
// The object's local scale and its rotation about z apply about the pivot and reach the
// children; the object's local position is not used in the UI. An object without a
// RectTransform passes its parent's rectangle through to its children.
// Nested Canvas components are treated as plain elements of the outer canvas.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/ui/ui_painter.h"

namespace hs {

class Canvas;

/// Where an element sits: a local frame whose origin is the pivot, and its rectangle there.
struct UiFrame {
    glm::mat3 toCanvas{1.0f};  ///< local units to canvas units
    glm::vec2 min{0.0f};       ///< rectangle corners in local units
    glm::vec2 max{0.0f};
    /// The rectangle's centre in canvas units.
    glm::vec2 CanvasCenter() const;
    /// A canvas point in local units; false when the frame is collapsed (zero scale).
    bool ToLocal(glm::vec2 canvasPoint, glm::vec2& local) const;
    /// True when the canvas point lies inside the rectangle.
    bool Contains(glm::vec2 canvasPoint) const;
};

/// The frame of an object inside its parent's frame.
UiFrame ChildFrame(const UiFrame& parent, const Object& child);
/// The same for a walk that knows the canvas laying the tree out (ComputeFrame's; nullptr:
/// none), which spares looking it up at every safe area.
UiFrame ChildFrame(const UiFrame& parent, const Object& child, const Canvas* canvas);

/// Root of a UI tree: scales its reference resolution to the window and orders canvases.
class Canvas : public Component {
    HS_COMPONENT(Canvas)
public:
    HS_FAMILY_HEAD(Canvas)
    glm::vec2 referenceResolution{1920.0f, 1080.0f};  ///< canvas size the layout is authored for
    float matchWidthOrHeight = 0.5f;  ///< 0 follows the width ratio, 1 the height ratio
    int sortOrder = 0;                ///< higher canvases draw on top and get the pointer first

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    /// Pixels per canvas unit for a window of that size.
    float ScaleFactorFor(glm::vec2 screenSize) const;
    /// Pixels per canvas unit for the current window.
    float ScaleFactor() const;
    /// The canvas's size in canvas units for the current window.
    glm::vec2 Size() const;
    /// The current window size in pixels (the UI system's; the reference resolution without one).
    glm::vec2 ScreenSize() const;
    /// The root frame: the whole canvas.
    UiFrame RootFrame() const;
    /// Canvas units to screen pixels for the current window.
    glm::mat3 CanvasToScreenMatrix() const;
    glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) const;
    glm::vec2 ScreenToCanvas(glm::vec2 screenPoint) const;
    /// A pointer movement in pixels as canvas units (y flipped to point up).
    glm::vec2 ScreenToCanvasDelta(glm::vec2 screenDelta) const;
    /// True when no ancestor carries a Canvas (the one that lays out and sorts this tree).
    bool IsRoot() const;
    /// The screen's safe rectangle in canvas units, without the banner's band when asked.
    UiFrame SafeFrame(bool withoutBand) const;

private:
    struct ScaleFor {
        glm::vec2 screen{-1.0f};  // no window is that size: nothing kept yet
        glm::vec2 reference{0.0f};
        float match = 0.0f;
        float factor = 1.0f;
    };
    mutable ScaleFor scaleFor_;
};

/// Lays this element's children out in the screen's safe rectangle (inside the platform's
/// insets and, with reserveBand, beside the banner's band) instead of in its own rectangle. The
/// element keeps its own rectangle, so a full-screen backdrop on it still covers the screen.
/// With placeSelf the element itself is anchored in the safe rectangle instead (a lone counter).
/// Where the safe rectangle is smaller than minSize (canvas units) the children are laid out
/// in a minSize-sized area scaled down to fit it: a card authored for 1080 units of height
/// shrinks on a 21:9 phone instead of running off the screen, and keeps its anchors.
/// Meant for elements that are not rotated against the canvas (panel roots).
class SafeArea : public Component {
    HS_COMPONENT(SafeArea)
public:
    HS_FAMILY_HEAD(SafeArea)  // every UI frame looks for one on the element and its parent
    bool reserveBand = true;  ///< keep the children out of the banner's band too
    bool placeSelf = false;   ///< anchor this element in the safe rectangle, not its children
    glm::vec2 minSize{0.0f};  ///< 0: no minimum along that axis

    void Fields(FieldVisitor& v) override;
    /// The rectangle the children lay out in, in the frame of this element.
    UiFrame ChildArea(const UiFrame& own) const;
    /// The same, given the canvas laying this element out (nullptr: none).
    UiFrame ChildArea(const UiFrame& own, const Canvas* canvas) const;

private:
    // What the last area was worked out from (the element's frame, the safe rectangle and the
    // minimum size), kept with it: every frame below the element asks for it.
    struct AreaInputs {
        UiFrame own;
        glm::vec2 safeMin, safeMax, minSize;
    };
    UiFrame AreaIn(const UiFrame& own, const UiFrame& safe) const;
    mutable AreaInputs areaFrom_{};
    mutable UiFrame area_;
    mutable bool areaOnce_ = false;
};

/// A UI element's rectangle relative to its parent's.
class RectTransform : public Component {
    HS_COMPONENT(RectTransform)
public:
    HS_FAMILY_HEAD(RectTransform)
    glm::vec2 anchorMin{0.5f, 0.5f};  ///< 0..1 of the parent rectangle, (0, 0) bottom-left
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};          ///< 0..1 of this rectangle
    glm::vec2 anchoredPosition{0.0f};     ///< pivot offset from the anchor point, canvas units
    glm::vec2 sizeDelta{100.0f, 100.0f};  ///< size added to the anchors' span, canvas units

    void Fields(FieldVisitor& v) override;

    /// The canvas laying out this element, or nullptr when it is not under one.
    Canvas* RootCanvas() const;
    /// This element's frame on its canvas (the identity frame when not under a canvas).
    UiFrame Frame() const;
    /// The rectangle's size in its own units (before scale).
    glm::vec2 Size() const;
    /// Sets sizeDelta so the rectangle gets that size along both axes.
    void SetSize(glm::vec2 size);
    /// Bounding rectangle on screen, in pixels.
    UiRect ScreenRect() const;
    /// The rectangle's centre on screen, in pixels.
    glm::vec2 ScreenCenter() const;
    /// True when the screen point lies inside the (possibly rotated) rectangle.
    bool ContainsScreenPoint(glm::vec2 screenPoint) const;
    /// A screen point in this element's local units (origin at the pivot).
    glm::vec2 ScreenToLocal(glm::vec2 screenPoint) const;
    /// The pivot's position in canvas units.
    glm::vec2 CanvasPosition() const;
    /// Moves the element so its pivot lands on a canvas point (changes anchoredPosition).
    void SetCanvasPosition(glm::vec2 canvasPoint);
    /// This element's frame in the rectangle it is laid out in (its parent's frame, or the one
    /// a SafeArea gives it).
    UiFrame PlacedIn(const UiFrame& area) const;

private:
    // Everything a placement is worked out from. The UI asks for the same frames several times
    // a frame and most elements do not move, so the last placement is kept with its inputs.
    struct Placement {
        UiFrame area;
        glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, scale;
        glm::quat rotation;
    };
    mutable Placement placedFrom_{};
    mutable UiFrame placed_;
    mutable bool placedOnce_ = false;
};

/// Frame of an object through its ancestors, and the canvas above it (nullptr if none).
UiFrame ComputeFrame(const Object& object, const Canvas** canvas);

/// Screen placement of a frame: unrotated rectangle, rotation and pixels per local unit.
struct UiScreenBox {
    UiRect rect;            ///< centred on the frame's rectangle centre
    float rotation = 0;     ///< degrees, counter-clockwise on screen
    glm::vec2 scale{1.0f};  ///< pixels per local unit along x and y
};
/// Places a frame on screen through a canvas-to-screen matrix.
UiScreenBox ScreenBox(const UiFrame& frame, const glm::mat3& canvasToScreen);
/// Bounding rectangle of a frame on screen.
UiRect ScreenBounds(const UiFrame& frame, const glm::mat3& canvasToScreen);

}  // namespace hs
