#include "game/level/mask_object.h"

#include "engine/core/log.h"
#include "game/level/level_links_internal.h"

namespace hs::game {

namespace {
// Drawn after the cut-out mask's own queue so the mask can hide them.
constexpr int kMaskedQueue = 3002;
}  // namespace

void MaskObject::Start() {
    for (const Ref<Object>& masked : ObjMasked)
        if (Object* o = masked.Get(); o && !level::SetRenderQueue(*o, kMaskedQueue))
            LogWarn("MaskObject {}: {} has no mesh renderer to mask", GetObject().name, o->name);
}

void MaskObject::Fields(FieldVisitor& v) {
    v("ObjMasked", ObjMasked);
}

}  // namespace hs::game
