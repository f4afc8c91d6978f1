#include "engine/platform/frame_loop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace hs {

#ifdef __EMSCRIPTEN__

bool PlatformPacesFrames() {
    return true;
}

void RunFrames(std::function<bool()> frame) {
    // Owned by the page's loop for the rest of the run.
    auto* owned = new std::function<bool()>(std::move(frame));
    // 0 fps: the browser's animation frames; true: unwind the caller's stack without returning.
    emscripten_set_main_loop_arg(
        [](void* arg) {
            if (!(*static_cast<std::function<bool()>*>(arg))()) emscripten_cancel_main_loop();
        },
        owned, 0, true);
}

#else

bool PlatformPacesFrames() {
    return false;
}

void RunFrames(std::function<bool()> frame) {
    while (frame()) {
    }
}

#endif

}  // namespace hs
