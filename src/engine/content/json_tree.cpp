/*
 * Keeps a JSON value behind a pointer that each constructor fills, so reads dereference it
 * unchecked; copying duplicates the whole tree.
 */
#include "engine/content/json_tree.h"

#include <nlohmann/json.hpp>

namespace hs {

JsonTree::JsonTree() : value_(std::make_unique<nlohmann::json>()) {}
JsonTree::JsonTree(nlohmann::json value)
    : value_(std::make_unique<nlohmann::json>(std::move(value))) {}
JsonTree::JsonTree(const JsonTree& other)
    : value_(std::make_unique<nlohmann::json>(*other.value_)) {}
// A moved-from tree stays usable: it holds null, as a fresh one does.
JsonTree::JsonTree(JsonTree&& other) : JsonTree() {
    value_.swap(other.value_);
}
JsonTree& JsonTree::operator=(const JsonTree& other) {
    *value_ = *other.value_;
    return *this;
}
JsonTree& JsonTree::operator=(JsonTree&& other) noexcept {
    // Exchanges the values, not the pointers, so references from Get() stay tied to their tree,
    // and other receives the old value.
    value_->swap(*other.value_);
    return *this;
}
JsonTree& JsonTree::operator=(nlohmann::json value) {
    *value_ = std::move(value);
    return *this;
}
JsonTree::~JsonTree() = default;

}  // namespace hs
