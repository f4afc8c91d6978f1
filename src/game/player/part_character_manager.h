#pragma once
// One body part of the character: dressed in the current skin; loose pieces fall with physics
// on death and sound once on impact.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/flow/data_game.h"  // PartCharacter
#include "game/game_types.h"

namespace hs::game {

/// A body part of the animated model or a loose piece.
class PartCharacterManager : public Component {
    HS_COMPONENT(PartCharacterManager)

    /// Which body part this is.
    PartCharacter part = PartCharacter::Head;
    /// True for a part of the animated model, false for a loose piece.
    bool isModel = false;
    /// Model parts: draws the part deformed by the skeleton.
    Ref<MeshRenderer> skinnedMeshRenderer;
    /// Loose pieces: holds the piece's mesh.
    Ref<MeshRenderer> meshPart;
    /// Loose pieces: draws the piece.
    Ref<MeshRenderer> meshRenderer;

    /// Dresses this part in the current skin.
    void ChangeSkinCharacter();
    /// The current skin's mesh for a body part, or none.
    AssetRef<Mesh> GetMeshPart(PartCharacter part);

    /// Model parts subscribe to skin changes and dress; loose pieces remember their pose.
    void Start() override;
    /// Loose pieces: dress and let physics move them.
    void OnEnable() override;
    /// Loose pieces: freeze and go back to the start pose.
    void OnDisable() override;
    /// Loose pieces: the impact sound, once per fall.
    void OnCollisionEnter(const Contact& contact) override;
    void Fields(FieldVisitor& v) override;

private:
    glm::vec3 posFirst{0.0f};
    glm::quat quaternionFirst{1.0f, 0.0f, 0.0f, 0.0f};
    Ref<Rigidbody> rbPart;  // set on the scene object
    bool isSound = false;
    Ref<AudioSource> audioPart;
};

}  // namespace hs::game
