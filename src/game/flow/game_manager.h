#pragma once
// The flow controller of the game scene: start-up, map loading, the coin balance and counter,
// the screen wipe, and what follows a won stage. Also the current play position and play gate.
#include <vector>

#include "game/flow/data_game.h"
#include "game/game_types.h"

namespace hs::game {

class MapManager;

/// Runs the game scene's flow; reached through its instance slot.
class GameManager : public Component {
    HS_COMPONENT(GameManager)

    /// The one game manager.
    static inline Ref<GameManager> instance;

    /// The content asset.
    AssetRef<DataGame> dataGame;
    /// Parent under which the current map copy is created.
    Ref<Object> posMap;
    /// Controller of the current map copy.
    Ref<MapManager> mapNow;
    /// The coin counter shown on the screens.
    Ref<Text> txtCoinGame;
    /// Play gate: true while the player controls the character.
    bool isPlayGame = false;
    /// Current map index.
    int indexMapNow = 0;
    /// Current stage index within the current map.
    int indexCheckPointNow = 0;
    /// True when the stage just won was the last of its map.
    bool isPointLast = false;
    /// The mid-stage respawn marker touched last in this stage, if any.
    Ref<Object> pointNear;
    /// The wipe shape; its parent object is the wipe overlay.
    Ref<RectTransform> uiChangeScene;
    /// Set just before play resumes after a continue, so the HUD keeps the stage's boxes.
    bool isContinueGame = false;
    /// Mission type of every box of the current stage.
    std::vector<int> listIdMission;
    /// The finish wall of the current stage.
    Ref<Object> wallLevelNow;
    /// The stage index for which the HUD last loaded the missions.
    int indexMission = 0;
    /// Blender between the third-person and first-person cameras.
    Ref<CameraBrain> cameraBlender;
    /// True once the last map has been finished at the frontier.
    bool isEndGame = false;

    /// Adds or subtracts coins, stores the balance and animates the counter.
    void UpdateCoin(bool _isPlus, int _coin);
    /// Replaces the current map by a fresh copy of a map, the character going to a checkpoint.
    void LoadMap(int _indexMap, int _indexCheckPoint);
    /// The screen wipe: callback runs once covered, callback2 once uncovered; either may be empty.
    void ChangeScene(std::function<void()> callback, std::function<void()> callback2);
    /// The current stage has been won: stop play, advance the position, pose the character.
    void CheckWin();
    /// Turns play on; while a wipe covers the screen, only once the last wipe has uncovered it.
    void ResumePlay();
    /// Turns play off and drops a resume that waits for a wipe (play stays off at home).
    void StopPlay();

    /// Registers the instance.
    void Awake() override;
    /// Shows home, creates the character, loads the saved map and shows the banner.
    void Start() override;
    void Fields(FieldVisitor& v) override;

private:
    // Counts the shown coin value from the old balance to the new one, one step per frame.
    Routine CountCoin(int change);
    // The uncovered step of a wipe: the panel callback, then play if a reset asked for it.
    void EndWipe(const std::function<void()>& callback2);

    int wipesRunning = 0;          // wipes started and not yet uncovered
    bool isPlayAfterWipe = false;  // a resume asked for while the screen was covered
};

}  // namespace hs::game
