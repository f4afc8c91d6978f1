#include "game/services/control_vibrate.h"

#include <memory>

#include "engine/core/engine.h"
#include "engine/platform/vibrator.h"
#include "game/flow/info_player.h"

namespace hs::game {

namespace {

Engine* attached = nullptr;

// Lives as a service of the attached engine, so the binding ends with that engine.
struct VibrateAttachment {
    explicit VibrateAttachment(Engine& engine) : engine(&engine) { attached = &engine; }
    ~VibrateAttachment() {
        if (attached == engine) attached = nullptr;
    }
    Engine* engine;
};

// The device without a vibrator service is not an error: the call simply does nothing.
Vibrator* Device() {
    return attached ? attached->GetService<Vibrator>() : nullptr;
}

}  // namespace

void ControlVibrate::Attach(Engine& engine) {
    engine.SetService(std::make_unique<VibrateAttachment>(engine));
}

void ControlVibrate::Vibrate(int64_t milliseconds) {
    if (Vibrator* v = Device()) v->Vibrate(milliseconds);
}

void ControlVibrate::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    if (Vibrator* v = Device()) v->Vibrate(pattern, repeat);
}

void ControlVibrate::Cancel() {
    if (Vibrator* v = Device()) v->Cancel();
}

void ControlVibrate::VibrateIfEnabled(int64_t milliseconds) {
    if (InfoPlayer::SettingRung == 0) Vibrate(milliseconds);
}

}  // namespace hs::game
