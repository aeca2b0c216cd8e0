#pragma once
// The caption text layer: the dialog model TTexter ("Надпись"), RenderIt and the caption layer
// (tag 159) placed at one of nine positions over the view's visible area.
#include "core/bitmap32.h"
#include "core/imgview.h"
#include "document/params.h"
#include "document/platform.h"

#include <functional>
#include <string>
#include <vector>

namespace kv {

class TMainForm;
class TBitmapLayer;

enum class TCaptionAlign { Left, Centre, Right };
// The 3 x 3 position grid, row by row.
enum class TCaptionPos { TL, TM, TR, ML, MM, MR, BL, BM, BR };

inline const std::string kCaptionTooLargeText =
    "Надпись слишком велика: её изображение превысило бы допустимый размер. Уменьшите шрифт или "
    "сократите текст.";

// The rich-text editor Rtf: paragraphs with their alignment, one font (name, size, colour, styles)
// and a background colour for the whole text, the paragraph at the cursor and the word wrap.
struct TCaptionText {
    std::vector<std::string> Lines{"Text"};
    std::vector<TCaptionAlign> Align{TCaptionAlign::Left};
    TFontSpec Font{"Arial", 30, false, false, false, 0};
    TWinColor Background = 0x00FFFFFF;
    bool WordWrap = false;
    int CurrentLine = 0;

    // The text with "\n" between paragraphs; setting it keeps the alignment of the paragraphs that
    // remain (new ones are left aligned). "\r\n" counts as one break.
    std::string Text() const;
    void SetText(const std::string& text);
    TCaptionAlign AlignOf(int line) const;
    void SetAlign(int line, TCaptionAlign a);
};

// Where RenderIt puts each line: the image size and the drawn strings (each " " + the line
// without its leading tabs) at their top-left corners.
struct TCaptionLayout {
    int Width = 0, Height = 0, LineHeight = 0, WidestLine = 0;
    struct Item {
        std::string Text;
        int X = 0, Y = 0;
    };
    std::vector<Item> Items;
};
// The layout of the lines measured with font. Throws kv::Error(kCaptionTooLargeText) when the image
// would exceed the bitmap limit.
TCaptionLayout LayoutCaption(const TCaptionText& rtf, const TFontSpec& font, TTextService& text);

// The centre of the view's visible part of the picture, in picture coordinates; the picture's own
// centre when the view has no size (no window) or shows all of it.
void VisibleCentre(const TImgView32& view, double& cx, double& cy);
// The caption's rectangle for an image of w x h at pos, margin m, around the centre (cx, cy).
TFloatRect CaptionPlace(TCaptionPos pos, double cx, double cy, int w, int h, int m);

// The dialog's controls as one settings struct, for the command line (korvalis-batch --caption).
struct TCaptionSettings : TSettings<TCaptionSettings> {
    std::string Font = "Arial"; // Fontos
    int Size = 30;              // FoSize, 1..1000
    TWinColor Color = 0x000000; // FoColo
    TWinColor Bg = 0xFFFFFF;    // BcColo
    bool Bold = false, Italic = false, Underline = false;
    TCaptionAlign Align = TCaptionAlign::Left; // every paragraph's
    bool Alpha = true;                         // "Прозрачный фон"
    int Margin = 0;                            // "Поля"
    int Opacity = 0;                           // "Прозрачность", per cent
    TCaptionPos Pos = TCaptionPos::TM;
    bool operator==(const TCaptionSettings&) const = default;
    static std::span<const TParam<TCaptionSettings>> Params();
};

class TTexter : public TDialogModel {
  public:
    explicit TTexter(TMainForm& form) : Form(form) {}
    std::string DialogName() const override { return "TTexter"; }
    TMainForm& Form;

    // The main window's "Включить надпись"; the window's check box follows OnNadpisChanged.
    bool Nadpis = false;
    std::function<void()> OnNadpisChanged;

    TCaptionText Rtf;
    std::string Fontos = "Arial";
    std::string FoSize = "30"; // the editable list's text
    int FoSizeValue = 30;      // the last valid size, 1..1000
    static const std::vector<int>& FoSizeItems();
    TWinColor FoColo = 0x00000000; // text colour
    TWinColor BcColo = 0x00FFFFFF; // background colour
    bool BoldButton = false, ItBut = false, Under = false;
    bool Alpha = true;  // "Прозрачный фон"
    bool Peren = false; // "Переносить по словам"
    int UpDown1 = 0;    // "Поля", 0..1000
    int TexOp = 0;      // "Прозрачность", 0..80 per cent
    TCaptionPos LOBR = TCaptionPos::TM;
    TBitmap32 Image;

    // "Редактировать текст" and "Добавить надпись": the dialog, modally; OK keeps the caption,
    // Cancel brings back the one there was before.
    void Open();
    void FormActivate();
    void SetParams();
    void FontosChange(const std::string& name);
    void FoSizeChange(const std::string& text);
    void FoColoClick();
    void BcColoClick();
    void BoldButtonClick();
    void ItButClick();
    void UnderClick();
    void AlignClick(TCaptionAlign a); // ToolButton12, 13, 14
    void PerenClick(bool checked);
    void UpDown1Change(int v);
    void TexOpChange(int v);
    void PositionClick(TCaptionPos pos);
    void PreviewClick(); // "Просмотр"
    void OkClick();
    void CancelClick();
    // Editor commands.
    void OpenTextClick();
    void SaveTextClick();
    void ClearClick();
    void FontClick();

    // Normal mode draws the caption as it will look; mask mode white text on transparent black.
    void RenderIt(bool mask);
    // Removes the caption layer and adds a new one from the rendered text (RenderIt twice first).
    void RebuildCaption();
    // "Включить надпись", "Поля под рамкой", "Вдавливание фото": rebuild when Nadpis, else remove.
    void NadpisClick();
    // After an operation that rebuilt the picture: the caption again when Nadpis is checked.
    void RecreateCaption();

    // The controls set as a user sets them in the dialog: the text ("\n" between paragraphs) and
    // every value of s.
    void ApplySettings(const TCaptionSettings& s, const std::string& text);

    // The layout of the last RenderIt (for the window's status and the tests).
    const TCaptionLayout& LastLayout() const { return fLayout; }

  private:
    void BuildLayer();
    void TakeSnapshot();
    void RestoreSnapshot();
    TFontSpec fImageFont{"Arial", 10, false, false, false, 0}; // the font Image had at the last render
    TWinColor fTextColourStart = 0x00FFFFFF;
    TCaptionLayout fLayout;
    // The caption that existed when the dialog opened.
    struct Snapshot {
        bool Had = false;
        TBitmap32 Picture;
        TFloatRect Location{};
        bool Scaled = true, Visible = true, Selected = false;
        int Index = 0;
        TCustomLayer* Selection = nullptr;
    } fSnap;
    int fLayersAtOpen = 0;
};

} // namespace kv
