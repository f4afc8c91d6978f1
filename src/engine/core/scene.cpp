/*
 * Resolves slash-separated paths starting at the roots, and moves ownership of root objects into
 * and out of an ordered list.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/object.h"

namespace hs {

Scene::Scene(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

// Defined here because destroying the roots needs Object's complete type.
Scene::~Scene() = default;

Object* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name != first) continue;
        if (slash == std::string_view::npos) return r.get();
        // Roots may share a name, so a miss below one moves on to the next.
        if (Object* found = r->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

std::unique_ptr<Object> Scene::TakeRoot(Object* root) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == root; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<Object> out = std::move(*it);
    roots_.erase(it);
    return out;
}

void Scene::AddRoot(std::unique_ptr<Object> root, size_t index) {
    // An index past the end appends.
    index = std::min(index, roots_.size());
    roots_.insert(roots_.begin() + long(index), std::move(root));
}

}  // namespace hs
