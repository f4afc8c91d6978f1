// Templates, nested instances, references and the content error lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/content/assets.h"
#include "engine/content/component_registry.h"
#include "engine/content/content_setup.h"
#include "engine/content/json_fields.h"
#include "engine/content/json_text.h"
#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "support/temp_dir.h"

namespace hs {
namespace {

// Writes small JSON templates and scenes into a temporary folder, loads them through the engine's
// content services and checks the objects or error lines that come out. One probe component
// carries the kinds of field under test: references, numbers, a string, a list of structs and an
// asset. The fixture registers that component and a loader for its asset type before a test body
// runs, because a template naming either one fails to load without them. The error tables do
// without the fixture: they pass their texts to ValidateContent or ParseJsonText and match a
// substring of the message.
struct Tint : Asset {};

struct Spot {
    glm::vec3 at{0.0f};
    int weight = 1;
    Ref<Object> mark;
    // Each name here is the JSON key and also a step in paths: the first element's weight is
    // reported as /components/0/spots/0/weight and read from the console as spots.0.weight.
    void Fields(FieldVisitor& v) {
        v("at", at);
        v("weight", weight);
        v("mark", mark);
    }
};

class Pointer : public Component {
    HS_COMPONENT(Pointer)
public:
    Ref<Object> target;
    Ref<Pointer> peer;
    int count = 0;
    float speed = 1.5f;
    std::string label;
    std::vector<Spot> spots;
    AssetRef<Tint> tint;
    // Left out of Fields on purpose of the checks: content cannot set it, so its value comes from
    // Awake calls alone.
    int awakeCount = 0;
    void Fields(FieldVisitor& v) override {
        v("target", target);
        v("peer", peer);
        // The one required field. A Pointer without it gives an error line of its own, so
        // templates here that test something else still give a count, even if it is 0.
        v("count", count, kFieldRequired);
        v("speed", speed);
        v("label", label);
        v("spots", spots);
        v("tint", tint);
    }
    void Awake() override { ++awakeCount; }
};

struct ContentFixture : ::testing::Test {
    // Declared before the engine: members are destroyed in reverse order, so the folder object
    // outlives the engine that was given a path inside it.
    test::TempDir dir;
    Engine engine;
    void SetUp() override {
        // No content file has been written yet at this point. Each test writes its files
        // afterwards and they are read when it loads them by name.
        auto& registry = InstallContent(engine, dir.Path() / "content");
        registry.Register<Pointer>();
        engine.GetService<Assets>()->SetLoader<Tint>(
            "tint", [](const std::string& n) -> Result<AssetRef<Tint>> {
                if (n == "red") return AssetRef<Tint>(std::make_shared<Tint>());
                return Error{"unknown tint"};
            });
    }
    // Takes the bare name, without folder or extension: "pair" stands for
    // content/templates/pair.json.
    AssetRef<Template> Load(const std::string& name) {
        return engine.GetService<Assets>()->Get<Template>(name);
    }
};

TEST_F(ContentFixture, InstancesReferToTheirOwnCopy) {
    dir.Write("content/templates/pair.json", R"({
        // comments are allowed
        "name": "Pair",
        "components": [{"type": "Pointer", "count": 2, "target": "@Left", "peer": "@Right",
                        "spots": [{"at": [1, 2, 3]}, {"weight": 5}], "tint": "red"}],
        "children": [{"name": "Left"}, {"name": "Right", "components": [{"type": "Pointer", "count": 0}]}]
    })");
    auto tmpl = Load("pair");
    ASSERT_TRUE(tmpl);
    Object* a = Instantiate(engine, *tmpl);
    // The second copy from the same template is what gives the test its force: a reference bound
    // to the template or to the first copy would still look right with one instance.
    Object* b = Instantiate(engine, *tmpl);
    auto* pa = a->GetComponent<Pointer>();
    auto* pb = b->GetComponent<Pointer>();
    EXPECT_EQ(pa->target.Get(), a->Find("Left"));
    EXPECT_EQ(pb->target.Get(), b->Find("Left"));
    // The text names an object, and the field's type picks the component on it. That is why Right
    // carries a Pointer of its own; without one the load fails with "has no Pointer component".
    EXPECT_EQ(pa->peer.Get(), a->Find("Right")->GetComponent<Pointer>());
    ASSERT_EQ(pa->spots.size(), 2u);
    EXPECT_EQ(pa->spots[0].at, glm::vec3(1, 2, 3));
    EXPECT_EQ(pa->spots[1].weight, 5);
    EXPECT_TRUE(pa->tint);
    EXPECT_EQ(pa->awakeCount, 1) << "fields are loaded before Awake";
}

TEST_F(ContentFixture, NestedInstanceWithOverrides) {
    dir.Write("content/templates/leaf.json",
              R"({"name": "Leaf", "components": [{"type": "Pointer", "count": 1}],
        "children": [{"name": "Cap", "active": true}]})");
    // Override keys are paths from the nested instance's root: ":Pointer" has an empty object part
    // and so means the component on the root itself, while "Cap" means the child object. L1 gets
    // overrides and L2 gets none, so the two can be compared.
    dir.Write("content/templates/tree.json", R"({"name": "Tree", "children": [
        {"template": "leaf", "name": "L1", "position": [0, 2, 0],
         "overrides": {":Pointer": {"count": 7, "target": "@L2"}, "Cap": {"active": false}}},
        {"template": "leaf", "name": "L2"}]})");
    // The temporary handle returned by Load lives until the end of the full expression, so the
    // template stays held while Instantiate runs.
    Object* t = Instantiate(engine, *Load("tree"));
    Object* l1 = t->Find("L1");
    ASSERT_TRUE(l1);
    EXPECT_EQ(l1->GetComponent<Pointer>()->count, 7);
    // L2 exists in the outer tree and not in leaf, so a reference written in an override has to be
    // looked up among the names of the template that holds the override.
    EXPECT_EQ(l1->GetComponent<Pointer>()->target.Get(), t->Find("L2"));
    EXPECT_FALSE(l1->Find("Cap")->ActiveSelf());
    EXPECT_EQ(l1->LocalPosition().y, 2.0f);
    // Still the leaf's own count: the 7 given to L1 must not be written back into the shared
    // template.
    EXPECT_EQ(t->Find("L2")->GetComponent<Pointer>()->count, 1);
}

TEST_F(ContentFixture, AReferenceInsideAListElementResolves) {
    // The component's only reference sits in its second element: it still takes the
    // references pass.
    dir.Write("content/templates/marked.json", R"({
        "components": [{"type": "Pointer", "count": 1, "spots": [{"weight": 2}, {"mark": "@Kid"}]}],
        "children": [{"name": "Kid"}]
    })");
    Object* o = Instantiate(engine, *Load("marked"));
    auto* p = o->GetComponent<Pointer>();
    ASSERT_EQ(p->spots.size(), 2u);
    // The first element names no mark and stays null, so the reference resolved for the second
    // element must land in that element only.
    EXPECT_EQ(p->spots[0].mark.Get(), nullptr);
    EXPECT_EQ(p->spots[1].mark.Get(), o->Find("Kid"));
}

TEST_F(ContentFixture, DumpFieldForTheConsole) {
    dir.Write(
        "content/templates/one.json",
        R"({"name": "One", "components": [{"type": "Pointer", "count": 3, "target": "@", "spots": [{"weight": 9}]}]})");
    Object* o = Instantiate(engine, *Load("one"));
    bool found = false;
    auto* p = o->GetComponent<Pointer>();
    EXPECT_EQ(DumpField(*p, "count", found), 3);
    EXPECT_TRUE(found);
    // A bare "@" refers to the object that holds the component, and a reference is dumped as the
    // name of its object, here "One".
    EXPECT_EQ(DumpField(*p, "target", found), "One");
    EXPECT_EQ(DumpField(*p, "spots.0.weight", found), 9);
    // An earlier lookup left found true, so the check below passes only if a failed lookup clears
    // it.
    DumpField(*p, "nothing", found);
    EXPECT_FALSE(found);
}

TEST(ContentErrors, EachProblemGivesOneLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* expected;  // a substring of the single error line
    };
    // Each text holds a single fault. The misspelt "cuont" case still gives count, or the missing
    // required field would add a second line. For the number limits, 4294967296 is 2^32 and would
    // become layer 0 if cut to 32 bits; -2147483649 is one below the smallest int; 1e39 is past
    // the largest float, about 3.4e38; -2e9 fits a float, so only a limit on size can refuse it.
    std::vector<Case> cases = {
        {"unknown component", R"({"components": [{"type": "Nope"}]})",
         "t.json: /components/0/type: unknown component 'Nope'"},
        {"unknown field", R"({"components": [{"type": "Pointer", "count": 1, "cuont": 2}]})",
         "t.json: /components/0/cuont: unknown field"},
        {"wrong type", R"({"components": [{"type": "Pointer", "count": "two"}]})",
         "/components/0/count: expected an integer, got a string"},
        {"dangling reference",
         R"({"components": [{"type": "Pointer", "count": 1, "target": "@Missing"}]})",
         "/components/0/target: dangling reference '@Missing'"},
        {"missing asset", R"({"components": [{"type": "Pointer", "count": 1, "tint": "blue"}]})",
         "/components/0/tint: missing tint 'blue'"},
        {"missing required", R"({"components": [{"type": "Pointer"}]})",
         "/components/0/count: required field is missing"},
        {"wrong component on reference",
         R"({"components": [{"type": "Pointer", "count": 1, "peer": "@Kid"}], "children": [{"name": "Kid"}]})",
         "'@Kid' has no Pointer component"},
        {"bad vector", R"({"position": [1, 2]})", "/position: expected an array of 3 numbers"},
        {"unknown node key", R"({"colour": 1})", "/colour: unknown field"},
        // Misspelt node keys as long as real ones, and each node property of the wrong kind.
        {"node key as long as children", R"({"childern": []})", "/childern: unknown field"},
        {"node key as long as scale", R"({"Scale": 1})", "/Scale: unknown field"},
        {"name not a string", R"({"name": 3})", "/name: expected a string"},
        {"tag not a string", R"({"tag": true})", "/tag: expected a string"},
        {"active not a boolean", R"({"active": 1})", "/active: expected a boolean"},
        {"rotation not three numbers", R"({"rotation": 90})", "/rotation: expected an array"},
        {"children not a list", R"({"children": {}})", "/children: expected an array"},
        {"nested element type",
         R"({"components": [{"type": "Pointer", "count": 1, "spots": [{"weight": 1.5}]}]})",
         "/components/0/spots/0/weight: expected an integer"},
        // A name an element read is still unknown on the component, and each element's
        // unknown keys are its own.
        {"element's name on the component",
         R"({"components": [{"type": "Pointer", "count": 1, "spots": [{"weight": 1}], "weight": 2}]})",
         "t.json: /components/0/weight: unknown field"},
        {"unknown key in a later element",
         R"({"components": [{"type": "Pointer", "count": 1, "spots": [{"weight": 1}, {"weihgt": 2}]}]})",
         "t.json: /components/0/spots/1/weihgt: unknown field"},
        {"missing template", R"({"children": [{"template": "ghost"}]})",
         "/children/0/template: missing template 'ghost'"},
        {"not json", "{ nope", "not valid JSON"},
        {"a number beyond a double", R"({"rotation": [0, 1e879, 0]})", "not valid JSON"},
        // Numbers that would wrap, overflow a float or are no distance at all.
        {"int above 32 bits", R"({"components": [{"type": "Pointer", "count": 4294967296}]})",
         "/components/0/count: expected an integer from -2147483648 to 2147483647"},
        {"int below 32 bits", R"({"components": [{"type": "Pointer", "count": -2147483649}]})",
         "/components/0/count: expected an integer"},
        {"huge float", R"({"components": [{"type": "Pointer", "count": 1, "speed": 1e39}]})",
         "/components/0/speed: expected a number (finite, at most 1e9)"},
        {"huge nested float",
         R"({"components": [{"type": "Pointer", "count": 1, "spots": [{"at": [0, 1e300, 0]}]}]})",
         "/components/0/spots/0/at: expected an array of 3 numbers"},
        {"layer wraps to 0", R"({"layer": 4294967296})",
         "/layer: expected an integer from 0 to 31"},
        {"huge position", R"({"position": [1e39, 0, 0]})", "/position: expected an array of 3"},
        {"huge scale", R"({"scale": 1e300})", "/scale: expected a number or an array of 3"},
        {"absurd position", R"({"position": [0, 0, -2e9]})", "/position: expected"},
        // Long texts are quoted short.
        {"long unknown key", R"({")" + std::string(5000, 'k') + R"(": 1})", "/kkkkkkkkkkkkkkkk"},
        {"deep children",
         [] {
             // Each round opens a list and an object, so with the outer brace 40001 brackets nest.
             // The text is balanced and otherwise valid, which leaves depth as its only fault.
             std::string s = "{";
             for (int i = 0; i < 20000; ++i) s += R"("children": [{)";
             for (int i = 0; i < 20000; ++i) s += "}]";
             return s + "}";
         }(),
         "nests deeper than 128 levels"},
        {"climbing out of the content folder",
         R"({"children": [{"template": "../../../../etc/passwd"}]})",
         "/children/0/template: missing template '../../../../etc/passwd': asset names are paths"
         " inside the content folder"},
        {"an absolute path", R"({"children": [{"template": "/etc/passwd"}]})",
         "asset names are paths inside the content folder"},
    };
    for (auto& c : cases) {
        // A new folder per case keeps t.json the only content file, so an earlier case cannot add
        // to the count of errors.
        test::TempDir dir;
        dir.Write("content/templates/t.json", c.text);
        // The callback receives the engine used for the check, and the component and tint loader
        // must be registered on it. Otherwise each Pointer would be reported as an unknown
        // component, hiding the fault under test.
        auto errors = ValidateContent(dir.Path() / "content", [](Engine& e) {
            e.GetService<ComponentRegistry>()->Register<Pointer>();
            e.GetService<Assets>()->SetLoader<Tint>(
                "tint", [](const std::string& n) -> Result<AssetRef<Tint>> {
                    if (n == "red") return AssetRef<Tint>(std::make_shared<Tint>());
                    return Error{"unknown tint"};
                });
        });
        // An ASSERT, since the lines after it read errors[0], which does not exist when the list
        // is empty.
        ASSERT_EQ(errors.size(), 1u) << c.what << ": " << (errors.empty() ? "" : errors[0]);
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << c.what << ": " << errors[0];
        EXPECT_LT(errors[0].size(), 400u) << c.what << ": the line quotes a short excerpt";
    }
}

// The nesting bound holds whatever hides brackets from the count: strings, escapes, comments.
TEST(ContentErrors, NestingBoundSeesOnlyTheParsersBrackets) {
    // Wraps the inner text in that many arrays: nest(2) gives [[1]].
    auto nest = [](int levels, const std::string& inner = "1") {
        return std::string(size_t(levels), '[') + inner + std::string(size_t(levels), ']');
    };
    // More closers than any case has openers to spare: if they were counted, 130 levels would seem
    // to fall back to none and the bound would be missed.
    const std::string closers(300, ']');
    struct Case {
        std::string what, text;
        const char* error;  // nullptr: it parses
    };
    // The edge lies between 129 and 130 nested arrays, so the outermost one acts as level 0 and
    // the 128 in the message counts the levels below it.
    const char* deep = "nests deeper than 128 levels";
    // Cases at 129 levels fail if a hidden opener is counted: the escaped quote case would reach
    // 133 if \" were taken as the end of the string. The last case puts a syntax fault before 200
    // levels, so the fault that comes first in the text must be the one reported.
    const std::vector<Case> cases = {
        {"129 levels", nest(129), nullptr},
        {"130 levels", nest(130), deep},
        {"brackets in a string", nest(129, "\"" + std::string(300, '[') + "\""), nullptr},
        {"an escaped quote keeps the string open", nest(129, R"("\"[[[[")"), nullptr},
        {"closers in a string do not lift the count", nest(130, "\"" + closers + "\""), deep},
        {"closers in a line comment", nest(130, "1 //" + closers + "\n"), deep},
        {"closers in a block comment", nest(130, "1 /*" + closers + "*/"), deep},
        {"openers in comments", nest(129, "/*[[[[*/ 1 //[[[[\n"), nullptr},
        {"a fault before the depth", "[1,,]" + nest(200), "not valid JSON"},
    };
    for (const auto& c : cases) {
        auto parsed = ParseJsonText(c.text);
        ASSERT_EQ(bool(parsed), !c.error) << c.what << ": " << (parsed ? "" : parsed.error());
        if (c.error) {
            EXPECT_NE(parsed.error().find(c.error), std::string::npos)
                << c.what << ": " << parsed.error();
        }
    }
    // The line break inside the raw string ends the // comment; without it the closing brace would
    // belong to the comment.
    auto value = ParseJsonText(R"({"a": "[{", /* ]} */ "b": [1, 2] // ]]
    })");
    ASSERT_TRUE(value);
    EXPECT_EQ(value.value()["a"], "[{");
    EXPECT_EQ(value.value()["b"].size(), 2u);
}

TEST(ContentErrors, FanOutStopsAtTheFirstCycleOrAtTheObjectBound) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* expected;
    };
    // Builds a template whose 20 children all instance the next one. Built alone, e makes 21
    // objects, d 421, c 8421 and b 168421, so only b and a pass the limit of 100000.
    auto fan = [](const std::string& next) {
        std::string children;
        for (int i = 0; i < 20; ++i)
            children += (i ? "," : "") + std::string(R"({"template": ")") + next + R"("})";
        return R"({"children": [)" + children + "]}";
    };
    const Case cases[] = {
        // Depth alone would allow 4^16 copies of a template that instances itself.
        {"self-instancing",
         {{"a", R"({"children": [{"template": "a"}, {"template": "a"}, {"template": "a"}]})"}},
         "templates/a.json: /children/0/template: templates nest too deep"},
        // Five levels of twenty distinct templates: 3.2 million objects.
        {"wide and shallow",
         {{"a", fan("b")},
          {"b", fan("c")},
          {"c", fan("d")},
          {"d", fan("e")},
          {"e", fan("f")},
          {"f", "{}"}},
         "more than 100000 objects in one build"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        for (auto& [name, text] : c.files) dir.Write("content/templates/" + name + ".json", text);
        // These templates have no components, so there is nothing to register and no callback is
        // given.
        auto errors = ValidateContent(dir.Path() / "content", nullptr);
        // One line per file that reaches the bound, at most.
        ASSERT_FALSE(errors.empty()) << c.what;
        EXPECT_LE(errors.size(), c.files.size()) << c.what << ": " << errors[0];
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << c.what << ": " << errors[0];
    }
}

TEST_F(ContentFixture, SceneLoadHeldUntilAllowed) {
    dir.Write(
        "content/scenes/Next.json",
        R"({"objects": [{"name": "A", "components": [{"type": "Pointer", "count": 1, "target": "@B"}]}, {"name": "B"}]})");
    auto op = engine.LoadSceneAsync("Next");
    // Set before the first frame runs, so the load has no chance to activate early.
    op->allowSceneActivation = false;
    // Half a second of frames at 60 per second: however far the load gets in that time, the old
    // scene must stay active.
    for (int i = 0; i < 30; ++i) engine.Frame(1 / 60.f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(engine.ActiveScene().Find("A"), nullptr);
    op->allowSceneActivation = true;
    engine.Frame(1 / 60.f);
    EXPECT_TRUE(op->isDone);
    Object* a = engine.ActiveScene().Find("A");
    ASSERT_TRUE(a);
    // A and B are both top-level objects, so references in a scene file are looked up across the
    // whole scene and not only below the object that holds them.
    EXPECT_EQ(a->GetComponent<Pointer>()->target.Get(), engine.ActiveScene().Find("B"));
}

TEST_F(ContentFixture, PersistentObjectsSurviveSceneChange) {
    dir.Write("content/scenes/Empty.json", R"({"objects": []})");
    Object* keep = engine.CreateObject("Keep");
    Object* drop = engine.CreateObject("Drop");
    // Taken before the load because a raw pointer cannot tell that its object is gone, while a Ref
    // tests false once the object is destroyed.
    Ref<Object> k(keep), d(drop);
    engine.DontDestroyOnLoad(keep);
    // No Frame call follows, so the old scene's objects must already be gone when this returns.
    ASSERT_TRUE(engine.LoadSceneNow("Empty").ok());
    EXPECT_TRUE(k);
    EXPECT_FALSE(d);
}

}  // namespace
}  // namespace hs
