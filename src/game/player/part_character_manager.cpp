/*
 * Dresses a body part in the skin chosen by InfoPlayer::SkinPlayer and, for loose pieces, runs the
 * fall and its reset. isModel splits the work into two paths. A model part dresses in Start and
 * again through the callback it adds to the character's changeSkinCharacter list. A loose piece
 * dresses each time it is enabled, falls under physics, and returns to the local pose saved in
 * Start when disabled.
 */
#include "game/player/part_character_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/physics/colliders.h"
#include "engine/render/render_components.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"

namespace hs::game {

namespace {

// The skin in use, or nullptr (logged once per process) when there is none to dress from.
const DataSkinCharacter* CurrentSkin() {
    GameManager* gm = GameManager::instance.Get();
    const DataGame* data = gm ? gm->dataGame.get() : nullptr;
    if (!data) return nullptr;
    int index = InfoPlayer::SkinPlayer;
    // With three skins, 0 to 2 pass, while -1 and 3 give nullptr and ChangeSkinCharacter leaves
    // the part dressed as it was.
    if (index < 0 || size_t(index) >= data->dataSkinCharacters.size()) {
        LogOnce(LogLevel::Warn,
                fmt::format("PartCharacterManager: skin {} is not in the game's skin list", index));
        return nullptr;
    }
    return &data->dataSkinCharacters[size_t(index)];
}

}  // namespace

AssetRef<Mesh> PartCharacterManager::GetMeshPart(PartCharacter _part) {
    const DataSkinCharacter* skin = CurrentSkin();
    if (!skin) return nullptr;
    for (const DataPartCharacter& p : skin->dataPartCharacter)
        if (p.partCharacter == _part) return p.meshPartCharacter;  // the first pair counts
    return nullptr;
}

void PartCharacterManager::ChangeSkinCharacter() {
    const DataSkinCharacter* skin = CurrentSkin();
    if (!skin) return;
    if (isModel) {
        if (MeshRenderer* r = skinnedMeshRenderer.Get()) {
            // A skin with no entry for this part yields a null mesh, which still replaces the
            // previous skin's mesh.
            r->mesh = GetMeshPart(part);
            r->SetMaterial(skin->materialSkin);
        }
        return;
    }
    if (MeshRenderer* r = meshRenderer.Get()) r->SetMaterial(skin->materialSkin);
    if (MeshRenderer* holder = meshPart.Get()) holder->mesh = GetMeshPart(part);
}

void PartCharacterManager::Start() {
    if (isModel) {
        CharacterManager* cm = nullptr;
        if (ControlerPlayer* controller = ControlerPlayer::instance.Get())
            cm = controller->characterManager.Get();
        // Falls back to the parent chain when the controller has no character; with neither, the
        // part dresses once and follows no later change.
        if (!cm) cm = GetObject().GetComponentInParent<CharacterManager>();
        if (cm) {
            // The callback looks the part up through a Ref on each call, so an entry that no
            // longer resolves does nothing.
            Ref<PartCharacterManager> self(this);
            cm->changeSkinCharacter.push_back([self] {
                if (PartCharacterManager* p = self.Get()) p->ChangeSkinCharacter();
            });
        }
        ChangeSkinCharacter();
        return;
    }
    posFirst = GetObject().LocalPosition();
    quaternionFirst = GetObject().LocalRotation();
    audioPart = GetComponent<AudioSource>();
}

void PartCharacterManager::OnEnable() {
    if (isModel) return;
    ChangeSkinCharacter();
    if (!rbPart) rbPart = GetComponent<Rigidbody>();
    if (Rigidbody* rb = rbPart.Get()) rb->SetKinematic(false);
    isSound = true;
}

void PartCharacterManager::OnDisable() {
    if (isModel) return;
    // Made kinematic first, so physics no longer drives the body when the pose is written back.
    if (Rigidbody* rb = rbPart.Get()) rb->SetKinematic(true);
    // Before the first Start there is no saved pose yet; the piece is still where it began.
    if (!started()) return;
    GetObject().SetLocalPosition(posFirst);
    GetObject().SetLocalRotation(quaternionFirst);
}

void PartCharacterManager::OnCollisionEnter(const Contact&) {
    if (isModel || InfoPlayer::SettingSound != 0 || !isSound) return;
    // Later contacts stay silent until OnEnable sets this again; contacts while SettingSound is
    // not 0 return earlier and leave it set.
    isSound = false;
    if (AudioSource* a = audioPart.Get()) a->Play();
}

void PartCharacterManager::Fields(FieldVisitor& v) {
    v("part", part);
    v("isModel", isModel);
    v("skinnedMeshRenderer", skinnedMeshRenderer);
    v("meshPart", meshPart);
    v("meshRenderer", meshRenderer);
    v("rbPart", rbPart);
    // Working fields the console may read.
    v("posFirst", posFirst);
    v("quaternionFirst", quaternionFirst);
    v("isSound", isSound);
}

}  // namespace hs::game
