// Which sound every level object asks the sound player for, and when it stays silent.
#include <gtest/gtest.h>

#include <functional>

#include "engine/anim/animator.h"
#include "engine/content/assets.h"
#include "game/level/box_mission.h"
#include "game/level/check_point2.h"
#include "game/level/coin_manager.h"
#include "game/level/door_wood.h"
#include "game/level/map_manager.h"
#include "game/level/password_manager.h"
#include "game/level/trap_manager.h"
#include "game/services/audio_manager.h"
#include "support/level_fixture.h"

namespace hs::test {
namespace {

using game::AudioManager;

// Checks the clip names that reach the audio device for each level event. The setup wires an audio
// manager by hand, with a source for each channel and clips named after their slots, and makes it
// the current instance. The test then works through a table: each row sets the play flag, clears
// the device's events, performs one action and compares the clips played. The rows share their
// objects, so their order is part of the test.
class LevelSoundTest : public LevelFixture {
protected:
    void SetUp() override {
        Object* holder = engine->CreateUnbuiltObject("AudioManager", nullptr);
        audio = holder->AddComponent<AudioManager>();
        // The list holds pointers to members, so one loop can create a source under the holder for
        // each of the five channels.
        for (auto slot :
             {&AudioManager::audioGame, &AudioManager::audioDoor, &AudioManager::audioTrap,
              &AudioManager::audioCharacter, &AudioManager::audioMusic}) {
            Object* source = engine->CreateUnbuiltObject("Source", holder);
            audio->*slot = Ref<AudioSource>(source->AddComponent<AudioSource>());
        }
        auto& assets = *engine->GetService<Assets>();
        struct Clip {
            AssetRef<AudioClip> AudioManager::*slot;
            const char* name;
        };
        // Every asset name is spelled like its slot. A name among the played clips therefore tells
        // directly which slot the game asked for.
        for (Clip c : {Clip{&AudioManager::audioClipClick, "audioClipClick"},
                       Clip{&AudioManager::audioClipPassWordClick, "audioClipPassWordClick"},
                       Clip{&AudioManager::audioClipPasswordFail, "audioClipPasswordFail"},
                       Clip{&AudioManager::audioClipSlideDoor, "audioClipSlideDoor"},
                       Clip{&AudioManager::audioClipWoodDoor, "audioClipWoodDoor"},
                       Clip{&AudioManager::audioClipBayGau, "audioClipBayGau"},
                       Clip{&AudioManager::audioClipSlopeWater, "audioClipSlopeWater"},
                       Clip{&AudioManager::audioClipCoin, "audioClipCoin"},
                       Clip{&AudioManager::audioClipCollectMission, "audioClipCollectMission"},
                       Clip{&AudioManager::audioClipCheckPoint, "audioClipCheckPoint"}})
            audio->*c.slot = assets.Get<AudioClip>(c.name);
        engine->FinishConstruction(holder);
        // Set by hand once the holder is finished; the level objects are spawned later, in the
        // test itself.
        AudioManager::instance = Ref<AudioManager>(audio);
        // Called only for its effect: the pool is there before a coin or marker wants a sparkle.
        Pool();
    }
    // Forgets what has been played so far, so the next reading holds only later sounds.
    void Silence() { engine->GetService<AudioSystem>()->NullDevice()->ClearEvents(); }

    AudioManager* audio = nullptr;
};

TEST_F(LevelSoundTest, EachEventAsksForItsClipAndTheSilentCasesAskForNone) {
    auto* keypad = Spawn("level/keypad_door")->GetComponent<game::PasswordManager>();
    // Sends one button event per character, as a player would press them. Of the two flags, the
    // first submits the code and the second clears the entry, as the rows below use them.
    auto press = [&](const std::string& digits) {
        for (char d : digits) keypad->EventButton(std::string(1, d), false, false);
    };
    // The code is read from the keypad itself, by field name, so the right-code row works whatever
    // its digits are.
    const std::string code = Field(*keypad, "rdPassword").get<std::string>();
    Object* wood = Spawn("level/wood_door");
    Object* spikes = Spawn("level/trap_spikes");
    Object* water = Spawn("level/trap_water");
    Object* coin = Spawn("level/coin");
    Object* box = Spawn("level/mission_c");
    Object* marker = Spawn("level/point_mid");
    auto* map = engine->CreateObject("Map")->AddComponent<game::MapManager>();
    // Linked by hand because this map has nothing but its controller. The last row needs it for
    // the vent's sound.
    map->aniOpenVent = Ref<Animator>(Spawn("level/vent")->GetComponent<Animator>());
    const Contact touch = CharacterContact();

    // An empty clip list is a real expectation: the action must be silent.
    struct Row {
        const char* what;
        bool play;
        std::function<void()> act;
        std::vector<std::string> clips;
    };
    // Some rows build on the one before. The fifth digit is only the fifth because four were typed
    // in the previous row, and the door, spikes and box are first touched with play off, which
    // must not use them up. The right-code row calls Silence after typing, so the digit clicks
    // drop out and just the sliding door is left.
    const std::vector<Row> rows = {
        {"digit", true, [&] { press("1"); }, {"audioClipPassWordClick"}},
        {"clear", true, [&] { keypad->EventButton("", false, true); }, {"audioClipPassWordClick"}},
        {"wrong code",
         true,
         [&] { keypad->EventButton("", true, false); },
         {"audioClipPasswordFail"}},
        {"four digits", true, [&] { press("1234"); },
         std::vector<std::string>(4, "audioClipPassWordClick")},
        {"fifth digit", true, [&] { press("5"); }, {}},
        {"right code",
         true,
         [&] { press(code), Silence(), keypad->EventButton("", true, false); },
         {"audioClipSlideDoor"}},
        {"wooden door, play off",
         false,
         [&] { wood->GetComponent<game::DoorWood>()->OnTriggerEnter(touch); },
         {}},
        {"wooden door",
         true,
         [&] { wood->GetComponent<game::DoorWood>()->OnTriggerEnter(touch); },
         {"audioClipWoodDoor"}},
        {"spikes, play off",
         false,
         [&] { spikes->GetComponent<game::TrapManager>()->OnTriggerEnter(touch); },
         {}},
        {"spikes",
         true,
         [&] { spikes->GetComponent<game::TrapManager>()->OnTriggerEnter(touch); },
         {"audioClipBayGau"}},
        {"water",
         true,
         [&] { water->GetComponent<game::TrapManager>()->OnTriggerEnter(touch); },
         {"audioClipSlopeWater"}},
        {"coin, play off",
         false,
         [&] { coin->GetComponent<game::CoinManager>()->OnTriggerEnter(touch); },
         {"audioClipCoin"}},
        {"box, play off",
         false,
         [&] { box->GetComponent<game::BoxMission>()->OnTriggerEnter(touch); },
         {}},
        {"box",
         true,
         [&] { box->GetComponent<game::BoxMission>()->OnTriggerEnter(touch); },
         {"audioClipCollectMission"}},
        {"marker",
         false,
         [&] { marker->GetComponent<game::CheckPoint2>()->OnTriggerEnter(touch); },
         {"audioClipCheckPoint"}},
        {"vent after map 0 stage 0", true, [&] { map->OpenVent(); }, {"audioClipSlideDoor"}},
    };
    for (const Row& row : rows) {
        // Set for every row, since the previous row's value would otherwise stay.
        gm->isPlayGame = row.play;
        Silence();
        row.act();
        // Compares whole lists, so an extra, missing or repeated clip fails. Four digits must give
        // exactly four clicks.
        EXPECT_EQ(PlayedClips(), row.clips) << row.what;
    }
}

}  // namespace
}  // namespace hs::test
