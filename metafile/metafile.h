#pragma once
// Windows metafiles (WMF with or without the placeable header, EMF; EMF+ comments are skipped and
// the EMF records beside them drawn) rendered with QtGui alone: no widgets and no display, so the
// editor, the thumbnail browser and korvalis-batch draw them with the same code.
//
// A metafile is hostile input. Every record's size is checked against the file before it is read
// and every field against the record; the work is bounded (records, saved states, path points,
// objects); a damaged file throws kv::Error("<file>: ...") before anything is handed back.
#include "core/bitmap32.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kv::metafile {

enum class TFormat { Wmf, Emf };

struct TMetafileInfo {
    TFormat Format = TFormat::Wmf;
    // The natural size: an EMF's frame at 96 pixels per inch, a placeable WMF's bounding box in
    // its units per inch, a plain WMF's window extent (or the extent of what it draws).
    int Width = 0, Height = 0;
};

// Bounds on the work one file may cause.
struct TLimits {
    std::size_t MaxRecords = std::size_t(1) << 20;
    int MaxSavedStates = 1024;
    int MaxPathElements = 1 << 21;
    std::size_t MaxObjects = 65536;
    int MaxRegionRects = 1 << 14;
    // Pixels all drawing operations may touch together, in whole pictures: about a thousand
    // full-picture fills.
    double MaxWorkPictures = 1000;
};

// The format and natural size; throws for a file that is not a metafile or whose size exceeds the
// bitmap limit.
TMetafileInfo ReadInfo(std::span<const std::uint8_t> data, const std::string& name);

// Draws the metafile scaled to width x height over `dst`, which takes that size (and is zeroed
// when its size changes). Painted pixels carry their colour composed over what was there
// (premultiplied: over zeroed pixels that is over black) with alpha giving the coverage; pixels
// the drawing does not touch keep their value, so a zeroed picture keeps 0 there. Edges are
// anti-aliased unless `antialias` is false (hard edges, as the system's own renderer draws).
void Render(std::span<const std::uint8_t> data, const std::string& name, int width, int height,
            TBitmap32& dst, const TLimits& limits = {}, bool antialias = true);

// The same for a file on disk.
TMetafileInfo FileInfo(const std::string& fileName);
void RenderFile(const std::string& fileName, int width, int height, TBitmap32& dst);

// A metafile file as the generic picture loader gives it: natural size, drawn over zeroed pixels,
// then alpha 255 everywhere.
TBitmap32 LoadFile(const std::string& fileName);
// Makes codecs::LoadPicture (thumbnails, every folder of pictures) draw metafiles with LoadFile.
void InstallPictureLoader();

// Text needs a QGuiApplication; tools without one (korvalis-batch, fuzzers) get an offscreen one
// on first use. Does nothing when an application object exists.
void EnsureGuiApplication();

} // namespace kv::metafile
