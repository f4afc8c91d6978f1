#pragma once
// The level selection's pager: drag to flip pages, with dots for the current page.
#include <glm/glm.hpp>

#include "game/game_types.h"

namespace hs::game {

/// Moves the container of pages by drags and settles it on a page.
class SwipPage : public Component {
    HS_COMPONENT(SwipPage)

    /// One page's rectangle; its width is the page step.
    Ref<RectTransform> page;
    /// Fraction of a page width a drag must cover to flip.
    float percentThreshold = 0.2f;
    /// Duration of the settling move, seconds.
    float easing = 0.5f;
    /// Number of pages.
    int totalPages = 0;
    /// One page dot template.
    AssetRef<Template> prfDot;
    /// Where the dots are created.
    Ref<Object> parentDot;
    /// Dot of the current page.
    AssetRef<Sprite> sprDotSelect;
    /// Dot of the other pages.
    AssetRef<Sprite> sprDotUnSelect;

    /// Creates one dot per page.
    void LoadDot();
    /// Pictures the dot of the current page.
    void UpdateDot();
    /// Delayed: creates the dots once the page count is known.
    void delayLoadDot();
    /// Drag start: remembers the resting position.
    void OnBeginDrag(const DragSample& eventData);
    /// Drag: follows the pointer horizontally.
    void OnDrag(const DragSample& eventData);
    /// Drag end: flips or settles back.
    void OnEndDrag(const DragSample& eventData);

    /// Reads the page width and resting position, schedules the dots.
    void Start() override;
    /// Declares the content fields and readable working fields.
    void Fields(FieldVisitor& v) override;

private:
    // Eases the container from startpos to endpos over seconds.
    Routine SmoothMove(glm::vec3 startpos, glm::vec3 endpos, float seconds);

    glm::vec3 panelLocation{0.0f};
    int currentPage = 1;
    bool isSwip = false;
    float sizeXPage = 0.0f;
};

}  // namespace hs::game
