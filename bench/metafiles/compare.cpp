// Renders every metafile of a corpus at its own size and scores it against the reference
// renderings (another renderer's output: anti-aliasing and text placement differ, so the scores
// are tolerant), writing a side-by-side sheet (reference | ours | difference x4) for each file.
// The second renderings the corpus carries (".im.png", ".inkscape.png") are scored the same way,
// as the baseline of other renderers against the same reference.
//
// Usage: metafile_compare CORPUS REF OUT [--aliased]
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "metafile/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kv::TBitmap32;
using kv::TColor32;

namespace {

// Straight RGBA composed over black, alpha 255: what the loader does with both.
TBitmap32 OverBlack(const TBitmap32& b) {
    TBitmap32 r(b.Width(), b.Height());
    for (std::size_t i = 0; i < b.PixelCount(); ++i) {
        const TColor32 c = b.Bits()[i];
        const unsigned a = c >> 24;
        // Each channel is scaled by alpha with rounding, as (v * a + 127) / 255. For example,
        // channel 200 at alpha 128 gives 25727 / 255 = 100. Alpha 0 gives black, and alpha 255
        // leaves the channel unchanged.
        auto ch = [&](int s) { return ((((c >> s) & 255) * a + 127) / 255) << s; };
        // Alpha is forced to 255, so later comparisons depend only on the three colour channels.
        r.Bits()[i] = 0xFF000000u | ch(16) | ch(8) | ch(0);
    }
    return r;
}

// All three figures start at 0, and that is what Compare returns when either picture has no area.
struct Score {
    double Mae = 0;    // mean absolute channel difference, 0..255
    double Within = 0; // per cent of pixels within 48 on every channel
    double Blocks = 0; // per cent of 8 x 8 blocks whose mean colours agree within 24
};

Score Compare(const TBitmap32& a, const TBitmap32& b) {
    Score s;
    // Only the overlap of the two pictures is scored, aligned at the top-left corner. Pixels
    // beyond the smaller picture count in no figure.
    const int w = std::min(a.Width(), b.Width()), h = std::min(a.Height(), b.Height());
    if (w <= 0 || h <= 0) return s;
    double sum = 0;
    long within = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor32 p = a.Pixel(x, y), q = b.Pixel(x, y);
            int worst = 0;
            // Only the channels at shifts 0, 8 and 16 are compared; alpha is ignored. A pixel
            // counts as within when its worst channel differs by at most 48: differences 10, 48
            // and 3 pass, but 49 on any one channel fails.
            for (int sh : {0, 8, 16}) {
                const int d = std::abs(int((p >> sh) & 255) - int((q >> sh) & 255));
                sum += d;
                worst = std::max(worst, d);
            }
            within += worst <= 48;
        }
    // The sum covers three channels per pixel, so a 1 x 1 picture off by 30 on every channel gives
    // a Mae of 30.
    s.Mae = sum / (3.0 * w * h);
    s.Within = 100.0 * within / (double(w) * h);
    long blocks = 0, agree = 0;
    // Blocks on the right and bottom edges may be smaller than 8 x 8. n counts the pixels actually
    // summed, so their means are still true means.
    for (int by = 0; by < h; by += 8)
        for (int bx = 0; bx < w; bx += 8) {
            double ma[3] = {0, 0, 0}, mb[3] = {0, 0, 0};
            int n = 0;
            for (int y = by; y < std::min(h, by + 8); ++y)
                for (int x = bx; x < std::min(w, bx + 8); ++x, ++n)
                    for (int k = 0; k < 3; ++k) {
                        // k steps through shifts 0, 8 and 16, the same channels as the per-pixel
                        // pass.
                        ma[k] += (a.Pixel(x, y) >> (8 * k)) & 255;
                        mb[k] += (b.Pixel(x, y) >> (8 * k)) & 255;
                    }
            bool ok = true;
            for (int k = 0; k < 3; ++k)
                ok = ok && std::abs(ma[k] - mb[k]) / n <= 24;
            ++blocks;
            agree += ok;
        }
    s.Blocks = 100.0 * agree / double(blocks);
    return s;
}

// The sheet has three panels, each as wide as the wider picture, separated by 4-pixel gaps:
// reference at x 0, ours at w + 4 and the difference at 2w + 8. For example, w = 100 gives a sheet
// 308 pixels wide.
TBitmap32 Sheet(const TBitmap32& ref, const TBitmap32& ours) {
    const int w = std::max(ref.Width(), ours.Width()), h = std::max(ref.Height(), ours.Height());
    TBitmap32 s(3 * w + 8, h);
    // Grey shows in the gaps and wherever one picture does not reach.
    s.Clear(0xFF808080u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inR = x < ref.Width() && y < ref.Height(), inO = x < ours.Width() && y < ours.Height();
            if (inR) s.SetPixel(x, y, ref.Pixel(x, y));
            if (inO) s.SetPixel(w + 4 + x, y, ours.Pixel(x, y));
            if (inR && inO) {
                TColor32 d = 0xFF000000u;
                for (int sh : {0, 8, 16}) {
                    // Each channel difference is multiplied by 4 and capped at 255. A difference
                    // of 20 shows as 80, and any difference of 64 or more shows at full strength.
                    const int v = std::min(255, 4 * std::abs(int((ref.Pixel(x, y) >> sh) & 255) -
                                                             int((ours.Pixel(x, y) >> sh) & 255)));
                    d |= TColor32(v) << sh;
                }
                s.SetPixel(2 * w + 8 + x, y, d);
            }
        }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s CORPUS REF OUT [--aliased]\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1], ref = argv[2], out = argv[3];
    // The flag is recognised only as the fourth argument; any other fourth argument is ignored.
    const bool aliased = argc > 4 && std::string(argv[4]) == "--aliased";
    fs::create_directories(out);
    std::vector<fs::path> files;
    // Only files with these extensions under the wmf and emf subfolders are taken. Sorting keeps
    // the report order independent of how the directories list them.
    for (const char* sub : {"wmf", "emf"})
        for (const auto& e : fs::recursive_directory_iterator(corpus / sub)) {
            const std::string ext = kv::codecs::ExtensionOf(e.path().string());
            if (e.is_regular_file() && (ext == ".wmf" || ext == ".emf")) files.push_back(e.path());
        }
    std::sort(files.begin(), files.end());
    std::printf("%-58s %9s %9s %6s %7s %7s   %s\n", "file", "ours", "ref", "MAE", "px<=48", "blocks",
                "other renderer: MAE px<=48 blocks");
    double sumBlocks = 0, sumOther = 0;
    int n = 0, nOther = 0;
    for (const fs::path& f : files) {
        const std::string rel = fs::relative(f, corpus).string();
        // The reference keeps the corpus's relative path with ".png" added, so wmf/a.wmf is looked
        // up as REF/wmf/a.wmf.png.
        const fs::path refPng = ref / (rel + ".png");
        kv::metafile::TMetafileInfo size;
        TBitmap32 ours;
        std::string err;
        // FileInfo gives the natural size shown in the report and also decides acceptance. Its
        // error is kept rather than rethrown, so that whether a reference exists decides how the
        // refusal is printed.
        try {
            size = kv::metafile::FileInfo(f.string());
        } catch (const kv::Error& e) {
            err = e.what();
        }
        // Without a reference nothing is drawn, scored or written. The line only reports whether
        // the file was accepted.
        if (!fs::exists(refPng)) {
            std::printf("%-58s %s\n", rel.c_str(),
                        err.empty() ? "drawn, no reference" : ("refused: " + err).c_str());
            continue;
        }
        const TBitmap32 r = OverBlack(kv::codecs::LoadPNGRaw(refPng.string()));
        if (!err.empty()) {
            std::printf("%-58s refused (%s), reference %dx%d\n", rel.c_str(), err.c_str(), r.Width(),
                        r.Height());
            continue;
        }
        try {
            // Scored at the reference's size, so a one-pixel difference in rounding the natural
            // size does not shift the whole picture.
            const kv::codecs::Bytes bytes = kv::codecs::ReadWholeFile(f.string());
            TBitmap32 dst(r.Width(), r.Height());
            dst.Clear(0);
            // The drawing starts on transparent black and alpha is then set to 255, so uncovered
            // areas read as black, just as OverBlack makes them in the reference. The last
            // argument is the negation of --aliased.
            kv::metafile::Render(bytes, f.string(), r.Width(), r.Height(), dst, {}, !aliased);
            dst.ResetAlpha(255);
            ours = dst;
        } catch (const kv::Error& e) {
            std::printf("%-58s refused while drawing (%s)\n", rel.c_str(), e.what());
            continue;
        }
        const Score s = Compare(ours, r);
        char sz1[32], sz2[32];
        std::snprintf(sz1, sizeof sz1, "%dx%d", size.Width, size.Height);
        std::snprintf(sz2, sizeof sz2, "%dx%d", r.Width(), r.Height());
        std::string other = "-";
        // Each second rendering found is scored against the same reference. When both exist, the
        // later one's figures are printed, but both feed the other-renderers mean.
        for (const char* suffix : {".im.png", ".inkscape.png"}) {
            const fs::path alt = ref / (rel + suffix);
            if (!fs::exists(alt)) continue;
            const Score o = Compare(OverBlack(kv::codecs::LoadPNGRaw(alt.string())), r);
            char buf[96];
            // suffix + 1 drops the leading dot from the label.
            std::snprintf(buf, sizeof buf, "%s %5.1f %6.1f %6.1f", suffix + 1, o.Mae, o.Within, o.Blocks);
            other = buf;
            sumOther += o.Blocks;
            ++nOther;
        }
        std::printf("%-58s %9s %9s %6.1f %7.1f %7.1f   %s\n", rel.c_str(), sz1, sz2, s.Mae, s.Within,
                    s.Blocks, other.c_str());
        sumBlocks += s.Blocks;
        ++n;
        // Slashes become underscores so every sheet lands directly in OUT. For example,
        // wmf/a/b.wmf becomes wmf_a_b.wmf.png.
        std::string flat = rel;
        std::replace(flat.begin(), flat.end(), '/', '_');
        const kv::codecs::Bytes png = kv::codecs::EncodePNG24(Sheet(r, ours));
        kv::codecs::WriteWholeFile((out / (flat + ".png")).string(), png.data(), png.size());
    }
    // The means cover scored files only; refused files and files without a reference are left out.
    // Each part prints only when its count is non-zero.
    if (n) std::printf("mean block agreement: ours %.1f%% over %d files", sumBlocks / n, n);
    if (nOther) std::printf("; other renderers %.1f%% over %d files", sumOther / nOther, nOther);
    std::printf("\n");
    return 0;
}
