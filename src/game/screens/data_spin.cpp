/*
 * Exposes a wheel sector's three values to the field visitor.
 */
#include "game/screens/data_spin.h"

namespace hs::game {

void DataSpin::Fields(FieldVisitor& v) {
    v("angle", angle);
    v("ratio", ratio);
    v("reward", reward);
}

}  // namespace hs::game
