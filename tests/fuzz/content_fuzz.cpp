// Fuzz target: one content file through the game's readers. The first byte picks the kind of
// file (t template, s scene, g game data, a sound recipe, c animator controller, m mesh,
// x material, d ads config, p app config, v a template named "fuzz" alone in a content folder
// through the whole --validate; any other byte picks by its value), the rest is the file's text.
// Templates and scenes are built as --validate builds them, and a template that builds without
// errors is also instantiated and run for a few frames as the game would.
#include <memory>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/audio/synthesizer.h"
#include "engine/content/assets.h"
#include "engine/content/content_setup.h"
#include "engine/content/json_fields.h"
#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/platform/ad_config.h"
#include "engine/platform/app_info.h"
#include "engine/render/render_components.h"
#include "engine/render/render_setup.h"
#include "engine/store/memory_store.h"
#include "fuzz/fuzz_support.h"
#include "game/flow/data_game.h"
#include "game/flow/info_player.h"
#include "game/game_setup.h"

namespace hs::fuzz {
namespace {

// The game's engine over the shipped content, so nested instances name real templates.
Engine& GameEngine() {
    static Engine* engine = [] {
        SilenceLog();
        auto* e = new Engine();
        game::InstallGame(*e, {.contentDir = ShippedContent().string(), .synthesizeSounds = false});
        return e;
    }();
    return *engine;
}

void BuildTemplate(const nlohmann::json& root) {
    Engine& engine = GameEngine();
    Template tmpl;
    tmpl.file = "templates/fuzz.json";
    tmpl.root = root;
    std::vector<std::string> errors;
    {
        TreeBuilder builder(engine, &errors);
        Object* built = builder.BuildTemplate(tmpl, nullptr, nullptr);
        builder.ResolveReferences();
        if (built) engine.Destroy(built);
        engine.Frame(0);
    }
    if (!errors.empty()) return;
    // Held by a Ref: a component may destroy its own object (a second singleton does).
    Ref<Object> live(Instantiate(engine, tmpl));
    for (int i = 0; i < 3 && live; ++i) engine.Frame(1.0f / 60.0f);
    if (live) engine.Destroy(live.Get());
    engine.Frame(1.0f / 60.0f);
}

void BuildScene(const nlohmann::json& root) {
    if (!root.is_object() || !root.contains("objects")) return;
    Engine& engine = GameEngine();
    std::vector<std::string> errors;
    Scene scratch(engine, "fuzz");
    TreeBuilder builder(engine, &errors);
    builder.BuildSceneNodes(root["objects"], "scenes/fuzz.json", scratch);
    builder.ResolveReferences();
    for (size_t i = 0; i < scratch.RootCount(); ++i) engine.Destroy(scratch.Root(i));
    engine.Frame(0);
}

void ReadGameData(const nlohmann::json& root) {
    if (!root.is_object()) return;
    Engine& engine = GameEngine();
    game::DataGame data;
    std::vector<std::string> errors;
    JsonLoadVisitor visitor(root, JsonLoadVisitor::Pass::Values, engine.GetService<Assets>(),
                            nullptr, "game/fuzz.json", "", &errors);
    data.Fields(visitor);
    visitor.CheckUnknownKeys({});
    if (!errors.empty()) return;
    MemoryStore store;
    store.SetInt("MapPlayer", 1 << 20);
    store.SetInt("CheckPointPlayer", 1 << 20);
    game::InfoPlayer::Load(store);
    game::InfoPlayer::FitToContent(data);
}

// Mesh and material loaders read their folder; a fresh engine per input keeps the cache empty.
void LoadRenderAsset(bool mesh) {
    Engine engine;
    InstallContent(engine, ScratchDir());
    InstallRenderAssets(engine);
    auto* assets = engine.GetService<Assets>();
    if (mesh)
        (void)assets->Find<Mesh>("fuzz");
    else
        (void)assets->Find<Material>("fuzz");
}

}  // namespace
}  // namespace hs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hs;
    using namespace hs::fuzz;
    if (size == 0) return 0;
    GameEngine();
    static const char kKinds[] = "tsgacmxdpv";
    char kind = data[0];
    if (std::string_view(kKinds).find(kind) == std::string_view::npos)
        kind = kKinds[data[0] % (sizeof kKinds - 1)];
    std::string_view text = AsText(data + 1, size - 1);
    auto parsedFile = [&](const std::string& relative) {
        return ReadJsonFile(WriteScratch(relative, text).string());
    };
    switch (kind) {
        case 't':
            if (auto root = parsedFile("templates/fuzz.json")) BuildTemplate(root.value());
            break;
        case 's':
            if (auto root = parsedFile("scenes/fuzz.json")) BuildScene(root.value());
            break;
        case 'g':
            if (auto root = parsedFile("game/fuzz.json")) ReadGameData(root.value());
            break;
        case 'a':
            (void)SynthesizeClip(text, "fuzz", "sounds/fuzz.json");
            break;
        case 'c':
            if (auto root = parsedFile("animations/fuzz.json"))
                (void)ParseAnimatorController(root.value(), "animations/fuzz.json");
            break;
        case 'm':
            WriteScratch("meshes/fuzz.json", text);
            LoadRenderAsset(true);
            break;
        case 'x':
            WriteScratch("materials/fuzz.json", text);
            LoadRenderAsset(false);
            break;
        case 'd':
            (void)ReadAdConfig(WriteScratch("config/ads.json", text), AdConfig{});
            break;
        case 'p':
            (void)ReadAppInfo(WriteScratch("config/app.json", text));
            break;
        case 'v': {
            // A folder of its own, so the template can instance itself by name.
            auto file = WriteScratch("validate/templates/fuzz.json", text);
            std::string root = file.parent_path().parent_path().string();
            (void)ValidateContent(root, [root](Engine& e) {
                game::InstallGame(e, {.contentDir = root, .synthesizeSounds = false});
            });
            break;
        }
    }
    return 0;
}
