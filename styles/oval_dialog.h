#pragma once
// "Овальные рамки" (TOvalis) as a model: the oval frame is one layer (tag 1) over the unframed photo.
// OK keeps the last rendering (rendering again only when a setting changed after "Просмотр");
// Cancel (and the window's close box) puts the whole document back as it was on activation.
#include "document/platform.h"
#include "document/thumbview.h"
#include "styles/ovaloid.h"
#include "styles/style_dialog.h"

#include <functional>
#include <string>

namespace kv {

class TOvalis : public TStyleDialog, public TOvalisSettings {
  public:
    explicit TOvalis(TStyleCommands& owner);
    std::string DialogName() const override { return "TOvalis"; }
    TTHumbview FView; // the "Super" folder, read once
    int PRG = 0;      // progress of the rendering, 0..13
    std::function<void()> OnProgress;
    bool PreviewCurrent = false;

    void PreviewClick() override; // "Просмотр"
    void FViewDblClick();
    void FViewClick() { PreviewCurrent = false; }
    void Edit2Change(int dal); // "Размер рамки (в %)"
    void RFMChange(int index); // "Тип рамки"
    void SButClick();          // the colour dialog for "Цвет фона"
    void PButClick();          // the background colour from the selected tile
    // "OK" (Button4): renders unless the last preview is current.
    void OkClick() override;
    void SetBatchParam(std::string_view name, std::string_view value) override;

    // The frame layer of the tile (Tile when set, else the selected one, the first when none) over
    // CleanPhoto; the tile and the layer's picture are made before anything of the document changes.
    void RenderOval();

  protected:
    void FormActivateOwn() override { PreviewCurrent = false; }

  private:
    std::string TileFile();
};

// Puts an oval frame layer (as RenderOval makes it) over the photo: base picture := photo, every
// layer removed, the frame layer added on top (scaled, over the whole picture), tagged and selected.
void PlaceOvalLayer(TDocument& doc, const TBitmap32& photo, TBitmap32& layerPicture);

} // namespace kv
