#pragma once
// Who calls the frame function: a loop on the desktop, the page's animation-frame callback in the
// browser. The frame function is the same on both.
#include <functional>

namespace hs {

/// True where the platform paces the frames itself (the browser's animation frames), so the
/// game must not sleep between them.
bool PlatformPacesFrames();

/// Calls `frame` once per frame until it returns false. In the browser this call does not return:
/// the page calls `frame` on each animation frame, and the caller's locals stay alive for it.
void RunFrames(std::function<bool()> frame);

}  // namespace hs
