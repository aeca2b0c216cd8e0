/*
 * Tests opening pictures and projects into the main form through the open dialog, the recent-files
 * submenu and the command line. They check what an open replaces (base picture, clean photo,
 * layers, history, frame mark, selection) and what it updates (current file name, recent list,
 * status panels, the save item, the view scale). The fixture's platform stub answers dialogs from
 * queues (MessageAnswers, OpenAnswers, SaveAnswers) that must be filled before the call that shows
 * them, and it records calls for TextsOf and CountOf. Failure tests expect an Error and a document
 * left exactly as it was. Two helpers at the end split the open filter text so its masks can be
 * checked.
 */
#include "core/error.h"
#include "document/history.h"
#include "document/opening.h"
#include "document/project.h"
#include "tests/document/form_fixture.h"

using namespace kv;
using namespace kv::testing;

namespace {
// Adds nothing to FormFixture; it only gives these tests a shared name.
struct Opening : FormFixture {};
} // namespace

TEST_F(Opening, OpenFromTheDialogReplacesTheDocument) {
    Start();
    const std::string p = MakePicture("a.png", Picture(30, 20));
    Open(p);
    TMainForm& f = *form;
    // The open dialog was shown once and was given only the open filter.
    EXPECT_EQ(platform.TextsOf("OpenFileDialog"), std::vector<std::string>{kOpenFilter});
    EXPECT_TRUE(SamePixels(f.Doc.Base(), Picture(30, 20)));
    EXPECT_TRUE(SamePixels(f.Doc.CleanPhoto, f.Doc.Base()));
    EXPECT_EQ(f.Files.OpenDialogFileName, p);
    EXPECT_EQ(f.Files.CurrentFileName(), p);
    EXPECT_EQ(f.Recent.Captions, std::vector<std::string>{p});
    EXPECT_EQ(f.Recent.MarkerIndex, 0);
    EXPECT_EQ(f.Shell.StatusPanel0, p);
    EXPECT_EQ(f.Shell.StatusPanel0Width, 888 - 400);
    EXPECT_EQ(f.Shell.StatusPanel1, "30x20");
    EXPECT_TRUE(f.Shell.Panel13Visible);
    EXPECT_TRUE(f.Shell.SidePanelVisible);
    EXPECT_TRUE(f.Shell.SidePanelChecked);
    EXPECT_FALSE(f.Doc.IsModified());
    // Both save items are enabled after a .png opens through the dialog, matching the p.png row of
    // the extension table below.
    EXPECT_TRUE(f.ItemEnabled("Файл", "Сохранить..."));
    EXPECT_TRUE(f.ItemEnabled("Файл", "Сохранить как..."));
    EXPECT_EQ(f.Doc.ImgView.Scale(), 1.0f); // smaller than the view: not fitted
}

TEST_F(Opening, ClearsLayersHistoryFrameMarkAndFitsLargePictures) {
    Start();
    TMainForm& f = *form;
    Open(MakePicture("small.bmp", Picture(10, 10)));
    f.Doc.Layers().Add<TBitmapLayer>();
    RecordEffectStep(f.Doc);
    f.Doc.MarkBaseFramed();
    // Marking the document clean keeps the next Open from asking to save, so no message answer has
    // to be queued.
    f.Doc.Modified = kMarkClean;
    // At 1200 pixels wide the picture is larger than the view, so it gets fitted and the scale
    // drops below 1.
    Open(MakePicture("big.bmp", Picture(1200, 300)));
    EXPECT_EQ(f.Doc.Layers().Count(), 0);
    EXPECT_EQ(f.Doc.History.UndoKind, kHistNone);
    EXPECT_FALSE(f.Doc.BaseFramed());
    EXPECT_EQ(f.Doc.Selection(), nullptr);
    EXPECT_LT(f.Doc.ImgView.Scale(), 1.0f);
    EXPECT_FALSE(f.Doc.IsModified()); // fitting never marks the document
}

TEST_F(Opening, SaveItemStateFollowsTheExactExtensionLists) {
    Start();
    struct Case {
        const char* name;
        bool dialog, commandLine;
    } cases[] = {{"p.JPG", true, true},  {"p.Jpg", false, false}, {"p.png", true, false},
                 {"p.PNG", true, false}, {"p.bmp", true, true},   {"p.gif", true, true},
                 {"p.jpeg", true, true}, {"p.qrv", false, true},  {"p.QRV", false, true}};
    // The dialog and command-line paths use different exact-case lists. For example, p.JPG enables
    // Save on both paths but p.Jpg on neither; p.png enables it only from the dialog, and p.qrv
    // only from the command line.
    for (const Case& c : cases) {
        EXPECT_EQ(SaveEnabledAfterOpen(c.name), c.dialog) << c.name;
        EXPECT_EQ(SaveEnabledAfterCommandLine(c.name), c.commandLine) << c.name;
    }
    // A mixed-case extension loads (the generic loader ignores case) but disables the item.
    const std::string p = Path("mixed.Jpg");
    // Saved with the JPEG codec, so the file holds a real JPEG whatever case its name has.
    codecs::SaveJPEG(Picture(8, 8), p, 90);
    Open(p);
    EXPECT_EQ(form->Doc.Base().Width(), 8);
    EXPECT_FALSE(form->ItemEnabled("Файл", "Сохранить..."));
    form->MenuOpened("Файл"); // the menu re-enables it for any picture
    EXPECT_TRUE(form->ItemEnabled("Файл", "Сохранить..."));
}

TEST_F(Opening, CancelledDialogChangesNothing) {
    Start();
    TMainForm& f = *form;
    Open(MakePicture("a.bmp", Picture(5, 5)));
    f.Doc.Base().Clear(0xFF000000u); // unsaved work
    ASSERT_TRUE(f.Doc.IsModified());
    // No skips saving, and the queued empty answer cancels the open dialog, so nothing loads and
    // the edited pixel survives.
    platform.MessageAnswers.push_back(TMsgAnswer::No);
    platform.OpenAnswers.push_back(std::nullopt);
    f.Files.OpenClick();
    EXPECT_EQ(f.Doc.Base().Pixel(0, 0), 0xFF000000u);
    EXPECT_TRUE(f.Doc.IsModified()); // still unsaved: closing asks again
    EXPECT_TRUE(f.Shell.Panel13Visible);
}

TEST_F(Opening, AskToSaveAnswers) {
    Start();
    TMainForm& f = *form;
    const std::string a = MakePicture("a.bmp", Picture(5, 5, 1));
    const std::string b = MakePicture("b.bmp", Picture(6, 6, 2));
    Open(a);
    f.Doc.Base().Clear(0xFF00FF00u);

    // Cancel: no dialog, the document and its mark stay.
    platform.MessageAnswers.push_back(TMsgAnswer::Cancel);
    f.Files.OpenClick();
    // Modified work produces exactly one ask-to-save message.
    EXPECT_EQ(platform.TextsOf("MessageBox"), std::vector<std::string>{kAskToSaveText});
    // The one dialog counted is the one from Open(a), so Cancel showed no open dialog.
    EXPECT_EQ(platform.CountOf("OpenFileDialog"), 1);
    EXPECT_TRUE(f.Doc.IsModified());

    // Yes: "Сохранить..." writes a.bmp first, then b opens.
    platform.MessageAnswers.push_back(TMsgAnswer::Yes);
    // The Yes answer is used by the prompt first; Open then supplies b to the open dialog.
    Open(b);
    EXPECT_EQ(codecs::LoadPicture(a).Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(f.Doc.Base().Width(), 6);

    // Yes without any name: "Сохранить как..." is cancelled, so nothing opens.
    f.Doc.Base().Clear(0xFF0000FFu);
    // Without a current name, Save has to go through Save As, which takes the queued empty answer
    // and cancels.
    f.Files.OpenDialogFileName.clear();
    platform.MessageAnswers.push_back(TMsgAnswer::Yes);
    platform.SaveAnswers.push_back(std::nullopt);
    f.Files.OpenClick();
    // The count is still 2, from Open(a) and Open(b): the cancelled save stopped the open before
    // its dialog.
    EXPECT_EQ(platform.CountOf("OpenFileDialog"), 2);
    EXPECT_TRUE(f.Doc.IsModified());
    EXPECT_EQ(f.Doc.Base().Pixel(0, 0), 0xFF0000FFu);
}

TEST_F(Opening, FailedOpenLeavesTheDocumentAsItWas) {
    Start();
    TMainForm& f = *form;
    const std::string a = MakePicture("a.bmp", Picture(5, 5));
    Open(a);
    TBitmapLayer& layer = f.Doc.Layers().Add<TBitmapLayer>();
    RecordEffectStep(f.Doc);
    // Clean mark, so each failing open goes straight to the dialog without a prompt.
    f.Doc.Modified = kMarkClean;
    const std::string broken = Path("broken.png");
    WriteText(broken, "not a png at all");
    const std::string unknown = Path("x.xyz");
    WriteText(unknown, "data");
    const std::string badProject = Path("bad.qrv");
    WriteText(badProject, "garbage project bytes");
    // Four ways to fail: an undecodable png, an unknown extension, a corrupt project and a missing
    // file. After each one, the same layer object, base pixels, undo kind, file name and recent
    // list have to remain.
    for (const std::string& name : {broken, unknown, badProject, Path("missing.bmp")}) {
        platform.OpenAnswers.push_back(TFileDialogResult{name, 1});
        EXPECT_THROW(f.Files.OpenClick(), Error) << name;
        EXPECT_EQ(f.Doc.Layers().Count(), 1);
        EXPECT_EQ(&f.Doc.Layers()[0], &layer);
        EXPECT_TRUE(SamePixels(f.Doc.Base(), Picture(5, 5)));
        EXPECT_EQ(f.Doc.History.UndoKind, kHistEffect);
        EXPECT_EQ(f.Files.OpenDialogFileName, a);
        EXPECT_EQ(f.Recent.Captions, std::vector<std::string>{a});
    }
    // The unknown extension is opened again to check the exact message text.
    platform.OpenAnswers.push_back(TFileDialogResult{unknown, 1});
    try {
        f.Files.OpenClick();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unknown picture file extension (.xyz)");
    }
}

TEST_F(Opening, ProjectKeepsItsStoredBaseUnderTheLayersOnEveryPath) {
    Start();
    TMainForm& f = *form;
    TDocument src;
    src.Base().Assign(Picture(6, 4, 3));
    TBitmapLayer& l = src.Layers().Add<TBitmapLayer>();
    l.Bitmap.Assign(Picture(2, 2, 9));
    // A half-transparent layer, so a composite would differ from the stored base that the test
    // expects.
    l.Bitmap.SetMasterAlpha(128);
    l.SetLocation({0, 0, 6, 4});
    const std::string p = Path("proj.QRV"); // upper case works on every path
    WriteProject(src, p);

    Open(p);
    // The project's stored base becomes the base picture; the layer is not flattened into it.
    EXPECT_TRUE(SamePixels(f.Doc.Base(), src.Base())); // not the composite
    EXPECT_TRUE(SamePixels(f.Doc.CleanPhoto, src.Base()));
    ASSERT_EQ(f.Doc.Layers().Count(), 1);
    EXPECT_EQ(f.Doc.Selection(), nullptr);
    // Save stays disabled for .QRV from the dialog, as in the p.QRV row of the table.
    EXPECT_FALSE(f.ItemEnabled("Файл", "Сохранить..."));

    f.Doc.Layers().Clear();
    f.Doc.Modified = kMarkClean;
    // Reopening from the recent list restores the layer that was just cleared.
    f.Files.RecentItemClick(0);
    EXPECT_EQ(f.Doc.Layers().Count(), 1);
    EXPECT_TRUE(SamePixels(f.Doc.Base(), src.Base()));

    // A second form on the same platform opens the project from the command line, where .QRV does
    // enable Save.
    TMainForm other(platform);
    other.FormCreate();
    other.Files.OpenCommandLine({p});
    EXPECT_EQ(other.Doc.Layers().Count(), 1);
    EXPECT_TRUE(SamePixels(other.Doc.Base(), src.Base()));
    EXPECT_TRUE(other.ItemEnabled("Файл", "Сохранить..."));
}

TEST_F(Opening, RecentFileClick) {
    Start();
    TMainForm& f = *form;
    const std::string a = MakePicture("a.bmp", Picture(5, 5, 1));
    const std::string b = MakePicture("b.png", Picture(7, 3, 2));
    Open(a);
    Open(b);
    // An entry that is already listed keeps its place, so the list stays {b, a}, newest first.
    Open(a); // already listed: not moved
    ASSERT_EQ(f.Recent.Captions, (std::vector<std::string>{b, a}));
    f.Files.RecentItemClick(0);
    EXPECT_EQ(f.Doc.Base().Width(), 7);
    EXPECT_EQ(f.Files.OpenDialogFileName, b);
    // The marker follows the clicked index.
    EXPECT_EQ(f.Recent.MarkerIndex, 0);
    EXPECT_EQ(f.Recent.Captions, (std::vector<std::string>{b, a}));
    f.Files.RecentItemClick(1);
    EXPECT_EQ(f.Recent.MarkerIndex, 1);
    EXPECT_EQ(f.Shell.StatusPanel1, "5x5");
    EXPECT_FALSE(f.Doc.IsModified());

    // A vanished file: the error shows and the current name stays.
    std::filesystem::remove(b);
    EXPECT_THROW(f.Files.RecentItemClick(0), Error);
    EXPECT_EQ(f.Files.OpenDialogFileName, a);
    EXPECT_EQ(f.Recent.MarkerIndex, 1);
    EXPECT_EQ(f.Doc.Base().Width(), 5);
}

TEST_F(Opening, PlaceholderClickDoesNothing) {
    Start();
    // With no recent files the submenu holds only the "Empty" placeholder.
    ASSERT_EQ(form->Recent.Captions, std::vector<std::string>{"Empty"});
    platform.ClearCalls();
    form->Files.RecentItemClick(0);
    // Index 3 lies past the list; like the placeholder, it makes no platform calls.
    form->Files.RecentItemClick(3);
    EXPECT_TRUE(platform.Calls.empty());
    EXPECT_TRUE(form->Doc.Empty());
}

TEST_F(Opening, CommandLineJoinsArgumentsAndStartsACleanHistory) {
    Start();
    TMainForm& f = *form;
    std::filesystem::create_directories(dir / "My");
    const std::string p = MakePicture("My/Photos a b.jpg", Picture(9, 9));
    // The path with spaces arrives split into three arguments; joining them with single spaces
    // gives ".../My/Photos a b.jpg", which is p.
    const std::string first = (dir / "My").string() + "/Photos";
    // A canvas step in the history, so the test can show that the open resets it to kHistNone.
    RecordCanvasStep(f.Doc);
    f.Files.OpenCommandLine({first, "a", "b.jpg"});
    EXPECT_EQ(f.Files.OpenDialogFileName, p);
    EXPECT_EQ(f.Doc.Base().Width(), 9);
    EXPECT_TRUE(SamePixels(f.Doc.CleanPhoto, f.Doc.Base()));
    EXPECT_EQ(f.Doc.History.UndoKind, kHistNone);
    EXPECT_TRUE(f.ItemEnabled("Файл", "Сохранить..."));
    EXPECT_EQ(f.Recent.Captions, std::vector<std::string>{p});
    EXPECT_TRUE(f.Doc.IsModified()); // loading marked it; the command line leaves the mark
    EXPECT_TRUE(f.Shell.SidePanelVisible && f.Shell.SidePanelChecked);
    f.Files.OpenCommandLine({}); // no argument: nothing
    EXPECT_EQ(f.Doc.Base().Width(), 9);
}

TEST_F(Opening, MetafilesRenderThroughThePlatform) {
    Start();
    const std::string p = Path("pic.wmf");
    // The stub reports a 12x8 extent for this name and paints a half-alpha 4x4 block. The expected
    // pixels show the painted corner becoming opaque and the unpainted corner opaque black.
    platform.Metafiles[p] = TExtent{12, 8};
    platform.MetafileRenderer = [](const std::string&, TBitmap32& dst) {
        dst.FillRect(0, 0, 4, 4, 0x80FF0000u);
    };
    Open(p);
    EXPECT_EQ(form->Doc.Base().Width(), 12);
    EXPECT_EQ(form->Doc.Base().Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(form->Doc.Base().Pixel(11, 7), 0xFF000000u);
}

TEST(RecentFiles, AddFollowsTheSubmenuRules) {
    TRecentFiles r;
    // Add puts the newest name first and keeps five at most: the sixth name, f, pushes out a.
    r.Add("a");
    EXPECT_EQ(r.Captions, std::vector<std::string>{"a"});
    r.Add("b");
    r.Add("c");
    r.Add("d");
    r.Add("e");
    EXPECT_EQ(r.Captions, (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    r.Add("f");
    EXPECT_EQ(r.Captions, (std::vector<std::string>{"f", "e", "d", "c", "b"}));
    EXPECT_EQ(r.MarkerIndex, 0);
    EXPECT_TRUE(r.Contains("b"));
    // Contains compares names case-sensitively.
    EXPECT_FALSE(r.Contains("B"));

    // A list whose first entry is "Clear" loads as the placeholder; any other list is copied in
    // order.
    r.Load({"Clear", "x"});
    EXPECT_EQ(r.Captions, std::vector<std::string>{"Empty"});
    r.Load({"x", "y", "z"});
    EXPECT_EQ(r.Captions, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_FALSE(r.IsPlaceholder(0));
}

namespace {
// The mask lists of a filter text by caption ("caption|masks|caption|masks...").
std::vector<std::pair<std::string, std::vector<std::string>>> FilterEntries(const std::string& filter) {
    // Splits on '|' first, then splits each second part on ';'. For example, "A|*.a;*.b|B|*.b"
    // gives (A, {*.a, *.b}) and (B, {*.b}). A trailing caption with no masks is dropped by the i +
    // 1 bound.
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t bar; (bar = filter.find('|', from)) != std::string::npos; from = bar + 1)
        parts.push_back(filter.substr(from, bar - from));
    parts.push_back(filter.substr(from));
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::vector<std::string> masks;
        std::size_t f = 0;
        for (std::size_t semi; (semi = parts[i + 1].find(';', f)) != std::string::npos; f = semi + 1)
            masks.push_back(parts[i + 1].substr(f, semi - f));
        masks.push_back(parts[i + 1].substr(f));
        out.push_back({parts[i], masks});
    }
    return out;
}
// Only masks beginning with "*." take part, and a name matches when its extension equals the
// mask's.
bool Matches(const std::vector<std::string>& masks, const std::string& name) {
    for (const std::string& m : masks)
        if (m.rfind("*.", 0) == 0 && codecs::ExtensionOf(name) == codecs::ExtensionOf(m)) return true;
    return false;
}
} // namespace

TEST_F(Opening, OpenFilterOffersEveryOpenableKind) {
    const auto entries = FilterEntries(kOpenFilter);
    ASSERT_FALSE(entries.empty());
    // The first entry is the all-formats one, and it must cover every extension that opens.
    EXPECT_EQ(entries[0].first, "Все форматы");
    auto masksOf = [&](const std::string& caption) {
        for (const auto& [c, m] : entries)
            if (c == caption) return m;
        ADD_FAILURE() << "no entry " << caption;
        return std::vector<std::string>{};
    };
    for (const char* name : {"a.qrv", "a.gif", "a.jpg", "a.jpeg", "a.jpe", "a.bmp", "a.ico", "a.emf", "a.wmf",
                             "a.png", "a.tif", "a.tiff"})
        EXPECT_TRUE(Matches(entries[0].second, name)) << name;
    for (const char* name : {"a.jpg", "a.jpeg", "a.jpe"})
        EXPECT_TRUE(Matches(masksOf("JPEG Image File (*.jpg)"), name)) << name;
    for (const char* name : {"a.tif", "a.tiff"})
        EXPECT_TRUE(Matches(masksOf("TIFF Image (*.tif)"), name)) << name;
    // The project entry offers only the project mask.
    EXPECT_EQ(masksOf("Проект Korvalis (*.qrv)"), std::vector<std::string>{"*.qrv"});
}

TEST_F(Opening, TiffFilesOpenLikeAnyPicture) {
    Start();
    const TBitmap32 pic = Picture(12, 9);
    // Lower- and upper-case TIFF names both load, and the status panel shows the size as width x
    // height.
    for (const char* name : {"t.tif", "T2.TIFF"}) {
        codecs::SaveTIFF(pic, Path(name));
        Open(Path(name));
        EXPECT_TRUE(SamePixels(form->Doc.Base(), pic)) << name;
        EXPECT_EQ(form->Shell.StatusPanel1, "12x9");
    }
}

TEST_F(Opening, ScaleBoxShowsTheViewsScaleAfterOpening) {
    Start();
    TMainForm& f = *form;
    Open(MakePicture("small.bmp", Picture(100, 80)));
    // Fitting a 100x80 picture into the view enlarges it past 100%.
    f.FitToWindowClick(); // enlarges the small picture
    ASSERT_GT(f.Doc.ImgView.Scale(), 1.0f);
    EXPECT_EQ(f.Zoom.Text, ScalePercentText(f.Doc.ImgView.Scale()));
    // Another small picture opens at 100 %, and the box says so.
    Open(MakePicture("small2.bmp", Picture(60, 40)));
    EXPECT_EQ(f.Doc.ImgView.Scale(), 1.0f);
    EXPECT_EQ(f.Zoom.Text, "100%");
    // A larger one is fitted and the box shows the fitted scale.
    f.Scale100Click();
    Open(MakePicture("big.bmp", Picture(1600, 300)));
    EXPECT_LT(f.Doc.ImgView.Scale(), 1.0f);
    EXPECT_EQ(f.Zoom.Text, ScalePercentText(f.Doc.ImgView.Scale()));
    EXPECT_NE(f.Zoom.Text, "100%");
    // A recent-files click resets the scale the same way.
    f.FitToWindowClick();
    f.Doc.Modified = kMarkClean;
    // Opening small, small2 and big left the list as {big, small2, small}, so index 1 is small2.
    f.Files.RecentItemClick(1); // small2.bmp
    EXPECT_EQ(f.Doc.Base().Width(), 60);
    EXPECT_EQ(f.Zoom.Text, "100%");
}

// The decoded picture becomes the base picture without a copy, and the base picture keeps its own
// drawing properties.
TEST_F(Opening, TheDecodedPixelsBecomeTheBasePicture) {
    Start();
    TMainForm& f = *form;
    // Set before loading, so the test can show that applying a loaded file keeps the base's own
    // stretch filter.
    f.Doc.Base().SetStretchFilter(sfLinear);
    TLoadedFile loaded = LoadDocumentFile(MakePicture("m.png", Picture(30, 20)), platform);
    // The decoded buffer's address is taken before the move; an equal address afterwards shows the
    // pixels were moved, not copied.
    const TColor32* decoded = loaded.Content.Base.Bits();
    ApplyLoadedFile(f.Doc, std::move(loaded));
    EXPECT_EQ(f.Doc.Base().Bits(), decoded);
    EXPECT_TRUE(SamePixels(f.Doc.Base(), Picture(30, 20)));
    EXPECT_EQ(f.Doc.Base().StretchFilter(), sfLinear);
}
