#pragma once
// Quarter and half turns and mirrors: exact permutations of whole pixels (alpha included). The
// in-place forms keep the picture's draw mode, master alpha, outer colour, stretch filter and pen.
#include "core/bitmap32.h"
#include "core/rows.h"

namespace kv {

// dst (H x W) from src (W x H). clockwise: dst(X, Y) = src(Y, H - 1 - X); otherwise
// dst(X, Y) = src(W - 1 - Y, X). The views must not overlap.
void TurnRows(ConstPixelRows src, PixelRows dst, bool clockwise);

// W x H becomes H x W; source (x, y) goes to (H - 1 - y, x).
void TurnClockwise(TBitmap32& picture);
// Source (x, y) goes to (y, W - 1 - x).
void TurnCounterClockwise(TBitmap32& picture);
// Source (x, y) goes to (W - 1 - x, H - 1 - y).
void TurnHalf(TBitmap32& picture);
// Source (x, y) goes to (W - 1 - x, y).
void MirrorHorizontal(TBitmap32& picture);
// Source (x, y) goes to (x, H - 1 - y).
void MirrorVertical(TBitmap32& picture);

} // namespace kv
