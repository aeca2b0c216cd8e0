#pragma once
// Shared body of the metafile harnesses: a file is refused with kv::Error or drawn at a small size
// (its natural size scaled down to at most 48 pixels a side) without a crash, and a refused file
// leaves the picture untouched.
#include "core/error.h"
#include "metafile/metafile.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

// Qt and fontconfig read the font configuration once, on first use, and keep what they read for
// the whole run; that happens here, before any input, so the leak checks see only what inputs do.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kv::metafile::EnsureGuiApplication();
    (void)QFontDatabase::families();
    return 0;
}

inline int FuzzMetafile(const std::uint8_t* data, std::size_t size) {
    kv::metafile::EnsureGuiApplication();
    const std::span<const std::uint8_t> bytes(data, size);
    kv::metafile::TMetafileInfo info;
    try {
        info = kv::metafile::ReadInfo(bytes, "fuzz");
    } catch (const kv::Error&) {
        return 0;
    }
    if (info.Width <= 0 || info.Height <= 0) std::abort();
    const double k = std::min(1.0, 48.0 / std::max(info.Width, info.Height));
    const int w = std::max(1, int(info.Width * k)), h = std::max(1, int(info.Height * k));
    kv::TBitmap32 dst(w, h);
    dst.Clear(0);
    try {
        kv::metafile::Render(bytes, "fuzz", w, h, dst);
    } catch (const kv::Error&) {
        for (std::size_t i = 0; i < dst.PixelCount(); ++i)
            if (dst.Bits()[i] != 0) std::abort(); // refused after drawing
        return 0;
    }
    if (dst.Width() != w || dst.Height() != h) std::abort();
    return 0;
}
