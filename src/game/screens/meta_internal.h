#pragma once
// What the wheel, the shop, the level selection and the settings share: sounds, panel switches,
// pictures, the store and the coin flight, each tolerant of an absent manager.
#include <functional>
#include <string>

#include "game/game_types.h"

namespace hs::game {

class AudioManager;
class UiManager;

namespace meta {

/// The engine's store, or nullptr (logged once) when none is installed.
KeyValueStore* Store(const Component& c);
/// Plays one of the sound player's clips once, not looped, at volume 1, on its audioGame source.
void PlayGameSound(AssetRef<AudioClip> AudioManager::*clip);
/// The button click.
void PlayClick();
/// Switches to one of the panel switcher's panels.
void ShowPanel(Ref<Object> UiManager::*panel);
/// Shows a picture in an image (nothing for a missing image; "" for a missing picture).
void SetSprite(Image* image, const AssetRef<Sprite>& sprite);
/// Where a coin flight starts for an object: its canvas position for a UI element, else its
/// world position.
glm::vec3 FlightStart(const Object* object);
/// Flies coins from a start point and calls pay when they arrive; without a coin-flight
/// controller in the scene the coins are paid at once, so a prize is never lost.
void RunCoinFlight(glm::vec3 from, std::function<void()> pay);
/// Adds (or, with isPlus false, spends) coins through the game manager.
void UpdateCoin(bool isPlus, int coin);

}  // namespace meta
}  // namespace hs::game
