/*
 * Draws decoded metafile records with QPainter, or, when Measuring() holds, only records their
 * bounds and charges their cost. Format readers call TPlayer with logical coordinates. Full maps
 * these through world, page (map mode, window, viewport) and DevToOut into output pixels; the
 * result goes into the open path inside a path bracket, else to FillDevice and StrokeDevice. The
 * state S (pen, brush, font, clip, current position, mapping) is pushed and popped by SaveDC and
 * RestoreDC, and objects sit in an index-keyed table. Clip changes are handed to the painter
 * lazily by ApplyClip, and CountWork makes AddWork throw once the pixel budget is spent.
 */
#include "metafile/player.h"

#include "core/codecs/codecs.h"
#include "core/error.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace kv::metafile {

namespace {

// Coordinates beyond this many output pixels are not drawn: no real drawing needs them and the
// rasteriser's fixed-point range ends not far above.
constexpr double kCoordLimit = 1 << 22;

// Refuses mappings with a non-finite entry or one above 1e12 in magnitude, so arithmetic on mapped
// coordinates stays finite; callers then skip the drawing.
bool Finite(const QTransform& t) {
    const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (double d : v)
        if (!std::isfinite(d) || std::abs(d) > 1e12) return false;
    return true;
}

// A box is drawable only when all four edges are finite and within kCoordLimit of the origin, e.g.
// a shape reaching 5,000,000 px is skipped whole, not clipped.
bool Reasonable(const QRectF& r) {
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
           std::isfinite(r.bottom()) && std::abs(r.left()) < kCoordLimit &&
           std::abs(r.right()) < kCoordLimit && std::abs(r.top()) < kCoordLimit &&
           std::abs(r.bottom()) < kCoordLimit;
}

// The installed family a face name stands for: the face itself when it is installed, else the
// usual substitute for the common faces of the system the files come from, else a family of the
// kind the font asks for (serif, sans, fixed pitch). Only installed families reach the font
// machinery: a face name from a file never starts a search of its own (the font matcher keeps
// what such searches find for the rest of the run, so hostile names would pile up).
QString InstalledFamily(const QString& face, int pitchAndFamily) {
    // The family list and substitution table are built on the first call and shared by every
    // thread under the mutex; families installed later are not seen.
    static std::mutex lock;
    static QStringList families;
    static std::map<QString, QString> known;
    std::lock_guard<std::mutex> g(lock);
    if (families.isEmpty()) {
        families = QFontDatabase::families();
        static const char* const subs[][2] = {
            {"arial", "Liberation Sans"},
            {"helvetica", "Liberation Sans"},
            {"arial narrow", "Liberation Sans Narrow"},
            {"tahoma", "DejaVu Sans"},
            {"verdana", "DejaVu Sans"},
            {"segoe ui", "DejaVu Sans"},
            {"calibri", "Carlito"},
            {"ms sans serif", "Liberation Sans"},
            {"microsoft sans serif", "Liberation Sans"},
            {"ms shell dlg", "Liberation Sans"},
            {"times new roman", "Liberation Serif"},
            {"times", "Liberation Serif"},
            {"georgia", "DejaVu Serif"},
            {"cambria", "Caladea"},
            {"ms serif", "Liberation Serif"},
            {"book antiqua", "P052"},
            {"palatino linotype", "P052"},
            {"bookman old style", "URW Bookman"},
            {"century gothic", "URW Gothic"},
            {"courier new", "Liberation Mono"},
            {"courier", "Liberation Mono"},
            {"consolas", "DejaVu Sans Mono"},
            {"lucida console", "DejaVu Sans Mono"},
            {"fixedsys", "DejaVu Sans Mono"},
            {"terminal", "DejaVu Sans Mono"},
            {"symbol", "Standard Symbols PS"},
        };
        for (const auto& s : subs)
            known[QString::fromLatin1(s[0])] = QString::fromLatin1(s[1]);
    }
    // Case-insensitive match that returns the installed spelling of the family, or an empty
    // string.
    auto installed = [&](const QString& f) {
        for (const QString& have : families)
            if (have.compare(f, Qt::CaseInsensitive) == 0) return have;
        return QString();
    };
    if (!face.isEmpty()) {
        if (QString f = installed(face); !f.isEmpty()) return f;
        // The substitution table is looked up by the trimmed, lower-cased face, while the direct
        // check above uses the face as given.
        auto it = known.find(face.trimmed().toLower());
        if (it != known.end())
            if (QString f = installed(it->second); !f.isEmpty()) return f;
    }
    // Fallback by the pitch-and-family byte: low two bits equal to 1 or high nibble 0x30 give the
    // mono family, high nibble 0x10 the serif one, anything else sans, e.g. 0x31 and 0x01 give
    // mono, 0x12 serif.
    const char* kind = "Liberation Sans";
    if ((pitchAndFamily & 3) == 1 || (pitchAndFamily & 0xF0) == 0x30)
        kind = "Liberation Mono";
    else if ((pitchAndFamily & 0xF0) == 0x10)
        kind = "Liberation Serif";
    if (QString f = installed(QString::fromLatin1(kind)); !f.isEmpty()) return f;
    // If even that family is missing, the first installed family is used; the result is empty only
    // when none are installed.
    return families.isEmpty() ? QString() : families.front();
}

// Hatch indices 0 to 5 map to Qt patterns; any other value fills solid.
Qt::BrushStyle HatchStyle(int hatch) {
    switch (hatch) {
    case 0:
        return Qt::HorPattern;
    case 1:
        return Qt::VerPattern;
    case 2:
        return Qt::FDiagPattern;
    case 3:
        return Qt::BDiagPattern;
    case 4:
        return Qt::CrossPattern;
    case 5:
        return Qt::DiagCrossPattern;
    default:
        return Qt::SolidPattern;
    }
}

} // namespace

// The low byte is red, the next green, the third blue, and the top byte is ignored, e.g.
// 0x00FF8000 gives red 0, green 128, blue 255.
QColor ColorRef(std::uint32_t v) {
    return QColor(int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255));
}

// Every painter starts with anti-aliasing on for shapes, scaled images and text; Render may turn
// shape anti-aliasing off afterwards.
TPlayer::TPlayer(QPainter* painter, const TLimits& limits, double outW, double outH)
    : Limits(limits), OutW(outW), OutH(outH), fPainter(painter) {
    if (fPainter) {
        fPainter->setRenderHint(QPainter::Antialiasing, true);
        fPainter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        fPainter->setRenderHint(QPainter::TextAntialiasing, true);
    }
}

// ---- Mapping ------------------------------------------------------------------------------------

QTransform TPlayer::PageTransform() const {
    // Page scale from logical units to device pixels. The fixed-unit modes negate y so logical y
    // grows upwards, e.g. 0.01 mm units at 96/25.4 px per mm give about 0.0378 px per unit.
    double sx = 1, sy = 1;
    const double mmx = PxPerMmX, mmy = PxPerMmY;
    switch (S.MapMode) {
    case 2:
        sx = mmx * 0.1, sy = -mmy * 0.1;
        break; // MM_LOMETRIC
    case 3:
        sx = mmx * 0.01, sy = -mmy * 0.01;
        break; // MM_HIMETRIC
    case 4:
        sx = mmx * 0.254, sy = -mmy * 0.254;
        break; // MM_LOENGLISH
    case 5:
        sx = mmx * 0.0254, sy = -mmy * 0.0254;
        break; // MM_HIENGLISH
    case 6:
        sx = mmx * 25.4 / 1440, sy = -mmy * 25.4 / 1440;
        break; // MM_TWIPS
    case 7:    // MM_ISOTROPIC
    case 8: {  // MM_ANISOTROPIC
        // A zero window extent leaves that axis at scale 1 instead of dividing by zero.
        sx = S.WinExtX != 0 ? S.VpExtX / S.WinExtX : 1;
        sy = S.WinExtY != 0 ? S.VpExtY / S.WinExtY : 1;
        // Isotropic keeps both axes at the smaller magnitude with each axis's own sign, e.g.
        // scales 2 and -0.5 become 0.5 and -0.5.
        if (S.MapMode == 7) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    }
    default:
        break; // MM_TEXT
    }
    // The window origin lands on the viewport origin: x maps to x*sx + VpOrgX - WinOrgX*sx.
    return QTransform(sx, 0, 0, sy, S.VpOrgX - S.WinOrgX * sx, S.VpOrgY - S.WinOrgY * sy);
}

QTransform TPlayer::Full() const {
    // QTransform products apply left to right: a point goes through World first, then the page
    // mapping, then DevToOut into output pixels.
    return S.World * PageTransform() * DevToOut;
}

double TPlayer::ScaleOf(const QTransform& t) const {
    // Geometric mean of the axis scales from the determinant's magnitude, e.g. scales 4 and 1 give
    // 2, so widths and sizes take an average scale under unequal axes.
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// ---- State --------------------------------------------------------------------------------------

void TPlayer::SaveDC() {
    // Deeper nesting than any real drawing uses is not kept; restores then find fewer states.
    if (int(Saved.size()) < Limits.MaxSavedStates) Saved.push_back(S);
}

// Negative n counts back from the top; positive n names an absolute depth starting at 1; zero or
// out-of-range n does nothing. E.g. with 3 saved, -1 restores the third and keeps 2, and 2
// restores the second and keeps 1.
void TPlayer::RestoreDC(int n) {
    if (Saved.empty()) return;
    std::size_t keep; // states left on the stack after restoring
    if (n < 0) {
        const long long k = -(long long)n;
        if (k > (long long)Saved.size()) return;
        keep = Saved.size() - std::size_t(k);
    } else if (n > 0) {
        if (std::size_t(n) > Saved.size()) return;
        keep = std::size_t(n) - 1;
    } else
        return;
    S = Saved[keep];
    Saved.resize(keep);
    // The restored state may carry a different clip, so the clip is sent to the painter again
    // before the next draw.
    fClipDirty = true;
}

void TPlayer::PutObject(std::uint32_t index, TObject obj) {
    // Once the table holds MaxObjects entries, new indices are dropped without notice, while
    // existing ones can still be replaced.
    if (Objects.size() >= Limits.MaxObjects && !Objects.count(index)) return;
    Objects[index] = std::move(obj);
}

void TPlayer::SelectObject(std::uint32_t index) {
    // The high bit marks a stock object, whose number is in the low 31 bits.
    if (index & 0x80000000u) {
        SelectStock(index & 0x7FFFFFFFu);
        return;
    }
    auto it = Objects.find(index);
    if (it == Objects.end()) return;
    switch (it->second.Kind) {
    case TObject::Kind::Pen:
        S.Pen = it->second.Pen;
        break;
    case TObject::Kind::Brush:
        S.Brush = it->second.Brush;
        break;
    case TObject::Kind::Font:
        S.Font = it->second.Font;
        break;
    case TObject::Kind::Region:
        ResetClip();
        // A selected region replaces the clip with the region mapped to output pixels; an empty
        // region leaves no clip at all.
        if (!it->second.Region.isEmpty()) CombineClip(Full().map(it->second.Region), 5);
        break;
    default:
        break;
    }
}

void TPlayer::SelectStock(std::uint32_t n) {
    // Stock numbers 0 to 4 are solid brushes from white to black, 5 the null brush and 6 to 8
    // pens. The listed font numbers reset the font to a default with a named face; other numbers
    // change nothing.
    auto solid = [&](int grey) {
        S.Brush = TBrush{};
        S.Brush.Color = QColor(grey, grey, grey);
    };
    switch (n) {
    case 0:
        solid(255);
        break;
    case 1:
        solid(192);
        break;
    case 2:
        solid(128);
        break;
    case 3:
        solid(64);
        break;
    case 4:
        solid(0);
        break;
    case 5:
        S.Brush = TBrush{}, S.Brush.Null = true;
        break;
    case 6:
        S.Pen = TPen{}, S.Pen.Color = Qt::white;
        break;
    case 7:
        S.Pen = TPen{};
        break;
    case 8:
        S.Pen = TPen{}, S.Pen.Null = true;
        break;
    case 10:
    case 11:
    case 16:
        S.Font = TFontDef{}, S.Font.Face = "Courier New";
        break;
    case 12:
    case 13:
    case 14:
    case 17:
        S.Font = TFontDef{}, S.Font.Face = "Arial";
        break;
    default:
        break;
    }
}

void TPlayer::DeleteObject(std::uint32_t index) {
    // Freed indices below NextSlot go back to FreeSlots for reuse; an index that was never stored
    // is not added.
    if (Objects.erase(index) && index < NextSlot) FreeSlots.insert(index);
}

// ---- Paths --------------------------------------------------------------------------------------

void TPlayer::CheckPath() {
    // Throws instead of truncating, so an oversized path refuses the file.
    if (Path.elementCount() > Limits.MaxPathElements) throw Error("too many path points");
}

void TPlayer::BeginPath() {
    Path = QPainterPath();
    InPath = true;
}

void TPlayer::AbortPath() {
    Path = QPainterPath();
    InPath = false;
}

void TPlayer::CloseFigure() {
    if (InPath) Path.closeSubpath();
}

void TPlayer::FillPath() {
    // PolyFill 2 selects winding fill and any other value odd-even; every fill or clip from a path
    // makes the same choice.
    Path.setFillRule(S.PolyFill == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    if (!S.Brush.Null) FillDevice(Path, S.Brush);
    // Filling consumes the path and ends the bracket, even when nothing was drawn.
    Path = QPainterPath();
    InPath = false;
}

void TPlayer::StrokePath() {
    if (!S.Pen.Null) StrokeDevice(Path);
    Path = QPainterPath();
    InPath = false;
}

void TPlayer::StrokeAndFillPath() {
    Path.setFillRule(S.PolyFill == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    if (!S.Brush.Null) FillDevice(Path, S.Brush);
    if (!S.Pen.Null) StrokeDevice(Path);
    Path = QPainterPath();
    InPath = false;
}

void TPlayer::WidenPath() {
    double w = 1;
    // Widening replaces the path with the outline of stroking it with the current pen; MakePen
    // also reports the width through w.
    QPainterPathStroker stroker(MakePen(w));
    Path = stroker.createStroke(Path);
    CheckPath();
}

void TPlayer::SelectClipPath(int mode) {
    Path.setFillRule(S.PolyFill == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    CombineClip(Path, mode);
    Path = QPainterPath();
    InPath = false;
}

// ---- Clipping -----------------------------------------------------------------------------------

void TPlayer::ResetClip() {
    S.Clipped = false;
    S.Clip = QPainterPath();
    fClipDirty = true;
}

void TPlayer::CombineClip(const QPainterPath& dev, int mode) {
    if (Measuring() && !CountWork) return; // the checking pass combines too: its limits apply
    // With no clip yet, the current region is a rectangle one pixel larger than the output on each
    // side, so every mode has a whole region to combine with.
    QPainterPath whole;
    whole.addRect(QRectF(-1, -1, OutW + 2, OutH + 2));
    const QPainterPath current = S.Clipped ? S.Clip : whole;
    QPainterPath r;
    switch (mode) {
    case 1:
        r = current.intersected(dev);
        break; // RGN_AND
    case 2:
        // OR with no clip yet is the union with everything, which stays the whole output.
        r = S.Clipped ? current.united(dev) : whole;
        break; // RGN_OR
    case 3:
        // XOR is the union of the two one-sided differences.
        r = current.subtracted(dev).united(dev.subtracted(current));
        break; // RGN_XOR
    case 4:
        r = current.subtracted(dev);
        break; // RGN_DIFF
    default:
        r = dev;
        break; // RGN_COPY
    }
    // Boolean path operations can multiply elements, so the result is bounded by the path limit.
    if (r.elementCount() > Limits.MaxPathElements) throw Error("the clipping region is too complex");
    S.Clip = r;
    S.Clipped = true;
    fClipDirty = true;
}

void TPlayer::IntersectClipRect(double l, double t, double r, double b) {
    QPainterPath p;
    p.addRect(QRectF(QPointF(l, t), QPointF(r, b)).normalized());
    CombineClip(Full().map(p), 1);
}

void TPlayer::ExcludeClipRect(double l, double t, double r, double b) {
    QPainterPath p;
    p.addRect(QRectF(QPointF(l, t), QPointF(r, b)).normalized());
    CombineClip(Full().map(p), 4);
}

void TPlayer::OffsetClip(double dx, double dy) {
    if (!S.Clipped) return;
    const QTransform f = Full();
    // The offset is mapped as a vector: mapping (dx,dy) and the origin and then subtracting drops
    // the translation, e.g. with scale 2 and shift 100, (5,0) moves the clip 10 px.
    const QPointF d = f.map(QPointF(dx, dy)) - f.map(QPointF(0, 0));
    if (!std::isfinite(d.x()) || !std::isfinite(d.y())) return;
    S.Clip.translate(d);
    fClipDirty = true;
}

void TPlayer::ApplyClip() {
    // The clip goes to the painter only when it changed since the last draw; each drawing path
    // calls this before painting.
    if (!fClipDirty) return;
    fClipDirty = false;
    if (S.Clipped)
        fPainter->setClipPath(S.Clip);
    else
        fPainter->setClipping(false);
}

// ---- Drawing ------------------------------------------------------------------------------------

QPen TPlayer::MakePen(double& w) const {
    const TPen& p = S.Pen;
    // Cosmetic pens and widths of zero or less draw one pixel. Other widths scale with the mapping
    // and are then held between 1 and four times the output's width plus height, e.g. width 3
    // under scale 2 gives 6 px.
    w = p.Cosmetic || p.Width <= 0 ? 1.0 : p.Width * ScaleOf(Full());
    if (!std::isfinite(w) || w < 1) w = 1;
    w = std::min(w, 4 * (OutW + OutH));
    QPen pen(p.Color, w);
    switch (p.Cap) {
    // Cap and join come from flag values in the pen; any other value gives round caps and joins.
    case 0x100:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case 0x200:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (p.Join) {
    case 0x1000:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case 0x2000:
        pen.setJoinStyle(Qt::MiterJoin), pen.setMiterLimit(S.MiterLimit);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    // A cosmetic pen wider than one pixel draws solid, as the system's own pens do.
    const bool dashed = !(p.Cosmetic && p.Width > 1);
    if (dashed) switch (p.Style) {
        case 1:
            pen.setStyle(Qt::DashLine);
            break;
        case 2:
            pen.setStyle(Qt::DotLine);
            break;
        case 3:
            pen.setStyle(Qt::DashDotLine);
            break;
        case 4:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        case 7:
            if (!p.Dashes.empty()) {
                QList<qreal> d;
                // Geometric dash lengths are in logical units while Qt measures dashes in pen
                // widths, so each is scaled by the mapping scale over the width, e.g. dash 10 at
                // scale 2 and width 4 becomes 5. Lengths stay within 0.1 to 1e4, and an odd count
                // repeats its last entry so dashes and gaps pair up.
                const double unit = p.Cosmetic ? 1.0 : ScaleOf(Full()) / w;
                for (double v : p.Dashes)
                    d.push_back(std::clamp(v * unit, 0.1, 1e4));
                if (d.size() % 2) d.push_back(d.back());
                pen.setDashPattern(d);
            }
            break;
        default:
            break;
        }
    return pen;
}

double TPlayer::ClippedArea(const QRectF& d) const {
    // Area of the box that falls inside the output; a box wholly outside gives 0.
    const QRectF r = d.normalized().intersected(QRectF(0, 0, OutW, OutH));
    return r.isValid() ? r.width() * r.height() : 0;
}

void TPlayer::AddWork(double pixels) {
    if (!CountWork) return;
    Work += std::max(pixels, 0.0) + 16; // every operation costs something
    // The budget is MaxWorkPictures full-picture fills plus a million pixels, e.g. 1000 fills on
    // 100x100 allow 1.1e7.
    if (Work > Limits.MaxWorkPictures * OutW * OutH + 1e6)
        throw Error("the metafile draws too much to finish in reasonable time");
}

void TPlayer::Measure(const QRectF& r) {
    if (!std::isfinite(r.left()) || !std::isfinite(r.right()) || !std::isfinite(r.top()) ||
        !std::isfinite(r.bottom()))
        return;
    // A null rectangle means nothing has been measured yet, so the first shape sets the bounds.
    MeasuredBounds = MeasuredBounds.isNull() ? r : MeasuredBounds.united(r);
}

void TPlayer::FillDevice(const QPainterPath& dev, const TBrush& brush) {
    // Shapes that are empty or reach beyond kCoordLimit are dropped whole.
    if (Skip() || dev.isEmpty() || !Reasonable(dev.controlPointRect())) return;
    if (Measuring()) {
        // Fills are charged by their bounding box inside the output, not by the exact path area.
        AddWork(ClippedArea(dev.controlPointRect()));
        return;
    }
    ApplyClip();
    if (brush.Style == 2) { // hatched: the background first when it is opaque
        if (S.BkMode == 2) fPainter->fillPath(dev, S.BkColor);
        QBrush b(brush.Color, HatchStyle(brush.Hatch));
        fPainter->fillPath(dev, b);
    } else if ((brush.Style == 3 || brush.Style == 5 || brush.Style == 6) && !brush.Pattern.isNull()) {
        fPainter->fillPath(dev, QBrush(brush.Pattern));
    } else {
        QColor c = brush.Color;
        // Rop2 values 1 and 16 draw black and white whatever the brush colour; other values draw
        // the colour as is.
        if (S.Rop2 == 1) c = Qt::black;
        if (S.Rop2 == 16) c = Qt::white;
        fPainter->fillPath(dev, c);
    }
}

void TPlayer::StrokeDevice(const QPainterPath& dev) {
    if (Skip() || S.Pen.Null || dev.isEmpty() || !Reasonable(dev.controlPointRect())) return;
    double w = 1;
    QPen pen = MakePen(w);
    if (Measuring()) {
        const QRectF r = dev.controlPointRect().adjusted(-w, -w, w, w);
        // Stroke cost is the smaller of the widened box inside the output and length times width,
        // e.g. a 1000 px diagonal at width 2 costs 2000 even though its box is far larger.
        AddWork(std::min(ClippedArea(r), dev.length() * w));
        return;
    }
    ApplyClip();
    if (S.Rop2 == 1) pen.setColor(Qt::black);
    if (S.Rop2 == 16) pen.setColor(Qt::white);
    fPainter->strokePath(dev, pen);
}

void TPlayer::DrawShape(const QPainterPath& logical, bool fill, bool stroke) {
    const QTransform f = Full();
    // A mapping that is not finite skips the shape, measuring included.
    if (!Finite(f)) return;
    if (Measuring()) {
        // Bounds are taken in logical units before the mapping, so MeasureWmf gets the extent in
        // the file's own coordinates.
        Measure(logical.controlPointRect());
        if (!CountWork) return;
    }
    QPainterPath dev = f.map(logical);
    // Inside a path bracket the shape is added to the path in output pixels instead of drawn;
    // whatever ends the path decides fill and stroke.
    if (InPath) {
        Path.addPath(dev);
        CheckPath();
        return;
    }
    dev.setFillRule(S.PolyFill == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    if (fill && !S.Brush.Null) FillDevice(dev, S.Brush);
    if (stroke) StrokeDevice(dev);
}

void TPlayer::LineTo(QPointF p) {
    const QTransform f = Full();
    if (InPath) {
        // An empty path starts at the current position, so the first segment has a start point.
        if (Path.elementCount() == 0) Path.moveTo(f.map(S.Cur));
        Path.lineTo(f.map(p));
        CheckPath();
    } else {
        QPainterPath l;
        l.moveTo(S.Cur);
        l.lineTo(p);
        DrawShape(l, false, true);
    }
    // The current position moves to the end point whether or not anything was drawn.
    S.Cur = p;
}

void TPlayer::Polyline(const std::vector<QPointF>& pts, bool closed, bool fill) {
    if (pts.empty()) return;
    QPainterPath p;
    p.moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i)
        p.lineTo(pts[i]);
    if (closed) p.closeSubpath();
    DrawShape(p, fill, true);
}

void TPlayer::PolyPolygon(const std::vector<std::vector<QPointF>>& polys, bool closed, bool fill) {
    QPainterPath p;
    for (const auto& poly : polys) {
        if (poly.empty()) continue;
        p.moveTo(poly[0]);
        for (std::size_t i = 1; i < poly.size(); ++i)
            p.lineTo(poly[i]);
        if (closed) p.closeSubpath();
    }
    // Checked on the logical path before mapping, so a huge polygon list fails before it is
    // transformed.
    if (p.elementCount() > Limits.MaxPathElements) throw Error("too many path points");
    DrawShape(p, fill, true);
}

void TPlayer::PolylineTo(const std::vector<QPointF>& pts) {
    if (pts.empty()) return;
    if (InPath) {
        const QTransform f = Full();
        if (Path.elementCount() == 0) Path.moveTo(f.map(S.Cur));
        for (const QPointF& q : pts)
            Path.lineTo(f.map(q));
        CheckPath();
    } else {
        QPainterPath p;
        p.moveTo(S.Cur);
        for (const QPointF& q : pts)
            p.lineTo(q);
        DrawShape(p, false, true);
    }
    S.Cur = pts.back();
}

void TPlayer::PolyBezier(const std::vector<QPointF>& pts, bool fromCurrent) {
    std::size_t i = 0;
    QPointF start;
    if (fromCurrent)
        start = S.Cur;
    else {
        if (pts.empty()) return;
        start = pts[0];
        i = 1;
    }
    QPainterPath p;
    p.moveTo(start);
    // Bezier points go in groups of three; a trailing group of one or two points is dropped.
    for (; i + 3 <= pts.size(); i += 3)
        p.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    if (fromCurrent && InPath) {
        const QTransform f = Full();
        if (Path.elementCount() == 0) Path.moveTo(f.map(S.Cur));
        // Continue the current figure instead of starting one.
        QPainterPath dev = f.map(p);
        // Element 0 is the move, skipped so the curve joins the open figure. Each curve takes the
        // next three elements: two control points and the end.
        for (int k = 1; k < dev.elementCount(); ++k) {
            const QPainterPath::Element e = dev.elementAt(k);
            if (e.type == QPainterPath::CurveToElement && k + 2 < dev.elementCount()) {
                Path.cubicTo(e, dev.elementAt(k + 1), dev.elementAt(k + 2));
                k += 2;
            } else
                Path.lineTo(e);
        }
        CheckPath();
    } else
        DrawShape(p, false, true);
    // The current position becomes the end of the last whole group, e.g. 7 points give index 5.
    if (fromCurrent && pts.size() >= 3) S.Cur = pts[(pts.size() / 3) * 3 - 1];
}

void TPlayer::Rectangle(double l, double t, double r, double b) {
    QPainterPath p;
    p.addRect(QRectF(QPointF(l, t), QPointF(r, b)).normalized());
    DrawShape(p, true, true);
}

void TPlayer::RoundRect(double l, double t, double r, double b, double w, double h) {
    QPainterPath p;
    const QRectF rc = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
    // Corner radii are half the given ellipse size, capped at half the rectangle, e.g. w 40 on a
    // 30-wide box gives rx 15.
    const double rx = std::min(std::abs(w) / 2, rc.width() / 2),
                 ry = std::min(std::abs(h) / 2, rc.height() / 2);
    p.addRoundedRect(rc, rx, ry);
    DrawShape(p, true, true);
}

void TPlayer::Ellipse(double l, double t, double r, double b) {
    QPainterPath p;
    p.addEllipse(QRectF(QPointF(l, t), QPointF(r, b)).normalized());
    DrawShape(p, true, true);
}

void TPlayer::ArcShape(ArcKind kind, double l, double t, double r, double b, QPointF ps, QPointF pe) {
    const QRectF rc = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
    if (rc.width() <= 0 || rc.height() <= 0) return;
    const QPointF c = rc.center();
    const double rx = rc.width() / 2, ry = rc.height() / 2;
    // Angles on the ellipse where the radials through the two points meet it, counter-clockwise
    // in Qt's y-down sense.
    auto angle = [&](QPointF p) {
        // Offsets are divided by the radii before atan2 and y is negated, so the angle is what
        // QPainterPath::arcTo expects, e.g. a point straight above the centre gives 90.
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
    };
    const double a0 = angle(ps), a1 = angle(pe);
    // Counter-clockwise sweeps are made positive and clockwise ones negative; equal angles give a
    // full turn either way.
    double sweep = a1 - a0;
    if (S.ArcDir == 2) { // clockwise
        if (sweep >= 0) sweep -= 360;
    } else if (sweep <= 0)
        sweep += 360;
    QPainterPath p;
    if (kind == ArcKind::Pie) {
        p.moveTo(c);
        p.arcTo(rc, a0, sweep);
        p.closeSubpath();
    } else {
        // Arc and chord start at the arc's first point; ArcTo first draws a line from the current
        // position to that point.
        p.arcMoveTo(rc, a0);
        if (kind == ArcKind::ArcTo) {
            const QPointF first = p.currentPosition();
            QPainterPath q;
            q.moveTo(S.Cur);
            q.lineTo(first);
            q.arcTo(rc, a0, sweep);
            p = q;
        } else
            p.arcTo(rc, a0, sweep);
        if (kind == ArcKind::Chord) p.closeSubpath();
    }
    // Only ArcTo moves the current position, to the arc's end.
    if (kind == ArcKind::ArcTo) S.Cur = p.currentPosition();
    DrawShape(p, kind == ArcKind::Chord || kind == ArcKind::Pie, true);
}

void TPlayer::AngleArc(QPointF c, double radius, double startDeg, double sweepDeg) {
    if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg)) return;
    // Sweeps are held to ten turns either way and the start is reduced modulo 360.
    sweepDeg = std::clamp(sweepDeg, -3600.0, 3600.0);
    const QRectF rc(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    QPainterPath p;
    // The path starts at the current position, so a line joins it to the arc's start.
    p.moveTo(S.Cur);
    p.arcTo(rc, std::fmod(startDeg, 360.0), sweepDeg);
    S.Cur = p.currentPosition();
    DrawShape(p, false, true);
}

void TPlayer::SetPixel(QPointF p, QColor col) {
    const QTransform f = Full();
    if (!Finite(f)) return;
    if (Measuring()) {
        Measure(QRectF(p, QSizeF(1, 1)));
        return;
    }
    const QPointF d = f.map(p);
    QPainterPath px;
    // The whole device pixel containing the mapped point is filled through FillDevice, so clipping
    // and the size checks apply.
    px.addRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1));
    TBrush b;
    b.Color = col;
    FillDevice(px, b);
}

void TPlayer::FillRegion(const QPainterPath& logical, const TBrush& brush) {
    const QTransform f = Full();
    if (!Finite(f)) return;
    if (Measuring()) {
        Measure(logical.controlPointRect());
        if (!CountWork) return;
    }
    if (!brush.Null) FillDevice(f.map(logical), brush);
}

void TPlayer::FrameRegion(const QPainterPath& logical, const TBrush& brush, double w, double h) {
    const QTransform f = Full();
    if (!Finite(f) || brush.Null) return;
    if (Measuring()) {
        Measure(logical.controlPointRect());
        if (!CountWork) return;
    }
    const QPainterPath dev = f.map(logical);
    QPainterPathStroker st;
    // The stroke is twice the larger of w and h in output pixels, held between 1 and OutW+OutH.
    // Intersecting it with the region keeps only the inner half, so the frame lies inside, e.g. w
    // 2 and h 3 at scale 1 give a 6 px stroke and a 3 px frame.
    st.setWidth(std::clamp(2 * std::max(std::abs(w), std::abs(h)) * ScaleOf(f), 1.0, OutW + OutH));
    FillDevice(st.createStroke(dev).intersected(dev), brush);
}

void TPlayer::PatBlt(double x, double y, double w, double h, std::uint32_t rop) {
    QPainterPath p;
    p.addRect(QRectF(x, y, w, h).normalized());
    const QTransform f = Full();
    if (!Finite(f)) return;
    if (Measuring()) {
        Measure(p.controlPointRect());
        if (!CountWork) return;
    }
    const QPainterPath dev = f.map(p);
    TBrush b;
    switch (rop) {
    case 0x00000042:
        b.Color = Qt::black;
        break; // BLACKNESS
    case 0x00FF0062:
        b.Color = Qt::white;
        break; // WHITENESS
    case 0x00AA0029:
        return;        // destination unchanged
    case 0x00550009: { // DSTINVERT
        if (Measuring()) {
            AddWork(ClippedArea(dev.controlPointRect()));
            return;
        }
        ApplyClip();
        fPainter->save();
        // Inversion uses a raster-op composition mode between save and restore, so later drawing
        // composes normally.
        fPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
        fPainter->fillPath(dev, Qt::white);
        fPainter->restore();
        return;
    }
    default:
        b = S.Brush;
        break; // PATCOPY and the rest: the brush
    }
    if (!b.Null) FillDevice(dev, b);
}

// ---- Text ---------------------------------------------------------------------------------------

void TPlayer::Text(QPointF ref, const QString& text, const std::vector<double>& dx, std::uint32_t options,
                   const std::optional<QRectF>& rect, bool useCp) {
    const QTransform f = Full();
    if (!Finite(f)) return;
    // TextAlign bit 1 or an explicit request draws at the current position instead of the given
    // point.
    if (useCp || (S.TextAlign & 1)) ref = S.Cur;
    if (Measuring()) {
        Measure(QRectF(ref, QSizeF(1, 1)));
        // Measuring charges about the square of the font height per character, capped at one full
        // picture.
        const double h = std::abs(double(S.Font.Height)) * std::hypot(f.m21(), f.m22());
        if (std::isfinite(h)) AddWork(std::min(h * h * double(text.size()), OutW * OutH));
        return;
    }
    if (Skip()) return;
    ApplyClip();
    // Opaque or clipping rectangle.
    if (rect && (options & 0x6)) {
        QPainterPath r;
        r.addRect(rect->normalized());
        const QPainterPath dev = f.map(r);
        if (!Reasonable(dev.controlPointRect())) return;
        // Flag 0x2 fills the rectangle with the background colour, and 0x4 clips to it,
        // intersected with any current clip and pushed with save.
        if (options & 0x2) fPainter->fillPath(dev, S.BkColor);
        if (options & 0x4) {
            fPainter->save();
            fPainter->setClipPath(dev, S.Clipped ? Qt::IntersectClip : Qt::ReplaceClip);
        }
    }
    // Pops that clip's save on every return below, including the early ones.
    struct Restore {
        QPainter* p;
        bool on;
        ~Restore() {
            if (on) p->restore();
        }
    } restore{fPainter, rect && (options & 0x4)};
    // Without a GUI application the text itself is skipped, though any opaque rectangle was
    // already filled.
    if (text.isEmpty() || !TextAllowed) return;

    // The font in output pixels: the height along the logical y axis, the width along x.
    const double sy = std::hypot(f.m21(), f.m22()), sx = std::hypot(f.m11(), f.m12());
    QFont font(InstalledFamily(S.Font.Face, S.Font.PitchAndFamily));
    // No merging of other fonts for missing characters: the families chosen cover the scripts the
    // files use here, and Qt 6.4 keeps every fallback search it makes for the rest of the run.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    // Weight 600 and above is bold, 1 to 300 light, anything else including 0 normal.
    font.setWeight(S.Font.Weight >= 600                        ? QFont::Bold
                   : S.Font.Weight > 0 && S.Font.Weight <= 300 ? QFont::Light
                                                               : QFont::Normal);
    font.setItalic(S.Font.Italic);
    font.setUnderline(S.Font.Underline);
    font.setStrikeOut(S.Font.StrikeOut);
    double h = std::abs(double(S.Font.Height)) * sy;
    // A zero height uses 12 points at 96 per inch scaled by DevToOut, e.g. 16 px at scale 1.
    if (S.Font.Height == 0) h = 12 * ScaleOf(DevToOut) * 96.0 / 72.0;
    if (S.Font.Height > 0) { // cell height: take off the internal leading
        font.setPixelSize(100);
        QFontMetricsF m(font);
        // The font is measured at 100 px and the height rescaled by ascent plus descent, e.g. cell
        // height 20 px with ascent plus descent 115 gives about 17.4 px.
        if (m.height() > 0) h = h * 100 / (m.ascent() + m.descent());
    }
    // Heights under half a pixel or over 4*(OutW+OutH)+64 draw nothing.
    if (!std::isfinite(h) || h < 0.5 || h > 4 * (OutW + OutH) + 64) return;
    font.setPixelSize(std::max(1, int(std::lround(h))));
    // A positive width stretches the font so its average character width matches, e.g. 8 px wanted
    // over an average of 10 px gives stretch 80, held within 1 to 4000.
    if (S.Font.Width > 0) {
        QFontMetricsF m(font);
        const double avg = m.averageCharWidth();
        const double want = S.Font.Width * sx;
        if (avg > 0 && std::isfinite(want))
            font.setStretch(std::clamp(int(std::lround(want / avg * 100)), 1, 4000));
    }
    QFontMetricsF m(font);

    // Advances in output pixels.
    std::vector<double> adv;
    double total = 0;
    if (!dx.empty()) {
        adv.reserve(std::size_t(text.size()));
        // Given advances are scaled into output pixels; characters beyond the end of dx take the
        // font's own advance, and non-finite advances become 0.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const double a =
                i < qsizetype(dx.size()) ? dx[std::size_t(i)] * sx : m.horizontalAdvance(text[i]);
            adv.push_back(std::isfinite(a) ? a : 0);
            total += adv.back();
        }
    } else
        total = m.horizontalAdvance(text);

    double ox = 0, oy = 0;
    // Alignment value 2 shifts the text left by its whole advance and 6 by half. Vertical value 0
    // puts the reference at the text's top, 8 at the bottom of the descent, and others on the
    // baseline.
    switch (S.TextAlign & 6) {
    case 2:
        ox = -total;
        break;
    case 6:
        ox = -total / 2;
        break;
    default:
        break;
    }
    switch (S.TextAlign & 24) {
    case 0:
        oy = m.ascent();
        break;
    case 8:
        oy = -m.descent();
        break;
    default:
        break;
    }
    const QPointF anchor = f.map(ref);
    if (!std::isfinite(anchor.x()) || !std::isfinite(anchor.y()) || std::abs(anchor.x()) > kCoordLimit ||
        std::abs(anchor.y()) > kCoordLimit)
        return;
    // Escapement turns the baseline counter-clockwise as seen; a mirrored x axis runs the text
    // the other way.
    const double angle = -S.Font.Escapement / 10.0;
    const bool mirrorX = f.m11() < 0 && std::abs(f.m11()) > std::abs(f.m12());
    fPainter->save();
    fPainter->translate(anchor);
    fPainter->rotate(angle);
    // In opaque background mode the text box is filled unless the opaque rectangle already was.
    if (S.BkMode == 2 && !(options & 0x2))
        fPainter->fillRect(QRectF(ox, oy - m.ascent(), total, m.height()), S.BkColor);
    fPainter->setFont(font);
    fPainter->setPen(S.TextColor);
    if (adv.empty())
        fPainter->drawText(QPointF(ox, oy), text);
    else {
        double x = ox;
        // With advances each character is drawn on its own at the running position, so no shaping
        // happens between characters.
        for (qsizetype i = 0; i < text.size(); ++i) {
            fPainter->drawText(QPointF(x, oy), QString(text[i]));
            x += adv[std::size_t(i)];
        }
    }
    fPainter->restore();
    (void)mirrorX;
    if (S.TextAlign & 1) { // TA_UPDATECP: the current position moves past the text
        // The end point is the anchor moved by the total advance along the rotated baseline,
        // mapped back into logical units by the inverse mapping.
        const QTransform inv = f.inverted();
        S.Cur = inv.map(anchor +
                        QPointF(total * std::cos(angle * M_PI / 180), total * std::sin(angle * M_PI / 180)));
    }
}

// ---- Bitmaps ------------------------------------------------------------------------------------

QImage TPlayer::DecodeDib(const std::uint8_t* bmi, std::size_t bmiSize, const std::uint8_t* bits,
                          std::size_t bitsSize, bool keepAlpha, int* heightSign) {
    // The header size is read little-endian; only headers of 40 bytes and more have their signed
    // height at offset 8 read, and its sign is reported to the caller as -1 for negative, else 1.
    if (bmiSize < 16) return {};
    std::uint32_t hdr = std::uint32_t(bmi[0]) | (std::uint32_t(bmi[1]) << 8) | (std::uint32_t(bmi[2]) << 16) |
                        (std::uint32_t(bmi[3]) << 24);
    if (hdr >= 40 && bmiSize >= 12) {
        std::int32_t h;
        std::memcpy(&h, bmi + 8, 4);
        if (heightSign) *heightSign = h < 0 ? -1 : 1;
    }
    // A file of its own around the DIB, so the BMP decoder (with its checks) reads it.
    std::vector<std::uint8_t> file(14 + bmiSize + bitsSize);
    // A 14-byte file header goes first: the signature, the total size at offset 2 and the offset
    // of the pixel bits at offset 10; the other bytes stay zero from the vector.
    const std::uint32_t fileSize = std::uint32_t(file.size()), offBits = std::uint32_t(14 + bmiSize);
    file[0] = 'B', file[1] = 'M';
    std::memcpy(&file[2], &fileSize, 4);
    std::memcpy(&file[10], &offBits, 4);
    std::memcpy(&file[14], bmi, bmiSize);
    if (bitsSize) std::memcpy(&file[14 + bmiSize], bits, bitsSize);
    TBitmap32 b;
    try {
        codecs::BmpReadOptions opt;
        opt.zeroAlphaMeansOpaque = true;
        b = codecs::DecodeBMP(file.data(), file.size(), "dib", opt);
    } catch (const Error&) {
        // Any decoding error gives a null image, which Bitmap then skips.
        return {};
    }
    if (b.Empty()) return {};
    // Without keepAlpha every pixel is made opaque.
    if (!keepAlpha) b.ResetAlpha(255);
    // Copied row by row into a new image, four bytes a pixel.
    QImage img(b.Width(), b.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < b.Height(); ++y)
        std::memcpy(img.scanLine(y), b.ScanLine(y), std::size_t(b.Width()) * 4);
    return img;
}

void TPlayer::Bitmap(const QImage& image, QRectF src, double dx, double dy, double dw, double dh,
                     std::uint32_t rop, int alpha) {
    const QTransform f = Full();
    if (!Finite(f)) return;
    if (Measuring()) {
        // Bounds use the destination rectangle in logical units; work uses its mapped box inside
        // the output.
        Measure(QRectF(dx, dy, dw, dh).normalized());
        if (Finite(f)) AddWork(ClippedArea(f.mapRect(QRectF(dx, dy, dw, dh))));
        return;
    }
    if (image.isNull() || dw == 0 || dh == 0) return;
    // The source is clamped to the image; if nothing is left, nothing is drawn.
    src = src.normalized().intersected(QRectF(0, 0, image.width(), image.height()));
    if (src.width() <= 0 || src.height() <= 0) return;
    QPainterPath dest;
    dest.addRect(QRectF(dx, dy, dw, dh).normalized());
    if (!Reasonable(f.map(dest).controlPointRect())) return;
    ApplyClip();
    fPainter->save();
    // Raster ops with a Qt counterpart set the composition mode, the destination-unchanged op
    // draws nothing, and others draw a plain copy.
    switch (rop) {
    case 0x008800C6:
        fPainter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        break; // SRCAND
    case 0x00EE0086:
        fPainter->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        break; // SRCPAINT
    case 0x00660046:
        fPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break; // SRCINVERT
    case 0x00330008:
        fPainter->setCompositionMode(QPainter::RasterOp_NotSource);
        break; // NOTSRCCOPY
    case 0x00AA0029:
        fPainter->restore();
        return;
    default:
        break;
    }
    // Alpha 0 to 255 becomes painter opacity; a negative value leaves opacity unchanged.
    if (alpha >= 0) fPainter->setOpacity(alpha / 255.0);
    // Maps source pixels onto the destination rectangle and then through Full, e.g. a 10x10 source
    // into a 40x20 destination scales by 4 and 2; the image is drawn at the origin and the
    // transform places it.
    const QTransform t = QTransform(dw / src.width(), 0, 0, dh / src.height(), dx, dy) * f;
    fPainter->setTransform(t);
    fPainter->drawImage(QPointF(0, 0), image, src);
    fPainter->restore();
}

void TPlayer::GradientRect(const TVertex& a, const TVertex& b, bool vertical) {
    const QTransform f = Full();
    if (!Finite(f)) return;
    QPainterPath p;
    p.addRect(QRectF(a.P, b.P).normalized());
    if (Measuring()) {
        Measure(p.controlPointRect());
        AddWork(ClippedArea(f.mapRect(p.controlPointRect())));
        return;
    }
    const QPainterPath dev = f.map(p);
    if (!Reasonable(dev.controlPointRect()) || Skip()) return;
    // The gradient runs from the first vertex along one axis only: to the second vertex's y when
    // vertical, to its x otherwise.
    const QPointF p0 = f.map(a.P),
                  p1 = f.map(vertical ? QPointF(a.P.x(), b.P.y()) : QPointF(b.P.x(), a.P.y()));
    QLinearGradient g(p0, p1);
    g.setColorAt(0, a.C);
    g.setColorAt(1, b.C);
    ApplyClip();
    fPainter->fillPath(dev, QBrush(g));
}

void TPlayer::GradientTriangle(const TVertex& a, const TVertex& b, const TVertex& c) {
    const QTransform f = Full();
    if (!Finite(f)) return;
    QPainterPath p;
    p.moveTo(a.P), p.lineTo(b.P), p.lineTo(c.P), p.closeSubpath();
    if (Measuring()) {
        Measure(p.controlPointRect());
        AddWork(ClippedArea(f.mapRect(p.controlPointRect())));
        return;
    }
    const QPointF A = f.map(a.P), B = f.map(b.P), C = f.map(c.P);
    const QRectF box = f.map(p).controlPointRect();
    if (!Reasonable(box) || Skip()) return;
    ApplyClip();
    // Colours interpolated across the triangle: small sub-triangles, each in its centre's colour.
    const double size = std::max(box.width(), box.height());
    // The number of subdivisions grows by one per 4 px of size and is held between 1 and 64, so at
    // most 4096 small triangles are filled.
    const int n = std::clamp(int(size / 4), 1, 64);
    auto mix = [&](double u, double v) {
        const double w = 1 - u - v;
        auto ch = [&](int (QColor::*get)() const) {
            // Barycentric mix with weights 1-u-v, u and v for a, b and c, each channel rounded and
            // clamped; the vertices' alpha does not enter.
            return std::clamp(int(std::lround((a.C.*get)() * w + (b.C.*get)() * u + (c.C.*get)() * v)), 0,
                              255);
        };
        return QColor(ch(&QColor::red), ch(&QColor::green), ch(&QColor::blue));
    };
    auto at = [&](double u, double v) { return A + (B - A) * u + (C - A) * v; };
    fPainter->save();
    // Anti-aliasing is off so neighbouring small triangles meet without blended seams.
    fPainter->setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < n; ++i)
        for (int j = 0; i + j < n; ++j) {
            const double u = double(i) / n, v = double(j) / n, d = 1.0 / n;
            QPainterPath t;
            t.moveTo(at(u, v)), t.lineTo(at(u + d, v)), t.lineTo(at(u, v + d)), t.closeSubpath();
            fPainter->fillPath(t, mix(u + d / 3, v + d / 3));
            // Each grid cell holds an upward triangle and, except along the diagonal edge, a
            // downward one, so together they tile the whole triangle.
            if (i + j + 1 < n) {
                QPainterPath t2;
                t2.moveTo(at(u + d, v)), t2.lineTo(at(u + d, v + d)), t2.lineTo(at(u, v + d)),
                    t2.closeSubpath();
                fPainter->fillPath(t2, mix(u + 2 * d / 3, v + 2 * d / 3));
            }
        }
    fPainter->restore();
}

} // namespace kv::metafile
