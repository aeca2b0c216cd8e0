#pragma once
// "Эффект кнопки": the dialog TEButos and its generator ButtonIt. The photo's own edges become a
// raised button: rings lightened at the top and left and darkened at the bottom and right,
// strongest at the edge; the picture keeps its size.
#include "core/bitmap32.h"
#include "document/params.h"
#include "styles/style_dialog.h"

#include <vector>

namespace kv {

struct TRaiseRing;

struct TEButosSettings : TSettings<TEButosSettings> {
    int PDM = 2;       // "Ширина подъёма": band width in per cent of the width
    int Glub = 5;      // "Глубина подъёма"; set on activation from the photo's width
    bool RCNT = false; // "Рельефный контур внутри"
    bool operator==(const TEButosSettings&) const = default;
    static std::span<const TParam<TEButosSettings>> Params();
};

// The rings of a W x H picture: N = round(PDM·W/100), ring a = (a, a, W − a, H − a) with contrast
// round((N − k·a)·Glub/2), k = 2 with RCNT.
std::vector<TRaiseRing> ButtonRings(int W, int H, const TEButosSettings& s);
// The rings raised on the picture (nothing for an empty one).
void ButtonIt(TBitmap32& pic, const TEButosSettings& s);
// Glub on activation: round(4800 / width), limited to 1..16.
int ButtonDepthFor(int width);

class TEButos : public TStyleDialog, public TEButosSettings {
  public:
    explicit TEButos(TStyleCommands& owner) : TStyleDialog(owner) {}
    std::string DialogName() const override { return "TEButos"; }

    void PreviewClick() override;
    void OkClick() override;
    void SetBatchParam(std::string_view name, std::string_view value) override;

  protected:
    void FormActivateOwn() override;

  private:
    void Build();
};

} // namespace kv
