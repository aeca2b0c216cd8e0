// Whole-file reading and writing, and the generic picture loader.
#include "core/codecs/fileio.h"
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "core/progress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>

namespace kv::codecs {

namespace {

// Never returns, so callers can use it as the last step of an error path; the message is the file
// name followed by the system text for err.
[[noreturn]] void FileError(const std::string& fileName, int err) {
    throw Error(fileName + ": " + std::strerror(err));
}

// Closes the descriptor on every path out of the caller.
struct Fd {
    // -1 means there is nothing to close; code that closes the descriptor by hand sets this back
    // to -1 so the destructor does not close it a second time.
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Large files go out in pieces, each reported, so the window stays painted while they are written.
constexpr std::size_t kIoPiece = std::size_t(8) << 20;

// The armed test fault: bytes still allowed, or -1 when unarmed.
std::atomic<long long> gFaultBudget{-1};
// The errno that FaultAllows reports once the budget is used up.
std::atomic<int> gFaultErr{0};
std::atomic<bool> gFaultFired{false};

// How many of n bytes the fault lets through; 0 with errno set means fail now.
std::size_t FaultAllows(std::size_t n) {
    // If another thread changes the budget between the load and the exchange,
    // compare_exchange_weak fails, refreshes left and the loop tries again. Example: with a budget
    // of 10, asking for 8 gives 8 and leaves 2, the next request for 8 gives 2 and leaves 0, and
    // the request after that fails.
    for (;;) {
        long long left = gFaultBudget.load(std::memory_order_relaxed);
        if (left < 0) return n;
        if (left == 0) {
            gFaultFired.store(true);
            errno = gFaultErr.load();
            return 0;
        }
        const std::size_t k = std::min<std::size_t>(n, std::size_t(left));
        if (gFaultBudget.compare_exchange_weak(left, left - (long long)k)) return k;
    }
}

} // namespace

namespace fileio {

TWriteFault::TWriteFault(std::size_t bytes, int err) {
    gFaultErr.store(err);
    gFaultFired.store(false);
    // The count is clamped to 2^62 so that the cast to a signed value stays positive; a huge
    // size_t could otherwise wrap to -1, which means unarmed.
    gFaultBudget.store((long long)std::min<std::size_t>(bytes, std::size_t(1) << 62));
}
TWriteFault::~TWriteFault() {
    // Disarms the fault: with the budget at -1, FaultAllows lets every byte through.
    gFaultBudget.store(-1);
}
bool TWriteFault::Fired() const {
    return gFaultFired.load();
}

} // namespace fileio

// Progress is reported before each piece. Example: 20 MiB goes out as 8, 8 and 4 MiB pieces,
// reported at 0, 0.4 and 0.8. With n == 0 the loop never runs, so total is never used as a
// divisor.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    const std::size_t total = n;
    while (n > 0) {
        progress::Report(double(total - n) / double(total));
        std::size_t chunk = std::min(n, kIoPiece);
        // A single relaxed load keeps the unarmed path away from the compare-exchange loop.
        if (gFaultBudget.load(std::memory_order_relaxed) >= 0) {
            chunk = FaultAllows(chunk);
            if (chunk == 0) return false;
        }
        ssize_t k = ::write(fd, p, chunk);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A zero-byte write of a non-empty piece would otherwise repeat forever, so it is turned
        // into an EIO failure.
        if (k == 0) {
            errno = EIO;
            return false;
        }
        p += k;
        n -= std::size_t(k);
    }
    return true;
}

Bytes ReadWholeFile(const std::string& fileName) {
    Fd f;
    // The open is retried when a signal interrupts it.
    do
        f.fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    while (f.fd < 0 && errno == EINTR);
    if (f.fd < 0) FileError(fileName, errno);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) FileError(fileName, errno);
    if (S_ISDIR(st.st_mode)) FileError(fileName, EISDIR);

    Bytes out;
    try {
        // The size is a hint only: a file that grows or shrinks while it is read is still read whole.
        out.resize(S_ISREG(st.st_mode) && st.st_size > 0 ? std::size_t(st.st_size) + 1 : 65536);
        std::size_t used = 0;
        for (;;) {
            // The buffer doubles when full, so more data than the hint is still read.
            if (used == out.size()) out.resize(out.size() * 2);
            progress::Report(double(used) / double(out.size()));
            ssize_t k = ::read(f.fd, out.data() + used, std::min(out.size() - used, kIoPiece));
            if (k < 0) {
                if (errno == EINTR) continue;
                FileError(fileName, errno);
            }
            if (k == 0) break;
            used += std::size_t(k);
        }
        // Trims the buffer to the bytes actually read.
        out.resize(used);
    } catch (const std::bad_alloc&) {
        throw Error(fileName + ": not enough memory to read the file");
    }
    return out;
}

// The data goes to a new temporary file in the same folder, which is synced, closed and then
// renamed over the target. Readers therefore see either the old content or the new content in
// full.
void WriteWholeFile(const std::string& fileName, const std::uint8_t* data, std::size_t n) {
    namespace fs = std::filesystem;
    // A symbolic link keeps pointing at the file it names: the new content replaces the target.
    fs::path target(fileName);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        // If resolving the link fails, target stays the link path, and the rename then replaces
        // the link itself.
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string base = target.filename().string();

    // The temporary file lives in the target's folder so that the rename stays on one file system.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    Fd f;
    std::string tmp;
    // O_EXCL makes the open fail with EEXIST when the name is already taken; a fresh name is then
    // built from the pid, a counter and a random number, up to 100 tries. EINTR also retries, and
    // any other error stops at once.
    for (int attempt = 0; attempt < 100 && f.fd < 0; ++attempt) {
        tmp = (dir / ("." + base + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                      "-" + std::to_string(rd() % 100000)))
                  .string();
        f.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (f.fd < 0 && errno != EEXIST && errno != EINTR) FileError(fileName, errno);
    }
    if (f.fd < 0) FileError(fileName, EEXIST);

    // Removes the partial temporary file; fd is cleared first so Fd's destructor does not close it
    // again.
    auto fail = [&](int err) {
        ::close(f.fd);
        f.fd = -1;
        ::unlink(tmp.c_str());
        FileError(fileName, err);
    };
    // An existing file keeps its permissions.
    struct stat st {};
    // stat follows links. Only an existing regular file passes its mode bits, including the
    // setuid, setgid and sticky bits, to the new file; otherwise the file keeps 0666 less the
    // umask.
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(f.fd, st.st_mode & 07777);
    if (!WriteAll(f.fd, data, n)) fail(errno);
    // EINVAL and EROFS come from descriptors that cannot be synced; they are not treated as
    // failures.
    if (::fsync(f.fd) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
    // close can report a write error that was deferred. The descriptor is released whatever the
    // result, so fd is cleared before the cleanup.
    if (::close(f.fd) != 0) {
        f.fd = -1;
        int err = errno;
        ::unlink(tmp.c_str());
        FileError(fileName, err);
    }
    f.fd = -1;
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        FileError(fileName, err);
    }
}

namespace {

// The last path component (either separator counts).
std::string LastComponent(const std::string& fileName) {
    // Example: "a\\b/c.PNG" gives "c.PNG".
    std::size_t slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// Extension of the last path component with its point, in its original case; "" when none.
std::string RawExtension(const std::string& fileName) {
    std::string last = LastComponent(fileName);
    // Only the last component is searched: "dir.v2/file" gives "", "x.tar.GZ" gives ".GZ", and
    // ".bashrc" gives ".bashrc".
    std::size_t dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : last.substr(dot);
}

} // namespace

std::string ExtensionOf(const std::string& fileName) {
    std::string ext = RawExtension(fileName);
    // Only ASCII letters are lowered.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

namespace {
// Null means no metafile decoder has been set; being atomic lets the setter and LoadPicture run on
// different threads.
std::atomic<MetafileDecoder> gMetafileDecoder{nullptr};
} // namespace

void SetMetafileDecoder(MetafileDecoder decoder) {
    gMetafileDecoder.store(decoder);
}

namespace {

unsigned Be16(const unsigned char* p) {
    return unsigned(p[0]) << 8 | p[1];
}

// Walks the JPEG markers up to the first frame header; only marker lengths and that header are read.
std::optional<PictureSize> JpegHeaderSize(std::istream& f) {
    unsigned char b[8];
    // The file must start with the FF D8 marker.
    if (!f.read(reinterpret_cast<char*>(b), 2) || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    for (;;) {
        int c = f.get();
        if (c != 0xFF) return std::nullopt;
        while (c == 0xFF)
            c = f.get(); // fill bytes
        if (c == EOF) return std::nullopt;
        const unsigned m = unsigned(c);
        // These markers have no length field, so the walk goes straight on to the next marker.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue; // markers without a segment
        if (m == 0xD9 || m == 0xDA) return std::nullopt;     // no frame header before the scan
        if (!f.read(reinterpret_cast<char*>(b), 2)) return std::nullopt;
        const unsigned length = Be16(b);
        if (length < 2) return std::nullopt;
        // The frame markers C0 to CF, except C4, C8 and CC, which are not frame headers.
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) {
            if (length < 7 || !f.read(reinterpret_cast<char*>(b), 5)) return std::nullopt;
            // The frame header holds precision, height and width. Example: bytes 08 01 E0 02 80
            // give height 480 and width 640.
            const PictureSize size{int(Be16(b + 3)), int(Be16(b + 1))};
            if (size.width == 0 || size.height == 0) return std::nullopt; // height given later (DNL)
            return size;
        }
        // The segment length counts its own two bytes, which have already been read.
        if (!f.seekg(std::streamoff(length - 2), std::ios::cur)) return std::nullopt;
    }
}

std::optional<PictureSize> PngHeaderSize(std::istream& f) {
    static const unsigned char kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                             0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    unsigned char b[24];
    if (!f.read(reinterpret_cast<char*>(b), 24) || std::memcmp(b, kStart, 16) != 0) return std::nullopt;
    // Width and height are 32-bit big-endian values at offsets 16 and 20.
    const std::uint32_t w = std::uint32_t(Be16(b + 16)) << 16 | Be16(b + 18);
    const std::uint32_t h = std::uint32_t(Be16(b + 20)) << 16 | Be16(b + 22);
    // Zero and anything above 2^31-1 are refused, which also keeps the int conversion in range.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return std::nullopt;
    return PictureSize{int(w), int(h)};
}

} // namespace

std::optional<PictureSize> ReadPictureSize(const std::string& fileName) {
    const std::string ext = ExtensionOf(fileName);
    const bool jpeg = ext == ".jpg" || ext == ".jpeg" || ext == ".jpe";
    // Other extensions give no size, and the file is not opened.
    if (!jpeg && ext != ".png") return std::nullopt;
    std::ifstream f(fileName, std::ios::binary);
    if (!f) return std::nullopt;
    return jpeg ? JpegHeaderSize(f) : PngHeaderSize(f);
}

TBitmap32 LoadPicture(const std::string& fileName) {
    const std::string ext = ExtensionOf(fileName);
    using Decoder = TBitmap32 (*)(const std::uint8_t*, std::size_t, const std::string&);
    Decoder decode = nullptr;
    bool isBmp = false;
    if (ext == ".bmp")
        isBmp = true;
    else if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe")
        decode = DecodeJPEG;
    else if (ext == ".png")
        decode = DecodePNG;
    else if (ext == ".gif")
        decode = DecodeGIF;
    else if (ext == ".ico" || ext == ".cur")
        decode = DecodeICO;
    else if (ext == ".pcx")
        decode = DecodePCX;
    else if (ext == ".tga")
        decode = DecodeTGA;
    else if (ext == ".tif" || ext == ".tiff")
        decode = DecodeTIFF;
    else if (ext == ".wmf" || ext == ".emf") {
        if (MetafileDecoder d = gMetafileDecoder.load()) return d(fileName);
        throw Error(fileName + ": metafiles (.wmf, .emf) cannot be drawn by this program");
    } else {
        std::string raw = RawExtension(fileName);
        // The dot is dropped and then added back: "x.XYZ" gives "(.XYZ)", and a name with no
        // extension gives "(.)".
        throw Error("Unknown picture file extension (." + (raw.empty() ? raw : raw.substr(1)) + ")");
    }

    // The extension is settled before the file is read, so an unknown extension fails without any
    // I/O, and metafiles are handed the file name rather than its bytes.
    const Bytes bytes = ReadWholeFile(fileName);
    if (isBmp) {
        BmpReadOptions opt;
        // BMP is the only format decoded with options.
        opt.zeroAlphaMeansOpaque = true;
        return DecodeBMP(bytes.data(), bytes.size(), fileName, opt);
    }
    return decode(bytes.data(), bytes.size(), fileName);
}

} // namespace kv::codecs
