#pragma once
// The automation console: one command per line, one JSON answer per command
// ({"ok":true,"value":...} or {"ok":false,"error":"..."}). The same console drives the headless
// game and the window (--script); docs/console.md lists the commands.
//
// Commands that need frames (frames, wait, press, tap, drag, joystick, key, screenshot) run
// over the loop's next frames: the loop calls BeforeFrame after the Input service's BeginFrame
// and AfterFrame after the engine frame, and the console answers once the command's frames have
// run. Other commands answer at once. Input commands act through the real paths: the Input
// service's pointer and keys, and a second touch for the on-screen joystick.
#include <deque>
#include <functional>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/layout_check.h"

namespace hs {
class Engine;
class Input;
}  // namespace hs

namespace hs::app {

class FrameDriver;

/// What the loop around the console offers.
struct ConsoleHost {
    /// Saves the next drawn frame as a PNG; unset where nothing is drawn (headless).
    std::function<void(const std::string& file)> requestScreenshot;
    /// Waits until the requested screenshots are on disk (they are written in the background).
    std::function<void()> finishScreenshots;
    /// Runs a local-ad-network command ("fill on"); returns its reply, "error: ..." when refused.
    /// Unset: the console looks for the network among the engine's services itself.
    std::function<std::string(const std::string& command)> adsCommand;
    /// What the last drawn frame drew ("render"); unset where nothing is drawn (headless).
    std::function<nlohmann::json()> renderStats;
    /// Window pixels per drawable pixel's inverse: the loop multiplies the pointer by this.
    float pointerScale = 1.0f;
};

/// Parses and runs console commands against one engine.
class Console {
public:
    /// Reference canvas size that tap and drag coordinates are given in.
    static constexpr glm::vec2 kReference{1920.0f, 1080.0f};
    /// Touch id the joystick is held with.
    static constexpr int kJoystickTouch = 1;

    Console(Engine& engine, FrameDriver& driver, ConsoleHost host = {});

    /// Takes one line. Blank lines and lines starting with '#' are skipped. Commands run in
    /// order: immediate ones answer at once, the others after their frames; lines given while a
    /// command waits for frames run after it.
    void Submit(std::string_view line);
    /// True while a command waits for frames.
    bool Busy() const { return pending_.has_value(); }
    /// Applies this frame's injected input (call after Input::BeginFrame, before the frame).
    void BeforeFrame();
    /// Counts the frame that ran and answers commands whose frames are done.
    void AfterFrame();
    /// Answers given since the last call, one JSON line each, in order.
    std::vector<std::string> TakeAnswers();
    /// The quit command was given.
    bool QuitRequested() const { return quit_; }

private:
    using Args = std::vector<std::string>;
    // One frame of a multi-frame command: input to apply before it.
    using FrameInput = std::function<void()>;
    struct Pending {
        std::deque<FrameInput> inputs;           // input for the next frames, one entry per frame
        long framesLeft = 0;                     // frames still to run
        double waitSeconds = 0.0;                // and at least this much unscaled time
        std::function<nlohmann::json()> answer;  // the whole reply once done
    };

    void Guarded(const std::function<void()>& step);
    void WriteFailed(const std::string& key);
    void Answer(const nlohmann::json& reply);
    void Ok(nlohmann::json value = nullptr);
    void Error(const std::string& message);
    void CmdInsets(const Args& a);
    void CmdLayout(const Args& a);
    TextMeasure measure_;  // loaded at the first layout command
    void Queue(Pending p);
    void Run(std::string_view line);
    void Pump();

    void CmdFrames(const Args& a);
    void CmdWait(const Args& a);
    void CmdPress(const Args& a);
    void CmdTap(const Args& a);
    void CmdDrag(const Args& a);
    void CmdJoystick(const Args& a);
    void CmdKey(const Args& a);
    void CmdGet(const Args& a);
    void CmdFind(const Args& a);
    void CmdTeleport(const Args& a, std::string_view rest);
    void CmdStore(const Args& a, std::string_view rest);
    void CmdAds(const Args& a);
    void CmdScreenshot(const Args& a);
    void CmdRender(const Args& a);

    // Queues a tap at a screen point and answers through `answer`.
    void QueueTap(glm::vec2 screen, std::function<nlohmann::json()> answer);
    glm::vec2 ToScreen(glm::vec2 reference) const;
    glm::vec2 ToReference(glm::vec2 screen) const;

    bool Done(const Pending& p) const {
        return p.framesLeft <= 0 && waited_ + 1e-6 >= p.waitSeconds;
    }

    Engine& engine_;
    FrameDriver& driver_;
    Input& input_;
    ConsoleHost host_;
    std::deque<std::string> lines_;
    std::optional<Pending> pending_;
    std::vector<std::string> answers_;
    double waited_ = 0.0;
    bool quit_ = false;
};

/// A success reply.
nlohmann::json ConsoleOk(nlohmann::json value = nullptr);
/// An error reply.
nlohmann::json ConsoleError(const std::string& message);
/// The local ad network's console commands, or an empty function when it is not installed.
std::function<std::string(const std::string&)> AdsCommandFor(Engine& engine);
/// Splits a command line into words (runs of non-blank characters).
std::vector<std::string> SplitWords(std::string_view line);

}  // namespace hs::app
