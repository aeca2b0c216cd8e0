// Enhanced metafiles: the header, then records of (type, size) played in order up to EMR_EOF.
#include "metafile/formats.h"
#include "metafile/record.h"

#include "core/error.h"

#include <cmath>

namespace kv::metafile {

namespace {

// Reads a little-endian 32-bit value at off; the caller must already know that off + 4 bytes lie
// inside d. For example, the bytes 01 00 00 00 give 1.
std::uint32_t Le32(TBytes d, std::size_t off) {
    return std::uint32_t(d[off]) | (std::uint32_t(d[off + 1]) << 8) | (std::uint32_t(d[off + 2]) << 16) |
           (std::uint32_t(d[off + 3]) << 24);
}

// Reads count points of two signed 32-bit coordinates, 8 bytes each, starting at off. NeedArray
// runs before reserve, so a count taken from the file is checked against the record before any
// memory is taken.
std::vector<QPointF> Points32(const TRecord& r, std::size_t off, std::size_t count) {
    r.NeedArray(off, count, 8);
    std::vector<QPointF> v;
    v.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        v.emplace_back(r.I32(off + 8 * i), r.I32(off + 8 * i + 4));
    return v;
}

// Same as Points32, but for 16-bit coordinates, 4 bytes a point; the records of types 85 to 92 use
// it.
std::vector<QPointF> Points16(const TRecord& r, std::size_t off, std::size_t count) {
    r.NeedArray(off, count, 4);
    std::vector<QPointF> v;
    v.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        v.emplace_back(r.I16(off + 4 * i), r.I16(off + 4 * i + 2));
    return v;
}

// The six 32-bit floats from off to off + 20 are taken in the order m11, m12, m21, m22, dx, dy.
QTransform XForm(const TRecord& r, std::size_t off) {
    return QTransform(r.F32(off), r.F32(off + 4), r.F32(off + 8), r.F32(off + 12), r.F32(off + 16),
                      r.F32(off + 20));
}

// Fails if any of the six numbers is NaN, infinite or larger than 1e9 in size. Callers then keep
// the old world transform or fall back to identity, so such numbers never reach the drawing.
bool SaneXForm(const QTransform& t) {
    const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (double d : v)
        if (!std::isfinite(d) || std::abs(d) > 1e9) return false;
    return true;
}

// A region's rectangles (RGNDATA) as a path.
QPainterPath Region(const TRecord& r, std::size_t off, std::size_t cb, const TLimits& limits) {
    QPainterPath p;
    // The region header is 32 bytes; a smaller cb gives an empty path, so nothing is filled or
    // clipped by it.
    if (cb < 32) return p;
    r.Need(off, cb);
    // The rectangle count sits at off + 8 in the header and is held to the player's limit before
    // any rectangle is read.
    const std::uint32_t count = r.U32(off + 8);
    if (count > std::uint32_t(limits.MaxRegionRects)) throw Error("the region has too many rectangles");
    r.NeedArray(off + 32, count, 16);
    // Besides fitting the record, the rectangles must fit the region's own size. For example, cb
    // 48 holds exactly one rectangle (32 + 16).
    if (std::size_t(count) * 16 > cb - 32) throw TRecord::TooShort();
    // Winding fill makes overlapping rectangles add up to their union; with even-odd filling the
    // overlaps would stay empty.
    p.setFillRule(Qt::WindingFill);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t o = off + 32 + 16 * std::size_t(i);
        const double l = r.I32(o), t = r.I32(o + 4), rr = r.I32(o + 8), b = r.I32(o + 12);
        // Rectangles that are empty or inverted (right ≤ left or bottom ≤ top) are skipped.
        if (rr > l && b > t) p.addRect(QRectF(QPointF(l, t), QPointF(rr, b)));
    }
    return p;
}

// Gives an empty QImage when there is no header or when either block lies outside the record;
// every caller treats a null image as nothing to draw.
QImage Dib(const TRecord& r, std::size_t offBmi, std::size_t cbBmi, std::size_t offBits, std::size_t cbBits,
           bool keepAlpha = false, int* sign = nullptr) {
    if (cbBmi == 0 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return {};
    return TPlayer::DecodeDib(r.Data() + offBmi, cbBmi, r.Data() + offBits, cbBits, keepAlpha, sign);
}

// Bits 0xF of the style give the pen style (5 is the null pen). The cap and join keep their masked
// values without shifting. The pen is cosmetic only when bit 0x10000 is clear and the width is at
// most 1; style 0x10000 with width 3, for example, is not cosmetic.
TPen PenFromStyle(std::uint32_t style, double width, std::uint32_t color) {
    TPen p;
    p.Style = int(style & 0xF);
    p.Null = p.Style == 5;
    p.Cap = int(style & 0xF00);
    p.Join = int(style & 0xF000);
    p.Cosmetic = (style & 0x10000) == 0 && width <= 1;
    p.Width = width;
    p.Color = ColorRef(color);
    return p;
}

// Style 1 is the null brush; the hatch is stored whatever the style.
TBrush BrushFrom(std::uint32_t style, std::uint32_t color, std::uint32_t hatch) {
    TBrush b;
    b.Style = int(style);
    b.Null = style == 1;
    b.Color = ColorRef(color);
    b.Hatch = int(hatch);
    return b;
}

// Reads an EMRTEXT at emrtext: the reference point, the character count n, the string offset and
// the options. When option 0x100 is clear, a 16-byte rectangle follows, which moves the field
// holding the advances' offset from +20 to +36. String and advance offsets count from the start of
// the record.
void TextRecord(const TRecord& r, std::size_t emrtext, bool wide, TPlayer& pl) {
    const QPointF ref(r.I32(emrtext), r.I32(emrtext + 4));
    const std::uint32_t n = r.U32(emrtext + 8), offString = r.U32(emrtext + 12),
                        options = r.U32(emrtext + 16);
    std::optional<QRectF> rect;
    std::size_t offDxPos = emrtext + 20;
    if (!(options & 0x100)) { // ETO_NO_RECT
        rect = QRectF(QPointF(r.I32(emrtext + 20), r.I32(emrtext + 24)),
                      QPointF(r.I32(emrtext + 28), r.I32(emrtext + 32)));
        offDxPos = emrtext + 36;
    }
    QString text;
    if (n > 0) {
        // Checks that all n units of the string fit before any is read; wide units take 2 bytes,
        // narrow units 1.
        r.NeedArray(offString, n, wide ? 2 : 1);
        if (wide) {
            std::vector<char16_t> w(n);
            for (std::uint32_t i = 0; i < n; ++i)
                w[i] = char16_t(r.U16(offString + 2 * i));
            text = QString::fromUtf16(w.data(), qsizetype(n));
        } else
            text = DecodeAnsi(r.Data() + offString, n, pl.S.Font.Charset);
    }
    std::vector<double> dx;
    // The advances are optional. A record that ends early, an offset of 0 or an array that does
    // not fit leaves dx empty, and the font's own advances are used.
    if (n > 0 && r.Has(offDxPos, 4)) {
        const std::uint32_t offDx = r.U32(offDxPos);
        const std::size_t step = (options & 0x2000) ? 8 : 4; // ETO_PDY: pairs
        // With pairs, only the first of each pair is kept. For example, n = 3 with 0x2000 set
        // spans 24 bytes and reads the values at offDx, offDx + 8 and offDx + 16.
        if (offDx != 0 && r.HasArray(offDx, n, step)) {
            dx.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i)
                dx.push_back(r.I32(offDx + step * i));
            // The advances are per UTF-16 unit for wide text, per byte for narrow text; when
            // decoding changed the count, fall back to the font's own advances.
            if (qsizetype(dx.size()) != text.size()) dx.clear();
        }
    }
    pl.Text(ref, text, dx, options, rect, false);
}

// Plays one record on the player by type. PlayEmf turns the TRecord::Short exceptions raised here
// into an Error that names the record's index and type. Types not listed here fall through to the
// default and draw nothing.
void PlayRecord(std::uint32_t type, const TRecord& r, TPlayer& pl) {
    // The point count is at 24 and the points start at 28; bytes 8 to 23 are not read. The size_t
    // parameter is unused, and every call passes 0.
    auto poly32 = [&](std::size_t) { return Points32(r, 28, r.U32(24)); };
    auto poly16 = [&](std::size_t) { return Points16(r, 28, r.U32(24)); };
    // The polygon count is at 24, the total point count at 28, one count per polygon from 32, then
    // all the points. Each polygon takes its count from the flat list in turn. For example, counts
    // 3 and 2 with a total of 5 give points 0–2 and 3–4; counts 3 and 3 with a total of 5 throw at
    // the second polygon. Points beyond the sum of the counts are left unused.
    auto polyPoly = [&](bool wide16) {
        const std::uint32_t nPolys = r.U32(24), total = r.U32(28);
        r.NeedArray(32, nPolys, 4);
        const std::size_t ptsOff = 32 + 4 * std::size_t(nPolys);
        const std::vector<QPointF> pts = wide16 ? Points16(r, ptsOff, total) : Points32(r, ptsOff, total);
        std::vector<std::vector<QPointF>> polys;
        std::size_t at = 0;
        for (std::uint32_t i = 0; i < nPolys; ++i) {
            const std::uint32_t c = r.U32(32 + 4 * std::size_t(i));
            // at never exceeds pts.size(), so pts.size() - at does not wrap, and the test never
            // has to form at + c.
            if (c > pts.size() - at) throw TRecord::TooShort();
            polys.emplace_back(pts.begin() + std::ptrdiff_t(at), pts.begin() + std::ptrdiff_t(at + c));
            at += c;
        }
        return polys;
    };
    // n points, then n type bytes right after them. Bits 0x6 of each type byte choose move, Bezier
    // or line, and bit 1 closes the figure after that step.
    auto polyDraw = [&](bool wide16) {
        const std::uint32_t n = r.U32(24);
        const std::vector<QPointF> pts = wide16 ? Points16(r, 28, n) : Points32(r, 28, n);
        const std::size_t typesOff = 28 + std::size_t(n) * (wide16 ? 4 : 8);
        r.NeedArray(typesOff, n, 1);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t t = r.U8(typesOff + i);
            switch (t & 0x6) {
            case 0x6: // PT_MOVETO
                pl.MoveTo(pts[i]);
                break;
            case 0x4: // PT_BEZIERTO: three points
                // A Bezier takes this point and the next two. The i += 2 here plus the loop's ++i
                // steps past all three. With fewer than three points left, the point is skipped.
                // The close bit is read from the first point's type.
                if (i + 2 < n) {
                    pl.PolyBezier({pts[i], pts[i + 1], pts[i + 2]}, true);
                    i += 2;
                }
                break;
            default:
                pl.LineTo(pts[i]);
                break;
            }
            if (t & 1) pl.CloseFigure();
        }
    };
    TDcState& s = pl.S;
    switch (type) {
    case 2:
        pl.PolyBezier(poly32(0), false);
        break;
    case 3:
        pl.Polyline(poly32(0), true, true);
        break;
    case 4:
        pl.Polyline(poly32(0), false, false);
        break;
    case 5:
        pl.PolyBezier(poly32(0), true);
        break;
    case 6:
        pl.PolylineTo(poly32(0));
        break;
    case 7:
        pl.PolyPolygon(polyPoly(false), false, false);
        break;
    case 8:
        pl.PolyPolygon(polyPoly(false), true, true);
        break;
    case 85:
        pl.PolyBezier(poly16(0), false);
        break;
    case 86:
        pl.Polyline(poly16(0), true, true);
        break;
    case 87:
        pl.Polyline(poly16(0), false, false);
        break;
    case 88:
        pl.PolyBezier(poly16(0), true);
        break;
    case 89:
        pl.PolylineTo(poly16(0));
        break;
    case 90:
        pl.PolyPolygon(polyPoly(true), false, false);
        break;
    case 91:
        pl.PolyPolygon(polyPoly(true), true, true);
        break;
    case 56:
        polyDraw(false);
        break;
    case 92:
        polyDraw(true);
        break;
    case 9:
        // Cases 9 to 12 store the window and viewport extents and origins, in the order x at 8 and
        // y at 12, into the DC state the player maps through.
        s.WinExtX = r.I32(8), s.WinExtY = r.I32(12);
        break;
    case 10:
        s.WinOrgX = r.I32(8), s.WinOrgY = r.I32(12);
        break;
    case 11:
        s.VpExtX = r.I32(8), s.VpExtY = r.I32(12);
        break;
    case 12:
        s.VpOrgX = r.I32(8), s.VpOrgY = r.I32(12);
        break;
    case 13:
        break; // brush origin
    case 15:
        pl.SetPixel(QPointF(r.I32(8), r.I32(12)), ColorRef(r.U32(16)));
        break;
    case 17:
        s.MapMode = int(r.U32(8));
        break;
    case 18:
        s.BkMode = int(r.U32(8));
        break;
    case 19:
        s.PolyFill = int(r.U32(8));
        break;
    case 20:
        s.Rop2 = int(r.U32(8));
        break;
    case 22:
        s.TextAlign = int(r.U32(8));
        break;
    case 24:
        s.TextColor = ColorRef(r.U32(8));
        break;
    case 25:
        s.BkColor = ColorRef(r.U32(8));
        break;
    case 26:
        pl.OffsetClip(r.I32(8), r.I32(12));
        break;
    case 27:
        pl.MoveTo(QPointF(r.I32(8), r.I32(12)));
        break;
    case 29:
        pl.ExcludeClipRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
        break;
    case 30:
        pl.IntersectClipRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
        break;
    case 31:
    case 32: {
        // A zero denominator ignores the record. Otherwise type 31 scales the viewport extent and
        // type 32 the window extent; for example, extent 1000 with xn 1 and xd 2 becomes 500.
        const double xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
        if (xd == 0 || yd == 0) break;
        if (type == 31)
            s.VpExtX = s.VpExtX * xn / xd, s.VpExtY = s.VpExtY * yn / yd;
        else
            s.WinExtX = s.WinExtX * xn / xd, s.WinExtY = s.WinExtY * yn / yd;
        break;
    }
    case 33:
        pl.SaveDC();
        break;
    case 34:
        // The saved-state index is passed on signed, as stored in the file.
        pl.RestoreDC(r.I32(8));
        break;
    case 35: {
        const QTransform t = XForm(r, 8);
        // A transform that fails SaneXForm is ignored, and the world transform stays as it was.
        if (SaneXForm(t)) s.World = t;
        break;
    }
    case 36: {
        const QTransform t = XForm(r, 8);
        const std::uint32_t mode = r.U32(32);
        // Mode 1 resets to identity even when the given transform is bad. Mode 2 multiplies on the
        // left, mode 3 on the right, and mode 4 replaces. Any other mode leaves the world
        // unchanged.
        if (mode == 1)
            s.World = QTransform();
        else if (!SaneXForm(t))
            break;
        else if (mode == 2)
            s.World = t * s.World; // left multiply
        else if (mode == 3)
            s.World = s.World * t;
        else if (mode == 4)
            s.World = t;
        // A product of two sane transforms can still go past the bounds; in that case the world
        // falls back to identity.
        if (!SaneXForm(s.World)) s.World = QTransform();
        break;
    }
    case 37:
        pl.SelectObject(r.U32(8));
        break;
    case 38: {
        TObject o;
        o.Kind = TObject::Kind::Pen;
        // Style at 12, width at 16 (only its x part), colour at 24. The line after this overrides
        // the cosmetic flag: here it depends on the width alone, whatever the style bit says.
        o.Pen = PenFromStyle(r.U32(12), r.I32(16), r.U32(24));
        o.Pen.Cosmetic = r.I32(16) <= 1;
        pl.PutObject(r.U32(8), std::move(o));
        break;
    }
    case 39: {
        TObject o;
        o.Kind = TObject::Kind::Brush;
        o.Brush = BrushFrom(r.U32(12), r.U32(16), r.U32(20));
        pl.PutObject(r.U32(8), std::move(o));
        break;
    }
    case 40:
        pl.DeleteObject(r.U32(8));
        break;
    case 41:
        pl.AngleArc(QPointF(r.I32(8), r.I32(12)), r.U32(16), r.F32(20), r.F32(24));
        break;
    case 42:
        pl.Ellipse(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
        break;
    case 43:
        pl.Rectangle(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
        break;
    case 44:
        pl.RoundRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20), r.I32(24), r.I32(28));
        break;
    case 45:
    case 46:
    case 47:
    case 55: {
        // Types 45, 46, 47 and 55 share one layout: the bounding box at 8 to 20, then the start
        // point at 24 and the end point at 32.
        const TPlayer::ArcKind k = type == 45   ? TPlayer::ArcKind::Arc
                                   : type == 46 ? TPlayer::ArcKind::Chord
                                   : type == 47 ? TPlayer::ArcKind::Pie
                                                : TPlayer::ArcKind::ArcTo;
        pl.ArcShape(k, r.I32(8), r.I32(12), r.I32(16), r.I32(20), QPointF(r.I32(24), r.I32(28)),
                    QPointF(r.I32(32), r.I32(36)));
        break;
    }
    case 54:
        pl.LineTo(QPointF(r.I32(8), r.I32(12)));
        break;
    case 57:
        s.ArcDir = int(r.U32(8));
        break;
    case 58:
        // A miter limit of 0 becomes 1, and 500 becomes 100.
        s.MiterLimit = std::clamp(double(r.U32(8)), 1.0, 100.0);
        break;
    case 59:
        pl.BeginPath();
        break;
    case 60:
        pl.EndPath();
        break;
    case 61:
        pl.CloseFigure();
        break;
    case 62:
        pl.FillPath();
        break;
    case 63:
        pl.StrokeAndFillPath();
        break;
    case 64:
        pl.StrokePath();
        break;
    case 65:
        break; // flattening changes nothing visible
    case 66:
        pl.WidenPath();
        break;
    case 67:
        pl.SelectClipPath(int(r.U32(8)));
        break;
    case 68:
        pl.AbortPath();
        break;
    case 70:
        break; // comments, EMF+ records among them: the EMF records beside them draw
    case 71: { // FILLRGN
        // The region is at 32, with its size at 24 and the brush index at 28. An unknown index, or
        // an object that is not a brush, falls back to the current brush.
        const QPainterPath rg = Region(r, 32, r.U32(24), pl.Limits);
        auto it = pl.Objects.find(r.U32(28));
        TBrush b = pl.S.Brush;
        if (it != pl.Objects.end() && it->second.Kind == TObject::Kind::Brush) b = it->second.Brush;
        pl.FillRegion(rg, b);
        break;
    }
    case 72: { // FRAMERGN
        // Same as FILLRGN, but the region starts at 40 because the frame's width and height sit at
        // 32 and 36.
        const QPainterPath rg = Region(r, 40, r.U32(24), pl.Limits);
        auto it = pl.Objects.find(r.U32(28));
        TBrush b = pl.S.Brush;
        if (it != pl.Objects.end() && it->second.Kind == TObject::Kind::Brush) b = it->second.Brush;
        pl.FrameRegion(rg, b, r.I32(32), r.I32(36));
        break;
    }
    case 74:
        pl.FillRegion(Region(r, 28, r.U32(24), pl.Limits), pl.S.Brush);
        break; // PAINTRGN
    case 75: { // EXTSELECTCLIPRGN
        // A cb below 32 carries no region: mode 5 then resets the clip, and every other mode
        // changes nothing.
        const std::uint32_t cb = r.U32(8), mode = r.U32(12);
        if (cb < 32) {
            if (mode == 5) pl.ResetClip();
            break;
        }
        // Region rectangles are in device units.
        pl.CombineClip(pl.DevToOut.map(Region(r, 16, cb, pl.Limits)), int(mode));
        break;
    }
    case 76:    // BITBLT
    case 77:    // STRETCHBLT
    case 78:    // MASKBLT
    case 114:   // ALPHABLEND
    case 116: { // TRANSPARENTBLT
        // All five blit types share this layout: destination rectangle 24 to 36, raster operation
        // 40, source origin 44 and 48, DIB offsets and sizes 84 to 96.
        const double dx = r.I32(24), dy = r.I32(28), dw = r.I32(32), dh = r.I32(36);
        const std::uint32_t rop = r.U32(40);
        const std::uint32_t offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
        const double sx = r.I32(44), sy = r.I32(48);
        if (cbBmi == 0) { // no source: a pattern fill
            if (type == 76 || type == 77) pl.PatBlt(dx, dy, dw, dh, rop);
            break;
        }
        // BITBLT and MASKBLT copy a source as large as the destination. The stretching types read
        // the source size at 100 and 104.
        double sw = dw, sh = dh;
        if (type == 77 || type == 114 || type == 116) sw = r.I32(100), sh = r.I32(104);
        // Per-pixel alpha is kept only for ALPHABLEND when bit 24 of the operation field is set.
        const bool alpha = type == 114 && ((rop >> 24) & 1);
        // The checking pass needs no pixels.
        QImage img = pl.Measuring() ? QImage(1, 1, QImage::Format_ARGB32)
                                    : Dib(r, offBmi, cbBmi, offBits, cbBits, alpha);
        if (img.isNull()) break;
        int constAlpha = -1;
        std::uint32_t op = rop;
        if (type == 114) {
            // The constant alpha is bits 16 to 23. For example, 0x01FF0000 keeps per-pixel alpha
            // and gives a constant of 255. After that, the operation is the plain copy that
            // SETDIBITSTODEVICE uses.
            constAlpha = int((rop >> 16) & 255);
            op = 0x00CC0020;
        } else if (type == 116) {
            // Pixels whose RGB equals the key colour become 0, which means fully transparent;
            // their alpha byte is not compared.
            const QRgb key = ColorRef(rop).rgb();
            for (int y = 0; y < img.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
            }
            op = 0x00CC0020;
        } else if (type == 78) {
            // The monochrome mask: where it is 0 the destination stays (the usual background
            // operation), where it is 1 the source is copied.
            const QImage mask =
                pl.Measuring() ? QImage() : Dib(r, r.U32(112), r.U32(116), r.U32(120), r.U32(124));
            // The mask has its own origin at 100 and 104. For example, with sx 10 and mx 0, image
            // column 10 reads mask column 0. Pixels that fall outside the mask count as off.
            const int mx = r.I32(100), my = r.I32(104);
            if (!mask.isNull())
                for (int y = 0; y < img.height(); ++y) {
                    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                    const int yy = y - int(sy) + my;
                    for (int x = 0; x < img.width(); ++x) {
                        const int xx = x - int(sx) + mx;
                        const bool on = xx >= 0 && yy >= 0 && xx < mask.width() && yy < mask.height() &&
                                        (mask.pixel(xx, yy) & 0xFFFFFF) != 0;
                        if (!on) line[x] = 0;
                    }
                }
            op = 0x00CC0020;
        }
        pl.Bitmap(img, QRectF(sx, sy, sw, sh), dx, dy, dw, dh, op, constAlpha);
        break;
    }
    case 80:   // SETDIBITSTODEVICE
    case 81: { // STRETCHDIBITS
        // Destination origin at 24, source rectangle 32 to 44, DIB offsets and sizes 48 to 60.
        const double dx = r.I32(24), dy = r.I32(28), sx = r.I32(32), sy = r.I32(36), sw = r.I32(40),
                     sh = r.I32(44);
        const std::uint32_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
        double dw = sw, dh = sh;
        std::uint32_t rop = 0x00CC0020;
        // Only STRETCHDIBITS carries an operation and a destination size; SETDIBITSTODEVICE draws
        // at the source size with the plain copy.
        if (type == 81) rop = r.U32(68), dw = r.I32(72), dh = r.I32(76);
        int sign = 1;
        QImage img = pl.Measuring() ? QImage(1, 1, QImage::Format_ARGB32)
                                    : Dib(r, offBmi, cbBmi, offBits, cbBits, false, &sign);
        if (img.isNull()) break;
        // Source rows count from the bottom of a bottom-up DIB.
        const double top = sign > 0 ? img.height() - sy - sh : sy;
        if (type == 80)
            pl.Bitmap(img, QRectF(sx, top, sw, sh), dx, dy, sw, sh, rop);
        else
            pl.Bitmap(img, QRectF(sx, top, sw, sh), dx, dy, dw, dh, rop);
        break;
    }
    case 82: { // EXTCREATEFONTINDIRECTW
        TObject o;
        o.Kind = TObject::Kind::Font;
        // The LOGFONTW fields start at 12: height, width and escapement, then weight at 28 and the
        // flag bytes from 32.
        o.Font.Height = r.I32(12);
        o.Font.Width = r.I32(16);
        o.Font.Escapement = r.I32(20);
        o.Font.Weight = r.I32(28);
        o.Font.Italic = r.U8(32) != 0;
        o.Font.Underline = r.U8(33) != 0;
        o.Font.StrikeOut = r.U8(34) != 0;
        o.Font.Charset = r.U8(35);
        o.Font.PitchAndFamily = r.U8(39);
        std::vector<char16_t> face;
        // The face name is at most 32 UTF-16 units from 40, and stops at the first zero or at the
        // end of the record.
        for (std::size_t i = 0; i < 32 && r.Has(40 + 2 * i, 2); ++i) {
            const char16_t c = char16_t(r.U16(40 + 2 * i));
            if (c == 0) break;
            face.push_back(c);
        }
        o.Font.Face = QString::fromUtf16(face.data(), qsizetype(face.size()));
        pl.PutObject(r.U32(8), std::move(o));
        break;
    }
    case 83:
        // Types 83 and 84 keep their EMRTEXT at 36; 83 is narrow text and 84 is wide.
        TextRecord(r, 36, false, pl);
        break;
    case 84:
        TextRecord(r, 36, true, pl);
        break;
    case 96:
    case 97: { // POLYTEXTOUT: several EMRTEXT in a row
        // The count is at 36, and each EMRTEXT is 40 bytes from 40. NeedArray checks the whole
        // block before the first one is played.
        const std::uint32_t n = r.U32(36);
        r.NeedArray(40, n, 40);
        for (std::uint32_t i = 0; i < n; ++i)
            TextRecord(r, 40 + 40 * std::size_t(i), type == 97, pl);
        break;
    }
    case 108: { // SMALLTEXTOUT
        // SMALLTEXTOUT carries its own fields: reference at 8, count at 16, options at 20. The
        // text starts at 36, or at 52 after a rectangle, and there are no advances.
        const QPointF ref(r.I32(8), r.I32(12));
        const std::uint32_t n = r.U32(16), options = r.U32(20);
        std::size_t off = 36;
        std::optional<QRectF> rect;
        if (!(options & 0x100)) {
            rect = QRectF(QPointF(r.I32(36), r.I32(40)), QPointF(r.I32(44), r.I32(48)));
            off = 52;
        }
        QString text;
        if (options & 0x200) { // ETO_SMALL_CHARS: one byte each
            r.NeedArray(off, n, 1);
            text = DecodeAnsi(r.Data() + off, n, pl.S.Font.Charset);
        } else {
            r.NeedArray(off, n, 2);
            std::vector<char16_t> w(n);
            for (std::uint32_t i = 0; i < n; ++i)
                w[i] = char16_t(r.U16(off + 2 * i));
            text = QString::fromUtf16(w.data(), qsizetype(n));
        }
        pl.Text(ref, text, {}, options, rect, false);
        break;
    }
    case 93:   // CREATEMONOBRUSH
    case 94: { // CREATEDIBPATTERNBRUSHPT
        TObject o;
        o.Kind = TObject::Kind::Brush;
        o.Brush.Style = 5;
        // The pattern DIB is at 16 to 28. If it cannot be decoded, the brush turns into a solid
        // grey brush (style 0).
        o.Brush.Pattern = Dib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28));
        if (o.Brush.Pattern.isNull()) o.Brush.Style = 0, o.Brush.Color = Qt::gray;
        pl.PutObject(r.U32(8), std::move(o));
        break;
    }
    case 95: { // EXTCREATEPEN
        TObject o;
        o.Kind = TObject::Kind::Pen;
        // Style at 28, width at 32, brush style at 36, colour at 40. The cosmetic flag comes from
        // the style bit alone, whatever the width.
        const std::uint32_t style = r.U32(28), width = r.U32(32), brushStyle = r.U32(36);
        o.Pen = PenFromStyle(style, double(width), r.U32(40));
        o.Pen.Cosmetic = (style & 0x10000) == 0;
        if (brushStyle == 1) o.Pen.Null = true; // BS_NULL
        // For style 7, the user dash lengths are read from 52, at most 64 of them. If that array
        // does not fit, the pen keeps no dashes.
        if ((style & 0xF) == 7) {
            const std::uint32_t n = std::min<std::uint32_t>(r.U32(48), 64);
            if (r.HasArray(52, n, 4))
                for (std::uint32_t i = 0; i < n; ++i)
                    o.Pen.Dashes.push_back(r.U32(52 + 4 * std::size_t(i)));
        }
        pl.PutObject(r.U32(8), std::move(o));
        break;
    }
    case 118: { // GRADIENTFILL
        // Each of the nv vertices is 16 bytes from 36. Its 16-bit channels keep their top byte, so
        // 0xFF00 becomes 255.
        const std::uint32_t nv = r.U32(24), ng = r.U32(28), mode = r.U32(32);
        r.NeedArray(36, nv, 16);
        std::vector<TPlayer::TVertex> v;
        v.reserve(nv);
        for (std::uint32_t i = 0; i < nv; ++i) {
            const std::size_t o = 36 + 16 * std::size_t(i);
            v.push_back({QPointF(r.I32(o), r.I32(o + 4)),
                         QColor(r.U16(o + 8) >> 8, r.U16(o + 10) >> 8, r.U16(o + 12) >> 8)});
        }
        const std::size_t go = 36 + 16 * std::size_t(nv);
        // Mode 2 reads triangles of three indices, and modes 0 and 1 read rectangles of two, with
        // mode 1 passed as true. A shape with an index of nv or above is skipped. Other modes read
        // the vertices and draw nothing.
        if (mode == 2) {
            r.NeedArray(go, ng, 12);
            for (std::uint32_t i = 0; i < ng; ++i) {
                const std::uint32_t a = r.U32(go + 12 * i), b = r.U32(go + 12 * i + 4),
                                    c = r.U32(go + 12 * i + 8);
                if (a < nv && b < nv && c < nv) pl.GradientTriangle(v[a], v[b], v[c]);
            }
        } else if (mode == 0 || mode == 1) {
            r.NeedArray(go, ng, 8);
            for (std::uint32_t i = 0; i < ng; ++i) {
                const std::uint32_t a = r.U32(go + 8 * i), b = r.U32(go + 8 * i + 4);
                if (a < nv && b < nv) pl.GradientRect(v[a], v[b], mode == 1);
            }
        }
        break;
    }
    default:
        break; // palettes, colour management, OpenGL and the rest draw nothing here
    }
}

} // namespace

// Needs at least 44 bytes, a first record of type 1, and the fixed signature at offset 40.
bool LooksLikeEmf(TBytes d) {
    return d.size() >= 44 && Le32(d, 0) == 1 && Le32(d, 40) == 0x464D4520;
}

// The header's size at 4 must be at least 88 and within the data, and reads are limited to that
// size.
TEmfHeader ReadEmfHeader(TBytes d, const std::string& name) {
    if (!LooksLikeEmf(d)) throw Error(name + ": not an enhanced metafile");
    const std::uint32_t size = Le32(d, 4);
    if (size < 88 || size > d.size()) throw Error(name + ": damaged metafile header");
    TRecord r(d.data(), size);
    TEmfHeader h;
    const double bl = r.I32(8), bt = r.I32(12), br = r.I32(16), bb = r.I32(20);
    const double fl = r.I32(24), ft = r.I32(28), fr = r.I32(32), fb = r.I32(36);
    const double devW = r.I32(72), devH = r.I32(76), mmW = r.I32(80), mmH = r.I32(84);
    // Pixels per millimetre come from the reference device's size in pixels and in millimetres. If
    // any of the four is not positive, the TEmfHeader defaults stay.
    if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) h.PxPerMmX = devW / mmW, h.PxPerMmY = devH / mmH;
    // The frame is in hundredths of a millimetre. For example, a frame from 0 to 2540 is 1 inch,
    // so Width is 96.
    if (fr > fl && fb > ft) {
        h.FrameDevice = QRectF(QPointF(fl * h.PxPerMmX / 100, ft * h.PxPerMmY / 100),
                               QPointF(fr * h.PxPerMmX / 100, fb * h.PxPerMmY / 100));
        h.Width = int(std::lround((fr - fl) * 96 / 2540));
        h.Height = int(std::lround((fb - ft) * 96 / 2540));
    } else if (br >= bl && bb >= bt) { // no frame: the bounds, in device pixels
        h.FrameDevice = QRectF(QPointF(bl, bt), QPointF(br + 1, bb + 1));
        h.Width = int(std::lround((br - bl + 1) / h.PxPerMmX * 96 / 25.4));
        h.Height = int(std::lround((bb - bt + 1) / h.PxPerMmY * 96 / 25.4));
    }
    // Frame and bounds that are both unusable, or sizes that round to zero, refuse the file.
    if (h.Width <= 0 || h.Height <= 0 || h.FrameDevice.width() <= 0 || h.FrameDevice.height() <= 0)
        throw Error(name + ": the metafile has no size");
    return h;
}

// Walks the records from offset 0. A file without EMR_EOF ends when fewer than 8 bytes remain.
void PlayEmf(TBytes d, const std::string& name, TPlayer& pl) {
    std::size_t off = 0, index = 0;
    while (off + 8 <= d.size()) {
        const std::uint32_t type = Le32(d, off), size = Le32(d, off + 4);
        // Each size must be at least 8, a multiple of 4, and fit what is left. Comparing with
        // d.size() - off does not wrap, since the loop keeps off + 8 ≤ d.size().
        if (size < 8 || size % 4 != 0 || size > d.size() - off)
            throw Error(name + ": damaged metafile (record " + std::to_string(index) + " has a wrong size)");
        // The count includes the header and stops runaway files at the player's record limit.
        if (++index > pl.Limits.MaxRecords) throw Error(name + ": the metafile has too many records");
        // Anything after EMR_EOF is never read.
        if (type == 14) return; // EMR_EOF
        // The first record is the header, which ReadEmfHeader reads; it is not played.
        if (index > 1) {
            if (type == 1) throw Error(name + ": damaged metafile (a second header)");
            try {
                // The TRecord spans only this record, so a read past its size is caught for this
                // record alone.
                PlayRecord(type, TRecord(d.data() + off, size), pl);
            } catch (const TRecord::Short&) {
                throw Error(name + ": damaged metafile (record " + std::to_string(index) + " of type " +
                            std::to_string(type) + " is too short)");
            } catch (const Error& e) {
                // Errors from inside a record are given the file name as a prefix.
                throw Error(name + ": " + e.what());
            }
        }
        off += size;
    }
}

} // namespace kv::metafile
