#pragma once
// Low-level writing shared by every writer of the program, and its test fault.
#include <cstddef>
#include <cstdint>

namespace kv::codecs {

// Writes all n bytes to an open descriptor, retrying short writes; false with errno set on failure.
// Every writer of the program goes through here, so the test fault below reaches them all.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t n);

namespace fileio {
// A test hook: while armed, the writes through WriteAll succeed for `bytes` more bytes in all and
// the next one fails with `err` (ENOSPC, EIO...). Process-wide; one relaxed load when unarmed.
class TWriteFault {
  public:
    TWriteFault(std::size_t bytes, int err);
    ~TWriteFault();
    TWriteFault(const TWriteFault&) = delete;
    TWriteFault& operator=(const TWriteFault&) = delete;
    // Whether the fault fired since it was armed.
    bool Fired() const;
};
} // namespace fileio

} // namespace kv::codecs
