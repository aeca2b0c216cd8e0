/*
 * Implements the document's operations over the view's base picture and layer stack. The
 * constructor makes two subscriptions that keep the document consistent: a view change sets the
 * modified mark, and removing the selected layer clears the selection. Compose renders the view
 * into Composite. Flatten and RemoveFrame move pixels into the base picture through TakeBasePixels
 * and SetBasePixels, which keep the base picture's drawing properties.
 */
#include "document/document.h"
#include "document/zoom.h"

#include <algorithm>

namespace kv {

TDocument::TDocument() {
    fViewSubscription = ImgView.SubscribeChange([this] { Modified = kMarkModified; });
    // Without this, deleting the selected layer through the stack would leave fSelection pointing
    // at a destroyed layer.
    fRemovingSubscription = Layers().SubscribeRemoving([this](TCustomLayer& layer) {
        if (fSelection == &layer) fSelection = nullptr;
    });
}

TDocument::~TDocument() {
    fSelection = nullptr;
    // Both handlers capture this, so they are removed before the document is destroyed.
    ImgView.UnsubscribeChange(fViewSubscription);
    Layers().UnsubscribeRemoving(fRemovingSubscription);
}

void TDocument::Select(TCustomLayer* layer) {
    if (layer == fSelection) return;
    // Only a layer of this stack can be selected.
    fSelection = (layer && Layers().IndexOf(layer) >= 0) ? layer : nullptr;
}

TBitmapLayer* TDocument::SelectedBitmapLayer() const {
    // Gives null both for no selection and for a selected layer of another kind.
    return dynamic_cast<TBitmapLayer*>(fSelection);
}

void TDocument::Compose() {
    Select(nullptr);
    const TBitmap32& base = Base();
    if (base.Empty()) {
        Composite.Delete();
        return;
    }
    // Reuse the composite's memory when it already has the size; the opaque base picture then
    // overwrites every pixel, so only a blending base picture needs the pixels zeroed first.
    const bool reuse =
        Composite.Width() == base.Width() && Composite.Height() == base.Height() && !Composite.Empty();
    // The composite's drawing properties are reset on every call, whatever an earlier use left on
    // them: opaque, full alpha, outer colour 0, nearest filter.
    Composite.BeginUpdate();
    Composite.SetDrawMode(dmOpaque);
    Composite.SetMasterAlpha(255);
    Composite.SetOuterColor(0);
    Composite.SetStretchFilter(sfNearest);
    // For example, an 800 x 600 base and an 800 x 600 composite reuse the block; a composite of
    // another size, or an empty one, is resized.
    if (!reuse)
        Composite.SetSize(base.Width(), base.Height());
    else if (base.DrawMode() != dmOpaque)
        Composite.Clear(0);
    Composite.EndUpdate();
    ImgView.RenderTo(Composite, TRect{0, 0, base.Width(), base.Height()});
}

const TBitmap32& TDocument::ComposeForOutput() {
    // In this case the returned reference is the base picture itself, and the composite is deleted
    // so that no earlier render stays allocated.
    if (ImgView.RendersAsBase()) {
        Select(nullptr);
        Composite.Delete();
        return Base();
    }
    Compose();
    return Composite;
}

void TDocument::SetBasePixels(const TBitmap32& src) {
    if (&src == &Base()) return;
    // TakeBasePixels swaps, so this copy receives the old pixels and src stays untouched.
    TBitmap32 copy(src);
    TakeBasePixels(copy);
}

void TDocument::TakeBasePixels(TBitmap32& src) {
    TBitmap32& base = Base();
    if (&src == &base) return;
    // src receives the base picture's old pixels; the caller decides whether to free them.
    base.SwapPixels(src);
}

void TDocument::Flatten() {
    // The order matters. The history's layer indices refer to layers that are about to vanish, so
    // the steps are cleared first. Compose renders the layers before they are cleared. The swap
    // then moves the render into the base picture, and deleting Composite frees the old base
    // pixels it received.
    RemoveTemporaryLayers();
    History.ClearSteps();
    Select(nullptr);
    Compose();
    Layers().Clear();
    TakeBasePixels(Composite);
    Composite.Delete();
}

void TDocument::RemoveTemporaryLayers() {
    TLayerCollection& layers = Layers();
    for (int i = 0; i < layers.Count(); ++i) {
        const int tag = layers[i].Tag;
        // Returning right after Delete stops the walk before it reaches indices that the deletion
        // shifted.
        if (tag == kTagTemporary1 || tag == kTagTemporary2) {
            Select(nullptr);
            layers.Delete(i);
            return;
        }
    }
}

void TDocument::RemoveCaptionLayer() {
    // The selection is cleared even when no caption layer exists.
    Select(nullptr);
    TLayerCollection& layers = Layers();
    for (int i = 0; i < layers.Count(); ++i)
        if (layers[i].Tag == kTagCaption) {
            layers.Delete(i);
            return;
        }
}

void TDocument::RemoveFrame(TZoomModel& zoom) {
    Select(nullptr);
    Layers().Clear();
    // SetBasePixels copies, so CleanPhoto keeps its pixels for the next time the frame is removed.
    SetBasePixels(CleanPhoto);
    FitToWindow(zoom, *this);
}

void TDocument::DeleteSelectedLayer() {
    if (!fSelection) return;
    // Example: with layers 0..3, deleting layer 1 makes an undo step on layer 3 name layer 2, and
    // turns an effect or geom step on layer 1 into none.
    const int i = fSelection->Index();
    // Only layer steps ("effect" on a layer, "geom") belong to a layer; a step of the base picture
    // keeps its kind whatever index was left over from an earlier step. 777 stands for the base
    // picture, not for a layer index, so it never shifts.
    auto layerStep = [](const std::string& kind) { return kind == kHistEffect || kind == kHistGeom; };
    if (i == History.UndoLayer && layerStep(History.UndoKind)) History.UndoKind = kHistNone;
    if (i == History.RedoLayer && layerStep(History.RedoKind)) History.RedoKind = kHistNone;
    if (History.UndoLayer != kBaseLayerIndex && i < History.UndoLayer) --History.UndoLayer;
    if (History.RedoLayer != kBaseLayerIndex && i < History.RedoLayer) --History.RedoLayer;
    // Select(nullptr) clears fSelection, so the pointer is saved first.
    TCustomLayer* doomed = fSelection;
    Select(nullptr);
    Layers().Delete(doomed);
}

void TDocument::StartNewContent() {
    Select(nullptr);
    Layers().Clear();
    ImgView.SetScale(1.0f);
}

void TDocument::PasteAsNewContent() {
    Select(nullptr);
    Layers().Clear();
}

void TDocument::RefreshCleanPhoto() {
    // A framed base picture would carry its frame into CleanPhoto, which RemoveFrame restores
    // from.
    if (BaseFramed()) return;
    CleanPhoto.Assign(Base());
}

void TDocument::LayerOpacityChange(int position) {
    // Example: position 300 gives alpha 255 and -5 gives 0. The modified mark is set even when no
    // bitmap layer is selected.
    if (TBitmapLayer* l = SelectedBitmapLayer()) l->Bitmap.SetMasterAlpha(std::clamp(position, 0, 255));
    Modified = kMarkModified;
}

void TDocument::LayerInterpolateClick(bool checked) {
    if (TBitmapLayer* l = SelectedBitmapLayer()) l->Bitmap.SetStretchFilter(checked ? sfLinear : sfNearest);
    Modified = kMarkModified;
}

void TDocument::ImageInterpolateClick(bool checked) {
    Base().SetStretchFilter(checked ? sfLinear : sfNearest);
}

} // namespace kv
