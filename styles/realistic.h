#pragma once
// "Реалистичные рамки": the dialog TReFrames builds the panel frame (its look from the side panel)
// with a thickness of its own, Cont per cent of the photo's width.
#include "document/params.h"
#include "styles/style_dialog.h"

namespace kv {

struct TReFramesSettings : TSettings<TReFramesSettings> {
    int Cont = 10; // "Толщина рамки в %"
    bool operator==(const TReFramesSettings&) const = default;
    static std::span<const TParam<TReFramesSettings>> Params();
};

// The thickness in pixels: round(Cont·W/100).
int RealisticThickness(int width, int cont);

class TReFrames : public TStyleDialog, public TReFramesSettings {
  public:
    explicit TReFrames(TStyleCommands& owner) : TStyleDialog(owner) {}
    std::string DialogName() const override { return "TReFrames"; }

    // "Выбрать": the texture picker, enabled while the panel's filling is a texture.
    bool TextureButtonEnabled() const;
    void Button4Click();

    void PreviewClick() override;
    void OkClick() override;
    void SetBatchParam(std::string_view name, std::string_view value) override;

  private:
    void Build();
};

} // namespace kv
