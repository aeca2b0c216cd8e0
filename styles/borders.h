#pragma once
// "Простые границы": the simple-border dialog TSbor and its generator BorderIt. A band of Wd
// pixels on all four sides filled with a gradient, an ornament tile or a texture, a contour of
// Cont pixels around the photo, and an optional bevel along the outer edge; drawn into the base
// picture, recorded as a canvas step.
#include "core/bitmap32.h"
#include "document/params.h"
#include "styles/style_dialog.h"

#include <functional>
#include <string>
#include <vector>

namespace kv {

enum class TBorderFill { Gradient, Ornament, Texture };

inline constexpr int kPatternCount = 38;

struct TSborSettings : TSettings<TSborSettings> {
    int Wd = 20;  // "Толщина": band width in pixels
    int Cont = 3; // "Толщина" of the inner contour, 0..Wd-1
    TBorderFill Fill = TBorderFill::Gradient;
    TWinColor k1 = 0x00FF8000; // RGB (0, 128, 255)
    TWinColor k2 = 0x00FF8000;
    std::string Pattern = "1";    // ornament 1..38, or a picture file (named in "Patterns" or a path)
    std::string Texture;          // the texture picker's file (TeNamo)
    TWinColor Color = 0x00FFFFFF; // contour colour
    bool Relief = false;          // "Рельефный контур рамки"
    bool operator==(const TSborSettings&) const = default;
    static std::span<const TParam<TSborSettings>> Params();
};
// The table's check plus the ornament number's range.
void CheckSborParam(std::string_view name, std::string_view value);

// The bordered picture of photo: (W + 2·Wd) × (H + 2·Wd), the band filled by fill (given the
// zeroed band picture), the contour, the photo at (Wd, Wd) opaque, then the relief rings.
TBitmap32 BorderIt(const TBitmap32& photo, const TSborSettings& s,
                   const std::function<void(TBitmap32&)>& fill);
// The gradient filling: one colour when k1 = k2, else GradientDown; alpha 255.
void BorderGradient(TBitmap32& band, TWinColor k1, TWinColor k2);
// The relief rings of a picture width w: n = round(2·w/100), contrasts n − 2L.
int BorderReliefRings(int width);

// The file of an ornament value: "Patterns/patN.bmp" for a number, a path when it has a '/',
// else a name inside "Patterns".
std::string PatternFile(const std::string& programFolder, const std::string& pattern);
// The ornament list's 16 x 16 icons of the 38 patterns (an empty icon for a file that cannot be read).
std::vector<TBitmap32> OrnamentIcons(const std::string& programFolder);

class TSbor : public TStyleDialog, public TSborSettings {
  public:
    explicit TSbor(TStyleCommands& owner);
    std::string DialogName() const override { return "TSbor"; }

    int ContMax = 19; // the contour's upper limit, Wd - 1
    // ListView1: the 38 ornaments with their 16 x 16 icons; the selected item.
    std::vector<TBitmap32> Icons;
    int ListView1 = 0;
    // UpdateObj's enabled states.
    bool ColoursEnabled = true, TextureButtonEnabled = false, ListEnabled = false;

    void Edit1Change(int wd);         // Wd
    void Edit2Change(int cont);       // Cont
    void FillClick(TBorderFill fill); // the three radio choices, then UpdateObj
    void ListView1Select(int index);
    void ColourClick(TWinColor TSborSettings::*swatch); // SpeedButton2, 4, 1: the colour dialog
    void Button4Click(); // "Выбрать": the texture picker; its OK previews
    void UpdateObj();

    void PreviewClick() override;
    void OkClick() override;
    void SetBatchParam(std::string_view name, std::string_view value) override;
    void BatchParamsDone() override;

  protected:
    void FormActivateOwn() override;

  private:
    // The band's filling, with every file it needs loaded and checked before anything changes;
    // false (with the message shown) when the texture choice is missing.
    bool PrepareFill(std::function<void(TBitmap32&)>& fill);
    bool fContGiven = false;
};

} // namespace kv
