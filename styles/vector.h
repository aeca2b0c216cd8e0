#pragma once
// "Векторные рамки": the dialog TVectora over the six category folders of "Vector". VectorFrame
// renders the chosen metafile at the size of the (optionally margined) photo, turned a quarter turn
// when its orientation differs, as one layer whose centre colour is made transparent and whose
// unpainted black surround turns white.
#include "core/bitmap32.h"
#include "document/params.h"
#include "document/thumbview.h"
#include "styles/style_dialog.h"

#include <string>

namespace kv {

class TMetafileService;

enum class TVectorCategory { Simple, Horiz, Vert, Oval, Huge, Other };
inline constexpr int kVectorCategories = 6;
// "Простые", ... and the sub-folders "Simple", ... by category.
std::string_view VectorCategoryCaption(TVectorCategory c);
std::string_view VectorCategoryFolder(TVectorCategory c);

// The vector frames' own text has no blank after the comma; the preset catalog's kChooseFrameText has one.
inline const std::string kChooseDrawingText = "Пожалуйста,выберите рамку.";

struct TVectoraSettings : TSettings<TVectoraSettings> {
    TVectorCategory Category = TVectorCategory::Simple; // the button that is down (S1..S6)
    std::string Drawing; // a name in the category's folder or a path; "" = the browser's selection
    int Dal = 0;         // "Отдалить (в %)"
    bool operator==(const TVectoraSettings&) const = default;
    static std::span<const TParam<TVectoraSettings>> Params();
};
void CheckVectoraParam(std::string_view name, std::string_view value);

// The layer picture of a metafile for a base picture of bw x bh: rendered at that size, or at
// bh x bw and turned clockwise when the orientations differ (a square drawing always); alpha 255;
// the centre colour becomes 0x00FFFFFF; when pixel (1, 1) is then opaque black every opaque
// black pixel turns opaque white.
TBitmap32 VectorLayerPicture(TMetafileService& metafiles, const std::string& file, int bw, int bh);

class TVectora : public TStyleDialog, public TVectoraSettings {
  public:
    explicit TVectora(TStyleCommands& owner);
    std::string DialogName() const override { return "TVectora"; }

    TTHumbview FView;
    bool Enabled[kVectorCategories] = {true, true, true, true, true, true}; // S1..S6

    // A category button pressed (it goes down), then CheckBut.
    void CategoryClick(TVectorCategory c);
    // The browser shows the folder of the button that is down.
    void CheckBut();
    void Edit2Change(int dal);
    void FViewDblClick() { PreviewClick(); }

    // False with the message shown when no drawing is selected; nothing changes then.
    bool VectorFrame();

    void PreviewClick() override;
    void OkClick() override;
    bool OkCloses() const override { return fOkDone; }
    void SetBatchParam(std::string_view name, std::string_view value) override;

  protected:
    void FormActivateOwn() override;

  private:
    std::string DrawingFile();
    bool fOkDone = true;
};

} // namespace kv
