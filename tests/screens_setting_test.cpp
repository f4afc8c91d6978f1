// The settings popup: switches that act at once, a sensitivity that applies when the popup
// closes, storing on every way the popup goes (the game quitting too), and the rating link.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/audio/audio_source.h"
#include "engine/content/assets.h"
#include "engine/platform/app_info.h"
#include "engine/platform/url_opener.h"
#include "engine/store/memory_store.h"
#include "engine/ui/controls.h"
#include "game/flow/info_player.h"
#include "game/screens/setting_game.h"
#include "game/services/audio_manager.h"
#include "support/meta_fixture.h"
#include "support/temp_dir.h"

namespace hs::game {
namespace {

// The popup is opened once before each test body. popup is the object shown and hidden, while
// setting->popupSetting is the Body inside it, the part that is scaled on opening.
class MetaSetting : public test::MetaFixture {
protected:
    void SetUp() override {
        Build(std::make_shared<DataGame>());
        Open();
    }
    Animator* Switch(const char* name, Object* popup) {
        Object* o = Rect(name, popup);
        Rect("Knob", o);
        o->AddComponent<Image>();
        auto* a = o->AddComponent<Animator>();
        a->controller = engine->GetService<Assets>()->Get<AnimatorController>("setting_switch");
        return a;
    }
    void Open() {
        popup = Rect("popupSetting", canvas);
        // The popup stays inactive while it is put together, so SettingGame's opening work first
        // runs with the slider, body and switches already assigned.
        popup->SetActive(false);
        Object* body = Rect("Body", popup);
        auto* slider = Rect("Slider", body)->AddComponent<Slider>();
        slider->minValue = 0.2f;
        slider->maxValue = 3.0f;
        setting = popup->AddComponent<SettingGame>();
        setting->sliderSensitivity = slider;
        setting->popupSetting = body;
        setting->aniSettingMusic = Switch("Music", body);
        setting->aniSettingSound = Switch("Sound", body);
        setting->aniSettingRung = Switch("Rung", body);
        popup->SetActive(true);
        Frames(1);
    }
    // The stored numbers run the other way from this bool: 0 in InfoPlayer shows as On, and a
    // nonzero value shows as off.
    bool On(const Ref<Animator>& a) { return a->GetBool("On"); }
    Slider& TheSlider() { return *setting->sliderSensitivity; }

    Object* popup = nullptr;
    SettingGame* setting = nullptr;
};

TEST_F(MetaSetting, OpeningShowsTheSettingsAndScalesTheBodyIn) {
    EXPECT_TRUE(On(setting->aniSettingMusic) && On(setting->aniSettingSound) &&
                On(setting->aniSettingRung));
    EXPECT_FLOAT_EQ(TheSlider().value, 1.0f);
    EXPECT_LT(setting->popupSetting->LocalScale().x, 0.5f);
    Run(0.85f);
    EXPECT_FLOAT_EQ(setting->popupSetting->LocalScale().x, 1.0f);
}

TEST_F(MetaSetting, TurningSoundOffIsSilentStopsWhatPlaysAndIsStoredAtOnce) {
    // Opening (even onto a value the slider has to clamp) is no change of the player's.
    InfoPlayer::SettingSensitivity = 9.0f;
    popup->SetActive(false);
    // The 9 is written while the popup is hidden, so nothing that hiding saves can replace it
    // before the check after reopening.
    Store().SetFloat("SettingSensitivity", 9.0f);
    popup->SetActive(true);
    Frames(2);
    EXPECT_FLOAT_EQ(Store().GetFloat("SettingSensitivity", -1.0f), 9.0f)
        << "opening stores nothing";
    InfoPlayer::SettingSensitivity = 1.0f;
    popup->SetActive(false);
    popup->SetActive(true);
    AudioSource* game = audio->audioGame.Get();
    audio->PlayAudio(true, true, 1.0f, audio->audioGame, audio->audioSpin);  // a loop
    AudioSource* music = audio->audioMusic.Get();
    music->clip = audio->audioSpin;
    music->Play();
    ASSERT_TRUE(game->IsPlaying());
    // The press takes the value from 0 to 1, and the click is judged by the new 1, so even this
    // first press makes no sound.
    setting->SettingSound();
    EXPECT_FALSE(On(setting->aniSettingSound));
    EXPECT_EQ(InfoPlayer::SettingSound, 1);
    EXPECT_EQ(Played("audioClipClick"), 0) << "the click obeys the new value";
    EXPECT_FALSE(game->IsPlaying()) << "off stops the loop that was playing";
    EXPECT_TRUE(music->IsPlaying()) << "the music has its own switch";
    // A game killed with the popup open keeps what was switched.
    EXPECT_EQ(Store().GetInt("SettingSound", -1), 1);
    setting->SettingRung();
    EXPECT_EQ(Store().GetInt("SettingRung", -1), 1);
    setting->SettingMusic();
    EXPECT_EQ(Store().GetInt("SettingMusic", -1), 1);
    TheSlider().SetValue(2.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(Store().GetFloat("SettingSensitivity", 0), 2.0f);
    setting->SettingRung();
    setting->SettingMusic();
    setting->SettingSound();
    // Four presses of the other two switches came while sound was off and stayed silent, so this
    // is the first click counted.
    EXPECT_EQ(Played("audioClipClick"), 1) << "turning it on clicks";
    setting->SettingSound();
    setting->CloseSetting();
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_EQ(Store().GetInt("SettingSound", -1), 1);
    EXPECT_EQ(Store().GetInt("SettingMusic", -1), 0);
    EXPECT_EQ(Store().GetInt("SettingRung", -1), 0);
}

TEST_F(MetaSetting, EachSwitchTurnsAnyNonzeroValueOnWithOnePress) {
    struct Case {
        int* setting;
        std::function<void(SettingGame&)> press;
        Ref<Animator> SettingGame::*view;
    };
    const Case cases[] = {{&InfoPlayer::SettingMusic, [](SettingGame& g) { g.SettingMusic(); },
                           &SettingGame::aniSettingMusic},
                          {&InfoPlayer::SettingSound, [](SettingGame& g) { g.SettingSound(); },
                           &SettingGame::aniSettingSound},
                          {&InfoPlayer::SettingRung, [](SettingGame& g) { g.SettingRung(); },
                           &SettingGame::aniSettingRung}};
    for (const Case& c : cases) {
        *c.setting = 2;  // stored by some other version: off all the same
        // The value was changed behind the popup's back; hiding and showing it makes the switches
        // read InfoPlayer again.
        popup->SetActive(false);
        popup->SetActive(true);
        EXPECT_FALSE(On(setting->*c.view));
        // A press asks whether the value is zero, not whether it is 1: 2 becomes 0, and the next
        // press turns 0 into 1. Flipping with 1 - value would give -1 here.
        c.press(*setting);
        EXPECT_EQ(*c.setting, 0);
        EXPECT_TRUE(On(setting->*c.view));
        c.press(*setting);
        EXPECT_EQ(*c.setting, 1) << "the switches write 1 for off";
    }
}

TEST_F(MetaSetting, MusicMutesAndUnmutesAtOnceWithoutRestarting) {
    AudioSource* music = audio->audioMusic.Get();
    setting->SettingMusic();
    EXPECT_TRUE(music->mute);
    EXPECT_FALSE(On(setting->aniSettingMusic));
    setting->SettingMusic();
    EXPECT_FALSE(music->mute);
    EXPECT_EQ(Played("audioClipClick"), 2);
}

TEST_F(MetaSetting, TheSensitivityAppliesOnlyFromTheClose) {
    TheSlider().SetValue(2.5f);
    EXPECT_FLOAT_EQ(InfoPlayer::SettingSensitivity, 1.0f);
    setting->CloseSetting();
    EXPECT_FLOAT_EQ(InfoPlayer::SettingSensitivity, 2.5f);
    EXPECT_FLOAT_EQ(Store().GetFloat("SettingSensitivity", 0), 2.5f);
    TheSlider().SetValue(0.5f);  // moved while hidden: not a setting
    // Showing the popup copies InfoPlayer's 2.5 to the slider, which throws away the 0.5 left
    // there while hidden.
    popup->SetActive(true);
    EXPECT_FLOAT_EQ(TheSlider().value, 2.5f) << "reopening shows the saved value";
}

TEST_F(MetaSetting, TheRateButtonOpensTheStorePageOfTheRunningApp) {
    auto* opener = dynamic_cast<RecordingUrlOpener*>(engine->GetService<UrlOpener>());
    ASSERT_NE(opener, nullptr);
    setting->EventRateGame();
    // The identifier is looked up at the press, so a change between two presses shows in the
    // second address.
    engine->GetService<AppInfo>()->packageIdentifier = "org.example.other";
    setting->EventRateGame();
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"market://details?id=com.hopscape.game",
                                                        "market://details?id=org.example.other"}));
    EXPECT_EQ(Played("audioClipClick"), 0);
}

// A store that outlives the engine, to see what was written as the game shut down.
using Values = std::map<std::string, StoredValue, std::less<>>;
// The engine owns and destroys the store, but the values live in the caller's map, which is held
// by reference and must outlive it.
class SharedStore final : public KeyValueStore {
public:
    explicit SharedStore(Values& into) : into_(into) {}

protected:
    std::optional<StoredValue> Load(std::string_view key) const override {
        // find takes the string_view as it is because Values compares with std::less<>; Save needs
        // a real std::string to insert.
        auto it = into_.find(key);
        // A missing key gives nullopt, so the getters answer with the caller's fallback; a -1
        // below means the key was never written.
        return it == into_.end() ? std::nullopt : std::optional<StoredValue>(it->second);
    }
    void Save(std::string_view key, const StoredValue& value) override {
        into_[std::string(key)] = value;
    }

private:
    Values& into_;
};

TEST(MetaSettingQuit, QuittingWithThePopupOpenStillStoresTheSettings) {
    Values values;
    {
        Engine engine;
        InstallGame(engine,
                    {.store = std::make_unique<SharedStore>(values), .synthesizeSounds = false});
        // InfoPlayer's settings are static and may hold what an earlier test left, so loading from
        // the empty map first brings them to their defaults.
        InfoPlayer::Load(*engine.GetService<KeyValueStore>());
        Object* popup = engine.CreateObject("popupSetting");
        // No slider, body or switches are assigned here, and the popup must still take a press,
        // and store all its settings, without them.
        auto* setting = popup->AddComponent<SettingGame>();
        engine.Frame(1.0f / 60.0f);
        setting->SettingRung();
    }  // the game ends with the popup shown
    SharedStore kept(values);
    EXPECT_EQ(kept.GetInt("SettingRung", -1), 1);
    // This value and the sensitivity were never touched, so finding them shows that the shutdown
    // wrote the settings, not just the press on rung.
    EXPECT_EQ(kept.GetInt("SettingSound", -1), 0);
    EXPECT_FLOAT_EQ(kept.GetFloat("SettingSensitivity", -1), 1.0f);
    // The pressed rung would stay at 1 in the static settings for later tests; loading from a new
    // store puts them back.
    MemoryStore fresh;
    InfoPlayer::Load(fresh);
}

TEST(MetaUrlOpener, OnlyPlainAddressesArePassedOn) {
    RecordingUrlOpener opener;
    EXPECT_TRUE(opener.Open("market://details?id=com.hopscape.game").ok());
    for (const char* bad :
         {"", "details", "://x", "market://a b", "market://a\nb", "1http://x", "ma rket://x"})
        EXPECT_FALSE(opener.Open(bad).ok()) << bad;
    EXPECT_EQ(opener.opened.size(), 1u);
}

TEST(MetaAppInfo, ThePackageIdentifierComesFromTheConfigAndBadFilesAreNamed) {
    test::TempDir dir;
    auto write = [&](const std::string& text) {
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before it is read.
        std::ofstream(dir.Path() / "app.json") << text;
        return ReadAppInfo(dir.Path() / "app.json");
    };
    auto good = write(R"({ /* ours */ "packageIdentifier": "com.example.game" })");
    ASSERT_TRUE(good.ok()) << good.error();
    EXPECT_EQ(good.value().packageIdentifier, "com.example.game");
    // The four texts fail at different points: an empty part between dots, a number where text
    // belongs, an array at the top, and JSON that never ends.
    for (const char* bad :
         {R"({"packageIdentifier": "com..x"})", R"({"packageIdentifier": 3})", "[1]", "{"}) {
        auto r = write(bad);
        EXPECT_FALSE(r.ok()) << bad;
        EXPECT_NE(r.error().find("app.json"), std::string::npos) << r.error();
    }
    // Unlike ReadAppInfo, LoadAppInfo gives no error to its caller: a missing file leaves the
    // default identifier.
    EXPECT_EQ(LoadAppInfo(dir.Path() / "missing").packageIdentifier, AppInfo{}.packageIdentifier);
}

}  // namespace
}  // namespace hs::game
