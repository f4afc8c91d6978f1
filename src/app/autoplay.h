#pragma once
// The autoplay: plays the content's stages by their routes with real input, through the home
// panel's play button and the real win panels, and tells for every stage whether it was won.
// AutoplayDriver is the per-frame part the headless run and the window's attract mode share.
#include <cstdint>
#include <glm/glm.hpp>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_driver.h"
#include "app/route_follower.h"

namespace hs {
class Engine;
struct UiControlLookup;
}  // namespace hs
namespace hs::game {
struct DataGame;
}

namespace hs::app {

class FrameDriver;

/// What became of one stage.
struct StageOutcome {
    int map = 0;
    int stage = 0;
    bool won = false;
    double seconds = 0.0;    ///< game time from the start of play to the win
    std::string why;         ///< the failure: where and why
    bool flowStuck = false;  ///< the game's flow (panels, play) got stuck, not the route
    /// "map 0 stage 1: won in 12.3 s" or "map 0 stage 1: failed: ...".
    std::string Line() const;
};

/// Plays stages one after another inside a running game.
class AutoplayDriver {
public:
    /// onlyMap >= 0 stops once play leaves that map. rounds > 1 plays the content again from
    /// its first stage (through the end panel's replay button and the level selection) until it
    /// was played that many times.
    AutoplayDriver(Engine& engine, FrameDriver& driver, int onlyMap = -1, int rounds = 1);
    ~AutoplayDriver();

    /// Call once per frame after Input::BeginFrame.
    void BeforeFrame();
    /// True once the content's end, the chosen map's end or a failed stage is reached.
    bool Finished() const { return phase_ == Phase::Finished; }
    /// Outcomes decided since the last call.
    std::vector<StageOutcome> TakeOutcomes();
    /// The last outcome was a failure.
    bool Failed() const { return failed_; }
    /// A stage's route is being played: the character is in play, not behind a panel or wipe.
    bool Following() const { return phase_ == Phase::Follow; }

private:
    enum class Phase { Home, WaitPlay, Follow, RouteDone, WinPanel, Replay, SelectLevel, Finished };
    void Enter(Phase p);
    void Finish(StageOutcome outcome);
    // The buttons the phase may tap, the interstitial's close first, looked up in one walk.
    std::vector<UiControlLookup> ShownButtons() const;
    // Taps a button found, if it was; false when it was not.
    bool Tap(const UiControlLookup& button);
    bool EndOfGameShown() const;
    void StartStage();
    // At the end of the content: another round, or the end.
    void ContentDone();
    // In the level selection: swipes toward the page of the first stage played, or taps its
    // button once that page shows (then chose_ is set). False while there is nothing to do.
    bool ChooseFirstStage();
    void TapAt(glm::vec2 screen);
    // Drags from a screen point to the left by pixels over a few frames, then lets go.
    void SwipeLeft(glm::vec2 from, float pixels);

    Engine& engine_;
    FrameDriver& driver_;
    int onlyMap_;
    int roundsLeft_;
    int frame_ = 0;
    Phase phase_ = Phase::Home;
    double phaseStart_ = 0.0;
    int map_ = 0, stage_ = 0;
    double stageStart_ = 0.0;
    std::unique_ptr<RouteFollower> follower_;
    std::vector<StageOutcome> outcomes_;
    bool failed_ = false;
    // A tap or swipe in progress: the pointer's place and state for each of its frames.
    std::vector<std::pair<glm::vec2, bool>> gesture_;
    size_t gestureFrame_ = 0;
    bool chose_ = false;  // the level selection's first-stage button was tapped
};

/// True when any map template of the content carries a StageRoute.
bool ContentHasRoutes(const game::DataGame& data);

/// How a headless autoplay starts.
struct AutoplayDesc {
    std::string contentDir;
    uint64_t seed = 1;
    int map = -1;    ///< only this map; -1: every map
    int rounds = 1;  ///< how many times the content is played in one game
    /// Frame times drawn between 1/60 and 1/20 s (seeded) instead of a steady 1/60 s.
    bool jitter = false;
    glm::ivec2 screen = kHeadlessScreen;  ///< the screen the game is laid out for
};

/// Plays every stage (a stage that fails is reported, and play goes on from the next stage in
/// a fresh game); one line per stage and a summary (stages won, game time played) go to out.
/// Returns 0 when every stage was won, 1 otherwise.
int RunAutoplay(const AutoplayDesc& desc, std::ostream& out);

}  // namespace hs::app
