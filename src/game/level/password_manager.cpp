#include "game/level/password_manager.h"

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "game/level/level_links_internal.h"
#include "game/services/audio_manager.h"

namespace hs::game {

namespace {
constexpr size_t kCodeLength = 4;
// The draw excludes its upper bound, so 9999 is never the code.
constexpr int kCodeDrawEnd = 9999;
}  // namespace

void PasswordManager::ResetDoor() {
    rdPassword = fmt::format("{:04d}", GetEngine().GetRandom().Range(0, kCodeDrawEnd));
    level::SetText(txtPasswordHide, rdPassword);
    passwordInputPlayer.clear();
    level::SetText(txtPassword, passwordInputPlayer);
    level::SetAnimatorBool(aniDoor, "OpenDoor", false);
}

// One press, tested in this order:
//   confirm  right code -> door opens, door sound, input kept | wrong -> input cleared, fail sound
//   clear    input cleared, click sound
//   digit    4 already typed -> input cleared, no sound, display not redrawn (shows the old 4)
//            otherwise      -> digit appended, click sound
// Every case but the silent one redraws the display.
void PasswordManager::EventButton(std::string number, bool isCheck, bool isClear) {
    if (isCheck) {
        if (passwordInputPlayer == rdPassword) {
            level::SetAnimatorBool(aniDoor, "OpenDoor", true);
            level::PlayOnce(&AudioManager::audioDoor, &AudioManager::audioClipSlideDoor);
        } else {
            passwordInputPlayer.clear();
            level::PlayOnce(&AudioManager::audioGame, &AudioManager::audioClipPasswordFail);
        }
    } else if (isClear) {
        passwordInputPlayer.clear();
        level::PlayOnce(&AudioManager::audioGame, &AudioManager::audioClipPassWordClick);
    } else if (passwordInputPlayer.size() >= kCodeLength) {
        passwordInputPlayer.clear();
        return;
    } else {
        passwordInputPlayer += number;
        level::PlayOnce(&AudioManager::audioGame, &AudioManager::audioClipPassWordClick);
    }
    level::SetText(txtPassword, passwordInputPlayer);
}

void PasswordManager::Awake() {
    instance = Ref<PasswordManager>(this);
}

void PasswordManager::OnEnable() {
    ResetDoor();
}

void PasswordManager::Fields(FieldVisitor& v) {
    level::VisitText(v, "txtPassword", txtPassword);
    level::VisitText(v, "txtPasswordHide", txtPasswordHide);
    v("passwordInputPlayer", passwordInputPlayer);
    level::VisitAnimator(v, "aniDoor", aniDoor);
    v("rdPassword", rdPassword);
}

}  // namespace hs::game
