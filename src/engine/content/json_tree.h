#pragma once
// A JSON tree held by pointer, so a header can carry one (a template's node tree) without
// including the JSON library. Code that reads or builds the tree includes <nlohmann/json.hpp>
// and uses the tree as the json it converts to.
#include <memory>
#include <nlohmann/json_fwd.hpp>

namespace hs {

/// Owns one JSON value; starts as null.
class JsonTree {
public:
    JsonTree();
    explicit JsonTree(nlohmann::json value);
    JsonTree(const JsonTree& other);
    JsonTree(JsonTree&& other);
    JsonTree& operator=(const JsonTree& other);
    JsonTree& operator=(JsonTree&& other) noexcept;
    /// Replaces the value: `tree = parsed` and `tree = {{"name", "A"}}` (an object, as for json).
    JsonTree& operator=(nlohmann::json value);
    ~JsonTree();

    /// The value, to read or change in place.
    const nlohmann::json& Get() const { return *value_; }
    nlohmann::json& Get() { return *value_; }
    operator const nlohmann::json&() const { return *value_; }
    operator nlohmann::json&() { return *value_; }

private:
    std::unique_ptr<nlohmann::json> value_;  // never null
};

}  // namespace hs
