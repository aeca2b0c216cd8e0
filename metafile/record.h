#pragma once
// A bounds-checked view of one record: every read names its offset and fails with a clear error
// when the record is too short for it, so no field is ever read past the record or the file.
#include "core/error.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace kv::metafile {

class TRecord {
  public:
    TRecord(const std::uint8_t* p, std::size_t n) : fP(p), fN(n) {}

    std::size_t Size() const { return fN; }
    const std::uint8_t* Data() const { return fP; }
    bool Has(std::size_t off, std::size_t len) const { return off <= fN && len <= fN - off; }
    // count items of itemSize bytes from off, without overflow.
    bool HasArray(std::size_t off, std::size_t count, std::size_t itemSize) const {
        return off <= fN && itemSize > 0 && count <= (fN - off) / itemSize;
    }
    void Need(std::size_t off, std::size_t len) const {
        if (!Has(off, len)) throw TooShort();
    }
    void NeedArray(std::size_t off, std::size_t count, std::size_t itemSize) const {
        if (!HasArray(off, count, itemSize)) throw TooShort();
    }

    std::uint8_t U8(std::size_t off) const {
        Need(off, 1);
        return fP[off];
    }
    std::uint16_t U16(std::size_t off) const {
        Need(off, 2);
        return std::uint16_t(fP[off] | (fP[off + 1] << 8));
    }
    std::int16_t I16(std::size_t off) const { return std::int16_t(U16(off)); }
    std::uint32_t U32(std::size_t off) const {
        Need(off, 4);
        return std::uint32_t(fP[off]) | (std::uint32_t(fP[off + 1]) << 8) |
               (std::uint32_t(fP[off + 2]) << 16) | (std::uint32_t(fP[off + 3]) << 24);
    }
    std::int32_t I32(std::size_t off) const { return std::int32_t(U32(off)); }
    float F32(std::size_t off) const {
        const std::uint32_t u = U32(off);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }

    struct Short {};
    static Short TooShort() { return Short{}; }

  private:
    const std::uint8_t* fP;
    std::size_t fN;
};

} // namespace kv::metafile
