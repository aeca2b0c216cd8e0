#pragma once
// Text drawn into pixels with QtGui alone (no widgets, no display), so the editor and korvalis-batch
// draw captions with the same code and the same metrics. Fonts resolve through fontconfig; "Arial"
// resolves to its metric-compatible family (Liberation Sans, installed by scripts/install-deps.sh).
#include "core/bitmap32.h"
#include "document/platform.h"

#include <string>

namespace kv::text {

// Text without smoothing in the font's colour made opaque; (x, y) is the top-left of the text's
// line box. Pixels the glyphs do not cover are left as they are.
void DrawText(TBitmap32& dst, int x, int y, const std::string& text, const TFontSpec& font);
// Advance width of the text and the height of one line of the font.
TExtent TextExtent(const std::string& text, const TFontSpec& font);

// Creates an offscreen QGuiApplication when the process has none (the batch tool), so fonts can
// be resolved without a display.
void EnsureGuiApplication();

} // namespace kv::text
