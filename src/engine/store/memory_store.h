#pragma once
// In-memory store for tests and for running without a data dir. Forgets everything on destruction.
#include <map>

#include "engine/store/key_value_store.h"

namespace hs {

/// KeyValueStore held in a map; nothing reaches disk.
class MemoryStore final : public KeyValueStore {
public:
    /// Number of keys held, whatever their type.
    std::size_t size() const { return values_.size(); }

protected:
    std::optional<StoredValue> Load(std::string_view key) const override;
    void Save(std::string_view key, const StoredValue& value) override;

private:
    std::map<std::string, StoredValue, std::less<>> values_;
};

}  // namespace hs
