/*
 * Exercises TTHumbview, the thumbnail grid: scanning a folder by extension masks, decoding each
 * file into a reduced opaque thumbnail with progress, stop and end callbacks, deferred
 * one-at-a-time loading, and the cell geometry behind mouse hits, keys and scrolling.
 * PictureFolder makes a private temporary folder and writes small pictures with the encoder chosen
 * by extension, or raw text for files that must not decode. GridFixture builds grids of such text
 * files with Deferred set before SetDirectory, so the geometry and key tests never decode
 * anything. The tests read the grid back only through Count, Entry, Selected and the geometry
 * queries.
 */
#include "core/codecs/codecs.h"
#include "document/thumbview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// A fresh folder of small generated pictures, removed afterwards.
struct PictureFolder {
    fs::path dir;
    PictureFolder() {
        // The process id plus a counter that grows with each instance keeps folders distinct
        // between test processes running at once and between two fixtures alive in one test, as in
        // the redirect test.
        static int counter = 0;
        std::string name = "kv_thumbview_";
        name += std::to_string(::getpid());
        name += '_';
        name += std::to_string(++counter);
        dir = fs::temp_directory_path() / name;
        // Clears anything left under the same name by an earlier run, so each test starts from an
        // empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~PictureFolder() {
        // The error_code overload reports failure instead of throwing, so a folder that cannot be
        // removed does not make the destructor throw.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static TBitmap32 Picture(int w, int h, TColor32 c = Color32(200, 100, 50)) {
        TBitmap32 b(w, h);
        b.Clear(c);
        return b;
    }
    std::string Add(const std::string& name, int w = 8, int h = 6) {
        const std::string path = (dir / name).string();
        // The extension decides the encoder; any extension not listed, including .bmp, is written
        // as a 24-bit BMP. Every picture is a flat colour of the given size, 8 by 6 by default.
        const std::string ext = codecs::ExtensionOf(name);
        const TBitmap32 b = Picture(w, h);
        if (ext == ".png")
            codecs::SavePNG(b, path);
        else if (ext == ".jpg")
            codecs::SaveJPEG(b, path, 90);
        else if (ext == ".gif")
            codecs::SaveGIF(b, path, codecs::GifColours::Auto);
        else if (ext == ".tif" || ext == ".tiff")
            codecs::SaveTIFF(b, path);
        else
            codecs::SaveBMP24(b, path);
        return path;
    }
    std::string AddText(const std::string& name, const std::string& content) {
        const std::string path = (dir / name).string();
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any scan; empty content gives a zero-byte file.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
};

// Titles in grid order, so whole listings can be compared at once.
std::vector<std::string> Titles(const TTHumbview& t) {
    std::vector<std::string> v;
    for (int i = 0; i < t.Count(); ++i)
        v.push_back(t.Entry(i).Title);
    return v;
}

} // namespace

TEST(Thumbview, ScanMatchesMasksCaseInsensitivelyAndSortsByPath) {
    PictureFolder f;
    f.Add("c.png");
    f.Add("B.jpg");
    f.Add("a.bmp");
    f.Add("Blur.BMP");
    f.Add("d.tif");
    f.Add("E.TIFF");
    f.AddText("notes.txt", "not a picture");
    fs::create_directories(f.dir / "folder.bmp"); // a folder, not an ordinary file
    TTHumbview t;
    t.SetDirectory(f.dir.string());
    // The expected order ignores letter case: plain byte order would put B.jpg and Blur.BMP before
    // a.bmp. The text file and the folder named folder.bmp are both left out.
    EXPECT_EQ(Titles(t),
              (std::vector<std::string>{"a.bmp", "B.jpg", "Blur.BMP", "c.png", "d.tif", "E.TIFF"}));
    EXPECT_EQ(t.Entry(0).FileName, (f.dir / "a.bmp").string());
    EXPECT_EQ(t.Selected(), 0); // the first entry is selected after a scan
    for (int i = 0; i < t.Count(); ++i) {
        EXPECT_TRUE(t.Entry(i).Loaded);
        EXPECT_FALSE(t.Entry(i).Failed) << t.Entry(i).ErrorText;
        EXPECT_EQ(t.Entry(i).Picture.Width(), 8);
        // Each readable file gets a real write time rather than the Unknown text, and a nonzero
        // size.
        EXPECT_NE(t.Entry(i).LastWrite, "Unknown");
        EXPECT_GT(t.Entry(i).FileSize, 0u);
    }
    // A trailing separator gives the same file names.
    t.SetDirectory(f.dir.string() + "/");
    // Joining must not double the separator, so the path matches the one built without it.
    EXPECT_EQ(t.Entry(0).FileName, (f.dir / "a.bmp").string());
}

TEST(Thumbview, UnsortedKeepsMaskOrder) {
    PictureFolder f;
    f.Add("a.png");
    f.Add("z.bmp");
    f.Add("m.JPG");
    f.Add("k.gif");
    TTHumbview t;
    t.Sorted = false;
    t.SetDirectory(f.dir.string());
    // Without sorting, entries are grouped by mask in the mask order bmp, jpg, gif, png, not in
    // name order.
    EXPECT_EQ(Titles(t), (std::vector<std::string>{"z.bmp", "m.JPG", "k.gif", "a.png"}));
}

TEST(Thumbview, EmptyOrMissingFolderGivesEmptyGrid) {
    PictureFolder f;
    f.Add("a.bmp");
    TTHumbview t;
    t.SetDirectory(f.dir.string());
    ASSERT_EQ(t.Count(), 1);
    // An empty name and a missing folder both clear the grid rather than keeping the old entries,
    // and the selection drops to -1.
    t.SetDirectory("");
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.Selected(), -1);
    t.SetDirectory((f.dir / "missing").string());
    EXPECT_EQ(t.Count(), 0);
    t.SetSelected(0); // ignored on an empty grid
    EXPECT_EQ(t.Selected(), -1);
    EXPECT_EQ(t.SelectedFile(), "");
    // KeyDown reports false when there is nothing to move over.
    EXPECT_FALSE(t.KeyDown(TThumbKey::Home));
}

TEST(Thumbview, UndecodableFilesGetPlaceholdersAndLoadingGoesOn) {
    PictureFolder f;
    f.Add("a.bmp");
    f.AddText("b.jpg", "this is no JPEG at all");
    f.AddText("c.png", "");
    f.Add("d.png", 30, 20);
    TTHumbview t;
    std::vector<int> progress;
    int ends = 0;
    // The progress handler runs once each entry has been decoded, failed ones included, so a bad
    // file neither stops the scan nor skips its callback.
    t.OnProgress = [&](int i, bool&) { progress.push_back(i); };
    t.OnEndScan = [&] { ++ends; };
    t.SetDirectory(f.dir.string());
    ASSERT_EQ(t.Count(), 4);
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 2, 3})); // every file decoded once, in order
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(t.Entry(0).Failed);
    EXPECT_TRUE(t.Entry(1).Failed);
    // A failed entry has no picture, so a view must draw a placeholder for it; ErrorText carries
    // the reason.
    EXPECT_TRUE(t.Entry(1).Picture.Empty());
    EXPECT_FALSE(t.Entry(1).ErrorText.empty());
    EXPECT_TRUE(t.Entry(2).Failed);
    EXPECT_FALSE(t.Entry(3).Failed);
    EXPECT_EQ(t.Entry(3).Picture.Width(), 30);
    EXPECT_FALSE(t.Loading());
}

TEST(Thumbview, ProgressHandlerStopsTheLoading) {
    PictureFolder f;
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        f.Add(n);
    TTHumbview t;
    int ends = 0;
    // Setting stop while handling entry 1 keeps entry 1 decoded but leaves every later entry
    // unloaded with an empty picture; OnEndScan still runs exactly once.
    t.OnProgress = [&](int i, bool& stop) { stop = i == 1; };
    t.OnEndScan = [&] { ++ends; };
    t.SetDirectory(f.dir.string());
    ASSERT_EQ(t.Count(), 4); // the entries stay
    EXPECT_TRUE(t.Entry(1).Loaded);
    EXPECT_FALSE(t.Entry(2).Loaded);
    EXPECT_TRUE(t.Entry(2).Picture.Empty());
    EXPECT_FALSE(t.Loading());
    EXPECT_EQ(ends, 1);
}

TEST(Thumbview, NewDirectoryDuringLoadingEndsThePreviousScan) {
    PictureFolder first, second;
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
        first.Add(n);
    for (const char* n : {"x.bmp", "y.bmp"})
        second.Add(n);
    TTHumbview t;
    std::vector<std::string> loaded;
    int pumps = 0;
    t.OnProgress = [&](int i, bool&) { loaded.push_back(t.Entry(i).Title); };
    // A handler run while messages are processed points the grid elsewhere.
    t.ProcessMessages = [&] {
        // Only the first pump redirects; redirecting on every pump would restart the scan each
        // time. The nested SetDirectory loads the second folder completely, and the outer scan
        // then stops instead of going on with b.bmp.
        if (++pumps == 1) t.SetDirectory(second.dir.string());
    };
    t.SetDirectory(first.dir.string());
    EXPECT_EQ(loaded, (std::vector<std::string>{"a.bmp", "x.bmp", "y.bmp"}));
    EXPECT_EQ(Titles(t), (std::vector<std::string>{"x.bmp", "y.bmp"}));
    EXPECT_TRUE(t.Entry(0).Loaded && t.Entry(1).Loaded);
    EXPECT_FALSE(t.Loading());
}

TEST(Thumbview, DeferredLoadingDecodesOneFileAtATime) {
    PictureFolder f;
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
        f.Add(n);
    TTHumbview t;
    t.Deferred = true;
    // With Deferred set, SetDirectory lists the titles and leaves Loading true without decoding;
    // each LoadNext decodes the next entry in order and returns true, and after the last one
    // Loading is false and LoadNext returns false.
    t.SetDirectory(f.dir.string());
    ASSERT_EQ(t.Count(), 3); // the titles are there at once
    EXPECT_TRUE(t.Loading());
    EXPECT_FALSE(t.Entry(0).Loaded);
    EXPECT_TRUE(t.LoadNext());
    EXPECT_TRUE(t.Entry(0).Loaded);
    EXPECT_FALSE(t.Entry(1).Loaded);
    EXPECT_TRUE(t.LoadNext());
    EXPECT_TRUE(t.LoadNext());
    EXPECT_FALSE(t.Loading());
    EXPECT_FALSE(t.LoadNext());
}

TEST(Thumbview, ReducedSize) {
    struct Case {
        const char* name;
        int w, h, cell, outW, outH;
    } cases[] = {
        {"smaller keeps its size", 100, 50, 120, 100, 50},
        {"exactly the cell", 120, 120, 120, 120, 120},
        {"wide", 600, 300, 120, 120, 60},
        {"tall", 300, 600, 120, 60, 120},
        {"one side larger", 130, 10, 120, 120, 9},
        {"80 cell", 1000, 750, 80, 80, 60},
        {"100 cell, odd", 333, 777, 100, 42, 100},
        {"a phone photo", 4032, 3024, 120, 120, 90},
        {"truncation of the real product", 700, 300, 120, 120, 51},
    };
    // The picture is scaled by one factor so that it fits the cell, never enlarged, and each side
    // is truncated: 333 by 777 in a 100 cell gives 100/777 × 333 ≈ 42.9, so 42, and 130 by 10 in a
    // 120 cell gives about 9.2, so 9.
    for (const Case& c : cases) {
        int w = 0, h = 0;
        TTHumbview::ReducedSize(c.w, c.h, c.cell, c.cell, w, h);
        EXPECT_EQ(w, c.outW) << c.name;
        EXPECT_EQ(h, c.outH) << c.name;
    }
}

TEST(Thumbview, ThumbnailsAreReducedToTheCellAndOpaque) {
    PictureFolder f;
    f.Add("big.png", 600, 300);
    f.Add("small.bmp", 100, 50);
    TTHumbview t;
    // The cell side is twice the size value, so 60 gives 120-pixel cells.
    t.SetSize(60);
    EXPECT_EQ(t.CellWidth(), 120);
    EXPECT_EQ(t.CellHeight(), 120);
    t.SetDirectory(f.dir.string());
    ASSERT_EQ(t.Count(), 2);
    const TBitmap32& big = t.Entry(0).Picture;
    // 600 by 300 scales by 120/600 to 120 by 60, while the 100 by 50 picture already fits and
    // keeps its size.
    EXPECT_EQ(big.Width(), 120);
    EXPECT_EQ(big.Height(), 60);
    EXPECT_EQ(big.Pixel(60, 30), Color32(200, 100, 50)); // a flat colour stays that colour
    EXPECT_EQ(t.Entry(1).Picture.Width(), 100);
    EXPECT_EQ(t.Entry(1).Picture.Height(), 50);
    // Full alpha even for a picture that needed no reduction.
    EXPECT_EQ(AlphaComponent(t.Entry(1).Picture.Pixel(0, 0)), 255);
}

TEST(Thumbview, ReductionAveragesTheCoveredPixels) {
    PictureFolder f;
    // One-pixel black and white columns on the left half, pure blue on the right half.
    TBitmap32 b(480, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 480; ++x)
            b.SetPixel(x, y, x >= 240 ? Color32(0, 0, 255) : (x % 2 ? clWhite32 : clBlack32));
    codecs::SaveBMP24(b, f.Path("stripes.bmp"));
    const TBitmap32 t = TTHumbview::MakeThumbnail(f.Path("stripes.bmp"), 120, 120);
    ASSERT_EQ(t.Width(), 120);
    ASSERT_EQ(t.Height(), 60);
    // 480 by 240 reduces by exactly 4, so thumbnail column x averages source columns 4x to 4x+3:
    // column 59 covers 236 to 239, still two white and two black, and column 60 covers 240 to 243,
    // all blue.
    for (int x : {0, 30, 59})
        EXPECT_EQ(t.Pixel(x, 20), Gray32(128)) << x; // (2 * 255 / 4) rounded
    EXPECT_EQ(t.Pixel(60, 20), Color32(0, 0, 255));
    EXPECT_EQ(t.Pixel(119, 59), Color32(0, 0, 255));
}

TEST(Thumbview, CellSizes) {
    TTHumbview t;
    // The cell is square with a side twice the size, odd sizes included: 33 gives 66.
    for (auto [size, cell] : {std::pair{40, 80}, {50, 100}, {60, 120}, {100, 200}, {33, 66}}) {
        t.SetSize(size);
        EXPECT_EQ(t.CellWidth(), cell) << size;
        EXPECT_EQ(t.CellHeight(), cell) << size;
    }
}

namespace {
// A grid of `count` placeholder entries (files that exist but are never decoded here).
struct GridFixture {
    PictureFolder f;
    TTHumbview t;
    explicit GridFixture(int count, TScrollMode mode, int size = 60, int viewW = 300, int viewH = 300) {
        for (int i = 0; i < count; ++i) {
            // Names start at 10 so every name in these tests has two digits and the path sort
            // keeps numeric order; the one-byte contents are not pictures.
            std::string name = std::to_string(10 + i);
            name += ".bmp";
            f.AddText(name, "x");
        }
        t.ScrollMode = mode;
        t.SetSize(size);
        t.SetViewSize(viewW, viewH);
        // Deferred must be set before SetDirectory, since otherwise the scan decodes at once.
        t.Deferred = true;
        t.SetDirectory(f.dir.string());
    }
};
} // namespace

TEST(Thumbview, GridGeometry) {
    struct Case {
        const char* name;
        TScrollMode mode;
        int size, viewW, viewH, index, lines;
        TRect cell;
    } cases[] = {
        {"horizontal: entry 3 in column 2, row 1", SMHorizontal, 60, 500, 300, 2, 2, {128, 4, 248, 124}},
        {"horizontal: entry 2 in column 1, row 2", SMHorizontal, 60, 500, 300, 1, 2, {4, 128, 124, 248}},
        {"horizontal: first entry", SMHorizontal, 40, 500, 300, 0, 3, {4, 4, 84, 84}},
        {"vertical: entry 3 in row 2, column 1", SMVertical, 60, 300, 500, 2, 2, {4, 128, 124, 248}},
        {"vertical: 50 per cent, 4 columns", SMVertical, 50, 450, 500, 5, 4, {108, 108, 208, 208}},
        {"tiny view keeps one line", SMHorizontal, 60, 100, 50, 1, 1, {128, 4, 248, 124}},
    };
    // Cells are 120 pixels with a 4-pixel gap, a pitch of 124. In horizontal mode entries fill
    // each column top to bottom and Lines is the number of rows that fit the view height: 300
    // gives 2, so index 2 opens column 1 at left 4 + 124 = 128. Vertical mode swaps the axes; a
    // view too small for one cell still gets one line.
    for (const Case& c : cases) {
        GridFixture g(6, c.mode, c.size, c.viewW, c.viewH);
        EXPECT_EQ(g.t.Lines(), c.lines) << c.name;
        EXPECT_EQ(g.t.CellRect(c.index), c.cell) << c.name;
        // The point in the middle of the cell finds the entry again.
        EXPECT_EQ(g.t.IndexAtContent((c.cell.Left + c.cell.Right) / 2, (c.cell.Top + c.cell.Bottom) / 2),
                  c.index)
            << c.name;
    }
}

TEST(Thumbview, MouseSelectsTheCellUnderThePointAndNothingBetweenCells) {
    GridFixture g(5, SMHorizontal); // 2 rows of 120-pixel cells
    g.t.MouseDown(130, 10);         // column 2, row 1
    EXPECT_EQ(g.t.Selected(), 2);
    EXPECT_EQ(g.t.SelectedFile(), g.t.Entry(2).FileName);
    // Pixels 124 to 127 lie between columns 1 and 2, so they hit nothing and the selection is
    // cleared rather than kept.
    g.t.MouseDown(125, 10); // in the gap between columns 1 and 2
    EXPECT_EQ(g.t.Selected(), -1);
    g.t.MouseDown(2, 2); // before the first cell
    EXPECT_EQ(g.t.Selected(), -1);
    // Column 2, row 1 would be index 5, past the last of the five entries.
    g.t.MouseDown(260, 130); // column 3, row 2: entry 6 does not exist
    EXPECT_EQ(g.t.Selected(), -1);
    g.t.MouseDown(10, 130);
    EXPECT_EQ(g.t.Selected(), 1);
}

TEST(Thumbview, MouseFollowsTheScrollPosition) {
    GridFixture g(9, SMHorizontal, 60, 200, 300); // 5 columns, 624 pixels wide in a 200-pixel view
    // Nine entries in two rows take five columns: 5 × 124 plus the trailing gap.
    EXPECT_EQ(g.t.ContentWidth(), 5 * 124 + 4);
    EXPECT_EQ(g.t.ScrollMaxX(), 624 - 200);
    g.t.SetScrollPos(124, 0);
    // Mouse coordinates are view coordinates; the scroll offset is added before the hit test.
    g.t.MouseDown(10, 10); // content x 134: column 2
    EXPECT_EQ(g.t.Selected(), 2);
    g.t.SetScrollPos(100000, 0);
    // Scroll positions are clamped to ScrollMaxX.
    EXPECT_EQ(g.t.ScrollX(), g.t.ScrollMaxX());
}

TEST(Thumbview, Keys) {
    struct Step {
        TThumbKey key;
        int expected;
    };
    struct Case {
        const char* name;
        TScrollMode mode;
        std::vector<Step> steps;
    } cases[] = {
        {"horizontal",
         SMHorizontal,
         {{TThumbKey::Up, 0}, // Up at entry 0 keeps it
          {TThumbKey::Down, 1},
          {TThumbKey::Right, 3},
          {TThumbKey::Right, 5},
          {TThumbKey::Right, 5}, // would leave the list
          {TThumbKey::Left, 3},
          {TThumbKey::End, 6},
          {TThumbKey::Down, 6},
          {TThumbKey::Home, 0},
          {TThumbKey::Left, 0}}},
        {"vertical",
         SMVertical,
         {{TThumbKey::Left, 0},
          {TThumbKey::Right, 1},
          {TThumbKey::Down, 3},
          {TThumbKey::Down, 5},
          {TThumbKey::Down, 5},
          {TThumbKey::Up, 3},
          {TThumbKey::End, 6},
          {TThumbKey::Right, 6},
          {TThumbKey::Home, 0},
          {TThumbKey::Up, 0}}},
    };
    // Seven entries in two lines. Along a line the arrow keys move by 1, across lines by 2; a move
    // that would leave the list is ignored rather than clamped, so Right from 5 stays at 5 instead
    // of going to 6, and KeyDown still returns true.
    for (const Case& c : cases) {
        GridFixture g(7, c.mode); // n = 2 in both modes
        ASSERT_EQ(g.t.Lines(), 2);
        ASSERT_EQ(g.t.Selected(), 0);
        for (const Step& s : c.steps) {
            EXPECT_TRUE(g.t.KeyDown(s.key));
            EXPECT_EQ(g.t.Selected(), s.expected) << c.name << " key " << int(s.key);
        }
    }
    GridFixture g(3, SMHorizontal);
    // With automatic key handling off, KeyDown declines the key and leaves the selection.
    g.t.AutoHandleKeyb = false;
    EXPECT_FALSE(g.t.KeyDown(TThumbKey::Down));
    EXPECT_EQ(g.t.Selected(), 0);
}

TEST(Thumbview, SelectingScrollsTheEntryIntoView) {
    GridFixture g(20, SMHorizontal, 60, 300, 300); // 10 columns of 124 pixels
    // End scrolls just far enough that the whole of the last cell is in view; Home scrolls back to
    // the start.
    g.t.KeyDown(TThumbKey::End);
    const TRect last = g.t.CellRect(19);
    EXPECT_LE(last.Right, g.t.ScrollX() + g.t.ViewWidth());
    EXPECT_GE(last.Left, g.t.ScrollX());
    g.t.KeyDown(TThumbKey::Home);
    EXPECT_EQ(g.t.ScrollX(), 0);
    g.t.AutoScrolling = false;
    // With AutoScrolling off, selecting leaves the scroll position alone.
    g.t.SetSelected(19);
    EXPECT_EQ(g.t.ScrollX(), 0);
}

TEST(Thumbview, SetSelectedFileMatchesTheExactPath) {
    PictureFolder f;
    f.Add("a.bmp");
    const std::string b = f.Add("b.bmp");
    f.Add("c.bmp");
    TTHumbview t;
    // Selecting a file in an unscanned grid first scans its folder, then picks the entry whose
    // path matches exactly.
    t.SetSelectedFile(b);
    EXPECT_EQ(t.Directory(), f.dir.string());
    EXPECT_EQ(t.Count(), 3);
    EXPECT_EQ(t.Selected(), 1);
    EXPECT_EQ(t.SelectedFile(), b);
    // The comparison is case sensitive: the folder stays listed, but nothing is selected.
    t.SetSelectedFile(f.Path("B.bmp")); // another letter case selects nothing
    EXPECT_EQ(t.Count(), 3);
    EXPECT_EQ(t.Selected(), -1);
    EXPECT_EQ(t.SelectedFile(), "");
}

TEST(Thumbview, DegenerateCellsDoNotBreakTheGeometry) {
    GridFixture g(3, SMVertical);
    g.t.ThumbGap = 0;
    // A zero gap and zero maximum sizes give cells of no size; Lines must stay at least 1 and hit
    // tests must find nothing.
    g.t.MaxWidth = g.t.MaxHeight = 0; // cells of no size
    EXPECT_GE(g.t.Lines(), 1);
    EXPECT_EQ(g.t.IndexAtContent(5, 5), -1);
    // Sizes below 1 are clamped to 1, and keys still move through the three entries.
    g.t.SetSize(-5);
    EXPECT_EQ(g.t.Size(), 1);
    EXPECT_TRUE(g.t.KeyDown(TThumbKey::End));
    EXPECT_EQ(g.t.Selected(), 2);
}
