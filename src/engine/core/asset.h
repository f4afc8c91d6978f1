#pragma once
// Assets are immutable shared data (meshes, materials, sprites, clips, fonts, templates) that
// content names. Shared ownership is allowed only for these.
#include <memory>
#include <string>

namespace hs {

/// Base of every named asset.
struct Asset {
    virtual ~Asset() = default;
    std::string name;  ///< the name content uses for it
};

/// A shared handle to an immutable asset.
template <class T>
using AssetRef = std::shared_ptr<const T>;

}  // namespace hs
