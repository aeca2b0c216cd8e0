#include "document/mainform.h"

#include "core/codecs/codecs.h"
#include "core/error.h"
#include "document/history.h"
#include "document/project.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace kv {

namespace {

constexpr int kMinWindowWidth = 200, kMinWindowHeight = 150;
constexpr int kInitialWidth = 888, kInitialHeight = 641;

// Frees the composite however the command that made it ends.
struct CompositeScope {
    TDocument& doc;
    const TBitmap32& picture;
    explicit CompositeScope(TDocument& d) : doc(d), picture(d.ComposeForOutput()) {}
    ~CompositeScope() { doc.Composite.Delete(); }
};

} // namespace

TMainForm::TMainForm(TPlatform& platform) : Platform(platform) {
    Left = (Screen.Width - kInitialWidth) / 2;
    Top = (Screen.Height - kInitialHeight) / 2;
    Width = kInitialWidth;
    Height = kInitialHeight;
    FormRecord = DefaultFormRecord();
    BindShellCommands();
    SyncCheckMarks();
    fViewSubscription = Doc.ImgView.SubscribeChange([this] { ViewChanged(); });
}

TMainForm::~TMainForm() {
    Doc.ImgView.UnsubscribeChange(fViewSubscription);
}

// ---- Menus ------------------------------------------------------------------------------------

// The commands the form runs itself; the other subsystems bind theirs.
void TMainForm::BindShellCommands() {
    const std::pair<TCommandId, void (TMainForm::*)()> own[] = {
        {TCommandId::Exit, &TMainForm::ExitClick},
        {TCommandId::Undo, &TMainForm::UndoClick},
        {TCommandId::Redo, &TMainForm::RedoClick},
        {TCommandId::Copy, &TMainForm::CopyClick},
        {TCommandId::CopyAll, &TMainForm::CopyAllClick},
        {TCommandId::PasteAsNew, &TMainForm::PasteAsNewClick},
        {TCommandId::Scale100, &TMainForm::Scale100Click},
        {TCommandId::FitToWindow, &TMainForm::FitToWindowClick},
        {TCommandId::FullScreen, &TMainForm::FullScreenClick},
        {TCommandId::StepsPanel, &TMainForm::StepsPanelClick},
        {TCommandId::SidePanel, &TMainForm::SidePanelClick},
        {TCommandId::Help, &TMainForm::HelpClick},
        {TCommandId::Support, &TMainForm::SupportClick},
        {TCommandId::WebSite, &TMainForm::WebSiteClick},
        {TCommandId::About, &TMainForm::AboutClick},
    };
    // A named copy of the handler: clang 14 (the fuzz build) cannot capture a structured binding.
    for (const auto& row : own) {
        const auto fn = row.second;
        fBindings.push_back(Menus.Bind(row.first, [this, fn] { (this->*fn)(); }));
    }
    fBindings.push_back(Menus.Bind(TCommandId::PrinterSetup, [this] { Platform.PrinterSetupDialog(); }));
    fBindings.push_back(Menus.Bind(TCommandId::ClassicStyle, [this] { PanelStyleClick(false); }));
    fBindings.push_back(Menus.Bind(TCommandId::ModernStyle, [this] { PanelStyleClick(true); }));
}

void TMainForm::ShellChanged() {
    SyncCheckMarks();
    ApplyViewRules(); // a command may have changed what the rules look at after the last view change
    if (Shell.OnShellChanged) Shell.OnShellChanged();
}

void TMainForm::SyncCheckMarks() {
    Menus.SetChecked(TCommandId::StepsPanel, Shell.StepsPanelChecked);
    Menus.SetChecked(TCommandId::SidePanel, Shell.SidePanelChecked);
    Menus.SetChecked(TCommandId::ClassicStyle, !Shell.ModernStyle);
    Menus.SetChecked(TCommandId::ModernStyle, Shell.ModernStyle);
}

void TMainForm::ApplyViewRules() {
    // The tool buttons share the items' states, so the picture-dependent menus follow every change
    // (their rules are the same as on opening; opening "Эффекты" also clears the selection, which
    // a view change must not do).
    // The menus of these items: "Правка", "Изображение", "Рамки", "Эффекты" and "Вид".
    for (TCommandId id : {TCommandId::Undo, TCommandId::ColourBalance, TCommandId::FramePreset1,
                          TCommandId::Mosaic, TCommandId::Scale100})
        if (TMenu* m = Menus.FindMenu(Menus.MenuOf(id))) Menus.ApplyRules(*m);
}

void TMainForm::ViewChanged() {
    ApplyViewRules();
    Shell.StatusPanel1 = std::to_string(Doc.Base().Width()) + "x" + std::to_string(Doc.Base().Height());
    // The "Масштаб" box follows the view's scale whatever changed it (opening a picture sets 100 %).
    const std::string scale = ScalePercentText(Doc.ImgView.Scale());
    if (Zoom.Text != scale) {
        Zoom.Text = scale;
        Zoom.CaretPos = int(scale.size());
    }
}

void TMainForm::Repaint() {
    if (Doc.ImgView.OnInvalidate) Doc.ImgView.OnInvalidate();
}

// ---- Start-up and exit ------------------------------------------------------------------------

void TMainForm::FormCreate() {
    // Resolved here unless the caller has placed the folders already.
    if (Folders.Program.empty()) Folders = ResolveDataFolders(Platform.ProgramFolder());
    std::string text;
    // "View.atp": its first line is read and not used.
    ReadSettingsFile(Folders.SettingsReadPath(kViewFileName), text);

    TFormRecord rec = DefaultFormRecord();
    if (ReadSettingsFile(Folders.SettingsReadPath(kFormFileName), text))
        rec = DecodeFormRecord(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    ApplyFormRecord(rec);

    EffectSnapshot.Delete();
    AlphaStore.Delete();
    Spare1.Delete();
    Spare2.Delete();
    ClearHistory(Doc);
    InstallCustomPaintStage(Doc.ImgView);

    std::vector<std::string> lines{kRecentNeverWritten};
    if (ReadSettingsFile(Folders.SettingsReadPath(kDirsFileName), text)) lines = DecodeRecentList(text);
    Recent.Load(lines);
    ShellChanged();
}

void TMainForm::FormShow(const std::vector<std::string>& args) {
    Files.OpenCommandLine(args);
}

void TMainForm::ApplyFormRecord(const TFormRecord& rec) {
    FormRecord = rec;
    WindowState = rec.WindowState;
    if (rec.WindowState == 0 && rec.HasGeometry) {
        int w = rec.Width, h = rec.Height;
        if (w <= 0 || h <= 0) {
            w = kInitialWidth;
            h = kInitialHeight;
        }
        const int sw = std::max(Screen.Width, kMinWindowWidth),
                  sh = std::max(Screen.Height, kMinWindowHeight);
        Width = std::clamp(w, kMinWindowWidth, sw);
        Height = std::clamp(h, kMinWindowHeight, sh);
        Left = std::clamp<std::int64_t>(rec.Left, 0, sw - Width);
        Top = std::clamp<std::int64_t>(rec.Top, 0, sh - Height);
    }
    Shell.StepsPanelChecked = rec.StepsPanelText() == "Yes";
    Shell.SidePanelRight =
        true; // "Right" aligns it right; any other value keeps its initial place, the right
    Shell.ModernStyle = rec.PanelStyle == "Modern";
}

TFormRecord TMainForm::CurrentFormRecord() const {
    TFormRecord rec = FormRecord; // keeps the steps-panel bytes as read
    rec.WindowState = std::clamp(WindowState, 0, 2);
    rec.Left = Left;
    rec.Top = Top;
    rec.Width = Width;
    rec.Height = Height;
    rec.SidePanel = Shell.SidePanelRight ? "Right" : "Left";
    rec.PanelStyle = Shell.ModernStyle ? "Modern" : "Old";
    return rec;
}

void TMainForm::WriteRecentFiles() {
    WriteSettingsFile(Folders.SettingsWritePath(kDirsFileName), EncodeRecentList(Recent.Captions));
}

void TMainForm::WriteSettings() {
    WriteRecentFiles();
    WriteSettingsFile(Folders.SettingsWritePath(kViewFileName), kViewFileLine + "\r\n");
    const auto rec = EncodeFormRecord(CurrentFormRecord());
    WriteSettingsFile(Folders.SettingsWritePath(kFormFileName), std::string(rec.begin(), rec.end()));
}

bool TMainForm::CloseQuery() {
    if (Doc.Empty()) return true;
    return Files.AskToSave();
}

void TMainForm::FormClose() {
    std::exception_ptr failure;
    try {
        WriteSettings();
    } catch (...) {
        failure = std::current_exception();
    }
    Doc.Select(nullptr);
    Doc.Layers().Clear();
    Doc.Base().Delete();
    Doc.CleanPhoto.Delete();
    EffectSnapshot.Delete();
    Doc.ClearBaseFramed();
    Closed = true;
    if (failure) std::rethrow_exception(failure);
}

void TMainForm::Close() {
    if (Closed) return;
    if (CloseQuery()) FormClose();
}

void TMainForm::ExitClick() {
    // A list that cannot be written is reported, but does not keep the window open.
    std::exception_ptr failure;
    try {
        WriteRecentFiles();
    } catch (...) {
        failure = std::current_exception();
    }
    Close();
    if (failure) std::rethrow_exception(failure);
}

// ---- History ----------------------------------------------------------------------------------

void TMainForm::UndoClick() {
    Undo(Doc);
    Menus.SetEnabled(TCommandId::Undo, UndoEnabled(Doc));
    Menus.SetEnabled(TCommandId::Redo, RedoEnabled(Doc));
}

void TMainForm::RedoClick() {
    Redo(Doc);
    Menus.SetEnabled(TCommandId::Undo, UndoEnabled(Doc));
    Menus.SetEnabled(TCommandId::Redo, RedoEnabled(Doc));
}

// ---- Clipboard --------------------------------------------------------------------------------

void TMainForm::CopyClick() {
    if (Doc.CleanPhoto.Empty()) return;
    Platform.ClipboardPutBitmap(Doc.CleanPhoto);
    Doc.Base().Changed(); // the view reports a change, which marks the document modified
}

void TMainForm::CopyAllClick() {
    if (Doc.Empty()) return;
    {
        CompositeScope composite(Doc);
        Platform.ClipboardPutBitmap(composite.picture);
    }
    Doc.Base().Changed();
}

void TMainForm::PasteAsNewClick() {
    if (!Files.MayReplaceDocument()) return;
    Files.OpenDialogFileName.clear();
    Files.SaveDialogFileName.clear();
    Menus.SetEnabled(TCommandId::Save, true);
    Menus.SetEnabled(TCommandId::SaveAs, true);
    TBitmap32 picture;
    if (Platform.ClipboardHasBitmap() && Platform.ClipboardGetBitmap(picture) && !picture.Empty()) {
        Doc.PasteAsNewContent();
        picture.ResetAlpha();
        Doc.TakeBasePixels(picture);
        Doc.CleanPhoto.Assign(Doc.Base());
        // A new document: an undo must not bring back a picture of the previous one, and a frame
        // marker of the previous one must not keep the clean photo from following this one.
        ClearHistory(Doc);
        Doc.ClearBaseFramed();
        Menus.SetEnabled(TCommandId::Undo, false);
        Menus.SetEnabled(TCommandId::Redo, false);
        Shell.StatusPanel0.clear(); // no file name any more
    }
    Repaint();
    if (!Doc.Empty()) Shell.SidePanelVisible = Shell.SidePanelChecked = true;
    Shell.Panel13Visible = !Doc.Empty();
    ShellChanged();
}

// ---- View -------------------------------------------------------------------------------------

void TMainForm::Scale100Click() {
    kv::Scale100Click(Zoom, Doc);
    ShellChanged();
}

void TMainForm::FitToWindowClick() {
    FitToWindow(Zoom, Doc);
    ShellChanged();
}

void TMainForm::FullScreenClick() {
    if (Doc.Empty()) return;
    {
        CompositeScope composite(Doc); // emptied again however the preview ends
        Platform.ShowFullScreen(composite.picture);
    }
    Repaint();
}

void TMainForm::StepsPanelClick() {
    Shell.StepsPanelChecked = !Shell.StepsPanelChecked;
    ShellChanged();
}

void TMainForm::SidePanelClick() {
    Shell.SidePanelChecked = !Shell.SidePanelChecked;
    Shell.SidePanelVisible = Shell.SidePanelChecked;
    ShellChanged();
}

void TMainForm::PanelStyleClick(bool modern) {
    // Showing the other tool bar resizes the view; that is no change of the picture.
    const int mark = Doc.Modified;
    Shell.ModernStyle = modern;
    ShellChanged();
    Doc.Modified = mark;
}

void TMainForm::ControlBarClick() {
    Doc.Modified = kMarkModified;
}

// ---- Help -------------------------------------------------------------------------------------

void TMainForm::HelpClick() {
    const std::filesystem::path folder =
        Folders.Program.empty() ? std::filesystem::path(Platform.ProgramFolder()) : Folders.Program;
    const std::string page = (folder / kHelpIndexPage).string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(page, ec)) throw Error("Справка не найдена: " + page);
    if (!Platform.ShellOpenFile(page)) Platform.ShowHelpWindow(page);
}

void TMainForm::SupportClick() {
    if (!SupportAddress.empty()) Platform.ShellMailTo(SupportAddress);
}

void TMainForm::WebSiteClick() {
    if (!WebAddress.empty()) Platform.ShellOpenUrl(WebAddress);
}

void TMainForm::AboutClick() {
    Platform.ShowModal(AboutBox);
}

std::string TAboutBox::ProgramVersion() {
    return std::string("Версия ") + KV_VERSION;
}

bool TAboutBox::MakerLinkEnabled() const {
    return !Form.SupportAddress.empty();
}

void TAboutBox::MakerClick() {
    Form.SupportClick();
}

} // namespace kv
