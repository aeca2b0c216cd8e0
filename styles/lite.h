#pragma once
// "Детские рамки" (TClasa, folder "Children") and "Лёгкие рамки" (TLites, folder "Lite"): a finished
// frame picture with a window of one flat colour, laid over the photo as one scaled layer (turned a
// quarter turn when its orientation differs), its window colour made transparent. LiteFrame is the
// generator, AddBorder the optional white margin around the photo.
#include "core/bitmap32.h"
#include "document/params.h"
#include "document/thumbview.h"
#include "styles/style_dialog.h"

#include <string>

namespace kv {

class TDocument;

struct TLiteSettings : TSettings<TLiteSettings> {
    std::string Picture; // a name in the dialog's folder or a path; "" = the browser's selection
    int Dal = 3;         // "Отдалить (в %)": white margin in per cent of the photo's width
    bool operator==(const TLiteSettings&) const = default;
    static std::span<const TParam<TLiteSettings>> Params();
};

// The table's check plus a non-empty picture name.
void CheckLiteParam(std::string_view name, std::string_view value);

// True when a picture of pw x ph is turned for a base picture of bw x bh: one is landscape or
// square and the other portrait or square (a square on a square is turned too).
bool FrameNeedsTurn(int pw, int ph, int bw, int bh);
// A quarter turn clockwise: out(H - 1 - y, x) = in(x, y).
TBitmap32 TurnClockwise(const TBitmap32& in);
// The photo on a white canvas, round(W·dal/100) pixels more on every side.
TBitmap32 AddBorder(const TBitmap32& cleanPhoto, int dal);
// The layer picture of LiteFrame: the frame picture turned as needed, alpha 0 exactly where it
// equals its centre pixel, 255 elsewhere.
TBitmap32 LiteLayerPicture(const TBitmap32& frame, int baseWidth, int baseHeight);
// The base picture (clean photo or margined) and the layer laid over all of it, selected.
void LayFrameLayer(TDocument& doc, TBitmap32& base, TBitmap32& layerPicture);

class TLiteDialog : public TStyleDialog, public TLiteSettings {
  public:
    TLiteDialog(TStyleCommands& owner, std::string folder);

    TTHumbview FView; // the folder's pictures; double-click previews
    bool FITA = true; // "Умещать в окне при просмотре"
    const std::string& FolderName() const { return fFolder; }

    void Edit2Change(int dal);
    // The generator, then the fit to the window when FITA is checked.
    void LiteFrame();
    void FViewDblClick() { LiteFrame(); }

    void PreviewClick() override;
    void OkClick() override;
    void SetBatchParam(std::string_view name, std::string_view value) override;

  protected:
    void FormActivateOwn() override;

  private:
    std::string PictureFile();
    std::string fFolder;
};

class TClasa : public TLiteDialog {
  public:
    explicit TClasa(TStyleCommands& owner) : TLiteDialog(owner, "Children") {}
    std::string DialogName() const override { return "TClasa"; }
};

class TLites : public TLiteDialog {
  public:
    explicit TLites(TStyleCommands& owner) : TLiteDialog(owner, "Lite") {}
    std::string DialogName() const override { return "TLites"; }
};

} // namespace kv
