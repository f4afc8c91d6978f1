/*
 * Moves component fields to and from JSON through two field visitors. The loading visitor keeps a
 * stack of frames, one per open struct, list or element; each field is looked up in the top frame,
 * checked, and stored only when it passes, while problems become lines in the error list and the
 * field keeps its old value. It is run over the same fields once for values and once for
 * references, so lists already have their size when references are filled in. The dumping visitor
 * builds a JSON tree on its own stack, and DumpField walks that tree to pick out one field by a
 * dotted path.
 */
#include "engine/content/json_fields.h"

#include <algorithm>
#include <charconv>
#include <glm/gtc/quaternion.hpp>
#include <span>

#include "engine/content/assets.h"
#include "engine/content/json_text.h"
#include "engine/core/component.h"
#include "engine/core/geometry.h"
#include "engine/core/object.h"

namespace hs {

using nlohmann::json;

namespace {}  // namespace

// --- loading --------------------------------------------------------------------------------

JsonLoadVisitor::JsonLoadVisitor(const json& node, Pass pass, Assets* assets,
                                 ReferenceResolver resolve, std::string file, std::string path,
                                 std::vector<std::string>* errors)
    : pass_(pass),
      assets_(assets),
      resolve_(std::move(resolve)),
      file_(std::move(file)),
      errors_(errors) {
    rootPath_ = std::move(path);
    // Components nest a few levels at most: one allocation each for the whole walk.
    stack_.reserve(8);
    if (pass_ == Pass::Values) used_.reserve(16);
    // The root frame has neither name nor index, because rootPath_ already spells out its place.
    // Frames hold bare pointers into the JSON, so the document must outlive the visitor and stay
    // unchanged during the walk.
    Push(&node, nullptr, 0, false);
}

// Noting used_.size() here marks where the new frame's run of names begins; names taken from now
// on belong to it until Pop.
void JsonLoadVisitor::Push(const json* node, const char* name, size_t index, bool element) {
    stack_.push_back({node, name, index, element, used_.size()});
}

void JsonLoadVisitor::Pop() {
    // Cutting back to the frame's start drops the names of the closed struct, so the parent's run
    // is again the tail of used_. With two names read in the parent and three in the child, used_
    // goes from five back to two.
    used_.resize(stack_.back().usedFrom);
    stack_.pop_back();
}

std::string JsonLoadVisitor::FramePath() const {
    std::string path = rootPath_;
    // Starts at 1 because frame 0 is covered by rootPath_. With root "a", a list "items", element
    // 2 and an unnamed struct on it, the result is "a/items/2": the unnamed struct adds nothing.
    for (size_t i = 1; i < stack_.size(); ++i) {
        const Frame& f = stack_[i];
        if (f.element) {
            path += '/';
            path += std::to_string(f.index);
        } else if (f.name) {
            path += '/';
            path += f.name;
        }
    }
    return path;
}

std::string JsonLoadVisitor::PathOf(const char* name) const {
    return name ? FramePath() + "/" + name : FramePath();
}

void JsonLoadVisitor::Fail(const char* name, const std::string& expected, const json* got) {
    if (errors_)
        errors_->push_back(file_ + ": " + PathOf(name) + ": expected " + expected + ", got " +
                           DescribeJson(got));
}

// The single way to a field's JSON. Null means there is nothing to read, and callers then leave
// the target as it was.
const json* JsonLoadVisitor::Take(const char* name, unsigned flags) {
    Frame& f = stack_.back();
    if (!name) return f.node;  // a list element: the frame is the element itself
    // Recorded before the lookup and the type check, so a field with a bad value is reported once
    // and not a second time as unknown. Only a view of the name is stored, so its characters must
    // live until the frame is popped.
    if (pass_ == Pass::Values) used_.push_back(name);
    if (!f.node->is_object()) return nullptr;
    auto it = f.node->find(name);
    if (it == f.node->end()) {
        // Limited to the Values pass, since reference fields and structs come through here in both
        // passes and would otherwise be reported twice.
        if ((flags & kFieldRequired) && pass_ == Pass::Values && errors_)
            errors_->push_back(file_ + ": " + PathOf(name) + ": required field is missing");
        return nullptr;
    }
    return &*it;
}

void JsonLoadVisitor::CheckUnknownKeys(std::initializer_list<std::string_view> ignored) {
    const Frame& f = stack_.back();
    if (!f.node->is_object() || !errors_) return;
    auto among = [](const auto& names, std::string_view key) {
        return std::find(names.begin(), names.end(), key) != names.end();
    };
    // Nested frames have removed their names by now, so the tail from usedFrom holds just the top
    // frame's own fields. A same-named key inside a nested struct therefore cannot hide an unknown
    // key here.
    const std::span<const std::string_view> used(used_.data() + f.usedFrom,
                                                 used_.size() - f.usedFrom);
    for (auto& [key, v] : f.node->items())
        if (!among(used, key) && !among(ignored, key))
            errors_->push_back(file_ + ": " + FramePath() + "/" + ShortText(key) +
                               ": unknown field");
}

void JsonLoadVisitor::Visit(const char* name, bool& value, unsigned flags) {
    if (pass_ != Pass::Values) return;
    const json* v = Take(name, flags);
    if (!v) return;
    if (v->is_boolean())
        value = v->get<bool>();
    else
        Fail(name, "a boolean", v);
}

void JsonLoadVisitor::Visit(const char* name, int& value, unsigned flags) {
    if (pass_ != Pass::Values) return;
    const json* v = Take(name, flags);
    if (!v) return;
    // The range check must come before get<int>(), which would silently narrow a larger number.
    // For 3.5 the message asks for an integer; for 3000000000, or for -1 in a non-negative field,
    // it names the allowed range.
    if (IsContentInt(*v) && (!(flags & kFieldNonNegative) || v->get<int>() >= 0))
        value = v->get<int>();
    else if (!v->is_number_integer())
        Fail(name, "an integer", v);
    else if (flags & kFieldNonNegative)
        Fail(name, "an integer from 0 to 2147483647", v);
    else
        Fail(name, "an integer from -2147483648 to 2147483647", v);
}

void JsonLoadVisitor::Visit(const char* name, float& value, unsigned flags) {
    if (pass_ != Pass::Values) return;
    const json* v = Take(name, flags);
    if (!v) return;
    // Integers are accepted too, so 2 works as well as 2.0.
    if (IsContentNumber(*v) && (!(flags & kFieldNonNegative) || v->get<float>() >= 0.0f))
        value = v->get<float>();
    else if (!v->is_number())
        Fail(name, "a number", v);
    else
        Fail(
            name,
            flags & kFieldNonNegative ? "a number from 0 to 1e9" : "a number (finite, at most 1e9)",
            v);
}

void JsonLoadVisitor::Visit(const char* name, std::string& value, unsigned flags) {
    if (pass_ != Pass::Values) return;
    const json* v = Take(name, flags);
    if (!v) return;
    if (v->is_string())
        value = v->get<std::string>();
    else
        Fail(name, "a string", v);
}

bool JsonLoadVisitor::ReadFloats(const char* name, float* out, int count, const json& v) {
    if (!v.is_array() || int(v.size()) != count) {
        Fail(name, "an array of " + std::to_string(count) + " numbers", &v);
        return false;
    }
    // All elements are checked before the first is written, so a bad one never leaves out half
    // filled.
    for (int i = 0; i < count; ++i) {
        if (!IsContentNumber(v[size_t(i)])) {
            Fail(name, "an array of " + std::to_string(count) + " numbers (finite, at most 1e9)",
                 &v);
            return false;
        }
    }
    for (int i = 0; i < count; ++i) out[i] = v[size_t(i)].get<float>();
    return true;
}

void JsonLoadVisitor::Visit(const char* name, glm::vec2& value, unsigned flags) {
    if (pass_ != Pass::Values) return;
    if (const json* v = Take(name, flags)) {
        float f[2];
        if (ReadFloats(name, f, 2, *v)) value = {f[0], f[1]};
    }
}

void JsonLoadVisitor::Visit(const char* name, glm::vec3& value, unsigned flags) {
    if (pass_ != Pass::Values) return;
    if (const json* v = Take(name, flags)) {
        float f[3];
        if (ReadFloats(name, f, 3, *v)) value = {f[0], f[1], f[2]};
    }
}

void JsonLoadVisitor::Visit(const char* name, glm::vec4& value, unsigned flags) {
    if (pass_ != Pass::Values) return;
    const json* v = Take(name, flags);
    if (!v) return;
    // Colours may be "#rrggbb" or "#rrggbbaa" as well as four numbers.
    if (v->is_string()) {
        // Six digits give an opaque colour: "#ff8000" becomes about (1, 0.502, 0, 1). On failure
        // the parser returns before writing, so value is kept.
        if (!ParseHexColour(v->get<std::string>(), value))
            Fail(name, "a colour \"#rrggbb\" or \"#rrggbbaa\"", v);
        return;
    }
    float f[4];
    if (ReadFloats(name, f, 4, *v)) value = {f[0], f[1], f[2], f[3]};
}

void JsonLoadVisitor::Visit(const char* name, glm::quat& value, unsigned flags) {
    if (pass_ != Pass::Values) return;
    if (const json* v = Take(name, flags)) {
        float f[3];
        // Rotations are written as three angles in degrees, not as four quaternion components.
        if (ReadFloats(name, f, 3, *v)) value = QuatFromEulerDegrees({f[0], f[1], f[2]});
    }
}

// A null result has two meanings, told apart by ok: an explicit JSON null clears the reference (ok
// is true), while malformed or dangling text is an error (ok is false). Callers must test ok, not
// the pointer. The text goes to the resolver with its leading '@'.
Object* JsonLoadVisitor::Resolve(const char* name, const json& v, bool& ok) {
    ok = true;
    if (v.is_null()) return nullptr;
    if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>()[0] != '@') {
        Fail(name, "a reference \"@path\" or null", &v);
        ok = false;
        return nullptr;
    }
    Object* target = resolve_ ? resolve_(v.get<std::string>()) : nullptr;
    if (!target) {
        if (errors_)
            errors_->push_back(file_ + ": " + PathOf(name) + ": dangling reference '" +
                               ShortText(v.get<std::string>()) + "'");
        ok = false;
    }
    return target;
}

// Take runs in both passes on purpose: the Values pass records the name as known and reports a
// missing required field, and the References pass does the assignment.
void JsonLoadVisitor::VisitObject(const char* name, Ref<Object>& value, unsigned flags) {
    const json* v = Take(name, flags);
    // Set for a JSON null as well, because clearing the reference is also left to the References
    // pass.
    if (v && pass_ == Pass::Values) metReferences_ = true;
    if (pass_ != Pass::References || !v) return;
    bool ok;
    Object* target = Resolve(name, *v, ok);
    if (ok) value = Ref<Object>(target);
}

void JsonLoadVisitor::VisitComponent(const char* name, ComponentRefSlot& slot, unsigned flags) {
    const json* v = Take(name, flags);
    if (v && pass_ == Pass::Values) metReferences_ = true;
    if (pass_ != Pass::References || !v) return;
    bool ok;
    Object* target = Resolve(name, *v, ok);
    // The object may exist and still lack the wanted component; the slot decides that and refuses
    // with false.
    if (ok && !slot.SetFromObject(target) && errors_)
        errors_->push_back(file_ + ": " + PathOf(name) + ": '" + v->get<std::string>() +
                           "' has no " + slot.TypeName() + " component");
}

void JsonLoadVisitor::VisitAsset(const char* name, AssetSlot& slot, unsigned flags) {
    if (pass_ != Pass::Values) return;
    const json* v = Take(name, flags);
    if (!v) return;
    if (v->is_null()) {
        (void)slot.Set(nullptr);
        return;
    }
    if (!v->is_string()) {
        Fail(name, "an asset name", v);
        return;
    }
    // Without an asset registry the name has still been checked for type and marked as known, but
    // the slot stays untouched.
    if (!assets_) return;
    const std::string& assetName = v->get_ref<const std::string&>();
    auto found = assets_->Find(slot.Type(), assetName);
    if (!found) {
        if (errors_)
            errors_->push_back(file_ + ": " + PathOf(name) + ": missing " +
                               assets_->Label(slot.Type()) + " '" + ShortText(assetName) +
                               "': " + ShortText(found.error(), 200));
        return;
    }
    if (!slot.Set(found.value()) && errors_)
        errors_->push_back(file_ + ": " + PathOf(name) + ": '" + assetName + "' is not a " +
                           assets_->Label(slot.Type()));
}

// Returns true only when a frame was pushed, so EndStruct must be called after true and not after
// false. The wrong-type message is kept to one pass, as both come here.
bool JsonLoadVisitor::BeginStruct(const char* name, unsigned flags) {
    const json* v = Take(name, flags);
    if (!v) return false;
    if (!v->is_object()) {
        if (pass_ == Pass::Values) Fail(name, "an object", v);
        return false;
    }
    Push(v, name, 0, false);
    return true;
}

void JsonLoadVisitor::EndStruct() {
    // Must precede Pop, since the check reads the top frame and its names.
    if (pass_ == Pass::Values) CheckUnknownKeys({});
    Pop();
}

// The Values pass hands the JSON length back through size for the caller to resize to. In the
// References pass a differing length skips the list, because indices would no longer pair up with
// the elements.
bool JsonLoadVisitor::BeginList(const char* name, size_t& size, unsigned flags) {
    const json* v = Take(name, flags);
    if (!v) return false;
    if (!v->is_array()) {
        if (pass_ == Pass::Values) Fail(name, "an array", v);
        return false;
    }
    // The references pass must not resize: the values pass already did.
    if (pass_ == Pass::Values)
        size = v->size();
    else if (size != v->size())
        return false;
    Push(v, name, 0, false);
    return true;
}

void JsonLoadVisitor::BeginElement(size_t index) {
    // The top frame must be the list's own, and index must lie below the size from BeginList: this
    // lookup has no bounds check.
    Push(&(*stack_.back().node)[index], nullptr, index, true);
}

void JsonLoadVisitor::EndElement() {
    Pop();
}
void JsonLoadVisitor::EndList() {
    Pop();
}

// --- dumping --------------------------------------------------------------------------------

JsonDumpVisitor::JsonDumpVisitor() {
    // This bottom object is what Result returns; it stays in place as long as Begin and End calls
    // are balanced.
    stack_.push_back(json::object());
}

// Inside a list the value is appended and its name ignored; inside an object it is stored under
// its name.
void JsonDumpVisitor::Put(const char* name, json value) {
    json& top = stack_.back();
    if (top.is_array())
        top.push_back(std::move(value));
    else
        top[name ? name : "?"] = std::move(value);
}

void JsonDumpVisitor::Visit(const char* name, bool& value, unsigned) {
    Put(name, value);
}
void JsonDumpVisitor::Visit(const char* name, int& value, unsigned) {
    Put(name, value);
}
void JsonDumpVisitor::Visit(const char* name, float& value, unsigned) {
    Put(name, value);
}
void JsonDumpVisitor::Visit(const char* name, std::string& value, unsigned) {
    Put(name, value);
}
void JsonDumpVisitor::Visit(const char* name, glm::vec2& v, unsigned) {
    Put(name, json::array({v.x, v.y}));
}
void JsonDumpVisitor::Visit(const char* name, glm::vec3& v, unsigned) {
    Put(name, json::array({v.x, v.y, v.z}));
}
void JsonDumpVisitor::Visit(const char* name, glm::vec4& v, unsigned) {
    Put(name, json::array({v.x, v.y, v.z, v.w}));
}
void JsonDumpVisitor::Visit(const char* name, glm::quat& q, unsigned) {
    // The angles describe the same rotation but may differ from those written in content, as glm
    // keeps the y angle within -90 to 90. A turn of 120 about y can come out as 180, 60, 180.
    glm::vec3 e = glm::degrees(glm::eulerAngles(q));
    Put(name, json::array({e.x, e.y, e.z}));
}
void JsonDumpVisitor::VisitObject(const char* name, Ref<Object>& value, unsigned) {
    Put(name, value ? json(value->Path()) : json(nullptr));
}
void JsonDumpVisitor::VisitComponent(const char* name, ComponentRefSlot& slot, unsigned) {
    Component* c = slot.Get();
    Put(name, c ? json(c->GetObject().Path()) : json(nullptr));
}
void JsonDumpVisitor::VisitAsset(const char* name, AssetSlot& slot, unsigned) {
    const Asset* a = slot.Get();
    Put(name, a ? json(a->name) : json(nullptr));
}
bool JsonDumpVisitor::BeginStruct(const char* name, unsigned) {
    // The name waits here until the child is complete; an empty string stands for no name.
    names_.push_back(name ? name : "");
    stack_.push_back(json::object());
    return true;
}
void JsonDumpVisitor::EndStruct() {
    // The finished child has to leave the stack before Put, so that Put writes into the parent and
    // not into the child itself.
    json done = std::move(stack_.back());
    stack_.pop_back();
    std::string name = names_.back();
    names_.pop_back();
    Put(name.empty() ? nullptr : name.c_str(), std::move(done));
}
bool JsonDumpVisitor::BeginList(const char* name, size_t&, unsigned) {
    names_.push_back(name ? name : "");
    stack_.push_back(json::array());
    return true;
}
// Elements need no level of their own: with the array on top, each value put there is appended in
// visiting order.
void JsonDumpVisitor::BeginElement(size_t) {}
void JsonDumpVisitor::EndElement() {}
void JsonDumpVisitor::EndList() {
    // Closing a list is the same work: take the top value off and attach it to the parent under
    // the saved name.
    EndStruct();
}

json DumpField(Component& component, const std::string& dottedName, bool& found) {
    JsonDumpVisitor dump;
    component.Fields(dump);
    const json* at = &dump.Result();
    size_t start = 0;
    found = true;
    // The <= lets an empty last part be looked up, so "coin." is reported as absent instead of
    // passing for "coin".
    while (start <= dottedName.size()) {
        size_t dot = dottedName.find('.', start);
        // One part per round: "items.2.x" yields "items", then "2", then "x".
        std::string part =
            dottedName.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        size_t index = 0;
        // The number counts as an index only if parsing reached the end of the part; "2x" stops
        // after one character and is rejected.
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
        // Digits only: an index too long for a size_t is simply not an element.
        bool isIndex = !part.empty() && ec == std::errc() && end == part.data() + part.size() &&
                       part.find_first_not_of("0123456789") == std::string::npos;
        // Keys are tried first, so a part made of digits still works as a field name when the
        // current value is an object.
        if (at->is_object() && at->contains(part)) {
            at = &(*at)[part];
        } else if (at->is_array() && isIndex && index < at->size()) {
            at = &(*at)[index];
        } else {
            // found is what separates an absent field from one whose dumped value is null, such as
            // an empty reference.
            found = false;
            return nullptr;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // Returned by value, because at points into the local visitor's tree.
    return *at;
}

}  // namespace hs
