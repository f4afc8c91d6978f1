#include "game/services/single_ton.h"

namespace hs::game {


}  // namespace hs::game
