#pragma once
// Shared body of the settings-file harnesses ("CForm.atp", "View.atp", "Dirs.lst"): the input is
// the named file in the program folder of a main window model that starts as the editor starts.
// Whatever the file, the window lands on the screen with a sound size, the recent list has one to
// five items, and the settings written at exit read back to the same window.
#include "document/mainform.h"
#include "document/quiet_platform.h"
#include "document/settings.h"
#include "fuzz_temp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kv::fuzz {

struct TWindowState {
    int WindowState, Left, Top, Width, Height;
    bool StepsPanel, SidePanelRight, Modern;
    std::vector<std::string> Recent;
    bool operator==(const TWindowState&) const = default;
};

inline TWindowState StartForm(TMainForm& form, const std::filesystem::path& folder) {
    form.Folders.Program = folder;
    form.Folders.UserConfig = folder / "config";
    form.Folders.UserData = folder / "data";
    form.Folders.ProgramWritable = true;
    form.FormCreate();
    return {form.WindowState,
            form.Left,
            form.Top,
            form.Width,
            form.Height,
            form.Shell.StepsPanelChecked,
            form.Shell.SidePanelRight,
            form.Shell.ModernStyle,
            form.Recent.Captions};
}

inline int FuzzSettingsFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const TTempFolder& temp = TTempFolder::Get();
    temp.Write(name, data, size);
    TQuietPlatform platform;
    platform.Folder = temp.Path().string();

    TWindowState first;
    {
        TMainForm form(platform);
        first = StartForm(form, temp.Path());
        if (first.WindowState < 0 || first.WindowState > 2) std::abort();
        if (first.Width <= 0 || first.Height <= 0 || first.Left < 0 || first.Top < 0) std::abort();
        if (first.WindowState == 0 && (first.Left + first.Width > std::max(form.Screen.Width, first.Width) ||
                                       first.Top + first.Height > std::max(form.Screen.Height, first.Height)))
            std::abort();
        if (first.Recent.empty() || first.Recent.size() > std::size_t(kMaxRecentFiles)) std::abort();
        form.WriteSettings();
    }
    {
        TMainForm form(platform);
        if (!(StartForm(form, temp.Path()) == first)) std::abort(); // the next start differs
    }
    temp.Empty();
    return 0;
}

} // namespace kv::fuzz
