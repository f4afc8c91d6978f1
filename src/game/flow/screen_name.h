#pragma once
// What the player is looking at, in one word, for per-screen figures such as frame times.
#include <string>

namespace hs::game {

/// "Wipe" while the screen wipe shows, "PanelSetting" under the settings popup, else the current
/// panel's object name; "Loading" before the game's panels exist.
std::string CurrentScreenName();

}  // namespace hs::game
