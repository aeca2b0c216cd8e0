/*
 * Works out where a picture lands on a printed page, plus the number and colour helpers the print
 * dialog needs. LayoutPage converts the device's resolution and area into page inches and
 * subtracts the margins. It sizes the picture by the size mode, places it on the 3 x 3 grid and
 * truncates the result to device pixels through TruncPixels. ReadReal parses edit-box text through
 * ParseWhole and std::from_chars, and FormatReal writes a value back. GammaTable builds a
 * 256-entry lookup that ApplyGamma runs over the colour channels of a bitmap rectangle.
 */
#include "print/layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kv {

namespace {

// trunc towards zero, kept inside the range a device coordinate can take.
int TruncPixels(double v) {
    // Clamping first keeps the conversion to int defined, since 1e9 fits in an int.
    constexpr double kLimit = 1e9;
    return int(std::trunc(std::clamp(v, -kLimit, kLimit)));
}

// Accepts only a whole trimmed string that is one finite number, and leaves out untouched on
// failure: " +2.5 " gives 2.5, while "2.5cm" and "1,5" fail.
bool ParseWhole(const std::string& s, double& out) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    if (b < e && s[b] == '+') ++b; // from_chars takes no plus sign
    if (b == e) return false;
    double v = 0;
    const auto r = std::from_chars(s.data() + b, s.data() + e, v, std::chars_format::general);
    // The pointer check rejects trailing text; isfinite rejects the "inf" and "nan" spellings that
    // from_chars accepts.
    if (r.ec != std::errc() || r.ptr != s.data() + e || !std::isfinite(v)) return false;
    out = v;
    return true;
}

} // namespace

// Buttons are numbered row by row, so 1, 4 and 7 form the left column; any other number, including
// ones outside 1..9, gives Centre.
THorzPlace HorzPlaceOf(int button) {
    switch (button) {
    case 1:
    case 4:
    case 7:
        return THorzPlace::Left;
    case 3:
    case 6:
    case 9:
        return THorzPlace::Right;
    default:
        return THorzPlace::Centre;
    }
}

// Rows 1..3 are the top and 7..9 the bottom; 4..6 and out-of-range numbers give Centre.
TVertPlace VertPlaceOf(int button) {
    if (button >= 1 && button <= 3) return TVertPlace::Top;
    if (button >= 7 && button <= 9) return TVertPlace::Bottom;
    return TVertPlace::Centre;
}

// For example, an area of 4800 x 6600 at 600 dpi is an 8 x 11 inch page, and 0.5 inch margins
// leave 7 x 10 inches. A 1200 x 600 picture fitted to that page becomes 7 x 3.5 inches. Centred,
// it sits at X 0.5 and Y 3.75. In pixels that is 300, 2250, 4500, 4350.
TPageLayout LayoutPage(const TPrintSettings& s, const TPrintDevice& device, TExtent picture,
                       TPoint pictureDpi) {
    TPageLayout L;
    const double dx = device.Dpi.X, dy = device.Dpi.Y;
    // No printer, a device that reports no area, or a preview box too small to hold a page.
    if (dx <= 0 || dy <= 0 || device.Area.Width <= 0 || device.Area.Height <= 0) return L;
    L.PageWidth = device.Area.Width / dx;
    L.PageHeight = device.Area.Height / dy;
    L.AvailWidth = L.PageWidth - (s.Left + s.Right);
    L.AvailHeight = L.PageHeight - (s.Top + s.Bottom);
    // The page sizes stay filled in even when there is no room or no picture, but HasRoom stays
    // false.
    if (L.AvailWidth <= 0 || L.AvailHeight <= 0 || picture.Width <= 0 || picture.Height <= 0) return L;

    switch (s.Size) {
    case TPrintSizeMode::Normal: {
        // A resolution of zero or less counts as 96 dpi. The size is not limited to the available
        // area, so the picture can spill into the margins.
        const double sx = pictureDpi.X > 0 ? pictureDpi.X : 96, sy = pictureDpi.Y > 0 ? pictureDpi.Y : 96;
        L.Width = picture.Width / sx;
        L.Height = picture.Height / sy;
        break;
    }
    case TPrintSizeMode::FitToPage: {
        // The aspect comes from the picture's pixels over the device resolution. k is the largest
        // scale that keeps both sides inside the available area, so one side touches it.
        const double w0 = picture.Width / dx, h0 = picture.Height / dy;
        const double k = std::min(L.AvailHeight / h0, L.AvailWidth / w0);
        L.Width = w0 * k;
        L.Height = h0 * k;
        break;
    }
    // Both sides fill the available area, so the aspect ratio is not kept.
    case TPrintSizeMode::StretchToPage:
        L.Width = L.AvailWidth;
        L.Height = L.AvailHeight;
        break;
    case TPrintSizeMode::Specified:
        L.Width = s.Width;
        L.Height = s.Height;
        break;
    }

    switch (s.Horz) {
    case THorzPlace::Left:
        L.X = s.Left;
        break;
    case THorzPlace::Centre:
        // When the picture is wider than the available area, the overflow is split over both
        // margins; Right then puts X left of s.Left.
        L.X = s.Left + (L.AvailWidth - L.Width) / 2;
        break;
    case THorzPlace::Right:
        L.X = s.Left + L.AvailWidth - L.Width;
        break;
    }
    switch (s.Vert) {
    case TVertPlace::Top:
        L.Y = s.Top;
        break;
    case TVertPlace::Centre:
        L.Y = s.Top + (L.AvailHeight - L.Height) / 2;
        break;
    case TVertPlace::Bottom:
        L.Y = s.Top + L.AvailHeight - L.Height;
        break;
    }

    // Left, top, width and height are each truncated on their own, so the right edge is left +
    // width rather than a truncation of the far edge.
    const int left = TruncPixels(dx * L.X), top = TruncPixels(dy * L.Y);
    const int width = TruncPixels(dx * L.Width), height = TruncPixels(dy * L.Height);
    L.Pixels = TRect{left, top, left + width, top + height};
    // A picture smaller than one device pixel in either direction leaves no room, even when the
    // margins allow it.
    L.HasRoom = width > 0 && height > 0;
    return L;
}

// "1,5" fails the first parse, becomes "1.5" and reads as 1.5; "1.5" succeeds directly.
double ReadReal(const std::string& text, double fallback) {
    double v = 0;
    if (ParseWhole(text, v)) return v;
    std::string other = text;
    if (other.find(',') != std::string::npos)
        std::replace(other.begin(), other.end(), ',', '.');
    else
        std::replace(other.begin(), other.end(), '.', ',');
    if (ParseWhole(other, v)) return v;
    return fallback;
}

// %.*f rounds to the given number of decimals. Zeros are trimmed only when a point is present, so
// "100" keeps its zeros. 2.5 with 4 decimals gives "2.5000" and then "2.5". -0.00001 gives
// "-0.0000", then "-0" and finally "0".
std::string FormatReal(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

// Also false for NaN, because NaN > 0 is false.
bool GammaChangesColours(double g) {
    return g != 1 && g > 0;
}

// With g = 2 the entry for 64 is 255 × sqrt(64 / 255) ≈ 127.75, which rounds to 128; entries 0 and
// 255 map to themselves for any g.
std::array<std::uint8_t, 256> GammaTable(double g) {
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        if (!GammaChangesColours(g)) {
            t[std::size_t(v)] = std::uint8_t(v);
            continue;
        }
        // nearbyint rounds halves to even in the default rounding mode.
        const double r = std::nearbyint(255.0 * std::pow(v / 255.0, 1.0 / g));
        t[std::size_t(v)] = std::uint8_t(std::clamp(r, 0.0, 255.0));
    }
    return t;
}

void ApplyGamma(TBitmap32& picture, const TRect& area, const std::array<std::uint8_t, 256>& table) {
    // The area is clipped to the bitmap, so any part outside it is ignored and an area wholly
    // outside changes no pixel.
    const TRect r = IntersectRect(area, TRect{0, 0, picture.Width(), picture.Height()});
    for (int y = r.Top; y < r.Bottom; ++y) {
        TColor32* p = picture.ScanLine(y);
        for (int x = r.Left; x < r.Right; ++x) {
            const TColor32 c = p[x];
            // Bytes 2, 1 and 0 each go through the table; the top byte is copied unchanged.
            p[x] = (c & 0xFF000000u) | (TColor32(table[(c >> 16) & 255]) << 16) |
                   (TColor32(table[(c >> 8) & 255]) << 8) | TColor32(table[c & 255]);
        }
    }
    picture.Changed();
}

void ApplyGamma(TBitmap32& picture, const std::array<std::uint8_t, 256>& table) {
    ApplyGamma(picture, TRect{0, 0, picture.Width(), picture.Height()}, table);
}

} // namespace kv
