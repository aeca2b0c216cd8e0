#pragma once
// "Овальные рамки" (TOvalis) as a model: the oval frame is one layer (tag 1) over the unframed photo.
// OK keeps the last rendering (rendering again only when a setting changed after "Просмотр");
// Cancel (and the window's close box) puts the whole document back as it was on activation.
#include "document/platform.h"
#include "document/thumbview.h"
#include "styles/ovaloid.h"
#include "styles/style_snapshot.h"

#include <functional>
#include <string>

namespace kv {

class TMainForm;

class TOvalis : public TDialogModel {
  public:
    explicit TOvalis(TMainForm& form);
    std::string DialogName() const override { return "TOvalis"; }
    TMainForm& Form;
    TTHumbview FView;  // the "Super" folder, read once
    TOvalisSettings S; // Dal, RFM, Bg ("UdCont")
    int PRG = 0;       // progress of the rendering, 0..13
    std::function<void()> OnProgress;
    bool PreviewCurrent = false;

    bool Execute();
    void FormActivate();
    void Button3Click(); // "Просмотр"
    void FViewDblClick();
    void FViewClick() { PreviewCurrent = false; }
    void Edit2Change(int dal); // "Размер рамки (в %)"
    void RFMChange(int index); // "Тип рамки"
    void SButClick();          // the colour dialog for "Цвет фона"
    void PButClick();          // the background colour from the selected tile
    void Button4Click();       // "OK"
    void Button2Click();       // "Cancel"
    void FormClose();          // the close box: as Cancel

    // The frame layer of the selected tile over CleanPhoto; the tile and the layer's picture are
    // made before anything of the document changes.
    void RenderOval();

  private:
    std::string SelectedTile();
    TStyleSnapshot fSnapshot;
};

// Puts an oval frame layer (as RenderOval makes it) over the photo: base picture := photo, every
// layer removed, the frame layer added on top (scaled, over the whole picture), tagged and selected.
void PlaceOvalLayer(TDocument& doc, const TBitmap32& photo, TBitmap32& layerPicture);

} // namespace kv
