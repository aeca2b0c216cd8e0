#pragma once
// TQuietPlatform: a TPlatform for work that runs without a window system, such as building the
// installed artwork or timing the frame build. It shows nothing: message boxes and dialogs answer
// Cancel or nothing, printing, the clipboard and the shell do nothing, and text and metafiles draw
// nothing. Folder is returned as both the program and the working folder. Derive to change an
// answer, as the batch tool's platform does (any message is a fault there). Not the scripted test
// platform, which records calls.
#include "document/platform.h"

#include <string>

namespace kv {

class TQuietPlatform : public TPlatform {
  public:
    TMsgAnswer MessageBox(const std::string& text, TMsgButtons buttons) override;
    TModalResult ShowModal(TDialogModel& dialog) override;
    void ShowToolWindow(TDialogModel& dialog) override;
    void HideToolWindow(TDialogModel& dialog) override;
    std::optional<TWinColor> ColorDialog(TWinColor start) override;
    std::optional<TFontSpec> FontDialog(const TFontSpec& start) override;
    std::optional<TFileDialogResult> OpenFileDialog(const TFileDialogOptions& options) override;
    std::optional<TFileDialogResult> SaveFileDialog(const TFileDialogOptions& options) override;
    bool PrinterSetupDialog() override;
    TPrintTarget PrintTarget() override;
    void SetPdfTarget(const std::string& fileName) override;
    void BeginPrintJob(const std::string& title) override;
    TPoint PrinterResolution() override;
    TExtent PrintableArea() override;
    void PrintPicture(const TBitmap32& picture, const TRect& deviceRect) override;
    void EndPrintJob() override;
    void AbortPrintJob() override;
    TPoint ScreenResolution() override;
    void ClipboardPutBitmap(const TBitmap32& picture) override;
    bool ClipboardHasBitmap() override;
    bool ClipboardGetBitmap(TBitmap32& picture) override;
    bool ShellOpenFile(const std::string& fileName) override;
    void ShellOpenUrl(const std::string& url) override;
    void ShellMailTo(const std::string& address) override;
    void ProcessMessages() override;
    void StartTimer(int milliseconds, std::function<void()> fn) override;
    void DrawText(TBitmap32& dst, int x, int y, const std::string& text, const TFontSpec& font) override;
    TExtent TextExtent(const std::string& text, const TFontSpec& font) override;
    TExtent MetafileSize(const std::string& fileName) override;
    void RenderMetafile(const std::string& fileName, int width, int height, TBitmap32& dst) override;
    std::string ProgramFolder() override;
    std::string WorkingFolder() override;
    void SetViewCursor(TCursorShape shape) override;

    std::string Folder;
};

} // namespace kv
