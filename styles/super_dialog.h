#pragma once
// "Художественные рамки" (TSuper) and its shadow dialog "Настройка тени" (TShadow) as models. The
// frame is drawn into the base picture; OK keeps it and marks the base picture as framed, Cancel
// (and the window's close box) puts the whole document back as it was when the dialog opened.
#include "document/platform.h"
#include "document/thumbview.h"
#include "styles/style_dialog.h"
#include "styles/supa.h"

#include <string>

namespace kv {

class TSuper;

// The file a "Super" tile value names: "" = the folder's first picture in the browser's order, a
// value with '/' = that path, anything else = that file of the folder. Throws when the folder has
// no picture.
std::string SuperTileFile(const std::string& programFolder, const std::string& value);

class TShadow : public TDialogModel {
  public:
    explicit TShadow(TSuper& super) : Super(super) {}
    std::string DialogName() const override { return "TShadow"; }
    TSuper& Super;

    // The five controls below "Использовать тень" are enabled exactly when it is checked.
    bool ControlsEnabled() const;
    void CheckBox2Click(bool checked); // "Использовать тень"
    void SpeedButton4Click();          // the colour dialog for "Цвет фона"
    // "OK": the artistic frame is drawn again with the new shadow values.
    void Button4Click();
};

class TSuper : public TStyleDialog, public TSuperSettings {
  public:
    explicit TSuper(TStyleCommands& owner);
    std::string DialogName() const override { return "TSuper"; }
    TTHumbview FView; // the "Super" folder, read once; its selection stays between openings
    bool FITA = true; // "Умещать в окне при просмотре"
    TShadow ShadowDialog{*this};

    // "Просмотр" and a double click on a tile.
    void PreviewClick() override;
    void FViewDblClick() { PreviewClick(); }
    // "OK" (Button4): the frame drawn for good, layers removed, base marked as framed.
    void OkClick() override;
    // "Настройка тени".
    void Button1Click();
    void SetBatchParam(std::string_view name, std::string_view value) override;

    // The frame of the tile (Tile when set, else the selected one, the first when none) into the
    // base picture, layer 0 hidden; the tile and the result are made before anything changes.
    void Framing();
};

} // namespace kv
