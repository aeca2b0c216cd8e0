#pragma once
// The page layout of a printed picture: page size, the area the margins leave, the picture's size
// by size mode, its place on the 3 x 3 grid, the device rectangle it is drawn into, and the gamma
// table its colours go through. Plain arithmetic on inches and device pixels; the print dialog's
// preview and the print job both call LayoutPage.
#include "core/bitmap32.h"
#include "core/geometry.h"
#include "document/platform.h"

#include <array>
#include <cstdint>
#include <string>

namespace kv {

// "Normal", "Fit to page", "Stretch to page", "Specified size" (the items of the size box).
enum class TPrintSizeMode { Normal = 0, FitToPage = 1, StretchToPage = 2, Specified = 3 };
enum class THorzPlace { Left, Centre, Right };
enum class TVertPlace { Top, Centre, Bottom };

// Typed lengths are kept in this range (cm) before the layout: margins from 0, sizes from 0.01.
constexpr double kMaxLengthCm = 1000.0;
constexpr double kMinSizeCm = 0.01;
constexpr double kCmPerInch = 2.54;

struct TPrintSettings {
    double Top = 1 / kCmPerInch, Left = 1 / kCmPerInch, Right = 1 / kCmPerInch,
           Bottom = 1 / kCmPerInch; // inches
    THorzPlace Horz = THorzPlace::Centre;
    TVertPlace Vert = TVertPlace::Centre;
    TPrintSizeMode Size = TPrintSizeMode::FitToPage;
    double Width = 6 / kCmPerInch, Height = 4 / kCmPerInch; // inches, for TPrintSizeMode::Specified
    double Gamma = 1;
};

// The drawing surface: resolution in pixels per inch and the printable area in pixels.
struct TPrintDevice {
    TPoint Dpi{600, 600};
    TExtent Area{};
};

struct TPageLayout {
    double PageWidth = 0, PageHeight = 0;   // pw, ph (inches)
    double AvailWidth = 0, AvailHeight = 0; // aw, ah
    double Width = 0, Height = 0;           // w, h: the picture's size
    double X = 0, Y = 0;                    // its top-left corner on the page
    TRect Pixels{};                         // device rectangle: left, top, right, bottom
    // False when the device has no area or resolution, or the margins leave no room: then nothing
    // is drawn and Pixels is empty.
    bool HasRoom = false;
};

// picture: its size in pixels; pictureDpi: its own resolution (the screen's for a composed picture).
TPageLayout LayoutPage(const TPrintSettings& s, const TPrintDevice& device, TExtent picture,
                       TPoint pictureDpi);

// The 3 x 3 grid: button 1..9, rows top to bottom, each left to right.
THorzPlace HorzPlaceOf(int button);
TVertPlace VertPlaceOf(int button);

// A typed number: read as a real; failing that, with its comma turned into a point (or, without a
// comma, its point into a comma) and read again; failing that too, the fallback. Leading and
// trailing blanks are ignored; infinities and NaN count as failures. Independent of the locale.
double ReadReal(const std::string& text, double fallback);
// A value written back into an edit box: at most `decimals` decimals, no trailing zeros, a point.
std::string FormatReal(double value, int decimals);

// round(255 * (v / 255)^(1 / g)) limited to 0..255; the identity when g == 1 or g <= 0.
std::array<std::uint8_t, 256> GammaTable(double g);
bool GammaChangesColours(double g);
// Every colour channel through the table; alpha is left alone.
void ApplyGamma(TBitmap32& picture, const std::array<std::uint8_t, 256>& table);
void ApplyGamma(TBitmap32& picture, const TRect& area, const std::array<std::uint8_t, 256>& table);

} // namespace kv
