/*
 * Provides the platform services for running editor commands without a window, on top of the quiet
 * platform. Questions and warnings become errors, and dialogs answer at once from values the batch
 * set beforehand, each value used only once. Printing works only after PrintToPdf has stored a
 * file name, a page and its printable area. BeginPrintJob then opens a job, PrintPicture keeps its
 * picture in Printed, and EndPrintJob or AbortPrintJob closes it, with the abort also dropping the
 * picture. Text and metafile calls pass straight to the text and metafile modules.
 */
#include "app/batch/batch_platform.h"

#include "frames/text/text_raster.h"

#include "core/error.h"
#include "metafile/metafile.h"

#include <filesystem>

namespace kv::batch {

namespace {

// Each unsupported feature ends in an Error that names it, so the caller reports it as that file's
// failure instead of going on without it.
[[noreturn]] void Unavailable(const std::string& what) {
    throw Error(what + " is not available in korvalis-batch");
}

} // namespace

TBatchPlatform::TBatchPlatform(std::string programFolder) {
    Folder = std::move(programFolder);
    // A trailing slash is added so file names can be appended directly; an empty folder becomes
    // "/".
    if (Folder.empty() || Folder.back() != '/') Folder += '/';
    metafile::InstallPictureLoader(); // picture folders show metafiles too
}

// Nobody can answer a question here: whatever the editor would ask or warn about stops this file
// with the message's own text.
TMsgAnswer TBatchPlatform::MessageBox(const std::string& text, TMsgButtons) {
    throw Error(text);
}

// Nothing is shown and Ok is returned, so the dialog keeps whatever values the caller put into the
// model before the call.
TModalResult TBatchPlatform::ShowModal(TDialogModel&) {
    return TModalResult::Ok;
}

std::optional<TWinColor> TBatchPlatform::ColorDialog(TWinColor) {
    // Used once: the stored colour is returned and cleared, so a later dialog without a new
    // NextColour gets nullopt, which means cancelled; the start colour is ignored.
    std::optional<TWinColor> c = NextColour;
    NextColour.reset();
    return c;
}

std::optional<TFileDialogResult> TBatchPlatform::OpenFileDialog(const TFileDialogOptions& options) {
    // Works once, like ColorDialog; the filter index from the options is returned unchanged.
    if (!NextOpenName) return std::nullopt;
    TFileDialogResult r{*NextOpenName, options.FilterIndex};
    NextOpenName.reset();
    return r;
}

void TBatchPlatform::PrintToPdf(const std::string& fileName, const pdf::TPdfPage& page) {
    // Only records the target and nothing is written here; the area is worked out once so
    // PrintableArea can return it directly.
    fPdfFile = fileName;
    fPdfPage = page;
    fPdfArea = pdf::PageArea(page);
}
TPrintTarget TBatchPlatform::PrintTarget() {
    // An empty name means PrintToPdf was never called, so the default target is returned.
    if (fPdfFile.empty()) return TPrintTarget{};
    return TPrintTarget{TPrintTargetKind::PdfFile, fPdfFile};
}
void TBatchPlatform::SetPdfTarget(const std::string&) {
    Unavailable("Choosing a print file");
}
void TBatchPlatform::BeginPrintJob(const std::string&) {
    // This check, repeated in PrinterResolution and PrintableArea, makes every printing call fail
    // until a PDF target is set.
    if (fPdfFile.empty()) Unavailable("Printing");
    fJobOpen = true;
}
TPoint TBatchPlatform::PrinterResolution() {
    if (fPdfFile.empty()) Unavailable("Printing");
    return TPoint{fPdfPage.Dpi, fPdfPage.Dpi};
}
TExtent TBatchPlatform::PrintableArea() {
    if (fPdfFile.empty()) Unavailable("Printing");
    return fPdfArea;
}
void TBatchPlatform::PrintPicture(const TBitmap32& picture, const TRect& deviceRect) {
    if (!fJobOpen) Unavailable("Printing outside a print job");
    // Each call replaces the earlier picture, so only the last page drawn in a job is kept.
    Printed = PrintedPage{picture, deviceRect};
}
void TBatchPlatform::EndPrintJob() {
    fJobOpen = false;
}
void TBatchPlatform::AbortPrintJob() {
    fJobOpen = false;
    Printed.reset();
}

void TBatchPlatform::ClipboardPutBitmap(const TBitmap32&) {
    Unavailable("The clipboard");
}

void TBatchPlatform::DrawText(TBitmap32& dst, int x, int y, const std::string& text, const TFontSpec& font) {
    text::DrawText(dst, x, y, text, font);
}
TExtent TBatchPlatform::TextExtent(const std::string& text, const TFontSpec& font) {
    return text::TextExtent(text, font);
}

TExtent TBatchPlatform::MetafileSize(const std::string& fileName) {
    const metafile::TMetafileInfo info = metafile::FileInfo(fileName);
    return TExtent{info.Width, info.Height};
}
void TBatchPlatform::RenderMetafile(const std::string& fileName, int width, int height, TBitmap32& dst) {
    metafile::RenderFile(fileName, width, height, dst);
}

std::string TBatchPlatform::WorkingFolder() {
    std::error_code ec;
    // If current_path fails, ec is set and the string is empty, so the result becomes "/".
    std::string dir = std::filesystem::current_path(ec).string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

} // namespace kv::batch
