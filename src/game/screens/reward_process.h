#pragma once
// One bonus reward of the lucky wheel's spin bar.
#include "game/game_types.h"

namespace hs::game {

/// A bonus icon and the coins it pays.
struct RewardProcess {
    /// The reward's icon; also where its coin flight starts.
    Ref<Object> icon;
    /// Coins it pays.
    int coinReward = 0;
    void Fields(FieldVisitor& v);
};

}  // namespace hs::game
