/*
 * Runs the vector-frame dialog. It lists the WMF and EMF drawings of one category folder under
 * "Vector", renders the chosen drawing as a layer over the photo, and lays it on the document. On
 * activation, FormActivateOwn clears the named drawing, resets the OK flag and enables the Horiz
 * or Vert category to suit the base picture's orientation. Choosing a category or setting the
 * Category batch value calls CheckBut, which points the browser at that folder. VectorFrame
 * renders first and changes the document only afterwards. OkClick keeps its result in fOkDone,
 * which OkCloses reports.
 */
#include "styles/vector.h"

#include "core/error.h"
#include "core/round.h"
#include "document/platform.h"
#include "styles/lite.h"
#include "styles/style_commands.h"
#include "styles/style_registry.h"

#include <algorithm>

namespace kv {

namespace {
// Both arrays are indexed by the enum's value without a range check, so their order must follow
// Simple, Horiz, Vert, Oval, Huge, Other.
constexpr std::string_view kCaptions[kVectorCategories] = {"Простые",  "Горизонтальные", "Вертикальные",
                                                           "Овальные", "Массивные",      "Прочие"};
constexpr std::string_view kFolders[kVectorCategories] = {"Simple", "Horiz", "Vert", "Oval", "Huge", "Other"};
} // namespace

std::string_view VectorCategoryCaption(TVectorCategory c) {
    return kCaptions[std::size_t(c)];
}
std::string_view VectorCategoryFolder(TVectorCategory c) {
    return kFolders[std::size_t(c)];
}

std::span<const TParam<TVectoraSettings>> TVectoraSettings::Params() {
    using K = TParamKind;
    static const TParam<TVectoraSettings> t[] = {
        Param<&TVectoraSettings::Category>({"Category", "Типы рамок", K::Choice, 0, 5,
                                            "Simple|Horiz|Vert|Oval|Huge|Other",
                                            "Простые|Горизонтальные|Вертикальные|Овальные|Массивные|Прочие"}),
        Param<&TVectoraSettings::Drawing>({"Drawing", "Рамка", K::Text}),
        Param<&TVectoraSettings::Dal>({"Dal", "Отдалить (в %)", K::Integer, 0, 100}),
    };
    return t;
}

void CheckVectoraParam(std::string_view name, std::string_view value) {
    CheckParamOf<TVectoraSettings>(name, value);
    // On top of the table's own check, an empty Drawing is refused in the batch tool.
    if (name == "Drawing" && value.empty()) ThrowBadValue(name, value, "a file name");
}

TBitmap32 VectorLayerPicture(TMetafileService& metafiles, const std::string& file, int bw, int bh) {
    const TExtent size = metafiles.MetafileSize(file);
    if (size.Width <= 0 || size.Height <= 0) throw Error(file + ": the drawing has no size");
    // The drawing is turned when its orientation differs from the picture's; a square one always.
    const bool turn = FrameNeedsTurn(size.Width, size.Height, bw, bh);
    TBitmap32 u;
    if (turn) {
        TBitmap32 v;
        // Example: a portrait drawing on a 1000x700 base renders at 700x1000, and the clockwise
        // turn brings it to 1000x700.
        metafiles.RenderMetafile(file, bh, bw, v);
        u = TurnClockwise(v);
    } else {
        metafiles.RenderMetafile(file, bw, bh, u);
    }
    // Forcing full alpha first makes the equality tests below compare colours only.
    u.ResetAlpha(255);
    const int w = u.Width(), h = u.Height();
    if (w <= 0 || h <= 0) throw Error(file + ": the drawing has no size");
    // The min keeps the index inside the picture when rounding goes up. For example, w = 1 gives
    // index 0, and w = 1000 gives 500.
    const TColor32 c = u.Pixel(std::min(w - 1, RoundRatioI(w, 2)), std::min(h - 1, RoundRatioI(h, 2)));
    TColor32* px = u.Bits();
    const std::size_t n = u.PixelCount();
    // Every pixel equal to the centre colour becomes transparent, wherever it lies, not only
    // inside the opening.
    for (std::size_t i = 0; i < n; ++i)
        if (px[i] == c) px[i] = 0x00FFFFFFu;
    // An unpainted surround renders black: it turns white (and so does any black of the drawing).
    if (w > 1 && h > 1 && u.Pixel(1, 1) == 0xFF000000u)
        for (std::size_t i = 0; i < n; ++i)
            if (px[i] == 0xFF000000u) px[i] = 0xFFFFFFFFu;
    // The pixels were written through Bits, not SetPixel, so Changed follows.
    u.Changed();
    return u;
}

TVectora::TVectora(TStyleCommands& owner) : TStyleDialog(owner) {
    FView.SetSize(50);
    FView.Deferred = true; // the window decodes the thumbnails as it shows them
    FView.FileMasks = {"*.wmf", "*.emf"};
    CheckBut();
}

void TVectora::FormActivateOwn() {
    Drawing.clear();
    fOkDone = true;
    const TBitmap32& b = Form.Doc.Base();
    const bool portrait = b.Width() < b.Height();
    // A square base counts as landscape, so Horiz is enabled and Vert is disabled.
    Enabled[int(TVectorCategory::Horiz)] = !portrait;
    Enabled[int(TVectorCategory::Vert)] = portrait;
    CheckBut();
}

void TVectora::CategoryClick(TVectorCategory c) {
    if (!Enabled[int(c)]) return;
    Category = c;
    CheckBut();
}

void TVectora::CheckBut() {
    FView.SetDirectory(Form.Platform.ProgramFolder() + "Vector/" +
                       std::string(VectorCategoryFolder(Category)));
}

void TVectora::Edit2Change(int dal) {
    // Out-of-range input is pinned rather than refused: 150 becomes 100, and -5 becomes 0.
    Dal = std::clamp(dal, 0, 100);
}

std::string TVectora::DrawingFile() {
    if (!Drawing.empty())
        return Drawing.find('/') != std::string::npos
                   ? Drawing
                   : Form.Platform.ProgramFolder() + "Vector/" + std::string(VectorCategoryFolder(Category)) +
                         "/" + Drawing;
    // This may be empty when nothing is selected; VectorFrame then shows kChooseDrawingText.
    return FView.SelectedFile();
}

bool TVectora::VectorFrame() {
    TDocument& doc = Form.Doc;
    // With no photo, this returns false and shows no message.
    if (doc.CleanPhoto.Empty()) return false;
    const std::string file = DrawingFile();
    if (file.empty()) {
        Form.Platform.MessageBox(kChooseDrawingText, TMsgButtons::Ok);
        return false;
    }
    // The drawing is rendered before the document changes: an unreadable file leaves it as it was.
    const int W = doc.CleanPhoto.Width(), H = doc.CleanPhoto.Height();
    // Example: W = 1000 and Dal = 10 give m = 100, so the layer is rendered at 1200 x (H + 200).
    const int m = Dal != 0 ? RoundRatioI(static_cast<long long>(W) * Dal, 100) : 0;
    TBitmap32 layer = VectorLayerPicture(Form.Platform, file, W + 2 * m, H + 2 * m);
    TBitmap32 base = Dal != 0 ? AddBorder(doc.CleanPhoto, Dal) : TBitmap32(doc.CleanPhoto);
    LayFrameLayer(doc, base, layer);
    Form.Repaint();
    return true;
}

void TVectora::PreviewClick() {
    VectorFrame();
}

void TVectora::OkClick() {
    // A false result keeps the window open through OkCloses and skips the steps below.
    fOkDone = VectorFrame();
    if (!fOkDone) return; // the dialog stays open and nothing has changed
    Form.Doc.ClearBaseFramed();
    ShowSizeInStatus();
}

void TVectora::SetBatchParam(std::string_view name, std::string_view value) {
    CheckVectoraParam(name, value);
    // The value has already been checked, so setting it here does not fail halfway. A new Category
    // also re-points the browser.
    SetParamText(TVectoraSettings::Params(), static_cast<TVectoraSettings&>(*this), name, value);
    if (name == "Category") CheckBut();
}

} // namespace kv
