/*
 * Implements the program's platform interface with Qt: message boxes, colour, font and file
 * dialogs, dialog windows built by registered factories, printing, the clipboard, opening files
 * and addresses on the desktop, timers and event pumping. The free functions translate between the
 * program's types and Qt's: filter strings, colour values, font descriptions and 32-bit bitmaps. A
 * modal dialog gets a window built for one showing and deleted afterwards; a tool window is kept
 * in fWindows for its model and reused. Printing goes to a PDF file when fPdfFile is set,
 * otherwise to the system printer. BeginPrintJob, then PrintPicture for each page, then
 * EndPrintJob or AbortPrintJob, with one job at a time.
 */
#include "ui/qt_platform.h"
#include "metafile/metafile.h"

#include "frames/text/text_raster.h"

#include "core/error.h"
#include "core/progress.h"
#include "print/pdf/pdf_page.h"
#include "ui/fullscreen_view.h"
#include "ui/help_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPainter>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace fs = std::filesystem;

namespace kv::ui {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The resolution of a PDF page's layout.
constexpr int kPdfDpi = 600;

} // namespace

// ---- File filters ----------------------------------------------------------------------------------

QtFileFilters TranslateFileFilter(const std::string& filter) {
    // The filter alternates captions and mask lists separated by '|', and masks within a list are
    // separated by ';'. A trailing caption without masks is dropped. Example: "Рисунки BMP
    // (*.bmp)|*.bmp|Все файлы|*.*" gives the Qt filters "Рисунки BMP (*.bmp)" and "Все файлы
    // (*.*)".
    QtFileFilters out;
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString caption = parts[i].trimmed();
        QStringList masks;
        for (const QString& m : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = m.trimmed();
            if (!t.isEmpty()) masks << t;
        }
        // An empty mask list becomes "*", so every entry matches something.
        if (masks.isEmpty()) masks << QStringLiteral("*");
        out.Captions << caption;
        out.Masks.push_back(masks);
        // Qt reads the masks from the last parenthesised group of the filter text. A caption that
        // already ends with its mask list, "Рисунки BMP (*.bmp)", gets it in Qt's spelling only.
        const QString list = masks.join(QLatin1Char(' '));
        QString shown = caption;
        const qsizetype open = caption.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && caption.endsWith(QLatin1Char(')'))) {
            QStringList inner = caption.mid(open + 1, caption.size() - open - 2)
                                    .split(QRegularExpression(QStringLiteral("[;, ]+")), Qt::SkipEmptyParts);
            // The caption's own list is dropped only when it equals the masks. A caption "Pictures
            // (*.bmp)" with masks "*.bmp;*.dib" stays whole and becomes "Pictures (*.bmp) (*.bmp
            // *.dib)".
            if (inner == masks) shown = caption.left(open).trimmed();
        }
        out.Filters << (shown.isEmpty() ? QStringLiteral("(%1)").arg(list)
                                        : QStringLiteral("%1 (%2)").arg(shown, list));
    }
    // A filter without any caption and mask pair still yields one match-all entry, so index 1 is
    // always valid.
    if (out.Filters.isEmpty()) {
        out.Captions << QString();
        out.Masks.push_back(QStringList{QStringLiteral("*")});
        out.Filters << QStringLiteral("(*)");
    }
    return out;
}

QString QtFilterForIndex(const QtFileFilters& f, int filterIndex) {
    // Indexes are 1-based like the model's FilterIndex. Out of range, including 0, selects the
    // first filter.
    if (filterIndex < 1 || filterIndex > f.Filters.size()) return f.Filters.value(0);
    return f.Filters[filterIndex - 1];
}

int FilterIndexOf(const QtFileFilters& f, const QString& qtFilter) {
    const qsizetype i = f.Filters.indexOf(qtFilter);
    // Filter text that is not in the list maps to 1.
    return i < 0 ? 1 : int(i) + 1;
}

bool MatchesMasks(const QString& fileName, const QStringList& masks) {
    // Only the file's name is matched, never its folder.
    const QString name = QFileInfo(fileName).fileName();
    for (const QString& m : masks) {
        // Both "*.*" and "*" match any name, including one without a dot.
        if (m == QLatin1String("*.*") || m == QLatin1String("*")) return true;
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(m),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(name).hasMatch()) return true;
    }
    return false;
}

// ---- Colours, fonts, pictures -------------------------------------------------------------------

QColor QColorFromWinColor(TWinColor c) {
    // A value whose top byte is 0x80 names a system colour by its low byte. Any other value is
    // read as red in the low byte, then green, then blue, so 0x0000FF is pure red.
    if ((c & 0xFF000000u) == 0x80000000u) {
        // System colour index: the few the program uses, from the application palette.
        const QPalette pal = QGuiApplication::palette();
        switch (c & 0xFFu) {
        case 5:
            return pal.color(QPalette::Base); // window background
        case 8:
            return pal.color(QPalette::Text); // window text
        case 13:
            return pal.color(QPalette::Highlight); // highlight
        case 14:
            return pal.color(QPalette::HighlightedText); // highlight text
        case 16:
            return pal.color(QPalette::Dark); // button shadow
        case 17:
            return pal.color(QPalette::PlaceholderText); // grey text
        case 18:
            return pal.color(QPalette::ButtonText); // button text
        case 20:
            return pal.color(QPalette::Light); // button highlight
        default:
            return pal.color(QPalette::Button); // button face and the rest
        }
    }
    // The top byte is ignored here.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TWinColor WinColorFromQColor(const QColor& c) {
    const QRgb rgb = c.rgb();
    // This inverts the RGB branch above; alpha is dropped, and a resolved system colour comes back
    // as a plain RGB value.
    return TWinColor(qRed(rgb)) | (TWinColor(qGreen(rgb)) << 8) | (TWinColor(qBlue(rgb)) << 16);
}

QFont QFontFromDesc(const TFontSpec& sheen) {
    QFont f(Q(sheen.Family));
    // Points at 96 pixels per inch, as the em height in pixels: the same size on every screen.
    f.setPixelSize(std::max(1, MulDiv(sheen.Size, 96, 72)));
    f.setBold(sheen.Bold);
    f.setItalic(sheen.Italic);
    f.setUnderline(sheen.Underline);
    // Glyphs are drawn without antialiasing and fully hinted.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

TFontSpec FontDescFromQFont(const QFont& font, TWinColor color) {
    TFontSpec s;
    s.Family = font.family().toStdString();
    // A font set in pixels reports pointSize -1 and is converted back at 96 pixels per inch, so 16
    // px gives 12 pt.
    s.Size = font.pointSize() > 0 ? font.pointSize() : std::max(1, MulDiv(font.pixelSize(), 72, 96));
    s.Bold = font.bold();
    s.Italic = font.italic();
    s.Underline = font.underline();
    s.Color = color;
    return s;
}

QImage QImageFromBitmap(const TBitmap32& bmp) {
    // An empty bitmap gives a null image.
    if (bmp.Empty()) return QImage();
    // TColor32 is Qt's 32-bit pixel layout in memory; copied row by row (reported, as a large
    // picture takes a moment) so the image outlives the bitmap.
    QImage out(bmp.Width(), bmp.Height(), QImage::Format_RGB32);
    // A null image after construction means the pixel buffer could not be allocated.
    if (out.isNull()) throw Error("Not enough memory for a copy of the picture");
    const std::size_t rowBytes = std::size_t(bmp.Width()) * 4;
    for (int y = 0; y < bmp.Height(); ++y) {
        // Progress is reported every 64 rows, as the fraction of rows done so far.
        if ((y & 63) == 0) progress::Report(double(y) / bmp.Height());
        std::memcpy(out.scanLine(y), bmp.ScanLine(y), rowBytes);
    }
    return out;
}

void BitmapFromQImage(const QImage& img, TBitmap32& bmp) {
    // Any source format is converted to 32-bit RGB first, so each row can be read as QRgb values.
    const QImage src = img.convertToFormat(QImage::Format_RGB32);
    // The resize and pixel writes sit between BeginUpdate and EndUpdate, and Changed is called
    // once after all rows.
    bmp.BeginUpdate();
    bmp.SetSize(src.width(), src.height());
    for (int y = 0; y < bmp.Height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        TColor32* d = bmp.ScanLine(y);
        for (int x = 0; x < bmp.Width(); ++x)
            d[x] = TColor32(row[x]) | 0xFF000000u;
    }
    bmp.Changed();
    bmp.EndUpdate();
}

// ---- QtPlatform -------------------------------------------------------------------------------------

QtPlatform::QtPlatform(QWidget* mainWindow) : fMainWindow(mainWindow) {
    metafile::InstallPictureLoader(); // thumbnails and picture folders show metafiles too
    // ClipboardHasBitmap caches its answer in fClipboardHasImage; any clipboard change clears the
    // cache, so the next call asks the clipboard again.
    fClipboardWatch = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                                       [this] { fClipboardHasImage.reset(); });
}

QtPlatform::~QtPlatform() {
    // Disconnected first, so the lambda that captures this cannot run during or after destruction.
    QObject::disconnect(fClipboardWatch);
    ReleaseDialogWindows();
    delete fHelpWindow.data(); // gone already when the main window owned it
}

void QtPlatform::ReleaseDialogWindows() {
    // Entries whose window was already deleted elsewhere hold null, and deleting null does
    // nothing.
    for (auto& [model, w] : fWindows)
        delete w.data();
    fWindows.clear();
}

QWidget* QtPlatform::Parent() const {
    // Without a main window, or once it is gone, dialogs take the active window as parent, which
    // may be null.
    if (fMainWindow) return fMainWindow.data();
    return QApplication::activeWindow();
}

void QtPlatform::RegisterDialog(const std::string& dialogName, DialogFactory factory) {
    // Registering a name again replaces the earlier factory.
    fFactories[dialogName] = std::move(factory);
}

TMsgAnswer QtPlatform::MessageBox(const std::string& text, TMsgButtons buttons) {
    QMessageBox box(Parent());
    box.setWindowTitle(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("KORVALIS")
                                                                     : QCoreApplication::applicationName());
    box.setText(Q(text));
    box.setIcon(buttons == TMsgButtons::Ok ? QMessageBox::Information : QMessageBox::Question);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    switch (buttons) {
    case TMsgButtons::Ok:
        ok = box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
        box.setEscapeButton(ok);
        break;
    case TMsgButtons::OkCancel:
        ok = box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        break;
    case TMsgButtons::YesNoCancel:
        yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        break;
    }
    // OK is the default button when there is one; for Yes, No and Cancel the default is Yes.
    box.setDefaultButton(ok ? ok : yes);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    // An OK-only box answers Ok however it was closed, Esc included.
    if (buttons == TMsgButtons::Ok) return TMsgAnswer::Ok;
    if (clicked && clicked == ok) return TMsgAnswer::Ok;
    if (clicked && clicked == yes) return TMsgAnswer::Yes;
    if (clicked && clicked == no) return TMsgAnswer::No;
    return TMsgAnswer::Cancel; // the Cancel button, Esc or the close box
}

TModalResult QtPlatform::ShowModal(TDialogModel& dialog) {
    const std::string name = dialog.DialogName();
    auto it = fFactories.find(name);
    if (it == fFactories.end()) throw Error("Окно «" + name + "» недоступно в этой версии программы.");
    // The window is built for this showing only: the model keeps the state between showings.
    std::unique_ptr<QDialog> w(it->second(dialog, Parent()));
    if (!w) throw Error("Окно «" + name + "» недоступно в этой версии программы.");
    // Any way of closing other than accept, including the close box, counts as Cancel.
    return w->exec() == QDialog::Accepted ? TModalResult::Ok : TModalResult::Cancel;
}

QDialog* QtPlatform::WindowFor(TDialogModel& dialog) {
    // Windows are cached by model address. If a cached window was deleted elsewhere, its entry is
    // null and a new window is built.
    auto found = fWindows.find(&dialog);
    if (found != fWindows.end() && found->second) return found->second.data();
    const std::string name = dialog.DialogName();
    auto it = fFactories.find(name);
    if (it == fFactories.end()) throw Error("Окно «" + name + "» недоступно в этой версии программы.");
    QDialog* w = it->second(dialog, Parent());
    if (!w) throw Error("Окно «" + name + "» недоступно в этой версии программы.");
    // The window stays until ReleaseDialogWindows, destruction of the platform, or deletion by its
    // parent.
    fWindows[&dialog] = w;
    return w;
}

void QtPlatform::ShowToolWindow(TDialogModel& dialog) {
    QDialog* w = WindowFor(dialog);
    // A tool window stays above the main window; where it opens is the window system's choice
    // on Wayland, and the caller's (move()) elsewhere.
    w->setWindowFlag(Qt::Tool, true);
    w->setModal(false);
    w->show();
    w->raise();
}

void QtPlatform::HideToolWindow(TDialogModel& dialog) {
    auto found = fWindows.find(&dialog);
    // The window is hidden, not deleted, so showing it again reuses the same window and its
    // widgets.
    if (found != fWindows.end() && found->second) found->second->hide();
}

std::optional<TWinColor> QtPlatform::ColorDialog(TWinColor start) {
    const QColor c = QColorDialog::getColor(QColorFromWinColor(start), Parent(), QStringLiteral("Цвет"));
    // The dialog returns an invalid colour when cancelled.
    if (!c.isValid()) return std::nullopt;
    return WinColorFromQColor(c);
}

std::optional<TFontSpec> QtPlatform::FontDialog(const TFontSpec& start) {
    QFont initial(Q(start.Family));
    // The font dialog is started in points, with at least 1 point; the result is converted back by
    // FontDescFromQFont.
    initial.setPointSize(std::max(1, start.Size));
    initial.setBold(start.Bold);
    initial.setItalic(start.Italic);
    initial.setUnderline(start.Underline);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, Parent(), QStringLiteral("Шрифт"));
    if (!ok) return std::nullopt;
    // The font dialog has no colour choice, so the starting colour is kept.
    return FontDescFromQFont(f, start.Color);
}

std::optional<TFileDialogResult> QtPlatform::RunFileDialog(const TFileDialogOptions& options, bool save) {
    const QtFileFilters filters = TranslateFileFilter(options.Filter);
    QFileDialog dlg(Parent(), Q(options.Title));
    // Qt's own dialog lists files through a model that matches the masks case-insensitively, as the
    // system's filters mean; a native dialog might not.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setNameFilters(filters.Filters);
    dlg.selectNameFilter(QtFilterForIndex(filters, options.FilterIndex));
    if (!options.DefaultExt.empty()) {
        std::string ext = options.DefaultExt;
        // A leading dot is removed, since Qt's default suffix takes none: ".bmp" becomes "bmp".
        if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
        dlg.setDefaultSuffix(Q(ext));
    }
    if (!options.InitialDir.empty()) dlg.setDirectory(Q(options.InitialDir));
    if (!options.FileName.empty()) dlg.selectFile(Q(options.FileName));
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dlg.selectedFiles();
    // An accepted dialog with no selected file is treated like a cancel.
    if (files.isEmpty()) return std::nullopt;
    TFileDialogResult r;
    r.FileName = files.first().toStdString();
    // The chosen filter text is mapped back to the model's 1-based index, or 1 if it is not in the
    // list.
    r.FilterIndex = FilterIndexOf(filters, dlg.selectedNameFilter());
    return r;
}

std::optional<TFileDialogResult> QtPlatform::OpenFileDialog(const TFileDialogOptions& options) {
    return RunFileDialog(options, false);
}

std::optional<TFileDialogResult> QtPlatform::SaveFileDialog(const TFileDialogOptions& options) {
    return RunFileDialog(options, true);
}

QPrinter& QtPlatform::Printer() {
    // The printer is created on first use, at high resolution, and kept for the platform's
    // lifetime, so set-up dialog choices carry over to later jobs.
    if (!fPrinter) fPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *fPrinter;
}

pdf::TPdfPage QtPlatform::PdfPage() {
    pdf::TPdfPage page;
    page.Dpi = kPdfDpi;
    if (fPrinter) {
        // The paper and orientation chosen in the set-up dialog; a paper without a name is A4.
        const QPageLayout layout = fPrinter->pageLayout();
        const std::string key = layout.pageSize().key().toStdString();
        // A paper key that pdf::KnownPaper does not accept leaves the page's own default paper.
        if (pdf::KnownPaper(key)) page.Paper = key;
        page.Landscape = layout.orientation() == QPageLayout::Landscape;
    }
    return page;
}

bool QtPlatform::PrinterSetupDialog() {
    QPrinter& printer = Printer();
    // With a PDF target already set, the set-up dialog opens with PDF output and that file name
    // selected.
    if (!fPdfFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Q(fPdfFile));
    }
    QPrintDialog dlg(&printer, Parent());
    dlg.setWindowTitle(QStringLiteral("Настройка печати"));
    if (dlg.exec() != QDialog::Accepted) return false;
    // "Print to File (PDF)" with a name makes the PDF file the target; a printer chosen clears it.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        fPdfFile = printer.outputFileName().toStdString();
    else if (printer.outputFormat() == QPrinter::NativeFormat)
        fPdfFile.clear();
    return true;
}

TPrintTarget QtPlatform::PrintTarget() {
    if (!fPdfFile.empty()) return TPrintTarget{TPrintTargetKind::PdfFile, fPdfFile};
    // With no PDF file and no installed printer, the target is default-constructed.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) return TPrintTarget{};
    QPrinter& printer = Printer();
    // The set-up dialog can leave PDF output on without a file name; printing to the printer needs
    // native output again.
    if (printer.outputFormat() != QPrinter::NativeFormat) printer.setOutputFormat(QPrinter::NativeFormat);
    return TPrintTarget{TPrintTargetKind::Printer, printer.printerName().toStdString()};
}

void QtPlatform::SetPdfTarget(const std::string& fileName) {
    fPdfFile = fileName;
}

void QtPlatform::BeginPrintJob(const std::string& title) {
    const TPrintTarget target = PrintTarget();
    if (target.Kind == TPrintTargetKind::None)
        throw Error("Принтер не установлен. Выберите файл PDF в окне «Настройка печати».");
    // A second BeginPrintJob before EndPrintJob or AbortPrintJob is refused.
    if (fPdfJob || fPrintPainter) throw Error("Печать уже идёт.");
    if (target.Kind == TPrintTargetKind::PdfFile) {
        // The PDF page takes its paper and orientation from the printer's set-up, if the printer
        // exists.
        fPdfJob = std::make_unique<pdf::TPdfWriter>(fPdfFile, PdfPage());
        return;
    }
    QPrinter& printer = Printer();
    printer.setDocName(Q(title));
    // With full page off, painter coordinates start at the printable area that PrintableArea
    // reports.
    printer.setFullPage(false);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&printer)) throw Error("Не удалось начать печать на принтере «" + target.Name + "».");
    // The painter is stored only after begin succeeds, so a failed start leaves no job open.
    fPrintPainter = std::move(painter);
}

TPoint QtPlatform::PrinterResolution() {
    // A PDF target always uses kPdfDpi on both axes.
    if (!fPdfFile.empty()) return TPoint{kPdfDpi, kPdfDpi};
    const int dpi = Printer().resolution();
    return TPoint{dpi, dpi};
}

TExtent QtPlatform::PrintableArea() {
    if (!fPdfFile.empty()) return pdf::PageArea(PdfPage());
    if (QPrinterInfo::availablePrinterNames().isEmpty()) return TExtent{};
    // The printable area is measured in the printer's device pixels, the same units as
    // PrinterResolution.
    const QRectF r = Printer().pageRect(QPrinter::DevicePixel);
    return TExtent{int(r.width()), int(r.height())};
}

void QtPlatform::PrintPicture(const TBitmap32& picture, const TRect& deviceRect) {
    if (fPdfJob)
        fPdfJob->AddPage(picture, deviceRect);
    else if (fPrintPainter)
        pdf::DrawPicture(*fPrintPainter, picture, deviceRect);
    else
        throw Error("Печать не начата.");
}

void QtPlatform::EndPrintJob() {
    if (fPdfJob) {
        // The job is moved out first, so it is cleared even when Finish throws.
        auto job = std::move(fPdfJob);
        job->Finish();
    } else if (fPrintPainter) {
        auto painter = std::move(fPrintPainter);
        // The painter is likewise cleared before end is checked, so a failed end still leaves no
        // job open.
        if (!painter->end()) throw Error("Не удалось завершить печать.");
    }
}

void QtPlatform::AbortPrintJob() {
    if (fPdfJob) fPdfJob.reset(); // removes the unfinished file
    if (fPrintPainter) {
        // The printer job is aborted before the painter is destroyed.
        Printer().abort();
        fPrintPainter.reset();
    }
}

TPoint QtPlatform::ScreenResolution() {
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen, 96 dots per inch is assumed.
    if (!s) return TPoint{96, 96};
    return TPoint{int(std::lround(s->logicalDotsPerInchX())), int(std::lround(s->logicalDotsPerInchY()))};
}

void QtPlatform::ClipboardPutBitmap(const TBitmap32& picture) {
    QGuiApplication::clipboard()->setImage(QImageFromBitmap(picture));
    // The cache is cleared, because this image now makes the answer true.
    fClipboardHasImage.reset();
}

bool QtPlatform::ClipboardHasBitmap() {
    if (!fClipboardHasImage) {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        // Null mime data counts as no image.
        fClipboardHasImage = m && m->hasImage();
    }
    return *fClipboardHasImage;
}

bool QtPlatform::ClipboardGetBitmap(TBitmap32& picture) {
    if (!ClipboardHasBitmap()) return false;
    const QImage img = QGuiApplication::clipboard()->image();
    // The clipboard can still give a null image even when its data says it holds one.
    if (img.isNull()) return false;
    BitmapFromQImage(img, picture);
    return true;
}

namespace {

// Runs a short query program and returns its first output line ("" when it fails or is missing).
QString QueryLine(const QString& program, const QStringList& args) {
    if (QStandardPaths::findExecutable(program).isEmpty()) return {};
    QProcess p;
    p.start(program, args, QIODevice::ReadOnly);
    // The program gets three seconds; after that it is killed and given one more second to exit.
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    // Only the first output line is kept, with surrounding spaces removed.
    return QString::fromLocal8Bit(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

bool QtPlatform::SystemHasViewerFor(const std::string& fileName) {
    // Without the desktop's launcher Qt opens nothing; QDesktopServices reports that itself. With it,
    // the launcher starts in the background and fails there when no program is registered for the
    // file's type, so the registration is asked first.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return true;
    // The type comes from Qt's MIME database, which uses the file's name and contents.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(Q(fileName));
    // A non-empty answer names the program registered as the default for the type.
    if (!QueryLine(QStringLiteral("xdg-mime"),
                   {QStringLiteral("query"), QStringLiteral("default"), type.name()})
             .isEmpty())
        return true;
    // Web pages also open in any browser the launcher knows by name.
    if (!type.inherits(QStringLiteral("text/html"))) return false;
    // A set BROWSER variable counts as a browser.
    if (!qEnvironmentVariableIsEmpty("BROWSER")) return true;
    for (const char* b : {"x-www-browser", "www-browser", "firefox", "firefox-esr", "chromium",
                          "chromium-browser", "google-chrome", "epiphany", "konqueror", "falkon", "midori"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(b)).isEmpty()) return true;
    return false;
}

bool QtPlatform::ShellOpenFile(const std::string& fileName) {
    std::error_code ec;
    if (!fs::exists(fileName, ec)) throw Error("Файл не найден: " + fileName);
    // When fViewerProbe is set, it replaces the system check.
    const bool viewer = fViewerProbe ? fViewerProbe(fileName) : SystemHasViewerFor(fileName);
    if (!viewer) return false;
    // The result is Qt's report of whether the launch started.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(fileName)));
}

void QtPlatform::ShowHelpWindow(const std::string& page) {
    // Owned by the main window (never by a dialog that happens to be active), so it lives on.
    if (!fHelpWindow) fHelpWindow = new HelpWindow(fMainWindow.data());
    fHelpWindow->ShowPage(Q(page));
}

void QtPlatform::ShellOpenUrl(const std::string& url) {
    if (!QDesktopServices::openUrl(QUrl(Q(url))))
        throw Error("Не удалось открыть адрес " + url + " в браузере.");
}

void QtPlatform::ShellMailTo(const std::string& address) {
    if (!QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + Q(address))))
        throw Error("Не удалось создать письмо по адресу " + address + ".");
}

void QtPlatform::ProcessMessages() {
    // Paint and timer events only: a click or a key waits until the long work is done, so it cannot
    // re-enter the document half-way.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtPlatform::StartTimer(int milliseconds, std::function<void()> fn) {
    // Like every other event, an error from the timer's work is shown in a message box. A timer that
    // falls due while long work shows its progress waits until that work is done: it must not open a
    // dialog or touch the document half-way.
    QTimer::singleShot(std::max(0, milliseconds), qApp, [this, fn = std::move(fn)]() mutable {
        if (progress::InPump()) {
            // The timer is retried every 50 ms until the progress pump is over.
            StartTimer(50, std::move(fn));
            return;
        }
        // Only std::exception errors are caught and shown; fn may be empty, and then nothing runs.
        try {
            if (fn) fn();
        } catch (const std::exception& e) {
            MessageBox(e.what(), TMsgButtons::Ok);
        }
    });
}

void QtPlatform::DrawText(TBitmap32& dst, int x, int y, const std::string& text, const TFontSpec& font) {
    text::DrawText(dst, x, y, text, font);
}

TExtent QtPlatform::TextExtent(const std::string& text, const TFontSpec& font) {
    return text::TextExtent(text, font);
}

TExtent QtPlatform::MetafileSize(const std::string& fileName) {
    const metafile::TMetafileInfo info = metafile::FileInfo(fileName);
    return TExtent{info.Width, info.Height};
}
void QtPlatform::RenderMetafile(const std::string& fileName, int width, int height, TBitmap32& dst) {
    metafile::RenderFile(fileName, width, height, dst);
}

std::string QtPlatform::ProgramFolder() {
    if (!fProgramFolder.empty()) {
        std::string dir = fProgramFolder;
        // The result always ends in '/': "/opt/kv" becomes "/opt/kv/".
        if (dir.back() != '/') dir += '/';
        return dir;
    }
    std::string dir = QCoreApplication::applicationDirPath().toStdString();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string QtPlatform::WorkingFolder() {
    std::error_code ec;
    // If the current folder cannot be read, dir is empty and the result is "/".
    std::string dir = fs::current_path(ec).string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

void QtPlatform::SetViewCursor(TCursorShape shape) {
    if (!fView) return;
    QWidget* target = fView.data();
    // For a scroll area, the cursor goes on its viewport, the child widget that actually lies
    // under the pointer.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) target = area->viewport();
    target->setCursor(shape == TCursorShape::Cross ? Qt::CrossCursor : Qt::ArrowCursor);
}

void QtPlatform::ShowFullScreen(const TBitmap32& picture) {
    FullScreenView::Run(picture, nullptr);
}

} // namespace kv::ui
