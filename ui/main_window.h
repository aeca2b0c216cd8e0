#pragma once
// The editor's main window, built from TMainForm's data: the menu bar from its menus, the two tool
// bars of the panel styles with buttons tied to menu items, the top bar Panel13 (scale box, frame
// preset buttons, progress bar), the view, the side panel and the status bar. It is handed the
// main form's model and the frame commands (app/main.cpp makes them), forwards the window
// system's events and brings its widgets up to date whenever the model reports a change of the
// shell.
#include "document/mainform.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolBar;

namespace kv {
class TFrameCommands;
} // namespace kv

namespace kv::ui {

class ImageViewWidget;
class QtPlatform;
class SidePanel;
class SidePanelSection;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // The models must outlive the window. args: the command line, opened when the window is first
    // shown.
    MainWindow(QtPlatform& platform, TMainForm& form, TFrameCommands& frames,
               std::vector<std::string> args = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    TMainForm& Form() { return fForm; }
    TDocument& Document() { return fForm.Doc; }
    TZoomModel& Zoom() { return fForm.Zoom; }
    TFrameCommands& FrameCommands() { return fFrames; }

    // Opens a picture file the way a dropped file is opened (asks to save first). Errors are shown
    // in a message box; returns whether the file was opened.
    bool OpenFile(const std::string& fileName);

    // The action of a menu item (shared by the menu and the tool buttons), or null.
    QAction* ActionFor(const std::string& menu, const std::string& caption) const;
    QAction* ActionFor(TCommandId id) const;
    QMenu* MenuFor(const std::string& caption) const;
    QAction* Scale100Action() const { return ActionFor(TCommandId::Scale100); }
    QAction* FitAction() const { return ActionFor(TCommandId::FitToWindow); }

    ImageViewWidget* View() const { return fView; }
    QComboBox* ScaleCombo() const { return fScaleCombo; }
    QWidget* TopBar() const { return fPanel13; }
    QToolBar* ClassicToolBar() const { return fToolBar1; }
    QToolBar* ModernToolBar() const { return fToolBar3; }
    SidePanel* SidePanelWidget() const { return fSidePanel; }
    SidePanelSection* Section(int i) const;
    QPushButton* SaveFrameButton() const { return fSaveFrame; }
    QPushButton* LoadFrameButton() const { return fLoadFrame; }
    QPushButton* PreviewButton() const { return fPreview; }
    QProgressBar* ProgressBar() const { return fProgress; }
    QString FileNameText() const;
    QString SizeText() const;

    // Model -> widgets: panels, tool bars, progress bar, status bar, scale box, item states.
    void RefreshShell();
    // Enabled and checked states of every action from the menu items.
    void RefreshActions();
    // Whether long work is under way: its progress shows above the view, the pointer is busy.
    bool Busy() const { return fBusy; }

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void BuildMenus();
    void AddItems(QMenu* menu, const std::string& menuCaption, const std::vector<TMenuItem>& items);
    void RebuildRecentMenu(QMenu* menu);
    void BuildToolBars();
    void BuildTopBar(QWidget* parent);
    void BuildStatusBar();
    // Runs a piece of the model; a kv::Error (or any failure) is shown with its text.
    template <class Fn> bool Guard(Fn&& fn);
    void RunItem(const std::string& menu, const std::string& caption);
    void AfterCommand(); // the shell follows the model; the window closes after "Выход"
    void ApplyPlacement();
    void StorePlacement();
    void ShowZoom();
    void ScaleComboEdited(const QString& text);
    bool SpaceBelongsToFocus(QObject* watched) const;
    // Long work on this thread calls PumpProgress between its pieces; EndBusy when it is over.
    void PumpProgress(double done);
    void OpenWhenIdle(const std::string& name);
    void EndBusy();

    QtPlatform& fPlatform;
    TMainForm& fForm;
    TFrameCommands& fFrames;
    std::vector<std::string> fArgs;

    std::map<std::pair<std::string, std::string>, QAction*> fActions;
    std::map<TCommandId, QAction*> fActionsById;
    std::map<std::string, QMenu*> fMenus;                                          // top-level, by caption
    std::vector<std::pair<std::pair<std::string, std::string>, QMenu*>> fSubmenus; // enabled like items
    ImageViewWidget* fView = nullptr;
    QWidget* fPanel13 = nullptr;
    QComboBox* fScaleCombo = nullptr;
    QPushButton* fSaveFrame = nullptr;
    QPushButton* fLoadFrame = nullptr;
    QPushButton* fPreview = nullptr;
    QProgressBar* fProgress = nullptr;
    QToolBar* fToolBar1 = nullptr;
    QToolBar* fToolBar3 = nullptr;
    QSplitter* fSplitter = nullptr;
    SidePanel* fSidePanel = nullptr;
    QLabel* fStatus0 = nullptr;
    QLabel* fStatus1 = nullptr;
    int fViewSubscription = 0;
    bool fShown = false;
    bool fShowingZoom = false;
    bool fEditingScale = false;
    bool fPlacing = false;
    // Long work: whether the progress bar is this window's (a frame build shows its own stages),
    // the shell values it replaced, and the stage the figure belongs to.
    bool fBusy = false;
    bool fOwnBar = false;
    bool fSavedPresetButtons = true;
    int fSavedMax = 7;
    double fStageBase = 0, fLastDone = 0;
    // Within a stage the logic counts (a frame build): which stage, and how far into it (of
    // kStagePart).
    static constexpr int kStagePart = 100;
    int fStage = -1, fStagePart = 0;
    int fShownMessageSerial = 0;
};

} // namespace kv::ui
