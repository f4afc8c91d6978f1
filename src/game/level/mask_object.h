#pragma once
// Moves objects into the render queue that draws behind the cut-out mask.
#include <vector>

#include "game/game_types.h"

namespace hs::game {

/// Sets the render queue of its objects' materials once.
class MaskObject : public Component {
    HS_COMPONENT(MaskObject)

    /// Objects with a mesh renderer to put behind the mask.
    std::vector<Ref<Object>> ObjMasked;

    /// Sets the render queue to 3002.
    void Start() override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace hs::game
