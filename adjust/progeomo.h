#pragma once
// Free transform: the "Geometry" dialog model TProGeomo, which warps the selected bitmap layer's
// picture, or the base picture, by dragging the four corners of a quad in a preview, and the warp
// itself for the editor and the batch tool.
#include "core/bitmap32.h"
#include "core/geometry.h"
#include "document/mainform.h"
#include "document/params.h"

#include <array>
#include <string>

namespace kv {

using TQuad = std::array<TPoint, 4>; // top-left, top-right, bottom-right, bottom-left

// The warped picture's size for a quad in preview pixels and the scale k to the full picture.
TExtent FreeTransformSize(const TQuad& P, double k);
// Warps full by the quad (preview pixels, scale k) into a new picture of FreeTransformSize: the
// full picture's outermost rows and columns become transparent and it is sampled with sfLinear
// (bilinear) or sfNearest. For a layer the picture's pixels are resampled as they are over a
// transparent background; otherwise they are blended over the opaque background colour and the
// result is opaque. Throws kv::Error(kDegenerateQuadText) when the quad has no projective mapping
// or the size is below 1 or beyond the bitmap limit.
TBitmap32 WarpPicture(const TBitmap32& full, const TQuad& P, double k, bool bilinear, bool layer,
                      TWinColor bg);
// "OK" of the dialog without a window: warps the selected bitmap layer (a geometry step; its
// location keeps its left and top and its display scale) or else the base picture (a canvas step;
// the clean photo follows). An empty document is left alone.
void RunFreeTransform(TMainForm& form, const TQuad& P, double k, TWinColor bg, bool bilinear);

// The dialog's two settings, for the command line (korvalis-batch --transform).
struct TProGeomoSettings : TSettings<TProGeomoSettings> {
    TWinColor Bg = 0xFFFFFF; // "Background Color"
    bool Bilinear = true;    // "Bilinear Interpolation"
    bool operator==(const TProGeomoSettings&) const = default;
    static std::span<const TParam<TProGeomoSettings>> Params();
};

class TProGeomo : public TDialogModel {
  public:
    explicit TProGeomo(TMainForm& form) : Form(form) {}
    std::string DialogName() const override { return "TProGeomo"; }
    TMainForm& Form;

    // Controls: "Background Color" (Panel1), "Bilinear Interpolation" (CheckBox1).
    TWinColor Panel1 = 0x00FFFFFF;
    bool CheckBox1 = true;
    // The preview's client size, which the window gives its preview.
    int ClientWidth = 640, ClientHeight = 480;

    TBitmap32 Full;    // a copy of the target, taken when shown
    TBitmap32 Preview; // Full scaled to fit the preview
    TBitmap32 Dst;     // the preview image: checkerboard, warped preview and the quad's outline
    double K = 1;      // full width / preview width
    TQuad P{};
    enum { kNoDrag = -1, kDragAll = 4 };
    int Drag = kNoDrag;
    TPoint Last{};
    double Phase = 0; // stipple phase of the crawling outline
    // Empty, or the degenerate-quad message while the quad has no mapping (shown in the window).
    std::string Problem;

    // Showing with the preview's client size: takes the target, fits the preview, resets the quad.
    // False (nothing to show) when the document is empty.
    bool FormShow(int clientWidth, int clientHeight);
    void ResetClick();
    void DstMouseDown(int x, int y);
    void DstMouseMove(int x, int y);
    void DstMouseUp();
    void SpeedButton1Click(); // the background colour dialog
    void CheckBox1Click(bool checked);
    // The application became idle: the outline crawls.
    void ApplicationIdle();
    // Whether "OK" may close the dialog; shows the degenerate-quad message when not.
    bool CanApply();
    void OkClick();
    void FormClose();
    void Redraw();

  private:
    void DrawOutline();
    TBitmapLayer* fLayer = nullptr;
};

} // namespace kv
