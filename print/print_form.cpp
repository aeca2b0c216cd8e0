/*
 * The print dialog's model and the command that opens it. TPrintForm keeps the edit texts, the
 * grid position and the size mode, and Settings turns them into inches. Each control handler
 * stores its value and then calls Preview, which lays the page out on a scaled-down device and
 * redraws PreviewPage. Button1Click lays the page out on the real print target and sends a
 * gamma-corrected copy to a print job. TPrintCommands binds the "Печать" item, keeps it enabled
 * only while the document has a picture, and on a click composes the picture, secures a print
 * target and shows the dialog.
 */
#include "print/print_form.h"

#include "core/error.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace kv {

namespace {

const char* const kFileMenu = "Файл";
const char* const kPrintItem = "Печать";

// Blank or unreadable text reads as 0 cm for a margin, 1 cm for a size and 1 for gamma, which
// changes nothing. Each arrow click moves a length by 0.01 cm and gamma by 0.1.
constexpr double kMarginFallback = 0, kSizeFallback = 1, kGammaFallback = 1;
constexpr double kLengthStep = 0.01, kGammaStep = 0.1;

double CmToInches(double cm) {
    return cm / kCmPerInch;
}

// The clamp keeps the conversion to int defined.
int Trunc(double v) {
    return int(std::trunc(std::clamp(v, -1e9, 1e9)));
}

// One-pixel dashed line drawn by inverting the colour channels (18 pixels on, 6 off, counted along
// the whole outline), clipped to the picture.
void InvertDashedRect(TBitmap32& page, TRect r) {
    // Sorting the edges draws a reversed rectangle the same way as a normal one.
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    int step = 0;
    auto plot = [&](int x, int y) {
        // step advances on every call, clipped points included, so each 24-point period is counted
        // along the walked outline.
        const bool on = step++ % 24 < 18;
        if (!on || x < 0 || y < 0 || x >= page.Width() || y >= page.Height()) return;
        TColor32& c = *page.PixelPtr(x, y);
        // XOR inverts red, green and blue and keeps alpha, so drawing the same outline twice
        // restores the pixels.
        c ^= 0x00FFFFFFu;
    };
    // Long outlines are not walked beyond what the page can show.
    const int x0 = std::max(r.Left, -1), x1 = std::min(r.Right, page.Width());
    const int y0 = std::max(r.Top, -1), y1 = std::min(r.Bottom, page.Height());
    // Each edge runs from one corner up to, but not including, the next. On an unclipped 0, 0, 10,
    // 10 rectangle the four edges together plot each corner once.
    for (int x = x0; x < x1; ++x)
        plot(x, r.Top);
    for (int y = y0; y < y1; ++y)
        plot(r.Right, y);
    for (int x = x1; x > x0; --x)
        plot(x, r.Bottom);
    for (int y = y1; y > y0; --y)
        plot(r.Left, y);
    page.Changed();
}

} // namespace

// ---- The dialog ---------------------------------------------------------------------------------

TPrintForm::TPrintForm(TPlatform& platform, TBitmap32 picture)
    : Platform(platform), Picture(std::move(picture)) {}

// Numbers outside 1..7 throw.
std::string& TPrintForm::EditText(int edit) {
    switch (edit) {
    case 1:
        return Edit1;
    case 2:
        return Edit2;
    case 3:
        return Edit3;
    case 4:
        return Edit4;
    case 5:
        return Edit5;
    case 6:
        return Edit6;
    case 7:
        return Edit7;
    }
    throw Error("No edit box " + std::to_string(edit));
}

TPrintSettings TPrintForm::Settings() const {
    // "2,54" reads as 2.54 cm and gives 1 inch; a margin is kept to 0..1000 cm and a size to
    // 0.01..1000 cm. Gamma is not limited here, and values of 0 or less act as no change later.
    auto margin = [](const std::string& t) {
        return CmToInches(std::clamp(ReadReal(t, kMarginFallback), 0.0, kMaxLengthCm));
    };
    auto size = [](const std::string& t) {
        return CmToInches(std::clamp(ReadReal(t, kSizeFallback), kMinSizeCm, kMaxLengthCm));
    };
    TPrintSettings s;
    s.Top = margin(Edit1);
    s.Left = margin(Edit2);
    s.Right = margin(Edit3);
    s.Bottom = margin(Edit4);
    s.Width = size(Edit5);
    s.Height = size(Edit6);
    s.Gamma = ReadReal(Edit7, kGammaFallback);
    s.Horz = HorzPlaceOf(Position);
    s.Vert = VertPlaceOf(Position);
    // The index is limited to the four size modes.
    s.Size = TPrintSizeMode(std::clamp(ComboBox1, 0, 3));
    return s;
}

TPageLayout TPrintForm::PageLayout() const {
    // The picture is measured at the screen's resolution, because it is a composed on-screen
    // picture.
    const TPrintDevice device{Platform.PrinterResolution(), Platform.PrintableArea()};
    return LayoutPage(Settings(), device, TExtent{Picture.Width(), Picture.Height()},
                      Platform.ScreenResolution());
}

// Every activation sets the size mode back to "Fit to page".
void TPrintForm::FormActivate() {
    ComboBox1 = int(TPrintSizeMode::FitToPage);
    Preview();
}

// The text is stored as typed and is read only when it is used.
void TPrintForm::EditChange(int edit, const std::string& text) {
    EditText(edit) = text;
    Preview();
}

// Box 5 holding "1,5" with the up arrow reads 1.5, adds 0.01 and writes back "1.51" with a point.
void TPrintForm::UpDownClick(int updown, bool up) {
    std::string& text = EditText(updown);
    const bool gamma = updown == 7;
    const double fallback = gamma ? kGammaFallback : updown <= 4 ? kMarginFallback : kSizeFallback;
    const double step = gamma ? kGammaStep : kLengthStep;
    double v = ReadReal(text, fallback) + (up ? step : -step);
    // No value goes below 0; lengths stop at 1000 cm, and gamma has no upper limit.
    v = std::max(v, 0.0);
    if (!gamma) v = std::min(v, kMaxLengthCm);
    text = FormatReal(v, 4);
    Preview();
}

void TPrintForm::SpeedButtonClick(int button) {
    // Out-of-range buttons leave the position as it was.
    if (button < 1 || button > 9) return;
    Position = button;
    Preview();
}

void TPrintForm::ComboBox1Change(int index) {
    ComboBox1 = std::clamp(index, 0, 3);
    Preview();
}

void TPrintForm::PreviewBoxResize(int width, int height) {
    PreviewWidth = width;
    PreviewHeight = height;
    Preview();
}

// Printer setup can change the resolution and area, so the preview is laid out again.
void TPrintForm::Button4Click() {
    Platform.PrinterSetupDialog();
    Preview();
}

// With no print target this throws. With no room it shows a message and returns false. Any failure
// during the job aborts the job and rethrows.
bool TPrintForm::Button1Click() {
    if (Platform.PrintTarget().Kind == TPrintTargetKind::None)
        throw Error("No printer is installed. Choose a PDF file in \"Printer Setup\".");
    const TPageLayout layout = PageLayout();
    if (!layout.HasRoom) {
        Platform.MessageBox("The margins leave no room for the picture on the page.", TMsgButtons::Ok);
        return false;
    }
    // The gamma goes onto a copy, so the dialog's Picture stays uncorrected for later previews.
    TBitmap32 page(Picture);
    const double gamma = ReadReal(Edit7, kGammaFallback);
    if (GammaChangesColours(gamma)) ApplyGamma(page, GammaTable(gamma));
    Platform.BeginPrintJob("Korvalis");
    try {
        Platform.PrintPicture(page, layout.Pixels);
        Platform.EndPrintJob();
    } catch (...) {
        Platform.AbortPrintJob();
        throw;
    }
    return true;
}

void TPrintForm::Preview() {
    // Deleting first leaves PreviewPage empty whenever no page fits the box, and OnPreview still
    // runs.
    PreviewPage.Delete();
    const TPoint dpi = Platform.PrinterResolution();
    const TExtent area = Platform.PrintableArea();
    const int bw = PreviewWidth, bh = PreviewHeight;
    if (area.Width > 0 && area.Height > 0 && bw > 5 && bh > 5) {
        // z is the smaller of (bw − 5) / area width and (bh − 5) / area height. A 1000 x 2000 area
        // in a 305 x 405 box gives z = 0.2: a 200 x 400 page, with 600 dpi scaled to 120.
        const double z = std::min((bw - 5) / (area.Width / 100.0), (bh - 5) / (area.Height / 100.0)) / 100;
        const TPrintDevice device{TPoint{Trunc(dpi.X * z), Trunc(dpi.Y * z)},
                                  TExtent{Trunc(area.Width * z), Trunc(area.Height * z)}};
        if (device.Area.Width > 0 && device.Area.Height > 0) {
            PreviewPage.SetSize(device.Area.Width, device.Area.Height);
            PreviewPage.Clear(clWhite32);
            const TPrintSettings s = Settings();
            const TPageLayout layout = LayoutPage(s, device, TExtent{Picture.Width(), Picture.Height()},
                                                  Platform.ScreenResolution());
            if (layout.HasRoom) {
                // Linear sampling for a small page; the gamma then goes over the drawn pixels only.
                const TStretchFilter kept = Picture.StretchFilter();
                // The picture's own filter is restored right after the stretch.
                Picture.SetStretchFilter(sfLinear);
                StretchTransfer(PreviewPage, layout.Pixels, Picture,
                                TRect{0, 0, Picture.Width(), Picture.Height()});
                Picture.SetStretchFilter(kept);
                if (GammaChangesColours(s.Gamma)) ApplyGamma(PreviewPage, layout.Pixels, GammaTable(s.Gamma));
                // The page is opaque whatever the picture's alpha held.
                for (std::size_t i = 0; i < PreviewPage.PixelCount(); ++i)
                    PreviewPage.Bits()[i] |= 0xFF000000u;
            }
            // The margins are drawn even when the picture has no room, taken in inches at the
            // scaled resolution.
            if (device.Dpi.X > 0 && device.Dpi.Y > 0) {
                const double pw = double(device.Area.Width) / device.Dpi.X;
                const double ph = double(device.Area.Height) / device.Dpi.Y;
                InvertDashedRect(PreviewPage, TRect{Trunc(device.Dpi.X * s.Left), Trunc(device.Dpi.Y * s.Top),
                                                    Trunc(device.Dpi.X * (pw - s.Right)),
                                                    Trunc(device.Dpi.Y * (ph - s.Bottom))});
            }
        }
    }
    if (OnPreview) OnPreview();
}

// ---- The command --------------------------------------------------------------------------------

TPrintCommands::TPrintCommands(TMainForm& form) : Form(form) {
    // The enabled rule and the initial state both follow whether the document is empty.
    fBindings.Bind(kFileMenu, kPrintItem, [this] { PrintClick(); });
    TMenuItem* it = form.FindItem(kFileMenu, kPrintItem);
    it->EnabledRule = [](const TMainForm& f) { return !f.Doc.Empty(); };
    it->Enabled = !form.Doc.Empty();
    // The tool button shares the item's state, so it follows every change of the picture.
    fViewSubscription = form.Doc.ImgView.SubscribeChange(
        [this] { Form.SetItemEnabled(kFileMenu, kPrintItem, !Form.Doc.Empty()); });
}

TPrintCommands::~TPrintCommands() {
    Form.Doc.ImgView.UnsubscribeChange(fViewSubscription);
}

// Composes the picture, then takes the composite by swapping it out of the document instead of
// copying. Alpha is forced opaque, and the view is asked to redraw because its composite has
// changed.
TBitmap32 TPrintCommands::PrintPicture() {
    TDocument& doc = Form.Doc;
    doc.Compose();
    TBitmap32 picture;
    picture.Swap(doc.Composite);
    for (std::size_t i = 0; i < picture.PixelCount(); ++i)
        picture.Bits()[i] |= 0xFF000000u;
    picture.Changed();
    if (doc.ImgView.OnInvalidate) doc.ImgView.OnInvalidate();
    return picture;
}

bool TPrintCommands::EnsurePrintTarget() {
    TPlatform& p = Form.Platform;
    if (p.PrintTarget().Kind != TPrintTargetKind::None) return true;
    // The prompt and file dialog appear only when there is no print target; cancelling or a blank
    // name returns false.
    if (p.MessageBox("Принтер не установлен. Сохранить страницу в файл PDF?", TMsgButtons::OkCancel) !=
        TMsgAnswer::Ok)
        return false;
    TFileDialogOptions o;
    o.Title = "Печать в файл PDF";
    o.Filter = "Документ PDF (*.pdf)|*.pdf";
    o.DefaultExt = "pdf";
    o.InitialDir = p.WorkingFolder();
    const std::string current = Form.Files.CurrentFileName();
    // The default name is the current file's stem, or "Korvalis" when there is none, with ".pdf"
    // added.
    o.FileName =
        (current.empty() ? std::string("Korvalis") : std::filesystem::path(current).stem().string()) + ".pdf";
    const auto chosen = p.SaveFileDialog(o);
    if (!chosen || chosen->FileName.empty()) return false;
    std::string name = chosen->FileName;
    std::string ext = std::filesystem::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The extension is compared in lower case, so "scan.PDF" is kept, while "scan.txt" becomes
    // "scan.txt.pdf".
    if (ext != ".pdf") name += ".pdf";
    p.SetPdfTarget(name);
    return true;
}

void TPrintCommands::PrintClick() {
    if (Form.Doc.Empty()) return;
    // The picture is composed before the print target is checked, so cancelling the PDF prompt
    // discards a finished composition.
    TPrintForm dialog(Form.Platform, PrintPicture());
    if (!EnsurePrintTarget()) return;
    Form.Platform.ShowModal(dialog);
}

} // namespace kv
