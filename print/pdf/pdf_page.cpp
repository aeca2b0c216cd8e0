/*
 * Draws pictures onto PDF pages through Qt's QPdfWriter and QPainter. Paper names are matched
 * against Qt's page size keys, and LayoutOf turns a TPdfPage into a margin-free layout in points,
 * which PageArea and the writer share. TPdfWriter begins a painter on a hidden temporary file
 * beside the target, and AddPage draws one picture per page. Finish ends the painter, checks the
 * output and renames it into place; Abort and the destructor end the painter and remove the file.
 * Once Finish or Abort has run, AddPage and Finish throw.
 */
#include "print/pdf/pdf_page.h"

#include "core/error.h"

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <optional>

#include <unistd.h>

namespace kv::pdf {

namespace fs = std::filesystem;

namespace {

// Scans every Qt page size id except Custom and compares its key without regard to case after
// trimming, so "  letter " finds Letter; a blank name finds nothing.
std::optional<QPageSize::PageSizeId> PaperId(const std::string& name) {
    const QString wanted = QString::fromStdString(name).trimmed();
    if (wanted.isEmpty()) return std::nullopt;
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto psid = QPageSize::PageSizeId(id);
        if (psid == QPageSize::Custom) continue;
        if (QPageSize::key(psid).compare(wanted, Qt::CaseInsensitive) == 0) return psid;
    }
    return std::nullopt;
}

QPageLayout LayoutOf(const TPdfPage& page) {
    const auto id = PaperId(page.Paper);
    if (!id) throw Error("Unknown paper \"" + page.Paper + "\" (use " + CommonPaperNames() + ")");
    // The zero margins make the whole page printable.
    return QPageLayout(QPageSize(*id), page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

} // namespace

bool KnownPaper(const std::string& name) {
    return PaperId(name).has_value();
}

std::string PaperName(const std::string& name) {
    const auto id = PaperId(name);
    return id ? QPageSize::key(*id).toStdString() : name;
}

std::string CommonPaperNames() {
    return "A3, A4, A5, A6, B5, Letter, Legal, Executive, Tabloid";
}

TExtent PageArea(const TPdfPage& page) {
    // A resolution of zero or less gives an empty extent; an unknown paper throws through
    // LayoutOf.
    if (page.Dpi <= 0) return TExtent{};
    const QRect r = LayoutOf(page).fullRectPixels(page.Dpi);
    return TExtent{r.width(), r.height()};
}

void DrawPicture(QPainter& painter, const TBitmap32& picture, const TRect& deviceRect) {
    // Nothing is drawn, but AddPage still counts the page, which leaves it blank.
    if (picture.Empty() || deviceRect.IsEmpty()) return;
    // 0xAARRGGBB words are QImage's RGB32 layout; RGB32 ignores the alpha byte.
    const QImage image(reinterpret_cast<const uchar*>(picture.Bits()), picture.Width(), picture.Height(),
                       qsizetype(picture.Width()) * 4, QImage::Format_RGB32);
    // save and restore keep the render hints from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // A print is no place for JPEG artefacts: the picture goes into the PDF losslessly.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(QRect(deviceRect.Left, deviceRect.Top, deviceRect.Width(), deviceRect.Height()), image);
    painter.restore();
}

// Painter is declared after Writer, so it is destroyed first; Open is true while the painter has
// begun and not yet ended.
struct TPdfWriter::Impl {
    explicit Impl(const QString& name) : Writer(name) {}
    QPdfWriter Writer;
    QPainter Painter;
    bool Open = false;
};

// The resolution and paper are checked before any file is made. The temporary name is hidden and
// sits in the target's own folder: "out/report.pdf" under process 4242 becomes
// "out/.report.pdf.kvtmp4242".
TPdfWriter::TPdfWriter(const std::string& fileName, const TPdfPage& page) : fFileName(fileName), fPage(page) {
    if (page.Dpi < 1) throw Error("The resolution must be a positive number of dots per inch");
    const QPageLayout layout = LayoutOf(page);
    const fs::path target(fileName);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw Error("Can't write \"" + fileName + "\": the folder does not exist");
    std::string temp(1, '.');
    temp.append(target.filename().string()).append(".kvtmp").append(std::to_string(getpid()));
    fTempName = (folder / temp).string();
    fImpl = std::make_unique<Impl>(QString::fromStdString(fTempName));
    QPdfWriter& w = fImpl->Writer;
    w.setCreator(QStringLiteral("Korvalis"));
    w.setTitle(QString::fromStdString(target.stem().string()));
    w.setResolution(page.Dpi);
    w.setPageLayout(layout);
    // A constructor that throws runs no destructor, so Abort never runs here; the temporary file
    // is removed by hand.
    if (!fImpl->Painter.begin(&w)) {
        fImpl.reset();
        fs::remove(fTempName, ec);
        throw Error("Can't write \"" + fileName + "\"");
    }
    fImpl->Open = true;
    // The area is read only after the resolution and layout are set, so it is in device pixels of
    // the chosen page.
    fArea = TExtent{w.width(), w.height()};
}

TPdfWriter::~TPdfWriter() {
    Abort();
}

void TPdfWriter::AddPage(const TBitmap32& picture, const TRect& deviceRect) {
    if (!fImpl || !fImpl->Open) throw Error("The PDF file \"" + fFileName + "\" is closed");
    // begin already opened the first page, so newPage is needed only from the second page on.
    if (fPages > 0 && !fImpl->Writer.newPage()) throw Error("Can't add a page to \"" + fFileName + "\"");
    DrawPicture(fImpl->Painter, picture, deviceRect);
    ++fPages;
}

void TPdfWriter::Finish(bool replace) {
    if (!fImpl || !fImpl->Open) throw Error("The PDF file \"" + fFileName + "\" is closed");
    // Open is cleared before end, so a later Abort does not end the painter a second time.
    fImpl->Open = false;
    const bool ended = fImpl->Painter.end();
    fImpl.reset();
    std::error_code ec;
    // A failed end, a missing file or an empty file counts as a failed write, and the partial file
    // is removed.
    if (!ended || !fs::exists(fTempName, ec) || fs::file_size(fTempName, ec) == 0) {
        fs::remove(fTempName, ec);
        throw Error("Can't write \"" + fFileName + "\"");
    }
    if (!replace && fs::exists(fFileName, ec)) {
        fs::remove(fTempName, ec);
        throw Error("\"" + fFileName + "\" already exists");
    }
    fs::rename(fTempName, fFileName, ec);
    if (ec) {
        // A separate error code keeps the rename's message for the exception.
        std::error_code ignored;
        fs::remove(fTempName, ignored);
        throw Error("Can't write \"" + fFileName + "\": " + ec.message());
    }
}

// Can be called more than once and after Finish. After a successful rename the temporary name no
// longer exists, so removing it leaves the finished file alone.
void TPdfWriter::Abort() {
    if (fImpl) {
        if (fImpl->Open) fImpl->Painter.end();
        fImpl.reset();
    }
    std::error_code ec;
    if (!fTempName.empty()) fs::remove(fTempName, ec);
}

} // namespace kv::pdf
