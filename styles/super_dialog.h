#pragma once
// "Художественные рамки" (TSuper) and its shadow dialog "Настройка тени" (TShadow) as models. The
// frame is drawn into the base picture; OK keeps it and marks the base picture as framed, Cancel
// (and the window's close box) puts the whole document back as it was when the dialog opened.
#include "document/platform.h"
#include "document/thumbview.h"
#include "styles/style_snapshot.h"
#include "styles/supa.h"

#include <string>

namespace kv {

class TMainForm;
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

class TSuper : public TDialogModel {
  public:
    explicit TSuper(TMainForm& form);
    std::string DialogName() const override { return "TSuper"; }
    TMainForm& Form;
    TTHumbview FView; // the "Super" folder, read once
    TSuperSettings S; // Dal, Interp ("CheckBox1") and the shadow dialog's values
    bool FITA = true; // "Умещать в окне при просмотре"
    TShadow Shadow{*this};

    // Shows the dialog modally; true when it was closed with OK.
    bool Execute();
    void FormActivate();
    // "Просмотр" and a double click on a tile.
    void Button3Click();
    void FViewDblClick() { Button3Click(); }
    // "OK": the frame drawn for good (layers removed, base marked as framed); the window closes.
    void Button4Click();
    // "Cancel" and the close box: the document as it was on activation.
    void Button2Click();
    void FormClose();
    // "Настройка тени".
    void Button1Click();

    // The frame of the selected tile (the first when none) into the base picture, layer 0 hidden;
    // the tile and the result are made before anything of the document changes.
    void Framing();

  private:
    TStyleSnapshot fSnapshot;
};

} // namespace kv
