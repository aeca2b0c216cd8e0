#pragma once
// A non-owning view of pixel rows for kernels: the first row, the distance between rows in
// elements, and the size. A view of a whole bitmap or of a rectangle inside one; it never
// allocates and never outlives the pixels it shows.
#include "core/bitmap32.h"

#include <cstddef>

namespace kv {

template <class T> struct RowView {
    T* first = nullptr;
    std::ptrdiff_t stride = 0; // elements from one row to the next
    int width = 0, height = 0;

    T* Row(int y) const { return first + std::ptrdiff_t(y) * stride; }
    T& At(int x, int y) const { return Row(y)[x]; }
    bool Empty() const { return first == nullptr || width <= 0 || height <= 0; }
};

using PixelRows = RowView<TColor32>;
using ConstPixelRows = RowView<const TColor32>;

inline PixelRows RowsOf(TBitmap32& b) {
    return {b.Bits(), b.Width(), b.Width(), b.Height()};
}
inline ConstPixelRows RowsOf(const TBitmap32& b) {
    return {b.Bits(), b.Width(), b.Width(), b.Height()};
}

} // namespace kv
