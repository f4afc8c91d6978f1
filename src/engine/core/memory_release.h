#pragma once
// Handing freed heap memory back to the system. The C library keeps what a destroyed level
// freed for later allocations; where that memory lies between blocks still in use it stays
// resident, so every level played leaves the process a little larger.

namespace hs {

/// Returns the whole free pages of the heap to the system (glibc's malloc_trim); elsewhere
/// nothing. Takes a few milliseconds on a large heap: call it off the frame's thread.
void ReturnFreedMemory();

}  // namespace hs
