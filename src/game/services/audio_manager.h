#pragma once
// The sound player: five sources and the game's clip catalogue; every sound goes through
// PlayAudio, which does nothing while sound is off. It also picks the music by name: the clip
// "music_home" on the home screens, "music_map<N>" while map N is played; where no clip has that
// name, the music that plays goes on.
#include <string>

#include "game/game_types.h"

namespace hs::game {

/// Plays the game's sounds; reached through its instance slot.
class AudioManager : public Component {
    HS_COMPONENT(AudioManager)

    /// The live sound player (the latest created).
    static inline Ref<AudioManager> instance;

    /// Trap sounds.
    Ref<AudioSource> audioTrap;
    /// The character's movement sounds.
    Ref<AudioSource> audioCharacter;
    /// Interface and pick-up sounds, jingles.
    Ref<AudioSource> audioGame;
    /// Doors and vents.
    Ref<AudioSource> audioDoor;
    /// Background music.
    Ref<AudioSource> audioMusic;

    /// Trap of kind BayGau entered.
    AssetRef<AudioClip> audioClipBayGau;
    /// Trap of kind Water entered.
    AssetRef<AudioClip> audioClipSlopeWater;
    /// Running loop.
    AssetRef<AudioClip> audioClipRun;
    /// Swimming loop.
    AssetRef<AudioClip> audioClipSwim;
    /// Climbing loop.
    AssetRef<AudioClip> audioClipClimb;
    /// Jump.
    AssetRef<AudioClip> audioClipJump;
    /// Death.
    AssetRef<AudioClip> audioClipDie;
    /// Monster door touched.
    AssetRef<AudioClip> audioClipAfraid;
    /// Button press.
    AssetRef<AudioClip> audioClipClick;
    /// Mid-stage marker passed.
    AssetRef<AudioClip> audioClipCheckPoint;
    /// Coin picked up.
    AssetRef<AudioClip> audioClipCoin;
    /// Stage or map won.
    AssetRef<AudioClip> audioClipWin;
    /// Win screen shown.
    AssetRef<AudioClip> audioClipPopupWin;
    /// Lose screen shown.
    AssetRef<AudioClip> audioClipPopupLose;
    /// Water entered.
    AssetRef<AudioClip> audioClipDropWater;
    /// Keypad digit or clear.
    AssetRef<AudioClip> audioClipPassWordClick;
    /// Wrong keypad code.
    AssetRef<AudioClip> audioClipPasswordFail;
    /// Coin flight starts.
    AssetRef<AudioClip> audioClipCollectCoinF;
    /// Coin flight ends.
    AssetRef<AudioClip> audioClipCollectCoinS;
    /// Mission box picked up.
    AssetRef<AudioClip> audioClipCollectMission;
    /// Home screen tap-to-play.
    AssetRef<AudioClip> audioClipClickPlay;
    /// Lucky wheel starts spinning.
    AssetRef<AudioClip> audioSpin;
    /// Vent or keypad door slides open.
    AssetRef<AudioClip> audioClipSlideDoor;
    /// Wooden door pushed.
    AssetRef<AudioClip> audioClipWoodDoor;

    /// Plays a clip on a source (or pauses it when !_isPlay); nothing while sound is off.
    void PlayAudio(bool _isPlay, bool _loop, float _volume, Ref<AudioSource> _audioSource,
                   AssetRef<AudioClip> _audioClip);

    /// Stops every sound effect that is playing (all sources but the music).
    void StopSoundEffects();
    /// The music clip wanted now: "music_home" from the home panel on (shop, spin and level
    /// screens included), "music_map<N>" from the game-play panel on; empty before either shows.
    std::string WantedMusic() const;

    /// Registers the instance.
    void Awake() override;
    /// Switches the music when the wanted track changes.
    void Update() override;
    /// Mutes the music when it is switched off.
    void Start() override;
    void Fields(FieldVisitor& v) override;

private:
    bool atHome_ = false;
    bool inMap_ = false;
    std::string musicChoice_;  // the name last looked up, found or not
};

}  // namespace hs::game
