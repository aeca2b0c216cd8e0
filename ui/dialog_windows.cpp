/*
 * Registers every group of dialog windows with the platform in turn, passing the frame, effect and
 * adjust command objects to the groups that need them.
 */
#include "ui/dialog_windows.h"

#include "ui/about_box.h"
#include "ui/adjust_dialogs.h"
#include "ui/effect_dialogs.h"
#include "ui/frame_panel_widget.h"
#include "ui/print_dialog.h"
#include "ui/qt_platform.h"
#include "ui/save_dialogs.h"
#include "ui/style_dialogs.h"
#include "ui/style_tile_dialogs.h"

namespace kv::ui {

void RegisterDialogWindows(QtPlatform& platform, TFrameCommands& frames, TEffectCommands& effects,
                           TAdjustCommands& adjust) {
    RegisterShellDialogs(platform);
    RegisterSaveDialogs(platform);
    RegisterFrameDialogs(platform, frames);
    RegisterEffectDialogs(platform, effects);
    RegisterAdjustDialogs(platform, adjust);
    RegisterPrintDialogs(platform);
    RegisterStyleDialogs(platform);
    RegisterTileStyleDialogs(platform);
}

} // namespace kv::ui
