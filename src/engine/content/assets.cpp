#include "engine/content/assets.h"

namespace hs {

Result<std::shared_ptr<const Asset>> Assets::Find(std::type_index type, const std::string& name) {
    auto key = std::make_pair(type, name);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    auto loader = loaders_.find(type);
    if (loader == loaders_.end())
        return Error{"no loader for assets of this type ('" + name + "')"};
    auto loaded = loader->second.load(name);
    if (!loaded) return Error{loaded.error()};
    auto asset = std::const_pointer_cast<Asset>(loaded.value());
    asset->name = name;
    cache_[key] = loaded.value();
    return loaded.value();
}

std::string Assets::Label(std::type_index type) const {
    auto it = loaders_.find(type);
    return it == loaders_.end() ? "asset" : it->second.label;
}

}  // namespace hs
