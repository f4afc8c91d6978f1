#pragma once
// The controller of one map copy: its checkpoints, per-stage box anchors and random doors;
// places the character, spawns the stage's boxes and opens the vent.
#include <vector>

#include "game/flow/data_game.h"
#include "game/game_types.h"

namespace hs::game {

class GameManager;

/// Runs one map copy; the game manager's mapNow.
class MapManager : public Component {
    HS_COMPONENT(MapManager)

    /// Checkpoints in stage order; element k is where stage k starts.
    std::vector<Ref<Object>> checkPoint;
    /// Box anchors per stage; its length is the map's number of stages.
    std::vector<PosMission> parentMissionLevel;
    /// The random-door groups; may be empty.
    std::vector<RandomDoor> randomDoors;
    /// The vent's animation controller (optional; used only on map 0).
    Ref<Animator> aniOpenVent;

    /// Spawns the current stage's boxes and refreshes the HUD's missions.
    void LoadMission();
    /// Opens the vent when the game's first stage has just been won.
    void OpenVent();

    /// Becomes the game manager's current map.
    void Awake() override;
    /// Random doors, character placement, keypad door.
    void Start() override;
    void Fields(FieldVisitor& v) override;

private:
    // Picks the safe door of every random-door group.
    void RandomDoors();
    // Replaces the boxes under stage s's anchors with fresh copies of map m's mission types.
    void SpawnBoxes(GameManager& gm, int m, int s);
};

}  // namespace hs::game
