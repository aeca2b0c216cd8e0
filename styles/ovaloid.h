#pragma once
// Oval frames: an elliptical ring centred on the photo, drawn as one antialiased quarter arc per
// tile row and mirrored, with the corners outside the ring in a background colour and the opening
// transparent. The generator returns the frame layer's picture; it changes nothing else.
#include "core/bitmap32.h"
#include "document/params.h"

#include <functional>
#include <span>
#include <string>

namespace kv {

enum TOvalKind { okNatural = 0, okSmooth = 1 }; // "Натуральная", "Гладкая"

struct TOvalisSettings : TSettings<TOvalisSettings> {
    std::string Tile;          // a file of "Super" by name, or a path; "" = the folder's first picture
    int Dal = 10;              // "Размер рамки (в %)"
    TOvalKind RFM = okNatural; // "Тип рамки"
    TWinColor Bg = 0x00FFFFFF; // "Цвет фона" outside the ring
    bool operator==(const TOvalisSettings&) const = default;
    static std::span<const TParam<TOvalisSettings>> Params();
};

// The refusal when the photo leaves no room for a ring.
inline constexpr const char* kOvalTooSmallText =
    "Изображение слишком мало для овальной рамки: нужна высота не меньше 28 и ширина не меньше 12 "
    "пикселей.";

// The rendering values of a W x H photo.
struct TOvalGeometry {
    double R = 0, q = 0, s = 0, p = 0;
    int T = 0; // ring thickness in tile rows, limited to floor(R / 2) - 1
};
// Throws kOvalTooSmallText when H < 24, W < 12 or the thickness limit is below 1.
TOvalGeometry OvalGeometry(int W, int H, int dal);

// The frame layer's picture (W x H): colours of ring and background, alpha 255 on them and 0 in
// the opening. progress(k) is called with 1..13 as the stages finish.
TBitmap32 RenderOval(const TBitmap32& photo, const TBitmap32& tile, const TOvalisSettings& s,
                     const std::function<void(int)>& progress = {});

// The swatch colour "PBut" takes from a tile: its pixel (1, 1), or the nearest one of a smaller picture.
TWinColor TileSwatchColor(const TBitmap32& tile);

} // namespace kv
