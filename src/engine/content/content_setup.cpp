/*
 * Connects JSON files under the content folder to the engine. InstallContent sets up the asset
 * cache with a template loader, the component registry and the scene loader. A scene loads in two
 * steps: Prepare reads and parses the file, then Build turns that data into objects through a
 * TreeBuilder. ValidateContent builds the templates and scenes it finds in an engine of its own
 * and gathers the errors instead of stopping at the first.
 */
#include "engine/content/content_setup.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/content/assets.h"
#include "engine/content/component_registry.h"
#include "engine/content/template.h"

namespace hs {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string Relative(const fs::path& p, const fs::path& root) {
    return fs::relative(p, root).generic_string();
}

Result<AssetRef<Template>> LoadTemplate(const fs::path& root, const std::string& name) {
    fs::path file = root / "templates" / (name + ".json");
    if (!fs::exists(file)) return Error{"no file templates/" + name + ".json"};
    auto parsed = ReadJsonFile(file.string());
    if (!parsed) return Error{parsed.error()};
    auto t = std::make_shared<Template>();
    // Relative to the parent of the root, so the path keeps the content folder's own name:
    // "game/content" gives "content/templates/coin.json".
    t->file = Relative(file, root.parent_path());
    t->root = std::move(parsed.value());
    return AssetRef<Template>(t);
}

}  // namespace

ComponentRegistry& InstallContent(Engine& engine, const fs::path& contentRoot) {
    auto& assets = engine.SetService(std::make_unique<Assets>(contentRoot));
    // The root is captured by value because the stored loader outlives this call and its reference
    // parameter.
    assets.SetLoader<Template>("template", [contentRoot](const std::string& name) {
        return LoadTemplate(contentRoot, name);
    });
    auto& registry = engine.SetService(std::make_unique<ComponentRegistry>());
    engine.SetSceneLoader(std::make_unique<ContentSceneLoader>(engine, contentRoot));
    return registry;
}

ContentSceneLoader::ContentSceneLoader(Engine& engine, fs::path contentRoot)
    : engine_(engine), root_(std::move(contentRoot)) {}

struct PreparedScene {
    std::string file;
    json data;
};

// Reads the file without touching the engine or a scene. The result is type-erased, and Build
// casts it back unchecked, so Build must be given only what this method returned.
Result<std::shared_ptr<const void>> ContentSceneLoader::Prepare(const std::string& name) const {
    fs::path file = root_ / "scenes" / (name + ".json");
    auto parsed = ReadJsonFile(file.string());
    if (!parsed) return Error{parsed.error()};
    auto prepared = std::make_shared<PreparedScene>();
    prepared->file = Relative(file, root_.parent_path());
    prepared->data = std::move(parsed.value());
    return std::shared_ptr<const void>(prepared);
}

Status ContentSceneLoader::Build(const std::shared_ptr<const void>& prepared, Scene& scene) {
    auto& p = *static_cast<const PreparedScene*>(prepared.get());
    std::vector<std::string> errors;
    TreeBuilder builder(engine_, &errors);
    // On JSON that is not an object, find returns end() rather than throwing, so searching before
    // the is_object test is fine.
    auto objects = p.data.find("objects");
    if (!p.data.is_object() || objects == p.data.end()) {
        return Error{p.file + ": /objects: required field is missing"};
    }
    builder.BuildSceneNodes(*objects, p.file, scene);
    // References wait until the scene's nodes are built, so one can point to an object further
    // down the file.
    builder.ResolveReferences();
    std::vector<Object*> roots;
    // The roots are copied first so that the loop below does not index the scene's own list while
    // FinishConstruction runs.
    for (size_t i = 0; i < scene.RootCount(); ++i) roots.push_back(scene.Root(i));
    for (Object* r : roots) engine_.FinishConstruction(r);
    // Errors are reported only after building has finished: one failed load lists them all, one
    // per line, and the scene already holds whatever was built.
    if (!errors.empty()) {
        std::string all;
        for (auto& e : errors) all += (all.empty() ? "" : "\n") + e;
        return Error{all};
    }
    return Status::Ok();
}

std::vector<std::string> ValidateContent(const fs::path& contentRoot,
                                         const std::function<void(Engine&)>& setup,
                                         const ContentCheck& extraCheck) {
    std::vector<std::string> errors;
    if (!fs::is_directory(contentRoot)) return {contentRoot.string() + ": not a content folder"};
    Engine engine;
    InstallContent(engine, contentRoot);
    // The callback runs before any file is built, which lets the caller register the component
    // types that the content names.
    if (setup) setup(engine);
    auto& assets = *engine.GetService<Assets>();

    std::vector<fs::path> files;
    for (const char* sub : {"templates", "scenes"}) {
        fs::path dir = contentRoot / sub;
        if (!fs::is_directory(dir)) continue;
        for (auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting keeps the error list the same from run to
    // run.
    std::sort(files.begin(), files.end());
    for (auto& file : files) {
        bool isScene = Relative(file, contentRoot).rfind("scenes/", 0) == 0;
        TreeBuilder builder(engine, &errors);
        if (isScene) {
            auto parsed = ReadJsonFile(file.string());
            if (!parsed) {
                errors.push_back(parsed.error());
                continue;
            }
            Scene scratch(engine, file.stem().string());
            std::string rel = Relative(file, contentRoot.parent_path());
            auto objects = parsed.value().find("objects");
            if (!parsed.value().is_object() || objects == parsed.value().end()) {
                errors.push_back(rel + ": /objects: required field is missing");
                continue;
            }
            builder.BuildSceneNodes(*objects, rel, scratch);
            builder.ResolveReferences();
            for (size_t i = 0; i < scratch.RootCount(); ++i) engine.Destroy(scratch.Root(i));
            // This frame of zero length runs after Destroy and while scratch is still in scope,
            // before the next file is built.
            engine.Frame(0);
        } else {
            // "templates/level/coin.json" becomes "level/coin", the form the template loader
            // expects, so the file is checked through the same Find path as a normal request.
            std::string name =
                fs::relative(file, contentRoot / "templates").replace_extension().generic_string();
            auto tmpl = assets.Find<Template>(name);
            if (!tmpl) {
                errors.push_back(tmpl.error());
                continue;
            }
            Object* root = builder.BuildTemplate(*tmpl.value(), nullptr, nullptr);
            builder.ResolveReferences();
            if (root) engine.Destroy(root);
            engine.Frame(0);
        }
    }
    if (extraCheck) extraCheck(engine, errors);
    return errors;
}

}  // namespace hs
