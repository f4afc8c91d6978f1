#pragma once
// A small play scene for the player area's scenario tests: the whole game headless, a main
// camera, the input service, a game manager gate, the player controller and a character
// capsule, plus helpers for floors and tagged trigger volumes.
#include <glm/glm.hpp>
#include <memory>

#include "engine/camera/camera.h"
#include "engine/camera/virtual_cameras.h"
#include "engine/content/assets.h"
#include "engine/content/template.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "support/game_fixture.h"

namespace hs::test {

/// Layers the fixture's volumes live on.
inline constexpr int kWaterLayer = 4;
inline constexpr int kKeypadLayer = 9;

/// The player controller and a character on a floor, in play.
class PlayerFixture : public GameFixture {
public:
    PlayerFixture() {
        game::InfoPlayer::SettingSound = 0;
        game::InfoPlayer::SettingRung = 0;
        game::InfoPlayer::SettingSensitivity = 1.0f;
        game::InfoPlayer::SkinPlayer = 0;
        input = &engine->SetService(std::make_unique<Input>());

        Object* camObject = engine->CreateUnbuiltObject("Main Camera", nullptr);
        camera = camObject->AddComponent<Camera>();
        engine->FinishConstruction(camObject);

        // The play gate; the manager's own start-up stays off so the scene is only what we build.
        Object* gmObject = engine->CreateUnbuiltObject("GameManager", nullptr);
        gm = gmObject->AddComponent<game::GameManager>();
        gm->SetEnabled(false);
        engine->FinishConstruction(gmObject);
        game::GameManager::instance = gm;
        gm->isPlayGame = true;

        Object* cams = engine->CreateUnbuiltObject("Cameras", nullptr);
        freeLook = cams->AddComponent<FreeLookCamera>();
        firstPerson = engine->CreateObject("FirstPerson", cams)->AddComponent<FirstPersonCamera>();
        engine->FinishConstruction(cams);

        Object* ctrlObject = engine->CreateUnbuiltObject("ControlerPlayer", nullptr);
        controller = ctrlObject->AddComponent<game::ControlerPlayer>();
        controller->speedMove = 4.0f;
        controller->speedRotate = 720.0f;
        controller->jumpHeight = 1.2f;
        controller->waterMask = 1 << kWaterLayer;
        controller->layerPassword = 1 << kKeypadLayer;
        controller->freeLookCamera = freeLook;
        controller->firstPersonCamera = firstPerson;
        engine->FinishConstruction(ctrlObject);
    }

    /// A character capsule standing at a point (built from code, no body parts).
    game::CharacterManager* MakeCharacter(glm::vec3 at) {
        Object* o = engine->CreateUnbuiltObject("Character", nullptr);
        o->tag = "Character";
        o->SetPosition(at);
        auto* cc = o->AddComponent<CharacterController>();
        auto* cm = o->AddComponent<game::CharacterManager>();
        cm->characterController = cc;
        engine->FinishConstruction(o);
        character = cm;
        return cm;
    }

    /// The content's character template, instantiated at a point.
    game::CharacterManager* LoadCharacter(glm::vec3 at) {
        auto tmpl = engine->GetService<Assets>()->Get<Template>("player/character");
        EXPECT_TRUE(tmpl) << "player/character template";
        if (!tmpl) return nullptr;
        Object* o = Instantiate(*engine, *tmpl, nullptr, at, glm::quat(1, 0, 0, 0));
        character = o->GetComponent<game::CharacterManager>();
        return character;
    }

    /// A solid or trigger box.
    Object* Box(const char* name, const char* tag, glm::vec3 at, glm::vec3 size, bool trigger,
                int layer = 0) {
        Object* o = engine->CreateUnbuiltObject(name, nullptr);
        o->tag = tag;
        o->layer = layer;
        o->SetPosition(at);
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        engine->FinishConstruction(o);
        return o;
    }

    /// A wide floor whose top is at height y.
    Object* Floor(float y = 0.0f) {
        return Box("Floor", "Untagged", {0, y - 0.5f, 0}, {200, 1, 200}, false);
    }

    /// One frame of input: the stick, then the frame, then the edges are cleared.
    void Stick(float x, float y) {
        input->SetAxisOverride("Horizontal", x);
        input->SetAxisOverride("Vertical", y);
    }
    void Frame() {
        engine->Frame(1.0f / 60.0f);
        input->BeginFrame();
    }
    void FramesFor(float seconds) {
        for (int i = 0, n = int(seconds * 60.0f + 0.5f); i < n; ++i) Frame();
    }
    /// Presses and releases a key during the next frame.
    void TapKey(const char* key) {
        input->SetKey(key, true);
        Frame();
        input->SetKey(key, false);
    }
    glm::vec3 Pos() const { return character->GetObject().Position(); }

    Input* input = nullptr;
    Camera* camera = nullptr;
    game::GameManager* gm = nullptr;
    FreeLookCamera* freeLook = nullptr;
    FirstPersonCamera* firstPerson = nullptr;
    game::ControlerPlayer* controller = nullptr;
    game::CharacterManager* character = nullptr;
};

}  // namespace hs::test
