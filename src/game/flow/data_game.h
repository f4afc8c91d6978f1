#pragma once
// The game's content records: the one content asset (character, maps, skins, box templates) and
// the plain records each map controller carries. Read-only at run time.
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "game/game_types.h"

namespace hs {
class Assets;
class Engine;
}  // namespace hs

namespace hs::game {

/// The body part a part component or a skin mesh stands for.
enum class PartCharacter : int {
    Head = 0,
    Body = 1,
    ArmLeft = 2,
    ArmRight = 3,
    HandLeft = 4,
    HandRight = 5,
    Leg = 6,
};

/// The missions of one stage.
struct MissionLevel {
    /// Mission type per box position of the stage.
    std::vector<int> id;
    void Fields(FieldVisitor& v);
};

/// One map of the game.
struct DataMap {
    /// The whole map, created under the game manager's map parent.
    AssetRef<Template> MapGame;
    /// Number of checkpoints of the map: its stages plus one.
    int amoutCheckpoint = 0;
    /// Mission list per stage, indexed by stage.
    std::vector<MissionLevel> missionLevels;
    void Fields(FieldVisitor& v);
};

/// The mesh of one body part in a skin.
struct DataPartCharacter {
    /// Which body part.
    PartCharacter partCharacter = PartCharacter::Head;
    /// The mesh for that part.
    AssetRef<Mesh> meshPartCharacter;
    void Fields(FieldVisitor& v);
};

/// One character skin.
struct DataSkinCharacter {
    /// Material applied to every body part.
    AssetRef<Material> materialSkin;
    /// The skin's picture in the shop and on the win screen.
    AssetRef<Sprite> sprCharShop;
    /// Price in coins.
    int priceCoin = 0;
    /// Price in rewarded videos.
    int priceVideo = 0;
    /// Meshes of this skin's body parts.
    std::vector<DataPartCharacter> dataPartCharacter;
    void Fields(FieldVisitor& v);
};

/// The content asset: everything the game reaches by index.
struct DataGame : Asset {
    /// The player character template; one copy is made at start-up.
    AssetRef<Template> character;
    /// The maps in play order.
    std::vector<DataMap> dataMaps;
    /// The skins; skin 0 is owned from the start.
    std::vector<DataSkinCharacter> dataSkinCharacters;
    /// Mission-box templates; mission type t uses element t.
    std::vector<AssetRef<Template>> dataMissionGame;
    void Fields(FieldVisitor& v);
};

/// Where DataGame assets live: content/<kDataGameFolder>/<name>.json.
inline constexpr const char* kDataGameFolder = "game";
/// The name of the game's one content asset.
inline constexpr const char* kDataGameName = "data_game";

/// The file of a DataGame asset as messages name it ("content/game/data_game.json").
std::string DataGameFile(const Assets& assets, const std::string& name);
/// Reads a DataGame from a content file; the error names the file, the place and what was
/// expected. Templates it names are loaded through the engine's Assets.
Result<AssetRef<DataGame>> LoadDataGame(Engine& engine, const std::string& name);
/// Installs the DataGame loader into the engine's Assets (content must be installed first).
void InstallDataGame(Engine& engine);

/// The playable stages of a map: its checkpoints but the last, which is the finish.
int StageCount(const DataMap& map);
/// The game-wide number of stage k of map m, counted from 1 across the playable stages of all
/// maps in content order (finish checkpoints are not numbered).
int GlobalStageNumber(const DataGame& content, int m, int k);

/// The box anchors of one stage of a map.
struct PosMission {
    /// Anchors; the box of position j is created under anchor j.
    std::vector<Ref<Object>> pos;
    void Fields(FieldVisitor& v);
};

/// One random-door group of a map.
struct RandomDoor {
    /// Parent whose direct children are the candidate doors.
    Ref<Object> prRandom;
    /// Object moved onto the chosen door.
    Ref<Object> invRandom;
    void Fields(FieldVisitor& v);
};

}  // namespace hs::game
