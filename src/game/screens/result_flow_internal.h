#pragma once
// Steps the win and lose screens share: the ads, the coin flight, the wipe, the character reset,
// the cameras, sounds and panel switches. Each reaches its manager through the instance slot and
// falls back safely when the manager is absent, so a screen never strands the player.
#include <glm/glm.hpp>

#include "game/flow/ui_manager.h"
#include "game/game_types.h"
#include "game/services/audio_manager.h"

namespace hs::game {

/// Interstitial, then done with its flag; without an ads service done(false) at once.
void ShowInterstitialThen(BoolCallback done);
/// Rewarded video, then done with its flag; without an ads service done(false) at once.
void ShowRewardedThen(BoolCallback done);
/// Coin flight from a world position, then done(true); without the effect done(true) at once.
void FlyCoinsThen(glm::vec3 posStart, BoolCallback done);
/// The screen wipe; without a game manager both steps run at once so play never waits forever.
void WipeThen(Callback covered, Callback uncovered);
/// Plays one of the sound player's clips once at volume 1 on the interface source.
void PlayGameClip(AssetRef<AudioClip> AudioManager::*clip);
/// Shows one of the panel switcher's panels.
void ShowPanel(Ref<Object> UiManager::*panel);
/// Enables the player's main camera.
void EnableGameCamera();
/// Enables or disables the third-person free-look camera.
void EnableFreeLook(bool enabled);
/// Puts the character back into play (checkpoint, map, next-map flags).
void ResetCharacterAt(bool isResetCheckPoint, bool isResetMap, bool isResetWhenNextMap);
/// The map's last stage index (amoutCheckpoint - 2), or -1 when the map is not in the content.
int LastStageOfMap(int indexMap);
/// Number of maps of the content (0 without a game manager or content).
int MapCount();

}  // namespace hs::game
