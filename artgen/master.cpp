// The style catalog's previews, "MASTER/01.bmp" .. "MASTER/09.bmp" in catalog order: each made by
// running that style's own command (the batch tool's way into its dialog) on a sample photo, then
// composed and shrunk like the preset previews. The styles of a later version get a placeholder.
#include "artgen/library.h"

#include "core/error.h"
#include "document/history.h"
#include "document/mainform.h"
#include "document/quiet_platform.h"
#include "frames/frame_commands.h"
#include "frames/panel.h"
#include "frames/presets.h"
#include "metafile/metafile.h"
#include "styles/style_commands.h"
#include "styles/style_registry.h"

#include <cstdio>
#include <filesystem>

namespace kv::artgen {
namespace {

// Any message box raised while a style command runs becomes an Error exception carrying the text.
// A run therefore never waits for an answer: the exception leaves StyleSample and
// GenerateMasterPreviews and reaches main's catch. Metafile queries and rendering go straight to
// the metafile library.
class SilentPlatform final : public TQuietPlatform {
  public:
    TMsgAnswer MessageBox(const std::string& text, TMsgButtons) override { throw Error("artgen: " + text); }
    // The vector frames' drawings are real metafiles.
    TExtent MetafileSize(const std::string& fileName) override {
        const metafile::TMetafileInfo info = metafile::FileInfo(fileName);
        return TExtent{info.Width, info.Height};
    }
    void RenderMetafile(const std::string& fileName, int width, int height, TBitmap32& dst) override {
        metafile::RenderFile(fileName, width, height, dst);
    }
};

// The look of the realistic frame's preview: the installed preset "Классическая деревянная".
FrameSettings RealisticLook(const std::string& programFolder) {
    // Takes the fourth preset spec. If fewer than four are installed, default FrameSettings are
    // used.
    const auto specs = PresetSpecs(programFolder);
    return specs.size() > 3 ? specs[3].Settings : FrameSettings{};
}

// Styles of a later version: the photo faded to grey inside a dashed outline of a frame.
TBitmap32 Placeholder(const TBitmap32& photo) {
    TBitmap32 out(photo);
    const int w = out.Width(), h = out.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor32 c = out.Pixel(x, y);
            // Integer luminance with weights 3:6:1 out of 10. v = 150 + g / 4 keeps every pixel
            // between 150 and 213, a pale grey.
            const int g = (RedComponent(c) * 3 + GreenComponent(c) * 6 + BlueComponent(c)) / 10;
            const int v = 150 + g / 4;
            out.SetPixel(x, y, Color32(v, v, v));
        }
    // Sizes scale with the width and have minimums for tiny images. For w = 1200: t = 100, line =
    // 8, dash = 30. The two outlines sit t / 4 = 25 and t = 100 pixels in from the edge.
    const int t = std::max(2, w / 12), line = std::max(2, w / 150), dash = std::max(6, w / 40);
    for (int k = 0; k < 2; ++k) {
        const int inset = k == 0 ? t / 4 : t;
        for (int x = inset; x < w - inset; ++x)
            if ((x / dash) % 2 == 0) {
                out.FillRectS(x, inset, x + 1, inset + line, Color32(90, 90, 90));
                out.FillRectS(x, h - inset - line, x + 1, h - inset, Color32(90, 90, 90));
            }
        for (int y = inset; y < h - inset; ++y)
            if ((y / dash) % 2 == 0) {
                out.FillRectS(inset, y, inset + line, y + 1, Color32(90, 90, 90));
                out.FillRectS(w - inset - line, y, w - inset, y + 1, Color32(90, 90, 90));
            }
    }
    return out;
}

} // namespace

TBitmap32 StyleSample(int position, const TBitmap32& photo, const std::string& programFolder) {
    const TStyleRow* row = StyleAt(position);
    // A position without a row, or a row without a Make command, gets the placeholder instead of
    // running anything.
    if (!row || !row->Make) return Placeholder(photo);
    // Each call builds its own platform, form and commands, so nothing set up for one style
    // carries over to the next.
    SilentPlatform platform;
    platform.Folder = programFolder;
    TMainForm form(platform);
    TFrameCommands frames(form);
    TStyleCommands styles(form, frames);
    TDocument& doc = form.Doc;
    doc.SetBasePixels(photo);
    // CleanPhoto is copied from Base only after SetBasePixels has loaded the photo.
    doc.CleanPhoto.Assign(doc.Base());
    std::vector<std::pair<std::string, std::string>> params;
    // Fixed parameters per style key; a key not listed here runs with an empty list.
    if (row->Key == "borders")
        params = {{"Fill", "Ornament"}, {"Pattern", "1"}, {"Relief", "1"}, {"Color", "E8D9A8"}};
    if (row->Key == "artistic") params = {{"Tile", "01-gilt-acanthus.bmp"}, {"Dal", "12"}, {"Shadow", "1"}};
    if (row->Key == "oval") params = {{"Tile", "19-antique-gold-scroll.bmp"}, {"Dal", "12"}};
    if (row->Key == "lite") params = {{"Picture", "06-deco.png"}, {"Dal", "0"}};
    if (row->Key == "children") params = {{"Picture", "01-balloons.png"}, {"Dal", "0"}};
    if (row->Key == "mask")
        params = {{"Mask", "05-brush.png"}, {"Fill", "Gradient"}, {"k1", "F4E7C8"}, {"k2", "B07A3C"}};
    if (row->Key == "vector") params = {{"Category", "Simple"}, {"Dal", "0"}};
    if (row->Key == "realistic") {
        // The realistic style reads its look from the frame panel, so the panel settings must be
        // in place before RunBatchStyle.
        frames.Panel().S = RealisticLook(programFolder);
        params = {{"Cont", "12"}};
    }
    styles.RunBatchStyle(row->Key, params);
    doc.Compose();
    return doc.Composite;
}

int GenerateMasterPreviews(const std::string& outDir, const std::string& photoFile) {
    namespace fs = std::filesystem;
    std::string dir = outDir;
    // File names are joined to dir by plain string concatenation, hence the trailing slash. An
    // empty dir stays empty, so the paths become relative to the working directory.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const TBitmap32 photo = codecs::LoadPicture(photoFile);
    fs::create_directories(fs::path(dir) / "MASTER");
    int n = 0;
    for (const TStyleRow& r : StyleRows()) {
        char name[32];
        // Positions are zero-based, so position 0 is written as "MASTER/01.bmp". dir also serves
        // as the program folder that StyleSample reads styles and presets from.
        std::snprintf(name, sizeof name, "MASTER/%02d.bmp", r.Position + 1);
        const codecs::Bytes bmp = codecs::EncodeBMP24(PresetPreview(StyleSample(r.Position, photo, dir)));
        codecs::WriteWholeFile(dir + name, bmp.data(), bmp.size());
        ++n;
    }
    return n;
}

} // namespace kv::artgen
