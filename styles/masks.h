#pragma once
// "Рамки из масок": the dialog TMaski. Framo builds a layer the size of the picture filled with a
// gradient, an ornament tile or a texture over the clean photo; AppplyMask cuts it with a
// grey-level mask from "Masks" stretched to the layer (dark = frame, light = photo).
#include "core/bitmap32.h"
#include "document/params.h"
#include "document/thumbview.h"
#include "styles/style_dialog.h"

#include <string>
#include <vector>

namespace kv {

enum class TMaskFill { Gradient, Texture, Ornament };

struct TMaskiSettings : TSettings<TMaskiSettings> {
    std::string Mask; // the mask picture: a name in "Masks" or a path; "" = the first of the folder
    TMaskFill Fill = TMaskFill::Gradient;
    TWinColor k1 = 0x00FFFFFF; // white
    TWinColor k2 = 0x00FF8000; // RGB (0, 128, 255)
    std::string Pattern = "1"; // ornament 1..38, or a picture file (named in "Patterns" or a path)
    std::string Texture;       // Edit3: the chosen texture file, empty until one is chosen
    bool operator==(const TMaskiSettings&) const = default;
    static std::span<const TParam<TMaskiSettings>> Params();
};
// The table's check plus the ornament number's range and non-empty names.
void CheckMaskiParam(std::string_view name, std::string_view value);

// The grey-level mask as AppplyMask uses it: RGB inverted (alpha 255 first), stretched with nearest
// neighbour to width x height; its intensity is the layer's alpha.
TBitmap32 MaskAlphaSource(const TBitmap32& mask, int width, int height);

class TMaski : public TStyleDialog, public TMaskiSettings {
  public:
    explicit TMaski(TStyleCommands& owner);
    std::string DialogName() const override { return "TMaski"; }

    TTHumbview View;              // "Masks", page "Форма"
    std::vector<TBitmap32> Icons; // ListView1's 38 ornament icons
    int ListView1 = -1;           // no selection until the user picks one
    bool ColoursEnabled = true, TextureButtonEnabled = false, ListEnabled = false;

    void FillClick(TMaskFill fill); // the three radio choices, then UpdateObj
    void ListView1Select(int index);
    void ColourClick(TWinColor TMaskiSettings::*swatch); // SpeedButton4 (k1), SpeedButton2 (k2)
    void Button4Click();                                 // "Выбрать текстуру"
    void ViewDblClick();                                 // Framo when a mask is selected
    void UpdateObj();

    // Builds the mask layer over the clean photo. False (message shown, nothing changed) when the
    // texture filling has no texture; unreadable inputs throw before anything changes.
    bool Framo();

    void PreviewClick() override;
    void OkClick() override;
    bool OkCloses() const override { return fOkDone; }
    void SetBatchParam(std::string_view name, std::string_view value) override;

  protected:
    void FormActivateOwn() override;

  private:
    std::string MaskFile();
    bool fOkDone = true;
};

} // namespace kv
