#pragma once
// The device context both formats play into: mapping, objects, paths, clipping and saved states,
// drawing on a QPainter in output pixels. Geometry is mapped to output pixels here, so pens,
// hatches and pattern tiles keep their device sizes whatever the scale.
#include "metafile/metafile.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kv::metafile {

struct TPen {
    bool Null = false;
    int Style = 0;         // PS_* low nibble
    double Width = 0;      // logical units; 0 = one device pixel
    bool Cosmetic = true;  // width in device pixels
    int Cap = 0, Join = 0; // PS_ENDCAP_*, PS_JOIN_* bits
    QColor Color = Qt::black;
    std::vector<double> Dashes; // PS_USERSTYLE, logical units
};

struct TBrush {
    bool Null = false;
    int Style = 0; // BS_*
    int Hatch = 0;
    QColor Color = Qt::white;
    QImage Pattern; // BS_DIBPATTERN / BS_PATTERN
};

struct TFontDef {
    int Height = 0, Width = 0, Escapement = 0, Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    int Charset = 1;
    int PitchAndFamily = 0;
    QString Face;
};

struct TObject {
    enum class Kind { Pen, Brush, Font, Region, Other } Kind = Kind::Other;
    TPen Pen;
    TBrush Brush;
    TFontDef Font;
    QPainterPath Region; // logical units (WMF regions)
};

struct TDcState {
    int MapMode = 1; // MM_TEXT
    double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
    double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
    QTransform World;
    TPen Pen;
    TBrush Brush;
    TFontDef Font;
    QColor TextColor = Qt::black, BkColor = Qt::white;
    int BkMode = 2;   // OPAQUE
    int PolyFill = 1; // ALTERNATE
    int Rop2 = 13;    // R2_COPYPEN
    int TextAlign = 0;
    int ArcDir = 1; // counter-clockwise
    double MiterLimit = 10;
    QPointF Cur; // logical
    bool Clipped = false;
    QPainterPath Clip; // output pixels
};

class TPlayer {
  public:
    // `measure`: nothing is drawn; the bounds of what would be drawn are collected instead.
    TPlayer(QPainter* painter, const TLimits& limits, double outW, double outH);

    TDcState S;
    std::vector<TDcState> Saved;
    std::map<std::uint32_t, TObject> Objects;
    // WMF objects take the lowest free slot: the freed slots below the next unused one.
    std::set<std::uint32_t> FreeSlots;
    std::uint32_t NextSlot = 0;
    const TLimits& Limits;
    double OutW, OutH;
    // Reference device pixels per millimetre (EMF) and device to output pixels.
    double PxPerMmX = 96 / 25.4, PxPerMmY = 96 / 25.4;
    QTransform DevToOut;
    bool Measuring() const { return fPainter == nullptr; }
    QRectF MeasuredBounds;   // logical units when measuring
    bool TextAllowed = true; // fonts need a QGuiApplication
    // The checking pass (no painter) adds up the pixels the drawing would touch and refuses a file
    // that would take too long to draw.
    bool CountWork = false;
    double Work = 0;
    void AddWork(double pixels);
    double ClippedArea(const QRectF& device) const;
    // WMF: output pixels per unit of the placeable box, for viewport origins.
    double WmfUnitX = 1, WmfUnitY = 1;

    // Mapping.
    QTransform PageTransform() const;
    QTransform Full() const; // logical to output pixels
    double ScaleOf(const QTransform& t) const;

    // State.
    void SaveDC();
    void RestoreDC(int n);
    void SelectObject(std::uint32_t index);
    void SelectStock(std::uint32_t index);
    void DeleteObject(std::uint32_t index);
    void PutObject(std::uint32_t index, TObject obj);

    // Paths.
    bool InPath = false;
    QPainterPath Path; // output pixels
    void BeginPath();
    void EndPath() { InPath = false; }
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void WidenPath();
    void SelectClipPath(int mode);

    // Clipping: `devicePath` in output pixels.
    void CombineClip(const QPainterPath& devicePath, int mode);
    void ResetClip();
    void IntersectClipRect(double l, double t, double r, double b);
    void ExcludeClipRect(double l, double t, double r, double b);
    void OffsetClip(double dx, double dy); // logical units

    // Shapes, logical coordinates. A logical path is filled and/or stroked (or added to the path).
    void DrawShape(const QPainterPath& logical, bool fill, bool stroke);
    void MoveTo(QPointF p) {
        S.Cur = p;
        if (InPath) Path.moveTo(Full().map(p));
    }
    void LineTo(QPointF p);
    void Polyline(const std::vector<QPointF>& pts, bool closed, bool fill);
    void PolyPolygon(const std::vector<std::vector<QPointF>>& polys, bool closed, bool fill);
    void PolylineTo(const std::vector<QPointF>& pts);
    void PolyBezier(const std::vector<QPointF>& pts, bool fromCurrent);
    void Rectangle(double l, double t, double r, double b);
    void RoundRect(double l, double t, double r, double b, double w, double h);
    void Ellipse(double l, double t, double r, double b);
    enum class ArcKind { Arc, Chord, Pie, ArcTo };
    void ArcShape(ArcKind kind, double l, double t, double r, double b, QPointF start, QPointF end);
    void AngleArc(QPointF c, double radius, double startDeg, double sweepDeg);
    void SetPixel(QPointF p, QColor c);
    void FillRegion(const QPainterPath& logical, const TBrush& brush);
    void FrameRegion(const QPainterPath& logical, const TBrush& brush, double w, double h);
    // Fills an output-pixel rectangle (of a logical one) with a brush, a colour or a raster op.
    void PatBlt(double x, double y, double w, double h, std::uint32_t rop);

    // Text: logical reference point; `dx` advances in logical units (may be empty).
    void Text(QPointF ref, const QString& text, const std::vector<double>& dx, std::uint32_t options,
              const std::optional<QRectF>& rect, bool useCurrentPosition);

    // Bitmaps: `image` straight ARGB; the source rectangle of it is drawn into the logical
    // destination rectangle.
    void Bitmap(const QImage& image, QRectF src, double dx, double dy, double dw, double dh,
                std::uint32_t rop, int alphaBlendConst = -1);
    // Gradient fill: rectangles (horizontal or vertical) or triangles, logical vertices.
    struct TVertex {
        QPointF P;
        QColor C;
    };
    void GradientRect(const TVertex& a, const TVertex& b, bool vertical);
    void GradientTriangle(const TVertex& a, const TVertex& b, const TVertex& c);

    // Device-independent bitmap from a BITMAPINFO and bits, straight ARGB (alpha 255 unless `keepAlpha`).
    static QImage DecodeDib(const std::uint8_t* bmi, std::size_t bmiSize, const std::uint8_t* bits,
                            std::size_t bitsSize, bool keepAlpha, int* dibHeightSign = nullptr);

  private:
    QPainter* fPainter;
    bool fClipDirty = true;
    void ApplyClip();
    void CheckPath();
    QPen MakePen(double& deviceWidth) const;
    void FillDevice(const QPainterPath& dev, const TBrush& brush);
    void StrokeDevice(const QPainterPath& dev);
    bool Skip() const { return S.Rop2 == 11; } // R2_NOP
    void Measure(const QRectF& logical);
};

QColor ColorRef(std::uint32_t v);

} // namespace kv::metafile
