#include "engine/platform/persist.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace hs {

void PersistSoon() {
#ifdef __EMSCRIPTEN__
    // The page's pre-js script batches these into one IndexedDB flush.
    EM_ASM({
        if (Module.hopscapePersistSoon) Module.hopscapePersistSoon();
    });
#endif
}

}  // namespace hs
