#pragma once
// The one allocator of pixel blocks (TBitmap32, Bitmap24). Blocks from 1 MiB up are mapped
// 2 MiB-aligned and advised for huge pages: the first touch of a big block then costs a few page
// faults instead of one per 4 KiB. Smaller blocks come from calloc.
#include <cstddef>

namespace kv {

// A zeroed block of `bytes` bytes (bytes > 0), or nullptr when memory runs out.
void* AllocPixelBlock(std::size_t bytes);
// Frees a block from AllocPixelBlock; `bytes` must be the size it was allocated with.
void FreePixelBlock(void* p, std::size_t bytes);

} // namespace kv
