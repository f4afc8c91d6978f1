#pragma once
// World labels (signs, stage numbers) as the player sees them: a label near the camera would
// grow without bound and run through the HUD, and one behind a see-through card would show
// through it. FitLabels caps each label's on-screen line height and drops the labels that
// would cross the UI's zones (what the UI draws, and the banner's band). No GL here.
#include <vector>

#include "engine/render/renderer.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/ui_painter.h"

namespace hs {

/// The camera and the screen the labels are fitted to.
struct LabelFitDesc {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};  ///< GL convention
    glm::vec2 screen{1920.0f, 1080.0f};
    float maxLineHeight = 60.0f;  ///< pixels a line may take at most
    std::vector<UiRect> zones;    ///< screen rectangles no label may cross
};

/// Where a label lands on screen at its fitted size; valid when it is in front of the camera.
struct LabelSpot {
    bool inFront = false;
    UiRect rect;              ///< the block of lines, screen pixels
    float lineHeight = 0.0f;  ///< pixels, after the cap
};

/// The label's spot at its current size.
LabelSpot PlaceLabel(const TextLabel3D& label, const LabelFitDesc& desc,
                     const TextMeasure& measure);

/// Shrinks labels whose lines would be taller than the cap and removes those whose block would
/// cross a zone; labels behind the camera are left as they are (nothing of them is drawn).
void FitLabels(std::vector<TextLabel3D>& labels, const LabelFitDesc& desc,
               const TextMeasure& measure);

}  // namespace hs
