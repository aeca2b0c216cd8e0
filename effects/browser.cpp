#include "effects/browser.h"

#include "core/codecs/codecs.h"
#include "core/error.h"
#include "core/round.h"
#include "document/history.h"
#include "document/mainform.h"
#include "effects/effects.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr int kSampleWidth = 100;
constexpr int kSampleMaxHeight = 1000;

// One catalog item: its sample file and its effect, on a 24-bit copy (the sample and the applied
// result differ only where `sample` says) or on the 32-bit picture directly. The samples and the
// applied effect both run these rows.
struct TCatalogItem {
    const char* File;
    void (*On24)(Bitmap24& work, bool sample);
    void (*On32)(TBitmap32& picture);
};

// In the order the samples are written: the noise and spray samples draw from the random source,
// so this order is part of the result.
const TCatalogItem kItems[] = {
    {"Contrast.bmp", nullptr, [](TBitmap32& p) { Contrast(p, 90); }},
    {"Blur.bmp", [](Bitmap24& w, bool) { DiagonalBlur(w, 1); }, nullptr},
    {"Spray.bmp", [](Bitmap24& w, bool) { ScatterPixels(w, 7); }, nullptr},
    {"Mosaic.bmp", [](Bitmap24& w, bool) { BlockMosaic(w, 5); }, nullptr},
    {"Color Noise.bmp", [](Bitmap24& w, bool) { ChannelNoise(w, 70); }, nullptr},
    {"Mono Noise.bmp", [](Bitmap24& w, bool) { GreyNoise(w, 70); }, nullptr},
    {"GrayScale.bmp", [](Bitmap24& w, bool) { ToGreyscale(w); }, nullptr},
    {"Invert.bmp", nullptr, [](TBitmap32& p) { InvertRGB(&p, &p); }},
    {"Wave.bmp", [](Bitmap24& w, bool sample) { WaveShift(w, sample ? 7 : 27, 20, 1); }, nullptr},
};

const TCatalogItem* FindItem(const std::string& name) {
    for (const TCatalogItem& item : kItems)
        if (name == item.File) return &item;
    return nullptr;
}

// Runs the item on picture: through a 24-bit copy (the result with alpha 255) or directly.
void RunItem(const TCatalogItem& item, TBitmap32& picture, bool sample) {
    if (item.On32) {
        item.On32(picture);
        return;
    }
    Bitmap24 work;
    CopyToBitmap24(picture, work);
    item.On24(work, sample);
    CopyFromBitmap24(work, picture);
}

} // namespace

const std::vector<std::string>& BrowserSampleNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const TCatalogItem& item : kItems)
            n.emplace_back(item.File);
        std::sort(n.begin(), n.end());
        return n;
    }();
    return names;
}

TExtent BrowserSampleSize(int w, int h) {
    if (w < 1 || h < 1) return {0, 0};
    const int height = RoundRatioI(h, kSampleWidth, w);
    if (height <= kSampleMaxHeight) return {kSampleWidth, std::max(1, height)};
    // Taller than 1:10: fit into 100 x 1000 with the aspect kept.
    return {std::max(1, RoundRatioI(w, kSampleMaxHeight, h)), kSampleMaxHeight};
}

void WriteBrowserSamples(const TBitmap32& picture, const fs::path& folder) {
    const TExtent size = BrowserSampleSize(picture.Width(), picture.Height());
    if (size.Width == 0) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw Error(folder.string() + ": " + ec.message());

    TBitmap32 b(size.Width, size.Height);
    StretchTransfer(b, TRect{0, 0, size.Width, size.Height}, picture,
                    TRect{0, 0, picture.Width(), picture.Height()});
    for (const TCatalogItem& item : kItems) {
        TBitmap32 sample(b);
        RunItem(item, sample, true);
        // The 32-bit effects keep their 32-bit file; the others are 24-bit files.
        if (item.On32)
            sample.SaveToFile((folder / item.File).string());
        else
            codecs::SaveBMP24(sample, (folder / item.File).string());
    }
}

bool ApplyBrowserEffect(const std::string& name, TBitmap32& picture) {
    const TCatalogItem* item = FindItem(name);
    if (!item) return false;
    RunItem(*item, picture, false);
    return true;
}

TBrowser::TBrowser(TMainForm& form) : Form(form) {
    FView.Sorted = true;
    FView.AsButtons = true;
    FView.TitlePlacement = T_Down;
    FView.MaxWidth = 200;
    FView.MaxHeight = 200;
    FView.ThumbGap = 4;
    FView.ScrollMode = SMVertical;
    FView.SetSize(60);
    FView.OnDblClick = [this](int) { FViewDblClick(); };
}

fs::path TBrowser::SampleFolder() const {
    return Form.Folders.DataWritePath("EXAMPLES") / "BROWSER";
}

void TBrowser::FormActivate() {
    if (Form.Doc.Empty()) return;
    const fs::path folder = SampleFolder();
    WriteBrowserSamples(Form.Doc.Base(), folder);
    FView.ProcessMessages = [this] { Form.Platform.ProcessMessages(); };
    // Every call scans afresh, so the rewritten files are read again.
    FView.SetDirectory(folder.string() + "/");
}

void TBrowser::Apply() {
    if (Form.Doc.Empty() || FView.Selected() < 0) return;
    const std::string name = fs::path(FView.SelectedFile()).filename().string();
    const auto& names = BrowserSampleNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) return;
    RecordEffectStep(Form.Doc);
    ApplyBrowserEffect(name, Form.Doc.Base());
    Form.Doc.Base().Changed();
    Form.Doc.RefreshCleanPhoto();
}

void TBrowser::OKClick() {
    Apply();
}

void TBrowser::FViewDblClick() {
    Apply();
    if (OnClose) OnClose(TModalResult::Ok);
}

} // namespace kv
