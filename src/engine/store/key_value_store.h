#pragma once
// The game's persistent key-value store: named entries of three value types, read with a default.
// A key holds one value of one type; reading it through another type gives the default, as an
// absent key does. All calls come from the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace hs {

/// One stored value; the alternative is the type it was written with.
using StoredValue = std::variant<std::int32_t, float, std::string>;

/// Typed get/set by key. Implementations store the type with the value.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    /// The int stored under key, or defaultValue when the key is absent or holds another type.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const;
    /// Stores an int under key, replacing any value of any type.
    void SetInt(std::string_view key, std::int32_t value) { Save(key, StoredValue(value)); }

    /// The float stored under key, or defaultValue when the key is absent or holds another type.
    float GetFloat(std::string_view key, float defaultValue) const;
    /// Stores a float under key, replacing any value of any type.
    void SetFloat(std::string_view key, float value) { Save(key, StoredValue(value)); }

    /// The string stored under key, or defaultValue when the key is absent or holds another type.
    std::string GetString(std::string_view key, std::string_view defaultValue) const;
    /// Stores a string under key, replacing any value of any type.
    void SetString(std::string_view key, std::string_view value) {
        Save(key, StoredValue(std::string(value)));
    }

protected:
    /// The value under key with its type, or nothing when absent (or unreadable).
    virtual std::optional<StoredValue> Load(std::string_view key) const = 0;
    /// Stores value under key; a store on disk has it safe from a process kill when this returns.
    virtual void Save(std::string_view key, const StoredValue& value) = 0;
};

}  // namespace hs
