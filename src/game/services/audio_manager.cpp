#include "game/services/audio_manager.h"

#include "engine/audio/audio_source.h"
#include "game/flow/info_player.h"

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
    source->loop = _loop;
    source->clip = std::move(_audioClip);
    source->volume = _volume;
    source->Play();
}

void AudioManager::StopSoundEffects() {
    for (const Ref<AudioSource>& source : {audioTrap, audioCharacter, audioGame, audioDoor})
        if (AudioSource* s = source.Get()) s->Stop();
}

void AudioManager::Awake() {
    instance = this;
}

void AudioManager::Start() {
    if (InfoPlayer::SettingMusic != 0)
        if (AudioSource* music = audioMusic.Get()) music->SetMute(true);
}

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
