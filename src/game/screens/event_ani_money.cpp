#include "game/screens/event_ani_money.h"

#include "engine/ui/canvas.h"
#include "game/services/audio_manager.h"

namespace hs::game {

namespace {

// The coins' two legs (0.7 s burst + 0.8 s flight) end together with this delay.
constexpr float kFlightSeconds = 1.5f;

void PlayGameClip(AssetRef<AudioClip> AudioManager::*clip) {
    if (AudioManager* audio = AudioManager::instance.Get())
        audio->PlayAudio(true, false, 1.0f, audio->audioGame, audio->*clip);
}

}  // namespace

void EventAniMoney::RunAniMoney(glm::vec3 posStart, std::function<void(bool)> callback) {
    Object* parent = parentMoney.Get();
    if (parent) {
        if (auto* rect = parent->GetComponent<RectTransform>())
            rect->SetCanvasPosition(glm::vec2(posStart));
        else
            parent->SetPosition(posStart);
    }
    if (Object* lock = lockMoney.Get()) lock->SetActive(true);
    PlayGameClip(&AudioManager::audioClipCollectCoinF);
    if (parent) {
        for (size_t i = 0; i < parent->ChildCount(); ++i) {
            Object* coin = parent->Child(i);
            // A coin still flying from an earlier flight starts over from the new point.
            coin->SetActive(false);
            coin->SetActive(true);
        }
    }
    callbackAniMoney.push_back(std::move(callback));
    Invoke("DelayCallBack", kFlightSeconds, [this] { DelayCallBack(); });
}

void EventAniMoney::DelayCallBack() {
    PlayGameClip(&AudioManager::audioClipCollectCoinS);
    std::function<void(bool)> callback;
    if (!callbackAniMoney.empty()) {
        callback = std::move(callbackAniMoney.front());
        callbackAniMoney.pop_front();
    }
    // The payout comes before the overlay lifts; a flight the callback starts keeps it up.
    if (callback) callback(true);
    if (callbackAniMoney.empty())
        if (Object* lock = lockMoney.Get()) lock->SetActive(false);
}

glm::vec3 EventAniMoney::PointOf(const Object& object) {
    if (auto* rect = object.GetComponent<RectTransform>(); rect && rect->RootCanvas())
        return glm::vec3(rect->CanvasPosition(), 0.0f);
    return object.Position();
}

void EventAniMoney::Start() {
    instance = this;
}

void EventAniMoney::Fields(FieldVisitor& v) {
    v("parentMoney", parentMoney);
    v("lockMoney", lockMoney);
}

}  // namespace hs::game
