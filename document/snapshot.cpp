/*
 * Captures a document's base picture, layer stack, selection and framed-base marker as plain value
 * copies, and rebuilds the document from them later. Take must come before Restore; until then, or
 * after Release, Restore leaves the document untouched.
 */
#include "document/snapshot.h"

#include "document/document.h"

namespace kv {

void TDocumentSnapshot::Take(const TDocument& doc) {
    Release();
    fBase = doc.Base();
    const TLayerCollection& layers = const_cast<TDocument&>(doc).Layers();
    fLayers.reserve(std::size_t(layers.Count()));
    for (int i = 0; i < layers.Count(); ++i) {
        const TCustomLayer& l = layers[i];
        TLayerCopy c;
        c.Tag = l.Tag;
        c.Options = l.LayerOptions();
        c.OnPaint = l.OnPaint;
        c.OnMouseDown = l.OnMouseDown;
        // The bitmap test runs second, so a layer that passes both casts ends up with Kind Bitmap,
        // while the first test has already stored its location and scaled flag.
        if (const auto* p = dynamic_cast<const TPositionedLayer*>(&l)) {
            c.Kind = TKind::Positioned;
            c.Location = p->Location();
            c.Scaled = p->Scaled();
        }
        if (const auto* b = dynamic_cast<const TBitmapLayer*>(&l)) {
            c.Kind = TKind::Bitmap;
            c.Cropped = b->Cropped();
            c.AlphaHit = b->AlphaHit();
            c.Picture = b->Bitmap; // pixels with master alpha, draw mode and filter
        }
        fLayers.push_back(std::move(c));
    }
    // The selection is kept as a position in the stack, because Restore creates new layers; -1
    // means none.
    fSelection = doc.Selection() ? layers.IndexOf(doc.Selection()) : -1;
    fMarker = doc.FramedBaseMarker;
    fTaken = true;
}

void TDocumentSnapshot::Restore(TDocument& doc) const {
    if (!fTaken) return;
    // Deselecting first keeps the document from pointing at a layer that Clear is about to remove.
    doc.Select(nullptr);
    TLayerCollection& layers = doc.Layers();
    layers.BeginUpdate();
    layers.Clear();
    TCustomLayer* selected = nullptr;
    for (std::size_t i = 0; i < fLayers.size(); ++i) {
        const TLayerCopy& c = fLayers[i];
        TCustomLayer* l = nullptr;
        switch (c.Kind) {
        case TKind::Custom:
            l = &layers.Add<TCustomLayer>();
            break;
        case TKind::Positioned:
            l = &layers.Add<TPositionedLayer>();
            break;
        case TKind::Bitmap: {
            auto& b = layers.Add<TBitmapLayer>();
            b.Bitmap = c.Picture;
            b.SetCropped(c.Cropped);
            b.SetAlphaHit(c.AlphaHit);
            l = &b;
            break;
        }
        }
        if (auto* p = dynamic_cast<TPositionedLayer*>(l)) {
            p->SetLocation(c.Location);
            p->SetScaled(c.Scaled);
        }
        l->Tag = c.Tag;
        l->OnPaint = c.OnPaint;
        l->OnMouseDown = c.OnMouseDown;
        l->SetLayerOptions(c.Options);
        // Layers are added in their saved order, so position i is the one the selection index
        // recorded.
        if (int(i) == fSelection) selected = l;
    }
    layers.EndUpdate();
    doc.Base() = fBase;
    doc.Base().Changed();
    doc.FramedBaseMarker = fMarker;
    // Reselection comes last, once the layers and base are back; an index of -1 leaves nothing
    // selected.
    if (selected) doc.Select(selected);
}

// Take calls this first, so a second Take replaces the earlier copy instead of adding to its
// layers.
void TDocumentSnapshot::Release() {
    fTaken = false;
    fBase = TBitmap32();
    fLayers.clear();
    fSelection = -1;
    fMarker.clear();
}

} // namespace kv
