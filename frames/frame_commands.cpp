#include "frames/frame_commands.h"

#include "core/error.h"
#include "document/history.h"
#include "document/snapshot.h"
#include "document/zoom.h"
#include "frames/caption.h"
#include "frames/color_picker.h"
#include "frames/compositor.h"
#include "frames/panel.h"
#include "frames/preset_catalog.h"
#include "frames/presets.h"
#include "frames/texture_picker.h"

namespace kv {

namespace {

const char* const kFramesMenu = "Рамки";

// Panel13 during a build: the preset buttons give way to the progress bar, and come back however
// the build ends.
struct BuildProgress {
    TMainForm& form;
    explicit BuildProgress(TMainForm& f) : form(f) {
        form.Shell.PresetButtonsVisible = false;
        form.Shell.PBRVisible = true;
        form.Shell.PBRPosition = 0;
        form.ShellChanged();
        form.Platform.ProcessMessages();
    }
    ~BuildProgress() {
        form.Shell.PresetButtonsVisible = true;
        form.Shell.PBRVisible = false;
        form.Shell.PBRPosition = 0;
        form.ShellChanged();
    }
};

} // namespace

void ApplyPanelRules(FrameSettings& s) {
    if (s.Mat != TMatFill::Prolong) s.MatteTone = 0;
}

void PreviewFrame(TMainForm& form, const FrameSettings& s) {
    if (form.Doc.CleanPhoto.Empty()) return;
    BuildFrame(form, s, FrameThickness(form.Doc.CleanPhoto.Width(), s.Thicka));
}

void BuildFrame(TMainForm& form, const FrameSettings& s, int T) {
    TDocument& doc = form.Doc;
    if (doc.CleanPhoto.Empty()) return;
    const int W = doc.CleanPhoto.Width(), H = doc.CleanPhoto.Height();
    // Refused before the base picture is reset, so the current picture stays as it is.
    const TExtent e = FramedSize(W, H, W, s, T);
    if (!SizeWithinLimit(e.Width, e.Height)) throw Error(kFrameTooLargeText);
    // A build that fails (out of memory, a missing texture) gives back the picture and layers it
    // found rather than a half-built frame; the copy is made before anything changes.
    // The bar is the build's own from the start, so the copy below counts as part of its first stage.
    BuildProgress progress(form);
    TDocumentSnapshot before;
    before.Take(doc);
    THistoryGuard history(doc);
    try {
        doc.SetBasePixels(doc.CleanPhoto);
        TFrameEnv env;
        env.ProgramFolder = form.Platform.ProgramFolder();
        env.Platform = &form.Platform;
        env.Progress = [&form](int position) {
            form.Shell.PBRPosition = position;
            form.ShellChanged();
        };
        FrameIt(doc, s, T, env);
    } catch (...) {
        before.Restore(doc);
        throw;
    }
    history.Commit();
    FitToWindow(form.Zoom, doc);
}

FrameSettings ApplyPresetFrame(TMainForm& form, const std::string& presetFile, int N,
                               const FrameSettings& base) {
    FrameSettings s =
        DecodePresetRecord(ReadPresetRecord(presetFile, N), form.Platform.ProgramFolder(), base);
    ApplyPanelRules(s);
    PreviewFrame(form, s);
    return s;
}

TFrameCommands::TFrameCommands(TMainForm& form)
    : Form(form), fPanel(std::make_unique<TFramePanel>(form)), fSTC(std::make_unique<TSTC>(form, *fPanel)),
      fTextur(std::make_unique<TTextur>(form, *fPanel)), fPresety(std::make_unique<TPresety>(*this)),
      fTexter(std::make_unique<TTexter>(form)) {
    fPanel->OnCaptionToggle = [this] { fTexter->NadpisClick(); };
    for (const TMenuFrame& f : kMenuFrames)
        fBindings.Bind(kFramesMenu, std::string(f.Caption), [this, record = f.Record] { N42Click(record); });
    fBindings.Bind(kFramesMenu, "Каталог рамок", [this] { LoadPresetClick(); });
    fBindings.Bind(kFramesMenu, "Просмотр", [this] { Button6Click(); });
    fBindings.Bind(kFramesMenu, "Снять рамку", [this] { RemoveFrameClick(); });
    fBindings.Bind(kFramesMenu, "Добавить надпись", [this] { EditCaptionClick(); });
}

TFrameCommands::~TFrameCommands() = default;

const TDataFolders& TFrameCommands::DataFolders() {
    if (Form.Folders.Program.empty()) Form.Folders = ResolveDataFolders(Form.Platform.ProgramFolder());
    return Form.Folders;
}

void TFrameCommands::NadpisClick(bool checked) {
    fTexter->Nadpis = checked;
    fTexter->NadpisClick();
}

void TFrameCommands::EditCaptionClick() {
    fTexter->Open();
}

void TFrameCommands::RemoveCaptionForRebuild() {
    if (fTexter->Nadpis) Form.Doc.RemoveCaptionLayer();
}

void TFrameCommands::RecreateCaption() {
    fTexter->RecreateCaption();
}

namespace {

// The caption comes off before a rebuild and back afterwards, however the rebuild ends (a failed
// rebuild reports its own error, not the caption's).
template <class Fn> void WithCaptionAround(TFrameCommands& c, Fn&& rebuild) {
    c.RemoveCaptionForRebuild();
    try {
        rebuild();
    } catch (...) {
        try {
            c.RecreateCaption();
        } catch (...) {
        }
        throw;
    }
    c.RecreateCaption();
}

} // namespace

void TFrameCommands::WithCaption(const std::function<void()>& rebuild) {
    WithCaptionAround(*this, rebuild);
}

void TFrameCommands::Button6Click() {
    if (Form.Doc.Empty()) return;
    fPanel->TakeTextureChoices();
    WithCaptionAround(*this, [this] { PreviewFrame(Form, fPanel->S); });
}

void TFrameCommands::Button3Click() {
    if (Form.Doc.Empty()) return;
    const int k = SavePreset(Form.Doc, fPanel->S, DataFolders());
    Form.Shell.StatusMessage = "Рамка сохранена в каталог рамок под номером " + std::to_string(k) + " (" +
                               PresetPictureName(k) + ")";
    ++Form.Shell.StatusMessageSerial;
    Form.ShellChanged();
    // A showing catalog gets the new picture at once.
    if (fPresety->Showing()) fPresety->FormActivate();
}

void TFrameCommands::LoadPresetClick() {
    fPresety->Open();
}

void TFrameCommands::EyedropperClick(const std::string& caption) {
    fSTC->Open(caption);
}

void TFrameCommands::RemoveFrameClick() {
    if (Form.Doc.Empty()) return;
    WithCaptionAround(*this, [this] { Form.Doc.RemoveFrame(Form.Zoom); });
}

void TFrameCommands::N42Click(int record) {
    ApplyPreset(record, (DataFolders().Program / kPresetFileName).string());
}

void TFrameCommands::ApplyPreset(int k, const std::string& presetFile) {
    if (Form.Doc.Empty()) return;
    // Read first: a missing file or record leaves the panel and the picture as they are.
    FrameSettings s =
        DecodePresetRecord(ReadPresetRecord(presetFile, k), Form.Platform.ProgramFolder(), fPanel->S);
    fPanel->ShowPreset(s);
    WithCaptionAround(*this, [this] { PreviewFrame(Form, fPanel->S); });
}

} // namespace kv
