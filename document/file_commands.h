#pragma once
// The "Файл" commands: opening by the dialog, the recent-files list, a dropped file or the command
// line (one open path for all four), and saving and export through the format table.
#include "document/menu_model.h"
#include "document/saving.h"

#include <string>
#include <vector>

namespace kv {

class TMainForm;

inline const std::string kAskToSaveText = "Изображение было изменено. Сохранить?";

class TFileCommands {
  public:
    // Binds the items it runs; the menu layout must be in place.
    explicit TFileCommands(TMainForm& form);
    TFileCommands(const TFileCommands&) = delete;
    TFileCommands& operator=(const TFileCommands&) = delete;

    // File dialogs' state.
    std::string OpenDialogFileName;
    std::string SaveDialogFileName;
    int SaveDialogFilterIndex = 1;
    std::string CurrentFileName() const {
        return OpenDialogFileName.empty() ? SaveDialogFileName : OpenDialogFileName;
    }
    TCompress Compress;
    TGifType GifType;

    // Asks to save a modified document; true: go on.
    bool AskToSave();
    // Before new content replaces the document: the effect snapshot goes, and a modified document
    // is offered for saving; false when the user stopped it.
    bool MayReplaceDocument();

    void OpenClick(); // "Открыть"
    void RecentItemClick(int index);
    // A picture file dropped onto the window: asks to save, then opens it like a recent file.
    // Returns whether it was opened (false when the question stopped it).
    bool OpenDroppedFile(const std::string& name);
    void OpenCommandLine(const std::vector<std::string>& args);

    // Saving and export; each returns true when a file was written.
    bool SaveClick();               // "Сохранить..."
    bool SaveAsClick();             // "Сохранить как..."
    bool ExportClick(int position); // "Экспорт изображения", items 0..4

  private:
    enum class TOpenWay { Dialog, Recent, Dropped, CommandLine };
    // The one open path: load (a failure leaves everything as it was), then the document, the menu
    // states, the recent list, the status bar, the clean photo, the history and the panels.
    void Open(const std::string& name, TOpenWay way);
    void ShowPanelAndFit();
    bool WritePicture(const std::string& name, const TFormatRow& format);
    bool ConfirmOverwrite(const std::string& written, const std::string& confirmed);

    TMainForm& Form;
    std::vector<TMenuBinding> fBindings;
};

} // namespace kv
