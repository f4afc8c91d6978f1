/*
 * Drives the character from contact to consequence: trigger tags lead to climbing, swimming or
 * death, and SetStateCharacter turns a state into animator flags and a sound. A death sets isDie
 * and stops play at once, then a timer brings the lose panel. ResetCharacter restores the body,
 * moves it to a spawn point and gives control back after a short delay. isDie and the game
 * manager's isPlayGame together gate the contact handling. The controller, game manager and UI are
 * reached through references that may be empty, so they are tested before use.
 */
#include "game/player/character_manager.h"

#include <algorithm>

#include "engine/camera/virtual_cameras.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/render/render_components.h"
#include "engine/store/key_value_store.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/level/map_manager.h"
#include "game/player/controler_player.h"
#include "game/player/player_modules.h"
#include "game/screens/panel_game_play.h"
#include "game/services/audio_manager.h"
#include "game/services/control_vibrate.h"
#include "game/services/pool_manager.h"

namespace hs::game {

namespace {

constexpr float kCharacterVolume = 0.5f;
constexpr float kDieDelay = 2.0f;         // until the lose panel
constexpr float kMonsterDieDelay = 0.5f;  // scream first, then the body breaks apart
constexpr float kResetDelay = 0.2f;       // contacts ignored, controller idle
constexpr float kWinPanelDelay = 2.5f;
constexpr int64_t kDieVibrateMs = 55;

AudioManager* Audio() {
    return AudioManager::instance.Get();
}

void PauseCharacterSound() {
    if (AudioManager* am = Audio()) am->PlayAudio(false, false, 0.0f, am->audioCharacter, nullptr);
}

void PlayCharacterSound(AssetRef<AudioClip> AudioManager::*clip, bool loop) {
    if (AudioManager* am = Audio())
        am->PlayAudio(true, loop, kCharacterVolume, am->audioCharacter, am->*clip);
}

void PlayGameSound(AssetRef<AudioClip> AudioManager::*clip) {
    if (AudioManager* am = Audio()) am->PlayAudio(true, false, 1.0f, am->audioGame, am->*clip);
}

void VibrateOnDeath() {
    // Zero is the value that lets the phone vibrate; any other setting skips it.
    if (InfoPlayer::SettingRung == 0) ControlVibrate::Vibrate(kDieVibrateMs);
}

}  // namespace

// --- creation ----------------------------------------------------------------------------------

void CharacterManager::Awake() {
    ControlerPlayer* controller = ControlerPlayer::instance.Get();
    if (!controller) {
        LogWarn(
            "CharacterManager: no ControlerPlayer in the scene; the character cannot be steered");
        // Both cameras are reached through the controller, so without one they get no target
        // either.
        return;
    }
    controller->characterManager = this;
    Ref<Object> self(&GetObject());
    if (FreeLookCamera* tpp = controller->freeLookCamera.Get()) {
        tpp->follow = self;
        tpp->lookAt = self;
    }
    // Only the follow target is set here; the first-person view's rotation is written by
    // ControlCamera.
    if (FirstPersonCamera* fpp = controller->firstPersonCamera.Get()) fpp->follow = self;
}

// --- states ------------------------------------------------------------------------------------

void CharacterManager::SetStateCharacter(StateCharacter state) {
    // Asking for the current state again stops here, so a looping sound such as the run clip is
    // not started anew by repeated calls.
    if (state == stateCharacter) return;
    switch (state) {
        case StateCharacter::Idle:
            SetAnimBool(aniChar, "Run", false);
            SetAnimBool(aniChar, "Jump", false);
            SetAnimBool(aniChar, "Swim", false);
            SetAnimBool(aniChar, "InWater", false);
            PauseCharacterSound();
            break;
        case StateCharacter::Run:
            SetAnimBool(aniChar, "Run", true);
            SetAnimBool(aniChar, "Jump", false);
            SetAnimBool(aniChar, "Swim", false);
            PlayCharacterSound(&AudioManager::audioClipRun, true);
            break;
        case StateCharacter::Jump:
            // Run keeps its value during a jump; the Idle and Run states are the ones that clear
            // Jump again.
            SetAnimBool(aniChar, "Jump", true);
            PlayCharacterSound(&AudioManager::audioClipJump, false);
            break;
        case StateCharacter::Swim:
            SetAnimBool(aniChar, "InWater", true);
            SetAnimBool(aniChar, "Swim", true);
            PlayCharacterSound(&AudioManager::audioClipSwim, true);
            break;
        case StateCharacter::IdleSwim:
            // InWater stays on while the character floats still, so only the stroke animation and
            // its sound stop.
            SetAnimBool(aniChar, "InWater", true);
            SetAnimBool(aniChar, "Swim", false);
            PauseCharacterSound();
            break;
        case StateCharacter::Climb:
            // Neither Idle nor Run clears this flag; IdleClimb does, which is why leaving a ladder
            // goes through that state.
            SetAnimBool(aniChar, "Climp", true);
            PlayCharacterSound(&AudioManager::audioClipClimb, true);
            break;
        case StateCharacter::IdleClimb:
            SetAnimBool(aniChar, "Climp", false);
            PauseCharacterSound();
            break;
        case StateCharacter::Die:
            EventAniDie(true);
            PlayCharacterSound(&AudioManager::audioClipDie, false);
            break;
        default:
            break;  // a value outside the enumeration is only stored
    }
    stateCharacter = state;
}

// The parameter hides the member of the same name, so this swaps the bodies without changing
// whether the character counts as dead.
void CharacterManager::EventAniDie(bool isDie) {
    SetAnimatorEnabled(aniChar, !isDie);
    if (partExtraCharacter.size() < partCharacter.size())
        LogOnce(warnedParts, LogLevel::Warn,
                "CharacterManager: partExtraCharacter is shorter than partCharacter");
    // Hiding a part does not depend on having a replacement: with 6 parts and 4 loose pieces,
    // parts 4 and 5 vanish on death with nothing in their place. Loose pieces beyond the last part
    // are not touched.
    for (size_t i = 0; i < partCharacter.size(); ++i) {
        if (Object* part = partCharacter[i].Get()) part->SetActive(!isDie);
        if (i >= partExtraCharacter.size()) continue;
        if (Object* loose = partExtraCharacter[i].Get()) loose->SetActive(isDie);
    }
}

// --- contacts ----------------------------------------------------------------------------------

bool CharacterManager::ContactsCount() const {
    // A missing GameManager counts as not playing, so contacts have no effect then.
    GameManager* gm = GameManager::instance.Get();
    return !isDie && gm && gm->isPlayGame;
}

void CharacterManager::OnTriggerEnter(const Contact& contact) {
    if (!ContactsCount()) return;
    const std::string& tag = contact.tag;
    if (tag == "Ladder") {
        isLadderClimbing = true;  // the climbing state itself comes from the controller
    } else if (tag == "obstacles") {
        DieByObstacle();
    } else if (tag == "DoorMonster") {
        DieByDoorMonster(contact.other.Get());
    } else if (tag == "WallFinishLevel") {
        // With complete missions nothing happens here: the last box wins the stage.
        if (PanelGamePlay* hud = PanelGamePlay::instance.Get(); hud && !hud->CheckMission())
            hud->ShowNotiCheck();
    } else if (tag == "Water") {
        EnterWater(contact);
    }
}

void CharacterManager::OnTriggerStay(const Contact& contact) {
    if (!ContactsCount() || contact.tag != "Water") return;
    ControlerPlayer* controller = ControlerPlayer::instance.Get();
    // Runs on the first stay after entering, and again after a reset inside the water, because
    // ResetCharacter clears isSwimming.
    if (!isSwimming) {
        if (controller) controller->ActiveSwim(true);
        SetStateCharacter(StateCharacter::IdleSwim);
    }
    isSwimming = true;
    // Repeated on every stay, since the depth can change while the character remains in the same
    // volume.
    if (controller) controller->EvaluateSubmergence();
}

void CharacterManager::OnTriggerExit(const Contact& contact) {
    // Exits are dropped while dead or out of play, so a reset cannot rely on them to end swimming
    // and does it itself.
    if (!ContactsCount()) return;
    if (contact.tag == "Ladder") {
        isLadderClimbing = false;
        SetStateCharacter(StateCharacter::IdleClimb);
        SetAnimatorSpeed(aniChar, 1.0f);
    } else if (contact.tag == "Water") {
        isSwimming = false;
        SetAnimBool(aniChar, "InWater", false);
        if (ControlerPlayer* controller = ControlerPlayer::instance.Get())
            controller->ActiveSwim(false);
    }
}

void CharacterManager::DieByObstacle() {
    // From here ContactsCount is false, so a second deadly volume touched in the same fall cannot
    // schedule another lose panel.
    isDie = true;
    SetStateCharacter(StateCharacter::Die);
    StopPlay();
    SaveLifeCharacter();
    Invoke("CheckWhenCharacterDie", kDieDelay, [this] { CheckWhenCharacterDie(); });
    VibrateOnDeath();
}

void CharacterManager::DieByDoorMonster(Object* door) {
    isDie = true;
    StopPlay();
    PlayGameSound(&AudioManager::audioClipAfraid);
    // The body breaks apart 0.5 s from now and the lose panel follows at 2.0 s, which leaves about
    // 1.5 s with the loose parts in view.
    StartRoutine(DieByMonster());
    if (door) {
        if (auto* mesh = door->GetComponent<MeshRenderer>()) mesh->SetEnabled(false);
        // The monster is the door's second child, at index 1, so at least two children are needed.
        if (door->ChildCount() > 1)
            door->Child(1)->SetActive(true);
        else
            LogOnce(
                warnedDoor, LogLevel::Warn,
                "CharacterManager: the monster door '" + door->Path() + "' has no monster child");
    }
    SaveLifeCharacter();
    Invoke("CheckWhenCharacterDie", kDieDelay, [this] { CheckWhenCharacterDie(); });
    VibrateOnDeath();
}

Routine CharacterManager::DieByMonster() {
    co_await WaitSeconds{kMonsterDieDelay};
    // Until this point isDie is already true but the animated body is still shown; the Die state
    // swaps it for the loose parts and plays the death sound.
    SetStateCharacter(StateCharacter::Die);
}

void CharacterManager::EnterWater(const Contact& contact) {
    // isSwimming is left false here; the first OnTriggerStay sets it and switches to IdleSwim.
    if (ControlerPlayer* controller = ControlerPlayer::instance.Get()) {
        controller->EvaluateSubmergence();
        controller->ActiveSwim(true);
    }
    if (poolManager* pool = poolManager::m_instance.Get()) {
        if (Object* fx = pool->getPoolObject(PoolObjectType::FxDropWater)) {
            glm::vec3 at = GetObject().Position();
            // The splash goes to the point of the water collider nearest the character; any other
            // collider type leaves it at the character's own position.
            if (auto* water = dynamic_cast<Collider*>(contact.collider.Get()))
                at = water->ClosestPoint(at);
            fx->SetPosition(at);
            fx->SetActive(true);
        }
    }
    PlayGameSound(&AudioManager::audioClipDropWater);
}

void CharacterManager::StopPlay() {
    if (GameManager* gm = GameManager::instance.Get()) gm->isPlayGame = false;
    // ResetCharacter turns this camera on again.
    if (ControlerPlayer* controller = ControlerPlayer::instance.Get())
        if (FreeLookCamera* tpp = controller->freeLookCamera.Get()) tpp->SetEnabled(false);
}

// --- after a death, reset, win -----------------------------------------------------------------

void CharacterManager::SaveLifeCharacter() {
    if (auto* store = GetEngine().GetService<KeyValueStore>())
        store->SetInt("LifePlayer", InfoPlayer::LifePlayer);
}

void CharacterManager::CheckWhenCharacterDie() {
    if (UiManager* ui = UiManager::instance.Get()) ui->ShowWinLose(false);
}

void CharacterManager::ResetCharacter(bool isResetCheckPoint, bool isResetMap,
                                      bool isResetWhenNextMap) {
    ControlerPlayer* controller = ControlerPlayer::instance.Get();
    // The body and its animator come back first, ahead of the trigger and flags sent to them
    // below.
    EventAniDie(false);
    isSwimming = false;
    if (controller) controller->ActiveSwim(false);
    if (!isResetWhenNextMap) FireAnimTrigger(aniChar, "Reset");
    // Has no effect when the state is already Idle, as after a win on dry land, where CharacterWin
    // cleared Run and Jump itself.
    SetStateCharacter(StateCharacter::Idle);
    // Without a spawn point the character stays where it is, but the rest of the reset still runs.
    if (Object* spawn = SpawnPoint(isResetCheckPoint, isResetMap))
        GetObject().SetPosition(spawn->Position());
    if (controller) {
        if (FreeLookCamera* tpp = controller->freeLookCamera.Get()) tpp->SetEnabled(true);
        controller->ResetVelocity();
    }
    Invoke("DelayResetControl", kResetDelay, [this] { DelayResetControl(); });
}

Object* CharacterManager::SpawnPoint(bool isResetCheckPoint, bool isResetMap) {
    GameManager* gm = GameManager::instance.Get();
    if (!gm) return nullptr;
    // The last marker takes priority over isResetMap; if there is none, the search falls through
    // to checkpoint 0.
    if (isResetCheckPoint) {
        if (Object* near = gm->pointNear.Get()) return near;
        LogWarn(
            "CharacterManager: reset at the last marker, but none was passed; using the map's "
            "start");
        isResetMap = true;
    }
    MapManager* map = gm->mapNow.Get();
    if (!map) return nullptr;
    // A negative index is raised to 0. With 4 checkpoints, -1 gives the first one, 3 the last, and
    // 4 is refused below; an empty list refuses even 0.
    size_t index = isResetMap ? 0 : size_t(std::max(gm->indexCheckPointNow, 0));
    if (index >= map->checkPoint.size()) {
        LogWarn(
            "CharacterManager: checkpoint {} is outside the map's {} checkpoints; the character "
            "stays",
            index, map->checkPoint.size());
        return nullptr;
    }
    return map->checkPoint[index].Get();
}

void CharacterManager::DelayResetControl() {
    if (GameManager* gm = GameManager::instance.Get()) gm->ResumePlay();
    isDie = false;
}

void CharacterManager::CharacterWin(bool isWinMap) {
    // The order matters: entering IdleSwim can switch InWater on, so the flag is cleared
    // afterwards. The stored state stays IdleSwim while the win pose plays.
    if (isSwimming) {
        SetStateCharacter(StateCharacter::IdleSwim);
        SetAnimBool(aniChar, "InWater", false);
    }
    FireAnimTrigger(aniChar, "Win");
    SetAnimBool(aniChar, "Run", false);
    SetAnimBool(aniChar, "Jump", false);
    // The state follows the flags just cleared, so carrying on without a reset runs again.
    if (!isSwimming) stateCharacter = StateCharacter::Idle;
    if (GameManager* gm = GameManager::instance.Get())
        if (MapManager* map = gm->mapNow.Get()) map->OpenVent();
    StartRoutine(WinPanel(isWinMap));
    PauseCharacterSound();
}

Routine CharacterManager::WinPanel(bool isWinMap) {
    co_await WaitSeconds{kWinPanelDelay};
    // The UI manager is looked up after the wait, so one that disappeared during the 2.5 s is
    // simply skipped.
    if (UiManager* ui = UiManager::instance.Get())
        ui->LoadPanel(isWinMap ? ui->panelWin : ui->panelWinCheckPoint);
}

// --- reflection --------------------------------------------------------------------------------

void CharacterManager::Fields(FieldVisitor& v) {
    // The skin-change callbacks and the two warning flags are not listed; they exist only at run
    // time.
    v("aniChar", aniChar);
    v("characterController", characterController);
    v("isLadderClimbing", isLadderClimbing);
    v("isDie", isDie);
    v("isSwimming", isSwimming);
    v("stateCharacter", stateCharacter);
    v("partCharacter", partCharacter);
    v("partExtraCharacter", partExtraCharacter);
}

void CharacterManager::Handlers(HandlerTable& t) {
    // The lambda holds a plain this pointer, so the entry must not be called once the component is
    // gone.
    t.Add("EventAniDie", std::function<void(bool)>([this](bool isDie) { EventAniDie(isDie); }));
}

}  // namespace hs::game
