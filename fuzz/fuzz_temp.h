#pragma once
// One private temporary folder per fuzzing process, for readers that take a file name. Inputs are
// written there, read, and removed again; the folder itself goes when the process exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace kv::fuzz {

class TTempFolder {
  public:
    static TTempFolder& Get() {
        static TTempFolder folder;
        return folder;
    }
    const std::filesystem::path& Path() const { return fPath; }

    // Writes the input as `name` in the folder and returns its path.
    std::filesystem::path Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        const std::filesystem::path p = fPath / name;
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        f.close();
        if (!f) std::abort(); // the harness cannot do its work
        return p;
    }
    // Removes everything the last input left in the folder.
    void Empty() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(fPath, ec))
            std::filesystem::remove_all(e.path(), ec);
    }

  private:
    // In memory when the machine has /dev/shm: writers flush every file to the disk, which would
    // make the settings harnesses wait on it for every input.
    static std::filesystem::path Parent() {
        std::error_code ec;
        if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec) &&
            ::access("/dev/shm", W_OK) == 0)
            return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }
    TTempFolder() {
        std::string pattern = (Parent() / "kv-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        fPath = pattern;
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }
    std::filesystem::path fPath;
};

} // namespace kv::fuzz
