#pragma once
// TBatchPlatform: the platform services for running the editor's commands without a window. A
// message box becomes an error for the file being processed, a modal dialog is confirmed at once
// (the caller has set the dialog's values), pending messages need no handling, and the open dialog
// answers with the file the batch is working on. Printing goes to a PDF page when the batch asked
// for one. Text and metafiles are drawn offscreen with QtGui, no display needed. What a batch cannot
// do (print otherwise, use the clipboard) fails with a clear error; everything else is the quiet
// platform's.
#include "app/batch/batch.h"
#include "document/quiet_platform.h"
#include "print/pdf/pdf_page.h"

#include <optional>
#include <string>

namespace kv::batch {

class TBatchPlatform final : public TQuietPlatform {
  public:
    explicit TBatchPlatform(std::string programFolder);

    // The name the next open dialog returns (consumed by that dialog).
    std::optional<std::string> NextOpenName;
    // The colour the next colour dialog confirms (consumed); without one the dialog is cancelled.
    std::optional<TWinColor> NextColour;
    // Printing goes to a page of this PDF file's paper: the page a print job draws is kept in
    // Printed for the caller, who writes the file (one page per input, in order).
    void PrintToPdf(const std::string& fileName, const pdf::TPdfPage& page);
    std::optional<PrintedPage> Printed;

    TMsgAnswer MessageBox(const std::string& text, TMsgButtons buttons) override;
    TModalResult ShowModal(TDialogModel& dialog) override;
    std::optional<TWinColor> ColorDialog(TWinColor start) override;
    std::optional<TFileDialogResult> OpenFileDialog(const TFileDialogOptions& options) override;
    TPrintTarget PrintTarget() override;
    void SetPdfTarget(const std::string& fileName) override;
    void BeginPrintJob(const std::string& title) override;
    TPoint PrinterResolution() override;
    TExtent PrintableArea() override;
    void PrintPicture(const TBitmap32& picture, const TRect& deviceRect) override;
    void EndPrintJob() override;
    void AbortPrintJob() override;
    void ClipboardPutBitmap(const TBitmap32& picture) override;
    void DrawText(TBitmap32& dst, int x, int y, const std::string& text, const TFontSpec& font) override;
    TExtent TextExtent(const std::string& text, const TFontSpec& font) override;
    TExtent MetafileSize(const std::string& fileName) override;
    void RenderMetafile(const std::string& fileName, int width, int height, TBitmap32& dst) override;
    // The program folder is the quiet platform's Folder; the working folder is the current one.
    std::string WorkingFolder() override;

  private:
    std::string fPdfFile;
    pdf::TPdfPage fPdfPage;
    TExtent fPdfArea{};
    bool fJobOpen = false;
};

} // namespace kv::batch
