#pragma once
// Scenario fixture for the level objects: the whole game headless, plus a game manager with
// content built in code, a character to touch things with, and the effect pool from content.
// The game manager sits on an inactive object so only the level code under test runs.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/content/template.h"
#include "game/flow/data_game.h"
#include "game/flow/game_manager.h"
#include "game/services/pool_manager.h"
#include "support/game_fixture.h"

namespace hs::test {

/// A game fixture with a game manager, content and a character.
class LevelFixture : public GameFixture {
protected:
    LevelFixture();
    ~LevelFixture() override;

    /// A template of the content, e.g. "level/coin".
    const Template& Tmpl(const std::string& name);
    /// Instantiates a content template under parent (or as a root).
    Object* Spawn(const std::string& name, Object* parent = nullptr);
    /// A contact as the character's collider would report it.
    Contact CharacterContact() const;
    /// Adds the pool manager of the content and returns it.
    game::poolManager& Pool();
    /// Reads a declared field of a component as JSON (private working fields too).
    static nlohmann::json Field(Component& component, const std::string& name);
    /// Sets the current and frontier position.
    void At(int map, int stage, int frontierMap, int frontierStage);

    std::shared_ptr<game::DataGame> data = std::make_shared<game::DataGame>();
    game::GameManager* gm = nullptr;
    Object* character = nullptr;
};

}  // namespace hs::test
