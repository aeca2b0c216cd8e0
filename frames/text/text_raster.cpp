/*
 * Draws and measures text for TBitmap32 through QtGui, wrapping the bitmap's own pixels in a
 * QImage so QPainter writes straight into them. FontFor builds the one font both DrawText and
 * TextExtent use, so drawn size and measured size agree. Both call EnsureGuiApplication first,
 * since fonts need an application object.
 */
#include "frames/text/text_raster.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace kv::text {

namespace {

QFont FontFor(const TFontSpec& font) {
    QFont f(QString::fromStdString(font.Family));
    // Points at 96 pixels per inch, as the em height in pixels: the same size on every screen.
    f.setPixelSize(std::max(1, int((long long)font.Size * 96 / 72)));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

} // namespace

void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, because QGuiApplication keeps references to argc and argv for its whole lifetime.
    static int argc = 1;
    static char name[] = "korvalis";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

void DrawText(TBitmap32& dst, int x, int y, const std::string& text, const TFontSpec& font) {
    if (dst.Empty() || text.empty()) return;
    EnsureGuiApplication();
    QImage img(reinterpret_cast<uchar*>(dst.Bits()), dst.Width(), dst.Height(), qsizetype(dst.Width()) * 4,
               QImage::Format_ARGB32);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        const QFont f = FontFor(font);
        p.setFont(f);
        const TWinColor c = font.Color;
        // Windows colour 0x00BBGGRR: the low byte is red.
        p.setPen(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        const QFontMetrics fm(f);
        // drawText places the baseline, so adding the ascent makes y the top of the line box.
        p.drawText(QPoint(x, y + fm.ascent()), QString::fromStdString(text));
    }
    // Runs after the painter's scope closes, so painting has finished.
    dst.Changed();
}

TExtent TextExtent(const std::string& text, const TFontSpec& font) {
    EnsureGuiApplication();
    const QFontMetrics fm(FontFor(font));
    return TExtent{fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

} // namespace kv::text
