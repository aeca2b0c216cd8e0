#include "tests/support/fake_platform.h"

#include "core/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace kv {

namespace {
// Gives the button set's name for the unscripted-message text; "?" covers any value outside the
// three cases.
const char* ButtonsName(TMsgButtons b) {
    switch (b) {
    case TMsgButtons::Ok:
        return "Ok";
    case TMsgButtons::OkCancel:
        return "OkCancel";
    case TMsgButtons::YesNoCancel:
        return "YesNoCancel";
    }
    return "?";
}

// Appends '/' unless the string is empty or already ends with one, so folders can be joined
// directly with a file name; e.g. "/tmp/x" becomes "/tmp/x/".
std::string WithSeparator(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// Number of characters of UTF-8 text (continuation bytes not counted).
int CharCount(const std::string& s) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", stored as two
    // bytes, counts as one character.
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Integer division rounds down: Size 10 gives a 6 x 13 cell, and the max keeps Size 1 (3/5 = 0) at
// one pixel.
int CellWidth(const TFontSpec& f) {
    return std::max(1, f.Size * 3 / 5);
}
int CellHeight(const TFontSpec& f) {
    return std::max(1, f.Size * 4 / 3);
}
} // namespace

// ProgramDir comes from the build-time KV_BIN_DIR and WorkingDir from the process's current
// directory at construction; both are given a trailing separator.
FakePlatform::FakePlatform()
    : ProgramDir(WithSeparator(KV_BIN_DIR)),
      WorkingDir(WithSeparator(std::filesystem::current_path().string())) {}

std::vector<std::string> FakePlatform::CallNames() const {
    std::vector<std::string> r;
    for (const auto& c : Calls)
        r.push_back(c.Service);
    return r;
}

std::vector<std::string> FakePlatform::TextsOf(const std::string& service) const {
    std::vector<std::string> r;
    for (const auto& c : Calls)
        if (c.Service == service) r.push_back(c.Text);
    return r;
}

int FakePlatform::CountOf(const std::string& service) const {
    return int(
        std::count_if(Calls.begin(), Calls.end(), [&](const FakeCall& c) { return c.Service == service; }));
}

void FakePlatform::Record(const std::string& service, const std::string& text) {
    Calls.push_back({service, text});
}

// Without Strict an unscripted question passes silently, and the caller returns its cancel answer.
void FakePlatform::Unscripted(const std::string& what) {
    if (Strict) ADD_FAILURE() << "FakePlatform: unscripted " << what;
}

TMsgAnswer FakePlatform::MessageBox(const std::string& text, TMsgButtons buttons) {
    Record("MessageBox", text);
    // A queued answer is used whatever the buttons are; with no script an Ok-only notice answers
    // Ok, and other button sets answer Cancel.
    if (!MessageAnswers.empty()) {
        TMsgAnswer a = MessageAnswers.front();
        MessageAnswers.pop_front();
        return a;
    }
    if (buttons == TMsgButtons::Ok) return TMsgAnswer::Ok; // a notice needs no script
    Unscripted(std::string("message box (") + ButtonsName(buttons) + "): " + text);
    return TMsgAnswer::Cancel;
}

TModalResult FakePlatform::ShowModal(TDialogModel& dialog) {
    Record("ShowModal", dialog.DialogName());
    if (!ModalScripts.empty()) {
        // The script is popped before it runs, so a modal dialog it opens takes the next queued
        // script; an empty function answers Cancel.
        auto fn = std::move(ModalScripts.front());
        ModalScripts.pop_front();
        return fn ? fn(dialog) : TModalResult::Cancel;
    }
    Unscripted("modal dialog " + dialog.DialogName());
    return TModalResult::Cancel;
}

void FakePlatform::ShowToolWindow(TDialogModel& dialog) {
    Record("ShowToolWindow", dialog.DialogName());
    // Each name is kept once however often it is shown, and HideToolWindow erases every entry with
    // that name.
    if (std::find(ToolWindowsShown.begin(), ToolWindowsShown.end(), dialog.DialogName()) ==
        ToolWindowsShown.end())
        ToolWindowsShown.push_back(dialog.DialogName());
}

void FakePlatform::HideToolWindow(TDialogModel& dialog) {
    Record("HideToolWindow", dialog.DialogName());
    std::erase(ToolWindowsShown, dialog.DialogName());
}

// had separates an empty queue from a queued nullopt, which scripts a cancelled dialog; both
// return nullopt, but only the empty queue counts as unscripted.
template <class T> static std::optional<T> Pop(std::deque<std::optional<T>>& q, bool& had) {
    had = !q.empty();
    if (!had) return std::nullopt;
    auto v = std::move(q.front());
    q.pop_front();
    return v;
}

std::optional<TWinColor> FakePlatform::ColorDialog(TWinColor start) {
    char buf[16];
    // Records only the colour's low 24 bits, as six hex digits.
    std::snprintf(buf, sizeof buf, "%06X", unsigned(start & 0xFFFFFFu));
    Record("ColorDialog", buf);
    bool had;
    auto r = Pop(ColorAnswers, had);
    if (!had) Unscripted("colour dialog");
    return r;
}

std::optional<TFontSpec> FakePlatform::FontDialog(const TFontSpec& start) {
    Record("FontDialog", start.Family);
    bool had;
    auto r = Pop(FontAnswers, had);
    if (!had) Unscripted("font dialog");
    return r;
}

std::optional<TFileDialogResult> FakePlatform::OpenFileDialog(const TFileDialogOptions& options) {
    Record("OpenFileDialog", options.Filter);
    bool had;
    auto r = Pop(OpenAnswers, had);
    if (!had) Unscripted("open dialog");
    return r;
}

std::optional<TFileDialogResult> FakePlatform::SaveFileDialog(const TFileDialogOptions& options) {
    Record("SaveFileDialog", options.Filter);
    bool had;
    auto r = Pop(SaveAnswers, had);
    if (!had) Unscripted("save dialog");
    return r;
}

bool FakePlatform::PrinterSetupDialog() {
    // Calls without an argument are still recorded with empty text, so CountOf and CallNames see
    // them.
    Record("PrinterSetupDialog", "");
    if (!PrinterSetupAnswers.empty()) {
        bool a = PrinterSetupAnswers.front();
        PrinterSetupAnswers.pop_front();
        return a;
    }
    Unscripted("printer set-up dialog");
    return false;
}

TPrintTarget FakePlatform::PrintTarget() {
    Record("PrintTarget", Target.Name);
    return Target;
}

void FakePlatform::SetPdfTarget(const std::string& fileName) {
    Record("SetPdfTarget", fileName);
    Target = TPrintTarget{TPrintTargetKind::PdfFile, fileName};
}

void FakePlatform::BeginPrintJob(const std::string& title) {
    Record("BeginPrintJob", title);
    // A second begin fails the test but still leaves the job open.
    if (PrintJobOpen) ADD_FAILURE() << "FakePlatform: print job begun twice";
    PrintJobOpen = true;
}

TPoint FakePlatform::PrinterResolution() {
    Record("PrinterResolution", "");
    return PrinterDpi;
}

TExtent FakePlatform::PrintableArea() {
    Record("PrintableArea", "");
    return PrinterArea;
}

void FakePlatform::PrintPicture(const TBitmap32& picture, const TRect& deviceRect) {
    Record("PrintPicture", std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()));
    if (!PrintJobOpen) ADD_FAILURE() << "FakePlatform: picture printed outside a print job";
    // The picture is copied into Printed with its device rectangle even when no job is open; that
    // case only adds a failure.
    Printed.push_back({picture.Width(), picture.Height(), deviceRect, picture});
}

void FakePlatform::EndPrintJob() {
    Record("EndPrintJob", "");
    if (!PrintJobOpen) ADD_FAILURE() << "FakePlatform: print job ended without one begun";
    PrintJobOpen = false;
}

void FakePlatform::AbortPrintJob() {
    Record("AbortPrintJob", "");
    // No check here, so aborting works with or without an open job.
    PrintJobOpen = false;
}

TPoint FakePlatform::ScreenResolution() {
    Record("ScreenResolution", "");
    return ScreenDpi;
}

void FakePlatform::ClipboardPutBitmap(const TBitmap32& picture) {
    Record("ClipboardPutBitmap", std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()));
    // Replaces any earlier clipboard bitmap; alpha is reset on the stored copy only, not on the
    // caller's picture.
    Clipboard.emplace(picture);
    Clipboard->ResetAlpha(); // the clipboard holds a bitmap without alpha
}

bool FakePlatform::ClipboardHasBitmap() {
    Record("ClipboardHasBitmap", "");
    // An empty bitmap on the clipboard counts as no bitmap, matching ClipboardGetBitmap.
    return Clipboard.has_value() && !Clipboard->Empty();
}

bool FakePlatform::ClipboardGetBitmap(TBitmap32& picture) {
    Record("ClipboardGetBitmap", "");
    if (!Clipboard || Clipboard->Empty()) return false;
    picture.Assign(*Clipboard);
    return true;
}

bool FakePlatform::ShellOpenFile(const std::string& fileName) {
    Record("ShellOpenFile", fileName);
    return ShellHasViewer;
}
void FakePlatform::ShowHelpWindow(const std::string& page) {
    Record("ShowHelpWindow", page);
}
void FakePlatform::ShellOpenUrl(const std::string& url) {
    Record("ShellOpenUrl", url);
}
void FakePlatform::ShellMailTo(const std::string& address) {
    Record("ShellMailTo", address);
}

void FakePlatform::StartTimer(int milliseconds, std::function<void()> fn) {
    Record("StartTimer", std::to_string(milliseconds));
    Timers.push_back({milliseconds, std::move(fn)});
}

int FakePlatform::FireTimers() {
    std::vector<FakeTimer> due;
    // Swapping empties Timers before any callback runs, so a timer started by a callback waits for
    // the next FireTimers. The count returned includes timers whose function is empty.
    due.swap(Timers);
    for (FakeTimer& t : due)
        if (t.Fn) t.Fn();
    return int(due.size());
}

void FakePlatform::ProcessMessages() {
    // Kept apart from Calls, so the count survives ClearCalls.
    ++ProcessMessagesCount;
    Record("ProcessMessages", "");
}

TExtent FakePlatform::TextExtent(const std::string& text, const TFontSpec& font) {
    Record("TextExtent", text);
    // Spaces count toward the width, and empty text has zero height; e.g. "ab" at Size 10 measures
    // 12 x 13.
    return {CharCount(text) * CellWidth(font), text.empty() ? 0 : CellHeight(font)};
}

void FakePlatform::DrawText(TBitmap32& dst, int x, int y, const std::string& text, const TFontSpec& font) {
    Record("DrawText", text);
    const int cw = CellWidth(font), ch = CellHeight(font);
    const TColor32 c = Color32FromWinColor(font.Color);
    int col = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // Continuation bytes are skipped so that a multi-byte character takes one cell; a space
        // advances a cell without painting it.
        if ((b & 0xC0) == 0x80) continue;
        if (b != ' ') {
            int l = x + col * cw;
            // The fill starts one pixel inside the cell's left and top and ends one pixel short of
            // its right and bottom edges.
            dst.FillRectS(l + 1, y + 1, l + cw - 1, y + ch - 1, c);
        }
        ++col;
    }
}

TExtent FakePlatform::MetafileSize(const std::string& fileName) {
    Record("MetafileSize", fileName);
    auto it = Metafiles.find(fileName);
    // An unregistered file name throws kv::Error, as a file that cannot be opened would.
    if (it == Metafiles.end()) throw Error("Cannot open metafile " + fileName);
    return it->second;
}

void FakePlatform::RenderMetafile(const std::string& fileName, int width, int height, TBitmap32& dst) {
    Record("RenderMetafile", fileName);
    if (Metafiles.find(fileName) == Metafiles.end()) throw Error("Cannot open metafile " + fileName);
    // The picture is sized and zeroed before the optional renderer runs, so without
    // MetafileRenderer it stays all zero.
    dst.SetSize(width, height);
    dst.Clear(0);
    if (MetafileRenderer) MetafileRenderer(fileName, dst);
}

std::string FakePlatform::ProgramFolder() {
    Record("ProgramFolder", ProgramDir);
    return ProgramDir;
}

std::string FakePlatform::WorkingFolder() {
    Record("WorkingFolder", WorkingDir);
    return WorkingDir;
}

void FakePlatform::SetViewCursor(TCursorShape shape) {
    // Any shape other than Cross is recorded as "Default".
    Record("SetViewCursor", shape == TCursorShape::Cross ? "Cross" : "Default");
    Cursor = shape;
}

void FakePlatform::ShowFullScreen(const TBitmap32& picture) {
    Record("ShowFullScreen", std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()));
    // Each call replaces the picture kept from the one before.
    FullScreenPicture.emplace(picture);
}

} // namespace kv
