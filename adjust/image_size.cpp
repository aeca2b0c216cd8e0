/*
 * Resizes the base picture through the TRasm dialog model or directly through ResizeImage. The
 * model keeps width, height and a size in kilobytes in step. The Edit handlers clamp the typed
 * value and recompute the others, keeping the aspect RW : RH when Prop is set. ResizeImage
 * resamples the base picture and scales the positions of positioned layers by the same factors.
 */
#include "adjust/image_size.h"

#include "adjust/picture_ops.h"
#include "core/error.h"
#include "core/round.h"
#include "document/history.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

int KiloBytes(long long w, long long h) {
    // The result is Round(w · h · 4 / 1024) clamped to the size range, so 100 × 100 gives
    // Round(39.06) = 39.
    return int(std::clamp<long long>(RoundRatio(w * h, 4, 1024), kSizeKbMin, kSizeKbMax));
}

int Side(long long num, long long den) {
    return int(std::clamp<long long>(RoundRatio(num, den), kSideMin, kSideMax));
}

int Side(double v) {
    // An infinite or NaN side becomes kSideMax before any conversion to an integer.
    if (!std::isfinite(v)) return kSideMax;
    return int(std::clamp<long long>(RoundHalfEven(v), kSideMin, kSideMax));
}

} // namespace

std::span<const TParam<TRasmSettings>> TRasmSettings::Params() {
    static const TParam<TRasmSettings> t[] = {
        Param<&TRasmSettings::UpDown1>({"UpDown1", "Ширина", TParamKind::Integer, kSideMin, kSideMax}),
        Param<&TRasmSettings::UpDown2>({"UpDown2", "Высота", TParamKind::Integer, kSideMin, kSideMax}),
        Param<&TRasmSettings::UpDown3>({"UpDown3", "Размер", TParamKind::Integer, kSizeKbMin, kSizeKbMax}),
        Param<&TRasmSettings::Prop>({"Prop", "Сохранять пропорции", TParamKind::Flag}),
        Param<&TRasmSettings::Resample>({"Resample", "Метод ресэмплинга:", TParamKind::Choice, 0, 2,
                                         "nearest|linear2|spline",
                                         "Ближайший сосед|Билинейная (оптимально)|Сплайн (мягко)"}),
    };
    return t;
}

TStretchFilter ResampleFilter(int item) {
    switch (item) {
    case 1:
        return sfLinear2;
    case 2:
        return sfSpline;
    // Any item other than 1 or 2 gives nearest neighbour.
    default:
        return sfNearest;
    }
}

void ResizeImage(TMainForm& form, int width, int height, int resample) {
    if (width < kSideMin || width > kSideMax || height < kSideMin || height > kSideMax)
        throw Error("Ширина и высота могут лежать в диапазоне от 1 до 10000 точек.");
    TDocument& doc = form.Doc;
    if (doc.Empty()) return;
    // The size step is recorded, and the size display and clean photo are refreshed, even when the
    // size is unchanged.
    RecordSizeStep(doc);
    TBitmap32& base = doc.Base();
    const int W = base.Width(), H = base.Height();
    if (width != W || height != H) {
        const double sx = double(W) / width, sy = double(H) / height;
        TBitmap32 resized(width, height);
        base.SetStretchFilter(ResampleFilter(resample));
        StretchTransfer(resized, resized.BoundsRect(), base, base.BoundsRect());
        BecomeCopyOf(base, resized);
        TLayerCollection& layers = doc.Layers();
        layers.BeginUpdate();
        for (int i = 0; i < layers.Count(); ++i) {
            auto* pos = dynamic_cast<TPositionedLayer*>(&layers[i]);
            if (!pos) continue;
            const TFloatRect r = pos->Location();
            // Layer edges are divided by the picture's own factors. Halving a picture 1000 wide
            // gives sx = 2, so a left edge at 301 moves to RoundHalfEven(150.5) = 150.
            pos->SetLocation(TFloatRect{float(RoundHalfEven(r.Left / sx)), float(RoundHalfEven(r.Top / sy)),
                                        float(RoundHalfEven(r.Right / sx)),
                                        float(RoundHalfEven(r.Bottom / sy))});
        }
        layers.EndUpdate();
    }
    ShowPictureSize(form);
    doc.RefreshCleanPhoto();
}

void TRasm::FormShow() {
    const TBitmap32& b = Form.Doc.Base();
    UpDown1 = std::clamp(b.Width(), kSideMin, kSideMax);
    UpDown2 = std::clamp(b.Height(), kSideMin, kSideMax);
    Resample = 0;
    UpdateSize();
    if (!b.Empty()) {
        // An empty picture keeps the previous RW and RH.
        RW = b.Width();
        RH = b.Height();
    }
}

void TRasm::UpdateSize() {
    UpDown3 = KiloBytes(UpDown1, UpDown2);
}

void TRasm::Edit1Change(int width) {
    UpDown1 = std::clamp(width, kSideMin, kSideMax);
    // With RW = 400, RH = 300 and Prop set, a width of 200 gives Side(60000, 400) = 150.
    if (RW != 0 && Prop) UpDown2 = Side((long long)UpDown1 * RH, RW); // width / R
    UpdateSize();
}

void TRasm::Edit2Change(int height) {
    UpDown2 = std::clamp(height, kSideMin, kSideMax);
    if (RW != 0 && Prop) UpDown1 = Side((long long)UpDown2 * RW, RH); // height × R
    UpdateSize();
}

void TRasm::Edit3Change(int kilobytes) {
    UpDown3 = std::clamp(kilobytes, kSizeKbMin, kSizeKbMax);
    const TBitmap32& b = Form.Doc.Base();
    if (b.Empty()) return;
    const double W = b.Width(), H = b.Height();
    // k is the square root of the current size in kilobytes over the requested one, so both sides
    // shrink by the same factor. A 1000 × 1000 picture (3906.25) asked for 977 gives k ≈ 2 and
    // sides of 500.
    const double k = std::sqrt((W * H * 4.0 / 1024.0) / UpDown3);
    // The sides come from the base picture, not from UpDown1 and UpDown2, and UpDown3 keeps the
    // typed value instead of being recomputed.
    UpDown1 = Side(W / k);
    UpDown2 = Side(H / k);
}

} // namespace kv
