#pragma once
// Every dialog window of the editor registered with the platform in one place: the main window
// calls it at start-up, so a model without a window shows up in one test instead of in a menu.
namespace kv {
class TFrameCommands;
class TEffectCommands;
class TAdjustCommands;
} // namespace kv

namespace kv::ui {

class QtPlatform;

void RegisterDialogWindows(QtPlatform& platform, TFrameCommands& frames, TEffectCommands& effects,
                           TAdjustCommands& adjust);

} // namespace kv::ui
