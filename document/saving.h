#pragma once
// Saving and export: the table of the formats written, and the two dialog models "Настройка
// компрессии JPEG" (TCompress) and "Настройка GIF" (TGifType).
#include "core/bitmap32.h"
#include "core/codecs/codecs.h"
#include "document/menu_model.h"
#include "document/platform.h"

#include <span>
#include <string>
#include <string_view>

namespace kv {

// The formats "Сохранить как..." writes, in the order of its filter (filter index = row + 1). The
// save dialog's filter, the "Экспорт изображения" items, "Сохранить..." by extension and the batch
// tool's --format all read this one table.
enum class TPictureFormat { Bmp, Jpeg, Gif, Png, Tiff, Project };
struct TWriteOptions {
    int Quality = 100; // JPEG
    codecs::GifColours Colours = codecs::GifColours::Auto;
};
struct TFormatRow {
    TPictureFormat Format;
    std::string_view FilterCaption;  // "Bitmaps (*.bmp)"; the mask is "*" + Extension
    std::string_view Extension;      // appended by "Сохранить как..."
    std::string_view OtherExtension; // one more extension naming the format, "" for none
    std::string_view ExportCaption;  // its "Экспорт изображения" item, "" for none
    TCommandId ExportCommand;        // that item's id
    bool SavedByName;                // "Сохранить..." writes a name ending in one of its extensions
    // Writes a picture; null for the project, which is written from the document.
    void (*Write)(const TBitmap32& picture, const std::string& fileName, const TWriteOptions& options);
};
std::span<const TFormatRow> SaveFormats();
// The row of a format, and its filter index (1..).
const TFormatRow& SaveFormat(TPictureFormat format);
int FilterIndexOf(TPictureFormat format);
// The row whose extension (any case, with the point) this is; null for any other.
const TFormatRow* SaveFormatByExtension(const std::string& extension);
// The row at an "Экспорт изображения" position (0..); null outside.
const TFormatRow* ExportFormat(int position);
std::string SaveFilterText();

inline const std::string kSaveFilter = SaveFilterText();
inline const int kSaveFilterCount = int(SaveFormats().size());
inline const int kProjectFilterIndex = FilterIndexOf(TPictureFormat::Project);

// Extension "Сохранить как..." gives a filter index (1..6), or "" outside that range.
std::string SaveAsExtension(int filterIndex);
// The filter whose format a name's extension names (any case): .bmp 1, .jpg/.jpeg 2, .gif 3,
// .png 4, .tif/.tiff 5, .qrv 6; 0 for any other extension or none.
int FilterIndexOfName(const std::string& fileName);
// What "Сохранить как..." writes: a name that already ends in an extension naming a format is
// written in that format under that name; any other name gets the chosen filter's extension.
struct TSaveAsTarget {
    std::string FileName;
    int FilterIndex = 1;
    bool operator==(const TSaveAsTarget&) const = default;
};
TSaveAsTarget SaveAsTarget(const std::string& dialogName, int filterIndex);

// What "Сохранить..." writes for a name's extension (any case): null for a name it does not write.
const TFormatRow* SavedFormatOf(const std::string& fileName);

// "Настройка компрессии JPEG": the gauge and the up-down are kept equal; quality 1..100.
class TCompress : public TDialogModel {
  public:
    std::string DialogName() const override { return "TCompress"; }
    int TrackBar1 = 70; // gauge position
    int UpDown1 = 70;   // up-down position; its edit box shows the same number
    std::string Edit1 = "70";

    void TrackBar1Change(int position);
    void UpDown1Change(int position);
    // The edit box's text changed; text that is not a number in range leaves the values.
    void Edit1Change(const std::string& text);
    // "Сохранить": closes the dialog with OK; the main window then writes the file.
    TModalResult SaveButtonClick() { return TModalResult::Ok; }
    int Quality() const { return UpDown1; }
};

// "Настройка GIF": colour count choice and the information panel.
class TGifType : public TDialogModel {
  public:
    std::string DialogName() const override { return "TGifType"; }
    enum TChoice { Two, Sixteen, Palette256, Auto };
    TChoice Choice = Auto;             // radio buttons "2", "16", "256", "Auto"
    std::string InfoText;              // the information panel
    const TBitmap32* Source = nullptr; // the picture to be written (the composite)

    // Counts the source's distinct colours into the panel.
    void FormActivate();
    // "Сохранять": closes the dialog with OK; the main window then writes the file.
    TModalResult SaveButtonClick() { return TModalResult::Ok; }
    codecs::GifColours Colours() const;
};

// "Данное изображение содержит N цветов."
std::string GifInfoText(int colours);

} // namespace kv
