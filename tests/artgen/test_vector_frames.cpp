// The vector-frame drawings that artgen writes: six or more per category, WMF and EMF mixed, each
// drawn back by the metafile renderer with its window in the flat window colour at the centre, an
// unpainted surround, and ornaments in many colours on the frame.
#include "artgen/vector.h"
#include "core/codecs/codecs.h"
#include "metafile/metafile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace kv;

TEST(ArtgenVectorFrames, EveryCategoryHoldsDrawingsThatRenderAsFrames) {
    const fs::path root = fs::path(KV_BIN_DIR) / "Vector";
    for (const std::string& folder : artgen::VectorFolders()) {
        SCOPED_TRACE(folder);
        int wmf = 0, emf = 0;
        for (const auto& e : fs::directory_iterator(root / folder)) {
            const std::string file = e.path().string();
            SCOPED_TRACE(file);
            const std::string ext = codecs::ExtensionOf(file);
            wmf += ext == ".wmf";
            emf += ext == ".emf";
            const codecs::Bytes bytes = codecs::ReadWholeFile(file);
            const metafile::TMetafileInfo info = metafile::ReadInfo(bytes, file);
            EXPECT_EQ(info.Format == metafile::TFormat::Emf, ext == ".emf");
            // A reduced rendering, as the frame dialog's preview of a small photo would ask.
            const int w = info.Width / 3, h = info.Height / 3;
            TBitmap32 b(w, h);
            b.Clear(0);
            metafile::Render(bytes, file, w, h, b);
            EXPECT_EQ(b.Pixel(w / 2, h / 2), artgen::VectorWindowColour()) << "window";
            EXPECT_EQ(b.Pixel(1, 1), 0u) << "surround";
            std::set<TColor32> colours;
            for (int x = 0; x < w; ++x)
                colours.insert(b.Pixel(x, h / 8)), colours.insert(b.Pixel(x, h - 1 - h / 8));
            EXPECT_GT(colours.size(), 12u) << "ornaments";
        }
        EXPECT_GE(wmf + emf, 6);
        EXPECT_GE(wmf, 1);
        EXPECT_GE(emf, 1);
    }
}
