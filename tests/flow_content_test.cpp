// The content model: the game-wide stage numbering, the content file loader, and the
// invariants `hopscape --validate` checks, each problem naming the map and the stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/content/assets.h"
#include "engine/content/component_registry.h"
#include "engine/content/content_setup.h"
#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/render/render_components.h"
#include "game/flow/content_check.h"
#include "game/flow/data_game.h"
#include "game/flow/game_manager.h"
#include "game/game_setup.h"
#include "game/level/map_manager.h"
#include "game/level/trap_manager.h"
#include "game/register.h"
#include "game/services/delay_hide_fx.h"
#include "game/services/pool_manager.h"
#include "support/game_fixture.h"
#include "support/temp_dir.h"

namespace hs::game {
namespace {

// Checks the game's content from three sides: the registry and the shipped assets, the loader's
// answers to broken files, and the rules applied to maps, boxes and materials. Tests of shipped
// content install the game and look assets up by name, while tests of faults write small JSON
// files into a temporary directory and point the game at it. Problems come back as text, either
// one error string from the loader or a list from the checkers. The list is searched by substring,
// so a test can name the one problem it cares about and ignore the others.
bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Printed when an expectation fails, so that the whole list of problems is visible and not just
// the missing one.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
}

// Content names component types by their registered names: each one must create a component
// that reports that name (a copied HS_COMPONENT line would make content build the wrong class).
TEST(FlowContent, EveryRegisteredNameCreatesThatType) {
    Engine engine;
    InstallGame(engine, {.synthesizeSounds = false});
    auto& registry = *engine.GetService<ComponentRegistry>();
    // A fixed sample of names comes first, because the loop over Names() would pass without
    // checking anything if the registry were empty.
    for (const char* name :
         {"GameManager", "ControlerPlayer", "CheckPoint2", "poolManager", "BoxCollider", "Canvas",
          "Animator", "AudioSource", "Camera", "MeshRenderer"})
        EXPECT_TRUE(registry.Has(name)) << name;
    for (const std::string& name : registry.Names()) {
        std::unique_ptr<Component> made = registry.Create(name);
        // Fatal, since the next line dereferences the component.
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(std::string(made->TypeName()), name);
    }
}

// Content writes kinds as integers: the number in each shipped template names its kind.
TEST(FlowContent, KindNumbersInTheShippedTemplatesNameTheirKinds) {
    Engine engine;
    InstallGame(engine, {.synthesizeSounds = false});
    auto* assets = engine.GetService<Assets>();
    // Records a failure and returns null when the template cannot be loaded. A fatal assertion
    // cannot be used in a function that returns a value, so callers assert on the pointer.
    auto build = [&](const std::string& name) -> Object* {
        auto tmpl = assets->Find<Template>(name);
        if (!tmpl) ADD_FAILURE() << tmpl.error();
        return tmpl ? Instantiate(engine, *tmpl.value()) : nullptr;
    };
    struct Effect {
        const char* tmpl;
        PoolObjectType kind;
    } effects[] = {{"level/fx_star", PoolObjectType::FxStar},
                   {"level/fx_coin", PoolObjectType::FxCoin},
                   {"level/fx_bubble", PoolObjectType::FxBubble},
                   {"level/fx_drop_water", PoolObjectType::FxDropWater}};
    for (const Effect& e : effects) {
        Object* o = build(e.tmpl);
        ASSERT_NE(o, nullptr) << e.tmpl;
        auto* fx = o->GetComponent<DelayHideFx>();
        ASSERT_NE(fx, nullptr) << e.tmpl;
        EXPECT_EQ(fx->poolObjectType, e.kind) << e.tmpl;
    }
    struct Trap {
        const char* tmpl;
        TypeTrap kind;
    } traps[] = {{"level/trap_water", TypeTrap::Water}, {"level/trap_spikes", TypeTrap::BayGau}};
    for (const Trap& t : traps) {
        Object* o = build(t.tmpl);
        ASSERT_NE(o, nullptr) << t.tmpl;
        // The search covers children too, whereas the effects above must carry their component on
        // the root object.
        auto* trap = o->GetComponentInChildren<TrapManager>(true);
        ASSERT_NE(trap, nullptr) << t.tmpl;
        EXPECT_EQ(trap->typeTrap, t.kind) << t.tmpl;
    }
    // The first skin dresses each part with the mesh named for it.
    auto data = assets->Find<DataGame>(kDataGameName);
    ASSERT_TRUE(data) << data.error();
    // Fatal, because the loop below takes the first skin by index.
    ASSERT_FALSE(data.value()->dataSkinCharacters.empty());
    std::map<PartCharacter, std::string> meshes;
    // A part without a mesh is not dereferenced. A part the skin lacks altogether gets an entry
    // from the map lookups below, so it shows as a mismatch and not as a crash.
    for (const DataPartCharacter& part : data.value()->dataSkinCharacters[0].dataPartCharacter)
        meshes[part.partCharacter] = part.meshPartCharacter ? part.meshPartCharacter->name : "";
    EXPECT_EQ(meshes[PartCharacter::Head], "character/head");
    EXPECT_EQ(meshes[PartCharacter::Body], "character/body");
    EXPECT_EQ(meshes[PartCharacter::Leg], "character/leg");
}

TEST(FlowContent, StagesAreNumberedAcrossTheWholeGame) {
    // A map has one stage fewer than it has checkpoints, so these maps have 3, 2 and 4 stages.
    // Numbers start at 1 while indices start at 0: map 2, stage index 1 gives 3 + 2 + 1 + 1 = 7.
    DataGame data;
    data.dataMaps.resize(3);
    data.dataMaps[0].amoutCheckpoint = 4;  // three stages and the finish, which has no number
    data.dataMaps[1].amoutCheckpoint = 3;
    data.dataMaps[2].amoutCheckpoint = 5;
    EXPECT_EQ(GlobalStageNumber(data, 0, 0), 1);
    EXPECT_EQ(GlobalStageNumber(data, 0, 2), 3);
    EXPECT_EQ(GlobalStageNumber(data, 1, 0), 4);
    EXPECT_EQ(GlobalStageNumber(data, 2, 1), 7);
    EXPECT_EQ(StageCount(data.dataMaps[2]), 4);
    // Subtracting the finish from zero checkpoints must not give -1.
    EXPECT_EQ(StageCount(DataMap{}), 0) << "a map without checkpoints has no stage";
}

TEST(FlowContent, TheShippedContentAssetLoadsWithItsTemplates) {
    Engine engine;
    InstallGame(engine, {.synthesizeSounds = false});
    auto data = engine.GetService<Assets>()->Find<DataGame>(kDataGameName);
    ASSERT_TRUE(data) << data.error();
    const DataGame& d = *data.value();
    ASSERT_FALSE(d.dataMaps.empty());
    EXPECT_TRUE(d.character);
    EXPECT_TRUE(d.dataMaps[0].MapGame);
    // The mission list has one entry per stage, and the finish adds one checkpoint on top.
    EXPECT_EQ(d.dataMaps[0].amoutCheckpoint,
              static_cast<int>(d.dataMaps[0].missionLevels.size()) + 1);
    EXPECT_FALSE(d.dataSkinCharacters.empty());
    EXPECT_FALSE(d.dataMissionGame.empty());
}

TEST(FlowContent, BadContentFilesNameTheFileAndThePlace) {
    test::TempDir dir;
    // The file holds several faults at once: templates that do not exist, text where a number
    // belongs and a field the loader does not know. The checks below expect them together in one
    // error, so loading must not stop at the first.
    dir.Write("content/game/data_game.json", R"({
        "character": "nowhere/character",
        "dataMaps": [{"MapGame": "maps/none", "amoutCheckpoint": "three"}],
        "dataSkinCharacters": [],
        "dataMissionGame": [],
        "extra": 1
    })");
    Engine engine;
    InstallGame(engine,
                {.contentDir = (dir.Path() / "content").string(), .synthesizeSounds = false});
    auto data = engine.GetService<Assets>()->Find<DataGame>("data_game");
    ASSERT_FALSE(data);
    const std::string& e = data.error();
    EXPECT_NE(
        e.find("content/game/data_game.json: /character: missing template 'nowhere/character'"),
        std::string::npos)
        << e;
    EXPECT_NE(e.find("/dataMaps/0/amoutCheckpoint: expected an integer"), std::string::npos) << e;
    EXPECT_NE(e.find("/extra: unknown field"), std::string::npos) << e;
    // Here no file exists at all, and the lookup must return an error in the same way.
    EXPECT_FALSE(engine.GetService<Assets>()->Find<DataGame>("absent"))
        << "a missing file is an error too";
}

// Two maps; map 0 has 2 stages and three checkpoints, map 1 is checked with stages of its own.
DataGame StageContent() {
    DataGame data;
    data.dataMissionGame.resize(6);  // types 0..5; 5 has no HUD counter
    data.dataMaps.resize(2);
    data.dataMaps[0].amoutCheckpoint = 3;
    // Stage 0 lists three boxes, two of type 0 and one of type 3; stage 1 lists one box of type 1.
    // The test below gives its good map exactly as many anchors.
    data.dataMaps[0].missionLevels = {{.id = {0, 0, 3}}, {.id = {1}}};
    data.dataMaps[1].amoutCheckpoint = 4;
    // Type 5 is the last valid index and 7 lies outside the six templates. There are two entries
    // only, so a map with three stages has one left over without missions.
    data.dataMaps[1].missionLevels = {{.id = {5}}, {.id = {0, 7}}};
    return data;
}

class FlowContentScene : public test::GameFixture {};

TEST_F(FlowContentScene, StageProblemsNameTheirMapAndStage) {
    // Makes the box places of one stage: n fresh objects whose number is what the check compares
    // with the mission ids.
    auto anchors = [&](int n) {
        PosMission p;
        for (int i = 0; i < n; ++i) p.pos.push_back(engine->CreateObject("anchor"));
        return p;
    };
    DataGame data = StageContent();
    auto* good = engine->CreateObject("Map0")->AddComponent<MapManager>();
    // Two stages plus the finish match the three checkpoints, and the anchors match the ids, so
    // this map must give no problem.
    good->parentMissionLevel = {anchors(3), anchors(1)};
    std::vector<std::string> errors;
    CheckMapStages(data, 0, *good, "content/game/data_game.json", errors);
    EXPECT_TRUE(errors.empty()) << Joined(errors);

    // Map 1: three stages against four checkpoints is fine, but stage 0 has only a type-5 box,
    // stage 1 names type 7 and has fewer ids than anchors, stage 2 has no missions at all.
    auto* bad = engine->CreateObject("Map1")->AddComponent<MapManager>();
    bad->parentMissionLevel = {anchors(1), anchors(3), anchors(0)};
    // The list is still empty at this point, which lets the count below cover this map alone.
    CheckMapStages(data, 1, *bad, "content/game/data_game.json", errors);
    EXPECT_TRUE(Mentions(errors, "map 1 stage 0: no box of a counted type")) << Joined(errors);
    // The path counts from zero: id/1 is the second id in the second entry of map 1.
    EXPECT_TRUE(Mentions(
        errors,
        "/dataMaps/1/missionLevels/1/id/1: map 1 stage 1: mission type 7 has no box template"))
        << Joined(errors);
    EXPECT_TRUE(Mentions(errors, "map 1 stage 1: 2 mission ids for 3 box anchors"))
        << Joined(errors);
    EXPECT_TRUE(Mentions(errors, "map 1 stage 2: no missionLevels entry")) << Joined(errors);
    // The exact count shows that nothing else was reported, in particular no checkpoint mismatch,
    // since three stages and a finish do make four.
    EXPECT_EQ(errors.size(), 4u) << Joined(errors);

    errors.clear();
    // Removing two stages leaves one, which would need 2 checkpoints where the content says 4.
    bad->parentMissionLevel.pop_back();
    bad->parentMissionLevel.pop_back();
    CheckMapStages(data, 1, *bad, "content/game/data_game.json", errors);
    EXPECT_TRUE(Mentions(
        errors,
        "/dataMaps/1/amoutCheckpoint: map 1: amoutCheckpoint is 4 but the map has 1 stages"))
        << Joined(errors);
}

TEST(FlowContent, ValidateReportsMissingAssetAndTemplatesWithoutTheirComponents) {
    // Validates a directory as a whole: the root goes both to the validator and to the game it
    // installs, so the two read the same files. The lambda keeps its own copy of the path.
    auto check = [](test::TempDir& dir) {
        std::string root = (dir.Path() / "content").string();
        return ValidateContent(
            root,
            [root](Engine& e) { InstallGame(e, {.contentDir = root, .synthesizeSounds = false}); },
            CheckGameContent);
    };
    test::TempDir empty;
    // The directory has a valid template but no game data, so the missing asset is the problem to
    // report.
    empty.Write("content/templates/x.json", R"({"name": "X"})");
    EXPECT_TRUE(
        Mentions(check(empty), "content/game/data_game.json: the game's content asset is missing"));

    test::TempDir dir;
    // Every reference in the game data resolves to this template, so loading succeeds. It has no
    // components, which leaves the faults to the content check.
    dir.Write("content/templates/plain.json", R"({"name": "Plain"})");
    dir.Write("content/game/data_game.json", R"({
        "character": "plain", "dataMaps": [{"MapGame": "plain", "amoutCheckpoint": 1}],
        "dataSkinCharacters": [], "dataMissionGame": ["plain"]})");
    auto errors = check(dir);
    EXPECT_TRUE(Mentions(errors, "/dataSkinCharacters: the content has no skin")) << Joined(errors);
    EXPECT_TRUE(Mentions(errors, "/character: template 'plain' has no CharacterManager"))
        << Joined(errors);
    // The same bare template is judged by the role it is used in: as character, as box and as map
    // it lacks a different component each time.
    EXPECT_TRUE(Mentions(errors, "/dataMissionGame/0: box template 'plain' has no BoxMission"))
        << Joined(errors);
    EXPECT_TRUE(Mentions(errors, "/dataMaps/0: map 0: template 'plain' has no MapManager"))
        << Joined(errors);
}

TEST(FlowContent, ValidateKeepsRedAndTheDeadlyMaterialForWhatKills) {
    test::TempDir dir;
    dir.Write("content/materials/deadly.json", R"({"color": "#e02828"})");
    // A red close to the deadly one but under another name, so the box check has to go by colour
    // and cannot just compare material names.
    dir.Write("content/materials/ruby.json", R"({"color": "#d03030"})");
    dir.Write("content/materials/gold.json", R"({"color": "#f0d030"})");
    // Builds the JSON of one object with a renderer; the tag and the material are what the rules
    // below combine.
    auto drawn = [](const char* name, const char* tag, const char* material) {
        return std::string(R"({"name": ")") + name + R"(", "tag": ")" + tag +
               R"(", "components": [{"type": "MeshRenderer", "mesh": "box", "material": ")" +
               material + R"("}]})";
    };
    // The box component sits on the root and the red renderer on a child, so the check must look
    // below the root to see how a box is drawn.
    dir.Write("content/templates/red_box.json",
              R"({"name": "RedBox", "components": [{"type": "BoxMission"}], "children": [)" +
                  drawn("Model", "Untagged", "ruby") + "]}");
    dir.Write("content/templates/gold_box.json",
              R"({"name": "GoldBox", "components": [{"type": "BoxMission"}], "children": [)" +
                  drawn("Model", "Untagged", "gold") + "]}");
    // Two children share the deadly material and differ in tag: the one tagged obstacles may wear
    // it, the untagged one may not.
    dir.Write("content/templates/map.json",
              R"({"name": "Map", "components": [{"type": "MapManager"}], "children": [)" +
                  drawn("Spikes", "obstacles", "deadly") + "," +
                  drawn("Step", "Untagged", "deadly") + "]}");
    // The map template also stands in as the character, and there is no skin, so other problems
    // are listed as well. The expectations therefore look for single lines and not for an empty
    // list.
    dir.Write("content/game/data_game.json", R"({
        "character": "map", "dataMaps": [{"MapGame": "map", "amoutCheckpoint": 1}],
        "dataSkinCharacters": [], "dataMissionGame": ["red_box", "gold_box"]})");
    std::string root = (dir.Path() / "content").string();
    auto errors = ValidateContent(
        root,
        [root](Engine& e) { InstallGame(e, {.contentDir = root, .synthesizeSounds = false}); },
        CheckGameContent);
    EXPECT_TRUE(Mentions(errors, "/dataMissionGame/0: box template 'red_box' is drawn red"))
        << Joined(errors);
    // Searches for the path alone, so a problem of any kind with the gold box would fail the test.
    EXPECT_FALSE(Mentions(errors, "/dataMissionGame/1")) << Joined(errors);
    EXPECT_TRUE(Mentions(errors, "Step' wears the deadly material but does not kill"))
        << Joined(errors);
    EXPECT_FALSE(Mentions(errors, "Spikes'")) << Joined(errors);
}

}  // namespace
}  // namespace hs::game
