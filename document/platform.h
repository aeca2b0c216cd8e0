#pragma once
// The services the logic asks of the window system and the operating system, one narrow interface
// per service, and TPlatform, all of them together: what the editor's main form is given. Code
// that needs one service takes that interface. The Qt editor implements TPlatform in ui/, the
// batch tool in app/batch/, headless tools use TQuietPlatform and tests the scripted FakePlatform
// of tests/support/. Plain value types only. Folder listing, file times and file reading/writing go
// through std::filesystem in the logic itself and are not part of these interfaces.
#include "core/bitmap32.h"
#include "core/color32.h"
#include "core/geometry.h"

#include <functional>
#include <optional>
#include <string>

namespace kv {

struct TExtent {
    int Width = 0, Height = 0;
    constexpr bool operator==(const TExtent&) const = default;
};

enum class TMsgButtons { Ok, OkCancel, YesNoCancel };
enum class TMsgAnswer { Ok, Cancel, Yes, No }; // closing a box counts as Cancel
enum class TModalResult { Ok, Cancel };

// A dialog model the platform can show; the platform picks the window for it by its name
// (the dialog class name, e.g. "TGamma").
class TDialogModel {
  public:
    virtual ~TDialogModel() = default;
    virtual std::string DialogName() const = 0;
};

struct TFontSpec {
    std::string Family = "Arial";
    int Size = 10; // points
    bool Bold = false, Italic = false, Underline = false;
    TWinColor Color = 0; // 0x00BBGGRR
    bool operator==(const TFontSpec&) const = default;
};

// File dialogs. Filter: "caption|masks|caption|masks..." (masks separated by ';');
// FilterIndex counts from 1.
struct TFileDialogOptions {
    std::string Title;
    std::string Filter;
    int FilterIndex = 1;
    std::string FileName;
    std::string InitialDir;
    std::string DefaultExt;
};
struct TFileDialogResult {
    std::string FileName;
    int FilterIndex = 1;
};

enum class TCursorShape { Default, Cross };

// Where print jobs go: a printer (Name: the printer's), a PDF file (Name: the file's; its printable
// area is the whole page), or nowhere (no printer installed and no file chosen).
enum class TPrintTargetKind { None, Printer, PdfFile };
struct TPrintTarget {
    TPrintTargetKind Kind = TPrintTargetKind::None;
    std::string Name;
};

// Modal message box with one of the three button sets.
class TMessageService {
  public:
    virtual ~TMessageService() = default;
    virtual TMsgAnswer MessageBox(const std::string& text, TMsgButtons buttons) = 0;
};

// The windows of dialog models.
class TDialogService {
  public:
    virtual ~TDialogService() = default;
    // Modal dialog: shows the model's window and waits until it closes.
    virtual TModalResult ShowModal(TDialogModel& dialog) = 0;
    // Non-blocking tool window that stays on top while the main window keeps working.
    virtual void ShowToolWindow(TDialogModel& dialog) = 0;
    virtual void HideToolWindow(TDialogModel& dialog) = 0;
};

// The system's standard dialogs: colour, font, opening and saving files.
class TCommonDialogService {
  public:
    virtual ~TCommonDialogService() = default;
    // Colour dialog: the confirmed colour or nothing on cancel (Windows colour values).
    virtual std::optional<TWinColor> ColorDialog(TWinColor start) = 0;
    // Font dialog: the confirmed font or nothing on cancel.
    virtual std::optional<TFontSpec> FontDialog(const TFontSpec& start) = 0;
    // File dialogs: the chosen name and filter index, or nothing on cancel.
    virtual std::optional<TFileDialogResult> OpenFileDialog(const TFileDialogOptions& options) = 0;
    virtual std::optional<TFileDialogResult> SaveFileDialog(const TFileDialogOptions& options) = 0;
};

class TPrintService {
  public:
    virtual ~TPrintService() = default;

    // Printing. Failures throw kv::Error with the system's text. Resolution and printable area
    // are those of the current print target.
    virtual bool PrinterSetupDialog() = 0; // false on cancel
    virtual TPrintTarget PrintTarget() = 0;
    virtual void SetPdfTarget(const std::string& fileName) = 0; // later jobs go to this PDF file
    virtual void BeginPrintJob(const std::string& title) = 0;
    virtual TPoint PrinterResolution() = 0; // pixels per inch, x and y
    virtual TExtent PrintableArea() = 0;    // pixels
    // Draws the picture's colour channels (alpha ignored: a 24-bit picture) stretched into rect.
    virtual void PrintPicture(const TBitmap32& picture, const TRect& deviceRect) = 0;
    virtual void EndPrintJob() = 0;
    virtual void AbortPrintJob() = 0;
    virtual TPoint ScreenResolution() = 0; // pixels per inch
};

class TClipboardService {
  public:
    virtual ~TClipboardService() = default;
    virtual void ClipboardPutBitmap(const TBitmap32& picture) = 0;
    virtual bool ClipboardHasBitmap() = 0;
    virtual bool ClipboardGetBitmap(TBitmap32& picture) = 0; // false when none; alpha 255
};

class TShellService {
  public:
    virtual ~TShellService() = default;
    // Opens a file with its viewer, maximised; answers false when the system has no program to
    // show it (then nothing was started).
    virtual bool ShellOpenFile(const std::string& fileName) = 0;
    virtual void ShellOpenUrl(const std::string& url) = 0;
    virtual void ShellMailTo(const std::string& address) = 0;
};

class TEventLoopService {
  public:
    virtual ~TEventLoopService() = default;
    // Handles pending window messages during long work.
    virtual void ProcessMessages() = 0;
    // One-shot timer: fn runs once from the event loop after about `milliseconds`, once the
    // current handler (a closing dialog, say) has finished. A platform without an event loop runs
    // it at once.
    virtual void StartTimer(int milliseconds, std::function<void()> fn) = 0;
};

class TTextService {
  public:
    virtual ~TTextService() = default;
    // Text without smoothing, in font's colour made opaque; (x, y) is the top-left of the text.
    virtual void DrawText(TBitmap32& dst, int x, int y, const std::string& text, const TFontSpec& font) = 0;
    virtual TExtent TextExtent(const std::string& text, const TFontSpec& font) = 0;
};

class TMetafileService {
  public:
    virtual ~TMetafileService() = default;
    // Metafiles (.wmf, .emf): natural size in pixels, and rendering scaled to width x height over
    // a zeroed 32-bit picture (unpainted pixels stay 0). Unreadable files throw kv::Error.
    virtual TExtent MetafileSize(const std::string& fileName) = 0;
    virtual void RenderMetafile(const std::string& fileName, int width, int height, TBitmap32& dst) = 0;
};

class TFolderService {
  public:
    virtual ~TFolderService() = default;
    // The executable's folder and the current working folder, each ending with a separator.
    virtual std::string ProgramFolder() = 0;
    virtual std::string WorkingFolder() = 0;
};

// What the editor shows of the picture outside its dialogs.
class TViewService {
  public:
    virtual ~TViewService() = default;
    // Pointer shape over the view.
    virtual void SetViewCursor(TCursorShape shape) = 0;
    // Full-screen preview: a borderless black screen showing the picture centred, scaled to fit
    // with its aspect kept (nearest pixels); returns when the user presses Esc or clicks. A
    // platform without a screen shows nothing.
    virtual void ShowFullScreen(const TBitmap32& picture) { (void)picture; }

    // The editor's own help window for a system without a viewer for the help pages: a modeless
    // browser over the HTML pages, showing `page` (links between the pages work). A platform
    // without a screen shows nothing.
    virtual void ShowHelpWindow(const std::string& page) { (void)page; }
};

class TPlatform : public TMessageService,
                  public TDialogService,
                  public TCommonDialogService,
                  public TPrintService,
                  public TClipboardService,
                  public TShellService,
                  public TEventLoopService,
                  public TTextService,
                  public TMetafileService,
                  public TFolderService,
                  public TViewService {};

} // namespace kv
