/*
 * Turns fed device state into per-frame answers. The Set* calls write held state and one-frame
 * edges, the queries read them, and BeginFrame wipes the edges, so it has to run before a frame's
 * events are fed; run after them, it would erase presses nobody has read yet. Names resolve in
 * layers: a button name is tried as a virtual button and then as a pad button, an axis name as an
 * override and then from the devices. The gate acts in the queries, so held state stays current
 * underneath it.
 */
#include "engine/input/input.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"

namespace hs {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a signed char gives for bytes above 127.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

struct NamedPadButton {
    const char* name;
    PadButton button;
};

// Several names may share a button. Lookups lower-case the caller's text but not this table, so
// entries must be lower case.
constexpr NamedPadButton kPadNames[] = {
    {"south", PadButton::South},
    {"a", PadButton::South},
    {"east", PadButton::East},
    {"b", PadButton::East},
    {"west", PadButton::West},
    {"x", PadButton::West},
    {"north", PadButton::North},
    {"y", PadButton::North},
    {"back", PadButton::Back},
    {"guide", PadButton::Guide},
    {"start", PadButton::Start},
    {"leftstick", PadButton::LeftStick},
    {"rightstick", PadButton::RightStick},
    {"leftshoulder", PadButton::LeftShoulder},
    {"rightshoulder", PadButton::RightShoulder},
    {"dpup", PadButton::DpadUp},
    {"dpdown", PadButton::DpadDown},
    {"dpleft", PadButton::DpadLeft},
    {"dpright", PadButton::DpadRight},
};

// Virtual buttons: a key and a pad button that mean the same action.
struct VirtualButton {
    const char* name;
    SDL_Scancode key;
    PadButton pad;
};

// Searched before the pad names, so an entry here hides a pad button of the same name. These names
// must be lower case too.
constexpr VirtualButton kVirtualButtons[] = {
    {"jump", SDL_SCANCODE_SPACE, PadButton::South},
    {"submit", SDL_SCANCODE_RETURN, PadButton::South},
    {"cancel", SDL_SCANCODE_ESCAPE, PadButton::East},
};

constexpr const char* kAxisNames[] = {"Horizontal", "Vertical", "LookX", "LookY"};

bool IsAxisName(std::string_view name) {
    // The string_view operand makes this compare text, not pointers. Case counts here, unlike for
    // keys and buttons.
    return std::find(std::begin(kAxisNames), std::end(kAxisNames), name) != std::end(kAxisNames);
}

}  // namespace

// Compares against the old held value, so held is assigned last. Edges are only raised here, which
// lets a tap shorter than a frame survive until BeginFrame.
void Input::Edge::Set(bool pressed) {
    if (pressed && !held) down = true;
    if (!pressed && held) up = true;
    held = pressed;
}

void Input::BeginFrame() {
    auto clear = [](Edge& e) { e.down = e.up = false; };
    // Cleared every time because SetPointer does not raise edgesSet_.
    clear(pointer_);
    // Most frames set no key or button: the 500-odd edges need no clearing then.
    if (edgesSet_) {
        for (Edge& e : keys_) clear(e);
        for (Edge& e : pad_) clear(e);
        edgesSet_ = false;
    }
    pointerPosAtFrameStart_ = pointerPos_;
    wheel_ = 0.0f;
}

std::optional<int> Input::ScancodeFromName(std::string_view name) {
    static const std::unordered_map<std::string, std::string> aliases = {
        {"enter", "Return"}, {"esc", "Escape"}, {"ctrl", "Left Ctrl"}, {"shift", "Left Shift"},
        {"alt", "Left Alt"}, {"del", "Delete"}, {"pgup", "PageUp"},    {"pgdown", "PageDown"},
    };
    std::string key = Lower(name);
    // The aliases give SDL's own key names. Their capitals do no harm, since SDL ignores case in
    // this lookup.
    if (auto it = aliases.find(key); it != aliases.end()) key = it->second;
    // A pure table lookup in SDL: works before (and without) SDL_Init.
    SDL_Scancode sc = SDL_GetScancodeFromName(key.c_str());
    if (sc == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return int(sc);
}

// The range test also serves the name overloads: an unknown name arrives as -1 and reads false.
bool Input::KeyDownUngated(int sc) const {
    return sc >= 0 && sc < kKeyCount && keys_[size_t(sc)].down;
}
bool Input::KeyDown(int sc) const {
    return !gated_ && KeyDownUngated(sc);
}
bool Input::KeyUp(int sc) const {
    return !gated_ && sc >= 0 && sc < kKeyCount && keys_[size_t(sc)].up;
}
bool Input::KeyHeld(int sc) const {
    return !gated_ && sc >= 0 && sc < kKeyCount && keys_[size_t(sc)].held;
}

namespace {
int NamedKeyOrLog(std::string_view name) {
    auto sc = Input::ScancodeFromName(name);
    if (!sc)
        LogOnce(LogLevel::Warn,
                "input: unknown key name '" + std::string(name) + "' reads as not pressed");
    return sc.value_or(-1);
}
}  // namespace

bool Input::KeyDown(std::string_view name) const {
    return KeyDown(NamedKeyOrLog(name));
}
bool Input::KeyUp(std::string_view name) const {
    return KeyUp(NamedKeyOrLog(name));
}
bool Input::KeyHeld(std::string_view name) const {
    return KeyHeld(NamedKeyOrLog(name));
}

// Two keys for one direction count once and opposite directions cancel: A with Left gives -1, A
// with D gives 0.
float Input::KeyAxis(int neg1, int neg2, int pos1, int pos2) const {
    float v = 0.0f;
    if (KeyHeld(pos1) || KeyHeld(pos2)) v += 1.0f;
    if (KeyHeld(neg1) || KeyHeld(neg2)) v -= 1.0f;
    return v;
}

// Rescaling makes the output start from 0 at the edge of the dead zone instead of jumping. With a
// dead zone of 0.2, (0.6, 0) gives (0.6 - 0.2) / 0.8 = 0.5, so (0.5, 0). A corner reading of (1,
// 1) has length 1.41 and is capped to length 1, about (0.71, 0.71). The early return also keeps a
// centred stick from dividing by zero.
glm::vec2 ApplyDeadzone(glm::vec2 stick, float deadzone) {
    float mag = glm::length(stick);
    if (mag <= deadzone) return glm::vec2(0.0f);
    float scaled = std::min(1.0f, (mag - deadzone) / (1.0f - deadzone));
    return stick / mag * scaled;
}

// Takes both axes even when the caller wants one, because the dead zone is radial: x at 0.15 alone
// reads 0, but with y at 0.9 it still comes through as about 0.15.
glm::vec2 Input::Stick(PadAxis x, PadAxis y) const {
    if (!padConnected_) return glm::vec2(0.0f);
    // Hardware reports y down; our axes are up positive.
    return ApplyDeadzone({padAxes_[size_t(x)], -padAxes_[size_t(y)]});
}

float Input::GetAxis(std::string_view name) const {
    if (gated_) return 0.0f;
    // An override replaces keys and stick rather than adding to them. It sits below the gate test,
    // so a gated override reads 0 as well.
    if (auto it = overrides_.find(std::string(name)); it != overrides_.end()) return it->second;
    // The stronger source wins, and a tie goes to the first argument, the keys: A held with the
    // stick at 0.5 gives -1.
    auto larger = [](float a, float b) { return std::abs(a) >= std::abs(b) ? a : b; };
    if (name == "Horizontal")
        return larger(
            KeyAxis(SDL_SCANCODE_A, SDL_SCANCODE_LEFT, SDL_SCANCODE_D, SDL_SCANCODE_RIGHT),
            Stick(PadAxis::LeftX, PadAxis::LeftY).x);
    if (name == "Vertical")
        return larger(KeyAxis(SDL_SCANCODE_S, SDL_SCANCODE_DOWN, SDL_SCANCODE_W, SDL_SCANCODE_UP),
                      Stick(PadAxis::LeftX, PadAxis::LeftY).y);
    if (name == "LookX") return Stick(PadAxis::RightX, PadAxis::RightY).x;
    if (name == "LookY") return Stick(PadAxis::RightX, PadAxis::RightY).y;
    LogOnce(LogLevel::Warn, "input: unknown axis '" + std::string(name) + "' reads 0");
    return 0.0f;
}

std::optional<PadButton> Input::PadButtonFromName(std::string_view name) {
    std::string key = Lower(name);
    for (const NamedPadButton& n : kPadNames)
        if (key == n.name) return n.button;
    return std::nullopt;
}

namespace {
template <class Test>
bool VirtualOr(std::string_view name, Test test) {
    std::string key = Lower(name);
    for (const VirtualButton& v : kVirtualButtons)
        if (key == v.name) return test(int(v.key), v.pad);
    // A plain pad name has no key, so the test gets -1, which the key queries reject, leaving the
    // pad button to decide.
    if (auto pad = Input::PadButtonFromName(key)) return test(-1, *pad);
    LogOnce(LogLevel::Warn,
            "input: unknown button '" + std::string(name) + "' reads as not pressed");
    return false;
}
}  // namespace

bool Input::ButtonDown(std::string_view name) const {
    return VirtualOr(name, [&](int k, PadButton p) { return KeyDown(k) || PadButtonDown(p); });
}
// Key and pad are tested separately: releasing space while south stays pressed makes
// ButtonUp("jump") and ButtonHeld("jump") both true.
bool Input::ButtonUp(std::string_view name) const {
    return VirtualOr(name, [&](int k, PadButton p) { return KeyUp(k) || PadButtonUp(p); });
}
bool Input::ButtonHeld(std::string_view name) const {
    return VirtualOr(name, [&](int k, PadButton p) { return KeyHeld(k) || PadButtonHeld(p); });
}

void Input::Rumble(float low, float high, int ms) {
    if (!padConnected_ || !rumble_ || ms <= 0) return;
    rumble_(std::clamp(low, 0.0f, 1.0f), std::clamp(high, 0.0f, 1.0f), ms);
}

void Input::SetPointer(bool down, glm::vec2 position) {
    pointerPos_ = position;
    pointer_.Set(down);
}

void Input::SetKey(int scancode, bool down) {
    if (scancode < 0 || scancode >= kKeyCount) return;
    keys_[size_t(scancode)].Set(down);
    // Must accompany each write to keys_ or pad_: without it BeginFrame skips the clearing and the
    // edge would last into later frames.
    edgesSet_ = true;
}

bool Input::SetKey(std::string_view name, bool down) {
    auto sc = ScancodeFromName(name);
    if (!sc) return false;
    SetKey(*sc, down);
    return true;
}

void Input::SetPadConnected(bool connected) {
    if (!connected) {
        // Releasing through Set gives held buttons an Up edge this frame. The button queries do
        // not look at padConnected_, so a button left held would go on reading as pressed.
        for (Edge& e : pad_) e.Set(false);
        padAxes_.fill(0.0f);
        edgesSet_ = true;
    }
    padConnected_ = connected;
}

void Input::SetPadButton(PadButton button, bool down) {
    // The test keeps Count, which is one past the last slot, from indexing the array.
    if (button < PadButton::Count) pad_[size_t(button)].Set(down), edgesSet_ = true;
}

void Input::SetPadAxis(PadAxis axis, float value) {
    if (axis < PadAxis::Count) padAxes_[size_t(axis)] = std::clamp(value, -1.0f, 1.0f);
}

void Input::SetAxisOverride(std::string_view name, std::optional<float> value) {
    if (!IsAxisName(name)) {
        LogOnce(LogLevel::Warn,
                "input: override of unknown axis '" + std::string(name) + "' is ignored");
        return;
    }
    if (value)
        overrides_[std::string(name)] = std::clamp(*value, -1.0f, 1.0f);
    else
        overrides_.erase(std::string(name));
}

}  // namespace hs
