// Windows metafiles: an optional placeable header, the standard header, then records of (size in
// 16-bit words, function) whose parameters come in reverse order. The picture maps the window
// (the placeable box until the file sets its own) onto the output.
#include "metafile/formats.h"
#include "metafile/record.h"

#include "core/error.h"

#include <iconv.h>

#include <cmath>

namespace kv::metafile {

namespace {

// When the first four bytes, read little-endian, equal this value, the file opens with the 22-byte
// placeable header. LooksLikeWmf and ReadWmfHeader both test for it.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// Little-endian: bytes 0x34, 0x12 give 0x1234. There is no bounds check, so the caller must know
// that off + 1 is inside d.
std::uint16_t Le16(TBytes d, std::size_t off) {
    return std::uint16_t(d[off] | (d[off + 1] << 8));
}
// Two little-endian halves, the low word first. The caller must know that off + 3 is inside d.
std::uint32_t Le32(TBytes d, std::size_t off) {
    return std::uint32_t(Le16(d, off)) | (std::uint32_t(Le16(d, off + 2)) << 16);
}

// Parameters start after the 6 bytes of size and function.
struct TParams {
    // Held by reference, so a TParams must not outlive the record it reads.
    const TRecord& r;
    // Parameter k is the word at byte 6 + 2k, so k = 3 reads bytes 12 and 13. Because parameters
    // are stored in reverse order, index 0 is the last argument of the call.
    std::int16_t I(std::size_t k) const { return r.I16(6 + 2 * k); }
    std::uint16_t U(std::size_t k) const { return r.U16(6 + 2 * k); }
    std::uint32_t U32(std::size_t k) const { return r.U32(6 + 2 * k); }
};

// Reads n (x, y) pairs of signed 16-bit values starting at byte off. NeedArray checks the n
// entries of 4 bytes before any is read, and the points stay in logical units for the player to
// map.
std::vector<QPointF> Points(const TRecord& r, std::size_t off, std::size_t n) {
    r.NeedArray(off, n, 4);
    std::vector<QPointF> v;
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        v.emplace_back(r.I16(off + 4 * i), r.I16(off + 4 * i + 2));
    return v;
}

// Objects take the lowest free slot of the table.
void Put(TPlayer& pl, TObject o) {
    // A reused slot is taken out of FreeSlots before PutObject fills it, so no two objects share
    // an index.
    std::uint32_t slot;
    if (!pl.FreeSlots.empty()) {
        slot = *pl.FreeSlots.begin();
        pl.FreeSlots.erase(pl.FreeSlots.begin());
    } else {
        // Once MaxObjects slots have been handed out and none is free, the object is dropped and
        // NextSlot does not move.
        if (pl.NextSlot >= pl.Limits.MaxObjects) return;
        slot = pl.NextSlot++;
    }
    pl.PutObject(slot, std::move(o));
}

// The DIB at `off` to the end of the record: BITMAPINFO with its colours, then the bits.
QImage DibAt(const TRecord& r, std::size_t off, int* sign = nullptr) {
    // Forty bytes must be present before the header size is even read, so a record shorter than
    // that yields a null image, even for a 12-byte core header.
    if (!r.Has(off, 40)) return {};
    const std::uint32_t hdr = r.U32(off);
    // A header size below 12, or one that runs past the record, also yields a null image.
    if (hdr < 12 || !r.Has(off, hdr)) return {};
    std::size_t colours = 0;
    std::size_t masks = 0;
    if (hdr >= 40) {
        const std::uint16_t bits = r.U16(off + 14);
        const std::uint32_t compression = r.U32(off + 16), used = r.U32(off + 32);
        // A palette is counted only for 8 bits or fewer: 4 bits with a used count of 0 gives 16
        // entries, while a used count of 5 gives 5.
        if (bits <= 8) colours = used ? std::min<std::uint32_t>(used, 1u << bits) : (1u << bits);
        // A plain 40-byte header with compression 3 or 6 is followed by three or four 4-byte
        // colour masks, which the table size must include.
        if (compression == 3 && hdr == 40) masks = 12;
        if (compression == 6 && hdr == 40) masks = 16;
    } else if (hdr == 12) {
        const std::uint16_t bits = r.U16(off + 10);
        if (bits <= 8) colours = 1u << bits;
        colours = colours * 3 / 4 + 1; // RGBTRIPLE entries, rounded up in quads
    }
    // For example, a 40-byte header with 16 colours gives 40 + 0 + 64 = 104 bytes. If the record
    // holds less than that, the rest of the record is taken as the info block and no bits remain.
    std::size_t bmiSize = hdr + masks + colours * 4;
    if (!r.Has(off, bmiSize)) bmiSize = r.Size() - off;
    // The bits run from the end of the info block to the end of the record. The sign is whatever
    // DecodeDib reports, and the STRETCHDIB and SETDIBTODEV cases use it to choose the source top.
    return TPlayer::DecodeDib(r.Data() + off, bmiSize, r.Data() + off + bmiSize, r.Size() - off - bmiSize,
                              false, sign);
}

// Builds the region as a union of rectangles under the winding rule, so rectangles that overlap
// add together instead of cancelling each other.
QPainterPath RegionObject(const TRecord& r, const TLimits& limits) {
    // nextInChain, ObjectType, ObjectCount(4), RegionSize, ScanCount, maxScan, bounds(8), scans
    TParams p{r};
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (!r.Has(6, 22)) return path; // no room for the region's header: an empty region
    // ScanCount is parameter 5, at byte 16. The scan list itself starts after the 22-byte header,
    // at byte 28.
    const int scans = p.U(5);
    std::size_t off = 6 + 2 * 11;
    int rects = 0;
    // A scan list that runs past the record ends the region there: the scans read so far stand.
    for (int s = 0; s < scans && r.Has(off, 6); ++s) {
        const std::uint16_t count = r.U16(off);
        const double top = r.I16(off + 2), bottom = r.I16(off + 4);
        const std::size_t pairs = count / 2;
        // Each scan's count is a number of edges, so 2 edges make one left and right pair. If a
        // scan's pairs run past the record, the region ends before that scan.
        if (!r.HasArray(off + 6, pairs, 4)) break;
        rects += int(pairs);
        // The limit applies to the running total over all scans, so a region is rejected even when
        // no single scan is large.
        if (rects > limits.MaxRegionRects) throw Error("the region has too many rectangles");
        for (std::size_t i = 0; i < pairs; ++i) {
            const double l = r.I16(off + 6 + 4 * i), rr = r.I16(off + 8 + 4 * i);
            // Pairs with zero or negative width, and scans with zero or negative height, add
            // nothing to the path.
            if (rr > l && bottom > top) path.addRect(QRectF(QPointF(l, top), QPointF(rr, bottom)));
        }
        // Moves past the scan's count, top and bottom (6 bytes), its pairs, and one more word
        // after them.
        off += 6 + 4 * pairs + 2;
    }
    return path;
}

// Applies one record to the player's device-context state or drawing calls. Coordinates are passed
// on in logical units, and any function code that is not listed is ignored.
void PlayRecord(std::uint16_t fn, const TRecord& r, TPlayer& pl) {
    TParams p{r};
    TDcState& s = pl.S;
    switch (fn) {
    case 0x0201:
        s.BkColor = ColorRef(p.U32(0));
        break;
    case 0x0102:
        s.BkMode = p.U(0);
        break;
    case 0x0103:
        break; // the mapping mode: the window is mapped onto the picture whatever it is
    case 0x0104:
        s.Rop2 = p.U(0);
        break;
    case 0x0106:
        s.PolyFill = p.U(0);
        break;
    case 0x0209:
        s.TextColor = ColorRef(p.U32(0));
        break;
    case 0x012E:
        s.TextAlign = p.U(0);
        break;
    case 0x020B:
        // The y value is stored before x, following the reverse parameter order.
        s.WinOrgY = p.I(0), s.WinOrgX = p.I(1);
        break;
    case 0x020C:
        // An extent with a zero in either direction is ignored, so the window never collapses to
        // zero width or height.
        if (p.I(0) != 0 && p.I(1) != 0) s.WinExtY = p.I(0), s.WinExtX = p.I(1);
        break;
    case 0x020F:
        s.WinOrgY += p.I(0), s.WinOrgX += p.I(1);
        break;
    case 0x0410: { // SCALEWINDOWEXT: yDenom, yNum, xDenom, xNum
        // For example, an extent of 1000 with numerator 1 and denominator 2 becomes 500. If any of
        // the four values is zero, both extents stay as they were.
        const double yd = p.I(0), yn = p.I(1), xd = p.I(2), xn = p.I(3);
        if (yd != 0 && xd != 0 && yn != 0 && xn != 0)
            s.WinExtY = s.WinExtY * yn / yd, s.WinExtX = s.WinExtX * xn / xd;
        break;
    }
    // The viewport's extent is the picture; its origin moves the drawing, in units of the box.
    case 0x020D:
        s.VpOrgY = p.I(0) * pl.WmfUnitY, s.VpOrgX = p.I(1) * pl.WmfUnitX;
        break;
    case 0x0211:
        s.VpOrgY += p.I(0) * pl.WmfUnitY, s.VpOrgX += p.I(1) * pl.WmfUnitX;
        break;
    case 0x020E:
    case 0x0412:
        break;
    case 0x0213:
        pl.LineTo(QPointF(p.I(1), p.I(0)));
        break;
    case 0x0214:
        pl.MoveTo(QPointF(p.I(1), p.I(0)));
        break;
    case 0x0415:
        pl.ExcludeClipRect(p.I(3), p.I(2), p.I(1), p.I(0));
        break;
    case 0x0416:
        pl.IntersectClipRect(p.I(3), p.I(2), p.I(1), p.I(0));
        break;
    case 0x0220:
        pl.OffsetClip(p.I(1), p.I(0));
        break;
    case 0x0817:   // ARC
    case 0x081A:   // PIE
    case 0x0830: { // CHORD
        const auto k = fn == 0x0817   ? TPlayer::ArcKind::Arc
                       : fn == 0x081A ? TPlayer::ArcKind::Pie
                                      : TPlayer::ArcKind::Chord;
        // Reading from the highest index down gives the box's left, top, right and bottom, then
        // the start point and the end point, each as x and then y.
        pl.ArcShape(k, p.I(7), p.I(6), p.I(5), p.I(4), QPointF(p.I(3), p.I(2)), QPointF(p.I(1), p.I(0)));
        break;
    }
    case 0x0418:
        pl.Ellipse(p.I(3), p.I(2), p.I(1), p.I(0));
        break;
    case 0x041B:
        pl.Rectangle(p.I(3), p.I(2), p.I(1), p.I(0));
        break;
    case 0x061C:
        pl.RoundRect(p.I(5), p.I(4), p.I(3), p.I(2), p.I(1), p.I(0));
        break;
    case 0x061D:
        // The raster operation occupies words 0 and 1, so the rectangle's height, width, y and x
        // are words 2 to 5.
        pl.PatBlt(p.I(5), p.I(4), p.I(3), p.I(2), p.U32(0));
        break;
    case 0x001E:
        pl.SaveDC();
        break;
    case 0x0127:
        pl.RestoreDC(p.I(0));
        break;
    case 0x041F:
        pl.SetPixel(QPointF(p.I(3), p.I(2)), ColorRef(p.U32(0)));
        break;
    case 0x0324:
    case 0x0325: {
        const std::uint16_t n = p.U(0);
        // Both codes store a point count and then the points at byte 8. Code 0x0324 sends true for
        // both flags, and code 0x0325 sends false for both.
        pl.Polyline(Points(r, 8, n), fn == 0x0324, fn == 0x0324);
        break;
    }
    case 0x0538: { // POLYPOLYGON
        const std::uint16_t n = p.U(0);
        // The table of n point counts, one word each, is checked first. The points of all the
        // polygons follow it, one polygon after another.
        r.NeedArray(8, n, 2);
        std::size_t at = 8 + 2 * std::size_t(n);
        std::vector<std::vector<QPointF>> polys;
        for (std::uint16_t i = 0; i < n; ++i) {
            const std::uint16_t c = r.U16(8 + 2 * std::size_t(i));
            polys.push_back(Points(r, at, c));
            at += 4 * std::size_t(c);
        }
        pl.PolyPolygon(polys, true, true);
        break;
    }
    case 0x0521: { // TEXTOUT: length, string (even), y, x
        const std::uint16_t n = p.U(0);
        r.NeedArray(8, n, 1);
        // The string is padded to an even length. For example, n = 5 places y at byte 14 and x at
        // byte 16.
        const std::size_t after = 8 + ((std::size_t(n) + 1) & ~std::size_t(1));
        const QPointF ref(r.I16(after + 2), r.I16(after));
        pl.Text(ref, DecodeAnsi(r.Data() + 8, n, s.Font.Charset), {}, 0, std::nullopt, false);
        break;
    }
    case 0x0A32: { // EXTTEXTOUT: y, x, length, options, [rect], string, [dx]
        const QPointF ref(p.I(1), p.I(0));
        const std::uint16_t n = p.U(2), options = p.U(3);
        std::size_t off = 14;
        std::optional<QRectF> rect;
        // If either bit 0x2 or bit 0x4 is set, an 8-byte rectangle comes before the string, which
        // moves the string from byte 14 to byte 22.
        if (options & 0x6) {
            rect = QRectF(QPointF(r.I16(14), r.I16(16)), QPointF(r.I16(18), r.I16(20)));
            off = 22;
        }
        r.NeedArray(off, n, 1);
        const QString text = DecodeAnsi(r.Data() + off, n, s.Font.Charset);
        std::vector<double> dx;
        const std::size_t dxOff = off + ((std::size_t(n) + 1) & ~std::size_t(1));
        // Spacing values are kept only when they are all present and there is one for each decoded
        // character. A code page that joins or splits bytes into a different number of characters
        // leaves dx empty.
        if (n > 0 && r.HasArray(dxOff, n, 2) && qsizetype(n) == text.size())
            for (std::uint16_t i = 0; i < n; ++i)
                dx.push_back(r.I16(dxOff + 2 * std::size_t(i)));
        pl.Text(ref, text, dx, options, rect, false);
        break;
    }
    case 0x012D:
        pl.SelectObject(p.U(0));
        break;
    case 0x01F0:
        pl.DeleteObject(p.U(0));
        break;
    case 0x012C: { // SELECTCLIPREGION
        auto it = pl.Objects.find(p.U(0));
        // A missing object, an object that is not a region, or an empty region clears the clip
        // instead of selecting it.
        if (it == pl.Objects.end() || it->second.Kind != TObject::Kind::Region || it->second.Region.isEmpty())
            pl.ResetClip();
        else
            pl.SelectObject(p.U(0));
        break;
    }
    case 0x0228:   // FILLREGION: region, brush
    case 0x012B: { // PAINTREGION: region
        auto rg = pl.Objects.find(p.U(0));
        // If an object is missing or has the wrong kind, the record draws nothing and no error is
        // raised.
        if (rg == pl.Objects.end() || rg->second.Kind != TObject::Kind::Region) break;
        // A paint-region record uses the brush currently selected. A fill-region record replaces
        // it with the brush named in parameter 1.
        TBrush b = s.Brush;
        if (fn == 0x0228) {
            auto br = pl.Objects.find(p.U(1));
            if (br == pl.Objects.end() || br->second.Kind != TObject::Kind::Brush) break;
            b = br->second.Brush;
        }
        pl.FillRegion(rg->second.Region, b);
        break;
    }
    case 0x0429: { // FRAMEREGION: region, brush, height, width
        auto rg = pl.Objects.find(p.U(0));
        auto br = pl.Objects.find(p.U(1));
        if (rg == pl.Objects.end() || br == pl.Objects.end() || rg->second.Kind != TObject::Kind::Region ||
            br->second.Kind != TObject::Kind::Brush)
            break;
        pl.FrameRegion(rg->second.Region, br->second.Brush, p.I(3), p.I(2));
        break;
    }
    case 0x02FA: { // CREATEPENINDIRECT: style, width (x, y), colour
        TObject o;
        o.Kind = TObject::Kind::Pen;
        const std::uint16_t style = p.U(0);
        const double w = p.I(1);
        o.Pen.Style = style & 0xF;
        // Style 5 is treated as the null pen. Cap and join keep their bit fields exactly as
        // stored.
        o.Pen.Null = o.Pen.Style == 5;
        o.Pen.Cap = style & 0xF00;
        o.Pen.Join = style & 0xF000;
        o.Pen.Width = std::abs(w);
        // Widths of 0 and 1 are cosmetic, after the sign is dropped: a width of -1 counts as 1.
        o.Pen.Cosmetic = std::abs(w) <= 1;
        o.Pen.Color = ColorRef(p.U32(3));
        Put(pl, std::move(o));
        break;
    }
    case 0x02FC: { // CREATEBRUSHINDIRECT: style, colour, hatch
        TObject o;
        o.Kind = TObject::Kind::Brush;
        o.Brush.Style = p.U(0);
        o.Brush.Null = o.Brush.Style == 1;
        o.Brush.Color = ColorRef(p.U32(1));
        o.Brush.Hatch = p.U(3);
        if (o.Brush.Style == 3 || o.Brush.Style == 5) o.Brush.Style = 0; // without a bitmap: solid
        Put(pl, std::move(o));
        break;
    }
    case 0x02FB: { // CREATEFONTINDIRECT
        TObject o;
        o.Kind = TObject::Kind::Font;
        o.Font.Height = p.I(0);
        o.Font.Width = p.I(1);
        o.Font.Escapement = p.I(2);
        o.Font.Weight = p.I(4);
        o.Font.Italic = r.U8(16) != 0;
        o.Font.Underline = r.U8(17) != 0;
        o.Font.StrikeOut = r.U8(18) != 0;
        o.Font.Charset = r.U8(19);
        o.Font.PitchAndFamily = r.U8(23);
        std::string face;
        // The face name is at most 32 bytes from byte 24. It stops at the first zero byte or at
        // the end of the record.
        for (std::size_t i = 24; i < 24 + 32 && r.Has(i, 1); ++i) {
            const std::uint8_t c = r.U8(i);
            if (c == 0) break;
            face.push_back(char(c));
        }
        o.Font.Face =
            DecodeAnsi(reinterpret_cast<const std::uint8_t*>(face.data()), face.size(), o.Font.Charset);
        Put(pl, std::move(o));
        break;
    }
    case 0x0142: { // DIBCREATEPATTERNBRUSH: style, usage, DIB
        TObject o;
        o.Kind = TObject::Kind::Brush;
        o.Brush.Style = 5;
        // The DIB starts after the style and usage words, at byte 10. If it cannot be read, the
        // brush falls back to solid grey.
        o.Brush.Pattern = DibAt(r, 10);
        if (o.Brush.Pattern.isNull()) o.Brush.Style = 0, o.Brush.Color = Qt::gray;
        Put(pl, std::move(o));
        break;
    }
    // This case, like the palette case below, still goes through Put, so later objects get the
    // same table indices the file counts on.
    case 0x01F9: { // CREATEPATTERNBRUSH (an old bitmap): kept as a grey brush, in its slot
        TObject o;
        o.Kind = TObject::Kind::Brush;
        o.Brush.Color = Qt::gray;
        Put(pl, std::move(o));
        break;
    }
    case 0x06FF: { // CREATEREGION
        TObject o;
        o.Kind = TObject::Kind::Region;
        o.Region = RegionObject(r, pl.Limits);
        Put(pl, std::move(o));
        break;
    }
    case 0x00F7: { // CREATEPALETTE: takes a slot
        TObject o;
        Put(pl, std::move(o));
        break;
    }
    case 0x0F43: { // STRETCHDIB: rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDst, xDst, DIB
        const std::uint32_t rop = p.U32(0);
        const double sh = p.I(3), sw = p.I(4), sy = p.I(5), sx = p.I(6), dh = p.I(7), dw = p.I(8),
                     dy = p.I(9), dx = p.I(10);
        int sign = 1;
        // While measuring, a 1×1 image stands in for the picture, so no decoding happens but the
        // record still reaches Bitmap.
        const QImage img = pl.Measuring() ? QImage(1, 1, QImage::Format_ARGB32) : DibAt(r, 6 + 2 * 11, &sign);
        if (img.isNull()) break;
        // When DecodeDib reports a positive sign, the source y is counted from the bottom. For
        // example, a height of 100, ySrc 10 and srcH 20 give a top of 70.
        const double top = sign > 0 ? img.height() - sy - sh : sy;
        pl.Bitmap(img, QRectF(sx, top, sw, sh), dx, dy, dw, dh, rop);
        break;
    }
    case 0x0B41:   // DIBSTRETCHBLT
    case 0x0940: { // DIBBITBLT
        const bool stretch = fn == 0x0B41;
        const std::uint32_t rop = p.U32(0);
        const std::size_t words = r.Size() / 2;
        // Without a bitmap the record has one reserved word and fills with the brush.
        const bool noBitmap = words == std::size_t((fn >> 8) + 3);
        if (noBitmap) {
            const double h = stretch ? p.I(7) : p.I(4), w = stretch ? p.I(8) : p.I(5);
            const double y = stretch ? p.I(9) : p.I(6), x = stretch ? p.I(10) : p.I(7);
            pl.PatBlt(x, y, w, h, rop);
            break;
        }
        double sh, sw, sy, sx, dh, dw, dy, dx;
        std::size_t dib;
        if (stretch) {
            sh = p.I(2), sw = p.I(3), sy = p.I(4), sx = p.I(5), dh = p.I(6), dw = p.I(7), dy = p.I(8),
            dx = p.I(9);
            dib = 6 + 2 * 10;
        } else {
            sy = p.I(2), sx = p.I(3), dh = p.I(4), dw = p.I(5), dy = p.I(6), dx = p.I(7);
            // With BitBlt, the source has the same size as the destination, so no scaling takes
            // place.
            sh = dh, sw = dw;
            dib = 6 + 2 * 8;
        }
        const QImage img = pl.Measuring() ? QImage(1, 1, QImage::Format_ARGB32) : DibAt(r, dib);
        if (img.isNull()) break;
        pl.Bitmap(img, QRectF(sx, sy, sw, sh), dx, dy, dw, dh, rop);
        break;
    }
    case 0x0D33: { // SETDIBTODEV: usage, scans, start, yDib, xDib, h, w, yDest, xDest, DIB
        const double sy = p.I(3), sx = p.I(4), h = p.I(5), w = p.I(6), dy = p.I(7), dx = p.I(8);
        int sign = 1;
        const QImage img = pl.Measuring() ? QImage(1, 1, QImage::Format_ARGB32) : DibAt(r, 6 + 2 * 9, &sign);
        if (img.isNull()) break;
        const double top = sign > 0 ? img.height() - sy - h : sy;
        // Drawn at the source size with a fixed raster operation, so no stretching is applied.
        pl.Bitmap(img, QRectF(sx, top, w, h), dx, dy, w, h, 0x00CC0020);
        break;
    }
    default:
        break; // escapes, palettes, flood fills and the rest draw nothing here
    }
}

} // namespace

// Matches either the placeable key or a standard header: type 1 or 2, with a header size of 9
// words.
bool LooksLikeWmf(TBytes d) {
    if (d.size() >= 4 && Le32(d, 0) == kPlaceableKey) return true;
    return d.size() >= 18 && (Le16(d, 0) == 1 || Le16(d, 0) == 2) && Le16(d, 2) == 9;
}

TWmfHeader ReadWmfHeader(TBytes d, const std::string& name, const TLimits& limits) {
    TWmfHeader h;
    if (d.size() >= 4 && Le32(d, 0) == kPlaceableKey) {
        // The check needs the 22-byte placeable header plus the 18-byte standard header.
        if (d.size() < 22 + 18) throw Error(name + ": damaged metafile header");
        h.Placeable = true;
        const double l = std::int16_t(Le16(d, 6)), t = std::int16_t(Le16(d, 8)),
                     r = std::int16_t(Le16(d, 10)), b = std::int16_t(Le16(d, 12));
        // The box is in units of inch / inch, and 0 falls back to 1440. For example, a box 1440
        // units wide at 1440 units per inch becomes 96 pixels.
        double inch = Le16(d, 14);
        if (inch == 0) inch = 1440;
        h.Box = QRectF(QPointF(l, t), QPointF(r, b));
        // A box with zero width or height is kept, but it is marked as unusable.
        h.HasBox = r != l && b != t;
        h.Width = int(std::lround(std::abs(r - l) * 96 / inch));
        h.Height = int(std::lround(std::abs(b - t) * 96 / inch));
        h.Start = 22;
    }
    if (d.size() < h.Start + 18) throw Error(name + ": damaged metafile header");
    const std::uint16_t type = Le16(d, h.Start), words = Le16(d, h.Start + 2);
    if ((type != 1 && type != 2) || words != 9) throw Error(name + ": not a metafile");
    if (!h.Placeable) {
        // The first window the file sets gives the size.
        std::size_t off = h.Start + 18, n = 0;
        bool org = false, ext = false;
        double ox = 0, oy = 0, ex = 0, ey = 0;
        while (off + 6 <= d.size() && n++ < limits.MaxRecords && !(org && ext)) {
            const std::uint32_t size = Le32(d, off);
            const std::uint16_t fn = Le16(d, off + 4);
            // Record sizes are in words. A size below 3 words, or one past the end of the data,
            // ends the scan without an error.
            if (size < 3 || size > (d.size() - off) / 2) break;
            if (fn == 0x020B && size >= 5 && !org)
                oy = std::int16_t(Le16(d, off + 6)), ox = std::int16_t(Le16(d, off + 8)), org = true;
            if (fn == 0x020C && size >= 5 && !ext)
                ey = std::int16_t(Le16(d, off + 6)), ex = std::int16_t(Le16(d, off + 8)), ext = true;
            if (fn == 0) break;
            off += std::size_t(size) * 2;
        }
        // The size is taken as the extent's absolute value. The box keeps the sign of the extent.
        if (ext && ex != 0 && ey != 0) {
            h.Box = QRectF(ox, oy, ex, ey);
            h.HasBox = true;
            h.Width = int(std::lround(std::abs(ex)));
            h.Height = int(std::lround(std::abs(ey)));
        }
    }
    return h;
}

void PlayWmf(TBytes d, const std::string& name, const TWmfHeader& h, TPlayer& pl) {
    // Records start after the placeable header, if there is one, and the 18-byte standard header.
    std::size_t off = h.Start + 18, index = 0;
    while (off + 6 <= d.size()) {
        const std::uint32_t words = Le32(d, off);
        const std::uint16_t fn = Le16(d, off + 4);
        // The size is checked before the record count, so a broken size is reported with this
        // record's index.
        if (words < 3 || words > (d.size() - off) / 2)
            throw Error(name + ": damaged metafile (record " + std::to_string(index) + " has a wrong size)");
        if (++index > pl.Limits.MaxRecords) throw Error(name + ": the metafile has too many records");
        // Reaching the end-of-file record stops playback. Bytes after it are never read, and
        // running out of data without such a record is not an error.
        if (fn == 0) return; // META_EOF
        try {
            PlayRecord(fn, TRecord(d.data() + off, std::size_t(words) * 2), pl);
        } catch (const TRecord::Short&) {
            throw Error(name + ": damaged metafile (record " + std::to_string(index) + " of function 0x" +
                        QString::number(fn, 16).toStdString() + " is too short)");
        } catch (const Error& e) {
            // Errors raised inside a record, such as the region limit, get the file name as a
            // prefix.
            throw Error(name + ": " + e.what());
        }
        off += std::size_t(words) * 2;
    }
}

// Picks a Windows code page from the font's charset, defaulting to 1252. Charset 2 and code pages
// that iconv lacks are read as Latin-1, one character per byte.
QString DecodeAnsi(const std::uint8_t* p, std::size_t n, int charset) {
    if (n == 0) return {};
    const char* cp = "CP1252";
    switch (charset) {
    case 204:
        cp = "CP1251";
        break;
    case 238:
        cp = "CP1250";
        break;
    case 161:
        cp = "CP1253";
        break;
    case 162:
        cp = "CP1254";
        break;
    case 177:
        cp = "CP1255";
        break;
    case 178:
        cp = "CP1256";
        break;
    case 186:
        cp = "CP1257";
        break;
    case 163:
        cp = "CP1258";
        break;
    case 222:
        cp = "CP874";
        break;
    case 2:
        return QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(n)); // symbol fonts
    default:
        break;
    }
    iconv_t cd = iconv_open("UTF-16LE", cp);
    if (cd == iconv_t(-1)) return QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(n));
    std::vector<char> in(p, p + n);
    // Sizes are given in bytes. Each input byte gives at most one UTF-16 unit, so twice the input
    // length plus 4 leaves room to spare.
    std::vector<char16_t> out(n * 2 + 4);
    char* ip = in.data();
    char* op = reinterpret_cast<char*>(out.data());
    std::size_t il = n, ol = out.size() * 2;
    while (il > 0) {
        if (iconv(cd, &ip, &il, &op, &ol) == std::size_t(-1)) {
            // When the output is too full to hold the replacement character, decoding stops and
            // keeps what it has.
            if (ol < 2) break;
            // An unmapped byte becomes a replacement character and decoding goes on.
            *reinterpret_cast<char16_t*>(op) = u'\uFFFD';
            op += 2, ol -= 2;
            ++ip, --il;
        }
    }
    iconv_close(cd);
    // The length is the number of UTF-16 units actually written, found from how far op has moved.
    return QString::fromUtf16(out.data(), qsizetype((reinterpret_cast<char16_t*>(op) - out.data())));
}

} // namespace kv::metafile
