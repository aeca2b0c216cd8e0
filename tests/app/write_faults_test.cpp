// Every writer against a disk that fails: a full disk, a read-only folder and a write that fails
// after N bytes. The previous files stay as they were, no temporary file is left, the error reaches
// the user with its reason, and a failed save leaves the document marked as modified.
#include "core/codecs/codecs.h"
#include "core/codecs/fileio.h"
#include "document/file_commands.h"
#include "document/mainform.h"
#include "document/saving.h"
#include "document/settings.h"
#include "effects/browser.h"
#include "frames/caption.h"
#include "frames/presets.h"
#include "tests/app/batch_fixture.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace kv {
namespace {

namespace fs = std::filesystem;

enum class TFault { Full, ReadOnly, Injected };

const char* FaultName(TFault f) {
    return f == TFault::Full ? "full" : f == TFault::ReadOnly ? "read-only" : "injected";
}

using TFiles = std::map<std::string, codecs::Bytes>;

// Every regular file under a folder with its bytes, by path relative to the folder.
TFiles Snapshot(const fs::path& folder) {
    TFiles files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).string()] = codecs::ReadWholeFile(e.path());
    return files;
}

// What differs between the folder now and the files it may hold: each file must be one of its
// allowed versions (its previous bytes, or a complete new version like a sound write's).
std::string Lost(const TFiles& now, const TFiles& before, const TFiles& whole = {}) {
    std::string out;
    for (const auto& [name, bytes] : now) {
        const bool old = before.count(name) && before.at(name) == bytes;
        // A sample drawn with random noise differs from run to run in its pixels only: a new
        // version is complete when it has the sound write's size and header.
        const bool complete =
            whole.count(name) && whole.at(name).size() == bytes.size() &&
            std::equal(bytes.begin(), bytes.begin() + std::min<std::ptrdiff_t>(54, bytes.size()),
                       whole.at(name).begin());
        if (!old && !complete) out += (before.count(name) ? " changed: " : " left behind: ") + name + ";";
    }
    for (const auto& [name, bytes] : before)
        if (!now.count(name)) out += " gone: " + name + ";";
    return out;
}

void Put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A folder whose disk is made to fail once its previous files are in place. Full and (as root)
// read-only use a small tmpfs mounted for the test; without root, a full disk cannot be made and
// a read-only folder is one without write permission.
class TFailingDisk {
  public:
    TFailingDisk(TFault kind, const std::string& name) : fKind(kind) {
        fRoot = fs::temp_directory_path() / ("kv_wfault_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(fRoot);
        fs::create_directories(fRoot);
        if (kind != TFault::Injected && ::geteuid() == 0) {
            if (::mount("tmpfs", fRoot.c_str(), "tmpfs", 0, "size=2m") != 0)
                fSkip = std::string("cannot mount a tmpfs here even as root: ") + std::strerror(errno);
            else
                fMounted = true;
        } else if (kind == TFault::Full) {
            fSkip = "a full disk needs a tmpfs, which only root can mount";
        }
        Folder = fRoot / "d";
        if (fSkip.empty()) fs::create_directories(Folder);
    }
    ~TFailingDisk() {
        std::error_code ec;
        if (fMounted) {
            ::umount2(fRoot.c_str(), MNT_DETACH);
        } else if (fs::exists(Folder, ec)) {
            for (const auto& e : fs::recursive_directory_iterator(Folder, ec))
                if (e.is_directory(ec)) ::chmod(e.path().c_str(), 0755);
            ::chmod(Folder.c_str(), 0755);
        }
        fs::remove_all(fRoot, ec);
    }
    const std::string& Skip() const { return fSkip; }

    // Makes the disk fail from now on.
    void Break() {
        if (fKind == TFault::Full) {
            // One filler outside the folder takes every free block.
            const int fd = ::open((fRoot / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            std::vector<char> block(65536, 'f');
            for (std::size_t n = block.size(); n > 0;)
                if (::write(fd, block.data(), n) < 0) n /= 2;
            ::close(fd);
        } else if (fKind == TFault::ReadOnly) {
            if (fMounted) {
                ASSERT_EQ(::mount("tmpfs", fRoot.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=2m"), 0)
                    << std::strerror(errno);
            } else {
                for (const auto& e : fs::recursive_directory_iterator(Folder))
                    if (e.is_directory()) ::chmod(e.path().c_str(), 0555);
                ::chmod(Folder.c_str(), 0555);
            }
        }
    }
    // The reason the user is told.
    std::string Reason(int injected) const {
        if (fKind == TFault::Full) return std::strerror(ENOSPC);
        if (fKind == TFault::ReadOnly) return std::strerror(fMounted ? EROFS : EACCES);
        return std::strerror(injected);
    }

    fs::path Folder;

  private:
    TFault fKind;
    fs::path fRoot;
    bool fMounted = false;
    std::string fSkip;
};

// An editor on the scripted platform with a small picture open and changed.
struct TEditor {
    fs::path home;
    FakePlatform platform;
    std::unique_ptr<TMainForm> form;

    TEditor() {
        // One editor at a time per process: the same home makes the same recent-files list.
        home = fs::temp_directory_path() / ("kv_wfault_home_" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home / "prog");
        platform.ProgramDir = (home / "prog").string() + "/";
        form = std::make_unique<TMainForm>(platform);
        form->FormCreate();
        form->Doc.ImgView.SetClientSize(800, 600);
        TBitmap32 pic(24, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                pic.SetPixel(x, y, Color32(10 * x, 15 * y, 99, 255));
        const std::string path = (home / "photo.bmp").string();
        codecs::SaveBMP24(pic, path);
        platform.OpenAnswers.push_back(TFileDialogResult{path, 1});
        form->Files.OpenClick();
        form->Doc.Modified = kMarkModified;
    }
    ~TEditor() {
        form.reset();
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    // Points every data and settings path of the editor at a folder.
    void UseFolder(const fs::path& folder) {
        form->Folders.Program = form->Folders.UserConfig = form->Folders.UserData = folder;
        form->Folders.ProgramWritable = true;
    }
};

struct TWriter {
    const char* name;
    // The files the folder holds before the write.
    std::function<void(const fs::path&)> previous;
    // Writes through the command the user gives; a failure surfaces as the exception the window shows.
    std::function<void(TEditor&, const fs::path&)> write;
    // The files are independent (settings, samples): a failure may leave the ones written before
    // it complete and new. Otherwise the command writes all or nothing.
    bool independentFiles = false;
};

// "Сохранить как..." with the format's filter; the JPEG and GIF option windows are confirmed.
void SaveAs(TEditor& e, const fs::path& target, TPictureFormat format) {
    e.platform.SaveAnswers.push_back(TFileDialogResult{target.string(), FilterIndexOf(format)});
    e.platform.ModalScripts.push_back([](TDialogModel&) { return TModalResult::Ok; });
    e.form->Files.SaveAsClick();
    e.platform.ModalScripts.clear();
}

TWriter PictureWriter(const char* name, const char* file, TPictureFormat format) {
    return {name, [file](const fs::path& d) { Put(d / file, std::string("previous ") + file); },
            [file, format](TEditor& e, const fs::path& d) { SaveAs(e, d / file, format); }};
}

std::vector<TWriter> Writers() {
    return {
        PictureWriter("bmp", "out.bmp", TPictureFormat::Bmp),
        PictureWriter("jpeg", "out.jpg", TPictureFormat::Jpeg),
        PictureWriter("gif", "out.gif", TPictureFormat::Gif),
        PictureWriter("png", "out.png", TPictureFormat::Png),
        PictureWriter("tiff", "out.tif", TPictureFormat::Tiff),
        PictureWriter("project", "out.qrv", TPictureFormat::Project),
        {"settings",
         [](const fs::path& d) {
             Put(d / "Dirs.lst", "old list\r\n");
             Put(d / "View.atp", "old view\r\n");
             Put(d / "CForm.atp", std::string(56, '\x01'));
         },
         [](TEditor& e, const fs::path& d) {
             e.UseFolder(d);
             e.form->Recent.Add("/photos/a.jpg");
             e.form->FormClose();
         },
         true},
        {"presets",
         [](const fs::path& d) {
             Put(d / "Presets.lst", std::string(kPresetRecordSize, '\0'));
             Put(d / "Presets" / "00.bmp", "previous picture");
         },
         [](TEditor& e, const fs::path& d) {
             e.UseFolder(d);
             SavePreset(e.form->Doc, FrameSettings{}, e.form->Folders);
         }},
        {"effect samples",
         [](const fs::path& d) {
             for (const std::string& n : BrowserSampleNames())
                 Put(d / "EXAMPLES" / "BROWSER" / n, "previous " + n);
         },
         [](TEditor& e, const fs::path& d) {
             e.UseFolder(d);
             TBrowser browser(*e.form);
             browser.FormActivate();
         },
         true},
        {"caption text", [](const fs::path& d) { Put(d / "caption.txt", "previous caption"); },
         [](TEditor& e, const fs::path& d) {
             TTexter texter(*e.form);
             texter.Rtf.SetText("Шпицберген\nлето");
             e.platform.SaveAnswers.push_back(TFileDialogResult{(d / "caption.txt").string(), 2});
             texter.SaveTextClick();
         }},
    };
}

// Runs one writer against one broken disk and checks that nothing was lost.
void ExpectNothingLost(const TWriter& w, TFault fault, std::size_t injectAfter = 0, int err = ENOSPC,
                       const TFiles& whole = {}) {
    SCOPED_TRACE(
        std::string(w.name) + ", " + FaultName(fault) + " disk" +
        (fault == TFault::Injected ? ", fails after " + std::to_string(injectAfter) + " bytes" : ""));
    const std::string tag = std::string(w.name) + "_" + FaultName(fault) + "_" + std::to_string(injectAfter);
    TFailingDisk disk(fault, tag);
    if (!disk.Skip().empty()) GTEST_SKIP() << disk.Skip();
    TEditor editor;
    w.previous(disk.Folder);
    const auto before = Snapshot(disk.Folder);
    disk.Break();

    std::string shown;
    {
        std::unique_ptr<codecs::fileio::TWriteFault> armed;
        if (fault == TFault::Injected)
            armed = std::make_unique<codecs::fileio::TWriteFault>(injectAfter, err);
        try {
            w.write(editor, disk.Folder);
        } catch (const std::exception& ex) {
            shown = ex.what();
        }
        if (armed) {
            EXPECT_TRUE(armed->Fired());
        }
    }
    EXPECT_NE(shown.find(disk.Reason(err)), std::string::npos) << "the user was told: \"" << shown << "\"";
    EXPECT_EQ(Lost(Snapshot(disk.Folder), before, w.independentFiles ? whole : TFiles{}), "");
    EXPECT_EQ(editor.form->Doc.Modified, kMarkModified);
}

class WriteFaults : public ::testing::TestWithParam<TWriter> {};

TEST_P(WriteFaults, FullDiskLosesNothing) {
    ExpectNothingLost(GetParam(), TFault::Full);
}

TEST_P(WriteFaults, ReadOnlyFolderLosesNothing) {
    ExpectNothingLost(GetParam(), TFault::ReadOnly);
}

// The byte counts come from a sound write of the same content: the fault falls on the first byte,
// the second, the middle and the last byte of everything the command writes.
TEST_P(WriteFaults, FailureAfterNBytesLosesNothing) {
    const TWriter& w = GetParam();
    std::size_t total = 0;
    TFiles whole;
    {
        TFailingDisk scratch(TFault::Injected, std::string(w.name) + "_sound");
        TEditor editor;
        w.previous(scratch.Folder);
        const TFiles before = Snapshot(scratch.Folder);
        w.write(editor, scratch.Folder);
        whole = Snapshot(scratch.Folder);
        for (const auto& [name, bytes] : whole)
            if (!before.count(name) || before.at(name) != bytes) total += bytes.size();
    }
    ASSERT_GT(total, 1u);
    for (std::size_t n : {std::size_t(0), std::size_t(1), total / 2, total - 1})
        for (int err : {ENOSPC, EIO})
            ExpectNothingLost(w, TFault::Injected, n, err, whole);
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteFaults, ::testing::ValuesIn(Writers()), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (c == ' ') c = '_';
    return n;
});

// The batch tool's output on a broken disk: the old output stays, no temporary file, the reason
// on stderr and a failing exit status.
class BatchWriteFaults : public batchtest::BatchTest, public ::testing::WithParamInterface<TFault> {};

TEST_P(BatchWriteFaults, OldOutputKept) {
    TFailingDisk disk(GetParam(), std::string("batch_") + FaultName(GetParam()));
    if (!disk.Skip().empty()) GTEST_SKIP() << disk.Skip();
    TBitmap32 pic(40, 30);
    pic.Clear(Color32(200, 30, 30, 255));
    codecs::SaveBMP24(pic, Path("in.bmp"));
    Put(disk.Folder / "out.png", "previous output");
    const auto before = Snapshot(disk.Folder);
    disk.Break();
    const batchtest::RunResult r =
        Run({"--overwrite", "-o", (disk.Folder / "out.png").string(), Path("in.bmp")});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(disk.Reason(0)), std::string::npos) << r.err;
    EXPECT_EQ(Lost(Snapshot(disk.Folder), before), "");
}

INSTANTIATE_TEST_SUITE_P(Disks, BatchWriteFaults, ::testing::Values(TFault::Full, TFault::ReadOnly),
                         [](const auto& info) {
                             return std::string(info.param == TFault::Full ? "Full" : "ReadOnly");
                         });

// The installed presets are copied to the user's folder on the first save when the program folder
// is read-only. On a failing user disk the copy reports the fault, leaves no partial picture (a
// later copy skips the pictures already there) and no preset file, so it is tried again next time.
class SeedingWriteFaults : public ::testing::TestWithParam<TFault> {};

TEST_P(SeedingWriteFaults, CopyOfTheInstalledPresetsLeavesNoPartialFile) {
    TFailingDisk disk(GetParam(), std::string("seed_") + FaultName(GetParam()));
    if (!disk.Skip().empty()) GTEST_SKIP() << disk.Skip();
    TEditor editor;
    const fs::path program = editor.home / "prog";
    Put(program / "Presets.lst", std::string(kPresetRecordSize, '\0'));
    // Pictures larger than the free space, so that a copy breaks off in the middle.
    for (const char* name : {"00.bmp", "01.bmp"})
        Put(program / "Presets" / name, std::string(3 << 20, name[1]));
    TDataFolders folders = editor.form->Folders;
    folders.Program = program;
    folders.ProgramWritable = false;
    folders.UserData = disk.Folder;
    // The full disk is left with room for the small files: the 3 MB pictures overfill its 2 MB.
    if (GetParam() != TFault::Full) disk.Break();
    std::string shown;
    try {
        SavePreset(editor.form->Doc, FrameSettings{}, folders);
    } catch (const std::exception& ex) {
        shown = ex.what();
    }
    EXPECT_NE(shown.find(disk.Reason(0)), std::string::npos) << "the user was told: \"" << shown << "\"";
    EXPECT_EQ(Lost(Snapshot(disk.Folder), {}), "");
    EXPECT_FALSE(fs::exists(disk.Folder / "Presets.lst")) << "the copy would not be tried again";
}

INSTANTIATE_TEST_SUITE_P(Disks, SeedingWriteFaults, ::testing::Values(TFault::Full, TFault::ReadOnly),
                         [](const auto& info) {
                             return std::string(info.param == TFault::Full ? "Full" : "ReadOnly");
                         });

} // namespace
} // namespace kv
