#pragma once
// Writes WMF (placeable) and EMF files with libuemf: the vector-frame artwork and test fixtures.
// Coordinates are logical units, one per pixel at 96 per inch, origin at the top left.
#include "core/color32.h"
#include "metafile/metafile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv::metafile {

struct TPt {
    int X = 0, Y = 0;
};

class TWriter {
  public:
    // The file is written by Finish; a writer dropped before it leaves a partial file behind that
    // the caller removes. Throws kv::Error when the file cannot be created.
    TWriter(TFormat format, const std::string& fileName, int width, int height);
    ~TWriter();
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;

    TFormat Format() const { return fFormat; }

    void SetPen(TColor32 colour, int width); // solid; width 0 is one device pixel
    void SetNullPen();
    void SetBrush(TColor32 colour);
    void SetHatchBrush(TColor32 colour, int hatch); // HS_* 0..5
    void SetNullBrush();
    void SetWindingFill(bool winding);

    void Rectangle(int l, int t, int r, int b);
    void Ellipse(int l, int t, int r, int b);
    void RoundRect(int l, int t, int r, int b, int cornerW, int cornerH);
    void Polygon(const std::vector<TPt>& pts);
    void Polyline(const std::vector<TPt>& pts);
    // Several polygons filled together (a frame with its window cut out).
    void PolyPolygon(const std::vector<std::vector<TPt>>& polys);
    // A closed figure of cubic Bézier segments: the start point, then three points per segment;
    // filled and outlined. An EMF keeps the curves (a path); a WMF has none, so it gets the
    // flattened polygon.
    void BezierShape(const std::vector<TPt>& pts);
    // Colours run from `from` to `to` across the rectangle: an EMF gradient fill; in a WMF,
    // narrow bands of solid colour.
    void GradientRect(int l, int t, int r, int b, TColor32 from, TColor32 to, bool vertical);

    void Finish();

  private:
    void Replace(bool pen, const std::function<char*(std::uint32_t*)>& create);
    void SetBrushStyle(int style, TColor32 colour, int hatch);
    struct TImpl;
    std::unique_ptr<TImpl> fImpl;
    TFormat fFormat;
};

// The polygon of a closed Bézier figure (start point, then three points per segment).
std::vector<TPt> FlattenBeziers(const std::vector<TPt>& pts, int stepsPerSegment = 16);

} // namespace kv::metafile
