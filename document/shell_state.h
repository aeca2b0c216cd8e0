#pragma once
// What the main window shows around the picture: the panels and their check marks, the status bar
// and the progress bar above the view. The logic changes these fields, then calls
// TMainForm::ShellChanged; the Qt window listens on OnShellChanged and brings its widgets up to date.
#include <functional>
#include <string>

namespace kv {

struct TShellState {
    std::string StatusPanel0, StatusPanel1; // file name; picture size "640x480"
    int StatusPanel0Width = 0;
    int StatusBarClientWidth = 888;
    bool Panel13Visible = false;
    bool SidePanelVisible = false;
    bool SidePanelChecked = false;  // "Панель настройки"
    bool StepsPanelChecked = false; // "Панель этапов работы"
    bool SidePanelRight = true;
    bool ModernStyle = true; // "Современный" checked
    // Panel13 during a frame build: the preset buttons give way to the progress bar PBR (0..7).
    bool PresetButtonsVisible = true;
    bool PBRVisible = false;
    int PBRPosition = 0;
    int PBRMax = 7;
    // A passing message in the status bar ("what was just done"); the window shows it for a few
    // seconds each time StatusMessageSerial changes.
    std::string StatusMessage;
    int StatusMessageSerial = 0;

    std::function<void()> OnShellChanged;
};

} // namespace kv
