#include "game/player/control_camera.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void ControlCamera::OnBeginDrag(const DragSample& eventData) {}  // not built yet
void ControlCamera::OnDrag(const DragSample& eventData) {}  // not built yet
void ControlCamera::OnEndDrag(const DragSample& eventData) {}  // not built yet
void ControlCamera::Update() {}  // not built yet
void ControlCamera::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
