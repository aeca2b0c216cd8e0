#include "styles/oval_dialog.h"

#include "core/error.h"
#include "document/mainform.h"

#include "styles/super_dialog.h"
#include <algorithm>

namespace kv {

void PlaceOvalLayer(TDocument& doc, const TBitmap32& photo, TBitmap32& layerPicture) {
    doc.SetBasePixels(photo);
    doc.Select(nullptr);
    doc.Layers().Clear();
    TBitmapLayer& layer = doc.Layers().Add<TBitmapLayer>();
    const int W = layerPicture.Width(), H = layerPicture.Height();
    layer.Bitmap.SwapPixels(layerPicture);
    layer.Bitmap.SetDrawMode(dmBlend);
    layer.Bitmap.SetStretchFilter(sfLinear);
    layer.SetLocation(TFloatRect{0, 0, float(W), float(H)});
    layer.SetScaled(true);
    layer.Tag = kTagOvalFrame;
    doc.Select(&layer);
}

TOvalis::TOvalis(TMainForm& form) : Form(form) {
    FView.SetSize(60);
    FView.ScrollMode = SMVertical;
    FView.Deferred = true;
    FView.SetDirectory(form.Platform.ProgramFolder() + "Super");
    if (FView.Count() > 0) FView.SetSelected(0);
    FView.OnClick = [this](int) { FViewClick(); };
    FView.OnDblClick = [this](int) { FViewDblClick(); };
}

bool TOvalis::Execute() {
    return Form.Platform.ShowModal(*this) == TModalResult::Ok;
}

void TOvalis::FormActivate() {
    fSnapshot.Take(Form.Doc);
    PreviewCurrent = false;
}

std::string TOvalis::SelectedTile() {
    if (FView.Selected() < 0 && FView.Count() > 0) FView.SetSelected(0);
    const std::string file = FView.SelectedFile();
    if (file.empty())
        throw Error("В папке \"" + Form.Platform.ProgramFolder() + "Super\" нет ни одной рамки.");
    return file;
}

void TOvalis::RenderOval() {
    PRG = 0;
    if (OnProgress) OnProgress();
    const TBitmap32 tile = LoadStyleTile(SelectedTile());
    TBitmap32 picture = kv::RenderOval(Form.Doc.CleanPhoto, tile, S, [this](int k) {
        PRG = k;
        if (OnProgress) OnProgress();
        Form.Platform.ProcessMessages();
    });
    PlaceOvalLayer(Form.Doc, Form.Doc.CleanPhoto, picture);
}

void TOvalis::Button3Click() {
    RenderOval();
    PreviewCurrent = true;
}

void TOvalis::FViewDblClick() {
    Button3Click();
    PreviewCurrent = false;
}

void TOvalis::Edit2Change(int dal) {
    S.Dal = std::clamp(dal, 1, 35);
    PreviewCurrent = false;
}

void TOvalis::RFMChange(int index) {
    S.RFM = index == 1 ? okSmooth : okNatural;
    PreviewCurrent = false;
}

void TOvalis::SButClick() {
    if (auto c = Form.Platform.ColorDialog(S.Bg)) S.Bg = *c & 0xFFFFFFu;
    PreviewCurrent = false;
}

void TOvalis::PButClick() {
    // Any picture format the loader reads; a tile narrower than two pixels gives its nearest pixel.
    TBitmap32 tile;
    tile.LoadFromFile(SelectedTile());
    S.Bg = TileSwatchColor(tile);
    PreviewCurrent = false;
}

void TOvalis::Button4Click() {
    if (!PreviewCurrent) RenderOval();
    fSnapshot.Clear();
}

void TOvalis::Button2Click() {
    if (fSnapshot.Taken()) fSnapshot.Restore(Form.Doc);
    fSnapshot.Clear();
}

void TOvalis::FormClose() {
    Button2Click();
}

} // namespace kv
