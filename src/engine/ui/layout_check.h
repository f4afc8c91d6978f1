#pragma once
// The layout checker: walks every active canvas as the painter does and reports what a player
// would see as broken on this screen size:
//   TextClipped      a text's lines do not fit its box, or run off the screen
//   TextWrapped      a one-line label (no line break, a box under three lines tall) wraps
//   Overlap          two visible controls, texts or cards (opaque pictures holding other
//                    elements: pills, counters, list cards) cover each other
//   OutsideSafeArea  a control reaches into the platform's insets or off the screen
//   InBannerBand     a control lies in the band kept for the banner ad
// Controls are objects with a live click or press listener (buttons, hold buttons, sliders, the
// joystick); a control that covers the whole safe rectangle beside the banner's band is a
// backdrop ("tap anywhere") and is not checked. Drag-only surfaces (look areas, scroll views) are
// not controls. An element is not visible when it is inactive, fully transparent, scaled to
// nothing, outside its masks, or wholly covered by a pointer-blocking image drawn after it that is
// not itself a control (a popup's sheet or card). Overlaps are allowed between an element and its
// own ancestors, and between elements on either side of a LayoutOnTop boundary (a badge meant to
// sit over a card). Texts are measured with the caller's measure (the render fonts), so this runs
// headless.
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace hs {

class UiSystem;

/// Declares an element (with its subtree) as meant to sit over whatever lies beneath it.
class LayoutOnTop : public Component {
    HS_COMPONENT(LayoutOnTop)
};

/// One fault the checker found.
struct LayoutProblem {
    enum class Kind { TextClipped, TextWrapped, Overlap, OutsideSafeArea, InBannerBand };
    Kind kind = Kind::Overlap;
    std::string path;    ///< the element's scene path
    std::string other;   ///< the other element of an overlap
    std::string detail;  ///< what was measured
};

/// "Overlap: A / B (detail)" and the like, for test failures.
std::string Describe(const LayoutProblem& problem);
/// The kind's name: "TextClipped" ...
const char* KindName(LayoutProblem::Kind kind);

/// Width and height in pixels of a text laid out at a pixel size; maxWidth 0: no wrapping.
using TextMeasure =
    std::function<glm::vec2(std::string_view text, float pixelSize, bool bold, float maxWidth)>;

/// How strict the checker is.
struct LayoutCheckOptions {
    TextMeasure measure;     ///< without it texts are neither measured nor overlap-tested
    float tolerance = 2.0f;  ///< pixels an overlap or an overflow may reach without a fault
};

/// Checks the current layout of every active canvas of the UI system.
std::vector<LayoutProblem> CheckLayout(const UiSystem& ui, const LayoutCheckOptions& options);

}  // namespace hs
