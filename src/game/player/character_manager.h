#pragma once
// The character's movement states, its trigger contacts (ladders, water, deadly volumes, the
// finish wall), death, reset and win pose.
#include <string>
#include <vector>

#include "game/game_types.h"

namespace hs::game {

/// The character's movement state.
enum class StateCharacter : int {
    Idle = 0,
    Run = 1,
    Jump = 2,
    Swim = 3,
    IdleSwim = 4,
    Climb = 5,
    IdleClimb = 6,
    Die = 7,
};

/// The character's state machine and contact handling.
class CharacterManager : public Component {
    HS_COMPONENT(CharacterManager)

    /// The character's animation state machine.
    Ref<Animator> aniChar;
    /// The capsule that moves the character with collision sliding.
    Ref<CharacterController> characterController;
    /// Inside a ladder volume.
    bool isLadderClimbing = false;
    /// Dead; cleared 0.2 s after a reset.
    bool isDie = false;
    /// Inside a water volume.
    bool isSwimming = false;
    /// The current state.
    StateCharacter stateCharacter = StateCharacter::Idle;
    /// Body parts of the animated model.
    std::vector<Ref<Object>> partCharacter;
    /// Loose physical body parts shown on death; entry i replaces partCharacter entry i.
    std::vector<Ref<Object>> partExtraCharacter;
    /// Run when the player's skin changes; the model's body parts subscribe.
    std::vector<std::function<void()>> changeSkinCharacter;

    /// Applies a movement state; nothing when it is unchanged.
    void SetStateCharacter(StateCharacter state);
    /// Puts the character back into play at a checkpoint, the first checkpoint or pointNear.
    void ResetCharacter(bool isResetCheckPoint, bool isResetMap, bool isResetWhenNextMap);
    /// The win pose; the win panel opens 2.5 s later.
    void CharacterWin(bool isWinMap);
    /// Swaps between the animated body (false) and the loose parts (true).
    void EventAniDie(bool isDie);
    /// Stores the unchanged life counter.
    void SaveLifeCharacter();
    /// Delayed after a death: shows the lose panel.
    void CheckWhenCharacterDie();
    /// Delayed after a reset: play back on, alive again.
    void DelayResetControl();

    /// Registers with the player controller and points the cameras at the character.
    void Awake() override;
    /// Ladder, deadly, finish and water entries.
    void OnTriggerEnter(const Contact& contact) override;
    /// Staying in water.
    void OnTriggerStay(const Contact& contact) override;
    /// Leaving ladders and water.
    void OnTriggerExit(const Contact& contact) override;
    void Fields(FieldVisitor& v) override;
    /// Lists EventAniDie for animation events.
    void Handlers(HandlerTable& t) override;

private:
    // Monster door: waits 0.5 s, then breaks the body apart.
    Routine DieByMonster();
    // Waits 2.5 s, then opens the map-win or stage-win panel.
    Routine WinPanel(bool isWinMap);
    // Contacts count only while alive and in play.
    bool ContactsCount() const;
    void DieByObstacle();
    void DieByDoorMonster(Object* door);
    void EnterWater(const Contact& contact);
    // Play stops and the third-person view freezes.
    void StopPlay();
    // Where a reset puts the character, or nullptr when the lookup has no answer.
    Object* SpawnPoint(bool isResetCheckPoint, bool isResetMap);

    bool warnedParts = false;
    bool warnedDoor = false;
};

}  // namespace hs::game
