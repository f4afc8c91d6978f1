#include "game/services/audio_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void AudioManager::PlayAudio(bool _isPlay, bool _loop, float _volume, Ref<AudioSource> _audioSource,
                             AssetRef<AudioClip> _audioClip) {}  // not built yet
void AudioManager::Awake() {}  // not built yet
void AudioManager::Start() {}  // not built yet
void AudioManager::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
