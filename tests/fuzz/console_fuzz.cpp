// Fuzz target: console lines against the shipped game, headless. Each input is up to 16 lines,
// run one after another in one long-lived game (started once, as a script would find it). Only
// quit may end a session, so it is skipped, and so are frame counts that would only make the run
// slow. Every line must answer one JSON object with "ok".
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/console.h"
#include "app/headless_app.h"
#include "fuzz/fuzz_support.h"

namespace hs::fuzz {
namespace {

app::HeadlessGame& Game() {
    static app::HeadlessGame* game = [] {
        SilenceLog();
        auto* g = new app::HeadlessGame({.contentDir = ShippedContent().string()});
        (void)g->Start();
        g->Command("wait 3.5");  // the loading screen hands over to the game scene
        return g;
    }();
    return *game;
}

// Frames, waits and drags longer than this add nothing but time.
bool TooSlow(const std::vector<std::string>& words) {
    auto over = [&](size_t i, double limit) {
        if (i >= words.size()) return false;
        char* end = nullptr;
        double v = std::strtod(words[i].c_str(), &end);
        return end != words[i].c_str() && !(v <= limit);
    };
    const std::string& c = words.front();
    return (c == "frames" && over(1, 120)) || (c == "wait" && over(1, 2.0)) ||
           (c == "drag" && over(5, 2.0));
}

}  // namespace
}  // namespace hs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hs;
    using namespace hs::fuzz;
    app::HeadlessGame& game = Game();
    std::string_view text = AsText(data, size);
    int lines = 0;
    while (!text.empty() && lines < 16) {
        size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto words = app::SplitWords(line);
        if (words.empty() || words.front() == "quit" || TooSlow(words)) continue;
        ++lines;
        std::string answer = game.Command(line);
        if (answer.empty()) continue;  // a comment
        auto reply = nlohmann::json::parse(answer, nullptr, false);
        if (reply.is_discarded() || !reply.is_object() || !reply.contains("ok")) __builtin_trap();
    }
    return 0;
}
