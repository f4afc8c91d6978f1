/*
 * Turns registered type names into new components through a map from name to factory, whose
 * ordered keys also supply the name list.
 */
#include "engine/content/component_registry.h"

namespace hs {

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) const {
    auto it = factories_.find(typeName);
    return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [name, f] : factories_) out.push_back(name);
    return out;
}

}  // namespace hs
