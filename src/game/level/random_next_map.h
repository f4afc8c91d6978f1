#pragma once
// Picks one candidate exit of a map and tags it "NextMap".
#include <vector>

#include "game/game_types.h"

namespace hs::game {

/// Marks one random object of a list with the "NextMap" tag.
class RandomNextMap : public Component {
    HS_COMPONENT(RandomNextMap)

    /// The candidates.
    std::vector<Ref<Object>> objRandom;

    /// Tags one candidate, chosen uniformly.
    void Start() override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace hs::game
