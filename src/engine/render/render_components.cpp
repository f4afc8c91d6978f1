/*
 * Turns asset names and JSON into meshes and materials, and connects the drawing components to the
 * RenderSystem. InstallRenderAssets gives the Assets service one loader per asset type; a composed
 * mesh fetches its parts back through that same service. Content errors are returned as text that
 * names the file and the JSON path. Components join the RenderSystem in OnEnable and leave it in
 * OnDisable, and skip both when the engine has no such service.
 */
#include "engine/render/render_components.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/content/assets.h"
#include "engine/content/component_registry.h"
#include "engine/content/json_text.h"
#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/core/geometry.h"
#include "engine/render/render_setup.h"
#include "engine/render/render_system.h"

namespace hs {

namespace {

using MakeMesh = MeshData (*)();
// Both lookups below walk this table, so a new row works as an asset name and as a part name at
// once. The entries are plain function pointers, so the lambdas must capture nothing.
constexpr std::pair<const char*, MakeMesh> kBuiltInMeshes[] = {
    {"box", [] { return mesh::Box(); }},
    {"sphere", [] { return mesh::Sphere(); }},
    {"capsule", [] { return mesh::Capsule(0.5f, 2.0f); }},
    {"cylinder", [] { return mesh::Cylinder(); }},
    {"cone", [] { return mesh::Cone(); }},
    {"plane", [] { return mesh::Plane(1.0f, 1.0f, 1); }},
    {"ramp", [] { return mesh::Ramp(); }},
    {"torus", [] { return mesh::Torus(); }},
};

bool IsBuiltInMesh(const std::string& name) {
    for (const auto& [builtIn, make] : kBuiltInMeshes)
        if (name == builtIn) return true;
    return false;
}

Result<MeshData> Procedural(const std::string& name) {
    for (const auto& [builtIn, make] : kBuiltInMeshes)
        if (name == builtIn) return make();
    return Error{"no built-in mesh '" + name + "'"};
}

// Succeeds and leaves out untouched when the key is missing, so the caller's defaults stand. A
// single number fills all three components: "scale": 2 gives (2, 2, 2). False means the value has
// the wrong type or length.
bool ReadVec3(const nlohmann::json& j, const char* key, glm::vec3& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (IsContentNumber(*it)) return out = glm::vec3(it->get<float>()), true;
    if (!it->is_array() || it->size() != 3) return false;
    for (auto& e : *it)
        if (!IsContentNumber(e)) return false;
    out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    return true;
}

// Array values are taken as they are, without scaling or clamping, and three of them get alpha 1:
// [1, 0.5, 0] becomes (1, 0.5, 0, 1).
bool ParseColour(const nlohmann::json& v, glm::vec4& out) {
    if (v.is_string()) {
        return ParseHexColour(v.get<std::string>(), out);
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        for (auto& e : v)
            if (!IsContentNumber(e)) return false;
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
               v.size() == 4 ? v[3].get<float>() : 1.0f};
        return true;
    }
    return false;
}

// A composed mesh's parts are built-in meshes; they come from the asset cache, so each is built
// once for all the meshes that use it (the skins alone have some 150 parts).
Result<AssetRef<Mesh>> LoadMesh(const std::filesystem::path& root, const std::string& name,
                                Assets& assets) {
    auto mesh = std::make_shared<Mesh>();
    // Built-in names win, so a JSON file of the same name is not read. The parts of a composed
    // mesh are loaded through this branch too.
    if (auto built = Procedural(name)) {
        mesh->data = std::move(built).value();
        return AssetRef<Mesh>(mesh);
    }
    std::string rel = "meshes/" + name + ".json";
    auto parsed = ReadJsonFile((root / rel).string());
    if (!parsed) return Error{"not a built-in mesh and " + parsed.error()};
    const auto& j = parsed.value();
    auto parts = j.find("parts");
    if (!j.is_object() || parts == j.end() || !parts->is_array())
        return Error{rel + ": /parts: expected an array of mesh parts"};
    // An empty array passes and gives a mesh without geometry; one bad part fails the whole load.
    for (size_t i = 0; i < parts->size(); ++i) {
        const auto& p = (*parts)[i];
        std::string at = rel + ": /parts/" + std::to_string(i);
        if (!p.is_object() || !p.contains("mesh") || !p["mesh"].is_string())
            return Error{at + "/mesh: expected a built-in mesh name"};
        std::string partName = p["mesh"].get<std::string>();
        // Checked before Find, which can run this loader again: parts are limited to built-in
        // shapes, so composed meshes cannot nest or refer to themselves in a loop.
        if (!IsBuiltInMesh(partName))
            return Error{at + "/mesh: no built-in mesh '" + partName + "'"};
        auto part = assets.Find<Mesh>(partName);
        if (!part) return Error{at + "/mesh: " + part.error()};
        glm::vec3 pos(0), rot(0), scale(1);
        if (!ReadVec3(p, "position", pos) || !ReadVec3(p, "rotation", rot) ||
            !ReadVec3(p, "scale", scale))
            return Error{at + ": position, rotation and scale are arrays of 3 numbers"};
        glm::vec4 tint(1.0f);
        if (p.contains("color") && !ParseColour(p["color"], tint))
            return Error{at + "/color: expected \"#rrggbb\""};
        glm::quat q = QuatFromEulerDegrees(rot);
        // Scale applies first, then rotation, then the move. With no rotation, scale (2, 1, 1) and
        // position (0, 3, 0), the vertex (0.5, 0, 0) ends at (1, 3, 0).
        glm::mat4 m =
            glm::translate(glm::mat4(1), pos) * glm::mat4_cast(q) * glm::scale(glm::mat4(1), scale);
        mesh::Append(mesh->data, part.value()->data, m, tint);
    }
    return AssetRef<Mesh>(mesh);
}

Result<AssetRef<Material>> LoadMaterial(const std::filesystem::path& root,
                                        const std::string& name) {
    auto material = std::make_shared<Material>();
    if (!name.empty() && name[0] == '#') {
        if (!ParseColour(nlohmann::json(name), material->surface.color))
            return Error{"'" + name + "' is not a colour \"#rrggbb\" or \"#rrggbbaa\""};
        // A plain colour blends when its alpha is below 1, as in "#ff000080". In a material file
        // the alpha has no such effect; there the blend field decides.
        material->surface.blend = material->surface.color.a < 1.0f;
        return AssetRef<Material>(material);
    }
    std::string rel = "materials/" + name + ".json";
    auto parsed = ReadJsonFile((root / rel).string());
    if (!parsed) return Error{parsed.error()};
    const auto& j = parsed.value();
    if (!j.is_object()) return Error{rel + ": expected an object"};
    Surface& s = material->surface;
    for (auto& [key, v] : j.items()) {
        // The comma in the branches below stores the value and then yields true, so a field set to
        // false still counts as well typed.
        bool ok = true;
        if (key == "color")
            ok = ParseColour(v, s.color);
        else if (key == "emission") {
            glm::vec4 e(0);
            ok = ParseColour(v, e);
            s.emission = glm::vec3(e);
        } else if (key == "blend")
            ok = v.is_boolean() && (s.blend = v.get<bool>(), true);
        else if (key == "unlit")
            ok = v.is_boolean() && (s.unlit = v.get<bool>(), true);
        else if (key == "trim")
            ok = v.is_boolean() && (s.trim = v.get<bool>(), true);
        else if (key == "castShadow")
            ok = v.is_boolean() && (s.castShadow = v.get<bool>(), true);
        else if (key == "renderQueue")
            ok = IsContentInt(v) && (s.renderQueue = v.get<int>(), true);
        else
            return Error{rel + ": /" + key + ": unknown field"};
        if (!ok) return Error{rel + ": /" + key + ": wrong type"};
    }
    return AssetRef<Material>(material);
}

}  // namespace

void RegisterRenderComponents(ComponentRegistry& registry) {
    registry.Register<MeshRenderer>();
    registry.Register<TextMesh>();
    registry.Register<BlobShadowCaster>();
    registry.Register<SceneLighting>();
}

void InstallRenderAssets(Engine& engine) {
    if (auto* registry = engine.GetService<ComponentRegistry>())
        RegisterRenderComponents(*registry);
    auto* assets = engine.GetService<Assets>();
    if (!assets) return;
    std::filesystem::path root = assets->Root();
    // The loader keeps its own copy of root but only a raw pointer to Assets, so that service must
    // be alive whenever the loader runs.
    assets->SetLoader<Mesh>(
        "mesh", [root, assets](const std::string& n) { return LoadMesh(root, n, *assets); });
    assets->SetLoader<Material>("material",
                                [root](const std::string& n) { return LoadMaterial(root, n); });
    // Sprite adds no data to Asset, so every non-empty name loads here without a look at the disk.
    assets->SetLoader<Sprite>("sprite", [](const std::string& n) -> Result<AssetRef<Sprite>> {
        if (n.empty()) return Error{"empty sprite name"};
        return AssetRef<Sprite>(std::make_shared<Sprite>());
    });
}

// --- components -----------------------------------------------------------------------------

void MeshRenderer::Fields(FieldVisitor& v) {
    v("mesh", mesh);
    v("material", material);
    v("castShadows", castShadows);
    v("side", side);
}

void MeshRenderer::OnEnable() {
    if (auto* rs = GetEngine().GetService<RenderSystem>()) rs->Add(this);
}
void MeshRenderer::OnDisable() {
    if (auto* rs = GetEngine().GetService<RenderSystem>()) rs->Remove(this);
}

// With neither an instance nor a material it falls back to a default Surface, so drawing needs no
// null check.
const Surface& MeshRenderer::DrawSurface() const {
    static const Surface kDefault{};
    if (hasInstance_) return instance_;
    return material ? material->surface : kDefault;
}

Surface& MeshRenderer::MaterialInstance() {
    if (!hasInstance_) {
        // DrawSurface must run while hasInstance_ is still false, so that it gives the asset's
        // surface; with the flag set first it would return the old instance_.
        instance_ = DrawSurface();
        hasInstance_ = true;
    }
    return instance_;
}

void MeshRenderer::SetMaterial(AssetRef<Material> m) {
    material = std::move(m);
    // Clearing the flag is enough, because the next MaterialInstance call overwrites instance_
    // with a copy of the new material. Assigning the material field directly would leave an
    // existing instance in force.
    hasInstance_ = false;
}

// Passed on as a plain Component; the RenderSystem finds the concrete type by dynamic_cast while
// it draws.
void TextMesh::OnEnable() {
    if (auto* rs = GetEngine().GetService<RenderSystem>()) rs->Add(static_cast<Component*>(this));
}
void TextMesh::OnDisable() {
    if (auto* rs = GetEngine().GetService<RenderSystem>())
        rs->Remove(static_cast<Component*>(this));
}

void BlobShadowCaster::OnEnable() {
    if (auto* rs = GetEngine().GetService<RenderSystem>()) rs->Add(static_cast<Component*>(this));
}
void BlobShadowCaster::OnDisable() {
    if (auto* rs = GetEngine().GetService<RenderSystem>())
        rs->Remove(static_cast<Component*>(this));
}

void SceneLighting::OnEnable() {
    if (auto* rs = GetEngine().GetService<RenderSystem>()) rs->Add(static_cast<Component*>(this));
}
void SceneLighting::OnDisable() {
    if (auto* rs = GetEngine().GetService<RenderSystem>())
        rs->Remove(static_cast<Component*>(this));
}

void TextMesh::Fields(FieldVisitor& v) {
    v("text", text);
    v("fontSize", fontSize);
    v("color", color);
    v("faceCamera", faceCamera);
    v("outlineColor", outlineColor);
    v("outlineWidth", outlineWidth);
}

void BlobShadowCaster::Fields(FieldVisitor& v) {
    v("radius", radius);
    v("opacity", opacity);
    v("maxHeight", maxHeight);
}

// A setting left out of this list would be out of the visitor's reach and keep its default.
void SceneLighting::Fields(FieldVisitor& v) {
    v("sunDirection", sunDirection);
    v("sunColor", sunColor);
    v("ambientSky", ambientSky);
    v("ambientGround", ambientGround);
    v("fogColor", fogColor);
    v("fogStart", fogStart);
    v("fogEnd", fogEnd);
    v("skyColor", skyColor);
    v("shadows", shadows);
    v("shadowRadius", shadowRadius);
}

}  // namespace hs
