#include "core/pixel_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace kv {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMapThreshold = std::size_t(1) << 20;

bool IsMapped(std::size_t bytes) {
    return bytes >= kMapThreshold;
}
std::size_t MappedLength(std::size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// The test budget: bytes still allowed, or -1 without one.
std::atomic<long long> gBudgetLeft{-1};
std::atomic<long long> gBudgetUsed{0};
std::atomic<bool> gBudgetRefused{false};

bool WithinBudget(std::size_t bytes) {
    long long left = gBudgetLeft.load(std::memory_order_relaxed);
    for (;;) {
        if (left < 0) return true;
        if ((unsigned long long)left < bytes) {
            gBudgetRefused.store(true);
            return false;
        }
        if (gBudgetLeft.compare_exchange_weak(left, left - (long long)bytes)) {
            gBudgetUsed.fetch_add((long long)bytes);
            return true;
        }
    }
}

} // namespace

TPixelBudget::TPixelBudget(std::size_t bytes) {
    gBudgetUsed.store(0);
    gBudgetRefused.store(false);
    gBudgetLeft.store((long long)std::min<std::size_t>(bytes, std::size_t(1) << 62));
}
TPixelBudget::~TPixelBudget() {
    gBudgetLeft.store(-1);
}
std::size_t TPixelBudget::Used() const {
    return std::size_t(gBudgetUsed.load());
}
bool TPixelBudget::Refused() const {
    return gBudgetRefused.load();
}

void* AllocPixelBlock(std::size_t bytes) {
    if (gBudgetLeft.load(std::memory_order_relaxed) >= 0 && !WithinBudget(bytes)) return nullptr;
    if (!IsMapped(bytes)) return std::calloc(bytes, 1);
    // Over-map by one huge page and trim both ends to an aligned block; a fresh mapping is zero.
    const std::size_t len = MappedLength(bytes), span = len + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    const std::size_t head = aligned - begin, tail = span - head - len;
    if (head) munmap(raw, head);
    if (tail) munmap(reinterpret_cast<void*>(aligned + len), tail);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, len, MADV_HUGEPAGE); // advice only: ignored where huge pages are unavailable
    return p;
}

void FreePixelBlock(void* p, std::size_t bytes) {
    if (!p) return;
    if (IsMapped(bytes))
        munmap(p, MappedLength(bytes));
    else
        std::free(p);
}

} // namespace kv
