// A seeded headless run repeats exactly: the same script twice gives the same world after every
// command (most are one frame), and so does a run that wins a stage, quits and resumes from its
// store. The world's hash covers every object's name, activity and pose and every component's
// declared fields, so a difference anywhere in the game's state shows.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/headless_app.h"
#include "engine/core/asset.h"
#include "engine/store/sqlite_store.h"
#include "support/temp_dir.h"

namespace hs::test {
namespace {

using nlohmann::json;

// FNV-1a over the bytes of every value a component declares.
class HashVisitor final : public FieldVisitor {
public:
    uint64_t hash = 1469598103934665603ull;

    void Bytes(const void* data, size_t size) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    }
    void Text(std::string_view s) {
        Bytes(s.data(), s.size());
        Bytes("", 1);
    }
    // List elements come without a name.
    void Text(const char* s) { Text(std::string_view(s ? s : "")); }
    template <class T>
    void Value(const T& v) {
        Bytes(&v, sizeof v);
    }

    void Visit(const char* name, bool& v, unsigned) override { Named(name, v); }
    void Visit(const char* name, int& v, unsigned) override { Named(name, v); }
    void Visit(const char* name, float& v, unsigned) override { Named(name, v); }
    void Visit(const char* name, std::string& v, unsigned) override {
        Text(name);
        Text(std::string_view(v));
    }
    void Visit(const char* name, glm::vec2& v, unsigned) override { Named(name, v); }
    void Visit(const char* name, glm::vec3& v, unsigned) override { Named(name, v); }
    void Visit(const char* name, glm::vec4& v, unsigned) override { Named(name, v); }
    void Visit(const char* name, glm::quat& v, unsigned) override { Named(name, v); }
    void VisitObject(const char* name, Ref<Object>& v, unsigned) override {
        Text(name);
        Text(v ? v->Path() : "null");
    }
    void VisitComponent(const char* name, ComponentRefSlot& slot, unsigned) override {
        Text(name);
        Component* c = slot.Get();
        Text(c ? c->GetObject().Path() + "." + c->TypeName() : "null");
    }
    void VisitAsset(const char* name, AssetSlot& slot, unsigned) override {
        Text(name);
        Text(slot.Get() ? slot.Get()->name : "null");
    }
    bool BeginStruct(const char* name, unsigned) override {
        Text(name);
        return true;
    }
    void EndStruct() override {}
    bool BeginList(const char* name, size_t& size, unsigned) override {
        Text(name);
        Value(size);
        return true;
    }
    void BeginElement(size_t index) override { Value(index); }
    void EndElement() override {}
    void EndList() override {}

private:
    template <class T>
    void Named(const char* name, const T& v) {
        Text(name);
        Value(v);
    }
};

void HashTree(Object& o, HashVisitor& h) {
    h.Text(o.name);
    h.Value(o.ActiveSelf());
    h.Value(o.WorldMatrix());
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        Component* c = o.ComponentAt(i);
        h.Text(c->TypeName());
        h.Value(c->Enabled());
        c->Fields(h);
    }
    for (size_t i = 0; i < o.ChildCount(); ++i) HashTree(*o.Child(i), h);
}

uint64_t WorldHash(Engine& engine) {
    HashVisitor h;
    h.Value(engine.GetClock().FrameCount());
    h.Value(engine.Time());
    for (Scene* scene : {&engine.ActiveScene(), &engine.PersistentScene()}) {
        h.Text(scene->Name());
        for (size_t i = 0; i < scene->RootCount(); ++i) HashTree(*scene->Root(i), h);
    }
    return h.hash;
}

// Runs each command and hashes the world after it.
std::vector<uint64_t> Play(app::HeadlessGame& game, const std::vector<std::string>& script) {
    std::vector<uint64_t> hashes;
    for (const std::string& line : script) {
        json answer = json::parse(game.Command(line));
        EXPECT_EQ(answer["ok"], true) << line << " -> " << answer.dump();
        hashes.push_back(WorldHash(game.GetEngine()));
    }
    return hashes;
}

// Into play, then run, turn, jump and stop, one frame per command where it matters.
std::vector<std::string> RunAround() {
    std::vector<std::string> s = {"wait 3.5", "press PanelHome.TapToPlay"};
    auto frames = [&s](int n) { s.insert(s.end(), size_t(n), "frames 1"); };
    frames(20);
    s.push_back("joystick 0 1");
    frames(60);
    s.push_back("key space down");
    frames(3);
    s.push_back("key space up");
    s.push_back("joystick 0.8 -0.4");
    frames(60);
    s.push_back("joystick 0 0");
    frames(20);
    return s;
}

// Wins the first stage by visiting its boxes; the win is saved to the store.
std::vector<uint64_t> WinFirstStage(app::HeadlessGame& game) {
    std::vector<uint64_t> hashes =
        Play(game, {"wait 3.5", "press PanelHome.TapToPlay", "wait 0.5"});
    json boxes = json::parse(game.Command("find BoxMission"));
    std::vector<std::string> visits;
    for (const json& b : boxes["value"])
        if (b["active"] == true) {
            visits.push_back("teleport " + b["path"].get<std::string>());
            visits.push_back("wait 0.3");
        }
    EXPECT_FALSE(visits.empty()) << boxes.dump();
    for (uint64_t h : Play(game, visits)) hashes.push_back(h);
    EXPECT_EQ(json::parse(game.Command("store get CheckPointPlayer"))["value"], 1);
    return hashes;
}

TEST(Determinism, TheSameSeededScriptGivesTheSameWorldEveryFrame) {
    std::vector<std::vector<uint64_t>> runs;
    for (int run = 0; run < 2; ++run) {
        app::HeadlessGame game({.seed = 7});
        ASSERT_TRUE(game.Start());
        runs.push_back(Play(game, RunAround()));
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
        ASSERT_EQ(runs[0][i], runs[1][i])
            << "the runs part after command " << i << ": " << RunAround()[i];
    // The script moves the world: a hash that never changes would prove nothing.
    EXPECT_NE(runs[0][2], runs[0].back());
}

TEST(Determinism, AResumedRunRepeatsAsWell) {
    std::vector<std::vector<uint64_t>> runs;
    for (int run = 0; run < 2; ++run) {
        TempDir dir;
        auto open = [&dir] {
            auto store = SqliteStore::Open(dir / "store.db");
            EXPECT_TRUE(store.ok()) << store.error();
            return std::move(store).value();
        };
        std::vector<uint64_t> hashes;
        {
            app::HeadlessGame first({.store = open(), .seed = 7});
            EXPECT_TRUE(first.Start());
            hashes = WinFirstStage(first);
        }
        app::HeadlessGame resumed({.store = open(), .seed = 7});
        ASSERT_TRUE(resumed.Start());
        std::vector<uint64_t> after = Play(resumed, RunAround());
        EXPECT_EQ(json::parse(resumed.Command("get InfoPlayer.CheckPointPlayer"))["value"], 1)
            << "the resumed game starts from the saved stage";
        hashes.insert(hashes.end(), after.begin(), after.end());
        runs.push_back(hashes);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
        ASSERT_EQ(runs[0][i], runs[1][i]) << "the runs part after command " << i;
}

}  // namespace
}  // namespace hs::test
