/*
 * Makes a picture of the character in a given skin. A copy of the character is created under an
 * inactive holder, dressed with the skin's meshes and material, and handed to the renderer, whose
 * id for it goes back to the caller.
 */
#include "game/screens/skin_preview.h"

#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/render/render_components.h"
#include "engine/render/render_system.h"
#include "game/flow/data_game.h"
#include "game/player/part_character_manager.h"

namespace hs::game {

namespace {

// The mesh of a body part in a skin: the first matching entry, or none.
AssetRef<Mesh> SkinMesh(const DataSkinCharacter& skin, PartCharacter part) {
    for (const DataPartCharacter& p : skin.dataPartCharacter)
        if (p.partCharacter == part) return p.meshPartCharacter;
    return nullptr;
}

}  // namespace

void Dress(Object& copy, const DataSkinCharacter& skin) {
    auto parts = copy.GetComponentsInChildren<PartCharacterManager>(true);
    bool dressed = false;
    for (PartCharacterManager* part : parts) {
        if (!part->isModel) continue;
        if (MeshRenderer* r = part->skinnedMeshRenderer.Get()) {
            // A part the skin has no entry for gets a null mesh, so nothing of the template's own
            // mesh remains on it.
            r->mesh = SkinMesh(skin, part->part);
            r->SetMaterial(skin.materialSkin);
            dressed = true;
        }
    }
    // The fallback runs only if no model part had a renderer to dress.
    if (dressed || !skin.materialSkin) return;
    for (MeshRenderer* r : copy.GetComponentsInChildren<MeshRenderer>(true))
        r->SetMaterial(skin.materialSkin);
}

int MakeSkinPreview(Engine& engine, Ref<Object>& holder, const AssetRef<Template>& character,
                    const DataSkinCharacter& skin, const std::string& name) {
    auto* render = engine.GetService<RenderSystem>();
    if (!render || !character) return 0;
    // The caller owns the holder and passes the same one again, so later copies share it.
    if (!holder) {
        Object* root = engine.CreateObject("SkinPreviews");
        root->SetActive(false);  // the copies below never wake: drawn, never run
        holder = root;
    }
    Object* copy = Instantiate(engine, *character, holder.Get());
    copy->name = name;
    Dress(*copy, skin);
    return render->AddPreview({.root = copy});
}

}  // namespace hs::game
