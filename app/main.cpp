// The editor. All arguments joined by single blanks form one file name, opened when the main window
// is first shown.
//
// This is where the editor's objects are made: the main form's model, the commands objects with
// their dialogs, the Qt windows of every dialog, then the main window that shows them. They go in
// the reverse order, the window first, so no window outlives the model it shows.
#include "adjust/adjust_commands.h"
#include "effects/effect_commands.h"
#include "frames/frame_commands.h"
#include "print/print_form.h"
#include "styles/style_commands.h"
#include "ui/dialog_windows.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Korvalis");
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        kv::ui::QtPlatform platform;
        kv::TMainForm form(platform);
        form.Folders = kv::ResolveDataFolders(platform.ProgramFolder());
        kv::TFrameCommands frames(form);
        kv::TStyleCommands styles(form, frames);
        kv::TEffectCommands effects(form);
        kv::TAdjustCommands adjust(form);
        kv::TPrintCommands print(form);
        kv::ui::RegisterDialogWindows(platform, frames, effects, adjust);
        kv::ui::MainWindow window(platform, form, frames, args);
        window.show();
        const int code = app.exec();
        platform.ReleaseDialogWindows(); // before the models they show
        return code;
    } catch (const std::exception& e) {
        // A command bound to an item the menu lacks, for one: the editor does not start half-made.
        QMessageBox::critical(nullptr, QStringLiteral("KORVALIS"), QString::fromUtf8(e.what()));
        return 1;
    }
}
