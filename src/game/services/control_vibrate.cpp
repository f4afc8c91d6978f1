#include "game/services/control_vibrate.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void ControlVibrate::Vibrate(int64_t milliseconds) {}  // not built yet
void ControlVibrate::Vibrate(const std::vector<int64_t>& pattern, int repeat) {}  // not built yet
void ControlVibrate::Cancel() {}  // not built yet

}  // namespace hs::game
