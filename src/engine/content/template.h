#pragma once
// Templates (prefabs): object trees in JSON with comments. Instantiate builds a fresh tree from
// one; references inside it ("@Child/Path") point into the new copy.
//
// A node:  { "name": "Coin", "tag": "Coin", "layer": 0, "active": true,
//            "position": [x, y, z], "rotation": [pitch, yaw, roll] (degrees), "scale": [x, y, z] or
//            s, "components": [ { "type": "SphereCollider", "radius": 0.5, ... } ], "children": [
//            node, ... ] }
// A nested instance: { "template": "level/coin", ...node keys override the instance root...,
//            "overrides": { "Child/Path:ComponentType": { "field": value }, "Child/Path": {
//            "active": false } } }
// References: "@" the template root, "@A/B" a descendant of it, "@/Root/A" a path from the scene
// root.
#include <deque>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/content/json_tree.h"
#include "engine/core/asset.h"
#include "engine/core/result.h"

namespace hs {

class Engine;
class Object;
class Scene;

/// A parsed template file.
struct Template : Asset {
    std::string file;  ///< where it came from, for messages
    JsonTree root;     ///< the root node (include <nlohmann/json.hpp> to read it)
};

/// Reads a JSON-with-comments file; the error names the file and the parse position.
Result<nlohmann::json> ReadJsonFile(const std::string& path);

/// Builds a copy of a template under parent (nullptr: a root of the active scene) and starts
/// its lifecycle. Content problems are logged once per line; the copy is still built.
Object* Instantiate(Engine& engine, const Template& tmpl, Object* parent = nullptr);
/// As above, placed at a world position and rotation.
Object* Instantiate(Engine& engine, const Template& tmpl, Object* parent, glm::vec3 position,
                    glm::quat rotation);

/// Builds nodes into a scene (or under a parent) without starting their lifecycle, collecting
/// one message per content problem. Used by instantiation, scene loading and validation.
class TreeBuilder {
public:
    /// Most objects one build makes: far above any scene of the game, and low enough that a
    /// template instancing itself with fan-out stops long before memory runs out.
    static constexpr size_t kMaxObjects = 100000;
    /// Deepest object tree (children and nested templates together) one build makes.
    static constexpr int kMaxTreeDepth = 200;

    TreeBuilder(Engine& engine, std::vector<std::string>* errors);
    /// Builds one template's tree under parent (or as a root of scene).
    Object* BuildTemplate(const Template& tmpl, Object* parent, Scene* scene);
    /// Builds a scene file's top-level nodes as roots of scene; references are scene paths.
    void BuildSceneNodes(const nlohmann::json& nodes, const std::string& file, Scene& scene);
    /// Resolves every reference recorded so far; call once the whole tree exists.
    void ResolveReferences();

private:
    struct Pending {
        class Component* component;
        const nlohmann::json* fields;
        Object* scope;  // nullptr: scene scope
        Scene* scene;
        const std::string* file;  // in files_
        std::string path;
    };
    Object* BuildNode(const nlohmann::json& node, Object* parent, Scene* scene, Object* scope,
                      bool ownScope, const std::string& file, const std::string& path, int depth);
    void ApplyNodeProperties(Object& object, const nlohmann::json& node, const std::string& file,
                             const std::string& path);
    void AddComponents(Object& object, const nlohmann::json& list, Object* scope,
                       const std::string& file, const std::string& path);
    void ApplyOverrides(Object& instance, const nlohmann::json& overrides, Object* scope,
                        const std::string& file, const std::string& path);
    void LoadComponentValues(class Component& c, const nlohmann::json& fields, Object* scope,
                             const std::string& file, std::string path, bool fromType);
    Object* ResolveText(const std::string& text, Object* scope, Scene* scene) const;

    Engine& engine_;
    std::vector<std::string>* errors_;
    std::vector<Pending> pending_;
    // The files pending components came from, each run of one file kept once; a deque keeps
    // them in place as it grows.
    std::deque<std::string> files_;
    std::vector<std::shared_ptr<const Template>> keepAlive_;  // nested templates used
    size_t objects_ = 0;                                      // made by this builder so far
    int treeDepth_ = 0;                                       // of the node being built
    bool stopped_ = false;                                    // a bound was hit: build no more
};

}  // namespace hs
