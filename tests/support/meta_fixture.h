#pragma once
// A small game scene for the home screen's features (wheel, shop, level selection, settings):
// the game manager with content of the test's choosing, the panel switcher with a home and a
// game-play panel, the sound player with its interface source, a canvas and a hand-set clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/content/template.h"
#include "engine/core/local_clock.h"
#include "engine/render/render_components.h"
#include "engine/ui/canvas.h"
#include "game/flow/data_game.h"
#include "support/game_fixture.h"

namespace hs::game {
class AudioManager;
class GameManager;
class UiManager;
}  // namespace hs::game

namespace hs::test {

class FakeAdSdk;

/// The meta screens' scene; the content is set before Build.
class MetaFixture : public GameFixture {
protected:
    MetaFixture();
    ~MetaFixture() override;

    /// Creates the managers with this content (the game manager never runs its start-up).
    void Build(std::shared_ptr<game::DataGame> content);
    /// A component created on a new object under parent (the canvas when null), its fields set
    /// by init before it wakes.
    template <class T>
    T* Make(const std::string& name, const std::function<void(T&)>& init,
            Object* parent = nullptr) {
        Object* o = engine->CreateObject(name, parent ? parent : canvas);
        o->SetActive(false);
        T* c = o->AddComponent<T>();
        if (init) init(*c);
        o->SetActive(true);
        return c;
    }
    /// A rectangle under parent.
    Object* Rect(const std::string& name, Object* parent, glm::vec2 size = {100, 100},
                 glm::vec2 at = {0, 0});
    /// A named picture asset.
    static AssetRef<Sprite> Picture(const std::string& name);
    /// A template from a JSON node.
    static std::shared_ptr<Template> Tmpl(const std::string& name, nlohmann::json root);
    /// Puts the ads service in the scene, on a scripted ad SDK.
    void EnableAds();
    /// Answers the next rewarded video: rewarded (true) or not ready (false).
    void NextVideo(bool rewarded) { nextVideo = rewarded; }
    /// Plays a button that asks for a rewarded video, answering it as NextVideo said.
    void WithVideo(const std::function<void()>& press);
    /// How often a clip was played.
    int Played(const std::string& clip) const;
    /// The hand-set wall clock.
    ManualLocalClock& Clock() { return *clock; }

    Object* canvas = nullptr;
    Object* home = nullptr;
    Object* gamePlay = nullptr;
    game::GameManager* gm = nullptr;
    game::UiManager* ui = nullptr;
    game::AudioManager* audio = nullptr;
    ManualLocalClock* clock = nullptr;
    FakeAdSdk* ads = nullptr;
    bool nextVideo = true;
};

}  // namespace hs::test
