#pragma once
// TStyleCommands: the frame styles' commands: "Стили рамок..." (the catalog TMasterFrame and its
// one-shot dispatch), the style command every style dialog runs through, and the style dialogs of
// the registry, made once. Constructed at start-up after TFrameCommands, whose panel settings and
// texture picker the styles read.
#include "document/mainform.h"
#include "document/menu_bindings.h"
#include "styles/master_frame.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kv {

class TFrameCommands;
class TStyleDialog;
struct TStyleRow;

class TStyleCommands {
  public:
    TStyleCommands(TMainForm& form, TFrameCommands& frames);
    ~TStyleCommands();
    TStyleCommands(const TStyleCommands&) = delete;
    TStyleCommands& operator=(const TStyleCommands&) = delete;

    TMainForm& Form;
    TFrameCommands& Frames;
    TMasterFrame Master{*this};

    // "Стили рамок...": the catalog, when the document has a picture (LbButton2Click).
    void LbButton2Click();

    // The style command of a catalog position: caption off, deselect, the dialog, the history
    // and status after OK, caption on. A style not built yet shows kStyleComingText. True when
    // the dialog closed with OK.
    bool RunStyle(int position);
    // The same command with the dialog run by `show` instead of its window (korvalis-batch).
    bool RunStyle(int position, const std::function<bool(TStyleDialog&)>& show);
    // korvalis-batch --style KEY:K=V,...: activation, the values, OK, through the style command.
    void RunBatchStyle(std::string_view key, const std::vector<std::pair<std::string, std::string>>& params);

    // The dialog of a position (null while the style is not built), by type for the tests.
    TStyleDialog* Dialog(int position);
    template <class T> T& DialogOf(int position) { return dynamic_cast<T&>(*Dialog(position)); }

    // The caption layer's check box Nadpis and the caption rendering, set by the caption's owner;
    // until then no caption is taken off or put back.
    std::function<bool()> NadpisChecked;
    std::function<void()> RenderCaptionLayer;
    // Step 5 of the style command: render the caption again and add it as a new caption layer.
    void AddCaptionLayer();

  private:
    std::vector<std::unique_ptr<TStyleDialog>> fDialogs; // by position
    TMenuBindings fBindings{Form};
};

} // namespace kv
