/*
 * Keeps layers in a collection that owns them in paint order: index 0 is painted first and the
 * last index ends up on top, while hit testing walks from the top down. A layer reports edits
 * (options, location, bitmap content) through Changed to its collection, which calls every change
 * observer, or inside a BeginUpdate/EndUpdate bracket only records that a change is pending and
 * reports it once when the outermost bracket closes. Positioned layers turn their location into a
 * view rectangle through the collection's view mapping, and bitmap layers draw and hit-test their
 * picture inside that rectangle. Deleting a layer tells the removing observers first, while the
 * layer still exists.
 */
#include "core/layers.h"
#include "core/imgview.h"
#include "core/round.h"

#include <algorithm>

namespace kv {

// ---- TCustomLayer -------------------------------------------------------------------------------

TCustomLayer::TCustomLayer(TLayerCollection& owner) : fCollection(&owner) {}

void TCustomLayer::SetLayerOptions(std::uint32_t options) {
    // The early return keeps an unchanged value from sending a change notification.
    if (options == fOptions) return;
    fOptions = options;
    Changed();
}

void TCustomLayer::SetVisible(bool v) {
    SetLayerOptions(v ? (fOptions | LOB_VISIBLE) : (fOptions & ~LOB_VISIBLE));
}

int TCustomLayer::Index() const {
    return fCollection->IndexOf(this);
}

void TCustomLayer::SetIndex(int i) {
    const int from = Index();
    // A layer that is not in its collection is left alone. Targets are clamped, so with three
    // layers SetIndex(10) moves to index 2.
    if (from < 0) return;
    i = std::clamp(i, 0, fCollection->Count() - 1);
    if (i == from) return;
    fCollection->MoveLayer(from, i);
}

void TCustomLayer::BringToFront() {
    // The last index is painted last and tested first by FindLayerAt, so it is the top layer.
    SetIndex(fCollection->Count() - 1);
}

void TCustomLayer::PaintLayer(TBitmap32& dst, const TViewMapping& m) {
    // OnPaint runs after the layer has drawn itself, so it sees what Paint put on dst.
    Paint(dst, m);
    if (OnPaint) OnPaint(*this, dst);
}

void TCustomLayer::Paint(TBitmap32&, const TViewMapping&) {}

bool TCustomLayer::HitTest(int, int) const {
    return false;
}

void TCustomLayer::MouseDown(int button, int x, int y) {
    if (OnMouseDown) OnMouseDown(*this, button, x, y);
}

void TCustomLayer::Changed() {
    // LOB_NO_UPDATE keeps this layer's edits from reaching the collection and its observers.
    if (fOptions & LOB_NO_UPDATE) return;
    fCollection->Changed();
}

// ---- TPositionedLayer ---------------------------------------------------------------------------

TPositionedLayer::TPositionedLayer(TLayerCollection& owner) : TCustomLayer(owner) {
    fOptions = LOB_VISIBLE | LOB_MOUSE_EVENTS;
}

void TPositionedLayer::SetLocation(const TFloatRect& r) {
    // There is no equality check here, so every call notifies.
    fLocation = r;
    Changed();
}

void TPositionedLayer::SetScaled(bool s) {
    if (s == fScaled) return;
    fScaled = s;
    Changed();
}

TFloatRect TPositionedLayer::GetAdjustedLocation() const {
    return GetAdjustedLocation(LayerCollection().Mapping());
}

TFloatRect TPositionedLayer::GetAdjustedLocation(const TViewMapping& m) const {
    // An unscaled location is already in view coordinates. A scaled one is mapped as edge * scale
    // + offset, so Left 10 with kx 2 and ox 5 becomes 25.
    if (!fScaled) return fLocation;
    const double kx = m.ScaleX(), ky = m.ScaleY();
    return TFloatRect{float(fLocation.Left * kx + m.ox), float(fLocation.Top * ky + m.oy),
                      float(fLocation.Right * kx + m.ox), float(fLocation.Bottom * ky + m.oy)};
}

namespace {
// A real view coordinate to a whole pixel, half to even, kept well inside the int range.
int EdgeToPixel(float v) {
    // Clamping to plus or minus 2^30 keeps later edge differences such as Width() inside int.
    constexpr double kLimit = 1 << 30;
    double d = std::clamp(double(v), -kLimit, kLimit);
    return RoundI(d);
}
} // namespace

TRect TPositionedLayer::GetAdjustedRect(const TViewMapping& m) const {
    TFloatRect r = GetAdjustedLocation(m);
    return TRect{EdgeToPixel(r.Left), EdgeToPixel(r.Top), EdgeToPixel(r.Right), EdgeToPixel(r.Bottom)};
}

bool TPositionedLayer::HitTest(int x, int y) const {
    TRect r = GetAdjustedRect(LayerCollection().Mapping());
    // Half-open test: a point on the right or bottom edge misses.
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// ---- TBitmapLayer -------------------------------------------------------------------------------

TBitmapLayer::TBitmapLayer(TLayerCollection& owner) : TPositionedLayer(owner) {
    // Any change to the picture reaches the collection as a change of this layer.
    fSubscription = Bitmap.Subscribe([this] { Changed(); });
}

TBitmapLayer::~TBitmapLayer() {
    // Unsubscribing stops the bitmap from calling back into a destroyed layer.
    Bitmap.Unsubscribe(fSubscription);
}

void TBitmapLayer::SetCropped(bool c) {
    if (c == fCropped) return;
    fCropped = c;
    Changed();
}

void TBitmapLayer::SetAlphaHit(bool a) {
    if (a == fAlphaHit) return;
    fAlphaHit = a;
    Changed();
}

bool TBitmapLayer::HitTest(int x, int y) const {
    if (!TPositionedLayer::HitTest(x, y)) return false;
    if (!fAlphaHit) return true;
    if (Bitmap.Empty()) return false;
    TRect r = GetAdjustedRect(LayerCollection().Mapping());
    // Proportional position in the picture; inside the rectangle it is always in range.
    int px = int((long long)(x - r.Left) * Bitmap.Width() / r.Width());
    // The product is formed in long long so large views cannot overflow. Example: r.Left 100,
    // width 200, picture width 50, x = 150 gives px = 12.
    int py = int((long long)(y - r.Top) * Bitmap.Height() / r.Height());
    return AlphaComponent(Bitmap.PixelS(px, py)) > 0;
}

void TBitmapLayer::Paint(TBitmap32& dst, const TViewMapping& m) {
    if (Bitmap.Empty() || dst.Empty()) return;
    const TRect d = GetAdjustedRect(m);
    if (d.IsEmpty()) return;
    // Uncropped layers, and mappings that are not on screen, draw the whole picture into d.
    if (!(fCropped && m.OnScreen)) {
        Bitmap.DrawTo(dst, d);
        return;
    }
    // Transfer only the part of the picture that falls inside the viewport.
    const TRect vis = IntersectRect(d, IntersectRect(m.Viewport, dst.BoundsRect()));
    if (vis.IsEmpty()) return;
    const long long sw = Bitmap.Width(), sh = Bitmap.Height(), dw = d.Width(), dh = d.Height();
    auto toSrc = [](long long off, long long s, long long n) {
        // Turns a destination offset into a source coordinate clamped to [0, s]. With a 100-pixel
        // source drawn 400 wide, offset 120 maps to 30.
        return int(std::clamp<long long>(RoundRatio(off, s, n), 0, s));
    };
    TRect src{toSrc(vis.Left - d.Left, sw, dw), toSrc(vis.Top - d.Top, sh, dh),
              toSrc(vis.Right - d.Left, sw, dw), toSrc(vis.Bottom - d.Top, sh, dh)};
    // Keep at least one source pixel on each axis.
    if (src.Right <= src.Left) {
        // At high zoom, a visible strip thinner than one source pixel can round to zero width. It
        // is widened to one pixel and moved back inside if it sits on the far edge.
        if (src.Left >= sw) src.Left = int(sw) - 1;
        src.Right = src.Left + 1;
    }
    if (src.Bottom <= src.Top) {
        if (src.Top >= sh) src.Top = int(sh) - 1;
        src.Bottom = src.Top + 1;
    }
    // The destination of exactly that source part, so the picture keeps its scale and position.
    auto toDst = [](long long off, long long s, long long n, int origin) {
        // Mapping the whole source edges back can reach a little outside vis. That keeps the drawn
        // part aligned with where the full picture would be.
        return origin + int(RoundRatio(off, n, s));
    };
    TRect part{toDst(src.Left, sw, dw, d.Left), toDst(src.Top, sh, dh, d.Top),
               toDst(src.Right, sw, dw, d.Left), toDst(src.Bottom, sh, dh, d.Top)};
    if (part.IsEmpty()) return;
    Bitmap.DrawTo(dst, part, src);
}

// ---- TLayerCollection ---------------------------------------------------------------------------

TLayerCollection::TLayerCollection(TImgView32* owner) : fOwner(owner) {}

TLayerCollection::~TLayerCollection() {
    // The flag silences Changed while layers are being destroyed. Layers go last to first, and no
    // removing notification is sent.
    fDestroying = true;
    while (!fItems.empty())
        fItems.pop_back();
}

int TLayerCollection::IndexOf(const TCustomLayer* layer) const {
    for (std::size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].get() == layer) return int(i);
    // -1 means the layer is not in this collection, which Index, SetIndex and Delete rely on.
    return -1;
}

void TLayerCollection::Delete(TCustomLayer* layer) {
    const int i = IndexOf(layer);
    if (i >= 0) Delete(i);
}

void TLayerCollection::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    BeginUpdate();
    // Removing observers are told while the layer is still alive and listed. It is then taken out
    // of fItems before being destroyed, so during its destructor IndexOf no longer finds it.
    NotifyRemoving(*fItems[std::size_t(index)]);
    std::unique_ptr<TCustomLayer> doomed = std::move(fItems[std::size_t(index)]);
    fItems.erase(fItems.begin() + index);
    doomed.reset();
    // The deletion is marked pending so the EndUpdate below reports it once, or leaves it to an
    // outer bracket.
    fPending = true;
    EndUpdate();
}

void TLayerCollection::Clear() {
    if (fItems.empty()) return;
    // Only one change notification is sent for the whole clear.
    BeginUpdate();
    while (!fItems.empty())
        Delete(Count() - 1);
    EndUpdate();
}

TViewMapping TLayerCollection::Mapping() const {
    // Without an owning view, a default-constructed mapping is used.
    return fOwner ? fOwner->Mapping() : TViewMapping{};
}

TCustomLayer* TLayerCollection::FindLayerAt(int x, int y) const {
    // Searches from the top layer down, so the front-most matching layer wins.
    for (int i = Count() - 1; i >= 0; --i) {
        TCustomLayer& l = Items(i);
        if (l.Visible() && (l.LayerOptions() & LOB_MOUSE_EVENTS) && l.HitTest(x, y)) return &l;
    }
    return nullptr;
}

int TLayerCollection::Subscribe(ChangeHandler h) {
    fObservers.push_back({fNextId, std::move(h)});
    // Both observer lists draw from one counter, so ids are unique across them, and removing with
    // an id from the other list does nothing.
    return fNextId++;
}

void TLayerCollection::Unsubscribe(int id) {
    std::erase_if(fObservers, [id](const auto& o) { return o.id == id; });
}

int TLayerCollection::SubscribeRemoving(RemovingHandler h) {
    fRemovingObservers.push_back({fNextId, std::move(h)});
    return fNextId++;
}

void TLayerCollection::UnsubscribeRemoving(int id) {
    std::erase_if(fRemovingObservers, [id](const auto& o) { return o.id == id; });
}

void TLayerCollection::NotifyRemoving(TCustomLayer& layer) {
    // Iterating over a copy lets handlers subscribe or unsubscribe while it runs.
    auto observers = fRemovingObservers;
    for (auto& o : observers)
        if (o.fn) o.fn(layer);
}

void TLayerCollection::EndUpdate() {
    // An unmatched EndUpdate at count zero is ignored, and only the call that brings the count to
    // zero reports a pending change.
    if (fUpdateCount > 0 && --fUpdateCount == 0 && fPending) {
        fPending = false;
        Changed();
    }
}

void TLayerCollection::Changed() {
    if (fDestroying) return;
    if (fUpdateCount > 0) {
        fPending = true;
        return;
    }
    // Iterating over a copy lets observers change the subscription list during the call.
    auto observers = fObservers;
    for (auto& o : observers)
        if (o.fn) o.fn();
}

void TLayerCollection::PaintLayers(TBitmap32& dst, const TViewMapping& m) {
    for (int i = 0; i < Count(); ++i) {
        TCustomLayer& l = Items(i);
        if (l.Visible()) l.PaintLayer(dst, m);
    }
}

void TLayerCollection::MoveLayer(int from, int to) {
    auto first = fItems.begin();
    // Indices must be valid. Moving 0 to 2 turns A B C into B C A, and moving 2 to 0 turns it into
    // C A B.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    Changed();
}

} // namespace kv
