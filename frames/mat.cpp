/*
 * Builds the mat that sits between an outer frame and the photo. MatIt fills a canvas one margin
 * larger than the clean photo. It either continues the frame's filling, toned by TonedColor, or
 * uses the mat's own colour, gradient or texture. It can shape the photo with a mask read through
 * the one-entry LoadMask cache, then pastes the photo into the canvas centre and hands the canvas
 * to the document as the new base picture. It may also draw press-in rings round the opening,
 * while MatMargin and PhotoFormMaskFile supply the margin and the mask names.
 */
#include "frames/mat.h"

#include "core/codecs/codecs.h"
#include "core/round.h"
#include "document/document.h"
#include "document/platform.h"
#include "frames/compositor.h"
#include "frames/frame_util.h"
#include "frames/textures.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>

namespace kv {

TWinColor TonedColor(TWinColor c, int tone) {
    // Zero tone returns the colour with its top byte cleared and skips the HSL round trip.
    if (tone == 0) return c & 0xFFFFFFu;
    float h = 0, s = 0, l = 0;
    RGBtoHSL(Color32FromWinColor(c), h, s, l);
    if (tone > 0) {
        l = l + float(tone) / 100.0f;
    } else {
        // Negative tone turns the hue half a circle, wrapped back into 0..1. Subtracting the
        // negative tone raises lightness, so tone −20 adds 0.1.
        h = h + 0.5f;
        if (h >= 1.0f) h -= 1.0f;
        l = l - float(tone) / 200.0f;
    }
    l = std::clamp(l, 0.0f, 1.0f);
    return WinColor(HSLtoRGB(h, s, l));
}

namespace {

// The masks are large (anti-aliased at 4096 pixels wide) and decoding one takes a noticeable part
// of a frame build: the last one read is kept while its file stays the same.
std::shared_ptr<const TBitmap32> LoadMask(const std::string& file) {
    // The cache key is the path, modification time and size, so a file replaced on disk is decoded
    // again.
    struct TCached {
        std::string File;
        std::filesystem::file_time_type Time;
        std::uintmax_t Size = 0;
        std::shared_ptr<const TBitmap32> Mask;
    };
    static std::mutex lock;
    static TCached cached;
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(file, ec);
    // When the time cannot be read, the size is not queried and ec stays set. The mask is then
    // decoded without reading or filling the cache.
    const auto size = ec ? 0 : std::filesystem::file_size(file, ec);
    {
        // The lock is held only for the lookup and the store. Decoding runs unlocked, so two
        // threads may decode the same file, and the later store wins.
        std::lock_guard<std::mutex> g(lock);
        if (!ec && cached.Mask && cached.File == file && cached.Time == time && cached.Size == size)
            return cached.Mask;
    }
    // A loader failure propagates from here, before MatIt changes the base picture. The mask is
    // shared as const, so no caller can alter the cached copy.
    auto mask = std::make_shared<TBitmap32>(codecs::LoadPicture(file));
    mask->SetDrawMode(dmOpaque);
    mask->SetStretchFilter(sfNearest);
    std::lock_guard<std::mutex> g(lock);
    if (!ec) cached = {file, time, size, mask};
    return mask;
}

} // namespace

std::string PhotoFormMaskFile(int photoForm) {
    switch (photoForm) {
    case 1:
        return "M11.jpg";
    case 2:
        return "RoundRect.png";
    case 3:
        return "Oval.png";
    case 4:
        return "Complex.png";
    case 5:
        return "Gradient.png";
    default:
        return "";
    }
}

int MatMargin(int cleanWidth, int pole) {
    return RoundRatioI(cleanWidth, pole, 100);
}

void MatIt(TDocument& doc, const FrameSettings& s, const std::string& programFolder,
           TMessageService& platform) {
    const int Wu = doc.CleanPhoto.Width(), Hu = doc.CleanPhoto.Height();
    if (Wu <= 0 || Hu <= 0 || doc.Base().Empty()) return;
    const TTextureContext ctx{true, TonedColor(s.MoColor, s.MatteTone)};
    // Example: clean width 2000 and Pole 10 give P = 200 and p = 100. M is then 2200 wide, and the
    // photo sits 100 pixels in from each edge.
    const int P = MatMargin(Wu, s.Pole);
    const int p = RoundRatioI(P, 2);
    TBitmap32 M(Wu + P, Hu + P);

    // Prolong continues the frame's own filling, with every colour toned by MatteTone. The other
    // choices use the mat's own colours untoned.
    if (s.Mat == TMatFill::Prolong) {
        switch (s.Fill) {
        case TFrameFill::Cola:
            M.Clear(Color32FromWinColor(TonedColor(s.SColor, s.MatteTone)));
            break;
        case TFrameFill::Gradient:
            GradientDown(TonedColor(s.k1, s.MatteTone), TonedColor(s.k2, s.MatteTone), M);
            break;
        case TFrameFill::Textura:
            TextureIt(M, s, ctx, doc.Base().Width(), platform);
            break;
        }
    } else {
        switch (s.Mat) {
        case TMatFill::MatColor:
            M.Clear(Color32FromWinColor(s.MatSC));
            break;
        case TMatFill::MatGradient:
            GradientDown(s.MatK1, s.MatK2, M);
            break;
        // Covers MatTexture, since Prolong is handled above.
        default:
            TextureIt(M, s, ctx, doc.Base().Width(), platform);
            break;
        }
    }

    TBitmap32& base = doc.Base();
    const std::string maskFile = PhotoFormMaskFile(s.PhotoForm);
    if (!maskFile.empty()) {
        // Loaded before anything of the base picture changes, so a bad mask leaves it as it was.
        const std::shared_ptr<const TBitmap32> mask = LoadMask(programFolder + maskFile);
        // The mask is stretched to the base size and its intensity becomes the base's alpha. Blend
        // mode makes the paste below mix the shaped photo into the mat.
        TBitmap32 stretched(base.Width(), base.Height());
        StretchTransfer(stretched, stretched.BoundsRect(), *mask, mask->BoundsRect());
        base.SetDrawMode(dmBlend);
        IntensityToAlpha(&base, &stretched);
    }
    // Master alpha is forced to 255 so that only the per-pixel alpha affects the paste. Mode and
    // master alpha are restored afterwards.
    const TDrawMode mode = base.DrawMode();
    const int master = base.MasterAlpha();
    base.SetMasterAlpha(255);
    BlockTransfer(M, p, p, base);
    base.SetMasterAlpha(master);
    base.SetDrawMode(mode);
    frames_detail::TakeBasePixels(doc, M);
    // Later steps draw the base opaque.
    base.SetDrawMode(dmOpaque);

    if (s.Press1) {
        const int W1 = base.Width();
        // n = round(W'/100 * 1.1); the contrast step k = 2400/W' * FDE/25 = 96 FDE / W' exactly.
        const int n = RoundRatioI(W1, 11, 1000);
        const long long k = 96LL * s.FDE;
        std::vector<TRaiseRing> rings;
        // The rings step one pixel inward, from n pixels outside the opening (p,p)–(Wu+p,Hu+p) to
        // one pixel outside it, with amounts growing more negative inward. Example: W' = 2200 and
        // FDE = 50 give n = 24 and k = 4800, so the innermost ring, e = 23, gets
        // −round(23·4800/2200) = −50.
        for (int e = 0; e < n; ++e)
            rings.push_back({p - n + e, p - n + e, Wu + p + n - e, Hu + p + n - e, -RoundRatioI(e, k, W1)});
        RaiseRings(base, rings);
    }
}

} // namespace kv
