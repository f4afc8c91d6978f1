/*
 * Keeps typed values in a map and hands out copies.
 */
#include "engine/store/memory_store.h"

namespace hs {

std::optional<StoredValue> MemoryStore::Load(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemoryStore::Save(std::string_view key, const StoredValue& value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else {
        // Assigning the variant replaces the type too, so an int entry can become a string.
        it->second = value;
    }
}

}  // namespace hs
