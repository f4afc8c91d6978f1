/*
 * Turns the JSON text of an animator controller into parameters, clips, states and transitions
 * that refer to one another by index, and samples tracks at a given time. Loading goes from
 * LoadAnimatorController through ParseAnimatorController to Parser, which fills the controller in
 * place and gathers messages instead of stopping at the first problem. A single message is enough
 * to discard the controller, so the parser may keep broken entries merely to avoid follow-on
 * errors. Sections are read in dependency order, because names are looked up in lists that earlier
 * sections filled. ValidateAnimatorControllers runs the same loading path over a whole folder and
 * returns the messages separately.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/content/json_text.h"
#include "engine/content/template.h"

namespace hs {

namespace fs = std::filesystem;
using nlohmann::json;

// Outside the key range the nearest end value is held, and a track without keys gives zero. Keys
// must already be in time order, which Parser::Keys enforces while loading.
glm::vec4 AnimationTrack::Sample(float time) const {
    if (keys.empty()) return glm::vec4(0.0f);
    if (time <= keys.front().time) return keys.front().value;
    if (!(time < keys.back().time)) return keys.back().value;  // a NaN time too
    // The first key later than `time` (as upper_bound finds it): tracks have a handful of
    // keys, so a walk from the front is shorter than a halving search.
    size_t next = 1;
    while (!(time < keys[next].time)) ++next;
    // With keys at 0, 1, 1 and 2, sampling at exactly 1 walks past both middle keys, so `a` is the
    // second of them. Two keys at one time therefore make a jump.
    const TrackKey& a = keys[next - 1];
    const TrackKey& b = keys[next];
    float span = b.time - a.time;
    // Step tracks hold the earlier key until the next one is reached. The span test keeps the
    // division below from ever dividing by zero.
    if (step || span <= 0.0f) return step ? a.value : b.value;
    // For example, x going from 2 at time 0 to 6 at time 2, sampled at 0.5, mixes by 0.25 and
    // gives 3.
    return glm::mix(a.value, b.value, (time - a.time) / span);
}

// Returns the index of the first parameter with this name, or -1. The comparison is exact and
// case-sensitive.
int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return int(i);
    return -1;
}

// When a broken file repeats a state name, the first one wins. The parser also relies on -1 here
// to detect duplicates and unknown names.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

namespace {

// Reserved word for the "from" of a transition that can start in any state. States() refuses it as
// a state name, so the two meanings cannot collide.
constexpr const char* kAny = "Any";

// Strips spaces and tabs only. Text made up of nothing else has no first character to find and
// becomes an empty string.
std::string Trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// Condition texts are split at <, >, = and !, and trimmed of blanks, so a parameter name
// containing those characters could not be found again by Condition().
bool ValidName(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        // The cast matters: std::isalnum is undefined for negative values, which a plain char can
        // hold for bytes outside ASCII.
        return std::isalnum((unsigned char)c) || c == '_';
    });
}

// Accepts the text only if all of it is a number: "0.5" passes, "0.5x" does not. `out` may be
// overwritten even when the result is false.
bool ParseNumber(const std::string& text, float& out) {
    // Without this test, empty text would pass as 0, since strtof would stop at once on the
    // terminating zero.
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    // The finite check rejects "inf" and "nan", which strtof understands, and values too large for
    // a float.
    return *end == '\0' && std::isfinite(out);
}

// Reads one controller file, collecting one message per problem.
class Parser {
public:
    // Keeps a reference to the controller, which must outlive the parser and is modified even when
    // errors are found.
    Parser(AnimatorController& c, std::string file) : c_(c), file_(std::move(file)) {}
    std::vector<std::string> errors;

    void Run(const json& root) {
        if (!root.is_object()) return Expect("/", "an object with states", root);
        // The order of the calls below is a dependency: states look up clips, the default state
        // looks up states, and transitions look up both states and parameters. Moving a section
        // ahead of what it refers to would report valid names as unknown.
        CheckKeys(root, "", {"parameters", "defaultState", "states", "transitions", "clips"});
        if (auto* p = Get(root, "", "parameters", false)) Parameters(*p);
        if (auto* p = Get(root, "", "clips", false)) Clips(*p);
        if (auto* p = Get(root, "", "states", true)) States(*p);
        std::string initial;
        if (ReadString(root, "", "defaultState", initial, false)) {
            c_.defaultState = c_.FindState(initial);
            if (c_.defaultState < 0) {
                Fail("/defaultState", "no state named '" + initial + "'");
                // Index 0 is only a placeholder here. The message just recorded already makes the
                // whole parse fail.
                c_.defaultState = 0;
            }
        }
        if (auto* p = Get(root, "", "transitions", false)) Transitions(*p);
        // Gives every state its own list of candidate transitions: those from "Any" first, then
        // those from the state itself, each group in file order. With transitions Idle to Run (0),
        // Any to Die (1) and Run to Idle (2), Idle gets 1, 0 and Run gets 1, 2.
        for (size_t i = 0; i < c_.states.size(); ++i) {
            // These are indices into c_.transitions, so that list must not be reordered or
            // shortened afterwards.
            auto& out = c_.states[i].transitions;
            for (int pass = 0; pass < 2; ++pass)
                for (size_t t = 0; t < c_.transitions.size(); ++t)
                    if (pass == 0 ? c_.transitions[t].from == AnimatorTransition::kAnyState
                                  : c_.transitions[t].from == int(i))
                        out.push_back(int(t));
        }
    }

private:
    // --- generic readers ------------------------------------------------------------------
    void Fail(const std::string& path, const std::string& what) {
        errors.push_back(file_ + ": " + path + ": " + what);
    }
    // Returns nothing, so callers write "return Expect(...), false": the comma reports the problem
    // first and then yields the result.
    void Expect(const std::string& path, const std::string& expected, const json& got) {
        Fail(path, "expected " + expected + ", got " + DescribeJson(&got, true));
    }
    // Catches misspelt optional fields, which would otherwise silently leave a default in place.
    void CheckKeys(const json& obj, const std::string& path,
                   std::initializer_list<std::string_view> known) {
        for (auto& [key, v] : obj.items())
            if (std::find(known.begin(), known.end(), key) == known.end())
                Fail(path + "/" + key, "unknown field");
    }
    // Returns a pointer into the JSON tree, valid only while that tree lives and is unchanged. A
    // field holding null counts as present, so it reaches the caller's type check and is not
    // reported as missing.
    const json* Get(const json& obj, const std::string& path, const char* key, bool required) {
        auto it = obj.find(key);
        if (it != obj.end()) return &*it;
        if (required) Fail(path + "/" + key, "required field is missing");
        return nullptr;
    }
    // False means `out` was left untouched, which for an optional field that is absent is no
    // error. A wrong type is reported whether or not the field is required.
    bool ReadString(const json& obj, const std::string& path, const char* key, std::string& out,
                    bool required) {
        const json* v = Get(obj, path, key, required);
        if (!v) return false;
        if (!v->is_string()) return Expect(path + "/" + key, "a string", *v), false;
        out = v->get<std::string>();
        return true;
    }
    // An absent or invalid field leaves `out` as it was, so callers put the default there
    // beforehand.
    void ReadNumber(const json& obj, const std::string& path, const char* key, float& out,
                    bool nonNegative) {
        const json* v = Get(obj, path, key, false);
        if (!v) return;
        // The type is tested before the sign, because get<float>() throws on a value that is not a
        // number.
        if (!IsContentNumber(*v) || (nonNegative && v->get<float>() < 0.0f))
            return Expect(path + "/" + key, nonNegative ? "a number >= 0" : "a number", *v);
        out = v->get<float>();
    }
    void ReadBool(const json& obj, const std::string& path, const char* key, bool& out) {
        const json* v = Get(obj, path, key, false);
        if (!v) return;
        if (!v->is_boolean()) return Expect(path + "/" + key, "a boolean", *v);
        out = v->get<bool>();
    }

    // --- parameters -----------------------------------------------------------------------
    void Parameters(const json& list) {
        if (!list.is_object()) return Expect("/parameters", "an object of name: type", list);
        // The JSON library keeps object members sorted by key, so parameter indices follow the
        // alphabet and not the file. Its keys are also unique, so no duplicate check is needed.
        for (auto& [name, entry] : list.items()) {
            std::string path = "/parameters/" + name;
            if (!ValidName(name)) {
                Fail(path, "a parameter name uses letters, digits and _ only");
                continue;
            }
            AnimatorParameter p{.name = name};
            // Two spellings are accepted: the short "Run": "bool", and an object with "type" and
            // an optional "default". In the short form the entry is itself the type.
            const json* type = entry.is_object() ? Get(entry, path, "type", true) : &entry;
            if (!type) continue;
            // A type that is not a string becomes empty text, matches no known type and ends in
            // the same error as a misspelt one.
            std::string t = type->is_string() ? type->get<std::string>() : "";
            if (t == "bool")
                p.type = ParameterType::Bool;
            else if (t == "trigger")
                p.type = ParameterType::Trigger;
            else if (t == "float")
                p.type = ParameterType::Float;
            else if (t == "int")
                p.type = ParameterType::Int;
            else {
                Expect(entry.is_object() ? path + "/type" : path,
                       "\"bool\", \"trigger\", \"float\" or \"int\"", *type);
                continue;
            }
            // The type must be settled first, since Default() uses it to decide which kind of
            // value is allowed. A bad default still leaves the parameter in the list, so
            // conditions using it do not add misleading messages.
            if (entry.is_object()) Default(entry, path, p);
            c_.parameters.push_back(std::move(p));
        }
    }

    // Stores the default in the member that matches the parameter's type. The other default
    // members keep their initial values.
    void Default(const json& entry, const std::string& path, AnimatorParameter& p) {
        CheckKeys(entry, path, {"type", "default"});
        const json* d = Get(entry, path, "default", false);
        if (!d) return;
        std::string at = path + "/default";
        switch (p.type) {
            case ParameterType::Bool:
                if (d->is_boolean())
                    p.defaultBool = d->get<bool>();
                else
                    Expect(at, "a boolean", *d);
                break;
            case ParameterType::Float:
                if (IsContentNumber(*d))
                    p.defaultFloat = d->get<float>();
                else
                    Expect(at, "a number", *d);
                break;
            case ParameterType::Int:
                if (IsContentInt(*d))
                    p.defaultInt = d->get<int>();
                else
                    Expect(at, "an integer", *d);
                break;
            case ParameterType::Trigger:
                Fail(at, "a trigger has no default (it starts unset)");
                break;
        }
    }

    // --- states ---------------------------------------------------------------------------
    void States(const json& list) {
        if (!list.is_array() || list.empty())
            return Expect("/states", "a non-empty array of states", list);
        for (size_t i = 0; i < list.size(); ++i) {
            std::string path = "/states/" + std::to_string(i);
            const json& s = list[i];
            AnimatorState state;
            if (!s.is_object()) {
                Expect(path, "an object", s);
            } else {
                CheckKeys(s, path, {"name", "clip", "speed", "loop"});
                if (ReadString(s, path, "name", state.name, true)) {
                    if (state.name.empty() || state.name == kAny)
                        Fail(path + "/name", "'" + state.name + "' cannot name a state");
                    else if (c_.FindState(state.name) >= 0)
                        Fail(path + "/name", "a second state named '" + state.name + "'");
                }
                std::string clip;
                // A state may leave out its clip. Then state.clip keeps its initial value and no
                // lookup is made.
                if (ReadString(s, path, "clip", clip, false)) {
                    auto it = std::find_if(c_.clips.begin(), c_.clips.end(),
                                           [&](auto& k) { return k.name == clip; });
                    if (it == c_.clips.end())
                        Fail(path + "/clip", "no clip named '" + clip + "' in /clips");
                    else
                        state.clip = int(it - c_.clips.begin());
                }
                // Speed may be negative, unlike the times and durations elsewhere in the file.
                ReadNumber(s, path, "speed", state.speed, false);
                ReadBool(s, path, "loop", state.loop);
            }
            c_.states.push_back(
                std::move(state));  // kept even when broken, so indices stay aligned
        }
    }

    // --- transitions ----------------------------------------------------------------------
    void Transitions(const json& list) {
        if (!list.is_array()) return Expect("/transitions", "an array of transitions", list);
        for (size_t i = 0; i < list.size(); ++i) {
            std::string path = "/transitions/" + std::to_string(i);
            const json& t = list[i];
            if (!t.is_object()) {
                Expect(path, "an object", t);
                continue;
            }
            CheckKeys(
                t, path,
                {"from", "to", "conditions", "exitTime", "duration", "canInterrupt", "toSelf"});
            AnimatorTransition tr;
            // `ok` tracks whether the transition can be stored. Checking goes on after a failure
            // so that one run reports as many problems as possible.
            bool ok = true;
            std::string from, to;
            if (ReadString(t, path, "from", from, true)) {
                // The failure test below goes by the text and not only by the index, so the value
                // of kAnyState cannot be mistaken for a failed lookup.
                tr.from = from == kAny ? AnimatorTransition::kAnyState : c_.FindState(from);
                if (from != kAny && tr.from < 0)
                    ok = false, Fail(path + "/from", "no state named '" + from + "' (or \"Any\")");
            } else {
                ok = false;
            }
            if (ReadString(t, path, "to", to, true)) {
                tr.to = c_.FindState(to);
                if (tr.to < 0) ok = false, Fail(path + "/to", "no state named '" + to + "'");
            } else {
                ok = false;
            }
            // Presence is recorded separately because 0 is a valid exit time and has to differ
            // from having none.
            tr.hasExitTime = t.contains("exitTime");
            ReadNumber(t, path, "exitTime", tr.exitTime, true);
            ReadNumber(t, path, "duration", tr.duration, true);
            ReadBool(t, path, "canInterrupt", tr.canInterrupt);
            if (t.contains("toSelf") && tr.from != AnimatorTransition::kAnyState)
                Fail(path + "/toSelf", "only transitions from \"Any\" can go to themselves");
            ReadBool(t, path, "toSelf", tr.toSelf);
            if (auto* conds = Get(t, path, "conditions", false))
                ok &= Conditions(*conds, path + "/conditions", tr);
            if (ok) c_.transitions.push_back(std::move(tr));
        }
    }

    // Appends the conditions that parse to the transition and returns false if any did not. An
    // empty array is valid and adds nothing.
    bool Conditions(const json& list, const std::string& path, AnimatorTransition& tr) {
        if (!list.is_array())
            return Expect(path, "an array of conditions such as \"Run\", \"!Run\", \"Speed > 0.5\"",
                          list),
                   false;
        bool ok = true;
        for (size_t i = 0; i < list.size(); ++i) {
            std::string at = path + "/" + std::to_string(i);
            if (!list[i].is_string()) {
                Expect(at, "a condition text such as \"Run\", \"!Run\", \"Speed > 0.5\"", list[i]);
                ok = false;
                continue;
            }
            AnimatorCondition cond;
            if (Condition(list[i].get<std::string>(), at, cond))
                tr.conditions.push_back(cond);
            else
                ok = false;
        }
        return ok;
    }

    // Splits the text into name, operator and number, then checks them against the parameter's
    // type. "Speed > 0.5" finds ">" at position 6 and gives "Speed", ">" and "0.5", while "!Run"
    // gives "Run" with `negated` set and no operator.
    bool Condition(const std::string& text, const std::string& at, AnimatorCondition& cond) {
        std::string name = Trim(text), op, number;
        bool negated = !name.empty() && name[0] == '!';
        if (negated) name = Trim(name.substr(1));
        // A leading "!" switches off the operator search. "!Speed > 1" therefore looks for a
        // parameter called "Speed > 1" and fails there.
        if (size_t pos = name.find_first_of("<>=!"); !negated && pos != std::string::npos) {
            // Only "==" and "!=" are two characters long. "A >= 1" is split into ">" and "= 1",
            // which is then rejected as not being a number.
            size_t len =
                (name.compare(pos, 2, "==") == 0 || name.compare(pos, 2, "!=") == 0) ? 2 : 1;
            op = name.substr(pos, len);
            number = Trim(name.substr(pos + len));
            name = Trim(name.substr(0, pos));
        }
        cond.parameter = c_.FindParameter(name);
        if (cond.parameter < 0)
            return Fail(at, "no parameter named '" + name + "' in /parameters"), false;
        ParameterType type = c_.parameters[size_t(cond.parameter)].type;
        // Bools and triggers are tested by name alone, numbers only through a comparison. The two
        // branches below enforce one half of that each.
        bool flag = type == ParameterType::Bool || type == ParameterType::Trigger;
        if (op.empty()) {
            if (!flag)
                return Fail(at,
                            "'" + name + "' is a number: compare it, e.g. \"" + name + " > 0\""),
                       false;
            if (negated && type == ParameterType::Trigger)
                return Fail(at, "a trigger cannot be tested for unset ('!" + name + "')"), false;
            cond.mode = negated ? ConditionMode::False : ConditionMode::True;
            return true;
        }
        if (flag)
            return Fail(at, "'" + name + "' is a " +
                                (type == ParameterType::Bool ? "bool" : "trigger") + ": write \"" +
                                name + "\" or \"!" + name + "\""),
                   false;
        if (!ParseNumber(number, cond.threshold))
            return Fail(at, "expected a number after '" + op + "'"), false;
        if (op == ">")
            cond.mode = ConditionMode::Greater;
        else if (op == "<")
            cond.mode = ConditionMode::Less;
        else if (op == "==" || op == "!=") {
            // Exact equality is refused for floats, since rounding makes it unreliable. Ints may
            // use all four comparisons.
            if (type == ParameterType::Float)
                return Fail(at, "floats compare with > or <, not " + op), false;
            cond.mode = op == "==" ? ConditionMode::Equals : ConditionMode::NotEquals;
        } else {
            // Reached by a lone "=" or "!", as in "A = 1".
            return Fail(at, "unknown comparison '" + op + "' (use >, <, == or !=)"), false;
        }
        return true;
    }

    // --- clips ----------------------------------------------------------------------------
    void Clips(const json& list) {
        if (!list.is_object()) return Expect("/clips", "an object of name: clip", list);
        for (auto& [name, entry] : list.items()) {
            std::string path = "/clips/" + name;
            AnimationClip clip{.name = name};
            if (!entry.is_object()) {
                Expect(path, "an object with tracks and events", entry);
            } else {
                CheckKeys(entry, path, {"duration", "tracks", "events"});
                if (auto* t = Get(entry, path, "tracks", false)) Tracks(*t, path + "/tracks", clip);
                if (auto* e = Get(entry, path, "events", false)) Events(*e, path + "/events", clip);
                float last = 0.0f;
                // back() is valid because Tracks() stores only tracks whose keys all passed, and
                // Keys() refuses an empty list. Key order makes the last key the latest.
                for (auto& t : clip.tracks) last = std::max(last, t.keys.back().time);
                for (auto& e : clip.events) last = std::max(last, e.time);
                // Without an explicit duration the clip ends at its last key or event: keys up to
                // 1 s and an event at 1.5 s give 1.5. A stated duration may be longer but not
                // shorter.
                clip.duration = last;
                if (entry.contains("duration")) {
                    ReadNumber(entry, path, "duration", clip.duration, true);
                    if (clip.duration < last)
                        Fail(path + "/duration", "keys and events run to " +
                                                     Trim(json(last).dump()) +
                                                     " s, after the duration");
                }
            }
            c_.clips.push_back(std::move(clip));
        }
    }

    // The steps for a track have a fixed order. Property() decides which values are legal, Keys()
    // checks them and completes the width of a component field, and only then can Bind() compare
    // the finished binding with those already known.
    void Tracks(const json& list, const std::string& path, AnimationClip& clip) {
        if (!list.is_array()) return Expect(path, "an array of tracks", list);
        for (size_t i = 0; i < list.size(); ++i) {
            std::string at = path + "/" + std::to_string(i);
            const json& t = list[i];
            if (!t.is_object()) {
                Expect(at, "an object", t);
                continue;
            }
            CheckKeys(t, at, {"path", "property", "keys"});
            TrackBinding b;
            ReadString(t, at, "path", b.path, false);
            std::string property;
            if (!ReadString(t, at, "property", property, true) ||
                !Property(property, at + "/property", b))
                continue;
            const json* keys = Get(t, at, "keys", true);
            if (!keys) continue;
            AnimationTrack track;
            // A track with any bad key is not bound, so a doubtful width or step never enters the
            // shared table.
            if (Keys(*keys, at + "/keys", b, track)) {
                track.binding = Bind(b, at);
                track.step = b.step;
                if (track.binding >= 0) clip.tracks.push_back(std::move(track));
            }
        }
    }

    // Fills in the target of a track from its text. Component and field names are only split here,
    // not checked against real components.
    bool Property(const std::string& text, const std::string& at, TrackBinding& b) {
        if (text == "localPosition")
            b.property = TrackProperty::LocalPosition;
        else if (text == "localRotation")
            b.property = TrackProperty::LocalRotation;
        else if (text == "localScale")
            b.property = TrackProperty::LocalScale;
        else if (text == "active")
            b.property = TrackProperty::Active, b.width = 1, b.step = true;
        else if (size_t dot = text.find('.');
                 dot != std::string::npos && dot > 0 && dot + 1 < text.size()) {
            b.property = TrackProperty::Field;
            b.componentType = text.substr(0, dot);
            b.field = text.substr(dot + 1);
            b.width = 0;  // set by the first key
        } else {
            Fail(at,
                 "expected localPosition, localRotation, localScale, active or "
                 "\"Component.field\", got \"" +
                     text + "\"");
            return false;
        }
        return true;
    }

    // Reads [time, value] pairs into `track` and may complete `b` along the way. After a false
    // result `track` can hold unusable keys and must be dropped.
    bool Keys(const json& list, const std::string& path, TrackBinding& b, AnimationTrack& track) {
        if (!list.is_array() || list.empty())
            return Expect(path, "a non-empty array of [time, value] keys", list), false;
        bool ok = true;
        for (size_t i = 0; i < list.size(); ++i) {
            std::string at = path + "/" + std::to_string(i);
            const json& k = list[i];
            // The tests run left to right, so k[0] is read only once the key is known to be an
            // array of two entries.
            if (!k.is_array() || k.size() != 2 || !IsContentNumber(k[0]) ||
                k[0].get<float>() < 0.0f) {
                Expect(at, "a key [time >= 0, value]", k);
                ok = false;
                continue;
            }
            TrackKey key{.time = k[0].get<float>()};
            // Equal times are allowed, which is how a jump is written. Only a step back in time is
            // an error.
            if (!track.keys.empty() && key.time < track.keys.back().time) {
                Fail(at + "/0", "keys must be in time order");
                ok = false;
            }
            if (!Value(k[1], at + "/1", b, key.value)) ok = false;
            track.keys.push_back(key);
        }
        return ok;
    }

    // Stores any accepted value in a vec4 and notes how many components it has. The property then
    // decides whether that shape is allowed; a width of 0 means the value matched no known form.
    bool Value(const json& v, const std::string& at, TrackBinding& b, glm::vec4& out) {
        int width = 0;
        bool isBool = false;
        // Booleans become 1 or 0 in x. `isBool` keeps them apart from plain numbers, which have
        // the same width of 1.
        if (v.is_boolean())
            width = 1, isBool = true, out.x = v.get<bool>() ? 1.0f : 0.0f;
        else if (IsContentNumber(v))
            width = 1, out.x = v.get<float>();
        else if (v.is_string() && ParseHexColour(v.get<std::string>(), out))
            width = 4;
        else if (v.is_array() && v.size() >= 2 && v.size() <= 4 &&
                 std::all_of(v.begin(), v.end(),
                             [](const json& e) { return IsContentNumber(e); })) {
            width = int(v.size());
            for (int i = 0; i < width; ++i) out[i] = v[size_t(i)].get<float>();
        }
        switch (b.property) {
            case TrackProperty::Active:
                if (isBool) return true;
                return Expect(at, "a boolean", v), false;
            case TrackProperty::LocalScale:
                // A single number is shorthand for uniform scale: 2 becomes (2, 2, 2). Other
                // values fall through to the three-number rule.
                if (width == 1 && !isBool) return out = glm::vec4(out.x, out.x, out.x, 0.0f), true;
                [[fallthrough]];
            case TrackProperty::LocalPosition:
            case TrackProperty::LocalRotation:
                if (width == 3) return true;
                return Expect(at, "an array of 3 numbers", v), false;
            case TrackProperty::Field:
                if (width == 0)
                    return Expect(at, "a number, 2 to 4 numbers, a colour \"#rrggbb\" or a boolean",
                                  v),
                           false;
                // The first key fixes width and stepping for the rest of the track. A boolean
                // followed by a number fails on the step flag although both have width 1, while a
                // colour and an array of four numbers may be mixed.
                if (b.width == 0) b.width = width, b.step = isBool;
                if (b.width == width && b.step == isBool) return true;
                return Fail(at, "every key of a track needs the same kind of value as the first"),
                       false;
        }
        return false;
    }

    // Returns the index of the shared entry for this target, adding it on first use. Clips that
    // animate the same property of the same path thus get the same index, provided width and
    // stepping agree. A mismatch gives -1 and adds nothing.
    int Bind(const TrackBinding& b, const std::string& at) {
        for (size_t i = 0; i < c_.bindings.size(); ++i) {
            const TrackBinding& o = c_.bindings[i];
            if (o.path != b.path || o.property != b.property ||
                o.componentType != b.componentType || o.field != b.field)
                continue;
            if (o.width != b.width || o.step != b.step)
                return Fail(at, "another clip writes this property with a different kind of value"),
                       -1;
            return int(i);
        }
        c_.bindings.push_back(b);
        return int(c_.bindings.size()) - 1;
    }

    // Events may be listed in any order, unlike keys, because they are sorted at the end. One
    // without a usable time or handler is reported and left out.
    void Events(const json& list, const std::string& path, AnimationClip& clip) {
        if (!list.is_array()) return Expect(path, "an array of events", list);
        for (size_t i = 0; i < list.size(); ++i) {
            std::string at = path + "/" + std::to_string(i);
            const json& e = list[i];
            if (!e.is_object()) {
                Expect(at, "an object with time and handler", e);
                continue;
            }
            CheckKeys(e, at, {"time", "handler", "argument"});
            AnimationEvent ev;
            const json* time = Get(e, at, "time", true);
            if (!time) continue;
            if (!IsContentNumber(*time) || time->get<float>() < 0.0f) {
                Expect(at + "/time", "a number >= 0", *time);
                continue;
            }
            ev.time = time->get<float>();
            if (!ReadString(e, at, "handler", ev.handler, true)) continue;
            if (const json* a = Get(e, at, "argument", false)) {
                // Arguments are stored as text: 3 becomes "3" and true becomes "true". Strings are
                // read with get and not dump, which would add quotation marks.
                if (a->is_string())
                    ev.argument = a->get<std::string>();
                else if (a->is_number() || a->is_boolean())
                    ev.argument = a->dump();
                else
                    Expect(at + "/argument", "a string, number or boolean", *a);
            }
            clip.events.push_back(std::move(ev));
        }
        // The stable sort keeps events with equal times in the order the file gives them.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](auto& a, auto& b) { return a.time < b.time; });
    }

    AnimatorController& c_;
    std::string file_;
};

}  // namespace

// Works on JSON that is already loaded. `file` is not opened; it is stored in the controller and
// put in front of each message.
Result<AssetRef<AnimatorController>> ParseAnimatorController(const json& root,
                                                             const std::string& file) {
    auto c = std::make_shared<AnimatorController>();
    c->file = file;
    Parser parser(*c, file);
    parser.Run(root);
    if (!parser.errors.empty()) {
        std::string all;
        // Messages are joined with a line break between them, the form ValidateAnimatorControllers
        // takes apart again.
        for (auto& e : parser.errors) all += (all.empty() ? "" : "\n") + e;
        return Error{all};
    }
    return AssetRef<AnimatorController>(c);
}

// `name` is relative to the animations folder, has no extension and may include subfolders, such
// as "enemies/bat".
Result<AssetRef<AnimatorController>> LoadAnimatorController(const fs::path& contentRoot,
                                                            const std::string& name) {
    fs::path file = contentRoot / "animations" / (name + ".json");
    if (!fs::exists(file)) return Error{"no file animations/" + name + ".json"};
    auto parsed = ReadJsonFile(file.string());
    if (!parsed) return Error{parsed.error()};
    return ParseAnimatorController(parsed.value(),
                                   fs::relative(file, contentRoot.parent_path()).generic_string());
}

// Returns one entry per problem across all controllers, or an empty list when nothing is wrong.
std::vector<std::string> ValidateAnimatorControllers(const fs::path& contentRoot) {
    std::vector<std::string> errors;
    fs::path dir = contentRoot / "animations";
    // A project without an animations folder is valid and reports nothing.
    if (!fs::is_directory(dir)) return errors;
    std::vector<fs::path> files;
    for (auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    // Directory iteration has no guaranteed order, so sorting keeps the report the same from run
    // to run.
    std::sort(files.begin(), files.end());
    for (auto& file : files) {
        // Turns the path back into the name the loader expects: "animations/enemies/bat.json"
        // becomes "enemies/bat".
        std::string name = fs::relative(file, dir).replace_extension().generic_string();
        auto loaded = LoadAnimatorController(contentRoot, name);
        if (loaded) continue;
        const std::string& text = loaded.error();
        // Cuts the joined text at line breaks: "a\nb" gives "a", then restarts at 2 and gives "b".
        // The last piece has no break after it, which ends the loop.
        for (size_t start = 0; start <= text.size();) {
            size_t end = text.find('\n', start);
            errors.push_back(
                text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return errors;
}

}  // namespace hs
