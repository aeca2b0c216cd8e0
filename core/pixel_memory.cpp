#include "core/pixel_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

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

void* MapBlock(std::size_t len) {
    // Over-map by one huge page and trim both ends to an aligned block; a fresh mapping is zero.
    const std::size_t span = len + kHugePage;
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

struct PooledBlock {
    void* p;
    std::size_t len;
};

// Freed mapped blocks, oldest first. Blocks already touched: reusing one costs no page faults.
struct Pool {
    std::mutex lock;
    std::vector<PooledBlock> blocks;
    std::size_t bytes = 0;
};

Pool& ThePool() {
    static Pool* pool = new Pool; // never destroyed: blocks may be freed by static destructors
    return *pool;
}

std::size_t PoolByteCap() {
    static const std::size_t cap = [] {
        const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0) return std::size_t(0);
        return std::size_t(pages) * std::size_t(pageSize) / 4;
    }();
    return cap;
}

// A pooled block for `len` bytes: one of that length, else the smallest longer one with its tail
// unmapped (both ends stay huge-page aligned). Null when every pooled block is shorter.
void* TakeFromPool(std::size_t len) {
    Pool& pool = ThePool();
    PooledBlock got{nullptr, 0};
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        std::size_t best = pool.blocks.size();
        for (std::size_t i = pool.blocks.size(); i-- > 0;) {
            const std::size_t l = pool.blocks[i].len;
            if (l == len) {
                best = i;
                break;
            }
            if (l > len && (best == pool.blocks.size() || l < pool.blocks[best].len)) best = i;
        }
        if (best == pool.blocks.size()) return nullptr;
        got = pool.blocks[best];
        pool.blocks.erase(pool.blocks.begin() + std::ptrdiff_t(best));
        pool.bytes -= got.len;
    }
    if (got.len > len) munmap(static_cast<char*>(got.p) + len, got.len - len);
    return got.p;
}

// A block from the pool, else a fresh mapping; on a miss the pool's blocks (all too short) are
// unmapped first, so the pool never adds to the peak memory of a run.
void* TakeOrMap(std::size_t len, bool& fresh) {
    fresh = false;
    if (void* p = TakeFromPool(len)) return p;
    TrimPixelPool();
    fresh = true;
    return MapBlock(len);
}

// Keeps a freed block, making room by unmapping the oldest; a block beyond the byte cap on its own
// is unmapped at once. The unmapping happens outside the lock.
void GiveToPool(void* p, std::size_t len) {
    std::vector<PooledBlock> evicted;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        if (len > PoolByteCap()) {
            evicted.push_back({p, len});
        } else {
            while (!pool.blocks.empty() &&
                   (int(pool.blocks.size()) >= kPoolBlocks || pool.bytes + len > PoolByteCap())) {
                evicted.push_back(pool.blocks.front());
                pool.bytes -= pool.blocks.front().len;
                pool.blocks.erase(pool.blocks.begin());
            }
            pool.blocks.push_back({p, len});
            pool.bytes += len;
        }
    }
    for (const PooledBlock& b : evicted)
        munmap(b.p, b.len);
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

void* AllocPixelBlockUninit(std::size_t bytes) {
    if (gBudgetLeft.load(std::memory_order_relaxed) >= 0 && !WithinBudget(bytes)) return nullptr;
    if (!IsMapped(bytes)) return std::malloc(bytes);
    bool fresh;
    return TakeOrMap(MappedLength(bytes), fresh);
}

void* AllocPixelBlock(std::size_t bytes) {
    if (gBudgetLeft.load(std::memory_order_relaxed) >= 0 && !WithinBudget(bytes)) return nullptr;
    if (!IsMapped(bytes)) return std::calloc(bytes, 1);
    bool fresh;
    void* p = TakeOrMap(MappedLength(bytes), fresh);
    // Clearing a block already faulted in costs about half of faulting in and zeroing a new one.
    if (p && !fresh) std::memset(p, 0, bytes);
    return p;
}

void FreePixelBlock(void* p, std::size_t bytes) {
    if (!p) return;
    if (IsMapped(bytes))
        GiveToPool(p, MappedLength(bytes));
    else
        std::free(p);
}

int TrimPixelPool() {
    std::vector<PooledBlock> all;
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        all.swap(pool.blocks);
        pool.bytes = 0;
    }
    for (const PooledBlock& b : all)
        munmap(b.p, b.len);
    return int(all.size());
}

std::size_t PixelPoolBytes() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.bytes;
}

} // namespace kv
