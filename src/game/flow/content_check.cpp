/*
 * Checks the game data assets against the templates they name and adds a message for each problem
 * to one shared list, going on after a failure wherever the next check can still run. Each data
 * file gets its own checker, which looks at the character, then the boxes, then the maps.
 * Templates are built into temporary object trees, so the checks see real components and resolved
 * references instead of JSON. The stage rules need only the data and a map controller, so they can
 * also be called on their own.
 */
#include "game/flow/content_check.h"

#include <algorithm>
#include <filesystem>

#include "engine/content/assets.h"
#include "engine/content/component_registry.h"
#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/render/render_components.h"
#include "game/flow/constance_key_word.h"
#include "game/flow/data_game.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/loading_game.h"
#include "game/flow/ui_manager.h"
#include "game/level/box_mission.h"
#include "game/level/check_point.h"
#include "game/level/map_manager.h"
#include "game/player/character_manager.h"

namespace hs::game {

namespace {

// Mission types the HUD counts (A to E); a stage needs at least one of them to be winnable.
constexpr int kCountedMissionTypes = 5;

// A template built for inspection only: no lifecycle runs, and it is gone at the next frame.
// Problems of the template itself are reported where the template files are checked.
class Inspected {
public:
    // Messages from the build go into a local list and are dropped. Root() can be null afterwards,
    // so users test it first. References are resolved once the whole tree exists; the map checks
    // read checkpoints and box anchors through them.
    Inspected(Engine& engine, const Template& tmpl) : engine_(engine) {
        std::vector<std::string> reportedElsewhere;
        TreeBuilder builder(engine, &reportedElsewhere);
        root_ = builder.BuildTemplate(tmpl, nullptr, nullptr);
        builder.ResolveReferences();
    }
    // The zero-length frame carries out the destruction at once, so copies don't pile up while
    // many templates are checked. Pointers taken from Root() end with this object.
    ~Inspected() {
        if (root_) engine_.Destroy(root_);
        engine_.Frame(0);
    }
    // A second owner would destroy the same root twice.
    Inspected(const Inspected&) = delete;
    Inspected& operator=(const Inspected&) = delete;
    Object* Root() const { return root_; }

private:
    Engine& engine_;
    Object* root_ = nullptr;
};

// The tag and the body must sit on the same object: a tagged parent with an untagged collider
// child does not count. The search stops at the first match.
bool HasTaggedBody(const Object& o) {
    if (o.tag == "Character" &&
        (o.GetComponent<CharacterController>() || o.GetComponent<Collider>()))
        return true;
    for (size_t i = 0; i < o.ChildCount(); ++i)
        if (HasTaggedBody(*o.Child(i))) return true;
    return false;
}

void StageFail(std::vector<std::string>& errors, const std::string& file, const std::string& where,
               const std::string& what) {
    errors.push_back(file + ": " + where + ": " + what);
}

// Ids and anchors are paired by index: id j is the box type for anchor j. The caller must pass an
// m that is within dataMaps, while a k past the mission lists is reported here.
void CheckStage(const DataGame& data, size_t m, size_t k, const PosMission& anchors,
                const std::string& file, std::vector<std::string>& errors) {
    const DataMap& map = data.dataMaps[m];
    std::string where = "/dataMaps/" + std::to_string(m) + "/missionLevels/" + std::to_string(k);
    std::string name = "map " + std::to_string(m) + " stage " + std::to_string(k);
    if (k >= map.missionLevels.size())
        return StageFail(errors, file, where, name + ": no missionLevels entry");
    const std::vector<int>& ids = map.missionLevels[k].id;
    // Only a shortage is reported. Surplus ids are allowed, though their types are still checked
    // below.
    if (ids.size() < anchors.pos.size())
        StageFail(errors, file, where + "/id",
                  name + ": " + std::to_string(ids.size()) + " mission ids for " +
                      std::to_string(anchors.pos.size()) + " box anchors");
    bool counted = false;
    for (size_t j = 0; j < ids.size(); ++j) {
        int t = ids[j];
        if (t < 0 || t >= static_cast<int>(data.dataMissionGame.size()))
            StageFail(errors, file, where + "/id/" + std::to_string(j),
                      name + ": mission type " + std::to_string(t) +
                          " has no box template (there are " +
                          std::to_string(data.dataMissionGame.size()) + ")");
        // An id without an anchor yields no box and so can't make the stage winnable. With 2
        // anchors, 7 box templates and ids 5, 6, 0, each type is valid, but the 0 has no anchor,
        // so the stage is still reported.
        if (j < anchors.pos.size() && t >= 0 && t < kCountedMissionTypes) counted = true;
    }
    if (!counted)
        StageFail(errors, file, where,
                  name + ": no box of a counted type (0 to 4), so the stage can not be won");
}

// One visual language: red means "this kills". A surface is red when red clearly leads.
bool LooksRed(glm::vec4 c) {
    // Green and blue must both stay under 45% of red, and alpha is ignored. For (0.8, 0.3, 0.2)
    // the limit is 0.36, so it is red; for the orange (0.9, 0.5, 0.1) it is 0.405, so green rules
    // it out. Red of 0.5 or less never counts, however pure.
    return c.r > 0.5f && c.g < 0.45f * c.r && c.b < 0.45f * c.r;
}

// Killing things are tagged so (or are a monster door), on the object or above it.
bool Kills(const Object& o) {
    // The walk starts at the object itself and goes up to the root, so one tag on a parent covers
    // all the meshes below it.
    for (const Object* p = &o; p; p = p->Parent())
        if (p->tag == "obstacles" || p->tag == "DoorMonster") return true;
    return false;
}

// The name of the material everything that kills shares.
constexpr const char* kDeadlyMaterial = "deadly";

// Holds references to the engine, the data and the error list, so it must not outlive them; it is
// made for one Run.
struct ContentChecker {
    Engine& engine;
    const DataGame& data;
    std::string file;
    std::vector<std::string>& errors;

    void Fail(const std::string& where, const std::string& what) {
        errors.push_back(file + ": " + where + ": " + what);
    }

    // A missing template or a failed build ends the check, since the rest needs a root. After that
    // the three tests are independent and can all report. The manager must be on the root itself,
    // while the controller may sit deeper.
    void CheckCharacter() {
        if (!data.character) return Fail("/character", "no character template");
        Inspected c(engine, *data.character);
        if (!c.Root()) return Fail("/character", "the template did not build");
        if (!c.Root()->GetComponent<CharacterManager>())
            Fail("/character",
                 "template '" + data.character->name + "' has no CharacterManager on its root");
        if (!c.Root()->GetComponentInChildren<CharacterController>(true))
            Fail("/character",
                 "template '" + data.character->name + "' has no CharacterController");
        if (!HasTaggedBody(*c.Root()))
            Fail("/character",
                 "template '" + data.character->name + "' has no collider tagged \"Character\"");
    }

    void CheckBoxTemplates() {
        // The index is the mission type, so a gap in the list is reported under the type that
        // would use it.
        for (size_t t = 0; t < data.dataMissionGame.size(); ++t) {
            std::string where = "/dataMissionGame/" + std::to_string(t);
            const auto& tmpl = data.dataMissionGame[t];
            if (!tmpl) {
                Fail(where, "no box template");
                continue;
            }
            Inspected box(engine, *tmpl);
            if (!box.Root() || !box.Root()->GetComponent<BoxMission>()) {
                Fail(where, "box template '" + tmpl->name + "' has no BoxMission on its root");
                continue;
            }
            // Only the material's surface colour is judged, and renderers without a material are
            // passed over.
            for (MeshRenderer* r : box.Root()->GetComponentsInChildren<MeshRenderer>(true))
                if (r->material && LooksRed(r->material->surface.color))
                    Fail(where, "box template '" + tmpl->name + "' is drawn red (" +
                                    r->material->name + "); red is kept for what kills");
        }
    }

    void CheckMap(size_t m) {
        const DataMap& map = data.dataMaps[m];
        std::string where = "/dataMaps/" + std::to_string(m);
        std::string name = "map " + std::to_string(m);
        if (!map.MapGame) return Fail(where, name + ": no MapGame template");
        // The copy must live to the end of the method, because manager and the renderers below
        // belong to it.
        Inspected copy(engine, *map.MapGame);
        MapManager* manager = copy.Root() ? copy.Root()->GetComponent<MapManager>() : nullptr;
        if (!manager)
            return Fail(where, name + ": template '" + map.MapGame->name +
                                   "' has no MapManager on its root");
        // An empty reference and an object without the component give the same message, with the
        // index to find it by.
        for (size_t c = 0; c < manager->checkPoint.size(); ++c)
            if (!manager->checkPoint[c] || !manager->checkPoint[c]->GetComponent<CheckPoint>())
                Fail(where, name + ": checkPoint " + std::to_string(c) +
                                " is not an object with a CheckPoint");
        CheckMapStages(data, m, *manager, file, errors);
        // Deadly surfaces are recognised by the material's name, not by colour. The rule runs one
        // way: what wears the material must kill, but a killing object with another material is
        // not reported here.
        for (MeshRenderer* r : copy.Root()->GetComponentsInChildren<MeshRenderer>(true))
            if (r->material && r->material->name == kDeadlyMaterial && !Kills(r->GetObject()))
                Fail(where, name + ": '" + r->GetObject().Path() +
                                "' wears the deadly material but does not kill (tag it " +
                                "\"obstacles\" or give it another material)");
    }

    // Empty lists are reported without stopping, as the loops over them then do nothing.
    void Run() {
        if (data.dataMaps.empty()) Fail("/dataMaps", "the content has no map");
        if (data.dataSkinCharacters.empty()) Fail("/dataSkinCharacters", "the content has no skin");
        CheckCharacter();
        CheckBoxTemplates();
        for (size_t m = 0; m < data.dataMaps.size(); ++m) CheckMap(m);
    }
};

}  // namespace

void CheckMapStages(const DataGame& data, size_t m, const MapManager& map, const std::string& file,
                    std::vector<std::string>& errors) {
    // The controller's stage list sets the count: with 4 stages, amoutCheckpoint must be 5, the
    // last being the finish. Mission lists beyond the controller's stages are not looked at.
    const DataMap& entry = data.dataMaps[m];
    const size_t stages = map.parentMissionLevel.size();
    if (entry.amoutCheckpoint != static_cast<int>(stages) + 1)
        StageFail(errors, file, "/dataMaps/" + std::to_string(m) + "/amoutCheckpoint",
                  "map " + std::to_string(m) + ": amoutCheckpoint is " +
                      std::to_string(entry.amoutCheckpoint) + " but the map has " +
                      std::to_string(stages) + " stages (expected stages + 1)");
    for (size_t k = 0; k < stages; ++k)
        CheckStage(data, m, k, map.parentMissionLevel[k], file, errors);
}

void CheckFlowContent(Engine& engine, std::vector<std::string>& errors) {
    auto* assets = engine.GetService<Assets>();
    if (!assets) return;
    std::filesystem::path dir = assets->Root() / kDataGameFolder;
    std::vector<std::string> names;
    // With the error code, a missing folder gives an empty listing instead of an exception, and
    // the missing asset is then reported below.
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting keeps the messages in the same order from run to
    // run.
    std::sort(names.begin(), names.end());
    if (std::find(names.begin(), names.end(), kDataGameName) == names.end())
        errors.push_back(DataGameFile(*assets, kDataGameName) +
                         ": the game's content asset is missing");
    for (const std::string& name : names) {
        auto data = assets->Find<DataGame>(name);
        if (!data) {
            // A file that fails to load has nothing to inspect, so its load error stands alone and
            // the next file is tried.
            errors.push_back(data.error());
            continue;
        }
        ContentChecker{engine, *data.value(), DataGameFile(*assets, name), errors}.Run();
    }
}

}  // namespace hs::game
