#include "engine/store/key_value_store.h"

namespace hs {
namespace {

// One typed read for all three getters: the stored alternative must match the one asked for.
template <class T, class D>
T ReadAs(std::optional<StoredValue> stored, D&& defaultValue) {
    if (stored) {
        if (T* value = std::get_if<T>(&*stored)) return std::move(*value);
    }
    return T(std::forward<D>(defaultValue));
}

}  // namespace

std::int32_t KeyValueStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    return ReadAs<std::int32_t>(Load(key), defaultValue);
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
    return ReadAs<float>(Load(key), defaultValue);
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    return ReadAs<std::string>(Load(key), defaultValue);
}

}  // namespace hs
