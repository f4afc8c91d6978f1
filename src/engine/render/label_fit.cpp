/*
 * Projects the centre of each 3D label to screen pixels, works out the rectangle its text fills
 * there, and uses that rectangle to shrink or drop labels. FitLabels first scales down a label
 * whose lines are too tall, then projects it again, so the zone test sees the shrunken size.
 * Labels behind the camera pass through untouched.
 */
#include "engine/render/label_fit.h"

#include <algorithm>
#include <cmath>

namespace hs {

namespace {

// Strict comparisons: rectangles that only share an edge do not cross.
bool Crosses(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

int LineCount(const std::string& text) {
    return 1 + int(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

LabelSpot PlaceLabel(const TextLabel3D& label, const LabelFitDesc& desc,
                     const TextMeasure& measure) {
    glm::vec4 clip = desc.projection * desc.view * glm::vec4(glm::vec3(label.world[3]), 1.0f);
    if (clip.w <= 1e-4f) return {};
    // A line's world height, through the placement's scale, seen at the label's depth.
    float worldLine = label.size * glm::length(glm::vec3(label.world[1]));
    float pixels = worldLine * desc.projection[1][1] / clip.w * desc.screen.y * 0.5f;
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    glm::vec2 centre{(ndc.x * 0.5f + 0.5f) * desc.screen.x, (0.5f - ndc.y * 0.5f) * desc.screen.y};
    float width = measure ? measure(label.text, pixels, label.style == FontStyle::Bold, 0.0f).x
                          : pixels * 0.6f * float(label.text.size());
    float height = pixels * float(LineCount(label.text));
    return {.inFront = true,
            .rect = {centre.x - width * 0.5f, centre.y - height * 0.5f, width, height},
            .lineHeight = pixels};
}

void FitLabels(std::vector<TextLabel3D>& labels, const LabelFitDesc& desc,
               const TextMeasure& measure) {
    std::erase_if(labels, [&](TextLabel3D& label) {
        LabelSpot spot = PlaceLabel(label, desc, measure);
        if (!spot.inFront) return false;
        if (spot.lineHeight > desc.maxLineHeight && spot.lineHeight > 0.0f) {
            float k = desc.maxLineHeight / spot.lineHeight;
            // Scaling just the three axis columns keeps the label's position in world[3].
            for (int i = 0; i < 3; ++i) label.world[i] *= k;
            spot = PlaceLabel(label, desc, measure);
        }
        return std::any_of(desc.zones.begin(), desc.zones.end(),
                           [&](const UiRect& z) { return Crosses(spot.rect, z); });
    });
}

}  // namespace hs
