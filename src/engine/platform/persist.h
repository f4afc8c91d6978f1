#pragma once
// Making written files durable. On the desktop a write is with the OS when it returns and
// nothing more is needed; in the browser the files live in memory and are copied to IndexedDB
// by the page, shortly after a write (and at once when the page is hidden).

namespace hs {

/// Tells the platform that files were written and should reach lasting storage soon.
void PersistSoon();

}  // namespace hs
