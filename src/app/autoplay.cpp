#include "app/autoplay.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <random>

#include "app/app_common.h"
#include "app/frame_driver.h"
#include "app/headless_app.h"
#include "app/scene_query.h"
#include "engine/content/assets.h"
#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_system.h"
#include "game/flow/data_game.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/level/map_manager.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "game/screens/item_select_level.h"
#include "game/screens/select_level.h"
#include "game/screens/swip_page.h"

namespace hs::app {

namespace {

constexpr double kPanelTimeout = 20.0;   // game seconds for a panel or play to come back
constexpr double kWinGrace = 3.0;        // after the last step, for the win to register
constexpr double kGameTimeLimit = 3600;  // one round's frames at most (game seconds)
// Panels are looked for every few frames, as a player reacts, not every frame: a search walks
// every canvas.
constexpr int kPollFrames = 6;

// Between stages the game shows interstitials; each is closed once its close button shows, as a
// player would, before anything else is tapped.
constexpr std::string_view kCloseAd = "HouseAdScreen.Close";
// What each phase taps, in the order it looks: the interstitial's close button first.
constexpr std::array<std::string_view, 1> kOnlyTheAd{kCloseAd};
constexpr std::array<std::string_view, 2> kHomeButtons{kCloseAd, "PanelHome.TapToPlay"};
constexpr std::array<std::string_view, 3> kWinButtons{kCloseAd, "PanelWin.NoThankRewardSkin",
                                                      "PanelWin.EventNext"};
constexpr std::array<std::string_view, 2> kEndButtons{kCloseAd, "PanelEndGame.EventReplay"};

}  // namespace

std::string StageOutcome::Line() const {
    char head[64];
    std::snprintf(head, sizeof head, "map %d stage %d: ", map, stage);
    if (!won) return head + std::string("failed: ") + why;
    char tail[48];
    std::snprintf(tail, sizeof tail, "won in %.1f s", seconds);
    return head + std::string(tail);
}

AutoplayDriver::AutoplayDriver(Engine& engine, FrameDriver& driver, int onlyMap, int rounds)
    : engine_(engine), driver_(driver), onlyMap_(onlyMap), roundsLeft_(std::max(rounds, 1) - 1) {
    Enter(Phase::Home);
}

AutoplayDriver::~AutoplayDriver() = default;

std::vector<StageOutcome> AutoplayDriver::TakeOutcomes() {
    return std::exchange(outcomes_, {});
}

void AutoplayDriver::Enter(Phase p) {
    phase_ = p;
    phaseStart_ = engine_.Time();
}

void AutoplayDriver::Finish(StageOutcome outcome) {
    failed_ = !outcome.won;
    outcomes_.push_back(std::move(outcome));
    follower_.reset();
}

std::vector<UiControlLookup> AutoplayDriver::ShownButtons() const {
    std::span<const std::string_view> buttons = kOnlyTheAd;
    if (phase_ == Phase::Home) buttons = kHomeButtons;
    if (phase_ == Phase::WinPanel) buttons = kWinButtons;
    if (phase_ == Phase::Replay) buttons = kEndButtons;
    auto* ui = engine_.GetService<UiSystem>();
    return ui ? ui->FindFirstControls(buttons) : std::vector<UiControlLookup>(buttons.size());
}

bool AutoplayDriver::Tap(const UiControlLookup& button) {
    if (!button.control) return false;
    TapAt(button.screenCenter);
    return true;
}

void AutoplayDriver::TapAt(glm::vec2 screen) {
    gesture_ = {{screen, true}, {screen, false}};
    gestureFrame_ = 0;
}

void AutoplayDriver::SwipeLeft(glm::vec2 from, float pixels) {
    // Over a few frames, as a thumb flicks, then lifted.
    gesture_ = {{from, true}};
    for (int i = 1; i <= 6; ++i)
        gesture_.push_back({from - glm::vec2(pixels * float(i) / 6, 0), true});
    gesture_.push_back({from - glm::vec2(pixels, 0), false});
    gestureFrame_ = 0;
}

bool AutoplayDriver::EndOfGameShown() const {
    auto* ui = game::UiManager::instance.Get();
    const Object* end = ui ? ui->PanelEndGame.Get() : nullptr;
    return end && end->ActiveInHierarchy();
}

void AutoplayDriver::ContentDone() {
    if (roundsLeft_ <= 0) return Enter(Phase::Finished);
    --roundsLeft_;
    Enter(Phase::Replay);
}

bool AutoplayDriver::ChooseFirstStage() {
    auto* select = game::SelectLevel::instance.Get();
    game::SwipPage* pager = select ? select->swipPage.Get() : nullptr;
    if (!select || !pager || !pager->IsSwip()) return false;  // still settling
    int first = onlyMap_ >= 0 ? onlyMap_ : 0;
    const auto& items = select->Items();
    for (size_t k = 0; k < items.size(); ++k) {
        const game::ItemSelectLevel* item = items[k].Get();
        if (!item || !item->IsUnLock() || item->idMap != first || item->idCheckPoint != 0) continue;
        // Its page first (the page it sits on, counted from 1): a player swipes there, a page
        // at a time.
        int page = 0;
        const Object* pages = select->parentItem.Get();
        for (size_t p = 0; pages && p < pages->ChildCount(); ++p)
            if (pages->Child(p) == item->GetObject().Parent()) page = int(p) + 1;
        const RectTransform* area = pager->page.Get();
        if (page > pager->CurrentPage() && area) {
            SwipeLeft(area->ScreenCenter(), area->ScreenRect().width * 0.4f);
            return true;
        }
        const auto* rect = item->GetComponent<RectTransform>();
        if (page != pager->CurrentPage() || !rect) return false;
        TapAt(rect->ScreenCenter());
        chose_ = true;
        return true;
    }
    return false;
}

void AutoplayDriver::StartStage() {
    game::GameManager* gm = game::GameManager::instance.Get();
    map_ = gm->indexMapNow;
    stage_ = gm->indexCheckPointNow;
    stageStart_ = engine_.Time();
    if (std::exchange(chose_, false)) {
        // The button chosen in the level selection must lead to that very stage.
        int first = onlyMap_ >= 0 ? onlyMap_ : 0;
        if (map_ != first || stage_ != 0) {
            Finish({.map = map_,
                    .stage = stage_,
                    .why = "the level selection led here instead of map " + std::to_string(first) +
                           " stage 0",
                    .flowStuck = true});
            return Enter(Phase::Finished);
        }
    }
    const game::StageRoute* route = nullptr;
    if (game::MapManager* map = gm->mapNow.Get())
        for (auto* r : map->GetObject().GetComponentsInChildren<game::StageRoute>(true))
            if (r->stage == stage_ && !route) route = r;
    if (!route) {
        Finish({.map = map_, .stage = stage_, .why = "the map has no StageRoute for this stage"});
        return Enter(Phase::Finished);
    }
    follower_ = std::make_unique<RouteFollower>(engine_, driver_, *route);
    Enter(Phase::Follow);
}

void AutoplayDriver::BeforeFrame() {
    Input& input = driver_.GetInput();
    if (gestureFrame_ < gesture_.size()) {  // a tap or a swipe in progress, a step a frame
        input.SetPointer(gesture_[gestureFrame_].second, gesture_[gestureFrame_].first);
        ++gestureFrame_;
        return;
    }
    if (phase_ == Phase::Finished) return;
    bool poll = ++frame_ % kPollFrames == 0;
    game::GameManager* gm = game::GameManager::instance.Get();
    double inPhase = engine_.Time() - phaseStart_;
    auto stuck = [&](const std::string& why) {
        Finish({.map = gm ? gm->indexMapNow : map_,
                .stage = gm ? gm->indexCheckPointNow : stage_,
                .why = why,
                .flowStuck = true});
        Enter(Phase::Finished);
    };
    // On a poll between stages, the buttons this phase may tap, the interstitial's close first.
    bool panels = phase_ != Phase::Follow && phase_ != Phase::RouteDone;
    std::vector<UiControlLookup> shown;
    if (panels && poll) shown = ShownButtons();
    if (!shown.empty() && Tap(shown[0])) return;
    switch (phase_) {
        case Phase::Home:
            if (!poll) return;
            if (Tap(shown[1])) return Enter(Phase::WaitPlay);
            if (inPhase > kPanelTimeout) stuck("the home panel's play button never showed");
            return;
        case Phase::WaitPlay: {
            if (EndOfGameShown()) return ContentDone();  // the content's last stage was won
            // Play is on before the wipe uncovers the HUD: start once the joystick shows.
            game::CharacterManager* cm = PlayerCharacter(engine_);
            auto* player = game::ControlerPlayer::instance.Get();
            const Joystick* stick = player ? player->joystick.Get() : nullptr;
            bool hud = stick && stick->IsActiveAndEnabled();
            if (gm && gm->isPlayGame && gm->mapNow && cm && !cm->isDie && hud) return StartStage();
            if (inPhase > kPanelTimeout) {
                // Say which of the conditions never came, so a stuck flow points at its cause.
                std::string why = "play did not start:";
                if (!gm || !gm->isPlayGame) why += " play is off;";
                if (!cm || cm->isDie) why += " the character is dead or missing;";
                if (!hud) why += " the joystick is hidden;";
                stuck(why.substr(0, why.size() - 1));
            }
            return;
        }
        case Phase::Follow:
        case Phase::RouteDone: {
            bool won = gm && (gm->indexMapNow != map_ || gm->indexCheckPointNow != stage_ ||
                              gm->isEndGame);
            if (won) {
                follower_->Release();
                Finish({.map = map_,
                        .stage = stage_,
                        .won = true,
                        .seconds = engine_.Time() - stageStart_});
                return Enter(Phase::WinPanel);
            }
            if (phase_ == Phase::Follow) {
                follower_->BeforeFrame();
                if (follower_->GetState() == RouteFollower::State::Failed) {
                    Finish({.map = map_, .stage = stage_, .why = follower_->Failure()});
                    return Enter(Phase::Finished);
                }
                if (follower_->GetState() == RouteFollower::State::Done) Enter(Phase::RouteDone);
                return;
            }
            if (inPhase > kWinGrace) {
                Finish({.map = map_,
                        .stage = stage_,
                        .why = "the route ended but the stage was not won"});
                Enter(Phase::Finished);
            }
            return;
        }
        case Phase::WinPanel:
            if (EndOfGameShown()) return ContentDone();
            if (onlyMap_ >= 0 && gm && gm->indexMapNow != onlyMap_ && !gm->isEndGame) {
                // The chosen map is done; what follows is another map's business.
                return Enter(Phase::Finished);
            }
            if (!poll) return;
            if (Tap(shown[1])) return;  // decline the skin, then collect
            if (Tap(shown[2])) return Enter(Phase::WaitPlay);
            if (inPhase > kPanelTimeout) stuck("after the win no win-panel button showed");
            return;
        case Phase::Replay:  // another round: the end panel's button leads to the level selection
            if (!poll) return;
            if (Tap(shown[1])) {
                chose_ = false;
                return Enter(Phase::SelectLevel);
            }
            if (inPhase > kPanelTimeout) stuck("no way back to the level selection showed");
            return;
        case Phase::SelectLevel: {
            if (!poll) return;
            if (ChooseFirstStage() && chose_) return Enter(Phase::WaitPlay);
            if (inPhase > kPanelTimeout) stuck("the level selection showed no first stage to play");
            return;
        }
        case Phase::Finished:
            return;
    }
}

namespace {

bool HoldsRoute(const nlohmann::json& node) {
    if (node.is_object()) {
        if (auto t = node.find("type"); t != node.end() && *t == "StageRoute") return true;
        for (const auto& [key, value] : node.items())
            if (HoldsRoute(value)) return true;
    } else if (node.is_array()) {
        for (const auto& value : node)
            if (HoldsRoute(value)) return true;
    }
    return false;
}

}  // namespace

bool ContentHasRoutes(const game::DataGame& data) {
    for (const game::DataMap& map : data.dataMaps)
        if (map.MapGame && HoldsRoute(map.MapGame->root)) return true;
    return false;
}

int RunAutoplay(const AutoplayDesc& desc, std::ostream& out) {
    int map = desc.map >= 0 ? desc.map : 0, stage = 0;
    int won = 0, played = 0;
    double gameSeconds = 0.0;
    // Its own generator, so the game's seeded randomness (doors, codes) stays as without.
    std::mt19937 frameClock(uint32_t(desc.seed));
    std::uniform_real_distribution<float> frameTime(1.0f / 60.0f, 1.0f / 20.0f);
    for (;;) {
        HeadlessGame game({.contentDir = desc.contentDir,
                           .store = AutoplayStore(map, stage),
                           .seed = desc.seed,
                           .screen = desc.screen});
        // Through the asset cache: the game reads the same copy when it starts.
        auto* assets = game.GetEngine().GetService<Assets>();
        auto content = assets ? assets->Find<game::DataGame>(game::kDataGameName)
                              : game::LoadDataGame(game.GetEngine(), game::kDataGameName);
        if (!content) {
            out << "autoplay: " << content.error() << '\n';
            return 1;
        }
        const game::DataGame& data = *content.value();
        if (map >= int(data.dataMaps.size())) {
            if (desc.map >= 0) out << "autoplay: there is no map " << desc.map << '\n';
            break;
        }
        if (played == 0 && !ContentHasRoutes(data)) {
            // Said in words the test suite recognises, so a content without any route yet is
            // told apart from a route that fails.
            out << "autoplay: the content has no stage routes yet; no stage can be played\n";
            return 1;
        }
        if (Status started = game.Start(); !started) {
            out << "autoplay: cannot start: " << started.error() << '\n';
            return 1;
        }
        // Only the first game plays every round; a game started after a failure plays one.
        int rounds = played == 0 ? std::max(desc.rounds, 1) : 1;
        AutoplayDriver driver(game.GetEngine(), game.Driver(), desc.map, rounds);
        Engine& engine = game.GetEngine();
        // Only the last outcome steers what follows; a long run keeps no record of the rest.
        std::optional<StageOutcome> last;
        auto report = [&] {
            for (StageOutcome& o : driver.TakeOutcomes()) {
                out << o.Line() << '\n';
                ++played;
                won += o.won ? 1 : 0;
                last = std::move(o);
            }
        };
        while (!driver.Finished() && engine.Time() < kGameTimeLimit * rounds) {
            game.Driver().GetInput().BeginFrame();
            driver.BeforeFrame();
            game.Driver().Frame(desc.jitter ? frameTime(frameClock) : HeadlessGame::kFrameSeconds);
            report();
        }
        report();
        if (!driver.Finished()) {
            StageOutcome hung{
                .map = map, .stage = stage, .why = "the game ran an hour without an end"};
            out << hung.Line() << '\n';
            ++played;
            last = std::move(hung);
        }
        gameSeconds += engine.Time();
        out.flush();
        if (!last || last->won) break;  // the content's or the map's end
        if (last->flowStuck) break;     // every later stage would get stuck the same way
        // Go on from the stage after the failed one, in a fresh game.
        map = last->map;
        stage = last->stage + 1;
        if (map < int(data.dataMaps.size()) &&
            stage >= int(data.dataMaps[size_t(map)].missionLevels.size())) {
            ++map;
            stage = 0;
        }
        if (map >= int(data.dataMaps.size()) || (desc.map >= 0 && map != desc.map)) break;
    }
    char time[64];
    std::snprintf(time, sizeof time, " in %.1f s of game time", gameSeconds);
    out << "autoplay: " << won << " of " << played << " stages won" << time << '\n';
    return played > 0 && won == played ? 0 : 1;
}

}  // namespace hs::app
