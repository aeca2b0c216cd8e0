/*
 * Runs the frame-style catalog over the program's "MASTER" folder. Each activation reads the
 * folder again and labels the thumbnails in registry order. A confirmation starts a one-shot
 * timer, and when it fires the selected position goes to the owner's style command. The timer's
 * callback holds a shared flag that the destructor clears.
 */
#include "styles/master_frame.h"

#include "document/mainform.h"
#include "styles/style_commands.h"
#include "styles/style_registry.h"

namespace kv {

namespace {
std::string MasterFolder(TStyleCommands& owner) {
    return owner.Form.Platform.ProgramFolder() + "MASTER";
}
} // namespace

TMasterFrame::TMasterFrame(TStyleCommands& owner) : Owner(owner) {
    FView.SetSize(60);
    FView.ScrollMode = SMVertical;
    FView.AsButtons = true;
    FView.Deferred = true;
    FView.FileMasks = {"*.bmp", "*.jpg", "*.jpeg", "*.gif", "*.png"};
    FView.SetDirectory(MasterFolder(owner));
}

TMasterFrame::~TMasterFrame() {
    *fAlive = false;
}

void TMasterFrame::Execute() {
    FormActivate();
    Owner.Form.Platform.ShowModal(*this);
}

void TMasterFrame::FormActivate() {
    // The selection is saved before the folder is read again and put back at the end.
    const int selected = FView.Selected();
    FView.SetDirectory("");
    FView.SetDirectory(MasterFolder(Owner));
    // Titles for the pictures there are; a folder with fewer pictures names only those.
    for (const TStyleRow& r : StyleRows())
        if (r.Position < FView.Count()) FView.SetTitle(r.Position, std::string(r.Title));
    FView.SetSelected(selected);
}

void TMasterFrame::Button4Click() {
    if (MasTime.Enabled) return; // one confirmation, one style dialog
    MasTime.Enabled = true;
    // The lambda keeps its own copy of the shared flag, so a timer that fires after the destructor
    // has set it false does nothing.
    Owner.Form.Platform.StartTimer(MasTime.Interval, [this, alive = fAlive] {
        if (*alive) MasTimeTimer();
    });
}

void TMasterFrame::MasTimeTimer() {
    if (!MasTime.Enabled) return;
    MasTime.Enabled = false;
    // With nothing selected the first picture is selected; the next line still falls back to
    // position 0 if that leaves the selection negative.
    if (FView.Selected() < 0) FView.SetSelected(0);
    const int position = FView.Selected() < 0 ? 0 : FView.Selected();
    Owner.RunStyle(position);
}

} // namespace kv
