#pragma once
// The explicit registry of component types by name, used by content and the console.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace hs {

/// Creates components by registered type name.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    /// Registers T under T::kTypeName.
    template <class T>
    void Register() {
        factories_[T::kTypeName] = [] { return std::make_unique<T>(); };
    }
    /// A new component of that type, or nullptr when the name is unknown.
    std::unique_ptr<Component> Create(const std::string& typeName) const;
    bool Has(const std::string& typeName) const { return factories_.count(typeName) != 0; }
    /// Every registered name, sorted.
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace hs
