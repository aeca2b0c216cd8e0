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

// A test hook: while one is alive, pixel blocks are refused (nullptr) once the bytes handed out
// since it was made would pass the budget. Process-wide; one relaxed load per block when unset.
class TPixelBudget {
  public:
    explicit TPixelBudget(std::size_t bytes);
    ~TPixelBudget();
    TPixelBudget(const TPixelBudget&) = delete;
    TPixelBudget& operator=(const TPixelBudget&) = delete;
    std::size_t Used() const; // bytes handed out since the budget was set
    bool Refused() const;     // whether a block was refused
};

} // namespace kv
