/*
 * Exercises the main form's save commands on the scripted platform. Save picks a writer from the
 * file name's extension, and falls back to Save As when there is no name or the extension writes
 * nothing. Save As combines the typed name with the chosen filter index. Each fixture test starts
 * with StartWithPicture, which opens a 6×4 picture and edits one pixel so the document counts as
 * modified. It then queues answers for the save dialog, the JPEG or GIF option dialogs and message
 * boxes before the click that uses them. Results are read back from the written files, the
 * modified mark, the recent list and the platform's call log, and the last tests drive the option
 * dialogs and format-table helpers directly.
 */
#include "core/error.h"
#include "document/project.h"
#include "document/saving.h"
#include "tests/document/form_fixture.h"

using namespace kv;
using namespace kv::testing;

namespace {

// Fixture for the save tests; `source` keeps the path StartWithPicture opened, so a test can point
// the open-file name back at it.
struct Saving : FormFixture {
    std::string source;
    // A document opened from a file, with a half-transparent pixel, then edited (modified).
    TMainForm& StartWithPicture(const std::string& name = "src.bmp") {
        Start();
        source = MakePicture(name, Picture(6, 4));
        Open(source);
        // The alpha byte is 0x00 with colour bits ABCDEF; the BMP, PNG, GIF and TIFF checks expect
        // 0xFFABCDEF back, so writers keep the colour and make the pixel opaque.
        form->Doc.Base().SetPixel(1, 1, 0x00ABCDEFu);
        form->Doc.Base().Changed(); // direct pixel access does not notify
        // The edit must leave the document modified, otherwise the tests could not tell that a
        // save cleared the mark.
        EXPECT_TRUE(form->Doc.IsModified());
        return *form;
    }
    // Scripts the JPEG or GIF dialog: `press` says whether its save button is used.
    template <class Dialog> void ScriptDialog(bool press, std::function<void(Dialog&)> set = {}) {
        // Scripts are used in order, each answering the next modal dialog shown, so the lambda
        // captures by value: it runs after ScriptDialog has returned. A dynamic_cast to a
        // reference throws std::bad_cast if a different dialog comes up, which fails the test.
        platform.ModalScripts.push_back([press, set](TDialogModel& d) {
            auto& dlg = dynamic_cast<Dialog&>(d);
            if (set) set(dlg);
            // Not pressing returns Cancel without touching the dialog; the JPEG and GIF tests
            // expect that to abort the whole save.
            return press ? dlg.SaveButtonClick() : TModalResult::Cancel;
        });
    }
};

} // namespace

TEST_F(Saving, SaveWritesTheCompositeByExtensionInAnyCase) {
    StartWithPicture();
    TMainForm& f = *form;
    struct Case {
        const char* name;
        bool exactColours;
    } cases[] = {{"o.bmp", true},  {"o.BMP", true},   {"o.Png", true}, {"o.png", true},
                 {"o.jpg", false}, {"o.JPEG", false}, {"o.gif", true}};
    // JPEG is lossy, so its cases check only the width; every other case must give back the exact
    // pixels.
    for (const Case& c : cases) {
        f.Files.OpenDialogFileName = Path(c.name);
        // Re-marking before each save lets the next check prove that this particular save cleared
        // the mark.
        f.Doc.Modified = kMarkModified;
        ASSERT_TRUE(f.Files.SaveClick()) << c.name;
        EXPECT_FALSE(f.Doc.IsModified());
        const TBitmap32 back = codecs::LoadPicture(Path(c.name));
        EXPECT_EQ(back.Width(), 6) << c.name;
        if (c.exactColours) {
            EXPECT_EQ(back.Pixel(1, 1), 0xFFABCDEFu) << c.name; // the transparent pixel's own colour
            EXPECT_EQ(back.Pixel(3, 2), f.Doc.Base().Pixel(3, 2)) << c.name;
        }
    }
    // A recognised extension never opens the save dialog.
    EXPECT_EQ(platform.CountOf("SaveFileDialog"), 0);
    EXPECT_EQ(f.Doc.Composite.Width(), 0); // released after writing
}

TEST_F(Saving, SaveWithoutANameRunsSaveAsOnceAndStops) {
    StartWithPicture();
    TMainForm& f = *form;
    // With no open-file name, Save has to ask for one.
    f.Files.OpenDialogFileName.clear();
    // Filter index 4 is the PNG row of kSaveFilter, so the bare name "first" gets ".png" appended.
    SaveAnswer(Path("first"), 4);
    ASSERT_TRUE(f.Files.SaveClick());
    EXPECT_EQ(platform.CountOf("SaveFileDialog"), 1);
    EXPECT_TRUE(Exists(Path("first.png")));
    EXPECT_FALSE(Exists(Path("first")));
    // The appended name is kept as the save name, which is why the second click below writes
    // without asking.
    EXPECT_EQ(f.Files.SaveDialogFileName, Path("first.png"));

    // A later "Сохранить..." writes the kept name without asking.
    f.Doc.Base().Clear(0xFF102030u);
    ASSERT_TRUE(f.Files.SaveClick());
    EXPECT_EQ(platform.CountOf("SaveFileDialog"), 1);
    EXPECT_EQ(codecs::LoadPicture(Path("first.png")).Pixel(0, 0), 0xFF102030u);
}

TEST_F(Saving, SaveWithAnExtensionThatWritesNothingRunsSaveAs) {
    StartWithPicture();
    TMainForm& f = *form;
    // ".ico" and ".tif" have no Save writer (SavedFormatOf gives nullopt for ".tif") and "noext"
    // has no extension, so each falls through to Save As, whose dialog the queued nullopt cancels.
    for (const char* name : {"icon.ico", "noext", "pic.tif"}) {
        f.Files.OpenDialogFileName = Path(name);
        platform.SaveAnswers.push_back(std::nullopt);
        f.Doc.Modified = kMarkModified;
        EXPECT_FALSE(f.Files.SaveClick()) << name;
        EXPECT_TRUE(f.Doc.IsModified()) << name; // cancelled: still unsaved
        EXPECT_FALSE(Exists(Path(name)));
    }
    // One dialog for each of the three names.
    EXPECT_EQ(platform.CountOf("SaveFileDialog"), 3);
}

TEST_F(Saving, SaveOfAProjectNameWritesTheProject) {
    StartWithPicture();
    TMainForm& f = *form;
    // The added layer shows that the project keeps layers apart from the base picture instead of
    // flattening them.
    TBitmapLayer& l = f.Doc.Layers().Add<TBitmapLayer>();
    l.Bitmap.Assign(Picture(2, 2, 5));
    l.SetLocation({1, 1, 3, 3});
    // The upper-case ".QRV" is still recognised as a project name.
    f.Files.OpenDialogFileName = Path("work.QRV");
    ASSERT_TRUE(f.Files.SaveClick());
    TProjectContent c = ReadProjectFile(Path("work.QRV"));
    EXPECT_TRUE(SamePixels(c.Base, f.Doc.Base()));
    ASSERT_EQ(c.Layers.size(), 1u);
    EXPECT_TRUE(SamePixels(c.Layers[0].Picture, l.Bitmap));
}

namespace {
// The format a file holds, by its first bytes.
std::string FormatOf(const std::string& path) {
    // A file shorter than a signature never matches it, because `starts` checks the size first.
    const codecs::Bytes b = codecs::ReadWholeFile(path);
    auto starts = [&](std::initializer_list<int> magic) {
        return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
    };
    if (starts({'B', 'M'})) return "bmp";
    if (starts({0xFF, 0xD8, 0xFF})) return "jpeg";
    if (starts({'G', 'I', 'F', '8'})) return "gif";
    if (starts({0x89, 'P', 'N', 'G'})) return "png";
    // Both TIFF byte orders are accepted.
    if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42})) return "tiff";
    return "unknown";
}
} // namespace

TEST_F(Saving, SaveAsWritesTheFormatATypedExtensionNamesOrAppendsTheFilters) {
    StartWithPicture();
    TMainForm& f = *form;
    struct Case {
        const char* typed;
        int index;
        const char* written;
        const char* format;
    } cases[] = {
        {"a", 1, "a.bmp", "bmp"},        {"b.PNG", 4, "b.PNG", "png"},
        {"d", 5, "d.tif", "tiff"},       {"framed.jpg", 4, "framed.jpg", "jpeg"}, // not framed.jpg.png
        {"x.TIFF", 4, "x.TIFF", "tiff"}, {"y.Bmp", 5, "y.Bmp", "bmp"},
        {"z.jpeg", 1, "z.jpeg", "jpeg"}, {"w.gif", 4, "w.gif", "gif"},
        {"v.tif", 2, "v.tif", "tiff"},   {"photo.old", 4, "photo.old.png", "png"},
    };
    // A known typed extension wins over the filter index ("framed.jpg" with index 4 is written as
    // JPEG). An unknown one such as ".old" gets the filter's extension appended, and a bare name
    // takes the filter's extension ("d" with index 5 becomes "d.tif").
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SaveAnswer(Path(c.typed), c.index);
        // Only JPEG and GIF show an options dialog, so only those cases queue a script; an unused
        // script would be left for a later modal.
        if (std::string(c.format) == "jpeg") ScriptDialog<TCompress>(true);
        if (std::string(c.format) == "gif") ScriptDialog<TGifType>(true);
        f.Doc.Modified = kMarkModified;
        // Resetting the open-file name each round lets the check below show that a successful Save
        // As clears it.
        f.Files.OpenDialogFileName = source;
        ASSERT_TRUE(f.Files.SaveAsClick());
        EXPECT_EQ(FormatOf(Path(c.written)), c.format);
        EXPECT_EQ(f.Files.SaveDialogFileName, Path(c.written));
        EXPECT_EQ(f.Shell.StatusPanel0, Path(c.written));
        EXPECT_EQ(f.Recent.Captions[0], Path(c.written));
        // The remembered index is the one answered, e.g. 4 for "framed.jpg", even though JPEG is
        // what gets written.
        EXPECT_EQ(f.Files.SaveDialogFilterIndex, c.index);
        EXPECT_TRUE(f.Files.OpenDialogFileName.empty());
        EXPECT_FALSE(f.Doc.IsModified());
    }
    EXPECT_FALSE(Exists(Path("framed.jpg.png")));
    // The first dialog is given the full filter string.
    EXPECT_EQ(platform.SaveOptions.front().Filter, kSaveFilter);
    // The last dialog, for "photo.old", opened with the index answered just before it: 2 from the
    // "v.tif" case.
    EXPECT_EQ(platform.SaveOptions.back().FilterIndex, 2); // the dialog keeps the last index
    // The TIFF reads back with the composite's colours.
    const TBitmap32 tif = codecs::LoadPicture(Path("x.TIFF"));
    EXPECT_EQ(tif.Pixel(1, 1), 0xFFABCDEFu);
    EXPECT_EQ(tif.Pixel(3, 2), f.Doc.Base().Pixel(3, 2));
}

TEST_F(Saving, SaveAsProjectKeepsTheLayersAndReopens) {
    StartWithPicture();
    TMainForm& f = *form;
    // The base is copied before layers are added, for comparison after reopening.
    const TBitmap32 base = f.Doc.Base();
    TBitmapLayer* top = nullptr;
    // Each layer gets its own pixels (seeds 40 and 41) and a left edge of 0 or 1, so reopening can
    // tell them apart and check their order.
    for (int i = 0; i < 2; ++i) {
        top = &f.Doc.Layers().Add<TBitmapLayer>();
        top->Bitmap.Assign(Picture(3, 2, 40 + i));
        top->Bitmap.SetDrawMode(dmBlend);
        top->SetLocation({float(i), 1, float(i) + 3, 3});
    }
    // A bare name with the project filter index gets ".qrv" appended.
    SaveAnswer(Path("work"), kProjectFilterIndex);
    ASSERT_TRUE(f.Files.SaveAsClick());
    EXPECT_EQ(f.Files.SaveDialogFileName, Path("work.qrv"));
    EXPECT_EQ(f.Recent.Captions[0], Path("work.qrv"));
    // A project save shows no options dialog.
    EXPECT_EQ(platform.CountOf("ShowModal"), 0);

    // A later "Сохранить..." writes the project again, without asking.
    top->SetLocation({2, 2, 5, 4});
    ASSERT_TRUE(f.Files.SaveClick());
    // Still only the one dialog from the Save As.
    EXPECT_EQ(platform.CountOf("SaveFileDialog"), 1);

    Open(Path("work.qrv"));
    ASSERT_EQ(f.Doc.Layers().Count(), 2);
    EXPECT_TRUE(SamePixels(f.Doc.Base(), base));
    for (int i = 0; i < 2; ++i) {
        auto* l = dynamic_cast<TBitmapLayer*>(&f.Doc.Layers()[i]);
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(SamePixels(l->Bitmap, Picture(3, 2, 40 + i))) << i;
        // Layer 0 keeps its left edge 0; layer 1 was moved to 2.
        EXPECT_EQ(l->Location().Left, i == 0 ? 0.0f : 2.0f) << i;
    }
}

TEST_F(Saving, CancelledSaveAsLeavesTheMarkAndWritesNothing) {
    StartWithPicture();
    // First attempt: the dialog is cancelled outright.
    platform.SaveAnswers.push_back(std::nullopt);
    EXPECT_FALSE(form->Files.SaveAsClick());
    // Second attempt: an empty name with a filter also counts as cancelled.
    SaveAnswer("", 1);
    EXPECT_FALSE(form->Files.SaveAsClick());
    EXPECT_TRUE(form->Doc.IsModified());
    // Only the entry from opening the picture remains; a cancelled save adds none.
    EXPECT_EQ(form->Recent.Captions.size(), 1u);
}

TEST_F(Saving, JpegDialogWritesAtItsQualityOrCancelsTheWholeSave) {
    StartWithPicture();
    TMainForm& f = *form;
    SaveAnswer(Path("photo"), 2);
    // Cancel in the quality dialog aborts the whole save: no file is written, the mark stays and
    // the recent list is unchanged.
    ScriptDialog<TCompress>(false);
    EXPECT_FALSE(f.Files.SaveAsClick());
    EXPECT_FALSE(Exists(Path("photo.jpg")));
    EXPECT_TRUE(f.Doc.IsModified());
    EXPECT_EQ(f.Recent.Captions.size(), 1u);

    SaveAnswer(Path("photo"), 2);
    // The track bar sets quality 5.
    ScriptDialog<TCompress>(true, [](TCompress& c) { c.TrackBar1Change(5); });
    ASSERT_TRUE(f.Files.SaveAsClick());
    SaveAnswer(Path("best"), 2);
    // The next dialog starts at the quality chosen last time, then raises it to 100 through the
    // up-down control.
    ScriptDialog<TCompress>(true, [](TCompress& c) {
        EXPECT_EQ(c.Quality(), 5);
        c.UpDown1Change(100);
    });
    ASSERT_TRUE(f.Files.SaveAsClick());
    // Three TCompress dialogs, one per Save As, the cancelled one included.
    EXPECT_EQ(platform.TextsOf("ShowModal"),
              (std::vector<std::string>{"TCompress", "TCompress", "TCompress"}));
    // Quality 5 gives a much smaller file than quality 100.
    EXPECT_LT(codecs::ReadWholeFile(Path("photo.jpg")).size(),
              codecs::ReadWholeFile(Path("best.jpg")).size());
    EXPECT_FALSE(f.Doc.IsModified());
}

TEST_F(Saving, GifDialogCountsColoursAndWritesTheChosenDepth) {
    StartWithPicture();
    TMainForm& f = *form;
    // Counted before saving, to compare with the count the dialog reports.
    const int colours = codecs::CountDistinctColours(f.Doc.Base());
    // Filter index 3 is the GIF row, so "anim" becomes "anim.gif".
    SaveAnswer(Path("anim"), 3);
    std::string shown;
    ScriptDialog<TGifType>(true, [&](TGifType& g) {
        shown = g.InfoText;
        // With a two-colour depth, the written file may hold at most two distinct colours.
        g.Choice = TGifType::Two;
    });
    ASSERT_TRUE(f.Files.SaveAsClick());
    // The dialog text embeds the count computed independently above.
    EXPECT_EQ(shown, "Данное изображение содержит " + std::to_string(colours) + " цветов.");
    EXPECT_LE(codecs::CountDistinctColours(codecs::LoadPicture(Path("anim.gif"))), 2);
    EXPECT_EQ(f.Files.GifType.Choice, TGifType::Two); // kept for the next use

    SaveAnswer(Path("none"), 3);
    // A cancelled GIF dialog writes nothing.
    ScriptDialog<TGifType>(false);
    EXPECT_FALSE(f.Files.SaveAsClick());
    EXPECT_FALSE(Exists(Path("none.gif")));
}

TEST_F(Saving, WritingOverAnotherExistingNameAsksFirst) {
    StartWithPicture();
    TMainForm& f = *form;
    // An existing 2×2 PNG; its width later tells whether it was replaced, since the document is 6
    // wide.
    const std::string target = MakePicture("old.png", Picture(2, 2));
    // "old" with the PNG index becomes "old.png", a name the dialog never confirmed, so the form
    // asks before overwriting it.
    SaveAnswer(Path("old"), 4);
    platform.MessageAnswers.push_back(TMsgAnswer::Cancel);
    EXPECT_FALSE(f.Files.SaveAsClick());
    EXPECT_EQ(codecs::LoadPicture(target).Width(), 2);
    EXPECT_EQ(platform.TextsOf("MessageBox").back(), "Файл " + target + " уже существует. Заменить его?");
    SaveAnswer(Path("old"), 4);
    // Ok lets the save replace the file.
    platform.MessageAnswers.push_back(TMsgAnswer::Ok);
    EXPECT_TRUE(f.Files.SaveAsClick());
    EXPECT_EQ(codecs::LoadPicture(target).Width(), 6);
    // The name the dialog confirmed itself is not asked about again.
    SaveAnswer(target, 4);
    EXPECT_TRUE(f.Files.SaveAsClick());
    EXPECT_EQ(platform.CountOf("MessageBox"), 2);
}

TEST_F(Saving, ExportItemsPreselectTheirFilter) {
    StartWithPicture();
    // Export items 0 to 4 open the save dialog preset to filter index p+1; each dialog is
    // cancelled.
    for (int p = 0; p < 5; ++p) {
        platform.SaveAnswers.push_back(std::nullopt);
        form->Files.ExportClick(p);
        EXPECT_EQ(platform.SaveOptions.back().FilterIndex, p + 1);
    }
    // Index 5 would be the project row; it returns false without opening a dialog, so the count
    // stays at five.
    EXPECT_FALSE(form->Files.ExportClick(5)); // the project filter is no export format
    EXPECT_EQ(platform.CountOf("SaveFileDialog"), 5);
    // The menu item, found by its caption, must take the same path as ExportClick(4).
    const TMenuItem* tiff = form->FindItem("Файл", "В формат TIFF");
    ASSERT_NE(tiff, nullptr);
    platform.SaveAnswers.push_back(std::nullopt);
    tiff->Handler(*form);
    EXPECT_EQ(platform.SaveOptions.back().FilterIndex, 5);
}

TEST_F(Saving, WriteFailureKeepsTheDocumentModified) {
    StartWithPicture();
    // A folder that does not exist makes the write fail.
    form->Files.OpenDialogFileName = Path("no/such/folder/x.bmp");
    // The Error escapes SaveClick to the caller.
    EXPECT_THROW(form->Files.SaveClick(), Error);
    EXPECT_TRUE(form->Doc.IsModified());
    SaveAnswer(Path("no/such/folder/y"), 4);
    EXPECT_THROW(form->Files.SaveAsClick(), Error);
    EXPECT_TRUE(form->Doc.IsModified());
    // A failed Save As does not keep the name.
    EXPECT_TRUE(form->Files.SaveDialogFileName.empty());
}

TEST_F(Saving, EmptyDocumentSavesNothing) {
    // Start without Open leaves the document empty, and neither command asks for a name.
    Start();
    EXPECT_FALSE(form->Files.SaveClick());
    EXPECT_FALSE(form->Files.SaveAsClick());
    EXPECT_EQ(platform.CountOf("SaveFileDialog"), 0);
}

TEST(SaveDialogs, CompressKeepsGaugeAndUpDownEqual) {
    // The default quality is 70.
    TCompress c;
    EXPECT_EQ(c.Quality(), 70);
    // The track bar, the up-down and the edit box mirror one another.
    c.TrackBar1Change(33);
    EXPECT_EQ(c.UpDown1, 33);
    EXPECT_EQ(c.Edit1, "33");
    // Values above 100 clamp to 100 on the track bar.
    c.UpDown1Change(150);
    EXPECT_EQ(c.TrackBar1, 100);
    c.Edit1Change("42");
    EXPECT_EQ(c.TrackBar1, 42);
    EXPECT_EQ(c.Quality(), 42);
    // Empty, zero, over-100, non-numeric and negative texts are ignored and keep the last valid
    // quality, so the edit box accepts 1 to 100.
    for (const char* bad : {"", "0", "101", "4x", "-3"}) {
        c.Edit1Change(bad);
        EXPECT_EQ(c.Quality(), 42) << bad;
    }
}

TEST(SaveDialogs, DistinctColoursIgnoreAlpha) {
    // Three pixels share the low 24 bits 0xFF0000 and differ only in alpha; with the fourth pixel,
    // 0x0000FF, that makes two colours.
    TBitmap32 b(2, 2);
    b.SetPixel(0, 0, 0xFFFF0000u);
    b.SetPixel(1, 0, 0xFFFF0000u);
    b.SetPixel(0, 1, 0xFF0000FFu);
    b.SetPixel(1, 1, 0x00FF0000u);
    TGifType g;
    // Source must be set before FormActivate, which counts its colours.
    g.Source = &b;
    g.FormActivate();
    EXPECT_EQ(g.InfoText, "Данное изображение содержит 2 цветов.");
    // Auto is the default choice.
    EXPECT_EQ(g.Colours(), codecs::GifColours::Auto);
}

TEST(SaveDialogs, SaveKindsAndTargets) {
    // Wraps SavedFormatOf in an optional so a missing row compares as nullopt.
    auto saved = [](const char* name) {
        const TFormatRow* row = SavedFormatOf(name);
        return row ? std::optional(row->Format) : std::nullopt;
    };
    // Extension matching ignores case.
    EXPECT_EQ(saved("a.JpEg"), TPictureFormat::Jpeg);
    EXPECT_EQ(saved("a.qrv"), TPictureFormat::Project);
    // TIFF has no row here, so Save cannot write it directly.
    EXPECT_EQ(saved("a.tif"), std::nullopt);
    // Only the extension of the last path part counts; a directory named ".png" does not.
    EXPECT_EQ(saved("dir.png/a"), std::nullopt);
    EXPECT_EQ(SaveAsTarget("photo.jpg", 2), (TSaveAsTarget{"photo.jpg", 2}));
    // A known extension overrides the index: ".jpg" with PNG's 4 becomes index 2.
    EXPECT_EQ(SaveAsTarget("photo.jpg", 4), (TSaveAsTarget{"photo.jpg", 2}));
    EXPECT_EQ(SaveAsTarget("photo.TIFF", 1), (TSaveAsTarget{"photo.TIFF", 5}));
    EXPECT_EQ(SaveAsTarget("photo.qrv", 4), (TSaveAsTarget{"photo.qrv", kProjectFilterIndex}));
    // Only the final extension counts: ".old" is unknown, so index 4's ".png" is appended.
    EXPECT_EQ(SaveAsTarget("photo.png.old", 4), (TSaveAsTarget{"photo.png.old.png", 4}));
    // Index 6 gives kProjectFilterIndex, and the bare name gets ".qrv" appended despite the ".jpg"
    // directory.
    EXPECT_EQ(SaveAsTarget("dir.jpg/photo", 6), (TSaveAsTarget{"dir.jpg/photo.qrv", kProjectFilterIndex}));
}

TEST_F(Saving, OneFormatTableGivesTheFilterAndTheExportItems) {
    Start();
    // Six rows in this order make filter indices 1 to 6 BMP, JPEG, GIF, PNG, TIFF and the project,
    // the numbering the other tests use.
    EXPECT_EQ(kSaveFilter, "Bitmaps (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|GIF Image (*.gif)|*.gif|"
                           "PNG Image (*.png)|*.png|TIFF Image (*.tif)|*.tif|Проект Korvalis (*.qrv)|*.qrv");
    // The export submenu lists the table's exporting rows in order, each preselecting its filter.
    const TMenuItem* exports = form->FindItem("Файл", "Экспорт изображения");
    ASSERT_NE(exports, nullptr);
    const char* captions[] = {"В формат BMP", "В формат JPEG", "В формат GIF", "В формат PNG",
                              "В формат TIFF"};
    ASSERT_EQ(exports->Items.size(), std::size(captions));
    // ExportFormat(p) counts from zero while filter indices start at 1; both lookups must give the
    // same extension.
    for (int p = 0; p < int(std::size(captions)); ++p) {
        EXPECT_EQ(exports->Items[std::size_t(p)].Caption, captions[p]);
        ASSERT_NE(ExportFormat(p), nullptr);
        EXPECT_EQ(SaveAsExtension(FilterIndexOf(ExportFormat(p)->Format)), SaveAsExtension(p + 1));
    }
    // An index out of range on either side gives null.
    EXPECT_EQ(ExportFormat(-1), nullptr);
    EXPECT_EQ(ExportFormat(5), nullptr); // the project is saved, not exported
}
