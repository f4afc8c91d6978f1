/*
 * Expands a compact course description into a full map template and checks that the result can be
 * played. Builder moves a cursor along the course, stage by stage, placing nodes and writing the
 * matching autoplay steps at the same time, then adds a closing pad, a deadly floor and the
 * MapManager that refers to the nodes by path. Alongside it records a CourseLayout of boxes,
 * jumps, routes and mission boxes. CheckCourseLayout later compares that record with what a
 * JumpReach allows, without reading the JSON again.
 */
#include "game/course/course_builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace hs::game {

using nlohmann::json;

namespace {

constexpr float kStartLength = 4.0f;   // the pad a stage starts on; its checkpoint in the middle
constexpr float kGateLength = 4.0f;    // the run a stage ends on; its finish wall in the middle
constexpr float kFinishLength = 8.0f;  // the closing pad after the last stage
constexpr float kEdgeInset = 0.35f;    // a running jump takes off this far before the edge
constexpr float kLandInset = 0.9f;     // and aims this far beyond the landing edge

json Vec(glm::vec3 v) {
    return json::array({v.x, v.y, v.z});
}

// Takes integers as well as floats. The where text only prefixes the error, so callers that drop
// the error pass an empty one.
Result<glm::vec3> ReadVec(const json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() ||
        !j[2].is_number())
        return Error{where + ": expected [x, y, z]"};
    return glm::vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

// The position is the centre and the scale the full size: Floor notes the same extents for the
// overlap check.
json Box(const std::string& name, glm::vec3 center, glm::vec3 size, const std::string& material) {
    return {{"name", name},
            {"position", Vec(center)},
            {"scale", Vec(size)},
            {"components",
             json::array({{{"type", "BoxCollider"}},
                          {{"type", "MeshRenderer"}, {"mesh", "box"}, {"material", material}}})}};
}

// A piece's list by reference, as value() reads it (an empty list when missing) but without
// copying it: pieces are read once per use along every course.
const json& ListIn(const json& piece, const char* key) {
    // Static, so the reference returned for a missing key stays valid after the call. In the other
    // case the reference points into the piece and lives as long as it does.
    static const json kNone = json::array();
    if (!piece.is_object()) (void)piece.value(key, json::array());  // throws, as value() did
    auto it = piece.find(key);
    return it != piece.end() ? *it : kNone;
}

json Instance(const std::string& tmpl, const std::string& name, glm::vec3 at) {
    return {{"template", tmpl}, {"name", name}, {"position", Vec(at)}};
}

// The keys are those RouteStep reads. The radius is the horizontal arrival distance, so a smaller
// one makes the follower come closer to the point.
json Run(glm::vec3 p, float radius = 0.5f) {
    return {{"action", "run"}, {"point", Vec(p)}, {"radius", radius}};
}

// Builds one map; members hold the running state along the course.
class Builder {
public:
    // Keeps references only, so the root and the lookup must outlive the builder.
    Builder(const json& root, const PieceLookup& pieces) : root_(root), pieces_(pieces) {}

    Result<BuiltCourse> Build() {
        // Operator[] on a const json does not cope with a missing key, so the root must have
        // "course"; IsCourse tests for that.
        const json& course = root_["course"];
        if (!course.is_object()) return Fail("/course", "expected an object");
        width_ = course.value("width", 6.0f);
        wall_ = course.value("wall", std::string("map/wall"));
        props_ = course.value("props", json::array());
        const json& ground = course.contains("ground") ? course["ground"] : json("map/grass");
        // A single material is wrapped into a list of one, and entries that are not strings are
        // skipped. The list must not end up empty, because Ground() takes a remainder by its size.
        for (const json& g : ground.is_array() ? ground : json::array({ground}))
            if (g.is_string()) grounds_.push_back(g.get<std::string>());
        if (grounds_.empty())
            return Fail("/course/ground", "expected a material or a list of them");
        if (auto s = course.find("start"); s != course.end()) {
            auto v = ReadVec(*s, "/course/start");
            if (!v) return Error{v.error()};
            cursor_ = v.value();
        }
        const json& stages = course.contains("stages") ? course["stages"] : json();
        if (!stages.is_array() || stages.empty())
            return Fail("/course/stages", "expected a list of stages, at least one");
        // Taken after the optional start is read, so that the deadly floor is measured from where
        // the course really begins.
        lowest_ = cursor_.y;
        firstZ_ = cursor_.z;
        for (size_t k = 0; k < stages.size(); ++k)
            if (Status s = BuildStage(int(k), stages[k]); !s) return Error{s.error()};
        // The order matters: the pad goes where the last stage left the cursor, the deadly floor
        // needs the final length and lowest point, and Finish moves the collected nodes out.
        BuildFinish(course.value("finish", json::object()));
        BuildDeadlyFloor(course);
        return Finish();
    }

private:
    // Built floors take the map's ground materials in turn: a pattern along the course.
    std::string Ground() { return grounds_[groundTurn_++ % grounds_.size()]; }

    Error Fail(const std::string& path, const std::string& what) const {
        return Error{path + ": " + what};
    }

    // Must agree with the node name BuildStage gives the stage, since the mission, checkpoint,
    // door and step paths are built on it.
    std::string StagePath() const { return "@Stage" + std::to_string(stage_); }

    void Place(json node) { nodes_.push_back(std::move(node)); }

    // Records extents in map space for the overlap check; it places no node.
    void NoteBox(glm::vec3 min, glm::vec3 max, const std::string& what) {
        layout_.pieces.push_back({min, max, Where(what)});
    }

    std::string Where(const std::string& what) const {
        return fmt::format("stage {}, entry {} ({})", stage_, entry_, what);
    }

    // Besides storing the step, its point joins the stage's polyline, against which mission boxes
    // are later measured. Points of safeDoor steps are left out, as are steps without a readable
    // point. Needs a stage_ of 0 or more with its routes entry in place, so it must not be called
    // from BuildFinish.
    void AddStep(json step) {
        if (auto p = step.find("point");
            p != step.end() && step.value("action", "run") != "safeDoor")
            if (auto v = ReadVec(*p, "")) layout_.routes[size_t(stage_)].push_back(v.value());
        steps_.push_back(std::move(step));
    }

    // A run of floor from the cursor, width w, length len.
    void Floor(const std::string& name, float len, float w, const std::string& material) {
        // The slab is 1 thick and centred 0.5 down, which puts its top face at the cursor's
        // height.
        Place(Box(name, cursor_ + glm::vec3(0, -0.5f, len * 0.5f), {w, 1.0f, len}, material));
        NoteBox(cursor_ + glm::vec3(-w * 0.5f, -1.0f, 0), cursor_ + glm::vec3(w * 0.5f, 0.0f, len),
                name);
        // Scenery beside the longer floors: one pair of the theme's props, drawn only.
        if (props_.empty() || len < 4.0f) return;
        const json& prop = props_[propTurn_++ % props_.size()];
        for (float side : {-1.0f, 1.0f}) {
            // With a floor 6 wide and the default x of 1.5, the pair stands 4.5 to the left and
            // right of the middle.
            glm::vec3 at = cursor_ + glm::vec3(side * (w * 0.5f + prop.value("x", 1.5f)),
                                               prop.value("y", 0.0f), len * 0.5f);
            json scale = prop.value("scale", json::array({1, 1, 1}));
            Place(
                {{"name", name + (side < 0 ? "PropL" : "PropR")},
                 {"position", Vec(at)},
                 {"scale", scale},
                 {"components",
                  json::array({{{"type", "MeshRenderer"},
                                {"mesh", prop.value("mesh", std::string("box"))},
                                {"material", prop.value("material", std::string("map/wall"))}}})}});
        }
    }

    // A mission box spot is an empty node. Numbering restarts with each stage because anchors_ is
    // cleared there, and the path keeps the names apart.
    void Anchor(glm::vec3 at) {
        std::string name = "Box" + std::to_string(anchors_.size());
        Place({{"name", name}, {"position", Vec(at)}});
        anchors_.push_back(StagePath() + "/" + name);
        layout_.anchors.push_back({at, stage_, Where(name)});
    }

    // A pending shift becomes a jump: run to the edge, jump to beyond the landing edge.
    void Land(const std::string& what) {
        // The second component of flat is z, so length is the horizontal distance of the jump.
        glm::vec2 flat(pending_.x, pending_.z);
        float length = glm::length(flat);
        // Shifts this small are walked over without a jump. Only the upper side of y is tested, so
        // a straight drop also counts as walkable.
        if (length < 0.05f && pending_.y < 0.05f) {
            cursor_ += pending_;
            pending_ = glm::vec3(0.0f);
            return;
        }
        // A shift straight up has no horizontal direction, and dividing by its length would fail,
        // so it faces along the course.
        glm::vec2 dir = length > 0.05f ? flat / length : glm::vec2(0, 1);
        glm::vec3 forward(dir.x, 0, dir.y);
        layout_.jumps.push_back({length, pending_.y, Where(what)});
        // With the cursor at z 10 and a gap of 3, the run goes to 9.65 and the jump aims at 13.9.
        // The radius of 0.3 is less than the 0.35 inset, so the step is reached before the edge.
        AddStep(Run(cursor_ - forward * kEdgeInset, 0.3f));
        cursor_ += pending_;
        lowest_ = std::min(lowest_, cursor_.y);
        json jump = {
            {"action", "jump"}, {"point", Vec(cursor_ + forward * kLandInset)}, {"radius", 0.6f}};
        AddStep(std::move(jump));
        // Cleared so that the next entry does not apply the same shift again.
        pending_ = glm::vec3(0.0f);
    }

    // Lays the start pad, the entries and the gate in that order, then wraps the nodes and steps
    // collected on the way into one stage node. The cursor carries over, so the next stage starts
    // where this gate ends.
    Status BuildStage(int k, const json& stage) {
        stage_ = k;
        entry_ = -1;
        // AddStep indexes this list by stage number, so the entry has to exist before the first
        // step.
        layout_.routes.emplace_back();
        std::string at = "/course/stages/" + std::to_string(k);
        // A stage that is not an object or has no "pieces" gives null here and fails the list test
        // below. An empty list passes that test.
        const json& entries =
            stage.is_object() && stage.contains("pieces") ? stage["pieces"] : json();
        if (!entries.is_array()) return Fail(at + "/pieces", "expected a list of entries");
        // The previous stage moved these out, so they are set to fresh arrays before use.
        nodes_ = json::array();
        steps_ = json::array();
        anchors_.clear();
        float startY = cursor_.y;
        // Computed before the cursor moves on. The step points are in map coordinates, which works
        // because neither the stage node nor the Route node has a position of its own.
        glm::vec3 checkpoint = cursor_ + glm::vec3(0, 0, kStartLength * 0.5f);
        AddStep(Run(checkpoint));
        Floor("Start", kStartLength, width_, Ground());
        cursor_.z += kStartLength;
        for (size_t i = 0; i < entries.size(); ++i) {
            entry_ = int(i);
            if (Status s = BuildEntry(entries[i], at + "/pieces/" + std::to_string(i)); !s)
                return s;
        }
        entry_ = int(entries.size());
        // A gap or shift at the end of the entries is still pending here and becomes the jump onto
        // the gate.
        Land("gate");
        Floor("Gate", kGateLength, width_, Ground());
        float wallZ = cursor_.z + kGateLength * 0.5f;
        // The last step ends 0.6 into the gate, short of the finish wall 2 into it.
        AddStep(Run(cursor_ + glm::vec3(0, 0, 0.6f)));
        cursor_.z += kGateLength;
        // Can be tested only now, as the entries are what add the boxes.
        if (anchors_.empty()) return Fail(at, "a stage needs at least one mission box (\"box\")");
        json cp = Instance("level/checkpoint", "CheckPoint", checkpoint);
        // The wall's position is relative to the checkpoint. For a stage from z 0 with a single
        // run of 10, the checkpoint is at 2, the gate starts at 14 and the wall is at 16, giving
        // an offset of 14. The height adds what the stage climbed to half the wall's scale of 4.
        cp["overrides"] = {
            {"WallFinish",
             {{"position", Vec({0, cursor_.y - startY + 2.0f, wallZ - checkpoint.z})},
              {"scale", Vec({width_, 4.0f, 0.3f})}}}};
        nodes_.insert(nodes_.begin(), std::move(cp));
        Place({{"name", "Route"},
               {"components",
                json::array(
                    {{{"type", "StageRoute"}, {"stage", k}, {"steps", std::move(steps_)}}})}});
        // One checkpoint and one mission are added per stage, in order, so their index is the
        // stage number. BuildFinish adds one more checkpoint without a mission.
        checkpoints_.push_back(StagePath() + "/CheckPoint");
        json pos = json::array();
        for (auto& a : anchors_) pos.push_back(a);
        missions_.push_back({{"pos", pos}});
        stages_.push_back({{"name", "Stage" + std::to_string(k)}, {"children", std::move(nodes_)}});
        return Status::Ok();
    }

    // Checks the field names, adds any shift to the pending one and then hands over by kind. A gap
    // builds nothing itself; the next run, piece or gate turns it into a jump.
    Status BuildEntry(const json& e, const std::string& at) {
        if (!e.is_object()) return Fail(at, "expected an object");
        // A misspelt option would be dropped without a word; name it instead.
        static const std::map<std::string, std::set<std::string>> kKeys = {
            {"gap", {"gap", "rise", "x"}},
            {"run", {"run", "width", "material", "coins", "box", "hint", "mid", "trap"}},
            {"piece", {"piece", "box", "boxes", "overrides"}},
        };
        // The first kind found, in the map's sorted order, decides which keys are allowed. An
        // entry that mixes kinds is therefore refused: with "gap" and "run" together, "run" is an
        // unknown field of a gap.
        for (const auto& [kind, keys] : kKeys) {
            if (!e.contains(kind)) continue;
            for (const auto& [key, value] : e.items())
                if (!keys.count(key) && key != "shift" && key != "name")
                    return Fail(at + "/" + key, "unknown field of a \"" + kind + "\" entry");
            break;
        }
        if (auto s = e.find("shift"); s != e.end()) {
            auto v = ReadVec(*s, at + "/shift");
            if (!v) return Error{v.error()};
            pending_ += v.value();
        }
        std::string name = e.value("name", "P" + std::to_string(entry_));
        if (e.contains("gap")) {
            if (!e["gap"].is_number() || e["gap"].get<float>() < 0)
                return Fail(at + "/gap", "expected a length of 0 or more");
            // Adds up instead of replacing, so gaps of 2 and 1.5 in a row make one jump of 3.5.
            pending_ += glm::vec3(e.value("x", 0.0f), e.value("rise", 0.0f), e["gap"].get<float>());
            return Status::Ok();
        }
        if (e.contains("run")) return BuildRun(e, at, name);
        if (e.contains("piece")) return BuildPiece(e, at, name);
        return Fail(at, "expected one of \"run\", \"gap\" or \"piece\"");
    }

    // The spots along the run are measured from its start, and steps are added in walking order:
    // any landing jump, the mission box, then the far end.
    Status BuildRun(const json& e, const std::string& at, const std::string& name) {
        if (!e["run"].is_number() || e["run"].get<float>() < 1.0f)
            return Fail(at + "/run", "expected a length of 1 or more");
        float len = e["run"].get<float>();
        float w = e.value("width", width_);
        Land(name);
        // Read after Land, which may have moved the cursor across a gap.
        glm::vec3 o = cursor_;
        // Ground() is evaluated even when the entry names a material, so such a run still uses up
        // a turn of the ground pattern.
        Floor(name, len, w, e.value("material", Ground()));
        if (auto h = e.find("hint"); h != e.end() && h->is_string())
            Place({{"template", "maps/pieces/hint"},
                   {"name", name + "Hint"},
                   {"position", Vec(o + glm::vec3(0, 2.0f, std::min(len - 1.0f, 5.0f)))},
                   {"overrides", {{":TextMesh", {{"text", *h}}}}}});
        int coins = e.value("coins", 0);
        // The first coin lies 1 in, and on runs of 2 or more the last is at least 1 from the end.
        // A length of 5 with 4 coins gives a spacing of 1, at 1, 2, 3 and 4. A single coin skips
        // the division, which would be by zero.
        float spacing = coins > 1 ? std::min(1.5f, (len - 2.0f) / float(coins - 1)) : 0.0f;
        for (int c = 0; c < coins; ++c)
            Place(Instance("level/coin", name + "Coin" + std::to_string(c),
                           o + glm::vec3(0, 0, 1.0f + spacing * float(c))));
        if (auto t = e.find("trap"); t != e.end()) {
            std::string kind = t->is_string() ? t->get<std::string>() : "";
            if (kind != "water" && kind != "spikes")
                return Fail(at + "/trap", "expected \"water\" or \"spikes\"");
            Place(Instance(kind == "water" ? "level/trap_water" : "level/trap_spikes",
                           name + "Trap", o + glm::vec3(0, 0, len * 0.35f)));
        }
        if (e.value("mid", false))
            Place(Instance("level/point_mid", name + "Mid", o + glm::vec3(0, 0, len * 0.5f)));
        if (auto b = e.find("box"); b != e.end()) {
            // In a run the box is a sideways offset, so 0 means the middle; in a piece entry it is
            // true or false.
            if (!b->is_number()) return Fail(at + "/box", "expected the box's sideways offset");
            glm::vec3 spot = o + glm::vec3(b->get<float>(), 0, len * 0.6f);
            Anchor(spot);
            // Leads the route through the spot itself, so the box also passes the reach check in
            // CheckCourseLayout.
            AddStep(Run(spot));
        }
        AddStep(Run(o + glm::vec3(0, 0, len - 0.6f)));
        cursor_.z += len;
        return Status::Ok();
    }

    // Rewrites a piece's step into map terms: points move with the piece, object paths gain
    // the piece's own path, door groups count from the map's first group of this piece.
    json PieceStep(json step, const std::string& path, int firstGroup) const {
        // The cursor must still be at the piece's origin, so steps are rewritten before BuildPiece
        // adds the exit.
        glm::vec3 o = cursor_;
        if (auto p = step.find("point"); p != step.end())
            if (auto v = ReadVec(*p, "")) *p = Vec(o + v.value());
        for (const char* key : {"target", "watch", "keypad"})
            if (auto r = step.find(key); r != step.end() && r->is_string()) {
                // For piece P3 of stage 1, "Door" becomes "@Stage1/P3/Door", while an empty path
                // or "@" means the piece itself.
                std::string rel = r->get<std::string>();
                *r = rel.empty() || rel == "@" ? path : path + "/" + rel;
            }
        if (auto g = step.find("group"); g != step.end() && g->is_number_integer())
            *g = g->get<int>() + firstGroup;
        return step;
    }

    // Places a kit template at the cursor and uses the piece's description to fit it into the map:
    // materials, door groups, mission boxes and route steps. Everything is relative to the cursor,
    // which moves to the exit only at the end.
    Status BuildPiece(const json& e, const std::string& at, const std::string& name) {
        if (!e["piece"].is_string()) return Fail(at + "/piece", "expected a piece name");
        std::string tmpl = "maps/kit/" + e["piece"].get<std::string>();
        auto meta = pieces_(tmpl);
        if (!meta) return Fail(at + "/piece", meta.error());
        const json& piece = *meta.value();
        Land(name);
        std::string path = StagePath() + "/" + name;
        // Where the next entry begins, relative to this piece's origin; 4 ahead on the same level
        // when the piece does not say.
        glm::vec3 exit(0, 0, 4);
        if (auto x = piece.find("exit"); x != piece.end()) {
            auto v = ReadVec(*x, tmpl + ": /piece/exit");
            if (!v) return Error{v.error()};
            exit = v.value();
        }
        // Without stated bounds, the piece is taken to fill the course width, from 1 below the
        // floor to 3 above it, up to its exit.
        glm::vec3 lo(-width_ * 0.5f, -1.0f, 0), hi(width_ * 0.5f, 3.0f, exit.z);
        if (auto b = piece.find("bounds"); b != piece.end() && b->is_array() && b->size() == 2) {
            auto a = ReadVec((*b)[0], tmpl + ": /piece/bounds/0");
            auto c = ReadVec((*b)[1], tmpl + ": /piece/bounds/1");
            if (!a || !c) return Error{!a ? a.error() : c.error()};
            lo = a.value();
            hi = c.value();
        }
        NoteBox(cursor_ + lo, cursor_ + hi, e["piece"].get<std::string>());
        json node = Instance(tmpl, name, cursor_);
        // The piece's floors take the map's ground, so one kit serves every theme.
        json overrides = json::object();
        // Each named floor takes its own turn of the ground pattern, so a piece with two floors
        // can show two materials.
        for (const json& f : ListIn(piece, "floors"))
            if (f.is_string())
                overrides[f.get<std::string>() + ":MeshRenderer"] = {{"material", Ground()}};
        for (const json& w : ListIn(piece, "walls"))
            if (w.is_string())
                overrides[w.get<std::string>() + ":MeshRenderer"] = {{"material", wall_}};
        // Merged last, so the entry wins over the theme. A key present in both is replaced as a
        // whole, not field by field.
        if (auto o = e.find("overrides"); o != e.end() && o->is_object()) overrides.update(*o);
        if (!overrides.empty()) node["overrides"] = std::move(overrides);
        Place(std::move(node));
        if (piece.contains("keypad")) ++layout_.keypadDoors;
        // Taken before this piece's groups are added. If the map already has 2, the piece's group
        // 0 becomes group 2 in its steps.
        int firstGroup = int(doors_.size());
        for (const json& g : ListIn(piece, "randomDoors"))
            doors_.push_back({{"prRandom", path + "/" + g.value("prRandom", "")},
                              {"invRandom", path + "/" + g.value("invRandom", "")}});
        const json& anchors = ListIn(piece, "anchors");
        int boxes = e.value("box", false) ? 1 : 0;
        // A "boxes" count overrides "box", even when it is 0.
        if (e.contains("boxes")) boxes = e.value("boxes", 0);
        // Checked before the loop, which indexes the piece's anchors directly and uses them in
        // listed order.
        if (boxes > int(anchors.size()))
            return Fail(at + "/box",
                        "the piece has " + std::to_string(anchors.size()) + " box spot(s)");
        for (int b = 0; b < boxes; ++b) {
            auto v = ReadVec(anchors[size_t(b)], tmpl + ": /piece/anchors");
            if (!v) return Error{v.error()};
            Anchor(cursor_ + v.value());
        }
        const json& route = ListIn(piece, "route");
        for (const json& step : route) AddStep(PieceStep(step, path, firstGroup));
        // A piece without a route is crossed in one straight run that stops 0.6 before its exit.
        if (route.empty()) AddStep(Run(cursor_ + exit - glm::vec3(0, 0, 0.6f)));
        cursor_ += exit;
        lowest_ = std::min(lowest_, cursor_.y);
        return Status::Ok();
    }

    // Adds the pad, a last checkpoint, a podium and a hint after the final gate. No stage number
    // applies here, so stage_ is -1 and no route steps are added.
    void BuildFinish(const json& finish) {
        stage_ = -1;
        nodes_ = json::array();
        Floor("Pad", kFinishLength, width_, Ground());
        glm::vec3 at = cursor_ + glm::vec3(0, 0, kFinishLength * 0.5f);
        json cp = Instance("level/checkpoint", "CheckPoint", at);
        // No stage follows this checkpoint, so its finish wall is switched off.
        cp["overrides"] = {{"WallFinish", {{"active", false}}}};
        Place(std::move(cp));
        Place({{"name", "Podium"},
               {"position", Vec(at + glm::vec3(0, 0.1f, 0))},
               {"scale", Vec({3.2f, 0.2f, 3.2f})},
               {"components",
                json::array({{{"type", "CylinderCollider"}},
                             {{"type", "MeshRenderer"},
                              {"mesh", "cylinder"},
                              {"material", finish.value("podium", std::string("map/podium"))}}})}});
        Place({{"template", "maps/pieces/hint"},
               {"name", "Hint"},
               {"position", Vec(at + glm::vec3(0, 4.4f, 2.0f))},
               {"overrides",
                {{":TextMesh",
                  {{"text", finish.value("hint", std::string("Map complete!"))},
                   {"fontSize", 0.7}}}}}});
        checkpoints_.push_back("@Finish/CheckPoint");
        cursor_.z += kFinishLength;
        stages_.push_back({{"name", "Finish"}, {"children", std::move(nodes_)}});
    }

    // A deadly floor under the whole course, so a fall ends the attempt.
    void BuildDeadlyFloor(const json& course) {
        float y = lowest_ - course.value("floorDepth", 4.0f);
        // The extra 80 is split by the centring below: a course from z 0 to 100 gets a length of
        // 180 around 50, reaching 40 past both ends.
        float len = cursor_.z - firstZ_ + 80.0f;
        glm::vec3 mid(0, y, (cursor_.z + firstZ_) * 0.5f);
        std::string material = course.value("floorMaterial", std::string("map/lava"));
        // The drawn surface and the trigger are separate nodes. The trigger box is 1 high and
        // centred 0.6 lower, so its top lies 0.1 under the surface.
        json floor = {
            {"name", "DeadlyFloor"},
            {"children", json::array({{{"name", "Surface"},
                                       {"position", Vec(mid)},
                                       {"scale", Vec({160, 1, len})},
                                       {"components", json::array({{{"type", "MeshRenderer"},
                                                                    {"mesh", "plane"},
                                                                    {"material", material},
                                                                    {"castShadows", false}}})}},
                                      {{"name", "Volume"},
                                       {"tag", "obstacles"},
                                       {"position", Vec(mid - glm::vec3(0, 0.6f, 0))},
                                       {"scale", Vec({160, 1, len})},
                                       {"components", json::array({{{"type", "BoxCollider"},
                                                                    {"isTrigger", true}}})}}})}};
        // Going first disturbs no reference, since nodes are referred to by name path and not by
        // index.
        stages_.insert(stages_.begin(), std::move(floor));
    }

    // Moves the collected state into the result, so it can run only once per builder. The
    // generated MapManager goes before the root's own components, the generated nodes after its
    // own children.
    Result<BuiltCourse> Finish() {
        json components = root_.value("components", json::array());
        components.insert(components.begin(), json{{"type", "MapManager"},
                                                   {"checkPoint", checkpoints_},
                                                   {"parentMissionLevel", missions_},
                                                   {"randomDoors", doors_}});
        json children = root_.value("children", json::array());
        for (auto& s : stages_) children.push_back(std::move(s));
        // The root's other fields as they are; the course description is not copied along.
        json out = json::object();
        for (const auto& [key, value] : root_.items())
            if (key != "course" && key != "components" && key != "children") out[key] = value;
        out["components"] = std::move(components);
        out["children"] = std::move(children);
        return BuiltCourse{std::move(out), std::move(layout_)};
    }

    const json& root_;
    const PieceLookup& pieces_;
    float width_ = 6.0f;
    std::vector<std::string> grounds_;
    size_t groundTurn_ = 0;
    std::string wall_;
    json props_ = json::array();
    size_t propTurn_ = 0;
    // The middle of the course at floor height, where the next entry starts.
    glm::vec3 cursor_{0.0f};
    // Shift gathered from gaps and "shift" fields but not yet applied; Land moves it into the
    // cursor and resets it.
    glm::vec3 pending_{0.0f};
    float lowest_ = 0.0f, firstZ_ = 0.0f;
    // Used for messages and paths. The entry is -1 on the start pad and equals the number of
    // entries on the gate.
    int stage_ = 0, entry_ = 0;
    json nodes_ = json::array(), steps_ = json::array();
    // Node paths of the current stage's mission boxes, while layout_.anchors keeps those of the
    // whole course.
    std::vector<std::string> anchors_;
    json checkpoints_ = json::array(), missions_ = json::array(), doors_ = json::array();
    std::vector<json> stages_;
    CourseLayout layout_;
};

// Also returns in t how far along the segment the nearest point lies, from 0 to 1. A segment of
// almost no length gives t 0 and the distance to a, which avoids dividing by zero.
float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b, float& t) {
    glm::vec2 ab = b - a;
    float len2 = glm::dot(ab, ab);
    t = len2 > 1e-6f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

}  // namespace

// Tests only that the key is there; Build reports a value of the wrong type.
bool IsCourse(const json& root) {
    return root.is_object() && root.contains("course");
}

Result<BuiltCourse> BuildCourse(const json& root, const PieceLookup& pieces) {
    return Builder(root, pieces).Build();
}

// Gravity must be negative. It cancels out, leaving three quarters of jumpHeight: a jumpHeight of
// 2 gives a rise of 1.5.
float JumpReach::MaxRise() const {
    float v = std::sqrt(jumpHeight * -3.0f * gravity);
    return v * v / (2.0f * -2.0f * gravity);  // the controller falls at double gravity
}

// Solves the height equation for the later of its two times, on the way down, and multiplies by
// the run speed. With jumpHeight 1, gravity -12 and runSpeed 6, v is 6 and g is 24, so a level
// jump lasts 0.5 and covers 3. A rise of 0.75 halves that to 1.5, and a drop lengthens it.
float JumpReach::MaxLength(float rise) const {
    float v = std::sqrt(jumpHeight * -3.0f * gravity);
    float g = -2.0f * gravity;
    float disc = v * v - 2.0f * g * rise;
    // The rise is above the top of the jump, so no distance can be covered.
    if (disc < 0.0f) return 0.0f;
    return runSpeed * (v + std::sqrt(disc)) / g;
}

// Appends one message per problem and goes on, so a single call lists them all.
void CheckCourseLayout(const CourseLayout& layout, const JumpReach& reach, const std::string& file,
                       std::vector<std::string>& errors) {
    // Pieces laid end to end only touch; overlapping by more than a hand's width is a fault.
    constexpr float kTouch = 0.05f;
    for (size_t i = 0; i < layout.pieces.size(); ++i)
        for (size_t j = i + 1; j < layout.pieces.size(); ++j) {
            const auto &a = layout.pieces[i], &b = layout.pieces[j];
            // The intersection of the two boxes. It must be thicker than kTouch on all three axes
            // to count, so floors that meet at z 10 give 0 there and pass.
            glm::vec3 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
            if (hi.x - lo.x > kTouch && hi.y - lo.y > kTouch && hi.z - lo.z > kTouch)
                errors.push_back(fmt::format("{}: {} overlaps {}", file, b.what, a.what));
        }
    // A margin for the take-off: nobody jumps from the very edge at full speed every time.
    constexpr float kMargin = 0.8f;
    for (const auto& j : layout.jumps) {
        // The rise is tested first, so a jump that is too high is reported for its height alone
        // and not also for the length of 0 that MaxLength returns.
        if (j.rise > reach.MaxRise() * 0.85f)
            errors.push_back(fmt::format("{}: {}: a rise of {:.2f} is higher than a jump ({:.2f})",
                                         file, j.what, j.rise, reach.MaxRise() * 0.85f));
        else if (j.length > reach.MaxLength(j.rise) * kMargin)
            errors.push_back(fmt::format("{}: {}: a gap of {:.2f} is longer than a jump ({:.2f})",
                                         file, j.what, j.length,
                                         reach.MaxLength(j.rise) * kMargin));
    }
    // The route is the way a player takes; a box away from it cannot be part of the stage.
    constexpr float kReach = 1.0f, kHeight = 1.5f;
    for (const auto& a : layout.anchors) {
        const auto& route = layout.routes[size_t(a.stage)];
        bool near = false;
        // Stops at the first segment close enough. Writing i + 1 on the left keeps an empty route
        // from wrapping around, and a route of fewer than two points reaches no box.
        for (size_t i = 0; i + 1 < route.size() && !near; ++i) {
            float t = 0;
            float d = SegmentDistance({a.position.x, a.position.z}, {route[i].x, route[i].z},
                                      {route[i + 1].x, route[i + 1].z}, t);
            // The route's height at the nearest point, so a box beside a climb is compared with
            // the level there and not with either end.
            float y = route[i].y + (route[i + 1].y - route[i].y) * t;
            near = d <= kReach && std::abs(a.position.y - y) <= kHeight;
        }
        if (!near)
            errors.push_back(fmt::format(
                "{}: {}: the mission box is out of reach of the stage's route", file, a.what));
    }
    if (layout.keypadDoors > 1)
        errors.push_back(fmt::format(
            "{}: {} keypad doors; the keypad keys reach only the last one built, so a map has one",
            file, layout.keypadDoors));
}

}  // namespace hs::game
