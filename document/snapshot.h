#pragma once
// TDocumentSnapshot: the whole document as a style dialog found it, for its Cancel: the base
// picture, every layer (picture with its drawing properties, location, scaled, cropped, options,
// tag, handlers, order), the selection and the framed-base marker. Restoring rebuilds the stack.
#include "core/bitmap32.h"
#include "core/geometry.h"
#include "core/layers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class TDocument;

class TDocumentSnapshot {
  public:
    // Copies everything named above; the copies are deep.
    void Take(const TDocument& doc);
    // The document as it was when taken: base picture, layers in their order, selection, marker.
    // Does nothing when nothing was taken.
    void Restore(TDocument& doc) const;
    void Release();
    bool Taken() const { return fTaken; }
    const TBitmap32& Base() const { return fBase; }

  private:
    enum class TKind { Custom, Positioned, Bitmap };
    struct TLayerCopy {
        TKind Kind = TKind::Custom;
        int Tag = 0;
        std::uint32_t Options = 0;
        TFloatRect Location{};
        bool Scaled = false, Cropped = false, AlphaHit = false;
        TBitmap32 Picture;
        TCustomLayer::PaintHandler OnPaint;
        TCustomLayer::MouseDownHandler OnMouseDown;
    };
    bool fTaken = false;
    TBitmap32 fBase;
    std::vector<TLayerCopy> fLayers;
    int fSelection = -1;
    std::string fMarker;
};

} // namespace kv
