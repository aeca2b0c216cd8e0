/*
 * Implements every TPlatform call for work without a window system: each call answers the negative
 * or empty value, or does nothing, except for the fixed resolutions, the folders and the timer.
 */
#include "document/quiet_platform.h"

namespace kv {

TMsgAnswer TQuietPlatform::MessageBox(const std::string&, TMsgButtons) {
    // Cancel is also what a closed box answers, so callers take their cancel path.
    return TMsgAnswer::Cancel;
}
TModalResult TQuietPlatform::ShowModal(TDialogModel&) {
    return TModalResult::Cancel;
}
void TQuietPlatform::ShowToolWindow(TDialogModel&) {}
void TQuietPlatform::HideToolWindow(TDialogModel&) {}
std::optional<TWinColor> TQuietPlatform::ColorDialog(TWinColor) {
    return std::nullopt;
}
std::optional<TFontSpec> TQuietPlatform::FontDialog(const TFontSpec&) {
    return std::nullopt;
}
std::optional<TFileDialogResult> TQuietPlatform::OpenFileDialog(const TFileDialogOptions&) {
    return std::nullopt;
}
std::optional<TFileDialogResult> TQuietPlatform::SaveFileDialog(const TFileDialogOptions&) {
    return std::nullopt;
}
bool TQuietPlatform::PrinterSetupDialog() {
    return false;
}
TPrintTarget TQuietPlatform::PrintTarget() {
    return TPrintTarget{};
}
void TQuietPlatform::SetPdfTarget(const std::string&) {}
void TQuietPlatform::BeginPrintJob(const std::string&) {}
TPoint TQuietPlatform::PrinterResolution() {
    // A fixed 600 dpi while the printable area stays 0 x 0, so anything scaled into that area has
    // no size.
    return TPoint{600, 600};
}
TExtent TQuietPlatform::PrintableArea() {
    return TExtent{};
}
void TQuietPlatform::PrintPicture(const TBitmap32&, const TRect&) {}
void TQuietPlatform::EndPrintJob() {}
void TQuietPlatform::AbortPrintJob() {}
TPoint TQuietPlatform::ScreenResolution() {
    return TPoint{96, 96};
}
void TQuietPlatform::ClipboardPutBitmap(const TBitmap32&) {}
bool TQuietPlatform::ClipboardHasBitmap() {
    return false;
}
bool TQuietPlatform::ClipboardGetBitmap(TBitmap32&) {
    return false;
}
bool TQuietPlatform::ShellOpenFile(const std::string&) {
    return false; // no screen: nothing to show the file on
}
void TQuietPlatform::ShellOpenUrl(const std::string&) {}
void TQuietPlatform::ShellMailTo(const std::string&) {}
void TQuietPlatform::ProcessMessages() {}

void TQuietPlatform::StartTimer(int, std::function<void()> fn) {
    // Runs fn synchronously, before StartTimer returns and still inside the caller's handler,
    // unlike an event-loop platform. A null fn is skipped.
    if (fn) fn(); // no event loop to wait for
}
void TQuietPlatform::DrawText(TBitmap32&, int, int, const std::string&, const TFontSpec&) {}
TExtent TQuietPlatform::TextExtent(const std::string&, const TFontSpec&) {
    return TExtent{};
}
TExtent TQuietPlatform::MetafileSize(const std::string&) {
    return TExtent{};
}
void TQuietPlatform::RenderMetafile(const std::string&, int, int, TBitmap32&) {}
std::string TQuietPlatform::ProgramFolder() {
    // Both folders are this one string. The interface promises a trailing separator, so Folder
    // must be set with one.
    return Folder;
}
std::string TQuietPlatform::WorkingFolder() {
    return Folder;
}
void TQuietPlatform::SetViewCursor(TCursorShape) {}

} // namespace kv
