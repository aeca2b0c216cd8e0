// Runs a fuzz harness once over every file of the folders (or files) named on the command line,
// without libFuzzer: the sanitizer build replays the seeds and regression inputs this way. A crash
// or sanitizer report ends the process with an error; otherwise it prints how many inputs ran.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path p(argv[i]);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            for (const auto& e : fs::recursive_directory_iterator(p, ec))
                if (e.is_regular_file(ec)) files.push_back(e.path());
        } else if (fs::is_regular_file(p, ec)) {
            files.push_back(p);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 2;
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.eof() && in.fail()) {
            std::fprintf(stderr, "%s: cannot be read\n", f.c_str());
            return 2;
        }
        // A copy of exactly the input's size, so reads past its end are caught as they are by libFuzzer.
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        std::uint8_t* p = data.empty() ? nullptr : data.data();
        std::fprintf(stderr, "replay %s\n", f.c_str());
        LLVMFuzzerTestOneInput(p, data.size());
    }
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}
