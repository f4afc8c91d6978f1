/*
 * Plays a stage's route through the game's on-screen controls: it pushes the joystick with a touch
 * and taps, holds or drags with the pointer. BeforeFrame plays one queued pointer action, then
 * ticks the current step and moves on when the step reports that it is done. The longer steps are
 * small state machines sharing phase_ and phaseStart_, which BeginStep resets. Pointer work is
 * queued in pointerFrames_ and spread over frames, so steps wait on PointerBusy before they start
 * a new tap. The first failure ends the run and lets go of the stick and the pointer.
 */
#include "app/route_follower.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <glm/gtc/quaternion.hpp>

#include "app/frame_driver.h"
#include "app/scene_query.h"
#include "engine/anim/animator.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/render_components.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/level/map_manager.h"
#include "game/level/number_password.h"
#include "game/level/password_manager.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "game/screens/panel_keypad.h"

namespace hs::app {

using game::RouteAction;
using game::RouteStep;

namespace {

constexpr const char* kJump = "ControlerPlayer.EventJump";
constexpr const char* kSwim = "ControlerPlayer.EventDownUpDownSwim";
// The stick has a touch of its own, apart from the pointer used for taps, so the character can run
// and press a button at once.
constexpr int kStickTouch = 1;
constexpr float kDragStep = 40.0f;    // pixels per frame of a look drag
// One stroke covers 8 x 40 = 320 pixels.
constexpr int kDragFrames = 8;        // frames per look-drag stroke
constexpr float kAimDegrees = 25.0f;  // a keypad key this close to the view's middle is tapped
constexpr float kKeyPause = 0.25f;    // seconds between two key taps

// Height is left out, so a run to a place on a ledge counts as done right below it; climbing and
// swimming compare y themselves.
float Horizontal(glm::vec3 v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

std::string Where(glm::vec3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return text;
}

// An empty want accepts any argument. "true" and "1" are equal, as are "false" and "0", so a
// binding stored as "1" answers a search for "true"; other text must match exactly.
bool ArgumentIs(const std::string& text, const std::string& want) {
    if (want.empty()) return true;
    auto truthy = [](const std::string& t) { return t == "true" || t == "1"; };
    auto falsy = [](const std::string& t) { return t == "false" || t == "0"; };
    if (truthy(want)) return truthy(text);
    if (falsy(want)) return falsy(text);
    return text == want;
}

// The first visible control bound to method whose argument matches.
std::optional<UiControlLookup> FindBound(UiSystem& ui, const std::string& method,
                                         const std::string& argument) {
    // Asks for method#0, method#1 and so on until no control is found. The argument has to be
    // compared as well, because the two swim buttons share one method and differ only in it.
    for (size_t i = 0;; ++i) {
        UiControlLookup c = ui.FindControl(method + "#" + std::to_string(i));
        if (!c.control) return std::nullopt;
        const std::vector<UiBinding>* list = nullptr;
        if (auto* b = dynamic_cast<Button*>(c.control)) list = &b->onClick;
        if (auto* h = dynamic_cast<PointerHandlers*>(c.control)) list = &h->onPointerDown;
        if (!list) continue;
        for (const UiBinding& b : *list)
            if (b.method == method && ArgumentIs(b.argument, argument)) return c;
    }
}

// The player's own camera is preferred, with the camera service's main one as the fallback; null
// when neither exists.
Camera* GameCamera(Engine& engine) {
    if (auto* player = game::ControlerPlayer::instance.Get())
        if (Camera* c = player->cameraGame.Get()) return c;
    auto* cams = engine.GetService<CameraSystem>();
    return cams ? cams->Main() : nullptr;
}

// Signed horizontal angle in degrees from the camera's forward to a world point.
float YawError(const Camera& cam, glm::vec3 world) {
    // atan2 of the cross and dot products on the ground plane needs no unit vectors. Forward (0,
    // 0, 1) and an offset of (1, 0, 1) give atan2(-1, 1), which is -45 degrees.
    glm::vec3 f = cam.GetObject().Forward(), d = world - cam.GetObject().Position();
    return glm::degrees(std::atan2(f.x * d.z - f.z * d.x, f.x * d.x + f.z * d.z));
}

}  // namespace

// The route is kept in a handle that BeforeFrame asks again each frame, which is how it notices an
// unloaded map. A route that fails its own check starts out as Failed and is never steered.
RouteFollower::RouteFollower(Engine& engine, FrameDriver& driver, const game::StageRoute& route)
    : engine_(engine), driver_(driver), route_(const_cast<game::StageRoute*>(&route)) {
    BeginStep();
    if (std::string problem = route.Check(); !problem.empty()) {
        state_ = State::Failed;
        failure_ = "the route cannot be played: " + problem;
    }
}

// A follower dropped midway must not leave the stick pushed or a button held.
RouteFollower::~RouteFollower() {
    Release();
}

double RouteFollower::Now() const {
    return engine_.Time();
}

// The zero fallback shows up in failure messages when there is no character; BeforeFrame fails
// before any step could steer by it.
glm::vec3 RouteFollower::CharacterPosition() const {
    game::CharacterManager* cm = PlayerCharacter(engine_);
    return cm ? cm->GetObject().Position() : glm::vec3(0.0f);
}

// Clears what one step leaves behind for the next. The -1 in aimLastError_ means that no look
// stroke has been made yet; aimSign_ is not reset, so a drag direction found in an earlier step
// carries over.
void RouteFollower::BeginStep() {
    stepStart_ = phaseStart_ = Now();
    phase_ = 0;
    lastY_ = CharacterPosition().y;
    code_.clear();
    doorFrom_.reset();
    doorTo_.reset();
    aimLastError_ = -1.0f;
}

// Only the first failure is kept: later calls return at once, so a follow-up problem cannot hide
// the cause. Steps are counted from 0 in the message.
void RouteFollower::Fail(const std::string& why) {
    if (state_ != State::Running) return;
    state_ = State::Failed;
    std::string step = "route";
    if (const game::StageRoute* r = route_.Get(); r && step_ < r->steps.size())
        step = "step " + std::to_string(step_) + " (" + r->steps[step_].action + ")";
    failure_ = step + " at " + Where(CharacterPosition()) + ": " + why;
    Release();
}

void RouteFollower::Release() {
    driver_.SetTouch(kStickTouch, std::nullopt);
    // Queued actions are dropped first, so that no waiting press can follow the lift below.
    pointerFrames_.clear();
    // Lifted now, not in a queued frame: the follower is often dropped right after (a won
    // stage), and a pointer left down would swallow the next tap.
    if (pointerHeld_) {
        pointerHeld_ = false;
        Input& input = driver_.GetInput();
        input.SetPointer(false, input.PointerPosition());
    }
}

// --- the frame ---------------------------------------------------------------------------------

void RouteFollower::BeforeFrame() {
    // One action a frame, so the press and the release of a tap fall in different frames.
    if (!pointerFrames_.empty()) {
        auto input = std::move(pointerFrames_.front());
        pointerFrames_.pop_front();
        input();
    }
    if (state_ != State::Running) return;
    const game::StageRoute* route = route_.Get();
    if (!route) return Fail("the route's map was unloaded");
    // Looked up anew each frame. The tests here are what let the step methods use the character
    // without a null check.
    game::CharacterManager* cm = PlayerCharacter(engine_);
    if (!cm) return Fail("there is no player character");
    if (cm->isDie) return Fail("the character died");
    // A finished step hands over to the next one within the same frame, so running through a
    // chain of places never stops the stick.
    for (int chained = 0; chained < 8 && step_ < route->steps.size(); ++chained) {
        // At most 8 steps finish in one frame; the rest go on in the next.
        const RouteStep& s = route->steps[step_];
        // Tested before the tick, so a step that is out of time fails even if this frame would
        // have completed it. BeginStep restarts the clock for each step.
        if (Now() - stepStart_ > s.timeout)
            return Fail("not done after " + std::to_string(int(s.timeout)) + " s (place " +
                        Where(route->PlaceOf(s)) + ")");
        RouteAction action = RouteAction::Run;
        game::ParseRouteAction(s.action, action);
        if (!Tick(s, action)) return;
        // A step can report that it is done although a helper such as HoldStick failed inside it;
        // a failed run must not advance.
        if (state_ != State::Running) return;
        ++step_;
        BeginStep();
    }
    // Tested after the loop, so finishing the last step makes the run Done within the same frame.
    if (step_ >= route->steps.size()) {
        state_ = State::Done;
        Release();
    }
}

bool RouteFollower::Tick(const RouteStep& s, RouteAction action) {
    switch (action) {
        case RouteAction::Run:
            return TickRun(route_->PlaceOf(s), s.radius);
        case RouteAction::Jump:
            return TickJump(s);
        case RouteAction::Climb:
            return TickClimb(s);
        case RouteAction::SwimUp:
            return TickSwim(s, true);
        case RouteAction::SwimDown:
            return TickSwim(s, false);
        case RouteAction::Wait:
            return TickWait(s);
        case RouteAction::Keypad:
            return TickKeypad(s);
        case RouteAction::SafeDoor:
            return TickSafeDoor(s);
    }
    // An action without a case above counts as done.
    return true;
}

// With a radius of 0.5 the push is full from 2 units away, 0.75 at 1.5 and never below 0.5.
// Callers pass radius 0 for a steady full push: the quotient is then infinite and clamps to 1, and
// a distance of exactly 0 returns before the division.
bool RouteFollower::TickRun(glm::vec3 place, float radius) {
    glm::vec3 d = place - CharacterPosition();
    float distance = Horizontal(d);
    if (distance <= radius) return true;
    // Ease off close to the place so a small radius is not overshot at full speed.
    Steer(d, std::clamp(distance / (radius * 4.0f), 0.5f, 1.0f));
    return false;
}

// Phase 0 runs toward the place until the jump can be tapped, phase 1 waits for the feet to leave
// the ground, and phase 2 waits for a landing within the radius.
bool RouteFollower::TickJump(const RouteStep& s) {
    auto* player = game::ControlerPlayer::instance.Get();
    glm::vec3 place = route_->PlaceOf(s);
    bool grounded = player && player->groundedPlayer;
    bool arrived = Horizontal(place - CharacterPosition()) <= s.radius;
    if (phase_ == 0) {  // take off once standing on something
        TickRun(place, 0.0f);
        if (grounded && !PointerBusy()) {
            if (!TapControl(kJump)) Fail("no jump button is visible");
            phase_ = 1;
            phaseStart_ = Now();
        }
        return false;
    }
    // Right after the tap the character is still grounded, which would pass for a landing if the
    // place is already within the radius. The 0.3 s limit moves on when no airborne frame was
    // seen.
    if (phase_ == 1 && (!grounded || Now() - phaseStart_ > 0.3)) phase_ = 2;  // left the ground
    if (phase_ == 2 && grounded && arrived) return true;
    // Over the place the stick is let go, so the character comes down there instead of running
    // past. Landing short is no failure: the run goes on until the place or the timeout is
    // reached.
    if (!arrived)
        TickRun(place, 0.0f);
    else
        HoldStick(glm::vec2(0.0f));
    return false;
}

bool RouteFollower::TickClimb(const RouteStep& s) {
    game::CharacterManager* cm = PlayerCharacter(engine_);
    glm::vec3 place = route_->PlaceOf(s), pos = CharacterPosition();
    switch (phase_) {
        case 0:  // onto the ladder
            if (cm->isLadderClimbing) {
                phase_ = 1;
                phaseStart_ = Now();
                // The height at which the ladder was caught; both tests in the next phase measure
                // from it.
                lastY_ = pos.y;
                return false;
            }
            TickRun(place, 0.0f);
            return false;
        case 1:  // up: on a ladder the stick's forward climbs
            HoldStick({0.0f, 1.0f});
            // The climb is over near the place's height, or once the character has left the ladder
            // clearly above where it was caught. Caught at 1.0 with the place at 4.0, that means
            // from 3.95 up, or above 1.3 when off the ladder.
            if (pos.y >= place.y - 0.05f || (!cm->isLadderClimbing && pos.y > lastY_ + 0.3f)) {
                phase_ = 2;
                return false;
            }
            // Standing at the foot, the stick only pushes into the ladder: hop onto it.
            if (Now() - phaseStart_ > 0.5 && pos.y < lastY_ + 0.05f && !PointerBusy()) {
                TapControl(kJump);
                // Restarting the clock leaves half a second for a hop to take hold before the next
                // one is tried.
                phaseStart_ = Now();
            }
            return false;
        default:  // off the top, toward the place
            return TickRun(place, s.radius);
    }
}

bool RouteFollower::TickSwim(const RouteStep& s, bool up) {
    glm::vec3 place = route_->PlaceOf(s), pos = CharacterPosition();
    // Only height decides the end of a swim. For a place at y = 2.0, swimming up is done from 1.9
    // and swimming down from 2.1.
    bool reached = up ? pos.y >= place.y - 0.1f : pos.y <= place.y + 0.1f;
    if (phase_ == 1 && reached) {
        // The held button has to be let go before the step ends, or the next step would start with
        // the pointer still down.
        ReleasePointer();
        return true;
    }
    if (Horizontal(place - pos) > s.radius)
        TickRun(place, 0.0f);
    else
        HoldStick(glm::vec2(0.0f));
    if (phase_ == 0 && !PointerBusy()) {
        // Already at the right height with no button held, so there is nothing to release.
        if (reached) return true;
        // The swim buttons show only in water; until then keep heading for the place.
        if (HoldControl(kSwim, up ? "true" : "false")) phase_ = 1;
    }
    return false;
}

bool RouteFollower::TickWait(const RouteStep& s) {
    HoldStick(glm::vec2(0.0f));
    // The seconds are a minimum: a watched object is looked at only after they have passed.
    if (Now() - stepStart_ < s.seconds) return false;
    const Object* watched = s.watch.Get();
    // An empty raw handle means the step names no object and waits for time alone. A handle that
    // is set but resolves to nothing means the object has gone, which is a failure.
    if (!s.watch.Raw()) return true;
    if (!watched) {
        Fail("the watched object is gone");
        return false;
    }
    // This distance includes height, unlike the running steps. With a limit of 2, an object 1.5
    // away ends a wait for arrival but keeps a wait for departure going.
    float distance = glm::length(watched->Position() - route_->PlaceOf(s));
    return s.arrive ? distance <= s.distance : distance > s.distance;
}

// Phase 0 reads the code, phase 1 taps one key at a time from the front of code_, and phase 2
// checks the door. A key leaves code_ only when its tap is queued, so a key that still needs
// aiming is tried again next frame.
bool RouteFollower::TickKeypad(const RouteStep& s) {
    HoldStick(glm::vec2(0.0f));
    Object* keypad = s.keypad.Get();
    auto* door = keypad ? keypad->GetComponentInChildren<game::PasswordManager>() : nullptr;
    if (!door) {
        Fail("the keypad object has no PasswordManager");
        return false;
    }
    if (phase_ == 0) {  // read the code the map shows elsewhere
        const TextMesh* hidden = door->txtPasswordHide.Get();
        std::string digits;
        // Other characters are skipped, so "12-34" reads as 1234. The cast is needed because
        // isdigit is undefined for negative char values.
        if (hidden)
            for (char c : hidden->text)
                if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        if (digits.size() != 4) {
            Fail("the keypad's hidden text '" + (hidden ? hidden->text : std::string()) +
                 "' holds no 4-digit code");
            return false;
        }
        codeShown_ = digits;
        code_ = "C" + digits + "K";  // clear, the four digits, confirm
        phase_ = 1;
    }
    if (phase_ == 2) {  // the confirm key was tapped: the door must open
        // Gives the confirm tap and the door half a second to take effect before the result is
        // judged.
        if (Now() - phaseStart_ < 0.5) return false;
        // A right code opens the door and keeps the typed digits; a wrong one clears them.
        Animator* anim = door->aniDoor.Get();
        if ((anim && anim->GetBool("OpenDoor")) || door->passwordInputPlayer == codeShown_)
            return true;
        Fail("the code " + codeShown_ + " did not open the keypad door");
        return false;
    }
    // The previous tap must have played out and the pause must have passed, so that two keys do
    // not run together.
    if (PointerBusy() || Now() - phaseStart_ < kKeyPause) return false;
    if (code_.empty()) {
        phase_ = 2;
        phaseStart_ = Now();
        return false;
    }
    char key = code_.front();
    // At the door the HUD shows the keys on the screen, over the keypad in the world: tap those.
    for (auto* pad : engine_.FindAll<game::PanelKeypad>()) {
        // The first shown panel takes the key and ends this tick; the keys in the world are used
        // only when no panel is shown.
        if (!pad->Shown()) continue;
        std::string name = key == 'C' ? "C" : key == 'K' ? "OK" : std::string(1, key);
        // The digit 7 looks for "Key7" and confirm for "KeyOK".
        Object* button = pad->pad ? pad->pad->Find("Key" + name) : nullptr;
        auto* rect = button ? button->GetComponent<RectTransform>() : nullptr;
        if (!rect) {
            Fail("the on-screen keypad has no key '" + name + "'");
            return false;
        }
        TapScreen(rect->ScreenCenter());
        code_.erase(0, 1);
        phaseStart_ = Now();
        return false;
    }
    game::NumberPassword* target = nullptr;
    for (auto* k : keypad->GetComponentsInChildren<game::NumberPassword>()) {
        // A digit must not match a clear or confirm key, whatever text that key carries in number.
        bool match = key == 'C' ? k->isClear
                     : key == 'K'
                         ? k->isCheck
                         : (!k->isClear && !k->isCheck && k->number == std::string(1, key));
        if (match) target = k;
    }
    if (!target) {
        if (key == 'C') {  // a keypad without a clear key starts empty anyway
            code_.erase(0, 1);
            return false;
        }
        Fail(std::string("the keypad has no key for '") + key + "'");
        return false;
    }
    glm::vec3 world = target->GetObject().Position();
    // Turning the view can take many frames, with this key tried again each time. Success also
    // means that the camera and the camera service exist, which the lines below rely on.
    if (!Aim(world)) return false;
    Camera* cam = GameCamera(engine_);
    auto* cams = engine_.GetService<CameraSystem>();
    glm::vec3 screen = cam->WorldToScreenPoint(world, cams->screen);
    TapScreen({screen.x, screen.y});
    code_.erase(0, 1);
    phaseStart_ = Now();
    return false;
}

bool RouteFollower::TickSafeDoor(const RouteStep& s) {
    // The two points are worked out once per step. Worked out anew each frame, they would swap as
    // soon as the character came nearer to the far side, and send it back.
    if (!doorFrom_) {
        game::GameManager* gm = game::GameManager::instance.Get();
        game::MapManager* map = gm ? gm->mapNow.Get() : nullptr;
        if (!map || s.group < 0 || size_t(s.group) >= map->randomDoors.size()) {
            Fail("the current map has no random-door group " + std::to_string(s.group));
            return false;
        }
        const Object* mark = map->randomDoors[size_t(s.group)].invRandom.Get();
        if (!mark) {
            Fail("random-door group " + std::to_string(s.group) + " has no invRandom");
            return false;
        }
        glm::vec3 at = mark->Position(), normal = mark->Forward();
        normal.y = 0.0f;
        // A mark facing straight up or down gives no direction on the ground, so the line from the
        // character to the mark is used, and +Z if that has no length either.
        if (glm::length(normal) < 1e-3f) normal = at - CharacterPosition();
        normal.y = 0.0f;
        normal = glm::length(normal) > 1e-3f ? glm::normalize(normal) : glm::vec3(0, 0, 1);
        // For a mark at (0, 0, 10) facing +Z and a distance of 2, the points are z = 8 and z = 12.
        // A character at z = 0 starts from 8; one at z = 20 gets them swapped and starts from 12.
        glm::vec3 a = at - normal * s.distance, b = at + normal * s.distance;
        glm::vec3 pos = CharacterPosition();
        if (Horizontal(b - pos) < Horizontal(a - pos)) std::swap(a, b);
        doorFrom_ = a;
        doorTo_ = b;
    }
    if (phase_ == 0) {
        // Lining up at the near point first makes the second run cross the doorway along the
        // mark's normal instead of at a slant.
        if (TickRun(*doorFrom_, s.radius)) phase_ = 1;
        return false;
    }
    return TickRun(*doorTo_, s.radius);
}

// --- input ---------------------------------------------------------------------------------------

void RouteFollower::Steer(glm::vec3 toward, float magnitude) {
    Camera* cam = GameCamera(engine_);
    float yaw = glm::radians(cam ? cam->GetObject().Yaw() : 0.0f);
    glm::vec2 d(toward.x, toward.z);
    // A direction with almost no length on the ground cannot be normalized, so the stick is let
    // go.
    if (glm::length(d) < 1e-4f) return HoldStick(glm::vec2(0.0f));
    d = glm::normalize(d);
    // The controller turns the stick by the camera's yaw; undo that turn.
    glm::vec2 stick(d.x * std::cos(yaw) - d.y * std::sin(yaw),
                    d.x * std::sin(yaw) + d.y * std::cos(yaw));
    // With the camera at a yaw of 90 degrees, a place toward +X gives the stick (0, 1), a push
    // straight forward.
    HoldStick(stick * magnitude);
}

void RouteFollower::HoldStick(glm::vec2 axes) {
    // Zero axes lift the finger and need no joystick, so standing still does not fail while the
    // stick is hidden.
    if (axes == glm::vec2(0.0f)) return driver_.SetTouch(kStickTouch, std::nullopt);
    Joystick* stick = nullptr;
    if (auto* player = game::ControlerPlayer::instance.Get()) stick = player->joystick.Get();
    auto* area = stick ? stick->GetComponent<RectTransform>() : nullptr;
    if (!area || !stick->IsActiveAndEnabled()) return Fail("no on-screen joystick is visible");
    UiRect r = area->ScreenRect();
    // A thumb lands on the stick, then slides: a full push lies on the stick's very edge, where
    // rounding at some screen sizes puts a first touch just outside it.
    if (!driver_.Touch(kStickTouch)) return driver_.SetTouch(kStickTouch, r.Center());
    // axes.y is negated because screen y grows downward. On a 200 x 200 stick centred at (150,
    // 500), axes (0, 1) put the touch at (150, 400).
    driver_.SetTouch(kStickTouch,
                     r.Center() + glm::vec2(axes.x, -axes.y) * glm::vec2(r.width, r.height) * 0.5f);
}

// True means the tap is queued, not yet pressed. False queues nothing and leaves it to the caller
// to decide: a jump step fails, while a climb just tries again later.
bool RouteFollower::TapControl(const std::string& method, const std::string& argument) {
    auto* ui = engine_.GetService<UiSystem>();
    auto c = ui ? FindBound(*ui, method, argument) : std::nullopt;
    if (!c) return false;
    TapScreen(c->screenCenter);
    return true;
}

// Queues a press without a release. pointerHeld_ remembers that the lift is still owed, which
// ReleasePointer or Release then pays.
bool RouteFollower::HoldControl(const std::string& method, const std::string& argument) {
    auto* ui = engine_.GetService<UiSystem>();
    auto c = ui ? FindBound(*ui, method, argument) : std::nullopt;
    if (!c) return false;
    Input& input = driver_.GetInput();
    glm::vec2 p = c->screenCenter;
    pointerFrames_.push_back([&input, p] { input.SetPointer(true, p); });
    pointerHeld_ = true;
    return true;
}

// Queues the lift for a later frame, unlike Release, which lifts at once. Does nothing when no
// control is held.
void RouteFollower::ReleasePointer() {
    if (!pointerHeld_) return;
    pointerHeld_ = false;
    Input& input = driver_.GetInput();
    glm::vec2 p = input.PointerPosition();
    pointerFrames_.push_back([&input, p] { input.SetPointer(false, p); });
}

void RouteFollower::TapScreen(glm::vec2 screen) {
    Input& input = driver_.GetInput();
    pointerFrames_.push_back([&input, screen] { input.SetPointer(true, screen); });
    pointerFrames_.push_back([&input, screen] { input.SetPointer(false, screen); });
}

// Returns true once the point can be tapped. Otherwise it queues one look stroke and returns
// false, and the angle is measured again only when that stroke has played out.
bool RouteFollower::Aim(glm::vec3 world) {
    Camera* cam = GameCamera(engine_);
    auto* cams = engine_.GetService<CameraSystem>();
    if (!cam || !cams) {
        Fail("there is no game camera");
        return false;
    }
    if (PointerBusy()) return false;  // a look stroke is still being drawn
    glm::vec2 size(float(cams->screen.width), float(cams->screen.height));
    glm::vec3 sp = cam->WorldToScreenPoint(world, cams->screen);
    float error = std::abs(YawError(*cam, world));
    // The point must lie in front of the camera and clear of the screen's borders: on 1280 x 720,
    // x between 192 and 1088 and y between 72 and 648.
    bool inside = sp.z > 0 && sp.x > size.x * 0.15f && sp.x < size.x * 0.85f &&
                  sp.y > size.y * 0.1f && sp.y < size.y * 0.9f;
    if (inside && error < kAimDegrees) return true;
    // Which way a drag turns the view is the look camera's business: keep a direction while it
    // helps, turn back when it does not.
    if (aimLastError_ >= 0.0f && error >= aimLastError_ - 0.5f) aimSign_ = -aimSign_;
    // Kept for the next stroke to compare with: after 60 degrees, an error of 59.8 is too small a
    // gain and flips the direction, while 40 keeps it.
    aimLastError_ = error;
    Input& input = driver_.GetInput();
    glm::vec2 start(size.x * 0.7f, size.y * 0.4f);
    pointerFrames_.push_back([&input, start] { input.SetPointer(true, start); });
    // Each move is measured from the start point, so the drag advances evenly; with its press and
    // release a stroke takes ten frames.
    for (int i = 1; i <= kDragFrames; ++i) {
        glm::vec2 p = start + glm::vec2(aimSign_ * kDragStep * float(i), 0.0f);
        pointerFrames_.push_back([&input, p] { input.MovePointer(p); });
    }
    glm::vec2 end = start + glm::vec2(aimSign_ * kDragStep * kDragFrames, 0.0f);
    pointerFrames_.push_back([&input, end] { input.SetPointer(false, end); });
    return false;
}

}  // namespace hs::app
