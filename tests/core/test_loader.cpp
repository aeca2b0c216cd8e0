// The generic picture loader (extension rules, dispatch, error texts) and the whole-file helpers.
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "tests/support/image_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using kv::TBitmap32;
using kv::codecs::Bytes;
using kv::test::ErrorOf;
using kv::test::kCorpus;
using kv::test::SamePixels;

namespace {

// A fresh folder per test, removed afterwards.
class LoaderTest : public ::testing::Test {
  protected:
    // Names the folder after the process id and the test, so concurrent runs and separate tests
    // never share it; a folder left by an earlier run is cleared before it is created, which keeps
    // directory counts such as the one in WriteWholeFileReplacesCompletely exact.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kv_loader_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // WriteIntoAReadOnlyFolder takes away the owner's write right, and remove_all could not
        // delete the files inside without it; the error_code overloads keep TearDown from
        // throwing.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Overwrites an existing copy and returns the full path, so a test can give a corpus file
    // whatever name and extension it needs.
    std::string Copy(const fs::path& from, const std::string& name) const {
        fs::copy_file(from, dir / name, fs::copy_options::overwrite_existing);
        return Path(name);
    }
    fs::path dir;
};

// Gives the text of the kv::Error thrown by LoadPicture, or an empty string when loading succeeds.
std::string LoadError(const std::string& file) {
    return ErrorOf([&] { kv::codecs::LoadPicture(file); });
}

// Only the part after the last '/' or '\' counts and the result is lower-cased; a lone trailing
// point gives ".", and a name that starts with a point still has that extension.
TEST(ExtensionOf, LastPathComponentLowerCased) {
    struct Case {
        const char* name;
        const char* ext;
    } cases[] = {
        {"photo.jpg", ".jpg"},
        {"PHOTO.JPG", ".jpg"},
        {"a.Jpeg", ".jpeg"},
        {"pic.jpe", ".jpe"},
        {"/home/u/a.b/file", ""},
        {"a.b/file.PNG", ".png"},
        {"C:\\My.Photos\\file", ""},
        {"archive.tar.GZ", ".gz"},
        {"noext", ""},
        {"trailing.", "."},
        {"", ""},
        {"dir/.bmp", ".bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::codecs::ExtensionOf(c.name), c.ext) << c.name;
}

TEST(LoadPicture, UnknownExtensionsKeepTheirCaseInTheMessage) {
    // None of these files exist, so the extension is rejected before any reading, and the message
    // shows it in its original case rather than lower-cased.
    EXPECT_EQ(LoadError("/nowhere/picture.xyz"), "Unknown picture file extension (.xyz)");
    EXPECT_EQ(LoadError("/nowhere/Picture.XyZ"), "Unknown picture file extension (.XyZ)");
    // A point in a folder name is no extension.
    EXPECT_EQ(LoadError("/nowhere/a.bmp/file"), "Unknown picture file extension (.)");
    EXPECT_EQ(LoadError("/nowhere/file.webp"), "Unknown picture file extension (.webp)");
}

// The core alone has no metafile renderer (the programs install theirs).
TEST(LoadPicture, MetafilesWithoutARendererFailWithAClearMessage) {
    // The metafile refusal names the whole path, and upper-case EMF is caught the same way.
    for (const char* f : {"/x/drawing.wmf", "/x/drawing.EMF"})
        EXPECT_EQ(LoadError(f), std::string(f) + ": metafiles (.wmf, .emf) cannot be drawn by this program");
}

// Each extension, in mixed case, reaches its decoder: the loader gives exactly what the decoder
// gives for the same bytes (or the same error).
TEST_F(LoaderTest, ExtensionsPickTheirDecoderCaseInsensitively) {
    using Decoder = TBitmap32 (*)(const std::uint8_t*, std::size_t, const std::string&);
    // source is a corpus file, name is the mixed-case name it is copied to, and decode is the
    // decoder that extension must reach.
    struct Case {
        const char* source;
        const char* name;
        Decoder decode;
    } cases[] = {
        {"jpeg/pillow/hopper.jpg", "a.JPG", kv::codecs::DecodeJPEG},
        {"jpeg/pillow/hopper.jpg", "b.Jpeg", kv::codecs::DecodeJPEG},
        {"jpeg/pillow/hopper.jpg", "c.jpe", kv::codecs::DecodeJPEG},
        {"png/pngsuite/basn6a08.png", "d.PNG", kv::codecs::DecodePNG},
        {"gif/libgdiplus/test.gif", "e.Gif", kv::codecs::DecodeGIF},
        {"ico/pillow/python.ico", "f.ICO", kv::codecs::DecodeICO},
        {"ico/pillow/deerstalker.cur", "g.cur", kv::codecs::DecodeICO},
        {"pcx/pillow/odd_stride.pcx", "h.PCX", kv::codecs::DecodePCX},
        {"tga/pillow/200x32_p_bl_raw_origin.tga", "i.Tga", kv::codecs::DecodeTGA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy carries the new name, so only its extension can choose the decoder.
        const std::string file = Copy(kCorpus / c.source, c.name);
        const Bytes bytes = kv::codecs::ReadWholeFile(file);
        std::string want;
        TBitmap32 direct;
        // The decoder gets the same path as its name argument, so a refusal here must give word
        // for word the same text as LoadPicture.
        try {
            direct = c.decode(bytes.data(), bytes.size(), file);
        } catch (const kv::Error& e) {
            want = e.what();
        }
        EXPECT_EQ(LoadError(file), want);
        // Pixels are compared only when decoding succeeded; otherwise matching the error text is
        // the whole check.
        if (want.empty()) {
            EXPECT_TRUE(SamePixels(kv::codecs::LoadPicture(file), direct));
        }
    }
}

// The generic opener reads a 32-bit BMP whose fourth bytes are all 0 as opaque; one with any
// non-zero fourth byte keeps its alpha.
TEST_F(LoaderTest, BmpThroughTheGenericOpener) {
    TBitmap32 bmp(2, 2);
    // Every pixel has a fourth byte of 0, so the opener must read the picture as opaque:
    // 0x00123456 comes back as 0xFF123456.
    bmp.Clear(0x00123456);
    Bytes b = kv::codecs::EncodeBMP32(bmp);
    kv::codecs::WriteWholeFile(Path("zero.BMP"), b.data(), b.size());
    const TBitmap32 opaque = kv::codecs::LoadPicture(Path("zero.BMP"));
    EXPECT_EQ(opaque.Pixel(1, 1), 0xFF123456u);

    // A single non-zero alpha makes every alpha count, so pixel (1, 1) keeps its alpha of 0.
    bmp.SetPixel(0, 0, 0x80123456);
    b = kv::codecs::EncodeBMP32(bmp);
    kv::codecs::WriteWholeFile(Path("some.bmp"), b.data(), b.size());
    const TBitmap32 kept = kv::codecs::LoadPicture(Path("some.bmp"));
    EXPECT_EQ(kept.Pixel(0, 0), 0x80123456u);
    EXPECT_EQ(kept.Pixel(1, 1), 0x00123456u);

    // Damaged content: the decoder's error, naming the file.
    b.resize(60);
    // Cut to 60 bytes, the file must be refused as truncated, with the path in front of the
    // decoder's text.
    kv::codecs::WriteWholeFile(Path("cut.bmp"), b.data(), b.size());
    EXPECT_EQ(LoadError(Path("cut.bmp")), Path("cut.bmp") + ": truncated BMP file");
}

TEST_F(LoaderTest, FileSystemErrorsNameTheFile) {
    // File system errors give the path, then the system's own text for the error.
    EXPECT_EQ(LoadError(Path("missing.png")), Path("missing.png") + ": No such file or directory");
    EXPECT_THROW(kv::codecs::ReadWholeFile(dir.string()), kv::Error);
    try {
        kv::codecs::ReadWholeFile(dir.string());
    } catch (const kv::Error& e) {
        EXPECT_EQ(std::string(e.what()), dir.string() + ": Is a directory");
    }
    const std::uint8_t x = 1;
    try {
        // A missing parent folder must fail, not be created.
        kv::codecs::WriteWholeFile(Path("no/such/folder/out.bmp"), &x, 1);
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const kv::Error& e) {
        EXPECT_EQ(std::string(e.what()), Path("no/such/folder/out.bmp") + ": No such file or directory");
    }
}

TEST_F(LoaderTest, WriteWholeFileReplacesCompletelyAndLeavesNoTemporaryFile) {
    const std::string file = Path("out.bin");
    // Writing 300000 bytes and then 3 checks that the file is cut to the new length and not
    // overwritten only at its start.
    Bytes big(300000, 7), small = {1, 2, 3};
    kv::codecs::WriteWholeFile(file, big.data(), big.size());
    EXPECT_EQ(kv::codecs::ReadWholeFile(file), big);
    ::chmod(file.c_str(), 0640);
    kv::codecs::WriteWholeFile(file, small.data(), small.size());
    EXPECT_EQ(kv::codecs::ReadWholeFile(file), small);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The file was set to 0640 between the writes; the second write must keep that mode.
    EXPECT_EQ(st.st_mode & 0777, 0640u); // an existing file keeps its permissions
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++entries;
    }
    // Only out.bin is left in the folder, so no temporary file survives the writes.
    EXPECT_EQ(entries, 1);
    // Empty content is a valid file.
    kv::codecs::WriteWholeFile(file, nullptr, 0);
    EXPECT_TRUE(kv::codecs::ReadWholeFile(file).empty());
}

TEST_F(LoaderTest, WriteIntoAReadOnlyFolderKeepsTheOldFile) {
    // The super-user ignores folder permissions, so the write would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
    const std::string file = Path("keep.bin");
    const Bytes old = {9, 9};
    kv::codecs::WriteWholeFile(file, old.data(), old.size());
    // Removing the folder's write right must make the next write fail even though keep.bin itself
    // stays writable, and the old content must still be there.
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
    const std::uint8_t x = 1;
    try {
        kv::codecs::WriteWholeFile(file, &x, 1);
        ADD_FAILURE() << "wrote into a read-only folder";
    } catch (const kv::Error& e) {
        EXPECT_EQ(std::string(e.what()), file + ": Permission denied");
    }
    EXPECT_EQ(kv::codecs::ReadWholeFile(file), old);
}

} // namespace

// The header size agrees with the decoded picture for every JPEG and PNG of the corpus the loader
// opens (a header it cannot read gives no size, never a wrong one), and is read for the common
// layouts: progressive, large APP segments, several APP13 segments, PNG.
TEST_F(LoaderTest, HeaderSizeAgreesWithTheDecodedPicture) {
    // sized counts the files whose header gave a size; more than 20 are needed so the check cannot
    // pass on an almost empty set.
    int sized = 0;
    for (const char* folder : {"jpeg", "png"})
        for (const auto& e : fs::recursive_directory_iterator(fs::path(kCorpus) / folder)) {
            const std::string ext = kv::codecs::ExtensionOf(e.path().string());
            // Only the .jpg and .png extensions are checked; other files under these folders are
            // skipped.
            if (ext != ".jpg" && ext != ".png") continue;
            SCOPED_TRACE(e.path().string());
            TBitmap32 decoded;
            // Files the loader refuses have nothing to compare against, so they are skipped.
            try {
                decoded = kv::codecs::LoadPicture(e.path().string());
            } catch (const kv::Error&) {
                continue;
            }
            const auto size = kv::codecs::ReadPictureSize(e.path().string());
            // Giving no size is allowed; only a size that differs from the decoded one fails.
            if (!size) continue;
            ++sized;
            EXPECT_EQ(size->width, decoded.Width());
            EXPECT_EQ(size->height, decoded.Height());
        }
    EXPECT_GT(sized, 20);
    // These files have the layouts named above, and each must give a size.
    for (const char* f : {"jpeg/libjpeg-turbo/testimgint.jpg", "jpeg/pillow/icc_profile_big.jpg",
                          "jpeg/pillow/app13-multiple.jpg", "png/pngsuite/basn2c08.png"})
        EXPECT_TRUE(kv::codecs::ReadPictureSize((fs::path(kCorpus) / f).string())) << f;

    // Cut inside the header, another extension, no file: no size.
    const fs::path orig = fs::path(kCorpus) / "jpeg/libjpeg-turbo/testorig.jpg";
    const Bytes whole = kv::codecs::ReadWholeFile(orig.string());
    // Only the first 40 bytes of the JPEG are written, so its header is cut short.
    kv::codecs::WriteWholeFile(Path("cut.jpg"), whole.data(), 40);
    EXPECT_FALSE(kv::codecs::ReadPictureSize(Path("cut.jpg")));
    // The same JPEG bytes under a .bmp name give no size, so the extension decides whether the
    // header is read.
    EXPECT_FALSE(kv::codecs::ReadPictureSize(Copy(orig, "same.bmp")));
    EXPECT_FALSE(kv::codecs::ReadPictureSize(Path("missing.jpg")));
}
