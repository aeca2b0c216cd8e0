/*
 * Keeps one dialog per registry position and runs every style through one command. The command
 * takes the caption off and clears the selection when the row asks, then runs the dialog under a
 * history guard. After OK it adjusts the history and updates the status and the view, and finally
 * puts the caption back. Batch runs drive the same command with activation, parameters and OK
 * instead of a window. A throw restores the caption and the selection before it passes on.
 */
#include "styles/style_commands.h"

#include "core/error.h"
#include "document/history.h"
#include "frames/caption.h"
#include "frames/frame_commands.h"
#include "styles/style_dialog.h"
#include "styles/style_registry.h"

namespace kv {

TStyleCommands::TStyleCommands(TMainForm& form, TFrameCommands& frames) : Form(form), Frames(frames) {
    // The caption around every style: off before the dialog, made again from the editor's text after.
    NadpisChecked = [this] { return Frames.Texter().Nadpis; };
    RenderCaptionLayer = [this] { Frames.Texter().RebuildCaption(); };
    const auto rows = StyleRows();
    fDialogs.resize(rows.size());
    // A row's Position indexes fDialogs directly; a row without Make leaves a null slot, which
    // RunStyle reports as not built yet.
    for (const TStyleRow& r : rows)
        if (r.Make) fDialogs[std::size_t(r.Position)] = r.Make(*this);
    fBindings.Bind(TCommandId::FrameStyles, [this] { LbButton2Click(); });
}

TStyleCommands::~TStyleCommands() = default;

void TStyleCommands::LbButton2Click() {
    if (Form.Doc.Empty()) return;
    Master.Execute();
}

TStyleDialog* TStyleCommands::Dialog(int position) {
    if (position < 0 || position >= int(fDialogs.size())) return nullptr;
    return fDialogs[std::size_t(position)].get();
}

bool TStyleCommands::RunStyle(int position) {
    return RunStyle(position, [](TStyleDialog& d) { return d.Execute(); });
}

bool TStyleCommands::RunStyle(int position, const std::function<bool(TStyleDialog&)>& show) {
    const TStyleRow* row = StyleAt(position);
    TStyleDialog* dialog = Dialog(position);
    if (!row || !dialog) {
        Form.Platform.MessageBox(kStyleComingText, TMsgButtons::Ok);
        return false;
    }
    // The not-built message comes first, so it appears even when the document is empty.
    if (Form.Doc.Empty()) return false;
    const bool caption = row->CaptionSteps && NadpisChecked && NadpisChecked();
    // The selection is saved before deselection so a failed style can put it back.
    TCustomLayer* const selected = Form.Doc.Selection();
    if (caption) Form.Doc.RemoveCaptionLayer();
    if (row->Deselect) Form.Doc.Select(nullptr);
    bool ok = false;
    THistoryGuard history(Form.Doc);
    try {
        ok = show(*dialog);
    } catch (...) {
        // A refused style (too large, out of memory) leaves the caption and the selection as they were.
        if (caption) {
            // A failure to put the caption back is swallowed so that the original exception is the
            // one rethrown.
            try {
                AddCaptionLayer();
            } catch (...) {
            }
        }
        TLayerCollection& layers = Form.Doc.Layers();
        // The saved layer is selected again only if it is still in the collection, compared by
        // address, so a layer the dialog removed is never selected.
        for (int i = 0; i < layers.Count(); ++i)
            if (&layers[i] == selected) Form.Doc.Select(selected);
        throw;
    }
    // Commit is reached only when the dialog returned normally.
    history.Commit();
    if (ok && row->HistoryAfterOk) {
        // The picture a step would bring back is no longer the one shown: only a step the OK
        // recorded itself stays.
        THistoryState& h = Form.Doc.History;
        h.RedoKind = kHistNone;
        if (!row->OwnHistoryStep) h.UndoKind = kHistNone;
    }
    if (ok && row->StatusSize) {
        const TBitmap32& b = Form.Doc.Base();
        Form.Shell.StatusPanel1 = std::to_string(b.Width()) + "x" + std::to_string(b.Height());
        Form.ShellChanged();
    }
    if (ok) Form.ViewChanged();
    // The caption goes back after Cancel as well as after OK.
    if (caption) AddCaptionLayer();
    return ok;
}

void TStyleCommands::RunBatchStyle(std::string_view key,
                                   const std::vector<std::pair<std::string, std::string>>& params) {
    const TStyleRow* row = FindStyle(key);
    if (!row || !row->Make) throw Error("unknown style \"" + std::string(key) + "\"");
    RunStyle(row->Position, [&](TStyleDialog& d) {
        // Any throw from a parameter, its check or OK cancels and closes the dialog before passing
        // on; success always counts as OK.
        d.FormActivate();
        try {
            for (const auto& [name, value] : params)
                d.SetBatchParam(name, value);
            d.BatchParamsDone();
            d.OkClick();
        } catch (...) {
            d.CancelClick();
            d.FormClose();
            throw;
        }
        d.FormClose();
        return true;
    });
}

void TStyleCommands::AddCaptionLayer() {
    if (RenderCaptionLayer) RenderCaptionLayer();
}

} // namespace kv
