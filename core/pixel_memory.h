#pragma once
// The one allocator of pixel blocks (TBitmap32, Bitmap24). Blocks from 1 MiB up are mapped
// 2 MiB-aligned and advised for huge pages: the first touch of a big block then costs a few page
// faults instead of one per 4 KiB. Smaller blocks come from calloc.
//
// Freed mapped blocks are kept in a small pool and handed out again (a longer one with its tail
// unmapped), so a process that makes picture after picture (the batch tool across files, the
// editor across commands) has the kernel fault in and zero each block once. The pool holds at most
// kPoolBlocks blocks and at most a quarter of the machine's memory, the oldest going first; a
// request no pooled block can serve unmaps them all before mapping, so pooling adds nothing to the
// peak memory.
#include <cstddef>

namespace kv {

constexpr int kPoolBlocks = 2;

// A zeroed block of `bytes` bytes (bytes > 0), or nullptr when memory runs out.
void* AllocPixelBlock(std::size_t bytes);
// As AllocPixelBlock, but the content is undefined: for a caller that writes every byte before
// reading any (a copy's destination).
void* AllocPixelBlockUninit(std::size_t bytes);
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

// Unmaps every block the pool holds; returns how many there were.
int TrimPixelPool();
// Total bytes of the blocks the pool holds now.
std::size_t PixelPoolBytes();

} // namespace kv
