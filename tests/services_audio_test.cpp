// The sound player's gate on the sound setting, the music mute at start, and the vibration pulse.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/content/assets.h"
#include "engine/platform/vibrator.h"
#include "engine/store/memory_store.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/control_vibrate.h"
#include "support/game_fixture.h"

namespace hs::game {
namespace {

// Loads the static InfoPlayer settings from the fixture's store before each test and reloads them
// from an empty store afterwards. The tests assign SettingSound, SettingMusic and SettingRung
// directly, so without the reload a changed value would leak into later tests of the same process.
class FlowAudio : public test::GameFixture {
protected:
    FlowAudio() { InfoPlayer::Load(Store()); }
    ~FlowAudio() override {
        MemoryStore firstLaunch;  // leave the process-wide settings as a fresh game has them
        InfoPlayer::Load(firstLaunch);
    }

    // A sound player with a character source and a music source that plays by itself.
    void Build() {
        Object* o = engine->CreateObject("AudioManager");
        // Kept inactive while it is wired up: the clip, playOnAwake and both source references
        // must be in place before activation starts the components.
        o->SetActive(false);
        audio = o->AddComponent<AudioManager>();
        audio->audioCharacter =
            engine->CreateObject("audioCharacter", o)->AddComponent<AudioSource>();
        auto* music = engine->CreateObject("audioMusic", o)->AddComponent<AudioSource>();
        music->clip = Clip("music");
        music->loop = true;
        music->playOnAwake = true;
        audio->audioMusic = music;
        o->SetActive(true);
        Frames(1);
    }

    AssetRef<AudioClip> Clip(const char* name) {
        return engine->GetService<Assets>()->Get<AudioClip>(name);
    }

    // Picks one voice's events out of the shared record, in recorded order; a voice carries the
    // name of the object its source sits on. The result is a copy, so call again after further
    // playback.
    std::vector<AudioEvent> EventsOf(const std::string& voice) {
        std::vector<AudioEvent> out;
        for (auto& e : engine->GetService<AudioSystem>()->NullDevice()->Events())
            if (e.voiceName == voice) out.push_back(e);
        return out;
    }

    AudioManager* audio = nullptr;
};

TEST_F(FlowAudio, PlayingSetsLoopClipAndVolumeAndReplacesWhatWasPlaying) {
    Build();
    // The arguments are play or pause, loop, volume, source and clip.
    audio->PlayAudio(true, true, 0.5f, audio->audioCharacter, Clip("audioClipRun"));
    audio->PlayAudio(true, false, 1.0f, audio->audioCharacter, Clip("audioClipJump"));
    auto events = EventsOf("audioCharacter");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AudioEventKind::Play);
    EXPECT_EQ(events[0].clipName, "audioClipRun");
    EXPECT_TRUE(events[0].loop);
    EXPECT_FLOAT_EQ(events[0].volume, 0.5f);
    EXPECT_EQ(events[1].clipName, "audioClipJump");
    EXPECT_FALSE(events[1].loop);
    EXPECT_TRUE(audio->audioCharacter->IsPlaying());
    // False as the first argument asks for a pause. The run clip and 0.3 volume passed along must
    // have no effect: the third event still names the jump clip.
    audio->PlayAudio(false, true, 0.3f, audio->audioCharacter, Clip("audioClipRun"));
    events = EventsOf("audioCharacter");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].kind, AudioEventKind::Pause);
    EXPECT_EQ(events[2].clipName, "audioClipJump") << "a pause ignores the other arguments";
}

TEST_F(FlowAudio, WithSoundOffNothingReachesASourceNotEvenAPause) {
    Build();
    audio->PlayAudio(true, true, 0.5f, audio->audioCharacter, Clip("audioClipRun"));
    // 1 means sound off. The run loop was started before this, so its single Play event is the
    // baseline for the two calls that follow.
    InfoPlayer::SettingSound = 1;
    // A null clip is fine here, since the setting is checked before the source is touched; were
    // the pause let through, the loop would stop and a second event appear.
    audio->PlayAudio(false, false, 1.0f, audio->audioCharacter, nullptr);
    audio->PlayAudio(true, false, 1.0f, audio->audioCharacter, Clip("audioClipDie"));
    Frames(1);
    auto events = EventsOf("audioCharacter");
    ASSERT_EQ(events.size(), 1u) << "only the run loop from before sound went off";
    EXPECT_TRUE(audio->audioCharacter->IsPlaying()) << "the loop keeps running";
    EXPECT_EQ(audio->audioCharacter->clip->name, "audioClipRun");
}

TEST_F(FlowAudio, MusicOffMutesTheMusicBeforeTheFirstFrameAndOnLeavesItAlone) {
    for (int setting : {0, 1}) {
        // Each pass needs a new engine, because the mute is applied as the manager starts and the
        // event record must begin empty. Replacing the engine leaves the old audio pointer
        // dangling until Build sets it again.
        engine = std::make_unique<Engine>(EngineDesc{.seed = 1});
        InstallGame(*engine, {.synthesizeSounds = false});
        // Must come before Build, which activates the manager that reads it.
        InfoPlayer::SettingMusic = setting;
        Build();
        EXPECT_EQ(audio->audioMusic->mute, setting != 0) << setting;
        auto events = EventsOf("audioMusic");
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].kind, AudioEventKind::Play)
            << "the music starts by its own configuration";
        bool muted = false;
        // Scans the whole record, so the mute may come anywhere after the Play. With setting 0 not
        // a single Mute event is allowed.
        for (auto& e : events) muted |= e.kind == AudioEventKind::Mute;
        EXPECT_EQ(muted, setting != 0) << setting;
    }
}

TEST_F(FlowAudio, TheMusicFollowsTheScreenAndTheMapByNameAndPlaysOnWhereNoTrackHasTheName) {
    LoadScene("GameScene");
    Frames(1);
    auto* ui = UiManager::instance.Get();
    auto* gm = GameManager::instance.Get();
    AudioManager* sound = AudioManager::instance.Get();
    ASSERT_TRUE(ui && gm && sound);
    AudioSource* music = sound->audioMusic.Get();
    ASSERT_TRUE(music);
    // Reads the clip afresh on each call and gives an empty name when there is none, so a lost
    // clip fails the comparison instead of dereferencing null.
    const auto playing = [&] { return music->clip ? music->clip->name : std::string(); };
    EXPECT_EQ(playing(), "music_home");
    EXPECT_TRUE(music->IsPlaying());

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* music;
    };
    // The steps run in order and each starts from the state the one before left. Map index 9 is
    // set while map 1's music plays; no track matches it, so music_map1 has to carry on, and only
    // the home panel changes it.
    const Step steps[] = {
        {"play starts", [&] { ui->LoadPanel(ui->panelGamePlay); }, "music_map0"},
        {"the win screen keeps it", [&] { ui->LoadPanel(ui->panelWin); }, "music_map0"},
        {"the next map",
         [&] {
             gm->LoadMap(1, 0);
             ui->LoadPanel(ui->panelGamePlay);
         },
         "music_map1"},
        {"a map without a track", [&] { gm->indexMapNow = 9; }, "music_map1"},
        {"home", [&] { ui->LoadPanel(ui->panelHome); }, "music_home"},
        {"the shop from home keeps it", [&] { ui->LoadPanel(ui->panelShop); }, "music_home"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Gives the manager frames in which to notice the new panel or map before the clip is
        // compared.
        Frames(2);
        EXPECT_EQ(playing(), step.music);
        EXPECT_TRUE(music->IsPlaying());
        EXPECT_TRUE(music->loop);
    }
}

// Records the pulses that reach the motor.
class RecordingVibrator final : public Vibrator {
public:
    std::vector<int64_t> pulses;
    int cancels = 0;
    void Vibrate(int64_t ms) override { pulses.push_back(ms); }
    // Flattens the pattern into the same list as single pulses and ignores the second argument.
    void Vibrate(const std::vector<int64_t>& pattern, int) override {
        pulses.insert(pulses.end(), pattern.begin(), pattern.end());
    }
    void Cancel() override { ++cancels; }
};

TEST_F(FlowAudio, TheDeathPulseVibratesOnlyWithVibrationOn) {
    // The engine owns the motor; the cast is valid because the service just installed is a
    // RecordingVibrator.
    auto& motor = static_cast<RecordingVibrator&>(
        engine->SetService<Vibrator>(std::make_unique<RecordingVibrator>()));
    // Only 0 lets the 55 ms pulse through; 1 and 2 both block it, so the setting is not a plain
    // on/off flag where 1 means on.
    struct Case {
        int setting;
        std::vector<int64_t> want;
    } cases[] = {{0, {55}}, {1, {}}, {2, {}}};
    for (auto& c : cases) {
        motor.pulses.clear();
        InfoPlayer::SettingRung = c.setting;
        ControlVibrate::VibrateIfEnabled(55);
        EXPECT_EQ(motor.pulses, c.want) << "SettingRung " << c.setting;
    }
    // The plain calls leave the setting to the caller.
    motor.pulses.clear();
    // SettingRung is still 2 from the last case, yet this pulse must reach the motor.
    ControlVibrate::Vibrate(30);
    ControlVibrate::Cancel();
    EXPECT_EQ(motor.pulses, (std::vector<int64_t>{30}));
    EXPECT_EQ(motor.cancels, 1);
    EXPECT_TRUE(ControlVibrate::HasVibrator());
}

// Uses no fixture, because the test itself decides when an engine lives and dies.
TEST(FlowVibrate, WithoutAGameRunningAPulseDoesNothing) {
    {
        // The inner scope destroys this engine before the first pulse is sent.
        Engine engine;
        InstallGame(engine, {.synthesizeSounds = false});
    }
    ControlVibrate::Vibrate(55);  // the engine it was bound to is gone: no motor, no crash
    // A pulse while nothing is bound goes nowhere: the next game's motor gets only its own.
    Engine next;
    InstallGame(next, {.synthesizeSounds = false});
    auto& motor = static_cast<RecordingVibrator&>(
        next.SetService<Vibrator>(std::make_unique<RecordingVibrator>()));
    ControlVibrate::Vibrate(30);
    // The list holds 30 alone, which shows the earlier 55 was dropped and not queued for the next
    // engine.
    EXPECT_EQ(motor.pulses, (std::vector<int64_t>{30}));
}

}  // namespace
}  // namespace hs::game
