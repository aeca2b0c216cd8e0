/*
 * Keeps the single table of written formats and maps formats, extensions, filter indices and
 * export positions onto its rows. It also holds the state logic of the JPEG quality and GIF colour
 * dialog models.
 */
#include "document/saving.h"

#include <algorithm>

namespace kv {

namespace {

// Row order is the filter order: there are six rows, one per TPictureFormat value. Only the
// Project row has a null Write and no export command, and only TIFF has SavedByName false.
constexpr TFormatRow kFormats[] = {
    {TPictureFormat::Bmp, "Bitmaps (*.bmp)", ".bmp", "", "В формат BMP", TCommandId::ExportBmp, true,
     [](const TBitmap32& p, const std::string& n, const TWriteOptions&) { codecs::SaveBMP24(p, n); }},
    {TPictureFormat::Jpeg, "JPEG Image File (*.jpg)", ".jpg", ".jpeg", "В формат JPEG",
     TCommandId::ExportJpeg, true,
     [](const TBitmap32& p, const std::string& n, const TWriteOptions& o) {
         codecs::SaveJPEG(p, n, o.Quality);
     }},
    {TPictureFormat::Gif, "GIF Image (*.gif)", ".gif", "", "В формат GIF", TCommandId::ExportGif, true,
     [](const TBitmap32& p, const std::string& n, const TWriteOptions& o) {
         codecs::SaveGIF(p, n, o.Colours);
     }},
    {TPictureFormat::Png, "PNG Image (*.png)", ".png", "", "В формат PNG", TCommandId::ExportPng, true,
     [](const TBitmap32& p, const std::string& n, const TWriteOptions&) { codecs::SavePNG(p, n); }},
    // "Сохранить..." leaves a TIFF name to "Сохранить как...".
    {TPictureFormat::Tiff, "TIFF Image (*.tif)", ".tif", ".tiff", "В формат TIFF", TCommandId::ExportTiff,
     false, [](const TBitmap32& p, const std::string& n, const TWriteOptions&) { codecs::SaveTIFF(p, n); }},
    {TPictureFormat::Project, "Проект Korvalis (*.qrv)", ".qrv", "", "", TCommandId::None, true, nullptr},
};

} // namespace

std::span<const TFormatRow> SaveFormats() {
    return kFormats;
}

// Linear search giving row index + 1, or 0 for a format not in the table.
int FilterIndexOf(TPictureFormat format) {
    for (std::size_t i = 0; i < std::size(kFormats); ++i)
        if (kFormats[i].Format == format) return int(i) + 1;
    return 0;
}

const TFormatRow& SaveFormat(TPictureFormat format) {
    // Every enumerator has a row, so the index here is at least 1 for any TPictureFormat value.
    return kFormats[std::size_t(FilterIndexOf(format) - 1)];
}

const TFormatRow* SaveFormatByExtension(const std::string& extension) {
    std::string ext;
    for (char c : extension)
        ext += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Without this check, an empty extension would match every row whose OtherExtension is "".
    if (ext.empty()) return nullptr;
    for (const TFormatRow& row : kFormats)
        if (ext == row.Extension || ext == row.OtherExtension) return &row;
    return nullptr;
}

const TFormatRow* ExportFormat(int position) {
    int p = 0;
    for (const TFormatRow& row : kFormats)
        if (row.ExportCommand != TCommandId::None && p++ == position) return &row;
    return nullptr;
}

std::string SaveFilterText() {
    std::string filter;
    for (const TFormatRow& row : kFormats) {
        if (!filter.empty()) filter += '|';
        // Only the main extension goes into a mask. Example: "Bitmaps (*.bmp)|*.bmp|JPEG Image
        // File (*.jpg)|*.jpg|...", so ".jpeg" and ".tiff" are absent from the filter.
        filter += std::string(row.FilterCaption) + "|*" + std::string(row.Extension);
    }
    return filter;
}

std::string SaveAsExtension(int filterIndex) {
    if (filterIndex < 1 || filterIndex > int(std::size(kFormats))) return "";
    return std::string(kFormats[std::size_t(filterIndex - 1)].Extension);
}

int FilterIndexOfName(const std::string& fileName) {
    const TFormatRow* row = SaveFormatByExtension(codecs::ExtensionOf(fileName));
    return row ? FilterIndexOf(row->Format) : 0;
}

TSaveAsTarget SaveAsTarget(const std::string& dialogName, int filterIndex) {
    // The extension the user typed says what they want back ("framed.jpg" with the PNG filter is a
    // JPEG named framed.jpg, not framed.jpg.png).
    if (const int typed = FilterIndexOfName(dialogName)) return {dialogName, typed};
    return {dialogName + SaveAsExtension(filterIndex), filterIndex};
}

const TFormatRow* SavedFormatOf(const std::string& fileName) {
    const TFormatRow* row = SaveFormatByExtension(codecs::ExtensionOf(fileName));
    // Example: "scan.tif" gives null, since TIFF is written only by "Сохранить как...".
    return row && row->SavedByName ? row : nullptr;
}

void TCompress::TrackBar1Change(int position) {
    // The position is clamped to 1..100 and then copied into the up-down and the edit text,
    // keeping all three equal.
    TrackBar1 = std::clamp(position, 1, 100);
    UpDown1 = TrackBar1;
    Edit1 = std::to_string(UpDown1);
}

void TCompress::UpDown1Change(int position) {
    UpDown1 = std::clamp(position, 1, 100);
    Edit1 = std::to_string(UpDown1);
    TrackBar1 = UpDown1;
}

void TCompress::Edit1Change(const std::string& text) {
    // The raw text is always kept. The numbers change only for one to three digits valued 1..100:
    // "007" sets 7, while "0", "250" and "7a" leave them.
    Edit1 = text;
    if (text.empty() || text.size() > 3) return;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 100) return;
    UpDown1 = v;
    TrackBar1 = v;
}

std::string GifInfoText(int colours) {
    return "Данное изображение содержит " + std::to_string(colours) + " цветов.";
}

void TGifType::FormActivate() {
    // A null Source reports 0 colours.
    InfoText = GifInfoText(Source ? codecs::CountDistinctColours(*Source) : 0);
}

codecs::GifColours TGifType::Colours() const {
    switch (Choice) {
    case Two:
        return codecs::GifColours::Two;
    case Sixteen:
        return codecs::GifColours::Sixteen;
    case Palette256:
        return codecs::GifColours::Palette256;
    default:
        // Auto, and any value outside the enumerators, map to the codec's Auto.
        return codecs::GifColours::Auto;
    }
}

} // namespace kv
