#include "game/services/pool_manager.h"

#include <algorithm>

#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/services/single_ton_internal.h"

namespace hs::game {

template class singleTon<poolManager>;

void poolInfo::Fields(FieldVisitor& v) {
    v("type", type);
    v("amount", amount);
    v("effectTemplate", effectTemplate);
    v("contaier", contaier);
    v("pool", pool);
}

Object* poolManager::getPoolObject(PoolObjectType type) {
    poolInfo* info = FindPool(type);
    if (!info) {
        LogWarn("poolManager: no pool serves effect kind {}", static_cast<int>(type));
        return nullptr;
    }
    // Last in, first out; copies destroyed behind the pool's back are dropped.
    while (!info->pool.empty()) {
        Object* idle = info->pool.back().Get();
        info->pool.pop_back();
        if (idle && !idle->IsDestroying()) return idle;
    }
    if (!info->effectTemplate) {
        LogWarn("poolManager: the pool of effect kind {} has no template", static_cast<int>(type));
        return nullptr;
    }
    // A new copy joins the list only when it is handed back.
    return Instantiate(GetEngine(), *info->effectTemplate, info->contaier.Get());
}

void poolManager::coolObject(Object* ob, PoolObjectType type) {
    if (!ob) return;
    ob->SetActive(false);
    poolInfo* info = FindPool(type);
    if (!info) return;
    bool listed = std::any_of(info->pool.begin(), info->pool.end(),
                              [&](const Ref<Object>& r) { return r.Get() == ob; });
    if (!listed) info->pool.emplace_back(ob);
}

void poolManager::runPool() {
    for (poolInfo& info : listOfPool) FillPool(info);
}

void poolManager::Fields(FieldVisitor& v) {
    singleTon<poolManager>::Fields(v);
    v("listOfPool", listOfPool);
}

poolInfo* poolManager::FindPool(PoolObjectType type) {
    auto it = std::find_if(listOfPool.begin(), listOfPool.end(),
                           [&](const poolInfo& p) { return p.type == type; });
    return it == listOfPool.end() ? nullptr : &*it;
}

// Pre-filled copies are built hidden, so they never wake: a copy that became active here would
// schedule its timed return at once and could later be pulled back while a caller shows it.
void poolManager::FillPool(poolInfo& info) {
    if (!info.effectTemplate) return;
    for (int i = 0; i < info.amount; ++i) {
        std::vector<std::string> errors;
        TreeBuilder builder(GetEngine(), &errors);
        Object* copy = builder.BuildTemplate(*info.effectTemplate, info.contaier.Get(), nullptr);
        builder.ResolveReferences();
        for (const std::string& e : errors) LogError("{}", e);
        if (!copy) continue;
        copy->SetActive(false);
        GetEngine().FinishConstruction(copy);
        info.pool.emplace_back(copy);
    }
}

}  // namespace hs::game
