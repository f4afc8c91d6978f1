#pragma once
// A component that runs one given step in its next Update, the way game components act mid-frame.
#include <functional>
#include <utility>

#include "engine/core/component.h"

namespace hs::test {

class UpdateOnce : public Component {
    HS_COMPONENT(UpdateOnce)
public:
    std::function<void()> once;
    void Update() override {
        if (once) std::exchange(once, nullptr)();
    }
};

}  // namespace hs::test
