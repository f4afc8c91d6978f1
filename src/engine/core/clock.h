#pragma once
// The frame clock: game time advances by the real frame time, capped, times the time scale;
// fixed physics steps are taken from the same game time.
#include <cstdint>

namespace hs {

/// Game time, frame time and the fixed step.
class Clock {
public:
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;  ///< longest frame counted
    static constexpr float kFixedStep = 0.02f;           ///< physics step in game seconds

    /// Starts a new frame that took realSeconds; returns the scaled frame time.
    float BeginFrame(float realSeconds);
    /// True while another fixed step is due in this frame (consumes it).
    bool ConsumeFixedStep();

    double Time() const { return time_; }           ///< game seconds since start
    float DeltaTime() const { return deltaTime_; }  ///< scaled seconds of this frame
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    double UnscaledTime() const { return unscaledTime_; }
    double FixedTime() const { return fixedTime_; }  ///< game time of the last fixed step
    uint64_t FrameCount() const { return frameCount_; }
    float TimeScale() const { return timeScale_; }
    /// 0 freezes game time, routines, delayed calls and physics; negative values count as 0.
    void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
    /// A paused clock counts no game time whatever the time scale, which it keeps: the game
    /// sets the scale for its own reasons (a video) and the pause must not undo them.
    void SetPaused(bool paused) { paused_ = paused; }
    bool Paused() const { return paused_; }
    /// Frames per second the app loop should aim at; 0 or less: the platform's default.
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

private:
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    double fixedTime_ = 0.0;
    double fixedAccumulator_ = 0.0;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float timeScale_ = 1.0f;
    bool paused_ = false;
    uint64_t frameCount_ = 0;
    int targetFrameRate_ = 0;
};

}  // namespace hs
