/*
 * Lists the reward's fields by name for a field visitor.
 */
#include "game/screens/reward_process.h"

namespace hs::game {

void RewardProcess::Fields(FieldVisitor& v) {
    v("icon", icon);
    v("coinReward", coinReward);
}

}  // namespace hs::game
