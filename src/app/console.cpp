/*
 * Runs text commands against a running game and answers each with one line of JSON. Submit queues
 * a line and Pump runs queued lines in order through Run, which picks the Cmd method. Commands
 * that need no frames answer at once; the others build a Pending with inputs, an end condition and
 * an answer function, and hold back later lines until it is done. The host must call BeforeFrame,
 * which feeds one input per frame, and then AfterFrame, which counts the frame, answers and pumps
 * on. Finished answers collect until TakeAnswers fetches them.
 */
#include "app/console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/frame_driver.h"
#include "app/scene_query.h"
#include "engine/content/json_fields.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/platform/ad_sdk.h"
#include "engine/platform/local_ad_network.h"
#include "engine/render/text_measure.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/ui_system.h"
#include "game/player/controler_player.h"

namespace hs::app {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr long kMaxFrames = 10'000'000;  // about 46 hours of play: a typo guard, not a limit
constexpr const char* kCommands =
    "frames, wait, press, tap, drag, joystick, key, get, find, teleport, store, ads, insets, "
    "layout, screenshot, render, quit";

// Accepts the text only if strtof consumed all of it, so "1.5x" fails, as do "inf", "nan" and
// values too large for a float. On failure out may already be overwritten, so callers must not use
// it.
bool ParseFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// Stricter than ParseFloat: from_chars takes no leading blanks or plus sign and reports overflow
// through ec, so "+5" and a number beyond long are both refused.
bool ParseLong(const std::string& text, long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The text after the first `words` words of a line (for values that may hold spaces).
std::string_view RestAfter(std::string_view line, size_t words) {
    // With words = 0 this only trims both ends. For "store set name string a  b " and words = 4
    // the result is "a  b": inner blanks stay as typed. The view points into line, so it must not
    // outlive it.
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    for (size_t w = 0; w < words; ++w) {
        while (i < line.size() && blank(line[i])) ++i;
        while (i < line.size() && !blank(line[i])) ++i;
    }
    while (i < line.size() && blank(line[i])) ++i;
    size_t end = line.size();
    while (end > i && blank(line[end - 1])) --end;
    return line.substr(i, end - i);
}

std::string PathOr(const Object* o, const char* none) {
    return o ? o->Path() : none;
}

// The value under key with its own type, or null when absent. A typed read gives its default
// for an absent key or another type, so a read that ignores its default found that type.
nlohmann::json StoredValueJson(const KeyValueStore& store, const std::string& key) {
    // A stored int 5 reads as 5 with either default and is returned; an absent key reads as 0 and
    // then 1, so the next type is tried.
    if (int32_t v = store.GetInt(key, 0); v == store.GetInt(key, 1)) return v;
    if (float v = store.GetFloat(key, 0.0f); v == store.GetFloat(key, 1.0f)) return v;
    if (std::string v = store.GetString(key, "a"); v == store.GetString(key, "b")) return v;
    return nullptr;
}

// A button's or pointer handler's bindings that a press runs.
const std::vector<UiBinding>* PressBindings(Component* control) {
    if (auto* b = dynamic_cast<Button*>(control)) return &b->onClick;
    if (auto* h = dynamic_cast<PointerHandlers*>(control)) return &h->onPointerDown;
    return nullptr;
}

// Prefers the stick the player component refers to and returns it even when it is inactive, so the
// caller has to test that itself. Without one, the first active stick in the engine is taken; null
// means there is none.
Joystick* PlayerJoystick(Engine& engine) {
    if (auto* player = game::ControlerPlayer::instance.Get())
        if (Joystick* j = player->joystick.Get()) return j;
    for (Joystick* j : engine.FindAll<Joystick>())
        if (j->IsActiveAndEnabled()) return j;
    return nullptr;
}

// Game values are floats; written as doubles they grow noise digits (0.3499999940395355), so
// every number prints as the shortest text that reads back as the same float.
void TidyNumbers(nlohmann::json& j) {
    if (j.is_number_float()) {
        char text[32] = "0";
        float f = float(j.get<double>());
        // Tries ever more digits until the text reads back as the same float: 0.35f fails at "0.3"
        // and stops at "0.35". Nine digits are enough for any finite float. Values that were
        // doubles are narrowed to float first, while integers never get here and keep all their
        // digits.
        for (int digits = 1; digits <= 9; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, double(f));
            if (std::strtof(text, nullptr) == f) break;
        }
        j = std::strtod(text, nullptr);
        return;
    }
    if (j.is_structured())
        for (auto& item : j) TidyNumbers(item);
}

}  // namespace

nlohmann::json ConsoleOk(nlohmann::json value) {
    return {{"ok", true}, {"value", std::move(value)}};
}
nlohmann::json ConsoleError(const std::string& message) {
    return {{"ok", false}, {"error", message}};
}

std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> out;
    // Each round takes the first word and then drops it: "tap 10 20" leaves "10 20", then "20",
    // then nothing. For the last word find_first_of gives npos, and substr then takes the whole
    // rest.
    for (std::string_view rest = RestAfter(line, 0); !rest.empty(); rest = RestAfter(rest, 1)) {
        size_t end = rest.find_first_of(" \t\r");
        out.emplace_back(rest.substr(0, end));
    }
    return out;
}

// Returns an empty function when the ad service is missing or is not the local network; CmdAds
// tests for that. The returned function holds a plain pointer, so it must not be called after the
// engine's service is gone.
std::function<std::string(const std::string&)> AdsCommandFor(Engine& engine) {
    auto* network = dynamic_cast<LocalAdNetwork*>(engine.GetService<AdSdk>());
    if (!network) return {};
    return [network](const std::string& command) { return network->ConsoleCommand(command); };
}

Console::Console(Engine& engine, FrameDriver& driver, ConsoleHost host)
    : engine_(engine), driver_(driver), input_(driver.GetInput()), host_(std::move(host)) {}

// --- the loop --------------------------------------------------------------------------------

void Console::Submit(std::string_view line) {
    lines_.emplace_back(line);
    Pump();
}

void Console::Pump() {
    // Stops at the first command that has to wait for frames, because a later line may depend on
    // its effect. After quit the lines still queued are not run.
    while (!pending_ && !lines_.empty() && !quit_) {
        // The line leaves the queue before it runs, so a command that throws is not run again by
        // the next round.
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        Guarded([&] { Run(line); });
    }
}

// Only quit ends a session: a command that throws answers an error, and a frame command that
// throws midway is dropped, so the next line still runs.
void Console::Guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        pending_.reset();
        Error(std::string("internal error: ") + e.what());
    } catch (...) {
        pending_.reset();
        Error("internal error");
    }
}

void Console::Queue(Pending p) {
    // The wait restarts from zero for each command, and the condition is tested before any frame
    // has passed, so "frames 0" answers immediately instead of a frame later.
    waited_ = 0.0;
    pending_ = std::move(p);
    if (Done(*pending_)) {  // nothing to wait for
        // The answer function lives inside pending_, so it has to run before the reset that
        // destroys it.
        nlohmann::json reply = pending_->answer();
        pending_.reset();
        Answer(reply);
    }
}

void Console::BeforeFrame() {
    if (pending_ && !pending_->inputs.empty()) {
        // The input is moved out and removed before it is called. If it throws, Guarded resets
        // pending_, which would otherwise destroy the function while it is still running.
        FrameInput input = std::move(pending_->inputs.front());
        pending_->inputs.pop_front();
        Guarded(input);
    }
}

void Console::AfterFrame() {
    if (!pending_) return;
    --pending_->framesLeft;
    // Waiting counts unscaled time, so a wait also runs out while the game has set its time scale
    // to zero.
    waited_ += engine_.GetClock().UnscaledDeltaTime();
    if (!Done(*pending_)) return;
    Guarded([this] {
        nlohmann::json reply = pending_->answer();
        pending_.reset();
        Answer(reply);
    });
    // Starts the next lines right after the answer. A frame command begun here gets its first
    // input in the next BeforeFrame, so no idle frame lies between two commands.
    Pump();
}

std::vector<std::string> Console::TakeAnswers() {
    // Hands over the collected answers and leaves the list empty, so each answer is delivered
    // once.
    return std::exchange(answers_, {});
}

void Console::Answer(const nlohmann::json& reply) {
    nlohmann::json tidy = reply;
    TidyNumbers(tidy);
    // An indent of -1 keeps the answer on one line. Invalid UTF-8, for example in a command word
    // quoted back in an error, is replaced rather than thrown on; a throw here would escape when
    // Guarded itself is reporting an error.
    answers_.push_back(tidy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
void Console::Ok(nlohmann::json value) {
    Answer(ConsoleOk(std::move(value)));
}
void Console::Error(const std::string& message) {
    Answer(ConsoleError(message));
}

void Console::Run(std::string_view line) {
    Args a = SplitWords(line);
    // Blank lines and lines starting with '#' give no answer at all, so a caller that pairs
    // answers with lines must leave them out of its count.
    if (a.empty() || a[0].front() == '#') return;
    const std::string& c = a[0];
    if (c == "frames")
        CmdFrames(a);
    else if (c == "wait")
        CmdWait(a);
    else if (c == "press")
        CmdPress(a);
    else if (c == "tap")
        CmdTap(a);
    else if (c == "drag")
        CmdDrag(a);
    else if (c == "joystick")
        CmdJoystick(a);
    else if (c == "key")
        CmdKey(a);
    else if (c == "get")
        CmdGet(a);
    else if (c == "find")
        CmdFind(a);
    else if (c == "teleport")
        CmdTeleport(a, RestAfter(line, 1));
    else if (c == "store")
        CmdStore(a, line);
    else if (c == "ads")
        CmdAds(a);
    else if (c == "insets")
        CmdInsets(a);
    else if (c == "layout")
        CmdLayout(a);
    else if (c == "screenshot")
        CmdScreenshot(a);
    else if (c == "render")
        CmdRender(a);
    else if (c == "quit") {
        Ok();
        quit_ = true;
    } else
        Error("unknown command '" + c + "'; commands: " + kCommands);
}

// Scales a point from reference units to screen pixels, each axis on its own: the middle of the
// reference area maps to the middle of the screen whatever its shape. Without a UI the screen is
// taken as 1920 x 1080. ToReference is the inverse.
glm::vec2 Console::ToScreen(glm::vec2 reference) const {
    glm::vec2 screen(1920.0f, 1080.0f);
    if (auto* ui = engine_.GetService<UiSystem>()) screen = ui->ScreenSize();
    return reference * screen / kReference;
}

glm::vec2 Console::ToReference(glm::vec2 screen) const {
    glm::vec2 size(1920.0f, 1080.0f);
    if (auto* ui = engine_.GetService<UiSystem>()) size = ui->ScreenSize();
    return screen * kReference / size;
}

// --- time ------------------------------------------------------------------------------------

void Console::CmdFrames(const Args& a) {
    long n = 0;
    if (a.size() != 2 || !ParseLong(a[1], n) || n < 0 || n > kMaxFrames)
        return Error("frames: expected a whole number of frames, 0 to " +
                     std::to_string(kMaxFrames));
    // The answer reads the time when it is called, after the last frame, not when the command is
    // queued.
    Queue({.framesLeft = n, .answer = [this] { return ConsoleOk({{"time", engine_.Time()}}); }});
}

void Console::CmdWait(const Args& a) {
    float s = 0;
    if (a.size() != 2 || !ParseFloat(a[1], s) || s < 0 || s > kMaxFrames * kFrame)
        return Error("wait: expected seconds, a number of 0 or more");
    Queue({.waitSeconds = s, .answer = [this] { return ConsoleOk({{"time", engine_.Time()}}); }});
}

// --- pointer and keys ------------------------------------------------------------------------

void Console::QueueTap(glm::vec2 screen, std::function<nlohmann::json()> answer) {
    glm::vec2 p = screen / host_.pointerScale;
    Pending tap{.framesLeft = 2, .answer = std::move(answer)};
    tap.inputs.push_back([this, p] { input_.SetPointer(true, p); });
    tap.inputs.push_back([this, p] { input_.SetPointer(false, p); });
    Queue(std::move(tap));
}

void Console::CmdTap(const Args& a) {
    glm::vec2 ref;
    if (a.size() != 3 || !ParseFloat(a[1], ref.x) || !ParseFloat(a[2], ref.y))
        return Error("tap: expected X Y in reference units (1920 x 1080, origin top-left)");
    glm::vec2 screen = ToScreen(ref);
    UiPointTest test;
    // The hit test is done before the tap is queued, because the tap itself may open or close
    // panels and change what lies under the point.
    if (auto* ui = engine_.GetService<UiSystem>()) test = ui->TestPoint(screen);
    nlohmann::json value = {
        {"hit", test.hit ? nlohmann::json(test.hit->Path()) : nlohmann::json(nullptr)},
        {"target",
         test.pressTarget ? nlohmann::json(test.pressTarget->Path()) : nlohmann::json(nullptr)}};
    QueueTap(screen, [value] { return ConsoleOk(value); });
}

void Console::CmdDrag(const Args& a) {
    glm::vec2 from, to;
    float seconds = 0;
    if (a.size() != 6 || !ParseFloat(a[1], from.x) || !ParseFloat(a[2], from.y) ||
        !ParseFloat(a[3], to.x) || !ParseFloat(a[4], to.y) || !ParseFloat(a[5], seconds) ||
        seconds < 0 || seconds > 600)
        return Error("drag: expected X1 Y1 X2 Y2 SECONDS (reference units, 0 to 600 s)");
    glm::vec2 p0 = ToScreen(from) / host_.pointerScale, p1 = ToScreen(to) / host_.pointerScale;
    // One move per frame at 60 frames a second: 0.5 s gives 30 steps and, with the press and the
    // release, 32 frames. A drag of 0 s still gets one step, which also keeps the division by
    // steps below valid.
    long steps = std::max(1L, std::lround(seconds / kFrame));
    Pending drag{.framesLeft = steps + 2, .answer = [] { return ConsoleOk(); }};
    drag.inputs.push_back([this, p0] { input_.SetPointer(true, p0); });
    for (long i = 1; i <= steps; ++i) {
        // At i = steps the factor is exactly 1, so the pointer has reached the end point a frame
        // before it is released there.
        glm::vec2 p = p0 + (p1 - p0) * (float(i) / float(steps));
        drag.inputs.push_back([this, p] { input_.MovePointer(p); });
    }
    drag.inputs.push_back([this, p1] { input_.SetPointer(false, p1); });
    Queue(std::move(drag));
}

void Console::CmdKey(const Args& a) {
    if (a.size() != 3 || (a[2] != "down" && a[2] != "up"))
        return Error("key: expected NAME down|up");
    // The name is checked now so that a typo answers an error at once. The command sends only the
    // one change; after "down" a script must send "up" to let go.
    if (!Input::ScancodeFromName(a[1])) return Error("key: unknown key name '" + a[1] + "'");
    bool down = a[2] == "down";
    std::string name = a[1];
    Pending key{.framesLeft = 1, .answer = [] { return ConsoleOk(); }};
    key.inputs.push_back([this, name, down] { input_.SetKey(name, down); });
    Queue(std::move(key));
}

void Console::CmdJoystick(const Args& a) {
    glm::vec2 axes;
    if (a.size() != 3 || !ParseFloat(a[1], axes.x) || !ParseFloat(a[2], axes.y))
        return Error("joystick: expected X Y, each in -1..1 (0 0 lets go)");
    // Longer vectors are cut to length 1 with their direction kept, so "1 1" becomes about 0.71
    // 0.71.
    if (float len = glm::length(axes); len > 1.0f) axes /= len;
    // Letting go is handled before the stick is looked up, so a held touch can be released even
    // after the stick has been hidden.
    if (axes == glm::vec2(0.0f)) {
        Pending release{.framesLeft = 1, .answer = [] { return ConsoleOk({{"axes", {0, 0}}}); }};
        release.inputs.push_back([this] { driver_.SetTouch(kJoystickTouch, std::nullopt); });
        return Queue(std::move(release));
    }
    Joystick* stick = PlayerJoystick(engine_);
    auto* area = stick ? stick->GetComponent<RectTransform>() : nullptr;
    if (!stick || !area || !stick->IsActiveAndEnabled())
        return Error("joystick: no on-screen joystick is visible");
    UiRect r = area->ScreenRect();
    // Full deflection is half the stick's size from its centre. Screen y grows downward, hence the
    // minus: with a 200 x 200 stick centred at (300, 800), axes 0 1 touch (300, 700).
    glm::vec2 point = r.Center() + glm::vec2(axes.x, -axes.y) * glm::vec2(r.width, r.height) * 0.5f;
    std::string blocked;
    // The touch stays down after the command ends, so a second joystick command only moves it and
    // takes one frame instead of two.
    bool newPress = !driver_.Touch(kJoystickTouch);
    if (newPress) {  // a new press lands on the stick's centre, then moves out, as a thumb does
        auto* ui = engine_.GetService<UiSystem>();
        UiPointTest test = ui ? ui->TestPoint(r.Center()) : UiPointTest{};
        if (test.pressTarget != &stick->GetObject())
            blocked =
                "joystick: the press at the stick was blocked by " + PathOr(test.hit, "nothing");
    }
    // The stick may be destroyed during the frames before the answer, so it is held by Ref and
    // read as 0 0 if it is gone.
    Ref<Joystick> ref(stick);
    Pending hold{.framesLeft = newPress ? 2 : 1, .answer = [ref, blocked] {
                     if (!blocked.empty()) return ConsoleError(blocked);
                     glm::vec2 v = ref ? ref->Axes() : glm::vec2(0.0f);
                     return ConsoleOk({{"axes", {v.x, v.y}}});
                 }};
    if (newPress)
        hold.inputs.push_back([this, c = r.Center()] { driver_.SetTouch(kJoystickTouch, c); });
    hold.inputs.push_back([this, point] { driver_.SetTouch(kJoystickTouch, point); });
    Queue(std::move(hold));
}

void Console::CmdPress(const Args& a) {
    if (a.size() < 2 || a.size() > 3) return Error("press: expected Class[#N].Method [ARG]");
    const std::string& selector = a[1];
    size_t dot = selector.find('.');
    std::string typeName;
    size_t index = 0;
    if (dot == std::string::npos || dot + 1 == selector.size() ||
        !SplitClassIndex(selector.substr(0, dot), typeName, index))
        return Error("press: expected Class[#N].Method, got '" + selector + "'");
    // Bindings are matched by type and method without the index: "Door#2.Open" looks for
    // "Door.Open" and uses the 2 only to choose the target object below.
    std::string method = typeName + selector.substr(dot);
    const std::string* wantArg = a.size() == 3 ? &a[2] : nullptr;

    Object* wantTarget = nullptr;  // with #N, the N-th live component's object
    // Without '#' find gives npos, which is never less than dot, so the target then stays open.
    // Indexes count from 0, so with two live components #2 is refused.
    if (selector.find('#') < dot) {
        std::vector<Component*> all = ComponentsOfType(engine_, typeName);
        if (index >= all.size())
            return Error("press: '" + selector.substr(0, dot) + "': only " +
                         std::to_string(all.size()) + " live " + typeName);
        wantTarget = &all[index]->GetObject();
    }
    auto* ui = engine_.GetService<UiSystem>();
    if (!ui) return Error("press: there is no UI");

    struct Candidate {
        UiControlLookup control;
        std::string argument;
    };
    std::vector<Candidate> found;
    std::vector<std::string> argumentsSeen;
    // Asks for the visible controls bound to this method by number, #0, #1 and so on, until a
    // lookup finds none.
    for (size_t i = 0;; ++i) {
        UiControlLookup c = ui->FindControl(method + "#" + std::to_string(i));
        if (!c.control) break;
        for (const UiBinding& b : *PressBindings(c.control)) {
            if (b.method != method) continue;
            // A binding with no target of its own counts as acting on the control's own object;
            // one whose target no longer resolves is skipped.
            Object* target = b.target.Raw() ? b.target.Get() : &c.control->GetObject();
            if (!target || (wantTarget && target != wantTarget)) continue;
            // Recorded before the argument is compared, so the error for a wrong argument can list
            // those that would have worked.
            argumentsSeen.push_back(b.argument);
            if (wantArg && b.argument != *wantArg) continue;
            found.push_back({c, b.argument});
            // A control is listed once, with its first matching binding, even if several of its
            // bindings match.
            break;
        }
    }
    if (found.empty()) {
        std::string why = "press: no visible button bound to " + selector;
        if (wantArg && !argumentsSeen.empty()) {
            why += " with argument '" + *wantArg + "' (visible ones take:";
            for (const auto& s : argumentsSeen) why += " '" + s + "'";
            why += ")";
        }
        return Error(why);
    }
    // Several controls with the same argument are fine and the first is pressed. If the arguments
    // differ, say '1' and '2', choosing one silently could press the wrong button, so the caller
    // has to name it.
    if (!wantArg)
        for (const Candidate& c : found)
            if (c.argument != found.front().argument)
                return Error("press: " + selector +
                             " is bound with several arguments; give one ('" +
                             found.front().argument + "', '" + c.argument + "', ...)");

    const UiControlLookup& pick = found.front().control;
    UiPointTest test = ui->TestPoint(pick.screenCenter);
    Object* controlObject = &pick.control->GetObject();
    std::string path = controlObject->Path();
    glm::vec2 at = ToReference(pick.screenCenter);
    nlohmann::json value = {{"control", path}, {"at", {at.x, at.y}}};
    // A blocked press is still sent, as a player's tap would be, and whatever covers the control
    // may react to it. The error comes only after the tap's two frames.
    std::string blocked;
    if (test.pressTarget != controlObject)
        blocked = "press: the tap on " + path + " was blocked by " + PathOr(test.hit, "nothing");
    // A button clicks only if the release lands on it too (it may move or hide meanwhile, as in
    // a scale-in); a pointer-down handler acts at the press.
    const bool needsClick = dynamic_cast<Button*>(pick.control) != nullptr;
    // A copy taken before the tap. The control alone would not prove a new click, since it may
    // also have been the last one clicked; a changed counter together with the right control does.
    const UiSystem::PointerLanding before = ui->Landing();
    Ref<Object> control(controlObject);
    QueueTap(pick.screenCenter, [ui, value, blocked, needsClick, before, control, path] {
        if (!blocked.empty()) return ConsoleError(blocked);
        const UiSystem::PointerLanding& now = ui->Landing();
        const bool landed = needsClick ? now.clicks != before.clicks && now.clicked == control
                                       : now.presses != before.presses && now.pressed == control;
        if (!landed)
            return ConsoleError("press: the tap on " + path +
                                " did not click it (it moved or was hidden between down and up)");
        return ConsoleOk(value);
    });
}

// --- queries ---------------------------------------------------------------------------------

void Console::CmdGet(const Args& a) {
    size_t dot = a.size() == 2 ? a[1].find('.') : std::string::npos;
    // The split is at the first dot and both sides must be non-empty, so ".x" and "Door." are
    // refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 == a[1].size())
        return Error("get: expected Class[#N].field");
    auto picked = PickComponent(engine_, a[1].substr(0, dot));
    if (!picked) return Error("get: " + picked.error());
    Component& c = *picked.value();
    std::string field = a[1].substr(dot + 1);
    bool found = false;
    nlohmann::json value = DumpField(c, field, found);
    // Success is told by found, not by the value, since a field may well dump as null. On a miss
    // all fields are dumped just to list their names in the error.
    if (found) return Ok(std::move(value));
    JsonDumpVisitor all;
    c.Fields(all);
    std::string names;
    for (const auto& [name, unused] : all.Result().items())
        names += (names.empty() ? "" : ", ") + name;
    Error("get: " + std::string(c.TypeName()) + " has no field '" + field + "'" +
          (names.empty() ? std::string(" (it declares none)") : "; its fields: " + names));
}

void Console::CmdFind(const Args& a) {
    if (a.size() != 2) return Error("find: expected Class or tag:NAME");
    nlohmann::json list = nlohmann::json::array();
    if (a[1].rfind("tag:", 0) == 0) {
        std::string tag = a[1].substr(4);
        if (tag.empty()) return Error("find: expected a tag name after 'tag:'");
        for (Object* o : ObjectsWithTag(engine_, tag)) list.push_back(DescribeObject(*o, true));
        return Ok(std::move(list));
    }
    // No match is not an error: the answer is then an empty list, so a script can poll for
    // something to appear.
    for (Component* c : ComponentsOfType(engine_, a[1]))
        list.push_back(DescribeObject(c->GetObject(), false));
    Ok(std::move(list));
}

void Console::CmdTeleport(const Args& a, std::string_view rest) {
    glm::vec3 p;
    // Three numbers are taken as a position before a path is tried. In any other case the whole
    // rest of the line is the path, so object names may contain spaces; a partly filled p is
    // overwritten by the object's position.
    if (a.size() == 4 && ParseFloat(a[1], p.x) && ParseFloat(a[2], p.y) && ParseFloat(a[3], p.z)) {
    } else if (a.size() >= 2) {
        Object* o = FindObjectByPath(engine_, rest);
        if (!o) return Error("teleport: no object at path '" + std::string(rest) + "'");
        p = o->Position();
    } else {
        return Error("teleport: expected X Y Z or an object path");
    }
    if (Status s = TeleportCharacter(engine_, p); !s) return Error("teleport: " + s.error());
    Ok({{"position", ToJson(p)}});
}

void Console::CmdStore(const Args& a, std::string_view line) {
    auto* store = engine_.GetService<KeyValueStore>();
    if (!store) return Error("store: there is no store");
    if (a.size() == 3 && a[1] == "get") {
        return Ok(StoredValueJson(*store, a[2]));
    }
    // A value needs at least one word, so an empty string cannot be stored. The value is taken
    // from the line rather than from the words, which keeps its inner spaces.
    if (a.size() < 5 || a[1] != "set")
        return Error("store: expected get KEY, or set KEY int|float|string VALUE");
    const std::string& key = a[2];
    const std::string& type = a[3];
    std::string text(RestAfter(line, 4));
    if (type == "int") {
        long v = 0;
        if (!ParseLong(text, v) || v < INT32_MIN || v > INT32_MAX)
            return Error("store: '" + text + "' is not a 32-bit integer");
        store->SetInt(key, int32_t(v));
        // Reads back with a default that surely differs from v, such as -6 for 5, so a missing
        // value cannot pass for the written one.
        if (store->GetInt(key, ~int32_t(v)) != int32_t(v)) return WriteFailed(key);
        return Ok(int32_t(v));
    }
    if (type == "float") {
        float v = 0;
        if (!ParseFloat(text, v)) return Error("store: '" + text + "' is not a finite number");
        store->SetFloat(key, v);
        // One default is not enough, as v may equal it: with v = 0 a missing value passes the
        // first read but gives 1 in the second.
        if (store->GetFloat(key, 0.0f) != v || store->GetFloat(key, 1.0f) != v)
            return WriteFailed(key);
        return Ok(v);
    }
    if (type == "string") {
        store->SetString(key, text);
        // The default is one character longer than the text and so can never equal it.
        if (store->GetString(key, text + "?") != text) return WriteFailed(key);
        return Ok(text);
    }
    Error("store: unknown type '" + type + "'; expected int, float or string");
}

// A store on a full disk (or one that refuses a key) keeps its old value or none; the answer
// says so rather than promising a value the next get would not find.
void Console::WriteFailed(const std::string& key) {
    Error("store: the value of '" + key + "' could not be written (see the log)");
}

// --- the outside ------------------------------------------------------------------------------

void Console::CmdAds(const Args& a) {
    bool fill = a.size() == 3 && a[1] == "fill" && (a[2] == "on" || a[2] == "off");
    bool reward = a.size() == 3 && a[1] == "reward" && (a[2] == "complete" || a[2] == "close");
    if (!fill && !reward) return Error("ads: expected fill on|off, or reward complete|close");
    if (!host_.adsCommand) return Error("ads: the local ad network is not running");
    std::string reply = host_.adsCommand(a[1] + " " + a[2]);
    // The network reports failure as text, which is turned into a console error without its
    // prefix: "error: no such ad" becomes "ads: no such ad".
    if (reply.rfind("error:", 0) == 0)
        return Error("ads: " + reply.substr(reply.find_first_not_of(' ', 6)));
    Ok(reply);
}

void Console::CmdInsets(const Args& a) {
    if (a.size() == 2 && a[1] == "platform") {
        driver_.OverrideInsets(std::nullopt);
    } else if (a.size() == 5) {
        glm::vec4 v;
        // All four values are parsed before the override is set, so a bad one leaves the insets as
        // they were.
        for (int i = 0; i < 4; ++i)
            if (!ParseFloat(a[i + 1], v[i]) || v[i] < 0)
                return Error("insets: expected four pixel counts >= 0, or platform");
        driver_.OverrideInsets(v);
    } else if (a.size() != 1) {
        return Error("insets: expected L T R B (pixels), platform, or nothing to read them");
    }
    // Setting, clearing and reading all answer with the insets now in force, in the order left,
    // top, right, bottom.
    glm::vec4 v = driver_.Insets();
    Ok(nlohmann::json::array({v.x, v.y, v.z, v.w}));
}

void Console::CmdLayout(const Args& a) {
    if (a.size() != 1) return Error("layout: takes no arguments");
    auto* ui = engine_.GetService<UiSystem>();
    if (!ui) return Error("layout: no UI");
    // The text measure is loaded on first use and kept for later calls. A failed load is not
    // remembered, so the next layout command tries again.
    if (!measure_) {
        auto m = LoadTextMeasure();
        if (!m) return Error("layout: " + m.error());
        measure_ = std::move(m.value());
    }
    nlohmann::json list = nlohmann::json::array();
    for (const LayoutProblem& p : CheckLayout(*ui, {.measure = measure_}))
        list.push_back(Describe(p));
    Ok(list);
}

void Console::CmdScreenshot(const Args& a) {
    if (a.size() != 2) return Error("screenshot: expected FILE");
    if (!host_.requestScreenshot)
        return Error("screenshot: nothing is drawn without the window (--headless)");
    std::string file = a[1];
    // The answer promises the file: a script may read it next.
    Pending shot{.framesLeft = 1, .answer = [this, file] {
                     if (host_.finishScreenshots) host_.finishScreenshots();
                     return ConsoleOk({{"file", file}});
                 }};
    // The request goes out before the one frame this command waits for, and finishScreenshots runs
    // after that frame, in the answer.
    shot.inputs.push_back([this, file] { host_.requestScreenshot(file); });
    Queue(std::move(shot));
}

void Console::CmdRender(const Args& a) {
    if (a.size() != 1) return Error("render: expected no arguments");
    if (!host_.renderStats)
        return Error("render: nothing is drawn without the window (--headless)");
    Ok(host_.renderStats());
}

}  // namespace hs::app
