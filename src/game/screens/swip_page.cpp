#include "game/screens/swip_page.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void SwipPage::LoadDot() {}  // not built yet
void SwipPage::UpdateDot() {}  // not built yet
void SwipPage::delayLoadDot() {}  // not built yet
void SwipPage::OnBeginDrag(const DragSample& eventData) {}  // not built yet
void SwipPage::OnDrag(const DragSample& eventData) {}  // not built yet
void SwipPage::OnEndDrag(const DragSample& eventData) {}  // not built yet
void SwipPage::Start() {}  // not built yet
void SwipPage::Fields(FieldVisitor& v) {}  // not built yet
Routine SwipPage::SmoothMove(glm::vec3 startpos, glm::vec3 endpos, float seconds) { co_return; }  // not built yet

}  // namespace hs::game
