#pragma once
// The level selection's pager: drag to flip pages, with dots for the current page.
#include <glm/glm.hpp>

#include "engine/ui/controls.h"
#include "game/game_types.h"

namespace hs::game {

/// Moves the container of pages by drags and settles it on a page.
class SwipPage : public Component, public UiDragListener {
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
    /// The UI's drag events, passed on as drag samples.
    void OnBeginDrag(const PointerEventData& e) override { OnBeginDrag(Sample(e)); }
    void OnDrag(const PointerEventData& e) override { OnDrag(Sample(e)); }
    void OnEndDrag(const PointerEventData& e) override { OnEndDrag(Sample(e)); }
    /// Distance between neighbouring dots, canvas units.
    float dotSpacing = 48.0f;
    /// The current page, from 1.
    int CurrentPage() const { return currentPage; }
    /// True while drags are accepted (not settling).
    bool IsSwip() const { return isSwip; }

    /// Reads the page width and resting position, schedules the dots.
    void Start() override;
    /// Hidden while settling: lands on the target at once, so drags are not refused for good.
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;

private:
    // Eases the container from startpos to endpos over seconds.
    Routine SmoothMove(glm::vec3 startpos, glm::vec3 endpos, float seconds);

    // A screen distance along x in the canvas units the container moves in.
    float ToCanvasX(float pixels) const;
    // Container position (anchored position as x, y; z 0).
    glm::vec3 Location() const;
    void SetLocation(glm::vec3 p);
    static DragSample Sample(const PointerEventData& e) {
        return {e.pressPosition, e.position, e.delta};
    }

    glm::vec3 panelLocation{0.0f};
    bool dragAccepted = false;  // the drag under way began while drags were accepted
    bool settling = false;
    glm::vec3 settleTarget{0.0f};
    int currentPage = 1;
    bool isSwip = false;
    float sizeXPage = 0.0f;
};

}  // namespace hs::game
