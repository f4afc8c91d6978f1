#pragma once
// The content invariants the flow relies on, checked by `hopscape --validate`: maps and stages
// agree, every stage has its missions and a box that counts, mission types name box templates,
// and the templates carry the components the game reaches.
#include <string>
#include <vector>

#include "game/flow/data_game.h"

namespace hs {
class Engine;
}  // namespace hs

namespace hs::game {

class MapManager;

/// The content invariants the game relies on (maps, stages, boxes, templates), one line per
/// problem.
void CheckFlowContent(Engine& engine, std::vector<std::string>& errors);

/// Checks map m's stages against its controller; each problem names the map and the stage.
void CheckMapStages(const DataGame& data, size_t m, const MapManager& map, const std::string& file,
                    std::vector<std::string>& errors);

}  // namespace hs::game
