#pragma once
// TMainForm: the main window as a model. It owns the document, the working pictures, the
// history, the recent files, the settings, the menu model (Menus), the shell state (Shell) and the
// "Файл" commands (Files), and runs the commands of "Правка", "Вид" and "Справка". Other
// subsystems bind their handlers to the menu data through Menus.Bind.
#include "core/bitmap32.h"
#include "document/document.h"
#include "document/file_commands.h"
#include "document/main_menu.h"
#include "document/menu_model.h"
#include "document/opening.h"
#include "document/platform.h"
#include "document/saving.h"
#include "document/settings.h"
#include "document/shell_state.h"
#include "document/zoom.h"

#include <functional>
#include <string>
#include <vector>

namespace kv {

class TMainForm;

// The help pages (HTML) in the program folder, opened at their contents page.
inline const std::string kHelpIndexPage = "Help/index.html";
// Start colour of the shared colour dialog AllColor: red 200, green 191, blue 119.
constexpr TWinColor kAllColorStart = 0x0077BFC8u; // 0x00BBGGRR

// "О программе": a picture, the product name, a line describing the program and the maker's name;
// a click on the maker's name starts a mail message to the support address.
class TAboutBox : public TDialogModel {
  public:
    explicit TAboutBox(TMainForm& form) : Form(form) {}
    std::string DialogName() const override { return "TAboutBox"; }
    TMainForm& Form;
    std::string ProductName = "Korvalis";
    std::string Description = "Редактор рамок и эффектов для фотографий";
    std::string Maker = "Команда Korvalis";
    std::string Version = ProgramVersion(); // "Версия 0.1"
    static std::string ProgramVersion();
    // The maker's name is a link only while a support address is configured.
    bool MakerLinkEnabled() const;
    void MakerClick();
};

class TMainForm {
  public:
    explicit TMainForm(TPlatform& platform);
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    TPlatform& Platform;
    TDocument Doc;
    TZoomModel Zoom;
    TDataFolders Folders;

    // Working pictures besides those of the document (CleanPhoto, history pictures).
    TBitmap32 EffectSnapshot, AlphaStore, Spare1, Spare2;

    TRecentFiles Recent;
    // The shared colour dialog's colour, where the next colour dialog starts: the frame panel's
    // colour buttons and "Оттенки одного цвета" start from it, "Эффект сепия" sets it.
    TWinColor AllColor = kAllColorStart;

    TMenuModel Menus{*this, MainMenuLayout()};
    TShellState Shell;
    TFileCommands Files{*this}; // after Menus: it binds its items there
    bool Closed = false;

    // After changing any field of Shell: the check marks and item states follow, then the window.
    void ShellChanged();
    // Mouse over the view, in view (control) coordinates: set by whoever needs them (the colour
    // picker samples on move and picks on a left-button press); the window forwards its events.
    std::function<void(int x, int y)> OnViewMouseMove;
    std::function<void(int x, int y)> OnViewMouseDown;

    // Addresses handed to the mail program and the browser; the two "Справка" items stay disabled
    // while they are empty.
    std::string SupportAddress;
    std::string WebAddress;
    TAboutBox AboutBox{*this};

    // Window placement ("CForm.atp") and the screen it must stay on.
    TFormRecord FormRecord; // as read at start; its steps-panel field is written back unchanged
    int WindowState = 0;
    int Left = 0, Top = 0, Width = 888, Height = 641; // centred on Screen by the constructor
    TExtent Screen{1920, 1080};

    // The menu model by caption, as every subsystem and its tests reach it.
    TMenu* FindMenu(const std::string& caption) { return Menus.FindMenu(caption); }
    TMenuItem* FindItem(const std::string& menu, const std::string& caption) {
        return Menus.Find(menu, caption);
    }
    const TMenuItem* FindItem(const std::string& menu, const std::string& caption) const {
        return Menus.Find(menu, caption);
    }
    bool ItemEnabled(const std::string& menu, const std::string& caption) const {
        const TMenuItem* it = FindItem(menu, caption);
        return it && it->Enabled;
    }
    void SetItemEnabled(const std::string& menu, const std::string& caption, bool enabled) {
        if (TMenuItem* it = FindItem(menu, caption)) it->Enabled = enabled;
    }
    TMenuItem& AddMenuItem(const std::string& menu, TMenuItem item, const std::string& before = "") {
        return Menus.Add(menu, std::move(item), before);
    }
    void MenuOpened(const std::string& menu) { Menus.Opened(menu); }
    bool HandleShortcut(const std::string& shortcut) { return Menus.HandleShortcut(shortcut); }
    static bool ItemRunnable(const TMenuItem& item) { return TMenuModel::Runnable(item); }

    // Start-up (window creation) and the first showing with the command line.
    void FormCreate();
    void FormShow(const std::vector<std::string>& args);

    // History.
    void UndoClick();
    void RedoClick();
    // Every view change: enabled states of the history items and the size panel.
    void ViewChanged();

    // Clipboard ("Правка").
    void CopyClick();       // "Копировать": the photo without frames
    void CopyAllClick();    // "Копировать всё": the composite
    void PasteAsNewClick(); // "Вставить как новое"

    // "Вид".
    void Scale100Click();
    void FitToWindowClick();
    void FullScreenClick();
    void StepsPanelClick();            // "Панель этапов работы"
    void SidePanelClick();             // "Панель настройки"
    void PanelStyleClick(bool modern); // "Классический" / "Современный"
    void ControlBarClick();            // a click on the empty part of the classic control bar

    // "Справка": the help pages with the system's viewer, or in the editor's help window when the
    // system has none.
    void HelpClick();
    void SupportClick();
    void WebSiteClick();
    void AboutClick();

    // Exit.
    bool CloseQuery();
    void FormClose();
    void ExitClick(); // "Выход": writes "Dirs.lst", then closes
    void Close();     // closes the window when the close query allows it

    void WriteRecentFiles();
    void WriteSettings();
    void Repaint();

  private:
    void BindShellCommands();
    void ApplyFormRecord(const TFormRecord& rec);
    TFormRecord CurrentFormRecord() const;
    void SyncCheckMarks();
    void ApplyViewRules();
    std::vector<TMenuBinding> fBindings;
    int fViewSubscription = 0;
};

} // namespace kv
