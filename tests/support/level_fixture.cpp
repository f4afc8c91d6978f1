/*
 * Builds the scene in the constructor, then lets tests spawn content templates into it and set
 * progress with At. The game manager is wired by hand through its static instance. Map, checkpoint
 * and coin progress is static too and outlives the engine, so the destructor zeroes it for the
 * next test.
 */
#include "support/level_fixture.h"

#include "engine/content/assets.h"
#include "engine/content/json_fields.h"
#include "game/flow/info_player.h"
#include "game/services/pool_manager.h"

namespace hs::test {

LevelFixture::LevelFixture() {
    Object* holder = engine->CreateUnbuiltObject("GameManager", nullptr);
    // Must come before construction is finished, since an active holder would let the manager
    // start itself; instance is therefore set by hand below.
    holder->SetActive(false);
    gm = holder->AddComponent<game::GameManager>();
    engine->FinishConstruction(holder);
    gm->dataGame = data;
    game::GameManager::instance = Ref<game::GameManager>(gm);

    character = engine->CreateObject("Character");
    character->tag = "Character";
    At(0, 0, 0, 0);
}

LevelFixture::~LevelFixture() {
    game::InfoPlayer::MapPlayer = 0;
    game::InfoPlayer::CheckPointPlayer = 0;
    game::InfoPlayer::CoinPlayer = 0;
}

const Template& LevelFixture::Tmpl(const std::string& name) {
    auto found = engine->GetService<Assets>()->Find<Template>(name);
    // A missing template fails the test without stopping it; the static empty one keeps the
    // returned reference valid.
    if (!found) ADD_FAILURE() << found.error();
    static const Template kEmpty{};
    return found ? *found.value() : kEmpty;
}

Object* LevelFixture::Spawn(const std::string& name, Object* parent) {
    return Instantiate(*engine, Tmpl(name), parent);
}

Contact LevelFixture::CharacterContact() const {
    Contact c;
    c.other = Ref<Object>(character);
    c.tag = character->tag;
    c.layer = character->layer;
    return c;
}

game::poolManager& LevelFixture::Pool() {
    return *Spawn("level/pool_manager")->GetComponent<game::poolManager>();
}

nlohmann::json LevelFixture::Field(Component& component, const std::string& name) {
    bool found = false;
    nlohmann::json value = DumpField(component, name, found);
    EXPECT_TRUE(found) << component.TypeName() << "." << name;
    return value;
}

void LevelFixture::At(int map, int stage, int frontierMap, int frontierStage) {
    gm->indexMapNow = map;
    gm->indexCheckPointNow = stage;
    game::InfoPlayer::MapPlayer = frontierMap;
    game::InfoPlayer::CheckPointPlayer = frontierStage;
}

}  // namespace hs::test
