// The vector-frame drawings: real metafiles (WMF and EMF in turn) in the six category folders of
// "Vector". Each is a frame drawn with Bézier ornaments, scrolls, leaves, beads, gradients and
// shadows around a window painted in one flat colour at the centre; the surround is left
// unpainted, so it renders black and the vector-frame generator turns it white.
#include "artgen/vector.h"

#include "core/error.h"
#include "metafile/writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace kv::artgen {

namespace {

using metafile::TFormat;
using metafile::TPt;
using metafile::TWriter;

// Near-black, so the anti-aliased rim between the dark fillet and the window stays dark, and no
// ornament uses it.
constexpr TColor32 kWindow = 0xFF010101u;

// Packs an opaque ARGB value, clamping each channel to 0..255 so that scaled colours saturate and
// do not wrap into the next channel. For example, Rgb(300, -5, 10) gives 0xFF FF 00 0A.
TColor32 Rgb(int r, int g, int b) {
    return 0xFF000000u | (TColor32(std::clamp(r, 0, 255)) << 16) | (TColor32(std::clamp(g, 0, 255)) << 8) |
           TColor32(std::clamp(b, 0, 255));
}

// Multiplies each of the red, green and blue channels by k and rounds the result. Rgb then clamps
// it and forces alpha to opaque. For example, a channel of 200 lightened by 1.35 comes out as 255
// rather than 270.
TColor32 Shade(TColor32 c, double k) {
    auto ch = [&](int s) { return int(std::lround(((c >> s) & 255) * k)); };
    return Rgb(ch(16), ch(8), ch(0));
}

// Rotates the offset (x, y) by a radians about (cx, cy) and rounds to whole units. For example,
// (10, 0) rotated by pi/2 about (100, 100) lands on (100, 110).
TPt Rot(double x, double y, double cx, double cy, double a) {
    const double c = std::cos(a), s = std::sin(a);
    return TPt{int(std::lround(cx + x * c - y * s)), int(std::lround(cy + x * s + y * c))};
}

struct TPalette {
    TColor32 Base, Light, Dark, Accent, Shadow;
};

// Cycles through eight base colours, so drawings whose k differs by eight share a palette. Light
// and Dark are derived from the base, while the accent and shadow are the same for every palette.
TPalette PaletteOf(int k) {
    static const TColor32 bases[] = {Rgb(176, 132, 60),  Rgb(120, 70, 40), Rgb(150, 150, 160),
                                     Rgb(60, 90, 60),    Rgb(140, 40, 50), Rgb(40, 60, 110),
                                     Rgb(200, 170, 110), Rgb(90, 60, 100)};
    const TColor32 b = bases[std::size_t(k) % std::size(bases)];
    return TPalette{b, Shade(b, 1.35), Shade(b, 0.55), Rgb(230, 200, 90), Rgb(30, 24, 20)};
}

struct TFrameShape {
    int W, H;     // drawing size
    int Margin;   // unpainted surround
    int Band;     // moulding width
    bool Oval;    // oval window and moulding
    bool Rounded; // rounded corners
};

// Draws one frame onto a writer that must outlive it. The writer keeps its current pen and brush
// from call to call, and Ring and Outline use whatever the caller last set. Rng is consumed only
// by Inlay, so the hatch style is fixed by the seed.
class TArtist {
  public:
    TArtist(TWriter& w, const TFrameShape& f, const TPalette& p, unsigned seed)
        : W(w), F(f), P(p), Rng(seed) {}

    TWriter& W;
    TFrameShape F;
    TPalette P;
    std::mt19937 Rng;

    // O* are the moulding's outer edges and I* its inner edges, which are also the window's edges.
    // For example, with W 1200, margin 12 and band 60, the outer edge spans 12..1188 and the inner
    // edge spans 72..1128.
    int OL() const { return F.Margin; }
    int OT() const { return F.Margin; }
    int OR() const { return F.W - F.Margin; }
    int OB() const { return F.H - F.Margin; }
    int IL() const { return F.Margin + F.Band; }
    int IT() const { return F.Margin + F.Band; }
    int IR() const { return F.W - F.Margin - F.Band; }
    int IB() const { return F.H - F.Margin - F.Band; }

    static std::vector<TPt> RectPts(int l, int t, int r, int b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

    // A drop shadow offset down and right, then the moulding in steps from dark to light and
    // back: a rounded profile.
    void Moulding(int steps) {
        // Sets the shadow offset to at least 4 units. Only the shadow's inner edge and its top and
        // left move by the full s; the outer right and bottom edges move by s/2.
        const int s = std::max(4, F.Band / 12);
        W.SetNullPen();
        W.SetBrush(P.Shadow);
        Ring(OL() + s, OT() + s, OR() + s / 2, OB() + s / 2, IL() + s, IT() + s, IR() + s, IB() + s);
        for (int i = 0; i < steps; ++i) {
            // k runs from 0 to 1 across the steps, so lightness goes 0.6 → 1.4 → 0.6. With 3 steps
            // that is 0.6, 1.4, 0.6. The max guards steps == 1 from a division by zero.
            const double k = double(i) / std::max(1, steps - 1);
            const double light = 0.6 + 0.8 * std::sin(k * M_PI);
            // Integer slices of the band. For example, with band 60 and 7 steps, ring 0 covers
            // 0..8 and ring 6 covers 51..60.
            const int in = F.Band * i / steps, out = F.Band * (i + 1) / steps;
            W.SetBrush(Shade(P.Base, light));
            Ring(OL() + in, OT() + in, OR() - in, OB() - in, OL() + out, OT() + out, OR() - out, OB() - out);
        }
        // The dark fillet around the window.
        W.SetBrush(P.Dark);
        // The fillet extends outward from the window edge by at least 3 units and overlaps the
        // innermost moulding step. For oval and rounded frames this Ring fills the whole window
        // area until Window repaints it.
        const int f = std::max(3, F.Band / 14);
        Ring(IL() - f, IT() - f, IR() + f, IB() + f, IL(), IT(), IR(), IB());
        // A one-unit shadow stroke with no fill, so only the outer edge is traced.
        W.SetPen(P.Shadow, 1);
        W.SetNullBrush();
        Outline(OL(), OT(), OR(), OB());
    }

    // Fills the inner area with kWindow and no pen. The rectangle is extended by one unit on the
    // right and bottom. A rounded window uses corner size Band, half of the moulding's 2 × Band.
    void Window() {
        W.SetNullPen();
        W.SetBrush(kWindow);
        if (F.Oval)
            W.Ellipse(IL(), IT(), IR(), IB());
        else if (F.Rounded)
            W.RoundRect(IL(), IT(), IR(), IB(), F.Band, F.Band);
        else
            W.Rectangle(IL(), IT(), IR() + 1, IB() + 1);
    }

    // Oval and rounded frames ignore the inner coordinates and fill the whole outer shape, relying
    // on later draws to cover the middle. Rectangular frames pass the inner rectangle to
    // PolyPolygon as a second polygon.
    void Ring(int ol, int ot, int orr, int ob, int il, int it, int ir, int ib) {
        if (F.Oval) {
            // Ellipses: the outer one, then the inner one in the next colour covers the middle.
            W.Ellipse(ol, ot, orr, ob);
            return;
        }
        if (F.Rounded) {
            W.RoundRect(ol, ot, orr, ob, F.Band * 2, F.Band * 2);
            return;
        }
        W.PolyPolygon({RectPts(ol, ot, orr, ob), RectPts(il, it, ir, ib)});
    }

    void Outline(int l, int t, int r, int b) {
        if (F.Oval)
            W.Ellipse(l, t, r, b);
        else if (F.Rounded)
            W.RoundRect(l, t, r, b, F.Band * 2, F.Band * 2);
        else
            W.Rectangle(l, t, r, b);
    }

    // A gradient sheen across the top and bottom bands (rectangular frames).
    void Sheen() {
        // q is a third of the band. The top strip runs from q/2 to q below the outer top edge and
        // goes from light to base. The bottom strip mirrors it, going from base to dark.
        if (F.Oval || F.Rounded) return;
        const int q = F.Band / 3;
        W.GradientRect(OL() + q, OT() + q / 2, OR() - q, OT() + q, P.Light, P.Base, false);
        W.GradientRect(OL() + q, OB() - q, OR() - q, OB() - q / 2, P.Base, P.Dark, false);
    }

    // Points along the middle of the moulding, every `step` units.
    std::vector<std::pair<TPt, double>> Track(int step, double inset) const {
        std::vector<std::pair<TPt, double>> out;
        // Shrinks the outer rectangle by inset, so an inset of Band/2 follows the middle of the
        // moulding.
        const double l = OL() + inset, t = OT() + inset, r = OR() - inset, b = OB() - inset;
        if (F.Oval) {
            // Approximates the perimeter as pi·(rx + ry) and takes at least 8 evenly spaced
            // angles. Each point's direction is a + pi/2, the tangent of the ellipse.
            const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
            const double len = M_PI * (rx + ry);
            const int n = std::max(8, int(len / step));
            for (int i = 0; i < n; ++i) {
                const double a = 2 * M_PI * i / n;
                out.push_back(
                    {TPt{int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy + ry * std::sin(a)))},
                     a + M_PI / 2});
            }
            return out;
        }
        // Places n ≥ 1 points per edge at the middles of n equal slices ((i + 0.5)/n), so no point
        // falls exactly on a corner.
        auto edge = [&](double x0, double y0, double x1, double y1, double angle) {
            const double len = std::hypot(x1 - x0, y1 - y0);
            const int n = std::max(1, int(len / step));
            for (int i = 0; i < n; ++i) {
                const double k = (i + 0.5) / n;
                out.push_back(
                    {TPt{int(std::lround(x0 + (x1 - x0) * k)), int(std::lround(y0 + (y1 - y0) * k))}, angle});
            }
        };
        // Each edge is cut short by 0.9 × Band at both ends, leaving the corners free for rosettes
        // and scrolls. The edges go clockwise, with angles 0, pi/2, pi and -pi/2. For example,
        // with band 60, inset 30 and step 18, the top edge runs 96..1104 and gets 56 points.
        const double c = F.Band * 0.9;
        edge(l + c, t, r - c, t, 0);
        edge(r, t + c, r, b - c, M_PI / 2);
        edge(r - c, b, l + c, b, M_PI);
        edge(l, b - c, l, t + c, -M_PI / 2);
        return out;
    }

    // A bead: the shadow, the bead, and its highlight.
    void Bead(TPt c, int r) {
        W.SetNullPen();
        W.SetBrush(P.Shadow);
        // The shadow is shifted r/3 down and right. The highlight is a half-size disc in the
        // bead's upper-left quarter.
        W.Ellipse(c.X - r + r / 3, c.Y - r + r / 3, c.X + r + r / 3, c.Y + r + r / 3);
        W.SetBrush(P.Accent);
        W.SetPen(Shade(P.Accent, 0.5), 1);
        W.Ellipse(c.X - r, c.Y - r, c.X + r, c.Y + r);
        W.SetNullPen();
        W.SetBrush(Shade(P.Accent, 1.25));
        W.Ellipse(c.X - r / 2, c.Y - r / 2, c.X, c.Y);
    }

    void Beads(int r, double inset) {
        // Spacing the beads 3r apart leaves a gap of about r between neighbours of radius r.
        for (const auto& [p, a] : Track(r * 3, inset))
            Bead(p, r);
    }

    // A leaf of two Bézier sides, pointing along `a`.
    void Leaf(TPt c, double len, double a, TColor32 colour) {
        // Seven points: the tail, two control points, the tip, two control points, and the tail
        // again. These are the leaf's two curved sides, with a half-width of 0.38 × len. The
        // midrib runs from the tail to len/2.4 along the leaf axis, stopping short of the tip.
        const double w = len * 0.38;
        std::vector<TPt> pts = {Rot(-len / 2, 0, c.X, c.Y, a), Rot(-len / 6, -w, c.X, c.Y, a),
                                Rot(len / 4, -w, c.X, c.Y, a), Rot(len / 2, 0, c.X, c.Y, a),
                                Rot(len / 4, w, c.X, c.Y, a),  Rot(-len / 6, w, c.X, c.Y, a),
                                Rot(-len / 2, 0, c.X, c.Y, a)};
        W.SetPen(Shade(colour, 0.5), 1);
        W.SetBrush(colour);
        W.BezierShape(pts);
        W.SetPen(Shade(colour, 0.45), 1);
        W.Polyline({Rot(-len / 2, 0, c.X, c.Y, a), Rot(len / 2.4, 0, c.X, c.Y, a)});
    }

    void Garland(double len, double inset, TColor32 colour) {
        bool flip = false;
        // Leaves sit 0.9 × len apart, so each overlaps the next a little. They lean alternately
        // 0.5 rad either side of the track direction.
        for (const auto& [p, a] : Track(int(len * 0.9), inset)) {
            Leaf(p, len, a + (flip ? 0.5 : -0.5), colour);
            flip = !flip;
        }
    }

    // A C-scroll: a spiral drawn as a thick line with a bead at its eye.
    void Scroll(TPt c, double r, double a, bool mirror) {
        std::vector<TPt> pts;
        // Uses 49 points over 2.2 turns' worth of angle (2.2·pi) while the radius shrinks
        // linearly. It ends at about 0.15 r, where the bead marks the eye. mirror flips y so the
        // spiral winds the other way.
        for (int i = 0; i <= 48; ++i) {
            const double t = i / 48.0 * 2.2 * M_PI;
            const double rr = r * (1 - t / (2.6 * M_PI));
            const double x = rr * std::cos(t), y = rr * std::sin(t) * (mirror ? -1 : 1);
            pts.push_back(Rot(x, y, c.X, c.Y, a));
        }
        // The shadow copy is offset r/8 down and right and drawn with a wider pen (r/5, at least
        // 2) than the accent line (r/6), so it shows as an edge.
        W.SetPen(P.Shadow, std::max(2, int(r / 5)));
        std::vector<TPt> shadow = pts;
        for (TPt& p : shadow)
            p.X += int(r / 8), p.Y += int(r / 8);
        W.Polyline(shadow);
        W.SetPen(P.Accent, std::max(2, int(r / 6)));
        W.Polyline(pts);
        Bead(pts.back(), std::max(2, int(r / 5)));
    }

    // A rosette in each corner: petals of Bézier leaves around a bead.
    void Rosettes() {
        // r is half the band, so each rosette centre sits in the middle of the band at a corner.
        // Eight petals are spaced pi/4 apart, each centred 0.5 r out from the centre and pointing
        // outward.
        const int r = F.Band / 2;
        const TPt corners[] = {
            {OL() + r, OT() + r}, {OR() - r, OT() + r}, {OR() - r, OB() - r}, {OL() + r, OB() - r}};
        for (const TPt& c : corners) {
            for (int k = 0; k < 8; ++k) {
                const double a = k * M_PI / 4;
                Leaf(Rot(r * 0.5, 0, c.X, c.Y, a), r * 0.9, a, Shade(P.Accent, 0.9));
            }
            Bead(c, std::max(3, r / 4));
        }
    }

    void CornerScrolls() {
        const int r = F.Band / 2;
        // Each successive corner's scroll is turned a further quarter turn, so all four are
        // oriented the same way relative to their corners.
        Scroll({OL() + r, OT() + r}, r * 0.8, 0, false);
        Scroll({OR() - r, OT() + r}, r * 0.8, M_PI / 2, false);
        Scroll({OR() - r, OB() - r}, r * 0.8, M_PI, false);
        Scroll({OL() + r, OB() - r}, r * 0.8, -M_PI / 2, false);
    }

    // A crest of mirrored scrolls and leaves at the middle of the top and bottom.
    void Crests() {
        // On both the top and the bottom band, a mirrored scroll turned by pi sits left of centre
        // and a plain scroll sits right of it. A leaf at the centre points towards negative y, on
        // the bottom band as well.
        const int cx = F.W / 2, r = F.Band / 2;
        for (int y : {OT() + r, OB() - r}) {
            Scroll({cx - r, y}, r * 0.7, M_PI, true);
            Scroll({cx + r, y}, r * 0.7, 0, false);
            Leaf({cx, y}, r * 1.2, -M_PI / 2, Shade(P.Accent, 0.8));
        }
    }

    // Hatched inlay on the side bands.
    void Inlay() {
        // Applies to rectangular frames only. It takes one value from Rng for a hatch style 0..5.
        // The two rectangles lie inside the side bands, inset by a quarter band, and stop one band
        // short of the top and bottom.
        if (F.Oval || F.Rounded) return;
        const int q = F.Band / 4;
        W.SetPen(P.Dark, 1);
        W.SetHatchBrush(P.Dark, int(Rng() % 6));
        W.Rectangle(OL() + q, OT() + F.Band, IL() - q, OB() - F.Band);
        W.Rectangle(IR() + q, OT() + F.Band, OR() - q, OB() - F.Band);
    }
};

struct TDrawing {
    std::string Folder, Name;
    TFormat Format;
    TFrameShape Shape;
    int Palette;
    int Style; // which ornaments
};

// Builds 6 categories × 6 variants = 36 drawings, with k running 0..35 as the palette index. Even
// variants are EMF and odd ones WMF. Oval variants 3..5 swap width and height. Margin cycles 12,
// 16, 20 and band grows by 0, 10, 20. Variants 2 and 5 of a rounded category get square corners.
// For example, Huge variant 4 is Huge-5.emf: 1300×1000, margin 16, band 250, style 4.
std::vector<TDrawing> Drawings() {
    std::vector<TDrawing> v;
    struct Cat {
        const char* folder;
        int w, h, band;
        bool oval, rounded;
    } cats[] = {
        {"Simple", 1200, 900, 60, false, false}, {"Horiz", 1400, 900, 110, false, false},
        {"Vert", 900, 1300, 110, false, false},  {"Oval", 1100, 1300, 150, true, false},
        {"Huge", 1300, 1000, 230, false, false}, {"Other", 1200, 1000, 130, false, true},
    };
    int k = 0;
    for (const Cat& c : cats)
        for (int i = 0; i < 6; ++i, ++k) {
            TDrawing d;
            d.Folder = c.folder;
            d.Format = (i % 2 == 0) ? TFormat::Emf : TFormat::Wmf;
            d.Name = std::string(c.folder) + "-" + std::to_string(i + 1) +
                     (d.Format == TFormat::Emf ? ".emf" : ".wmf");
            const bool landscapeOval = c.oval && i >= 3;
            d.Shape = TFrameShape{landscapeOval ? c.h : c.w,
                                  landscapeOval ? c.w : c.h,
                                  12 + 4 * (i % 3),
                                  c.band + 10 * (i % 3),
                                  c.oval,
                                  c.rounded && i % 3 != 2};
            d.Palette = k;
            d.Style = i;
            v.push_back(d);
        }
    return v;
}

// Seeding from the palette index makes each drawing's random choices repeat from run to run. Style
// equals the variant index, so each category gets each ornament set once.
void Draw(TWriter& w, const TDrawing& d) {
    TArtist a(w, d.Shape, PaletteOf(d.Palette), unsigned(1000 + d.Palette));
    // The moulding's filled ellipses and rounded rectangles cover the middle: the window comes
    // after them, before the ornaments.
    a.Moulding(d.Folder == "Simple" ? 3 : 7);
    a.Window();
    a.Sheen();
    const double band = d.Shape.Band;
    switch (d.Style % 6) {
    case 0:
        // Simple frames skip the rosettes and crests that would crowd their narrow band. Inlay
        // does nothing on oval or rounded frames.
        a.Beads(std::max(4, int(band / 9)), band / 2);
        if (d.Folder != "Simple") a.Rosettes();
        break;
    case 1:
        a.Garland(band * 0.45, band / 2, Rgb(70, 120, 50));
        a.CornerScrolls();
        break;
    case 2:
        a.Inlay();
        a.Beads(std::max(3, int(band / 12)), band / 5);
        a.CornerScrolls();
        break;
    case 3:
        a.Garland(band * 0.5, band / 2, Shade(a.P.Accent, 0.85));
        if (d.Folder != "Simple") a.Crests();
        break;
    case 4:
        a.Beads(std::max(3, int(band / 10)), band / 4);
        a.Garland(band * 0.35, band * 0.7, Rgb(60, 110, 60));
        a.Rosettes();
        break;
    default:
        a.Inlay();
        a.Garland(band * 0.4, band / 2, Rgb(170, 60, 60));
        a.Crests();
        break;
    }
}

} // namespace

// Writes each drawing to a ".part" file and renames it only after the writer's scope has ended, so
// a finished name appears only once Finish has run. The filesystem calls used here throw on
// failure. Returns the number of files written, one per entry of Drawings.
int GenerateVectorFrames(const std::string& outDir) {
    namespace fs = std::filesystem;
    int n = 0;
    for (const TDrawing& d : Drawings()) {
        const fs::path dir = fs::path(outDir) / "Vector" / d.Folder;
        fs::create_directories(dir);
        const fs::path file = dir / d.Name;
        const fs::path temp = dir / (d.Name + ".part");
        {
            TWriter w(d.Format, temp.string(), d.Shape.W, d.Shape.H);
            Draw(w, d);
            w.Finish();
        }
        fs::rename(temp, file);
        ++n;
    }
    return n;
}

std::vector<std::string> VectorFolders() {
    // Must list the same folder names as the category table in Drawings.
    return {"Simple", "Horiz", "Vert", "Oval", "Huge", "Other"};
}

// Returns the colour every Window fill uses.
TColor32 VectorWindowColour() {
    return kWindow;
}

} // namespace kv::artgen
