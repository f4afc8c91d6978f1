#pragma once
// Pictures of the character dressed in a skin, drawn by the renderer from a dormant copy: the
// shop's cards and every other place that offers a skin show the same thing.
#include <string>

#include "game/game_types.h"

namespace hs::game {

struct DataSkinCharacter;

/// Dresses a dormant copy of the character in a skin, the way its body parts dress themselves
/// in play. A character without body parts (a stand-in) takes the skin's material everywhere.
void Dress(Object& copy, const DataSkinCharacter& skin);

/// Copies the character under holder (made on first use: an inactive root, so the copies never
/// wake), dresses it and returns the picture id for Image::renderTexture; 0 without a renderer
/// (headless) or a character, where the image keeps its sprite.
int MakeSkinPreview(Engine& engine, Ref<Object>& holder, const AssetRef<Template>& character,
                    const DataSkinCharacter& skin, const std::string& name);

}  // namespace hs::game
