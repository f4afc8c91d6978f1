#include "game/screens/panel_spin.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/tween_service.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render_components.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/graphics.h"
#include "game/flow/constance_key_word.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/screens/meta_internal.h"
#include "game/services/applovin_max_manager.h"
#include "game/services/audio_manager.h"

namespace hs::game {

namespace {

constexpr float kSpinsPerBar = 20.0f;
constexpr float kTurnSeconds = 6.0f;
constexpr float kFullTurns = 1440.0f;  // four whole turns before the sector comes round
constexpr float kBarSeconds = 0.5f;
constexpr float kPulseSeconds = 1.0f;
constexpr float kReachedPulse = 1.4f;   // a bonus just reached in the bar
constexpr float kRestoredPulse = 1.2f;  // a bonus still waiting at the panel's first opening
constexpr int kBonusAt[] = {3, 8, 20};

TweenService* Tweens(const Component& c) {
    return c.GetEngine().GetService<TweenService>();
}

// The wait caption: hours (whole days are not shown), minutes and seconds, two digits each.
std::string WaitCaption(float seconds) {
    const long long whole = static_cast<long long>(std::floor(std::max(seconds, 0.0f)));
    return fmt::format("{:02}:{:02}:{:02}", (whole / 3600) % 24, (whole / 60) % 60, whole % 60);
}

}  // namespace

// --- buttons -----------------------------------------------------------------------------------

void PanelSpin::EventSpinFree() {
    meta::PlayClick();
    if (!isClickSpin || timeOfflineNow > 0.0f) return;
    meta::SetSprite(imgButtonSpinFree.Get(), sprNoSpin);
    // Stored now, not when the panel closes: a game killed with the panel open must not
    // offer the free spin again at once.
    if (KeyValueStore* store = meta::Store(*this)) {
        store->SetString(PlayerKeys::LastTime,
                         FormatLocalDateTime(GetEngine().GetLocalClock().Now()));
        store->SetFloat(PlayerKeys::TimeOfflineNow, totalTimeOffline);
    }
    Ref<PanelSpin> self(this);
    EventSpin([self] {
        // The wait starts when the wheel stops, not when it was pressed.
        if (PanelSpin* p = self.Get()) {
            p->timeOfflineNow = p->totalTimeOffline;
            p->StartRoutine(p->CountDownTime());
        }
    });
}

void PanelSpin::EventSpinVideo() {
    meta::PlayClick();
    if (!isClickSpin) return;
    ApplovinMaxManager* ads = ApplovinMaxManager::instance.Get();
    if (!ads) return;
    Ref<PanelSpin> self(this);
    ads->ShowRewardedAd([self](bool ok) {
        PanelSpin* p = self.Get();
        if (!ok || !p) return;
        meta::SetSprite(p->imgButtonSpinVideo.Get(), p->sprNoSpin);
        p->EventSpin([self] {
            if (PanelSpin* q = self.Get())
                meta::SetSprite(q->imgButtonSpinVideo.Get(), q->sprSpinVideo);
        });
    });
}

void PanelSpin::EventGetProcess(int _index) {
    if (_index < 0 || _index >= static_cast<int>(rewardProcess.size())) {
        LogError("PanelSpin.EventGetProcess: no bonus {} (the panel has {})", _index,
                 rewardProcess.size());
        return;
    }
    KeyValueStore* store = meta::Store(*this);
    const std::string key = PlayerKeys::ProcessKey(_index);
    if (!store || store->GetInt(key, PlayerKeys::kDefaultProcess) != 0)
        return;  // nothing to collect
    meta::PlayClick();
    store->SetInt(key, 1);
    const RewardProcess& bonus = rewardProcess[_index];
    StopPulse(bonus.icon.Get());
    if (_index == 2)
        if (Object* light = lightRewardProcess.Get()) light->SetActive(false);
    const int coins = bonus.coinReward;
    meta::RunCoinFlight(meta::FlightStart(bonus.icon.Get()),
                        [coins] { meta::UpdateCoin(true, coins); });
}

void PanelSpin::EventClose() {
    if (!isClickSpin) return;  // not while the wheel turns
    meta::ShowPanel(&UiManager::panelHome);
    meta::PlayClick();
}

// --- the spin ------------------------------------------------------------------------------------

void PanelSpin::EventSpin(std::function<void()> _callBack) {
    if (dataSpins.empty()) {
        LogError("PanelSpin: the wheel has no sectors");
        return;
    }
    meta::PlayGameSound(&AudioManager::audioSpin);
    isClickSpin = false;
    const DataSpin& sector = dataSpins[Choose(dataSpins)];
    reward = sector.reward;
    const int prize = reward;
    Ref<PanelSpin> self(this);
    auto stopped = [self, prize, callBack = std::move(_callBack)] {
        if (PanelSpin* p = self.Get()) p->WheelStopped(callBack, prize);
    };
    Object* wheel = spin.Get();
    TweenService* tweens = Tweens(*this);
    if (!wheel || !tweens) {
        LogError("PanelSpin: no wheel or tween service; the spin ends at once");
        stopped();
        return;
    }
    // Through the whole difference: from the angle it reads back (0..360) down past four turns.
    glm::vec3 euler = wheel->LocalEulerAngles();
    tweens
        ->LocalRotate(wheel, {euler.x, euler.y, sector.angle - kFullTurns}, kTurnSeconds,
                      RotateMode::WholeDifference)
        .OnComplete(stopped);
}

void PanelSpin::WheelStopped(const std::function<void()>& callBack, int prize) {
    isClickSpin = true;
    if (callBack) callBack();
    // A full bar is emptied only at the end of the spin after the one that filled it.
    if (processSpin == kSpinsPerBar) {
        processSpin = 0.0f;
        ResetProcess();
    }
    processSpin += 1.0f;
    if (KeyValueStore* store = meta::Store(*this))
        store->SetFloat(PlayerKeys::ProcessSpin, processSpin);
    Ref<PanelSpin> self(this);
    auto barFilled = [self] {
        if (PanelSpin* p = self.Get()) p->BarFilled();
    };
    Image* bar = imgBarProcess.Get();
    TweenService* tweens = Tweens(*this);
    if (bar && tweens) {
        Ref<Image> barRef(bar);
        tweens
            ->To<float>(
                barRef, [barRef] { return barRef ? barRef->fillAmount : 0.0f; },
                [barRef](float f) {
                    if (barRef) barRef->fillAmount = f;
                },
                processSpin / kSpinsPerBar, kBarSeconds)
            .OnComplete(barFilled);
    } else {
        barFilled();
    }
    CallOutPrize(prize);
    meta::RunCoinFlight(meta::FlightStart(posAniCoin.Get()),
                        [prize] { meta::UpdateCoin(true, prize); });
}

void PanelSpin::CallOutPrize(int prize) {
    constexpr float kPopSeconds = 0.35f;
    constexpr float kShownSeconds = 1.6f;
    Text* text = txtPrize.Get();
    if (!text) return;
    text->text = "+" + std::to_string(prize) + "!";
    Object& callOut = text->GetObject();
    callOut.SetActive(true);
    if (TweenService* tweens = Tweens(*this)) {
        callOut.SetLocalScale(glm::vec3(0.2f));
        tweens->Scale(&callOut, 1.0f, kPopSeconds).SetEase(Ease::OutBack);
    }
    Ref<Object> shown(&callOut);
    CancelInvoke("HidePrize");
    Invoke("HidePrize", kShownSeconds, [shown] {
        if (Object* o = shown.Get()) o->SetActive(false);
    });
}

void PanelSpin::BarFilled() {
    for (int i = 0; i < 3; ++i) {
        if (processSpin != static_cast<float>(kBonusAt[i])) continue;
        if (KeyValueStore* store = meta::Store(*this)) store->SetInt(PlayerKeys::ProcessKey(i), 0);
        if (i < static_cast<int>(rewardProcess.size()))
            StartPulse(rewardProcess[i].icon.Get(), kReachedPulse);
        if (i == 2)
            if (Object* light = lightRewardProcess.Get()) light->SetActive(true);
    }
}

int PanelSpin::Choose(const std::vector<DataSpin>& probs) {
    return DrawSector(probs, GetEngine().GetRandom().Value());
}

int PanelSpin::DrawSector(const std::vector<DataSpin>& probs, float value01) {
    float total = 0.0f;
    for (const DataSpin& s : probs) total += static_cast<float>(s.ratio);
    float point = total * value01;
    for (size_t i = 0; i < probs.size(); ++i) {
        if (point < static_cast<float>(probs[i].ratio)) return static_cast<int>(i);
        point -= static_cast<float>(probs[i].ratio);
    }
    return static_cast<int>(probs.size()) - 1;  // the draw landed exactly on the total
}

// --- the bonus pulses ----------------------------------------------------------------------------

void PanelSpin::StartPulse(Object* icon, float scale) {
    TweenService* tweens = Tweens(*this);
    if (!icon || !tweens) return;
    StopPulse(icon);  // one pulse at a time, always from the resting scale
    tweens->Scale(icon, scale, kPulseSeconds).SetLoops(-1, LoopType::Yoyo);
}

void PanelSpin::StopPulse(Object* icon) {
    TweenService* tweens = Tweens(*this);
    if (!icon || !tweens) return;
    tweens->RewindAll(icon);
    tweens->KillAll(icon);
}

void PanelSpin::UpdateProcess() {
    KeyValueStore* store = meta::Store(*this);
    if (!store) return;
    const int looked = processSpin < 8.0f ? 1 : processSpin < kSpinsPerBar ? 2 : 3;
    for (int i = 0; i < looked && i < static_cast<int>(rewardProcess.size()); ++i) {
        if (store->GetInt(PlayerKeys::ProcessKey(i), PlayerKeys::kDefaultProcess) != 0) continue;
        StartPulse(rewardProcess[i].icon.Get(), kRestoredPulse);
        if (i == 2)
            if (Object* light = lightRewardProcess.Get()) light->SetActive(true);
    }
}

void PanelSpin::ResetProcess() {
    // Only the pulses stop: a bonus not collected in the ending cycle stays collectable.
    for (RewardProcess& bonus : rewardProcess) StopPulse(bonus.icon.Get());
}

// --- the free-spin wait --------------------------------------------------------------------------

void PanelSpin::ShowFreeAvailable() {
    meta::SetSprite(imgButtonSpinFree.Get(), sprSpinFree);
    if (Text* t = txtTime.Get()) t->text = ConstanceKeyWord::KeySpin;
}

Routine PanelSpin::CountDownTime() {
    while (true) {
        if (Text* t = txtTime.Get()) t->text = WaitCaption(timeOfflineNow);
        timeOfflineNow -= 1.0f;
        co_await WaitSeconds{1.0f};
        if (timeOfflineNow <= 0.0f) {
            ShowFreeAvailable();
            if (KeyValueStore* store = meta::Store(*this))
                store->SetString(PlayerKeys::LastTime, "");
            co_return;
        }
    }
}

void PanelSpin::OnEnable() {
    KeyValueStore* store = meta::Store(*this);
    if (!store) return;
    const std::string last = store->GetString(PlayerKeys::LastTime, "");
    if (last.empty()) return;  // no wait pending
    const WallTime now = GetEngine().GetLocalClock().Now();
    std::optional<WallTime> closed = ParseLocalDateTime(last);
    if (!closed) {
        // A text that can no longer be read (another format, a damaged store) counts as no
        // wait pending: the free spin is offered rather than locked for good.
        LogWarn(
            "PanelSpin: stored LastTime \"{}\" is not a date-time; the free-spin wait is dropped",
            last);
        timeOfflineNow = 0.0f;
        ShowFreeAvailable();
        store->SetString(PlayerKeys::LastTime, "");
        return;
    }
    // A clock set back since closing counts as no time away, never as negative time.
    timeSpan = std::max(0.0, SecondsBetween(*closed, now));
    // The wait left when the panel closed can never have been longer than the panel's wait; a
    // stored value that is (or is no number) must not lock the free spin for good.
    const float stored = store->GetFloat(PlayerKeys::TimeOfflineNow, 0.0f);
    const float wait =
        std::isnan(stored) ? 0.0f : std::clamp(stored, 0.0f, std::max(totalTimeOffline, 0.0f));
    if (wait != stored)
        LogWarn("PanelSpin: stored TimeOfflineNow = {} lies outside 0..{}; using {}", stored,
                totalTimeOffline, wait);
    const double left = static_cast<double>(wait) - timeSpan;
    if (left <= 0.0) {
        ShowFreeAvailable();
        timeOfflineNow = 0.0f;
        store->SetString(PlayerKeys::LastTime, "");
        return;
    }
    timeOfflineNow = static_cast<float>(left);
    meta::SetSprite(imgButtonSpinFree.Get(), sprNoSpin);
    StartRoutine(CountDownTime());
}

void PanelSpin::OnDisable() {
    if (timeOfflineNow <= 0.0f) return;
    KeyValueStore* store = meta::Store(*this);
    if (!store) return;
    store->SetString(PlayerKeys::LastTime, FormatLocalDateTime(GetEngine().GetLocalClock().Now()));
    store->SetFloat(PlayerKeys::TimeOfflineNow, timeOfflineNow);
}

void PanelSpin::Start() {
    isClickSpin = true;
    if (KeyValueStore* store = meta::Store(*this))
        processSpin = store->GetFloat(PlayerKeys::ProcessSpin, 0.0f);
    // A count outside one bar's cycle would never empty the bar again.
    if (!(processSpin >= 0.0f && processSpin <= kSpinsPerBar)) {
        LogWarn("PanelSpin: stored ProcessSpin = {} lies outside 0..{}; using 0", processSpin,
                kSpinsPerBar);
        processSpin = 0.0f;
    }
    if (Image* bar = imgBarProcess.Get()) bar->fillAmount = processSpin / kSpinsPerBar;
    UpdateProcess();
}

void PanelSpin::Fields(FieldVisitor& v) {
    v("spin", spin, kFieldRequired);
    v("dataSpins", dataSpins);
    v("totalTimeOffline", totalTimeOffline);
    v("txtTime", txtTime);
    v("imgButtonSpinFree", imgButtonSpinFree);
    v("imgButtonSpinVideo", imgButtonSpinVideo);
    v("sprSpinFree", sprSpinFree);
    v("sprSpinVideo", sprSpinVideo);
    v("sprNoSpin", sprNoSpin);
    v("imgBarProcess", imgBarProcess);
    v("posAniCoin", posAniCoin);
    v("txtPrize", txtPrize);
    v("rewardProcess", rewardProcess);
    v("lightRewardProcess", lightRewardProcess);
    v("reward", reward);
    v("processSpin", processSpin);
    v("timeOfflineNow", timeOfflineNow);
    v("isClickSpin", isClickSpin);
}

void PanelSpin::Handlers(HandlerTable& t) {
    t.Add("EventSpinFree", [this] { EventSpinFree(); });
    t.Add("EventSpinVideo", [this] { EventSpinVideo(); });
    t.Add("EventGetProcess", [this](int i) { EventGetProcess(i); });
    t.Add("EventClose", [this] { EventClose(); });
}

}  // namespace hs::game
