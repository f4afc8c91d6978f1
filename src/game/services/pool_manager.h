#pragma once
// The effect pool: idle copies of effect templates per kind, taken last in first out.
#include <vector>

#include "game/game_types.h"
#include "game/services/single_ton.h"

namespace hs::game {

/// The kinds of pooled effects.
enum class PoolObjectType : int {
    FxStar = 0,
    FxCoin = 1,
    FxWin = 2,
    FxBubble = 3,
    FxDropWater = 4,
};

/// One pool definition.
struct poolInfo {
    /// The effect kind this pool serves.
    PoolObjectType type = PoolObjectType::FxStar;
    /// Copies made by a pre-fill.
    int amount = 0;
    /// The effect template.
    AssetRef<Template> effectTemplate;
    /// Parent under which copies are created.
    Ref<Object> contaier;
    /// Idle copies.
    std::vector<Ref<Object>> pool;
    void Fields(FieldVisitor& v);
};

/// Hands out and takes back pooled effect copies.
class poolManager : public singleTon<poolManager> {
    HS_COMPONENT(poolManager)

    /// The pool definitions; the first one of a kind serves it.
    std::vector<poolInfo> listOfPool;

    /// An idle copy of the kind (still inactive), or a new one; nullptr (logged) when no pool
    /// serves the kind or its template is missing.
    Object* getPoolObject(PoolObjectType type);
    /// Hides a copy and puts it back into its kind's pool.
    void coolObject(Object* ob, PoolObjectType type);
    /// Pre-fills every pool.
    void runPool();

    void Fields(FieldVisitor& v) override;

private:
    // The first definition of the kind, or nullptr.
    poolInfo* FindPool(PoolObjectType type);
    // Pre-fills one pool.
    void FillPool(poolInfo& info);
};

extern template class singleTon<poolManager>;

}  // namespace hs::game
