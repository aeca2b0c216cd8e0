/*
 * Turns menu items, dialog buttons and headless calls into effect runs on the form's effect
 * target. A command checks the target, records a history step, runs a registry row through
 * RunOnEffectTarget and empties EffectSnapshot. If anything throws, SnapshotScope empties the
 * snapshot as well. A dialog command restores the snapshot after the modal window closes and, on
 * OK, applies the row once more through ConfirmDialog, so previews never become the result. A
 * dialog is matched to its row by comparing the row's Dialog accessor with the dialog's address.
 */
#include "effects/effect_commands.h"

#include "core/error.h"
#include "document/history.h"
#include "effects/dispatcher.h"

namespace kv {

namespace {

// Every row item and the catalog item are bound under this one menu name.
const char* const kEffectsMenu = "Эффекты";

// Empties EffectSnapshot when a command ends, also when it ends with an error: a snapshot left
// over would later be "restored" over a picture changed by other commands in between.
struct SnapshotScope {
    TMainForm& form;
    ~SnapshotScope() { form.EffectSnapshot.Delete(); }
};

// Tests the picture the effect would actually change (the selected bitmap layer or the base), not
// the document as a whole.
bool TargetEmpty(TMainForm& form) {
    return EffectTarget(form).Empty();
}

// Throws before anything is touched, so an unknown key leaves the picture and the history as they
// were.
const TEffectRow& DispatcherRow(const std::string& key) {
    const TEffectRow* row = FindEffect(key, TEffectEntry::Dispatcher);
    if (!row) throw Error("Неизвестный эффект: \"" + key + "\"");
    return *row;
}

const TEffectRow& NoiseRow(const std::string& kind) {
    const TEffectRow* row = FindEffect(kind, TEffectEntry::Noise);
    if (!row) throw Error("Неизвестный вид шума: \"" + kind + "\"");
    return *row;
}

// Dereferenced without a check: it is only called with "sharpen" and "blur", which the registry
// lists as Own rows.
const TEffectRow& OwnRow(const char* key) {
    return *FindEffect(key, TEffectEntry::Own);
}

} // namespace

TEffectCommands::TEffectCommands(TMainForm& form) : Form(form), Browser(form) {
    // Wires each dialog's Preview and Cancel callbacks to this object; capturing row by reference
    // holds because EffectRows() views a fixed array.
    for (const TEffectRow& row : EffectRows())
        if (row.Dialog) {
            TEffectDialog* d = row.Dialog(*this);
            d->OnApply = [this, &row] { Apply(row); };
            d->OnRestore = [this] { RestoreSnapshot(); };
        }
    Bind();
}

// The handlers point at this object: fBindings releases them with it.
TEffectCommands::~TEffectCommands() = default;

void TEffectCommands::Bind() {
    for (const TEffectRow& row : EffectRows()) {
        if (!row.Menu.empty()) {
            // Rows with an empty Menu get no item and are reached only by key, for example through
            // RunEffect.
            fBindings.Bind(kEffectsMenu, std::string(row.Menu), [this, &row] { RowCommand(row); });
        }
        if (!row.QuickMenu.empty())
            fBindings.Bind(kEffectsMenu, std::string(row.QuickMenu), [this, &row] { QuickCommand(row); });
    }
    fBindings.Bind(kEffectsMenu, "Каталог эффектов", [this] { BrowserClick(); });
}

const std::vector<std::string>& TEffectCommands::EffectKeys() {
    // Built once on first use, in row order, from Dispatcher rows only, so noise and Own keys are
    // not listed.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const TEffectRow& r : EffectRows())
            if (r.Entry == TEffectEntry::Dispatcher) k.emplace_back(r.Key);
        return k;
    }();
    return keys;
}

bool TEffectCommands::IsEffectKey(const std::string& key) {
    return FindEffect(key, TEffectEntry::Dispatcher) != nullptr;
}

TEffectDialog* TEffectCommands::DialogFor(const std::string& key) {
    const TEffectRow* row = FindEffect(key, TEffectEntry::Dispatcher);
    // Null both for an unknown key and for a known row without a dialog.
    return row && row->Dialog ? row->Dialog(*this) : nullptr;
}

std::vector<TEffectDialog*> TEffectCommands::Dialogs() {
    std::vector<TEffectDialog*> out;
    for (const TEffectRow& row : EffectRows())
        if (row.Dialog) out.push_back(row.Dialog(*this));
    return out;
}

void TEffectCommands::Apply(const TEffectRow& row) {
    // The routine gets this object so it can read its dialog's current values; its TEffectResult
    // tells RunOnEffectTarget which working bitmap goes back.
    RunOnEffectTarget(Form, row.KeepsAlpha,
                      [&](Bitmap24& p, Bitmap24& s) { return row.Routine(*this, p, s); });
}

void TEffectCommands::ApplyEffect(const std::string& key) {
    Apply(DispatcherRow(key));
}

void TEffectCommands::ApplyNoise(const std::string& kind) {
    Apply(NoiseRow(kind));
}

void TEffectCommands::ApplySharpen() {
    Apply(OwnRow("sharpen"));
}

void TEffectCommands::ApplyBlur() {
    Apply(OwnRow("blur"));
}

void TEffectCommands::RestoreSnapshot() {
    RestoreEffectSnapshot(Form);
}

void TEffectCommands::EndCommand(bool refreshClean) {
    Form.EffectSnapshot.Delete();
    if (refreshClean) Form.Doc.RefreshCleanPhoto();
}

void TEffectCommands::PlainCommand(const std::string& key, bool refreshClean) {
    // Called only for its throw: an unknown key is reported even when the target is empty.
    DispatcherRow(key);
    if (TargetEmpty(Form)) return;
    // From here on the snapshot is emptied however the command ends.
    SnapshotScope scope{Form};
    // The step is recorded before the effect runs, so undo returns to the untouched picture.
    RecordEffectStep(Form.Doc);
    ApplyEffect(key);
    EndCommand(refreshClean);
}

void TEffectCommands::NoiseCommand(const std::string& kind) {
    NoiseRow(kind);
    if (TargetEmpty(Form)) return;
    SnapshotScope scope{Form};
    RecordEffectStep(Form.Doc);
    ApplyNoise(kind);
    EndCommand(false);
}

void TEffectCommands::DialogCommand(TEffectDialog& dialog) {
    if (TargetEmpty(Form)) return;
    SnapshotScope scope{Form};
    // Only this dialog's previews may be restored.
    Form.EffectSnapshot.Delete();
    // Runs before the window appears; for example, TWaves resets Nu to 0 here.
    dialog.FormShow();
    const TModalResult result = Form.Platform.ShowModal(dialog);
    // Restores on OK too, so that ConfirmDialog applies once from the pre-dialog picture and
    // previews leave no trace. With no preview run, the snapshot is empty and nothing changes.
    RestoreSnapshot();
    if (result == TModalResult::Ok) ConfirmDialog(dialog);
}

void TEffectCommands::ConfirmDialog(TEffectDialog& dialog) {
    const TEffectRow* row = nullptr;
    // Every row is compared; if several rows use this dialog, the last one wins. No match throws
    // before any step is recorded.
    for (const TEffectRow& r : EffectRows())
        if (r.Dialog && r.Dialog(*this) == &dialog) row = &r;
    if (!row) throw Error("no effect uses the dialog " + dialog.DialogName());
    // Check runs before RecordEffectStep, so a refusal (for example, sharpen on a picture under
    // 3x3) throws with the history untouched.
    if (row->Check) row->Check(Form);
    RecordEffectStep(Form.Doc);
    Apply(*row);
    EndCommand(row->RefreshesClean);
}

void TEffectCommands::RunConfirmed(TEffectDialog& dialog) {
    if (TargetEmpty(Form)) return;
    SnapshotScope scope{Form};
    Form.EffectSnapshot.Delete();
    ConfirmDialog(dialog);
}

void TEffectCommands::RowCommand(const TEffectRow& row) {
    if (row.Dialog)
        DialogCommand(*row.Dialog(*this));
    else
        PlainCommand(std::string(row.Key), row.RefreshesClean);
}

void TEffectCommands::QuickSharpenClick() {
    QuickCommand(OwnRow("sharpen"));
}
void TEffectCommands::SharpenSettingsClick() {
    RowCommand(OwnRow("sharpen"));
}
void TEffectCommands::QuickBlurClick() {
    QuickCommand(OwnRow("blur"));
}
void TEffectCommands::BlurSettingsClick() {
    RowCommand(OwnRow("blur"));
}
void TEffectCommands::SprayClick() {
    RowCommand(DispatcherRow("spray"));
}
void TEffectCommands::MosaicClick() {
    RowCommand(DispatcherRow("mosa"));
}
void TEffectCommands::WaveClick() {
    RowCommand(DispatcherRow("wave"));
}
void TEffectCommands::InvertClick() {
    RowCommand(DispatcherRow("invert"));
}

void TEffectCommands::QuickCommand(const TEffectRow& row) {
    // Quick settings overwrite the dialog's stored values, which stay for later openings; for
    // example, the quick blur leaves Value 1 and Ras checked.
    row.QuickSettings(*this);
    RunConfirmed(*row.Dialog(*this));
}

void TEffectCommands::BrowserClick() {
    if (Form.Doc.Empty()) return;
    // Clears the layer selection; the catalog's samples and its Apply both work on
    // Form.Doc.Base().
    Form.Doc.Select(nullptr);
    Browser.FormActivate();
    // The result is ignored: the browser applies its choice itself, from its double-click or OK
    // handlers.
    Form.Platform.ShowModal(Browser);
}

// Headless entry points.

void TEffectCommands::SetParam(const std::string& name, const std::string& value) {
    // Splits at the first dot: "TWaves.Value" gives dialog "TWaves" and control "Value". A name
    // without a dot, or naming no dialog, reaches ThrowUnknownParam.
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        for (TEffectDialog* d : Dialogs())
            if (d->DialogName() == name.substr(0, dot)) return d->SetParam(name.substr(dot + 1), value);
    ThrowUnknownParam(name);
}

void TEffectCommands::RunEffect(const std::string& key, const TEffectParams& params) {
    const TEffectRow& row = DispatcherRow(key);
    TEffectDialog* dialog = row.Dialog ? row.Dialog(*this) : nullptr;
    // FormShow comes before the params, so a given "TWaves.Nu" is not reset to 0 afterwards.
    if (dialog) dialog->FormShow(); // as showing the dialog does, before the user sets its values
    // A bad name or value throws before the picture or history changes, but values set before it
    // stay set.
    for (const auto& [name, value] : params)
        SetParam(name, value);
    if (!dialog) {
        PlainCommand(key, row.RefreshesClean);
        return;
    }
    RunConfirmed(*dialog);
}

void TEffectCommands::RunNoise(const std::string& kind) {
    NoiseCommand(kind);
}

void TEffectCommands::RunSharpen(int value) {
    // Goes through SetParam so the value is range-checked against 2..5.
    Effect.SetParam("Value", std::to_string(value));
    RunConfirmed(Effect);
}

void TEffectCommands::RunBlur(int value, bool defocus) {
    DeFoc.SetParam("Value", std::to_string(value));
    DeFoc.Ras = defocus;
    RunConfirmed(DeFoc);
}

} // namespace kv
