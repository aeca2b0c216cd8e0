/*
 * Turns a tile setting into a file and drives the artistic-frame dialog and its shadow dialog.
 * TShadow edits the shadow fields that TSuper inherits from its settings and redraws through
 * TSuper::Framing. Framing builds the framed picture from CleanPhoto before it touches the
 * document. Preview hides layer 0 and replaces the base picture. OK does the same, then clears the
 * selection and the layers and marks the base as framed.
 */
#include "styles/super_dialog.h"

#include "core/error.h"
#include "document/mainform.h"

namespace kv {

namespace {
std::string NoTilesText(const std::string& folder) {
    return "В папке \"" + folder + "\" нет ни одной рамки.";
}
} // namespace

std::string SuperTileFile(const std::string& programFolder, const std::string& value) {
    // Any '/' makes the value a path used as it is. Otherwise "Super/" is appended straight to
    // programFolder, so programFolder must end with its own separator.
    if (value.find('/') != std::string::npos) return value;
    if (!value.empty()) return programFolder + "Super/" + value;
    TTHumbview list;
    list.Deferred = true; // the listing only, no decoding
    list.SetDirectory(programFolder + "Super");
    if (list.Count() == 0) throw Error(NoTilesText(programFolder + "Super"));
    return list.Entry(0).FileName;
}

// ---- the shadow dialog ----

bool TShadow::ControlsEnabled() const {
    return Super.Shadow;
}

void TShadow::CheckBox2Click(bool checked) {
    Super.Shadow = checked;
}

void TShadow::SpeedButton4Click() {
    // Only the low three bytes of the chosen colour are kept.
    if (auto c = Super.Form.Platform.ColorDialog(Super.Bg)) Super.Bg = *c & 0xFFFFFFu;
}

void TShadow::Button4Click() {
    Super.Framing();
    if (Super.FITA) Super.Form.FitToWindowClick();
}

// ---- the artistic-frames dialog ----

TSuper::TSuper(TStyleCommands& owner) : TStyleDialog(owner) {
    FView.SetSize(60);
    FView.ScrollMode = SMVertical;
    FView.Deferred = true;
    FView.SetDirectory(Form.Platform.ProgramFolder() + "Super");
    // A first tile is selected up front, so Framing has a file even if the user never clicks.
    if (FView.Count() > 0) FView.SetSelected(0);
    FView.OnDblClick = [this](int) { FViewDblClick(); };
}

void TSuper::Framing() {
    std::string file;
    if (!Tile.empty()) {
        file = SuperTileFile(Form.Platform.ProgramFolder(), Tile);
    } else {
        if (FView.Selected() < 0 && FView.Count() > 0) FView.SetSelected(0);
        file = FView.SelectedFile();
        if (file.empty()) throw Error(NoTilesText(Form.Platform.ProgramFolder() + "Super"));
    }
    // Each run starts from CleanPhoto, not from the current base, so repeated previews replace the
    // frame instead of framing the frame.
    TBitmap32 framed = kv::Framing(Form.Doc.CleanPhoto, LoadStyleTile(file), *this);
    TDocument& doc = Form.Doc;
    if (doc.Layers().Count() > 0) doc.Layers()[0].SetVisible(false);
    doc.TakeBasePixels(framed);
}

void TSuper::PreviewClick() {
    Framing();
    if (FITA) Form.FitToWindowClick();
}

void TSuper::OkClick() {
    // The frame is made before the layers go, so a bad tile leaves the document as it was.
    Framing();
    TDocument& doc = Form.Doc;
    doc.Select(nullptr);
    doc.Layers().Clear();
    if (FITA) Form.FitToWindowClick();
    doc.MarkBaseFramed();
}

void TSuper::Button1Click() {
    Form.Platform.ShowModal(ShadowDialog);
}

void TSuper::SetBatchParam(std::string_view name, std::string_view value) {
    // The cast makes the parameter table write straight into this dialog's own settings fields.
    SetParamText(TSuperSettings::Params(), static_cast<TSuperSettings&>(*this), name, value);
}

} // namespace kv
