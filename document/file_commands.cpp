/*
 * Runs the file menu: opening, saving, saving as and export. Every way of opening ends in Open;
 * all but the command line first pass MayReplaceDocument, which offers to save a modified
 * document. Open loads the file first and only then resets the dialog names, menu states, recent
 * list, status bar, clean photo, history and framed marker. Saving writes either a project, for
 * formats without a Write function, or the picture from ComposeForOutput, held by CompositeScope,
 * which deletes the composite when the write returns or throws. SaveClick falls back to
 * SaveAsClick when no name or format is known.
 */
#include "document/file_commands.h"

#include "document/history.h"
#include "document/mainform.h"
#include "document/project.h"

#include <algorithm>
#include <filesystem>

namespace kv {

namespace {

// Frees the composite however the save that made it ends.
struct CompositeScope {
    // picture refers to either the base picture or the composite. When it is the base picture,
    // ComposeForOutput has already deleted the composite.
    TDocument& doc;
    const TBitmap32& picture;
    explicit CompositeScope(TDocument& d) : doc(d), picture(d.ComposeForOutput()) {}
    ~CompositeScope() { doc.Composite.Delete(); }
};

} // namespace

TFileCommands::TFileCommands(TMainForm& form) : Form(form) {
    TMenuModel& m = Form.Menus;
    fBindings.push_back(m.Bind(TCommandId::Open, [this] { OpenClick(); }));
    fBindings.push_back(m.Bind(TCommandId::Save, [this] { SaveClick(); }));
    fBindings.push_back(m.Bind(TCommandId::SaveAs, [this] { SaveAsClick(); }));
    // ExportFormat returns null past the last format, which ends the loop. p is captured by value,
    // so each binding exports its own position.
    for (int p = 0; const TFormatRow* f = ExportFormat(p); ++p)
        fBindings.push_back(m.Bind(f->ExportCommand, [this, p] { ExportClick(p); }));
}

// ---- Opening ------------------------------------------------------------------------------------

bool TFileCommands::AskToSave() {
    if (!Form.Doc.IsModified()) return true;
    switch (Form.Platform.MessageBox(kAskToSaveText, TMsgButtons::YesNoCancel)) {
    case TMsgAnswer::Yes:
        // SaveClick can open Save As; cancelling there returns false, which also stops the command
        // that asked.
        return SaveClick(); // go on only when the picture was saved
    case TMsgAnswer::No:
        return true;
    default:
        return false;
    }
}

bool TFileCommands::MayReplaceDocument() {
    // The snapshot is deleted before the question, so it is gone even when the user cancels.
    Form.EffectSnapshot.Delete();
    // An empty document has nothing to lose, so no question is asked.
    return Form.Doc.Empty() || AskToSave();
}

void TFileCommands::OpenClick() {
    TShellState& shell = Form.Shell;
    if (!MayReplaceDocument()) {
        // The frame panel's visibility follows whether a picture is open.
        shell.Panel13Visible = !Form.Doc.Empty();
        Form.ShellChanged();
        return;
    }
    TFileDialogOptions o;
    o.Filter = kOpenFilter;
    o.FileName = OpenDialogFileName;
    const auto r = Form.Platform.OpenFileDialog(o);
    if (!r || r->FileName.empty()) {
        Form.Repaint();
        shell.Panel13Visible = !Form.Doc.Empty();
        Form.ShellChanged();
        return;
    }
    Open(r->FileName, TOpenWay::Dialog);
}

void TFileCommands::RecentItemClick(int index) {
    const TRecentFiles& recent = Form.Recent;
    if (index < 0 || index >= int(recent.Captions.size()) || recent.IsPlaceholder(index)) return;
    // Copied by value before the question, because saving there may add an item and shift
    // Captions; Open then finds the name again by its text.
    const std::string name = recent.Captions[std::size_t(index)];
    if (!MayReplaceDocument()) return;
    Open(name, TOpenWay::Recent);
}

bool TFileCommands::OpenDroppedFile(const std::string& name) {
    if (name.empty() || !MayReplaceDocument()) return false;
    Open(name, TOpenWay::Dropped);
    return true;
}

void TFileCommands::OpenCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) return;
    std::string name = args[0];
    // Arguments are joined with single spaces, so a name with spaces passed as several arguments
    // comes back whole: "my" and "photo.png" give "my photo.png".
    for (std::size_t i = 1; i < args.size(); ++i)
        name += " " + args[i];
    // This path runs without MayReplaceDocument, so no save question is asked.
    Open(name, TOpenWay::CommandLine);
}

void TFileCommands::Open(const std::string& name, TOpenWay way) {
    TDocument& doc = Form.Doc;
    TMenuModel& menus = Form.Menus;
    TRecentFiles& recent = Form.Recent;
    TLoadedFile loaded = LoadDocumentFile(name, Form.Platform); // a failure leaves everything as it was
    // The open name becomes the loaded file and the save name is dropped, so CurrentFileName names
    // the opened file.
    OpenDialogFileName = name;
    SaveDialogFileName.clear();
    ApplyLoadedFile(doc, std::move(loaded));
    // A command-line open decides the Save item's state by its own rule on the name.
    menus.SetEnabled(TCommandId::Save, way == TOpenWay::CommandLine ? SaveEnabledAfterCommandLine(name)
                                                                    : SaveEnabledAfterOpen(name));
    menus.SetEnabled(TCommandId::SaveAs, true);

    // A name already listed stays where it is; a click on it moves the marker there. Saving in the
    // question may have added an item above the clicked one, so it is looked up by name.
    const auto listed = std::find(recent.Captions.begin(), recent.Captions.end(), name);
    // A new name is added. A listed name keeps its place, and only a click in the list moves the
    // marker to it.
    if (listed == recent.Captions.end())
        recent.Add(name);
    else if (way == TOpenWay::Recent)
        recent.MarkerIndex = int(listed - recent.Captions.begin());

    TShellState& shell = Form.Shell;
    shell.StatusPanel0 = name;
    // The name panel leaves 400 pixels of the status bar: a client width of 1200 gives 800.
    shell.StatusPanel0Width = shell.StatusBarClientWidth - 400;
    shell.StatusPanel1 = std::to_string(doc.Base().Width()) + "x" + std::to_string(doc.Base().Height());
    // The freshly loaded picture carries no frame, so it becomes the clean photo and the framed
    // marker is cleared.
    doc.CleanPhoto.Assign(doc.Base());
    ClearHistory(doc);
    doc.ClearBaseFramed();
    menus.SetEnabled(TCommandId::Undo, false);
    menus.SetEnabled(TCommandId::Redo, false);
    shell.Panel13Visible = !doc.Empty();

    // Every way shows the frame panel and fits a large picture (the side panel is hidden only
    // until a picture is opened); a picture named on the command line keeps the mark loading left.
    ShowPanelAndFit();
    Form.Repaint();
    // Set after the fit and repaint, which may change the view and so set the modified mark
    // through the document's subscription.
    if (way != TOpenWay::CommandLine) doc.Modified = kMarkClean;
    Form.ShellChanged();
}

void TFileCommands::ShowPanelAndFit() {
    TShellState& shell = Form.Shell;
    shell.SidePanelVisible = shell.SidePanelChecked = true;
    Form.ShellChanged(); // the window shows the panel first, so the fit uses the view's new size
    const TDocument& doc = Form.Doc;
    const TImgView32& v = doc.ImgView;
    // Uses a margin of 20 pixels: a 1000 x 700 view fits a 990 x 600 picture because 980 < 990. A
    // picture that fits keeps its scale.
    if (v.ClientWidth() - 20 < doc.Base().Width() || v.ClientHeight() - 20 < doc.Base().Height())
        FitToWindow(Form.Zoom, Form.Doc);
}

// ---- Saving and export --------------------------------------------------------------------------

bool TFileCommands::SaveClick() {
    TDocument& doc = Form.Doc;
    if (doc.Empty()) return false;
    // Without a name "Сохранить как..." does the whole job.
    if (OpenDialogFileName.empty() && SaveDialogFileName.empty()) return SaveAsClick();
    const std::string name = CurrentFileName();
    // A name whose format cannot be written again goes through Save As.
    const TFormatRow* format = SavedFormatOf(name);
    if (!format) return SaveAsClick();
    if (format->Write) {
        // The scope ends with this block, so the composite is freed as soon as the file is
        // written.
        CompositeScope composite(doc);
        format->Write(composite.picture, name, TWriteOptions{}); // JPEG at 100, GIF reduced by the encoder
    } else {
        WriteProject(doc, name);
    }
    doc.Modified = kMarkClean;
    return true;
}

bool TFileCommands::ConfirmOverwrite(const std::string& written, const std::string& confirmed) {
    if (written == confirmed) return true; // the dialog has asked about this name itself
    std::error_code ec;
    // exists with an error code returns false when the check itself fails, so such a name is
    // written without a question.
    if (!std::filesystem::exists(written, ec)) return true;
    return Form.Platform.MessageBox("Файл " + written + " уже существует. Заменить его?",
                                    TMsgButtons::OkCancel) == TMsgAnswer::Ok;
}

bool TFileCommands::WritePicture(const std::string& name, const TFormatRow& format) {
    TDocument& doc = Form.Doc;
    if (!format.Write) {
        WriteProject(doc, name); // the layers as they are, not the composite
        return true;
    }
    CompositeScope composite(doc);
    const TBitmap32& c = composite.picture;
    TWriteOptions options;
    if (format.Format == TPictureFormat::Jpeg) {
        Form.Repaint();
        // Cancelling either dialog returns false before anything is written; the composite scope
        // still frees the composite.
        if (Form.Platform.ShowModal(Compress) != TModalResult::Ok) return false;
        options.Quality = Compress.Quality();
    } else if (format.Format == TPictureFormat::Gif) {
        GifType.Source = &c;
        GifType.FormActivate();
        const TModalResult r = Form.Platform.ShowModal(GifType);
        // Source is cleared once the dialog closes, because the picture it points to is deleted
        // when composite goes out of scope.
        GifType.Source = nullptr;
        if (r != TModalResult::Ok) return false;
        options.Colours = GifType.Colours();
    }
    format.Write(c, name, options);
    return true;
}

bool TFileCommands::SaveAsClick() {
    TDocument& doc = Form.Doc;
    if (doc.Empty()) return false;
    TFileDialogOptions o;
    o.Filter = kSaveFilter;
    o.FilterIndex = SaveDialogFilterIndex;
    o.FileName = SaveDialogFileName;
    const auto r = Form.Platform.SaveFileDialog(o);
    if (!r || r->FileName.empty()) return false;
    // A filter index outside 1..kSaveFilterCount falls back to 1; for example, 0 gives 1.
    const int index = r->FilterIndex >= 1 && r->FilterIndex <= kSaveFilterCount ? r->FilterIndex : 1;
    SaveDialogFilterIndex = index;
    const TSaveAsTarget target = SaveAsTarget(r->FileName, index);
    const std::string& written = target.FileName;
    // SaveAsTarget may give a name other than the one chosen in the dialog; only then does this
    // ask about overwriting.
    if (!ConfirmOverwrite(written, r->FileName)) return false;
    // Filter indices start at 1, while SaveFormats starts at 0.
    if (!WritePicture(written, SaveFormats()[std::size_t(target.FilterIndex - 1)])) return false;
    // The open name is cleared so that CurrentFileName returns the written name and the next Save
    // writes there.
    OpenDialogFileName.clear();
    SaveDialogFileName = written;
    if (!Form.Recent.Contains(written)) Form.Recent.Add(written);
    Form.Menus.SetEnabled(TCommandId::Save, true);
    Form.Menus.SetEnabled(TCommandId::SaveAs, true);
    Form.Shell.StatusPanel0 = written;
    Form.Repaint();
    doc.Modified = kMarkClean;
    Form.ShellChanged();
    return true;
}

bool TFileCommands::ExportClick(int position) {
    const TFormatRow* format = ExportFormat(position);
    if (!format) return false;
    // The Save As dialog opens with this format's filter chosen; the dialog's own result still
    // decides what is written.
    SaveDialogFilterIndex = FilterIndexOf(format->Format);
    return SaveAsClick();
}

} // namespace kv
