/*
 * Turns JSON nodes into object trees in two passes. BuildNode creates an object, or first builds
 * the nested template its node names, then applies properties, components, children and overrides
 * in that order, while LoadComponentValues queues the components that met references.
 * ResolveReferences visits that queue afterwards, when the objects a path may name exist. Queue
 * entries point into the source JSON, so it must stay alive and unchanged until then: keepAlive_
 * holds nested templates, and the caller holds the outermost template or scene JSON. Content
 * problems go to an optional error list, and building usually continues with the next piece.
 */
#include "engine/content/template.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "engine/content/assets.h"
#include "engine/content/component_registry.h"
#include "engine/content/json_fields.h"
#include "engine/content/json_text.h"
#include "engine/core/engine.h"
#include "engine/core/geometry.h"
#include "engine/core/log.h"

namespace hs {

using nlohmann::json;

namespace {

// Counts templates inside templates, not children: an instance met at depth 15 is still built, one
// met at depth 16 stops the build.
constexpr int kMaxNesting = 16;

// A single number fills all three components, so 2 gives (2, 2, 2). out is written only after
// every part has passed, so a failed read leaves it as it was.
bool ReadVec3(const json& v, glm::vec3& out) {
    if (IsContentNumber(v)) {
        out = glm::vec3(v.get<float>());
        return true;
    }
    if (!v.is_array() || v.size() != 3) return false;
    for (auto& e : v)
        if (!IsContentNumber(e)) return false;
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return true;
}

// The fields a node may have, found in one walk over its keys: a node's handful of keys each
// met once, instead of a search of the node per field.
struct NodeFields {
    const json *name = nullptr, *tag = nullptr, *layer = nullptr, *active = nullptr;
    const json *position = nullptr, *rotation = nullptr, *scale = nullptr;
    const json *templateName = nullptr, *components = nullptr, *children = nullptr;
    const json* overrides = nullptr;
    std::vector<const std::string*> unknown;  // in the node's own key order
};

// A key's slot; string_view compares lengths first, so the scan is a few integer compares.
constexpr std::pair<std::string_view, const json * NodeFields::*> kNodeKeys[] = {
    {"name", &NodeFields::name},
    {"tag", &NodeFields::tag},
    {"layer", &NodeFields::layer},
    {"active", &NodeFields::active},
    {"position", &NodeFields::position},
    {"rotation", &NodeFields::rotation},
    {"scale", &NodeFields::scale},
    {"template", &NodeFields::templateName},
    {"components", &NodeFields::components},
    {"children", &NodeFields::children},
    {"overrides", &NodeFields::overrides},
};

// The result points into node, keys included, so it is valid only while node lives unchanged. A
// node that is not an object gives null for every field.
NodeFields ScanNode(const json& node) {
    NodeFields f;
    if (!node.is_object()) return f;
    for (const auto& [key, value] : node.items()) {
        std::string_view k = key;
        auto known = std::find_if(std::begin(kNodeKeys), std::end(kNodeKeys),
                                  [k](const auto& entry) { return entry.first == k; });
        if (known != std::end(kNodeKeys))
            f.*(known->second) = &value;
        else
            f.unknown.push_back(&key);
    }
    return f;
}

// A missing or badly typed key leaves the object's current value alone. That lets the same
// function set up a new object and later lay an instance's keys or an override over one already
// built.
void ApplyProperties(Object& object, const NodeFields& node, std::vector<std::string>* errors,
                     const std::string& file, const std::string& path) {
    auto bad = [&](const char* key, const char* expected) {
        if (errors) errors->push_back(file + ": " + path + "/" + key + ": expected " + expected);
    };
    if (const json* v = node.name) {
        if (v->is_string())
            object.name = v->get<std::string>();
        else
            bad("name", "a string");
    }
    if (const json* v = node.tag) {
        if (v->is_string())
            object.tag = v->get<std::string>();
        else
            bad("tag", "a string");
    }
    if (const json* v = node.layer) {
        // The range check of IsContentInt comes first because get<int>() narrows: 4294967299 could
        // otherwise wrap to 3 and pass as a valid layer.
        if (IsContentInt(*v) && v->get<int>() >= 0 && v->get<int>() < 32)
            object.layer = v->get<int>();
        else
            bad("layer", "an integer from 0 to 31");
    }
    if (const json* v = node.active) {
        if (v->is_boolean())
            object.SetActive(v->get<bool>());
        else
            bad("active", "a boolean");
    }
    glm::vec3 vec;
    if (const json* v = node.position) {
        // ReadVec3 would also take a single number, which is meant for scale alone, so position
        // and rotation ask for an array first.
        if (v->is_array() && ReadVec3(*v, vec))
            object.SetLocalPosition(vec);
        else
            bad("position", "an array of 3 numbers (finite, at most 1e9)");
    }
    if (const json* v = node.rotation) {
        if (v->is_array() && ReadVec3(*v, vec))
            object.SetLocalRotation(QuatFromEulerDegrees(vec));
        else
            bad("rotation", "an array of 3 numbers (degrees, finite)");
    }
    if (const json* v = node.scale) {
        if (ReadVec3(*v, vec))
            object.SetLocalScale(vec);
        else
            bad("scale", "a number or an array of 3 numbers (finite, at most 1e9)");
    }
}

}  // namespace

Result<json> ReadJsonFile(const std::string& path) {
    // Binary mode avoids line-ending translation, so byte offsets in parse errors match the file
    // on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{path + ": cannot be read"};
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = ParseJsonText(text.str());
    if (!parsed) return Error{path + ": " + parsed.error()};
    return parsed;
}

// --- building -------------------------------------------------------------------------------

TreeBuilder::TreeBuilder(Engine& engine, std::vector<std::string>* errors)
    : engine_(engine), errors_(errors) {}

// The new root becomes its own scope, so "@A" inside the template is looked up below that root and
// not in the surrounding scene.
Object* TreeBuilder::BuildTemplate(const Template& tmpl, Object* parent, Scene* scene) {
    return BuildNode(tmpl.root, parent, scene, nullptr, true, tmpl.file, "", 0);
}

void TreeBuilder::BuildSceneNodes(const json& nodes, const std::string& file, Scene& scene) {
    if (!nodes.is_array()) {
        if (errors_) errors_->push_back(file + ": /objects: expected an array of objects");
        return;
    }
    // References in a scene file are paths from the scene's roots.
    for (size_t i = 0; i < nodes.size(); ++i)
        BuildNode(nodes[i], nullptr, &scene, nullptr, false, file, "/objects/" + std::to_string(i),
                  0);
}

// Returns null when the node gives no object; loops over siblings ignore that and go on. scope is
// the object "@" paths start from, and ownScope makes the new object that scope. depth counts
// nested templates only, while treeDepth_ counts every active call of this function.
Object* TreeBuilder::BuildNode(const json& node, Object* parent, Scene* scene, Object* scope,
                               bool ownScope, const std::string& file, const std::string& path,
                               int depth) {
    if (!node.is_object()) {
        if (errors_)
            errors_->push_back(file + ": " + (path.empty() ? "/" : path) +
                               ": expected an object node");
        return nullptr;
    }
    // After a bound is hit, loops still running in outer calls get null here for their remaining
    // nodes, so the recursion unwinds without building more.
    if (stopped_) return nullptr;
    if (objects_ >= kMaxObjects || treeDepth_ >= kMaxTreeDepth) {
        // One message for the whole build; what was built so far is kept.
        stopped_ = true;
        if (errors_)
            errors_->push_back(
                file + ": " + (path.empty() ? "/" : path) + ": " +
                (objects_ >= kMaxObjects
                     ? "more than " + std::to_string(kMaxObjects) +
                           " objects in one build (a template that instances itself?); the rest "
                           "is not built"
                     : "objects nest deeper than " + std::to_string(kMaxTreeDepth) +
                           " levels; the rest is not built"));
        return nullptr;
    }
    // Restores the count on every return path, early ones included. An instance node takes two
    // levels, its own and that of the template's root node, though both stand for one object.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(treeDepth_);
    const NodeFields fields = ScanNode(node);
    Object* object = nullptr;
    if (const json* t = fields.templateName) {
        if (!t->is_string()) {
            if (errors_)
                errors_->push_back(file + ": " + path + "/template: expected a template name");
            return nullptr;
        }
        if (depth >= kMaxNesting) {
            // Usually a template that instances itself: with fan-out every leaf would say the
            // same, so the build stops at the first.
            stopped_ = true;
            if (errors_)
                errors_->push_back(file + ": " + path +
                                   "/template: templates nest too deep (a cycle?); the rest is "
                                   "not built");
            return nullptr;
        }
        auto* assets = engine_.GetService<Assets>();
        auto found = assets ? assets->Find<Template>(t->get<std::string>())
                            : Result<AssetRef<Template>>(Error{"no asset registry"});
        if (!found) {
            if (errors_)
                errors_->push_back(file + ": " + path + "/template: missing template '" +
                                   ShortText(t->get<std::string>()) + "': " + found.error());
            return nullptr;
        }
        // Pending entries may point into this template's JSON, so the builder shares ownership;
        // otherwise the asset could be released before ResolveReferences reads it.
        keepAlive_.push_back(found.value());
        const Template& nested = *found.value();
        // The nested tree is completed first, with its own file name for messages and its own
        // scope; this node's keys are then laid over its root below. The inner call has already
        // counted the object, so objects_ is not raised again here.
        object = BuildNode(nested.root, parent, scene, nullptr, true, nested.file, "", depth + 1);
        if (!object) return nullptr;
    } else {
        object = engine_.CreateUnbuiltObject("Object", parent, scene);
        ++objects_;
    }
    // Must precede the components, which record scope for their references. On an instance node
    // inside a template, scope stays the outer root: "@Door" in the instance's components or
    // overrides is searched from the outer template's root, not from the instance.
    if (ownScope) scope = object;

    ApplyProperties(*object, fields, errors_, file, path);
    if (errors_)
        for (const std::string* key : fields.unknown)
            errors_->push_back(file + ": " + path + "/" + ShortText(*key) + ": unknown field");
    // On an instance these join the components the template already gave its root; changing an
    // existing one takes an override.
    if (const json* c = fields.components)
        AddComponents(*object, *c, scope, file, path + "/components");
    if (const json* ch = fields.children) {
        if (!ch->is_array()) {
            if (errors_) errors_->push_back(file + ": " + path + "/children: expected an array");
        } else {
            // Children keep the parent's scope, so a path written in a deep node still starts at
            // the template root. depth is unchanged because no template boundary is crossed.
            for (size_t i = 0; i < ch->size(); ++i)
                BuildNode((*ch)[i], object, scene, scope, false, file,
                          path + "/children/" + std::to_string(i), depth);
        }
    }
    // Comes last so that override paths can also reach children this node has just added, and so
    // that overrides win over values set earlier.
    if (const json* o = fields.overrides)
        ApplyOverrides(*object, *o, scope, file, path + "/overrides");
    return object;
}

// Applies the plain properties only; components and children are not built from an override's
// value.
void TreeBuilder::ApplyNodeProperties(Object& object, const json& node, const std::string& file,
                                      const std::string& path) {
    ApplyProperties(object, ScanNode(node), errors_, file, path);
}

void TreeBuilder::AddComponents(Object& object, const json& list, Object* scope,
                                const std::string& file, const std::string& path) {
    if (!list.is_array()) {
        if (errors_) errors_->push_back(file + ": " + path + ": expected an array of components");
        return;
    }
    auto* registry = engine_.GetService<ComponentRegistry>();
    for (size_t i = 0; i < list.size(); ++i) {
        const json& c = list[i];
        std::string at = path + "/" + std::to_string(i);
        // find runs on objects only, and the test below checks for the end before it looks at the
        // value, so a missing type is never dereferenced.
        auto type = c.is_object() ? c.find("type") : c.end();
        if (!c.is_object() || type == c.end() || !type->is_string()) {
            if (errors_)
                errors_->push_back(file + ": " + at + "/type: expected a component type name");
            continue;
        }
        std::string typeName = type->get<std::string>();
        // Without a registry service each entry is reported as an unknown component and skipped,
        // while the object itself is kept.
        auto component = registry ? registry->Create(typeName) : nullptr;
        if (!component) {
            if (errors_)
                errors_->push_back(file + ": " + at + "/type: unknown component '" + typeName +
                                   "'");
            continue;
        }
        // Ownership passes to the object before the values load, because LoadComponentValues needs
        // GetObject() and its scene for the pending entry.
        Component* added = object.AddComponent(std::move(component));
        LoadComponentValues(*added, c, scope, file, std::move(at), true);
    }
}

// First of two visits to the component's Fields: this one loads values, and the later one, if
// needed, sets references. fromType permits the "type" key, which belongs in a component list
// entry but counts as unknown in an override, where the key already names the type.
void TreeBuilder::LoadComponentValues(Component& c, const json& fields, Object* scope,
                                      const std::string& file, std::string path, bool fromType) {
    JsonLoadVisitor values(fields, JsonLoadVisitor::Pass::Values, engine_.GetService<Assets>(),
                           nullptr, file, path, errors_);
    c.Fields(values);
    if (fromType)
        values.CheckUnknownKeys({"type", "enabled"});
    else
        values.CheckUnknownKeys({"enabled"});
    // Handled here because "enabled" belongs to every component and not to its Fields. While the
    // component has not woken, SetEnabled only stores the flag and runs no hook.
    if (auto e = fields.find("enabled"); e != fields.end() && e->is_boolean())
        c.SetEnabled(e->get<bool>());
    // Most components name no object: their references pass would find nothing to resolve.
    if (!values.MetReferences()) return;
    // Only the last name is compared: files met in the order A, A, B, A are stored as A, B, A.
    if (files_.empty() || files_.back() != file) files_.push_back(file);
    pending_.push_back(
        {&c, &fields, scope, &c.GetObject().GetScene(), &files_.back(), std::move(path)});
}

void TreeBuilder::ApplyOverrides(Object& instance, const json& overrides, Object* scope,
                                 const std::string& file, const std::string& path) {
    if (!overrides.is_object()) {
        if (errors_) errors_->push_back(file + ": " + path + ": expected an object of overrides");
        return;
    }
    for (auto& [key, value] : overrides.items()) {
        std::string at = path + "/" + key;
        // "Lid/Hinge:Motor" splits into the path "Lid/Hinge" and the type "Motor". ":Motor" leaves
        // an empty path, which means the instance itself, and "Lid" without a colon sets that
        // object's own properties.
        size_t colon = key.find(':');
        std::string objectPath = key.substr(0, colon);
        Object* target = objectPath.empty() ? &instance : instance.Find(objectPath);
        if (!target) {
            if (errors_)
                errors_->push_back(file + ": " + at + ": no object '" + objectPath +
                                   "' in the instance");
            continue;
        }
        if (colon == std::string::npos) {
            ApplyNodeProperties(*target, value, file, at);
            continue;
        }
        std::string typeName = key.substr(colon + 1);
        Component* found = nullptr;
        // The match is on the exact type name, and the first one found takes the values; a second
        // component of the same type on that object is left alone.
        for (size_t i = 0; i < target->ComponentCount(); ++i)
            if (typeName == target->ComponentAt(i)->TypeName()) {
                found = target->ComponentAt(i);
                break;
            }
        if (!found) {
            if (errors_)
                errors_->push_back(file + ": " + at + ": '" + objectPath + "' has no " + typeName +
                                   " component");
            continue;
        }
        // If references are met, the component is queued a second time. The queue is worked
        // through in order, so the override's entry is resolved after the template's.
        LoadComponentValues(*found, value, scope, file, std::move(at), false);
    }
}

// "@/Root/A" looks up "Root/A" in the scene; "@A/B" looks up "A/B" from scope, or from the scene
// when there is no scope. "@" alone gives null without a scope. The text must not be empty, since
// substr(1) would throw, and its first character is dropped unchecked.
Object* TreeBuilder::ResolveText(const std::string& text, Object* scope, Scene* scene) const {
    if (text == "@") return scope;
    if (text.rfind("@/", 0) == 0) return scene ? scene->Find(text.substr(2)) : nullptr;
    std::string rel = text.substr(1);
    if (scope) return scope->Find(rel);
    return scene ? scene->Find(rel) : nullptr;
}

// Visits Fields again on each queued component, this time for references only. The paths are moved
// out and the queue is emptied, so a later call handles only what was built since.
void TreeBuilder::ResolveReferences() {
    for (auto& p : pending_) {
        // Two pointers fit the function's own storage: no allocation per component.
        const Pending* at = &p;
        JsonLoadVisitor refs(
            *p.fields, JsonLoadVisitor::Pass::References, nullptr,
            [this, at](const std::string& t) { return ResolveText(t, at->scope, at->scene); },
            *p.file, std::move(p.path), errors_);
        p.component->Fields(refs);
    }
    // Both are cleared together, as the entries hold pointers into files_.
    pending_.clear();
    files_.clear();
}

// --- instantiation --------------------------------------------------------------------------

Object* Instantiate(Engine& engine, const Template& tmpl, Object* parent) {
    std::vector<std::string> errors;
    TreeBuilder builder(engine, &errors);
    Object* root = builder.BuildTemplate(tmpl, parent, nullptr);
    // Runs before FinishConstruction, so that lifecycle hooks find their references already set.
    builder.ResolveReferences();
    for (auto& e : errors) LogError("{}", e);
    // A root that could not be built has nothing to start; its errors have been logged by now.
    if (root) engine.FinishConstruction(root);
    return root;
}

Object* Instantiate(Engine& engine, const Template& tmpl, Object* parent, glm::vec3 position,
                    glm::quat rotation) {
    std::vector<std::string> errors;
    TreeBuilder builder(engine, &errors);
    Object* root = builder.BuildTemplate(tmpl, parent, nullptr);
    builder.ResolveReferences();
    for (auto& e : errors) LogError("{}", e);
    if (!root) return nullptr;
    // Replaces the position the template gave its root, and does so before FinishConstruction so
    // that the first hooks already see the final placement.
    root->SetPosition(position);
    root->SetRotation(rotation);
    engine.FinishConstruction(root);
    return root;
}

}  // namespace hs
