/*
 * Gives every style dialog the same document handling. Activation snapshots the document, Cancel
 * restores the snapshot and repaints, and Execute calls FormClose once on each path.
 */
#include "styles/style_dialog.h"

#include "styles/style_commands.h"

namespace kv {

TStyleDialog::TStyleDialog(TStyleCommands& owner) : Owner(owner), Form(owner.Form) {}

bool TStyleDialog::Execute() {
    FormActivate();
    bool ok = false;
    try {
        ok = Form.Platform.ShowModal(*this) == TModalResult::Ok;
        // Cancel, Esc and the window's close box alike put the document back.
        if (!ok) CancelClick();
    } catch (...) {
        // The document is restored before closing, so a rethrown error leaves it as it was on
        // activation.
        CancelClick();
        FormClose();
        throw;
    }
    FormClose();
    return ok;
}

void TStyleDialog::FormActivate() {
    // The snapshot is taken before the dialog's own activation, so Cancel also undoes anything
    // that activation changes.
    Snapshot.Take(Form.Doc);
    FormActivateOwn();
}

void TStyleDialog::CancelClick() {
    Snapshot.Restore(Form.Doc);
    Form.Repaint();
}

void TStyleDialog::ShowSizeInStatus() {
    const TBitmap32& b = Form.Doc.Base();
    Form.Shell.StatusPanel1 = std::to_string(b.Width()) + "x" + std::to_string(b.Height());
    Form.ShellChanged();
}

} // namespace kv
