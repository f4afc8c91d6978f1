#pragma once
// One stage button of the level selection.
#include "game/game_types.h"

namespace hs::game {

/// Plays its stage when open.
class ItemSelectLevel : public Component {
    HS_COMPONENT(ItemSelectLevel)

    /// Stage number from 0 across all maps.
    int id = 0;
    /// Shows id + 1.
    Ref<Text> txtNumberLevel;
    /// Map index.
    int idMap = 0;
    /// Checkpoint index within the map.
    int idCheckPoint = 0;
    /// The button's background.
    Ref<Image> bgItem;

    /// Button: plays the stage through the wipe, if open.
    void EventSelectLevel();
    /// Delayed: turns play on.
    void DelayPlay();

    /// Refreshes the number, background and open flag.
    void OnEnable() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

    /// True when the button may be played.
    bool IsUnLock() const { return isUnLock; }

private:
    // The stage the button plays; false when it names no playable stage of the content.
    bool PlayTarget(int& map, int& checkPoint) const;

    bool isUnLock = false;  // never cleared once set
};

}  // namespace hs::game
