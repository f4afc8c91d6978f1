/*
 * Plays sound effects on request and chooses the background music by itself. Effects go through
 * PlayAudio, which checks the sound setting first. Music is polled: Update notes which panel was
 * shown last, WantedMusic turns that into a clip name, and the music source is touched only when
 * the name changes and leads to a different clip.
 */
#include "game/services/audio_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/content/assets.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"

namespace hs::game {

void AudioManager::PlayAudio(bool _isPlay, bool _loop, float _volume, Ref<AudioSource> _audioSource,
                             AssetRef<AudioClip> _audioClip) {
    // Sound off means silence for every request, pauses included; what was playing when
    // sound went off was stopped then (StopSoundEffects).
    if (InfoPlayer::SettingSound != 0) return;
    AudioSource* source = _audioSource.Get();
    if (!source) return;
    if (!_isPlay) {
        source->Pause();
        return;
    }
    // Loop, clip and volume are set before Play so that playback starts with them. A source holds
    // one clip, so a new request replaces the previous one on that source.
    source->loop = _loop;
    source->clip = std::move(_audioClip);
    source->volume = _volume;
    source->Play();
}

void AudioManager::StopSoundEffects() {
    // The music source is left out because it follows its own setting, applied in Start.
    for (const Ref<AudioSource>& source : {audioTrap, audioCharacter, audioGame, audioDoor})
        if (AudioSource* s = source.Get()) s->Stop();
}

void AudioManager::Awake() {
    // Assigned unconditionally, so a later player takes the slot over from an earlier one.
    instance = this;
}

std::string AudioManager::WantedMusic() const {
    // Home wins over the map. On a map, an indexMapNow of 3 gives "music_map3"; without a game
    // manager the name is empty, and Update leaves the music as it is.
    if (atHome_) return "music_home";
    if (!inMap_) return {};
    GameManager* game = GameManager::instance.Get();
    return game ? "music_map" + std::to_string(game->indexMapNow) : std::string();
}

void AudioManager::Update() {
    // the home panel leads to the shop, spin and level screens, the game-play panel to the win
    // and lose screens: each keeps the music of the panel it came from
    if (UiManager* ui = UiManager::instance.Get()) {
        const auto shown = [](const Ref<Object>& panel) {
            return panel.Get() && panel.Get()->ActiveInHierarchy();
        };
        // While neither panel is shown both flags keep their values, which is how the screens
        // opened from a panel keep its music. If both are shown, home wins.
        if (shown(ui->panelHome)) {
            atHome_ = true;
            inMap_ = false;
        } else if (shown(ui->panelGamePlay)) {
            atHome_ = false;
            inMap_ = true;
        }
    }
    const std::string wanted = WantedMusic();
    if (wanted.empty() || wanted == musicChoice_) return;
    // Recorded before the lookup, so a name without a clip is searched for once and not on every
    // update.
    musicChoice_ = wanted;
    AudioSource* music = audioMusic.Get();
    auto* assets = GetEngine().GetService<Assets>();
    if (!music || !assets) return;
    Result<AssetRef<AudioClip>> clip = assets->Find<AudioClip>(wanted);
    // The second test keeps a track from restarting when two names lead to the same clip.
    if (!clip || clip.value() == music->clip) return;  // none of that name: the music plays on
    music->clip = clip.value();
    music->loop = true;
    music->Play();
}

void AudioManager::Start() {
    // The source is muted rather than stopped, and Update goes on choosing clips for it.
    if (InfoPlayer::SettingMusic != 0)
        if (AudioSource* music = audioMusic.Get()) music->SetMute(true);
}

// Exposes the sources and clips only; the flags and the last music name are working state and stay
// out.
void AudioManager::Fields(FieldVisitor& v) {
    v("audioTrap", audioTrap);
    v("audioCharacter", audioCharacter);
    v("audioGame", audioGame);
    v("audioDoor", audioDoor);
    v("audioMusic", audioMusic);
    v("audioClipBayGau", audioClipBayGau);
    v("audioClipSlopeWater", audioClipSlopeWater);
    v("audioClipRun", audioClipRun);
    v("audioClipSwim", audioClipSwim);
    v("audioClipClimb", audioClipClimb);
    v("audioClipJump", audioClipJump);
    v("audioClipDie", audioClipDie);
    v("audioClipAfraid", audioClipAfraid);
    v("audioClipClick", audioClipClick);
    v("audioClipCheckPoint", audioClipCheckPoint);
    v("audioClipCoin", audioClipCoin);
    v("audioClipWin", audioClipWin);
    v("audioClipPopupWin", audioClipPopupWin);
    v("audioClipPopupLose", audioClipPopupLose);
    v("audioClipDropWater", audioClipDropWater);
    v("audioClipPassWordClick", audioClipPassWordClick);
    v("audioClipPasswordFail", audioClipPasswordFail);
    v("audioClipCollectCoinF", audioClipCollectCoinF);
    v("audioClipCollectCoinS", audioClipCollectCoinS);
    v("audioClipCollectMission", audioClipCollectMission);
    v("audioClipClickPlay", audioClipClickPlay);
    v("audioSpin", audioSpin);
    v("audioClipSlideDoor", audioClipSlideDoor);
    v("audioClipWoodDoor", audioClipWoodDoor);
}

}  // namespace hs::game
