#pragma once
// TStyleDialog: what every frame-style dialog shares. The style command runs it with Execute:
// activation (the whole-document snapshot, then the dialog's own start values), the modal window,
// and Cancel for every way of closing but OK (the close box included); the snapshot is released on
// closing. Each dialog maps its own "Просмотр", "OK" and "Cancel" buttons (Button3, Button1 and
// Button2 in the simple-border, button and realistic dialogs) to PreviewClick, OkClick and
// CancelClick.
#include "document/mainform.h"
#include "document/platform.h"
#include "document/snapshot.h"

#include <string>
#include <string_view>

namespace kv {

class TStyleCommands;

class TStyleDialog : public TDialogModel {
  public:
    explicit TStyleDialog(TStyleCommands& owner);
    TStyleCommands& Owner;
    TMainForm& Form;

    // Activation, the window, Cancel unless OK, closing. True when OK closed it.
    bool Execute();

    // Activation: the snapshot, then FormActivateOwn.
    void FormActivate();
    virtual void PreviewClick() = 0; // "Просмотр"
    virtual void OkClick() = 0;      // "OK": the result stays
    // After OkClick: false when OK refused (a message said why) and the window stays open.
    virtual bool OkCloses() const { return true; }
    // "Cancel": the document exactly as at activation.
    virtual void CancelClick();
    void FormClose() { Snapshot.Release(); }

    // korvalis-batch: one KEY=VALUE after activation (throws kv::Error naming a bad one), then
    // BatchParamsDone before OK.
    virtual void SetBatchParam(std::string_view name, std::string_view value) = 0;
    virtual void BatchParamsDone() {}

    TDocumentSnapshot Snapshot;

  protected:
    virtual void FormActivateOwn() {}
    // The new size in the status bar's second panel ("934x734").
    void ShowSizeInStatus();
};

} // namespace kv
