/*
 * Helpers shared by the adjust commands: choosing which picture an effect works on, copying kept
 * pixels back into a bitmap, making the base picture a copy of another while keeping its outer
 * colour, and showing the base picture's size in the status bar.
 */
#include "adjust/picture_ops.h"

#include "document/document.h"
#include "document/mainform.h"

#include <cstring>
#include <string>

namespace kv {

TBitmap32& EffectTargetPicture(TDocument& doc) {
    if (TBitmapLayer* l = doc.SelectedBitmapLayer()) return l->Bitmap;
    return doc.Base();
}

void RestorePixels(TBitmap32& target, const TBitmap32& kept) {
    // Restoring a bitmap from itself does nothing.
    if (&target == &kept) return;
    if (target.Width() == kept.Width() && target.Height() == kept.Height()) {
        if (!kept.Empty()) std::memcpy(target.Bits(), kept.Bits(), kept.PixelCount() * sizeof(TColor32));
        target.Changed();
        return;
    }
    // When the sizes differ, a temporary copy is swapped in, so kept itself is left untouched.
    TBitmap32 copy(kept);
    target.SwapPixels(copy);
}

void BecomeCopyOf(TBitmap32& base, const TBitmap32& src) {
    if (&base == &src) return;
    // The outer colour is read before Assign and set again after it, so base keeps its own outer
    // colour whatever src carries.
    const TColor32 outer = base.OuterColor();
    base.BeginUpdate();
    base.Assign(src);
    base.SetOuterColor(outer);
    base.EndUpdate();
}

void ShowPictureSize(TMainForm& form) {
    const TBitmap32& b = form.Doc.Base();
    form.Shell.StatusPanel1 = std::to_string(b.Width()) + "x" + std::to_string(b.Height());
    form.ShellChanged();
}

} // namespace kv
