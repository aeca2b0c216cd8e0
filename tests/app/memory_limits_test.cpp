// Memory limits: a command whose pixels cannot be allocated reports "Can't allocate the DIB handle"
// and leaves the document as it was; a frame or style whose result would pass the bitmap size
// limit is refused before anything changes, in the editor and in korvalis-batch.
#include "adjust/adjust_commands.h"
#include "core/codecs/codecs.h"
#include "core/pixel_memory.h"
#include "document/mainform.h"
#include "document/menu_frames.h"
#include "effects/effect_commands.h"
#include "frames/caption.h"
#include "frames/compositor.h"
#include "frames/frame_commands.h"
#include "metafile/metafile.h"
#include "styles/style_commands.h"
#include "tests/app/batch_fixture.h"
#include "tests/support/fake_platform.h"
#include "tests/support/pixel_compare.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

// The address and thread sanitizers reserve terabytes of shadow memory: address-space limits do
// not work under them, and a 512 MB picture is too heavy.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_UNDER_SANITIZER 1
#endif
#endif

namespace kv {
namespace {

namespace fs = std::filesystem;
using kv::test::SamePixels;

const std::string kAllocText = "Can't allocate the DIB handle";

// The editor with its installed artwork, the frame and style commands, and a picture open.
struct TEditor {
    FakePlatform platform;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TFrameCommands> frames;
    std::unique_ptr<TStyleCommands> styles;
    std::unique_ptr<TEffectCommands> effects;
    std::unique_ptr<TAdjustCommands> adjust;

    explicit TEditor(const TBitmap32& picture) {
        platform.ProgramDir = std::string(KV_BIN_DIR) + "/";
        platform.MetafileRenderer = [](const std::string& file, TBitmap32& b) {
            metafile::RenderFile(file, b.Width(), b.Height(), b);
        };
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(std::string(KV_BIN_DIR) + "/Vector", ec))
            if (e.is_regular_file()) {
                const metafile::TMetafileInfo info = metafile::FileInfo(e.path().string());
                platform.Metafiles[e.path().string()] = TExtent{info.Width, info.Height};
            }
        form = std::make_unique<TMainForm>(platform);
        frames = std::make_unique<TFrameCommands>(*form);
        styles = std::make_unique<TStyleCommands>(*form, *frames);
        effects = std::make_unique<TEffectCommands>(*form);
        adjust = std::make_unique<TAdjustCommands>(*form);
        form->Doc.SetBasePixels(picture);
        form->Doc.CleanPhoto.Assign(picture);
        form->Doc.Modified = kMarkModified;
    }
    void Menu(const std::string& menu, const std::string& caption) {
        TMenuItem* item = form->FindItem(menu, caption);
        ASSERT_NE(item, nullptr) << caption;
        item->Handler(*form);
    }
};

bool Artwork() {
    return fs::exists(fs::path(KV_BIN_DIR) / "Presets.lst") && fs::exists(fs::path(KV_BIN_DIR) / "Super");
}

TBitmap32 Photo(int w, int h) {
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, Color32(x * 7, y * 5, (x + y) * 3, 255));
    return b;
}

// What a refused command must leave as it was.
struct TDocState {
    TBitmap32 base, clean, undoPicture;
    std::vector<TBitmap32> layers;
    int selected = -1;
    std::string undo, redo, marker;
    int modified = 0;

    explicit TDocState(const TDocument& d) {
        base.Assign(d.Base());
        clean.Assign(d.CleanPhoto);
        undoPicture.Assign(d.History.UndoPicture);
        for (int i = 0; i < d.ImgView.Layers().Count(); ++i) {
            auto* b = dynamic_cast<const TBitmapLayer*>(&d.ImgView.Layers()[i]);
            layers.emplace_back();
            if (b) layers.back().Assign(b->Bitmap);
            if (&d.ImgView.Layers()[i] == d.Selection()) selected = i;
        }
        undo = d.History.UndoKind, redo = d.History.RedoKind, marker = d.FramedBaseMarker;
        modified = d.Modified;
    }
    // "" when the document is as recorded, else what differs.
    std::string Differences(const TDocument& d) const {
        const TDocState now(d);
        std::string out;
        if (!SamePixels(now.base, base)) out += " base picture;";
        if (!SamePixels(now.clean, clean)) out += " clean photo;";
        if (!SamePixels(now.undoPicture, undoPicture) || now.undo != undo || now.redo != redo)
            out += " history;";
        if (now.layers.size() != layers.size()) {
            out += " layer count;";
        } else {
            for (std::size_t i = 0; i < layers.size(); ++i)
                if (!SamePixels(now.layers[i], layers[i])) out += " layer " + std::to_string(i) + ";";
        }
        if (now.selected != selected) out += " selection;";
        if (now.marker != marker) out += " framed-base marker;";
        if (now.modified != modified) out += " modified mark;";
        return out;
    }
};

// The commands that make new pixels: menu items without a window, and styles confirmed with OK.
struct TCommand {
    const char* name;
    std::function<void(TEditor&)> run;
};

std::function<void(TEditor&)> MenuItem(const char* menu, const char* caption) {
    return [=](TEditor& e) { e.Menu(menu, caption); };
}
std::function<void(TEditor&)> Style(const char* key,
                                    std::vector<std::pair<std::string, std::string>> params = {}) {
    return [=](TEditor& e) { e.styles->RunBatchStyle(key, params); };
}

const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {"rotate", MenuItem("Изображение", "На 90° вправо")},
        {"mirror", MenuItem("Изображение", "Зеркально")},
        {"invert", MenuItem("Эффекты", "Обратить цвета")},
        {"sepia", MenuItem("Эффекты", "Эффект сепия")},
        {"quick blur", MenuItem("Эффекты", "Быстрое размытие")},
        {"quick sharpen", MenuItem("Эффекты", "Быстрая резкость")},
        {"mosaic, confirmed in its window",
         [](TEditor& e) {
             e.platform.ModalScripts.push_back([](TDialogModel&) { return TModalResult::Ok; });
             e.Menu("Эффекты", "Мозаика");
         }},
        {"undo", MenuItem("Правка", "Отменить")},
        {"frame preview", MenuItem("Рамки", "Просмотр")},
        {"preset frame", [](TEditor& e) { e.Menu("Рамки", std::string(kMenuFrames[0].Caption)); }},
        {"simple borders", Style("borders")},
        {"button", Style("button")},
        {"light frame", Style("lite")},
        {"mask frame", Style("mask", {{"Mask", "03-torn.png"}})},
        {"vector frame", Style("vector", {{"Category", "Oval"}})},
        {"artistic frame", Style("artistic")},
        {"oval frame", Style("oval")},
        {"children's frame", Style("children", {{"Picture", "04-train.png"}})},
        {"realistic frame", Style("realistic")},
    };
    return commands;
}

// Each command runs once within budget to learn the bytes it takes, then with budgets that refuse
// its first block, a block in the middle and its last block.
TEST(MemoryLimits, RefusedAllocationLeavesTheDocument) {
    if (!Artwork()) GTEST_SKIP() << "artwork not generated";
    const TBitmap32 photo = Photo(120, 90);
    for (const TCommand& c : Commands()) {
        SCOPED_TRACE(c.name);
        std::size_t total = 0;
        {
            TEditor e(photo);
            e.Menu("Эффекты", "Сделать чёрно-белым"); // a step to undo, so the history has a picture
            TPixelBudget budget(std::size_t(1) << 40);
            c.run(e);
            total = budget.Used();
        }
        if (std::string_view(c.name) == "undo") {
            // Undo exchanges pictures that share their pixels: it needs no new block, so it cannot
            // run out of pixel memory.
            EXPECT_EQ(total, 0u);
            continue;
        }
        ASSERT_GT(total, 0u);
        for (std::size_t allowed : {std::size_t(0), total / 2, total - 1}) {
            SCOPED_TRACE("budget " + std::to_string(allowed) + " of " + std::to_string(total));
            TEditor e(photo);
            e.Menu("Эффекты", "Сделать чёрно-белым");
            const TDocState before(e.form->Doc);
            std::string shown;
            {
                TPixelBudget budget(allowed);
                try {
                    c.run(e);
                } catch (const std::exception& ex) {
                    shown = ex.what();
                }
                ASSERT_TRUE(budget.Refused());
            }
            EXPECT_NE(shown.find(kAllocText), std::string::npos) << "the user was told: \"" << shown << "\"";
            EXPECT_EQ(before.Differences(e.form->Doc), "");
        }
    }
}

// A picture at the side limit: every frame or style that would make it wider is refused with its
// message and changes nothing, the caption layer and the history included. Styles that keep the
// picture's size (the button, and the mask, vector and oval frames that lay a layer over it)
// still work.
TEST(MemoryLimits, FramesBeyondTheSizeLimitAreRefused) {
    if (!Artwork()) GTEST_SKIP() << "artwork not generated";
    const std::set<std::string> keepSize = {"button", "mask frame", "vector frame", "oval frame"};
    for (const TCommand& c : Commands()) {
        const std::string name = c.name;
        if (name.find("frame") == std::string::npos && name != "simple borders" && name != "button") continue;
        SCOPED_TRACE(name);
        TEditor e(Photo(kMaxBitmapSide, 40));
        e.Menu("Эффекты", "Обратить цвета");
        e.frames->Texter().Rtf.SetText("Шпицберген");
        e.frames->NadpisClick(true);
        ASSERT_EQ(e.form->Doc.Layers().Count(), 1);
        const TDocState before(e.form->Doc);
        std::string shown;
        try {
            c.run(e);
        } catch (const std::exception& ex) {
            shown = ex.what();
        }
        if (keepSize.count(name)) {
            EXPECT_EQ(shown, "");
            EXPECT_EQ(e.form->Doc.Base().Width(), kMaxBitmapSide);
            continue;
        }
        EXPECT_TRUE(shown == kFrameTooLargeText || shown == kAllocText)
            << "the user was told: \"" << shown << "\"";

        EXPECT_EQ(before.Differences(e.form->Doc), "");
    }
}

#ifndef KV_UNDER_SANITIZER
// A cheap fingerprint of a picture, for pictures too large to keep a copy of.
std::uint64_t Fingerprint(const TBitmap32& b) {
    std::uint64_t h = 1469598103934665603ull ^ std::uint64_t(b.Width()) << 32 ^ std::uint64_t(b.Height());
    const TColor32* p = b.Bits();
    for (std::size_t i = 0, n = std::size_t(b.Width()) * std::size_t(b.Height()); i < n; i += 61)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
#endif

// The largest picture the editor holds (32767 x 4096, 512 MB) opens, and every frame around it is
// refused with its message, the picture, layers and history untouched.
TEST(MemoryLimits, PictureAtTheLimitOpensAndRefusesFrames) {
#ifdef KV_UNDER_SANITIZER
    GTEST_SKIP() << "a 512 MB picture is too heavy under the sanitizers";
#else
    if (!Artwork()) GTEST_SKIP() << "artwork not generated";
    const fs::path file = fs::temp_directory_path() / ("kv_limit_" + std::to_string(::getpid()) + ".png");
    {
        TBitmap32 big(kMaxBitmapSide, 4096);
        big.Clear(Color32(90, 120, 200, 255));
        codecs::SavePNG(big, file.string());
    }
    TEditor e(Photo(8, 8));
    e.form->Doc.Modified = kMarkClean;
    e.platform.OpenAnswers.push_back(TFileDialogResult{file.string(), 1});
    e.form->Files.OpenClick();
    fs::remove(file);
    ASSERT_EQ(e.form->Doc.Base().Width(), kMaxBitmapSide);
    ASSERT_EQ(e.form->Doc.Base().Height(), 4096);
    EXPECT_EQ(e.form->Doc.Base().Pixel(kMaxBitmapSide - 1, 4095), Color32(90, 120, 200, 255));
    const std::uint64_t base = Fingerprint(e.form->Doc.Base()), clean = Fingerprint(e.form->Doc.CleanPhoto);
    const std::string undo = e.form->Doc.History.UndoKind, redo = e.form->Doc.History.RedoKind;
    for (const char* name : {"frame preview", "preset frame", "simple borders", "realistic frame"}) {
        SCOPED_TRACE(name);
        const auto c = std::find_if(Commands().begin(), Commands().end(),
                                    [&](const TCommand& x) { return std::string(x.name) == name; });
        ASSERT_NE(c, Commands().end());
        std::string shown;
        try {
            c->run(e);
        } catch (const std::exception& ex) {
            shown = ex.what();
        }
        EXPECT_TRUE(shown == kFrameTooLargeText || shown == kAllocText)
            << "the user was told: \"" << shown << "\"";
        EXPECT_EQ(Fingerprint(e.form->Doc.Base()), base);
        EXPECT_EQ(Fingerprint(e.form->Doc.CleanPhoto), clean);
        EXPECT_EQ(e.form->Doc.Layers().Count(), 0);
        EXPECT_EQ(e.form->Doc.History.UndoKind, undo);
        EXPECT_EQ(e.form->Doc.History.RedoKind, redo);
    }
#endif
}

// Under an address-space limit (ulimit -v) korvalis-batch cannot get the pixels of a large
// resize: it says so, fails, and leaves the previous output.
class BatchMemoryLimit : public batchtest::BatchTest {};

TEST_F(BatchMemoryLimit, ResizeBeyondTheAddressSpaceIsRefused) {
#ifdef KV_UNDER_SANITIZER
    GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#else
    codecs::SaveBMP24(Photo(64, 48), Path("in.bmp"));
    batchtest::WriteText(Path("out.bmp"), "previous output");
    // 10000 x 10000 pixels are 400 MB; the tool gets 300 MB of address space in all.
    const batchtest::RunResult r =
        Run({"--overwrite", "--jobs", "1", "--resize", "10000x10000", "-o", Path("out.bmp"), Path("in.bmp")},
            "ulimit -v 300000;");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(kAllocText), std::string::npos) << r.err;
    EXPECT_EQ(batchtest::ReadText(Path("out.bmp")), "previous output");
    const batchtest::RunResult sound = Run(
        {"--overwrite", "--resize", "640x480", "-o", Path("out.bmp"), Path("in.bmp")}, "ulimit -v 300000;");
    EXPECT_EQ(sound.status, 0) << sound.err;
#endif
}

// korvalis-batch refuses a frame or style around a picture at the side limit with the editor's
// message, writes nothing and fails; a style that keeps the size still runs.
TEST_F(BatchMemoryLimit, FramesBeyondTheSizeLimitAreRefused) {
    if (!Artwork()) GTEST_SKIP() << "artwork not generated";
    codecs::SaveBMP24(Photo(kMaxBitmapSide, 40), Path("wide.bmp"));
    const struct {
        std::vector<std::string> steps;
        bool refused;
    } cases[] = {
        {{"--frame", "Thicka=20"}, true}, {{"--style", "borders"}, true}, {{"--style", "artistic"}, true},
        {{"--style", "realistic"}, true}, {{"--style", "button"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps[1]);
        fs::remove(Path("out.png"));
        std::vector<std::string> args = c.steps;
        args.insert(args.end(), {"-o", Path("out.png"), Path("wide.bmp")});
        const batchtest::RunResult r = Run(args);
        if (!c.refused) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(r.err.find(kFrameTooLargeText) != std::string::npos ||
                    r.err.find(kAllocText) != std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(Path("out.png")));
    }
}

} // namespace
} // namespace kv
