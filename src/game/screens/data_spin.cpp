#include "game/screens/data_spin.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void DataSpin::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
