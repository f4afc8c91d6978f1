/*
 * Turns a template file into one of three kinds: a piece with its description kept beside the
 * tree, a course built into an ordinary tree plus its layout, or a plain tree. A course asks the
 * same asset lookup for its pieces, so loading one can lead back into this loader. The validation
 * pass later recognises course maps by their type and checks the layout recorded at load time,
 * without building the course again.
 */
#include "game/course/course_templates.h"

#include "engine/content/assets.h"
#include "engine/core/engine.h"
#include "game/flow/data_game.h"

namespace hs::game {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

Result<AssetRef<Template>> LoadCourseAware(Assets& assets, const fs::path& root,
                                           const std::string& name) {
    fs::path file = root / "templates" / (name + ".json");
    if (!fs::exists(file)) return Error{"no file templates/" + name + ".json"};
    auto parsed = ReadJsonFile(file.string());
    if (!parsed) return Error{parsed.error()};
    std::string shown = fs::relative(file, root.parent_path()).generic_string();
    json tree = std::move(parsed.value());
    // This test comes before the course test, so a root with a "piece" key is loaded as a piece
    // even if it also describes a course. The block is copied out before it is erased, which
    // leaves only the ordinary tree in root.
    if (tree.is_object() && tree.contains("piece")) {
        auto t = std::make_shared<PieceTemplate>();
        t->piece = tree["piece"];
        tree.erase("piece");
        t->file = shown;
        t->root = std::move(tree);
        return AssetRef<Template>(t);
    }
    if (IsCourse(tree)) {
        // The piece block stays in its template, which the asset cache holds.
        PieceLookup pieces = [&assets](const std::string& piece) -> Result<const json*> {
            auto found = assets.Find<Template>(piece);
            if (!found) return Error{found.error()};
            // The cast gives null for a plain template or a course, so only templates loaded
            // through the branch above can be used as pieces.
            auto* p = dynamic_cast<const PieceTemplate*>(found.value().get());
            if (!p) return Error{"template '" + piece + "' has no \"piece\" block"};
            return &p->piece;
        };
        auto built = BuildCourse(tree, pieces);
        if (!built) return Error{shown + ": " + built.error()};
        auto t = std::make_shared<CourseTemplate>();
        t->file = shown;
        t->root = std::move(built.value().root);
        t->layout = std::move(built.value().layout);
        return AssetRef<Template>(t);
    }
    auto t = std::make_shared<Template>();
    t->file = shown;
    t->root = std::move(tree);
    return AssetRef<Template>(t);
}

// The first component of a type anywhere in a scene file.
const json* FindComponent(const json& node, const std::string& type) {
    // The search is depth first and tests a node before its children. Object keys are visited in
    // sorted order, not file order, which decides what "first" means when a type occurs twice. The
    // result points into the given tree, so the caller must keep that tree alive.
    if (node.is_object()) {
        if (auto t = node.find("type"); t != node.end() && *t == type) return &node;
        for (const auto& [key, value] : node.items())
            if (const json* found = FindComponent(value, type)) return found;
    } else if (node.is_array()) {
        for (const auto& value : node)
            if (const json* found = FindComponent(value, type)) return found;
    }
    return nullptr;
}

}  // namespace

void InstallCourseTemplates(Engine& engine, const fs::path& contentRoot) {
    Assets* assets = engine.GetService<Assets>();
    assets->SetLoader<Template>("template", [assets, contentRoot](const std::string& name) {
        return LoadCourseAware(*assets, contentRoot, name);
    });
}

void CheckCourseContent(Engine& engine, std::vector<std::string>& errors) {
    Assets* assets = engine.GetService<Assets>();
    auto data = LoadDataGame(engine, kDataGameName);
    if (!assets || !data) return;  // the flow's own check reports a missing content asset
    // The defaults stand when the scene can't be read, has no such component or leaves out a key;
    // each value falls back by itself.
    JumpReach reach;
    if (auto scene = ReadJsonFile((assets->Root() / "scenes" / "GameScene.json").string()))
        if (const json* player = FindComponent(scene.value(), "ControlerPlayer")) {
            reach.runSpeed = player->value("speedMove", reach.runSpeed);
            reach.jumpHeight = player->value("jumpHeight", reach.jumpHeight);
            reach.gravity = player->value("gravityValue", reach.gravity);
        }
    // A map with no template, or one not written as a course, casts to null and is skipped.
    for (const DataMap& map : data.value()->dataMaps)
        if (auto* course = dynamic_cast<const CourseTemplate*>(map.MapGame.get()))
            CheckCourseLayout(course->layout, reach, course->file, errors);
}

}  // namespace hs::game
