// Second fingers through the frame driver: a held finger presses and releases a button like the
// pointer, and a tap that starts and ends between two frames (a quick thumb on the jump button
// while the other holds the stick) still lands once.
#include <gtest/gtest.h>

#include "app/frame_driver.h"
#include "support/ui_fixture.h"

namespace hs {
namespace {

struct TouchCase {
    const char* name;
    // Per frame: the finger events that arrive before it (true: down at the button, false: up).
    std::vector<std::vector<bool>> frames;
    int clicks;
};

TEST(FrameDriverTouches, SecondFingerTapsLandOnce) {
    const TouchCase cases[] = {
        {"held over two frames", {{true}, {false}, {}}, 1},
        {"down and up between two frames", {{true, false}, {}, {}}, 1},
        {"down, up and down again before a frame", {{true, false, true}, {}, {false}, {}}, 1},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::UiScene scene;
        Button* button = scene.MakeButton("B", {.size = {200, 100}});
        app::FrameDriver driver(scene.engine);
        driver.SetScreen({1920, 1080});
        for (const auto& events : c.frames) {
            for (bool down : events)
                driver.SetTouch(
                    1, down ? std::optional(scene.At(&button->GetObject())) : std::nullopt);
            driver.Frame(1.0f / 60.0f);
        }
        EXPECT_EQ(int(scene.counter->log.size()), c.clicks);
        EXPECT_EQ(driver.Touch(1), std::nullopt);
    }
}

}  // namespace
}  // namespace hs
