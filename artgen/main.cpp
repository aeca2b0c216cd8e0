// artgen [--photo FILE] OUTDIR         writes the whole artwork library into OUTDIR, then the frame
//                                      presets built on FILE (default: OUTDIR/coffee.png)
// artgen --contact-sheet DIR [LIBDIR]  writes review sheets of the library in LIBDIR (default: the
//                                      folder of this program) into DIR
#include "artgen/library.h"
#include "artgen/vector.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

// Exit codes: 0 on success, 2 for a usage error, 1 for a missing sample photo or any exception.
// The contact-sheet mode is checked first and needs at least DIR.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    try {
        if (argc >= 3 && std::string(argv[1]) == "--contact-sheet") {
            // Without LIBDIR the library is read from the folder of the running executable, found
            // through the Linux /proc/self/exe link; if that cannot be resolved, std::filesystem
            // throws and the catch below reports it.
            std::string lib = argc >= 4 ? argv[3] : fs::canonical("/proc/self/exe").parent_path().string();
            kv::artgen::WriteContactSheets(lib, argv[2]);
            std::printf("contact sheets of %s written to %s\n", lib.c_str(), argv[2]);
            return 0;
        }
        std::string photo;
        // a is the index of OUTDIR: 1 normally, 3 after "--photo FILE". Example: "artgen --photo
        // p.png out" gives argc 4, a 3, OUTDIR "out".
        int a = 1;
        if (argc >= 4 && std::string(argv[1]) == "--photo") {
            photo = argv[2];
            a = 3;
        }
        // Exactly one positional argument must follow the options, and it must not start with '-'.
        // So "artgen --photo out" (argc 3) leaves a at 1, finds "--photo" at argv[1] and prints
        // the usage.
        if (argc != a + 1 || argv[a][0] == '-') {
            std::fprintf(stderr,
                         "usage: artgen [--photo FILE] OUTDIR | artgen --contact-sheet DIR [LIBDIR]\n");
            return 2;
        }
        const std::string out = argv[a];
        if (photo.empty()) photo = (fs::path(out) / "coffee.png").string();
        auto t0 = std::chrono::steady_clock::now();
        // The notes file written next is not counted in n.
        int n = kv::artgen::GenerateLibrary(out, 0);
        n += kv::artgen::GenerateVectorFrames(out);
        kv::artgen::WriteStyleArtworkNotes(out);
        auto t1 = std::chrono::steady_clock::now();
        // The photo is checked only after the library is written, so a missing photo still leaves
        // a complete library and only skips the presets and previews.
        if (!fs::exists(photo)) {
            std::fprintf(stderr, "artgen: no sample photo %s, presets not built\n", photo.c_str());
            return 1;
        }
        int p = kv::artgen::GeneratePresets(out, photo);
        p += kv::artgen::GenerateMasterPreviews(out, photo);
        auto t2 = std::chrono::steady_clock::now();
        std::printf("artgen: %d files in %.1f s, %d presets and style previews in %.1f s, written to %s\n", n,
                    std::chrono::duration<double>(t1 - t0).count(), p,
                    std::chrono::duration<double>(t2 - t1).count(), out.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
}
