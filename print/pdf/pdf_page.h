#pragma once
// Pages written to a PDF file with QtGui alone (no widgets, no display), so the editor's "Печать" to
// a file and korvalis-batch --print-pdf draw their pages with the same code. A PDF page has no
// unprintable border: its printable area is the whole page.
#include "core/bitmap32.h"
#include "core/geometry.h"
#include "document/platform.h"

#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace kv::pdf {

struct TPdfPage {
    std::string Paper = "A4"; // a paper name: "A4", "A5", "Letter", "Legal", ...
    bool Landscape = false;
    int Dpi = 600; // device pixels per inch of the layout
};

// Whether a paper name is known (compared without regard to case), and its usual spelling.
bool KnownPaper(const std::string& name);
std::string PaperName(const std::string& name);
// A few common names, for messages.
std::string CommonPaperNames();

// The page's size in device pixels at its resolution.
TExtent PageArea(const TPdfPage& page);

// Draws the picture's colour channels (alpha ignored) stretched into the device rectangle.
void DrawPicture(QPainter& painter, const TBitmap32& picture, const TRect& deviceRect);

// A PDF file of pages of one size, each holding one picture. The file appears under its name only
// when Finish succeeds; until then it is written under a temporary name beside it, removed again
// on Abort or destruction.
class TPdfWriter {
  public:
    TPdfWriter(const std::string& fileName, const TPdfPage& page);
    ~TPdfWriter();
    TPdfWriter(const TPdfWriter&) = delete;
    TPdfWriter& operator=(const TPdfWriter&) = delete;

    TPoint Resolution() const { return TPoint{fPage.Dpi, fPage.Dpi}; }
    TExtent Area() const { return fArea; }
    int Pages() const { return fPages; }

    // One more page with the picture stretched into deviceRect (an empty rectangle: a blank page).
    void AddPage(const TBitmap32& picture, const TRect& deviceRect);
    // Completes the file and gives it its name; replaces an existing file only when `replace`.
    void Finish(bool replace = true);
    void Abort();

  private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
    std::string fFileName, fTempName;
    TPdfPage fPage;
    TExtent fArea{};
    int fPages = 0;
};

} // namespace kv::pdf
