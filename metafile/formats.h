#pragma once
// The two record formats, played into a TPlayer.
#include "metafile/metafile.h"
#include "metafile/player.h"

#include <QRectF>

namespace kv::metafile {

using TBytes = std::span<const std::uint8_t>;

bool LooksLikeEmf(TBytes data);
bool LooksLikeWmf(TBytes data);

// Header facts each format needs to set up the output mapping.
struct TEmfHeader {
    QRectF FrameDevice; // the frame in reference device pixels
    double PxPerMmX = 96 / 25.4, PxPerMmY = 96 / 25.4;
    int Width = 0, Height = 0; // natural size at 96 pixels per inch
};
TEmfHeader ReadEmfHeader(TBytes data, const std::string& name);
void PlayEmf(TBytes data, const std::string& name, TPlayer& player);

struct TWmfHeader {
    bool Placeable = false;
    QRectF Box; // placeable bounding box, or the window, logical units
    bool HasBox = false;
    std::size_t Start = 0; // offset of the standard header
    int Width = 0, Height = 0;
};
TWmfHeader ReadWmfHeader(TBytes data, const std::string& name, const TLimits& limits);
void PlayWmf(TBytes data, const std::string& name, const TWmfHeader& header, TPlayer& player);

// Decodes text of a byte charset (the font's) to Unicode.
QString DecodeAnsi(const std::uint8_t* p, std::size_t n, int charset);

} // namespace kv::metafile
