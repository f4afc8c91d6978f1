// The lucky wheel: the weighted draw, the turn and its prize, the free-spin wait that runs on
// while the panel (or the game) is closed, the 20-spin bar with its three bonuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/anim/tween_service.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/screens/panel_spin.h"
#include "support/meta_fixture.h"

namespace hs::game {
namespace {

std::vector<DataSpin> Sectors(std::initializer_list<int> ratios) {
    std::vector<DataSpin> out;
    float angle = 0.0f;
    for (int r : ratios) {
        // size() is read before the push, so the rewards run 10, 20, 30 while the angles go up in
        // steps of 90.
        out.push_back({.angle = angle, .ratio = r, .reward = 10 * (int(out.size()) + 1)});
        angle += 90.0f;
    }
    return out;
}

TEST(MetaSpinDraw, EachSectorHoldsItsWeightBandAndTheTotalGoesToTheLast) {
    struct Case {
        std::initializer_list<int> ratios;
        float value;
        int sector;
    };
    // Weights 1, 1, 2 add up to 4, so the bands are 0 to 0.25, 0.25 to 0.5 and 0.5 to 1, and a
    // value on an edge belongs to the band it starts.
    const Case cases[] =
        {
            {{1, 1, 2}, 0.0f, 0},  {{1, 1, 2}, 0.24f, 0}, {{1, 1, 2}, 0.25f, 1},
            {{1, 1, 2}, 0.49f, 1}, {{1, 1, 2}, 0.5f, 2},  {{1, 1, 2}, 1.0f, 2},
            {{1, 0, 1}, 0.5f, 2},   // a weight 0 in the middle has no band at all
            {{1, 1, 0}, 0.99f, 1},  // ...nor at the end, until the value is exactly 1
            {{1, 1, 0}, 1.0f, 2},
        };
    for (const Case& c : cases)
        EXPECT_EQ(PanelSpin::DrawSector(Sectors(c.ratios), c.value), c.sector)
            << "value " << c.value << " on " << c.ratios.size() << " sectors";
}

TEST(MetaSpinDraw, WeightsOneOneTwoDrawTheThirdAboutHalfTheTime) {
    // A fixed seed makes the same draws on each run. Chance moves a share of 20000 draws by about
    // 0.0035, so 0.02 is a wide margin.
    Random random(7);
    const auto sectors = Sectors({1, 1, 2, 0});
    int count[4] = {};
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) ++count[PanelSpin::DrawSector(sectors, random.Value())];
    EXPECT_NEAR(count[0] / double(draws), 0.25, 0.02);
    EXPECT_NEAR(count[1] / double(draws), 0.25, 0.02);
    EXPECT_NEAR(count[2] / double(draws), 0.50, 0.02);
    EXPECT_LE(count[3], 1) << "weight 0 only for a value of exactly 1";
}

// Time is of two kinds here: Run moves the game's frames, and Clock is the wall clock the panel
// compares with its stored closing time.
class MetaSpin : public test::MetaFixture {
protected:
    void SetUp() override {
        Build(std::make_shared<DataGame>());
        // The balance is static, so it is set to 0 for the tests that check exact amounts.
        InfoPlayer::CoinPlayer = 0;
    }

    // The wheel panel, shown (so it opens and sets up in the next frame).
    void Open(float wait = 3600.0f,
              std::vector<DataSpin> sectors = {{.angle = 120, .ratio = 1, .reward = 25}}) {
        panelObject = Rect("PanelSpin", canvas);
        // The panel is wired while hidden and shown by LoadPanel at the end, because its first
        // set-up reads the store and needs the texts, buttons and bonuses in place.
        panelObject->SetActive(false);
        wheel = Rect("Wheel", panelObject);
        caption = Rect("Caption", panelObject)->AddComponent<Text>();
        freeButton = Rect("Free", panelObject)->AddComponent<Image>();
        videoButton = Rect("Video", panelObject)->AddComponent<Image>();
        bar = Rect("Bar", panelObject)->AddComponent<Image>();
        light = Rect("Light", panelObject);
        light->SetActive(false);
        panel = panelObject->AddComponent<PanelSpin>();
        panel->spin = wheel;
        // By default there is one sector, at 120 degrees and paying 25, so the draw cannot change
        // where the wheel stops or what it pays.
        panel->dataSpins = std::move(sectors);
        panel->totalTimeOffline = wait;
        panel->txtTime = caption;
        panel->imgButtonSpinFree = freeButton;
        panel->imgButtonSpinVideo = videoButton;
        panel->sprSpinFree = Picture("free");
        panel->sprSpinVideo = Picture("video");
        panel->sprNoSpin = Picture("none");
        panel->imgBarProcess = bar;
        panel->posAniCoin = Rect("CoinStart", panelObject);
        prize = Rect("Prize", panelObject)->AddComponent<Text>();
        prize->GetObject().SetActive(false);
        panel->txtPrize = prize;
        for (int i = 0; i < 3; ++i)
            panel->rewardProcess.push_back({.icon = Rect("Bonus" + std::to_string(i), panelObject),
                                            .coinReward = 100 * (i + 1)});
        panel->lightRewardProcess = light;
        ui->PanelSpin = panelObject;
        ui->LoadPanel(panelObject);
        Frames(1);
    }
    void Close() { ui->LoadPanel(home); }
    void Reopen() {
        ui->LoadPanel(panelObject);
        Frames(1);
    }
    // Presses the free button and lets the wheel turn to a stop and the bar fill.
    void FreeSpin() {
        // The two frames after the 6 s let the stop be noticed and the prize paid before the bar's
        // half second begins. The new wait is already counting when this returns.
        panel->EventSpinFree();
        Run(6.0f);
        Frames(2);
        Run(0.5f);
        Frames(2);
    }
    float Scale(int bonus) { return panel->rewardProcess[bonus].icon->LocalScale().x; }
    // For the process keys, -1 means never written, 0 earned and waiting to be collected, and 1
    // collected.
    int Key(const std::string& key) { return Store().GetInt(key, -1); }

    Object* panelObject = nullptr;
    Object* wheel = nullptr;
    Object* light = nullptr;
    Text* caption = nullptr;
    Text* prize = nullptr;
    Image* freeButton = nullptr;
    Image* videoButton = nullptr;
    Image* bar = nullptr;
    PanelSpin* panel = nullptr;
};

TEST_F(MetaSpin, AFreeSpinTurnsSixSecondsStopsOnTheSectorPaysAndStartsTheWait) {
    Open();
    caption->text = "Spin";
    panel->EventSpinFree();
    EXPECT_EQ(Played("audioSpin"), 1);
    EXPECT_EQ(freeButton->sprite, "none");
    Run(3.0f);
    const float halfway = wheel->LocalEulerAngles().z;
    EXPECT_GT(std::abs(halfway - 120.0f), 1.0f) << "still turning after 3 s";
    panel->EventClose();
    EXPECT_TRUE(panelObject->ActiveSelf()) << "no closing while the wheel turns";
    EXPECT_EQ(InfoPlayer::CoinPlayer, 0);
    Run(3.0f);
    Frames(2);
    // Adding 360 before fmod brings a negative angle into 0 to 360: -240 becomes 120.
    EXPECT_NEAR(std::fmod(wheel->LocalEulerAngles().z + 360.0f, 360.0f), 120.0f, 0.5f);
    EXPECT_EQ(InfoPlayer::CoinPlayer, 25)
        << "no coin flight in this scene: paid as the wheel stops";
    EXPECT_TRUE(prize->GetObject().ActiveSelf()) << "the win is called out";
    EXPECT_EQ(prize->text, "+25!");
    EXPECT_EQ(caption->text, "01:00:00");
    Run(1.0f);
    EXPECT_EQ(caption->text, "00:59:59");
    Run(2.0f);
    EXPECT_EQ(caption->text, "00:59:57");
    EXPECT_FALSE(prize->GetObject().ActiveSelf()) << "and the call-out goes after a moment";
}

TEST_F(MetaSpin, AVideoSpinsAtAnyTimeAndLeavesTheWaitAlone) {
    EnableAds();
    Open();
    FreeSpin();
    const std::string waiting = caption->text;
    WithVideo([&] { panel->EventSpinVideo(); });
    EXPECT_EQ(videoButton->sprite, "none");
    EXPECT_EQ(Played("audioSpin"), 2) << "spinning although the free wait runs";
    Run(6.0f);
    Frames(2);
    EXPECT_EQ(videoButton->sprite, "video");
    EXPECT_EQ(InfoPlayer::CoinPlayer, 50);
    EXPECT_NE(caption->text, "Spin");
    EXPECT_NE(caption->text, waiting) << "the wait went on counting";
    NextVideo(false);
    WithVideo([&] { panel->EventSpinVideo(); });
    // 7 s is longer than a whole turn, so a spin started by mistake would have ended and paid by
    // now.
    Run(7.0f);
    EXPECT_EQ(Played("audioSpin"), 2) << "no video, no spin";
    EXPECT_EQ(InfoPlayer::CoinPlayer, 50);
}

TEST_F(MetaSpin, AFreePressWhileWaitingOnlyClicks) {
    Open();
    FreeSpin();
    const int clicks = Played("audioClipClick");
    panel->EventSpinFree();
    Run(1.0f);
    EXPECT_EQ(Played("audioClipClick"), clicks + 1);
    EXPECT_EQ(Played("audioSpin"), 1);
    EXPECT_EQ(InfoPlayer::CoinPlayer, 25);
}

TEST_F(MetaSpin, TheWaitRunsOnWhileClosedAndIsSettledAtTheNextOpening) {
    struct Case {
        double away;
        std::string caption;  // right after reopening
        std::string freeButton;
        std::string lastTime;  // "" cleared, "kept" still the closing time
    };
    // The panel closes with 1000 s left. 400 s away leave 600 s, shown as 00:10:00; 1000 s away
    // use it up exactly; with the clock set back, the full 1000 s show as 00:16:40.
    const Case cases[] = {
        {400.0, "00:10:00", "none", "kept"},
        {1000.0, "Spin", "free", ""},
        {5000.0, "Spin", "free", ""},
        {-3600.0, "00:16:40", "none", "kept"},  // a clock set back counts as no time away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        Open(1001.0f);
        FreeSpin();  // the countdown has shown 00:16:41 and counted one second off
        Close();
        const std::string closedAt = Store().GetString("LastTime", "");
        // Running frames does not move the clock: over six seconds of turning have passed and it
        // still reads noon. Time away comes from Advance.
        EXPECT_EQ(closedAt, "2026-03-01 12:00:00");
        EXPECT_FLOAT_EQ(Store().GetFloat("TimeOfflineNow", 0.0f), 1000.0f);
        Clock().Advance(c.away);
        Reopen();
        EXPECT_EQ(caption->text, c.caption);
        EXPECT_EQ(freeButton->sprite, c.freeButton);
        // While some wait is left the stored closing time stays; once it is settled the time is
        // cleared, so the same absence is not counted again.
        EXPECT_EQ(Store().GetString("LastTime", "?"), c.lastTime == "kept" ? closedAt : "");
        // the next case starts over with a fresh panel and clock
        engine->Destroy(panelObject);
        Frames(1);
        Store().SetString("LastTime", "");
        Clock().Set(*ParseLocalDateTime("2026-03-01 12:00:00"));
    }
}

TEST_F(MetaSpin, AStoredTimeThatCannotBeReadCountsAsNoWaitAndIsCleared) {
    // The stored form is year-month-day with seconds; this one cannot be parsed, and the 900 s
    // beside it must then not count, as nobody can say since when.
    Store().SetString("LastTime", "01/03/2026 12:00");
    Store().SetFloat("TimeOfflineNow", 900.0f);
    Open();
    EXPECT_EQ(caption->text, "Spin");
    EXPECT_EQ(freeButton->sprite, "free");
    EXPECT_EQ(Store().GetString("LastTime", "?"), "");
    panel->EventSpinFree();
    EXPECT_EQ(Played("audioSpin"), 1) << "the free spin is offered";
}

TEST_F(MetaSpin, StoredWaitsAndCountsNoPanelWritesNeverLockTheFreeSpin) {
    // NaN is neither below nor above any limit, so it slips through a plain range check.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* lastTime;
        float wait;
        float spins;
        const char* caption;  // right after opening, the free spin's wait being 3600 s
    } cases[] = {
        {"2026-03-01 12:00:00", 1e38f, 0.0f, "01:00:00"},  // at most the panel's own wait
        {"2026-03-01 12:00:00", nan, 0.0f, "Spin"},
        {"2026-03-01 12:00:00", -5.0f, 0.0f, "Spin"},
        {"2026-03-01 12:00:00", 600.0f, nan, "00:10:00"},
        {"9999-03-01 12:00:00", 600.0f, 1e30f, "Spin"},  // years no clock can hold: no wait
        {"1000-03-01 12:00:00", 600.0f, -3.0f, "Spin"},
        {"2263-01-01 00:00:00", 600.0f, 21.0f, "Spin"},
    };
    // No time has passed on the clock in the first four rows, so the caption is the wait after
    // limiting: 1e38 falls to 3600, NaN and -5 to none, and 600 stays 00:10:00.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastTime + std::string(" ") + std::to_string(c.wait));
        Store().SetString("LastTime", c.lastTime);
        Store().SetFloat("TimeOfflineNow", c.wait);
        Store().SetFloat("ProcessSpin", c.spins);
        Open(3600.0f);
        EXPECT_EQ(caption->text, c.caption);
        // NaN, 1e30, -3 and 21 lie outside the bar's 0 to 20 and are dropped, not pulled to the
        // nearest end: 21 would otherwise show a full bar.
        EXPECT_FLOAT_EQ(bar->fillAmount, 0.0f) << "the spin count starts a fresh bar";
        if (std::string(c.caption) != "Spin") {
            // 3601 s outlasts the longest wait the panel accepts, 3600 s, so a countdown that is
            // still going would be a locked spin.
            Run(3601.0f);
            Frames(2);
            EXPECT_EQ(caption->text, "Spin") << "the wait ends";
        }
        engine->Destroy(panelObject);
        Frames(1);
    }
}

TEST_F(MetaSpin, TheWaitSurvivesARestartOfTheGame) {
    // What a closed game left behind: 1000 s left at 12:00; the game starts again at 12:05.
    Store().SetString("LastTime", "2026-03-01 12:00:00");
    Store().SetFloat("TimeOfflineNow", 1000.0f);
    // The clock stood at noon, so 1000 - 300 leaves 700 s, or 00:11:40.
    Clock().Advance(300.0);
    Open();
    EXPECT_EQ(caption->text, "00:11:40");
    EXPECT_EQ(freeButton->sprite, "none");
    Run(700.0f);
    Frames(2);
    EXPECT_EQ(caption->text, "Spin");
    EXPECT_EQ(Store().GetString("LastTime", "?"), "");
}

TEST_F(MetaSpin, AFreeSpinStoresItsWaitAsItStarts) {
    // A game killed with the panel open never runs the closing step.
    Open(1001.0f);
    panel->EventSpinFree();
    EXPECT_EQ(Store().GetString("LastTime", ""), "2026-03-01 12:00:00");
    EXPECT_FLOAT_EQ(Store().GetFloat("TimeOfflineNow", 0.0f), 1001.0f);
    // What the next start reads: the wait, not a second free spin.
    engine->Destroy(panelObject);
    Frames(1);
    // 300 s away is less than the 1001 s stored, so about 701 s of wait remain and the button
    // stays off.
    Clock().Advance(300.0);
    Open(1001.0f);
    EXPECT_EQ(freeButton->sprite, "none");
    EXPECT_NE(caption->text, "Spin");
}

TEST_F(MetaSpin, TheBarMakesBonusesCollectableAtThreeEightAndTwenty) {
    struct Case {
        float before;
        int bonus;
    };
    // Starting counts are one short of a mark: 2 + 1 = 3, 7 + 1 = 8, 19 + 1 = 20.
    for (const Case c : {Case{2, 0}, Case{7, 1}, Case{19, 2}}) {
        SCOPED_TRACE(c.bonus);
        Store().SetFloat("ProcessSpin", c.before);
        Open(0.0f);
        FreeSpin();
        EXPECT_FLOAT_EQ(Store().GetFloat("ProcessSpin", -1), c.before + 1);
        EXPECT_FLOAT_EQ(bar->fillAmount, (c.before + 1) / 20.0f);
        EXPECT_EQ(Key("process" + std::to_string(c.bonus)), 0);
        // The light belongs to the last bonus alone.
        EXPECT_EQ(light->ActiveSelf(), c.bonus == 2);
        EXPECT_GT(Scale(c.bonus), 1.01f) << "pulsing toward 1.4";
        for (int other = 0; other < 3; ++other)
            if (other != c.bonus) {
                EXPECT_FLOAT_EQ(Scale(other), 1.0f);
            }
        engine->Destroy(panelObject);
        Frames(1);
        // All three are marked collected, or opening the next case at 7 would restore the first
        // bonus's pulse and upset the check that the others rest.
        for (int i = 0; i < 3; ++i) Store().SetInt("process" + std::to_string(i), 1);
    }
}

TEST_F(MetaSpin, TheTwentyFirstSpinStartsANewCycleAndAnUncollectedBonusCarriesOver) {
    Store().SetFloat("ProcessSpin", 19);
    Open(0.0f);
    FreeSpin();  // the 20th
    EXPECT_FLOAT_EQ(bar->fillAmount, 1.0f);
    Run(1.0f);   // the free wait of 0 s ends
    // The 20th filled the bar; now the count goes from 20 to 1, not to 21, so the bar shows 1 /
    // 20.
    FreeSpin();  // the 21st
    EXPECT_FLOAT_EQ(Store().GetFloat("ProcessSpin", -1), 1);
    EXPECT_FLOAT_EQ(bar->fillAmount, 1.0f / 20.0f);
    EXPECT_EQ(Key("process2"), 0) << "still collectable in the new cycle";
    EXPECT_FLOAT_EQ(Scale(2), 1.0f) << "but no longer pulsing";
    // The next first set-up (a new panel) pulses it again, and collecting pays it.
    engine->Destroy(panelObject);
    Frames(1);
    // A waiting bonus pulses at set-up when the count has reached its mark, so the count is put
    // back to 20.
    Store().SetFloat("ProcessSpin", 20);
    Open(0.0f);
    Run(0.5f);
    EXPECT_GT(Scale(2), 1.05f);
    EXPECT_TRUE(light->ActiveSelf());
    // Two spins have paid already, so the bonus is measured as a difference: index 2 pays 100 * 3
    // = 300.
    const int coins = InfoPlayer::CoinPlayer;
    panel->EventGetProcess(2);
    EXPECT_EQ(Key("process2"), 1);
    EXPECT_EQ(InfoPlayer::CoinPlayer, coins + 300);
    EXPECT_FLOAT_EQ(Scale(2), 1.0f);
    EXPECT_FALSE(light->ActiveSelf());
}

TEST_F(MetaSpin, FirstSetUpRestoresOnlyThePulsesTheBarHasReached) {
    // All three are earned by their keys, and the count of 9 decides: it is past 3 and 8 but short
    // of 20.
    for (int i = 0; i < 3; ++i) Store().SetInt("process" + std::to_string(i), 0);
    Store().SetFloat("ProcessSpin", 9);
    Open();
    Run(0.5f);
    EXPECT_GT(Scale(0), 1.05f);
    EXPECT_GT(Scale(1), 1.05f);
    EXPECT_FLOAT_EQ(Scale(2), 1.0f) << "below 20 the third bonus is not looked at";
    EXPECT_FALSE(light->ActiveSelf());
    EXPECT_FLOAT_EQ(bar->fillAmount, 9.0f / 20.0f);
}

TEST_F(MetaSpin, ABonusThatIsNotCollectableDoesNothingSilently) {
    Open();
    // With process1 never written the bonus is not earned; the call returns before the click, the
    // payment and the store.
    panel->EventGetProcess(1);
    EXPECT_EQ(Played("audioClipClick"), 0);
    EXPECT_EQ(InfoPlayer::CoinPlayer, 0);
    EXPECT_EQ(Key("process1"), -1) << "nothing written";
}

TEST_F(MetaSpin, CloseGoesHomeWithAClick) {
    Open();
    // The wheel stands still here, so the close that is refused during a turn goes through.
    panel->EventClose();
    EXPECT_FALSE(panelObject->ActiveSelf());
    EXPECT_TRUE(home->ActiveSelf());
    EXPECT_EQ(Played("audioClipClick"), 1);
}

}  // namespace
}  // namespace hs::game
