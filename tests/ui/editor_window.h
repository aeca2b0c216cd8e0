// What app/main.cpp does, for the tests that drive the whole editor: the main form's model, the
// commands objects, the dialog windows, then the main window; destroyed in the reverse order when
// the window is.
#pragma once

#include "adjust/adjust_commands.h"
#include "effects/effect_commands.h"
#include "frames/frame_commands.h"
#include "print/print_form.h"
#include "styles/style_commands.h"
#include "ui/dialog_windows.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kv::test {

struct EditorModels {
    explicit EditorModels(ui::QtPlatform& qt) : platform(qt), form(qt) {
        form.Folders = ResolveDataFolders(platform.ProgramFolder());
        frames = std::make_unique<TFrameCommands>(form);
        styles = std::make_unique<TStyleCommands>(form, *frames);
        effects = std::make_unique<TEffectCommands>(form);
        adjust = std::make_unique<TAdjustCommands>(form);
        print = std::make_unique<TPrintCommands>(form);
        ui::RegisterDialogWindows(platform, *frames, *effects, *adjust);
    }
    ~EditorModels() {
        platform.ReleaseDialogWindows();
        print.reset();
        adjust.reset();
        effects.reset();
        styles.reset();
        frames.reset();
    }
    ui::QtPlatform& platform;
    TMainForm form;
    std::unique_ptr<TFrameCommands> frames;
    std::unique_ptr<TStyleCommands> styles;
    std::unique_ptr<TEffectCommands> effects;
    std::unique_ptr<TAdjustCommands> adjust;
    std::unique_ptr<TPrintCommands> print;
};

// The models come first as a base, so they are made before the window and go after it.
class EditorWindow : private EditorModels, public ui::MainWindow {
  public:
    EditorWindow(ui::QtPlatform& platform, std::vector<std::string> args)
        : EditorModels(platform), ui::MainWindow(platform, form, *frames, std::move(args)) {}
};

inline std::unique_ptr<ui::MainWindow> MakeEditorWindow(ui::QtPlatform& platform,
                                                        std::vector<std::string> args = {}) {
    return std::make_unique<EditorWindow>(platform, std::move(args));
}

} // namespace kv::test
