#include "styles/super_dialog.h"

#include "core/error.h"
#include "document/mainform.h"

namespace kv {

std::string SuperTileFile(const std::string& programFolder, const std::string& value) {
    if (value.find('/') != std::string::npos) return value;
    if (!value.empty()) return programFolder + "Super/" + value;
    TTHumbview list;
    list.Deferred = true; // the listing only, no decoding
    list.SetDirectory(programFolder + "Super");
    if (list.Count() == 0) throw Error("В папке \"" + programFolder + "Super\" нет ни одной рамки.");
    return list.Entry(0).FileName;
}

// ---- the shadow dialog ----

bool TShadow::ControlsEnabled() const {
    return Super.S.Shadow;
}

void TShadow::CheckBox2Click(bool checked) {
    Super.S.Shadow = checked;
}

void TShadow::SpeedButton4Click() {
    if (auto c = Super.Form.Platform.ColorDialog(Super.S.Bg)) Super.S.Bg = *c & 0xFFFFFFu;
}

void TShadow::Button4Click() {
    Super.Framing();
    if (Super.FITA) Super.Form.FitToWindowClick();
}

// ---- the artistic-frames dialog ----

TSuper::TSuper(TMainForm& form) : Form(form) {
    FView.SetSize(60);
    FView.ScrollMode = SMVertical;
    FView.Deferred = true;
    FView.SetDirectory(form.Platform.ProgramFolder() + "Super");
    if (FView.Count() > 0) FView.SetSelected(0);
    FView.OnDblClick = [this](int) { FViewDblClick(); };
}

bool TSuper::Execute() {
    return Form.Platform.ShowModal(*this) == TModalResult::Ok;
}

void TSuper::FormActivate() {
    fSnapshot.Take(Form.Doc);
}

void TSuper::Framing() {
    if (FView.Selected() < 0 && FView.Count() > 0) FView.SetSelected(0);
    const std::string file = FView.SelectedFile();
    if (file.empty())
        throw Error("В папке \"" + Form.Platform.ProgramFolder() + "Super\" нет ни одной рамки.");
    TBitmap32 framed = kv::Framing(Form.Doc.CleanPhoto, LoadStyleTile(file), S);
    TDocument& doc = Form.Doc;
    if (doc.Layers().Count() > 0) doc.Layers()[0].SetVisible(false);
    doc.TakeBasePixels(framed);
}

void TSuper::Button3Click() {
    Framing();
    if (FITA) Form.FitToWindowClick();
}

void TSuper::Button4Click() {
    // The frame is made before the layers go, so a bad tile leaves the document as it was.
    Framing();
    TDocument& doc = Form.Doc;
    doc.Select(nullptr);
    doc.Layers().Clear();
    if (FITA) Form.FitToWindowClick();
    doc.MarkBaseFramed();
    fSnapshot.Clear();
}

void TSuper::Button2Click() {
    if (fSnapshot.Taken()) fSnapshot.Restore(Form.Doc);
    fSnapshot.Clear();
}

void TSuper::FormClose() {
    Button2Click();
}

void TSuper::Button1Click() {
    Form.Platform.ShowModal(Shadow);
}

// Placeholder snapshot (base picture only).
void TStyleSnapshot::Take(const TDocument& doc) {
    fBase = doc.Base();
    fTaken = true;
}
void TStyleSnapshot::Restore(TDocument& doc) const {
    doc.SetBasePixels(fBase);
}
void TStyleSnapshot::Clear() {
    fBase.Delete();
    fTaken = false;
}

} // namespace kv
