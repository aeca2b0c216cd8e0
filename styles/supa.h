#pragma once
// Artistic frames: a moulding tile repeated along the four sides with mitred corners, scaled to a
// thickness in per cent of the photo width, with an optional blurred drop shadow on a background.
// The generator is a plain function: it reads the photo and the tile and returns the new base
// picture, so a failure leaves the document untouched.
#include "core/bitmap32.h"
#include "document/params.h"

#include <span>
#include <string>

namespace kv {

// The artistic-frames dialog's values and the shadow dialog's, in one table (the batch tool's keys).
struct TSuperSettings : TSettings<TSuperSettings> {
    std::string Tile;          // a file of "Super" by name, or a path; "" = the folder's first picture
    int Dal = 10;              // "Размер рамки (в %)"
    bool Interp = true;        // "Интерполяция": linear final scaling
    bool Shadow = false;       // "Использовать тень"
    int Shada = 7;             // "Отдалённость тени": per cent of the framed picture's width
    int Rasm = 5;              // "Размытость тени": blur passes minus one
    TWinColor Bg = 0x00FFFFFF; // "Цвет фона" behind the shadow
    bool operator==(const TSuperSettings&) const = default;
    static std::span<const TParam<TSuperSettings>> Params();
};

// Loads a tile picture; one that is not square is stretched (linear) to a square of side its
// height, so the quarter turns of the sides line up. Throws the loader's error.
TBitmap32 LoadStyleTile(const std::string& fileName);

// The sizes Framing works with, computed before anything is allocated.
struct TFramingGeometry {
    int B = 0;          // frame thickness in photo pixels (at least 1)
    int Tile = 0;       // tile side used for the assembly (the tile shrunk when S would be too big)
    int SW = 0, SH = 0; // assembly S at tile scale
    int FW = 0, FH = 0; // framed picture
    int E = 0;          // shadow enlargement (0 without shadow)
    int D1 = 0, D2 = 0; // shadow rectangle and framed picture offsets
};
// Throws "Can't allocate the DIB handle" when the framed picture or the shadow canvas would
// exceed the bitmap size limit.
TFramingGeometry FramingGeometry(int photoW, int photoH, int tileSide, const TSuperSettings& s);

// The framed photo (with its shadow when s.Shadow): photo is CleanPhoto, tile is square.
TBitmap32 Framing(const TBitmap32& photo, const TBitmap32& tile, const TSuperSettings& s);

} // namespace kv
