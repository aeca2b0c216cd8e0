/*
 * Writes a picture to an EMF or WMF file through a single drawing interface. The constructor fixes
 * the format and size, and writes the header and, for WMF, the window. Each drawing call then
 * appends a record. The current pen and brush handles are tracked so that each replacement deletes
 * the one before it. Finish must be called to write the end record and the file; the destructor
 * only frees the buffers.
 */
#include "metafile/writer.h"

#include "core/error.h"

#include <uemf.h>
#include <uwmf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace kv::metafile {

namespace {

// Takes red from bits 16 to 23, green from bits 8 to 15 and blue from bits 0 to 7. Bits 24 to 31
// are dropped.
U_COLORREF Ref(TColor32 c) {
    return colorref3_set(std::uint8_t((c >> 16) & 255), std::uint8_t((c >> 8) & 255), std::uint8_t(c & 255));
}

// Returns the smallest rectangle that holds every point. An empty list gives {0, 0, 0, 0}.
U_RECTL Bounds(const std::vector<TPt>& pts) {
    int l = pts.empty() ? 0 : pts[0].X, t = pts.empty() ? 0 : pts[0].Y, r = l, b = t;
    for (const TPt& p : pts)
        l = std::min(l, p.X), t = std::min(t, p.Y), r = std::max(r, p.X), b = std::max(b, p.Y);
    return U_RECTL{l, t, r, b};
}

std::vector<U_POINTL> Points32(const std::vector<TPt>& pts) {
    std::vector<U_POINTL> v;
    for (const TPt& p : pts)
        v.push_back(U_POINTL{p.X, p.Y});
    return v;
}

// Each coordinate is cast to 16 bits for WMF records. The constructor's limit of 32000 keeps the
// picture size within that range.
std::vector<U_POINT16> Points16(const std::vector<TPt>& pts) {
    std::vector<U_POINT16> v;
    for (const TPt& p : pts)
        v.push_back(point16_set(std::int16_t(p.X), std::int16_t(p.Y)));
    return v;
}

U_RECT16 Rect16(int l, int t, int r, int b) {
    return U_RECT16_set(point16_set(std::int16_t(l), std::int16_t(t)),
                        point16_set(std::int16_t(r), std::int16_t(b)));
}

} // namespace

// Only one tracker and handle table is created, depending on the format. The others stay null, and
// the destructor checks each one before freeing it.
struct TWriter::TImpl {
    EMFTRACK* Et = nullptr;
    EMFHANDLES* Eh = nullptr;
    WMFTRACK* Wt = nullptr;
    WMFHANDLES* Wh = nullptr;
    std::uint32_t Pen = 0, Brush = 0; // current objects (0: a stock object is selected)

    // A null record from a failed set call is reported the same way as a failed append.
    void Emf(char* rec) {
        if (!rec || emf_append(reinterpret_cast<U_ENHMETARECORD*>(rec), Et, U_REC_FREE) != 0)
            throw Error("cannot write the metafile record");
    }
    void Wmf(char* rec) {
        if (!rec || wmf_append(reinterpret_cast<U_METARECORD*>(rec), Wt, U_REC_FREE) != 0)
            throw Error("cannot write the metafile record");
    }
};

TWriter::TWriter(TFormat format, const std::string& fileName, int width, int height)
    : fImpl(std::make_unique<TImpl>()), fFormat(format) {
    // The upper limit keeps both sizes within the signed 16-bit range used by WMF records.
    if (width <= 0 || height <= 0 || width > 32000 || height > 32000)
        throw Error(fileName + ": a metafile needs a size of 1 to 32000 units");
    TImpl& m = *fImpl;
    if (format == TFormat::Emf) {
        if (emf_start(fileName.c_str(), 1 << 16, 1 << 16, &m.Et) != 0 || htable_create(64, 64, &m.Eh) != 0)
            throw Error(fileName + ": cannot create the file");
        // A reference device of 96 pixels per inch (960 pixels on 254 mm), so one logical unit
        // in the default mapping is one pixel of the natural size.
        const U_RECTL bounds{0, 0, width - 1, height - 1};
        // The frame is in hundredths of a millimetre: a width of 96 units becomes 2540, which is
        // one inch.
        const U_RECTL frame{0, 0, int(std::lround(width * 2540.0 / 96)),
                            int(std::lround(height * 2540.0 / 96))};
        m.Emf(
            U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(960, 960), sizel_set(254, 254), 0));
    } else {
        if (wmf_start(fileName.c_str(), 1 << 16, 1 << 16, &m.Wt) != 0 ||
            wmf_htable_create(64, 64, &m.Wh) != 0)
            throw Error(fileName + ": cannot create the file");
        // The placeable header: the box in units of 1/96 inch.
        U_PAIRF* size = U_PAIRF_set(float(width) / 96, float(height) / 96);
        // Units per inch is 96, which matches the size written in inches.
        char* rec = U_WMRHEADER_set(size, 96);
        std::free(size);
        if (!rec || wmf_header_append(reinterpret_cast<U_METARECORD*>(rec), m.Wt, U_REC_FREE) != 0)
            throw Error(fileName + ": cannot write the metafile header");
        // The window is set to the picture size, so a reader maps units 0 to width onto the
        // placeable box.
        m.Wmf(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
        m.Wmf(U_WMRSETWINDOWEXT_set(point16_set(std::int16_t(width), std::int16_t(height))));
    }
}

// Frees whichever of the trackers and handle tables exist. It never writes the file: without
// Finish, nothing is written.
TWriter::~TWriter() {
    TImpl& m = *fImpl;
    if (m.Et) emf_free(&m.Et);
    if (m.Eh) htable_free(&m.Eh);
    if (m.Wt) wmf_free(&m.Wt);
    if (m.Wh) wmf_htable_free(&m.Wh);
}

// A new pen or brush: created, selected, and the one it replaces deleted.
void TWriter::Replace(bool pen, const std::function<char*(std::uint32_t*)>& create) {
    TImpl& m = *fImpl;
    std::uint32_t& current = pen ? m.Pen : m.Brush;
    std::uint32_t ih = 0;
    if (fFormat == TFormat::Emf) {
        m.Emf(create(&ih));
        // The new object is selected before the old one is deleted, so the object being deleted is
        // never the one selected.
        m.Emf(selectobject_set(ih, m.Eh));
        if (current) m.Emf(deleteobject_set(&current, m.Eh));
    } else {
        m.Wmf(create(&ih));
        m.Wmf(wselectobject_set(ih, m.Wh));
        if (current) m.Wmf(wdeleteobject_set(&current, m.Wh));
    }
    // When create fails, Emf or Wmf throws before this line, so current still names the object
    // that is selected.
    current = ih;
}

void TWriter::SetPen(TColor32 c, int width) {
    TImpl& m = *fImpl;
    // Every pen is solid with round joins. Only its colour and width change.
    const std::uint32_t style = U_PS_SOLID | U_PS_JOIN_ROUND;
    if (fFormat == TFormat::Emf)
        Replace(true, [&](std::uint32_t* ih) {
            // The EMF pen's width is the x of a point. The y is left at 0.
            return createpen_set(ih, m.Eh, logpen_set(style, U_POINT{width, 0}, Ref(c)));
        });
    else
        Replace(true, [&](std::uint32_t* ih) {
            return wcreatepenindirect_set(ih, m.Wh,
                                          U_PEN_set(std::uint16_t(style), std::uint16_t(width), Ref(c)));
        });
}

void TWriter::SetNullPen() {
    TImpl& m = *fImpl;
    if (fFormat == TFormat::Emf)
        Replace(true, [&](std::uint32_t* ih) {
            return createpen_set(ih, m.Eh, logpen_set(U_PS_NULL, U_POINT{0, 0}, Ref(0)));
        });
    else
        Replace(true, [&](std::uint32_t* ih) {
            return wcreatepenindirect_set(ih, m.Wh, U_PEN_set(U_PS_NULL, 0, Ref(0)));
        });
}

void TWriter::SetBrush(TColor32 c) {
    SetBrushStyle(U_BS_SOLID, c, 0);
}

void TWriter::SetHatchBrush(TColor32 c, int hatch) {
    SetBrushStyle(U_BS_HATCHED, c, hatch);
}

void TWriter::SetNullBrush() {
    SetBrushStyle(U_BS_NULL, 0, 0);
}

void TWriter::SetBrushStyle(int style, TColor32 c, int hatch) {
    TImpl& m = *fImpl;
    if (fFormat == TFormat::Emf)
        Replace(false, [&](std::uint32_t* ih) {
            return createbrushindirect_set(ih, m.Eh, logbrush_set(std::uint32_t(style), Ref(c), hatch));
        });
    else
        Replace(false, [&](std::uint32_t* ih) {
            return wcreatebrushindirect_set(
                ih, m.Wh, U_WLOGBRUSH_set(std::uint16_t(style), Ref(c), std::uint16_t(hatch)));
        });
}

void TWriter::SetWindingFill(bool winding) {
    // Chooses winding or alternate filling for the polygons drawn after this call.
    const std::uint32_t mode = winding ? U_WINDING : U_ALTERNATE;
    if (fFormat == TFormat::Emf)
        fImpl->Emf(U_EMRSETPOLYFILLMODE_set(mode));
    else
        fImpl->Wmf(U_WMRSETPOLYFILLMODE_set(std::uint16_t(mode)));
}

void TWriter::Rectangle(int l, int t, int r, int b) {
    if (fFormat == TFormat::Emf)
        fImpl->Emf(U_EMRRECTANGLE_set(U_RECTL{l, t, r, b}));
    else
        fImpl->Wmf(U_WMRRECTANGLE_set(Rect16(l, t, r, b)));
}

void TWriter::Ellipse(int l, int t, int r, int b) {
    if (fFormat == TFormat::Emf)
        fImpl->Emf(U_EMRELLIPSE_set(U_RECTL{l, t, r, b}));
    else
        fImpl->Wmf(U_WMRELLIPSE_set(Rect16(l, t, r, b)));
}

void TWriter::RoundRect(int l, int t, int r, int b, int cw, int ch) {
    if (fFormat == TFormat::Emf)
        fImpl->Emf(U_EMRROUNDRECT_set(U_RECTL{l, t, r, b}, sizel_set(cw, ch)));
    else
        fImpl->Wmf(U_WMRROUNDRECT_set(std::int16_t(cw), std::int16_t(ch), Rect16(l, t, r, b)));
}

void TWriter::Polygon(const std::vector<TPt>& pts) {
    // Fewer than two points write no record.
    if (pts.size() < 2) return;
    if (fFormat == TFormat::Emf) {
        const std::vector<U_POINTL> v = Points32(pts);
        fImpl->Emf(U_EMRPOLYGON_set(Bounds(pts), std::uint32_t(v.size()), v.data()));
    } else {
        const std::vector<U_POINT16> v = Points16(pts);
        fImpl->Wmf(U_WMRPOLYGON_set(std::uint16_t(v.size()), v.data()));
    }
}

void TWriter::Polyline(const std::vector<TPt>& pts) {
    if (pts.size() < 2) return;
    if (fFormat == TFormat::Emf) {
        const std::vector<U_POINTL> v = Points32(pts);
        fImpl->Emf(U_EMRPOLYLINE_set(Bounds(pts), std::uint32_t(v.size()), v.data()));
    } else {
        const std::vector<U_POINT16> v = Points16(pts);
        fImpl->Wmf(U_WMRPOLYLINE_set(std::uint16_t(v.size()), v.data()));
    }
}

void TWriter::PolyPolygon(const std::vector<std::vector<TPt>>& polys) {
    // All points are sent as one array, with one count per polygon showing how to split it.
    std::vector<TPt> all;
    for (const auto& p : polys)
        all.insert(all.end(), p.begin(), p.end());
    if (fFormat == TFormat::Emf) {
        std::vector<std::uint32_t> counts;
        for (const auto& p : polys)
            counts.push_back(std::uint32_t(p.size()));
        const std::vector<U_POINTL> v = Points32(all);
        fImpl->Emf(U_EMRPOLYPOLYGON_set(Bounds(all), std::uint32_t(counts.size()), counts.data(),
                                        std::uint32_t(v.size()), v.data()));
    } else {
        std::vector<std::uint16_t> counts;
        for (const auto& p : polys)
            counts.push_back(std::uint16_t(p.size()));
        const std::vector<U_POINT16> v = Points16(all);
        fImpl->Wmf(U_WMRPOLYPOLYGON_set(std::uint16_t(counts.size()), counts.data(), v.data()));
    }
}

void TWriter::BezierShape(const std::vector<TPt>& pts) {
    // Fewer than four points cannot make one curve, so nothing is written. WMF has no Bézier
    // record, so the curve is flattened into a polygon.
    if (pts.size() < 4) return;
    if (fFormat == TFormat::Wmf) {
        Polygon(FlattenBeziers(pts));
        return;
    }
    TImpl& m = *fImpl;
    // After the first point, only whole groups of three are kept: from 8 points, the start plus 6
    // are used and the last one is dropped.
    const std::vector<TPt> rest(pts.begin() + 1, pts.begin() + 1 + std::ptrdiff_t((pts.size() - 1) / 3 * 3));
    const std::vector<U_POINTL> v = Points32(rest);
    // The curve is built as a closed path, then stroked and filled with the current pen and brush.
    m.Emf(U_EMRBEGINPATH_set());
    m.Emf(U_EMRMOVETOEX_set(U_POINTL{pts[0].X, pts[0].Y}));
    m.Emf(U_EMRPOLYBEZIERTO_set(Bounds(pts), std::uint32_t(v.size()), v.data()));
    m.Emf(U_EMRCLOSEFIGURE_set());
    m.Emf(U_EMRENDPATH_set());
    m.Emf(U_EMRSTROKEANDFILLPATH_set(Bounds(pts)));
}

void TWriter::GradientRect(int l, int t, int r, int b, TColor32 from, TColor32 to, bool vertical) {
    if (r <= l || b <= t) return;
    if (fFormat == TFormat::Emf) {
        // Multiplying by 257 stretches 8-bit channels to 16 bits: 255 becomes 65535.
        auto ch = [](TColor32 c, int s) { return std::uint16_t(((c >> s) & 255) * 257); };
        U_TRIVERTEX v[2] = {{l, t, ch(from, 16), ch(from, 8), ch(from, 0), 0xFF00},
                            {r, b, ch(to, 16), ch(to, 8), ch(to, 0), 0xFF00}};
        const std::uint32_t obj[2] = {0, 1};
        fImpl->Emf(U_EMRGRADIENTFILL_set(U_RECTL{l, t, r, b}, 2, 1,
                                         vertical ? U_GRADIENT_FILL_RECT_V : U_GRADIENT_FILL_RECT_H, v, obj));
        return;
    }
    // Bands of two units, each a solid rectangle without outline.
    const int len = vertical ? b - t : r - l;
    // For example, a length of 10 gives 5 bands with edges at 0, 2, 4, 6, 8 and 10. A length of 1
    // still gives one band.
    const int bands = std::max(1, len / 2);
    // Afterwards the null pen and the last band's brush are left selected.
    SetNullPen();
    for (int i = 0; i < bands; ++i) {
        // The first band uses exactly the start colour and the last uses exactly the end colour. A
        // single band uses the start colour.
        const double k = bands == 1 ? 0 : double(i) / (bands - 1);
        auto mix = [&](int s) {
            return TColor32(std::lround(((from >> s) & 255) * (1 - k) + ((to >> s) & 255) * k)) << s;
        };
        SetBrush(0xFF000000u | mix(16) | mix(8) | mix(0));
        const int a = (vertical ? t : l) + len * i / bands, z = (vertical ? t : l) + len * (i + 1) / bands;
        // Rectangles leave out their right and bottom edges: one unit more closes the bands.
        if (vertical)
            Rectangle(l, a, r + 1, z + 1);
        else
            Rectangle(a, t, z + 1, b + 1);
    }
}

// Appends the end record and writes the whole file. Throws if the file cannot be written.
void TWriter::Finish() {
    TImpl& m = *fImpl;
    if (fFormat == TFormat::Emf) {
        m.Emf(U_EMREOF_set(0, nullptr, m.Et));
        if (emf_finish(m.Et, m.Eh) != 0) throw Error("cannot write the metafile");
    } else {
        m.Wmf(U_WMREOF_set());
        if (wmf_finish(m.Wt) != 0) throw Error("cannot write the metafile");
    }
}

// Each segment of three points uses the previous end point as its start. Each curve gives steps
// points, at u = k / steps for k from 1 to steps, after the single start point. For example, 4
// points with 8 steps give 9 points.
std::vector<TPt> FlattenBeziers(const std::vector<TPt>& pts, int steps) {
    std::vector<TPt> out;
    if (pts.empty()) return out;
    out.push_back(pts[0]);
    // Points at the end that do not complete a group of three are ignored.
    for (std::size_t i = 1; i + 2 < pts.size(); i += 3) {
        const TPt p0 = pts[i - 1], p1 = pts[i], p2 = pts[i + 1], p3 = pts[i + 2];
        for (int k = 1; k <= steps; ++k) {
            const double u = double(k) / steps, v = 1 - u;
            const double x =
                v * v * v * p0.X + 3 * v * v * u * p1.X + 3 * v * u * u * p2.X + u * u * u * p3.X;
            const double y =
                v * v * v * p0.Y + 3 * v * v * u * p1.Y + 3 * v * u * u * p2.Y + u * u * u * p3.Y;
            out.push_back(TPt{int(std::lround(x)), int(std::lround(y))});
        }
    }
    return out;
}

} // namespace kv::metafile
