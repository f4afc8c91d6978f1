#pragma once
// A small UI scene for tests: an engine with the UI system, one canvas, and helpers that add
// rectangles, images and buttons and drive the pointer frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_setup.h"
#include "engine/ui/ui_system.h"

namespace hs::test {

/// Records handler calls by name: "Hit", "Say:<text>", "Value:<number>".
class UiCounter : public Component {
    HS_COMPONENT(UiCounter)
public:
    std::vector<std::string> log;
    void Handlers(HandlerTable& t) override {
        t.Add("Hit", [this] { log.push_back("Hit"); });
        t.Add("Say", [this](const std::string& s) { log.push_back("Say:" + s); });
        t.Add("Value", std::function<void(float)>(
                           [this](float v) { log.push_back("Value:" + std::to_string(v)); }));
    }
};

/// Placement of a test rectangle.
struct RectDesc {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f};
};

/// The scene itself, usable inside a table test for a fresh copy per case.
struct UiScene {
    Engine engine;
    UiSystem& ui = InstallUi(engine);
    Object* canvasObject = engine.CreateObject("Canvas");
    Canvas* canvas = canvasObject->AddComponent<Canvas>();
    Object* handlerObject = engine.CreateObject("Handlers");
    UiCounter* counter = handlerObject->AddComponent<UiCounter>();

    /// A rectangle under parent (the canvas when null).
    Object* Rect(const std::string& name, RectDesc d = {}, Object* parent = nullptr) {
        Object* o = engine.CreateObject(name, parent ? parent : canvasObject);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = d.anchorMin, rt->anchorMax = d.anchorMax, rt->pivot = d.pivot;
        rt->anchoredPosition = d.position, rt->sizeDelta = d.size;
        return o;
    }
    /// A rectangle with an image.
    Object* Picture(const std::string& name, RectDesc d = {}, Object* parent = nullptr,
                    std::string sprite = "") {
        Object* o = Rect(name, d, parent);
        o->AddComponent<Image>()->sprite = std::move(sprite);
        return o;
    }
    /// A button whose click calls UiCounter.<handler> with an optional argument.
    Button* MakeButton(const std::string& name, RectDesc d = {}, Object* parent = nullptr,
                       const std::string& handler = "Hit", const std::string& argument = "") {
        Object* o = Picture(name, d, parent);
        auto* b = o->AddComponent<Button>();
        b->onClick.push_back({.target = Ref<Object>(handlerObject),
                              .method = "UiCounter." + handler,
                              .argument = argument});
        return b;
    }
    virtual ~UiScene() = default;

    /// The screen centre of an object's rectangle.
    glm::vec2 At(Object* o) { return o->GetComponent<RectTransform>()->ScreenCenter(); }
    /// One frame of pointer input: the state is processed, then the engine runs a frame.
    void Step(glm::vec2 position, bool down, int id = 0) {
        ui.ProcessInput({.id = id, .position = position, .down = down});
        engine.Frame(1.0f / 60.0f);
    }
};

/// The scene as a GoogleTest fixture.
struct UiFixture : ::testing::Test, UiScene {};

}  // namespace hs::test
