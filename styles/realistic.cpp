#include "styles/realistic.h"

#include "core/round.h"
#include "frames/frame_commands.h"
#include "frames/panel.h"
#include "frames/texture_picker.h"
#include "styles/style_commands.h"

#include <algorithm>

namespace kv {

std::span<const TParam<TReFramesSettings>> TReFramesSettings::Params() {
    static const TParam<TReFramesSettings> t[] = {
        Param<&TReFramesSettings::Cont>({"Cont", "Толщина рамки в %", TParamKind::Integer, 1, 90}),
    };
    return t;
}

int RealisticThickness(int width, int cont) {
    // A frame needs at least one pixel, also on a photo a few pixels wide.
    return std::max(1, RoundRatioI(static_cast<long long>(cont) * width, 100));
}

bool TReFrames::TextureButtonEnabled() const {
    return Owner.Frames.Panel().S.Fill == TFrameFill::Textura;
}

void TReFrames::Button4Click() {
    if (TextureButtonEnabled()) Owner.Frames.Textur().Execute();
}

void TReFrames::Build() {
    TDocument& doc = Form.Doc;
    if (doc.CleanPhoto.Empty()) return;
    // A build that fails half-way (an unreadable texture, say) leaves the picture as it was.
    TDocumentSnapshot before;
    before.Take(doc);
    try {
        BuildFrame(Form, Owner.Frames.Panel().S, RealisticThickness(doc.CleanPhoto.Width(), Cont));
    } catch (...) {
        before.Restore(doc);
        Form.Repaint();
        throw;
    }
    Form.Repaint();
}

void TReFrames::PreviewClick() {
    Build();
}

void TReFrames::OkClick() {
    if (Form.Doc.CleanPhoto.Empty()) return;
    Build();
    Form.Doc.ClearBaseFramed();
    ShowSizeInStatus();
}

void TReFrames::SetBatchParam(std::string_view name, std::string_view value) {
    SetParamText(TReFramesSettings::Params(), static_cast<TReFramesSettings&>(*this), name, value);
}

} // namespace kv
