/*
 * Looks assets up in a cache keyed by type and then by name; on a miss it runs the type's loader
 * and stores the result. Failed loads are not stored, so the next request tries the loader again.
 */
#include "engine/content/assets.h"

namespace hs {

bool Assets::IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos)
        return false;
    // No ".." step, so the name cannot climb out of the content folder.
    for (size_t start = 0; start <= name.size();) {
        // "a/../b" is cut into "a", ".." and "b" and refused, while "a..b" is a single step and
        // passes.
        size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        if (name.substr(start, slash - start) == "..") return false;
        start = slash + 1;
    }
    return true;
}

Result<std::shared_ptr<const Asset>> Assets::Find(std::type_index type, const std::string& name) {
    // Assets put in with Add are found here, so they need neither a loader nor a name that passes
    // the check.
    if (auto named = cache_.find(type); named != cache_.end())
        if (auto it = named->second.find(std::string_view(name)); it != named->second.end())
            return it->second;
    if (!IsSafeName(name))
        return Error{"asset names are paths inside the content folder: no leading '/' and no '..'"};
    auto loader = loaders_.find(type);
    if (loader == loaders_.end())
        return Error{"no loader for assets of this type ('" + name + "')"};
    auto loaded = loader->second.load(name);
    if (!loaded) return Error{loaded.error()};
    auto asset = std::const_pointer_cast<Asset>(loaded.value());
    asset->name = name;
    cache_[type][name] = loaded.value();
    return loaded.value();
}

std::string Assets::Label(std::type_index type) const {
    auto it = loaders_.find(type);
    return it == loaders_.end() ? "asset" : it->second.label;
}

}  // namespace hs
