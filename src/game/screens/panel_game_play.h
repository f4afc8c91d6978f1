#pragma once
// The in-game HUD: the five mission counters, the stage briefing, the checkpoint banner, the
// incomplete-missions notice, the home and view buttons.
#include "game/game_types.h"

namespace hs::game {

/// The HUD shown during play; reached through its instance slot.
class PanelGamePlay : public Component {
    HS_COMPONENT(PanelGamePlay)

    /// The one HUD.
    static inline Ref<PanelGamePlay> instance;

    /// The mission briefing, shown when a new stage starts: in full for 3 s on the first stage
    /// of a map, briefly (its icons, 1.5 s) on the stages after.
    Ref<Object> tutorial;
    /// The briefing's line of explanation, shown only in the full briefing.
    Ref<Object> tutorialHint;
    /// The checkpoint banner text.
    Ref<Text> txtCheckpoint;
    /// The HUD's mission icons; child i stands for mission type i.
    Ref<Object> parentMission;
    /// The briefing's mission icons; child i stands for mission type i.
    Ref<Object> parentMissionTutorial;
    /// Counter of mission type 0.
    Ref<Text> txtMissionA;
    /// Counter of mission type 1.
    Ref<Text> txtMissionB;
    /// Counter of mission type 2.
    Ref<Text> txtMissionC;
    /// Counter of mission type 3.
    Ref<Text> txtMissionD;
    /// Counter of mission type 4.
    Ref<Text> txtMissionE;
    /// The notice that the missions are not yet complete.
    Ref<Object> txtNoti;

    /// Recounts the needed boxes from the stage's mission list and redraws.
    void LoadUiMission();
    /// One box of type _idBox was collected; wins the stage when the missions are complete.
    void UpdateMission(int _idBox);
    /// True when every mission type of the stage has all its boxes collected.
    bool CheckMission();
    /// Shows the incomplete-missions notice for 3 s.
    void ShowNotiCheck();
    /// Plays the checkpoint banner.
    void RunTextCheckPoint();
    /// A mid-stage marker was passed: plays the banner while the HUD is shown.
    void ShowCheckpointBanner();
    /// Button: back to the home panel through the wipe, reloading the stage.
    void EventHome();
    /// Button: switches between the third- and first-person view.
    void EventChangeCamera();

    /// Registers the instance.
    void Awake() override;
    /// Spawns the stage's boxes (unless continuing), briefing, finish wall, first-visit marks.
    void OnEnable() override;
    /// Hides the briefing and the notice, whose routines stop with the panel.
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

private:
    // Writes the first-visit markers of the current map and stage.
    void LogFirstVisit();
    // Shows the briefing (in full or brief), waits, hides it.
    Routine ShowTutorial(bool full);
    // Shows the notice, waits 3 s, hides it.
    Routine ShowNoti();
    // Writes all five counters.
    void DrawMissions();
    // The needed and collected counts of a mission type 0..4.
    int& Needed(int type);
    int& Finished(int type);
    // Sets the row's shown children side by side, centred, at the row's authored pitch.
    static void CentreShown(Object* row, float& pitch);

    int missionA = 0;
    int missionB = 0;
    int missionC = 0;
    int missionD = 0;
    int missionE = 0;
    int finishA = 0;
    int finishB = 0;
    int finishC = 0;
    int finishD = 0;
    int finishE = 0;
    int saveCheckPointTutorial = -1;
    float missionPitch = 0;   // authored distance between neighbouring HUD counters
    float tutorialPitch = 0;  // and between neighbouring briefing icons
};

}  // namespace hs::game
