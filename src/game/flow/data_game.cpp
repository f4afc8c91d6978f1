/*
 * Binds the content records to their JSON keys, loads the game's content asset and numbers its
 * stages. Each record lists its keys in one Fields method, and nested records are read through
 * their own. A load is all or nothing: the caller gets a complete asset or one error text that
 * gathers the field problems found. Stage numbers are derived from the checkpoint counts in the
 * data, so no map has to be built to get them.
 */
#include "game/flow/data_game.h"

#include <algorithm>
#include <filesystem>

#include "engine/content/assets.h"
#include "engine/content/json_fields.h"
#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/render/render_components.h"

namespace hs::game {

void MissionLevel::Fields(FieldVisitor& v) {
    v("id", id);
}

void DataMap::Fields(FieldVisitor& v) {
    v("MapGame", MapGame, kFieldRequired);
    v("amoutCheckpoint", amoutCheckpoint, kFieldRequired | kFieldNonNegative);
    v("missionLevels", missionLevels);
}

void DataPartCharacter::Fields(FieldVisitor& v) {
    v("partCharacter", partCharacter);
    v("meshPartCharacter", meshPartCharacter);
}

void DataSkinCharacter::Fields(FieldVisitor& v) {
    v("materialSkin", materialSkin);
    v("sprCharShop", sprCharShop);
    // Neither price is required, so a skin that leaves one out keeps the default of 0.
    v("priceCoin", priceCoin, kFieldNonNegative);
    v("priceVideo", priceVideo, kFieldNonNegative);
    v("dataPartCharacter", dataPartCharacter);
}

void DataGame::Fields(FieldVisitor& v) {
    v("character", character, kFieldRequired);
    v("dataMaps", dataMaps, kFieldRequired);
    v("dataSkinCharacters", dataSkinCharacters, kFieldRequired);
    v("dataMissionGame", dataMissionGame, kFieldRequired);
}

void PosMission::Fields(FieldVisitor& v) {
    v("pos", pos);
}

void RandomDoor::Fields(FieldVisitor& v) {
    v("prRandom", prRandom);
    v("invRandom", invRandom);
}

std::string DataGameFile(const Assets& assets, const std::string& name) {
    std::filesystem::path file = assets.Root() / kDataGameFolder / (name + ".json");
    return std::filesystem::relative(file, assets.Root().parent_path()).generic_string();
}

Result<AssetRef<DataGame>> LoadDataGame(Engine& engine, const std::string& name) {
    auto* assets = engine.GetService<Assets>();
    if (!assets) return Error{"DataGame '" + name + "': no content installed"};
    std::filesystem::path file = assets->Root() / kDataGameFolder / (name + ".json");
    std::string shown = DataGameFile(*assets, name);
    if (!std::filesystem::exists(file)) return Error{"no file " + shown};
    auto parsed = ReadJsonFile(file.string());
    if (!parsed) return Error{parsed.error()};
    // The visitor looks fields up by key, so a root that is an array or a plain value is turned
    // away first.
    if (!parsed.value().is_object()) return Error{shown + ": expected an object at the top"};

    auto data = std::make_shared<DataGame>();
    std::vector<std::string> errors;
    JsonLoadVisitor visitor(parsed.value(), JsonLoadVisitor::Pass::Values, assets, nullptr, shown,
                            "", &errors);
    data->Fields(visitor);
    // Runs after Fields, when the visitor has been given the keys that the record knows.
    visitor.CheckUnknownKeys({});
    // Problems are joined with line breaks into one error, so an author sees them together. The
    // partly filled record is dropped.
    if (!errors.empty()) {
        std::string all;
        for (auto& e : errors) all += (all.empty() ? "" : "\n") + e;
        return Error{all};
    }
    return AssetRef<DataGame>(data);
}

void InstallDataGame(Engine& engine) {
    auto* assets = engine.GetService<Assets>();
    if (!assets) return;
    // The loader keeps this pointer and runs later, so the engine must outlive it.
    Engine* e = &engine;
    assets->SetLoader<DataGame>("game data",
                                [e](const std::string& name) { return LoadDataGame(*e, name); });
}

int StageCount(const DataMap& map) {
    // A count of 5 gives 4 stages; a count of 0 would give -1 and is held at 0.
    return std::max(map.amoutCheckpoint - 1, 0);
}

int GlobalStageNumber(const DataGame& content, int m, int k) {
    // With checkpoint counts 4 and 3 the maps have 3 and 2 stages, so stage k = 1 of map m = 1 is
    // 3 + 1 + 1 = 5. An m past the last map adds up all maps; k is not checked against the map's
    // stages.
    int before = 0;
    for (int i = 0; i < m && i < static_cast<int>(content.dataMaps.size()); ++i)
        before += StageCount(content.dataMaps[i]);
    return before + k + 1;
}

}  // namespace hs::game
