#pragma once
// A scene owns its root objects. The engine keeps the active scene and a persistent scene for
// objects that survive scene changes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hs {

class Engine;
class Object;

/// One loaded scene: a name and its root objects.
class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    Engine& GetEngine() const { return engine_; }
    size_t RootCount() const { return roots_.size(); }
    Object* Root(size_t i) const { return roots_[i].get(); }
    /// Finds an object by path from a root ("Canvas/PanelHome"); nullptr if absent.
    Object* Find(std::string_view path) const;

private:
    friend class Object;
    friend class Engine;
    std::unique_ptr<Object> TakeRoot(Object* root);
    void AddRoot(std::unique_ptr<Object> root, size_t index);

    Engine& engine_;
    std::string name_;
    std::vector<std::unique_ptr<Object>> roots_;
};

}  // namespace hs
