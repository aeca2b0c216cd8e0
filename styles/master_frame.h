#pragma once
// TMasterFrame: the frame-style catalog "Стили рамок" over the "MASTER" folder, one preview per
// style in the registry's order. OK or a double click starts the one-shot dispatch timer MasTime,
// which opens the chosen style once the catalog has closed.
#include "document/platform.h"
#include "document/thumbview.h"

#include <memory>
#include <string>

namespace kv {

class TStyleCommands;

// The window's caption ("Каталог рамок" is the preset catalog's).
inline const std::string kMasterCaption = "Стили рамок";
inline const std::string kMasterPrompt = "Выберите наиболее подходящий тип рамки:";

class TMasterFrame : public TDialogModel {
  public:
    explicit TMasterFrame(TStyleCommands& owner);
    ~TMasterFrame() override;
    std::string DialogName() const override { return "TMasterFrame"; }
    TStyleCommands& Owner;
    TTHumbview FView; // "MASTER", thumbnails 60 pixels, as buttons with titles

    // Shows the catalog modally; the window's OK and double click call Button4Click and close it.
    void Execute();
    // Activation: the folder read again and the titles set for the pictures it has.
    void FormActivate();
    // "OK" / double click: the dispatch timer starts (the window then closes).
    void Button4Click();
    void FViewClick() { Button4Click(); }

    // The one-shot dispatch timer.
    struct TTimer {
        bool Enabled = false;
        int Interval = 100;
    } MasTime;
    // The timer fired: stopped; position 0 when nothing is selected; that style's command.
    void MasTimeTimer();

  private:
    // Lets a timer that fires after this catalog has gone do nothing.
    std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
};

} // namespace kv
