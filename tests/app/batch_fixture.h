/*
 * Runs the built korvalis-batch through the shell inside a fresh temporary folder for each test,
 * and collects its exit status and output. It also makes the pictures the batch tests feed to the
 * tool. SetUp creates the folder and TearDown deletes it with everything inside. Run builds a
 * quoted command line whose output goes to files in that folder and reads them back, and Path
 * names files inside the folder.
 */
#pragma once
// korvalis-batch run as the built program on small pictures made in a temporary folder.
#include "core/bitmap32.h"
#include "core/codecs/codecs.h"
#include "tests/support/pixel_compare.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kv::batchtest {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Wraps the text in single quotes for the shell. Each embedded quote closes the quotes, adds an
// escaped quote and reopens them, so it's becomes 'it'\''s'.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

inline std::string BatchProgram() {
    return std::string(KV_BIN_DIR) + "/korvalis-batch";
}

class BatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder name joins the process id and the full test name, with any '/' replaced. It
        // is cleared first so leftovers from an earlier run with the same id cannot leak in.
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("kv_batch_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs korvalis-batch with the arguments; `env` is prepended to the command (e.g. "KV_THREADS=1").
    RunResult Run(const std::vector<std::string>& args, const std::string& env = "") {
        // The env text comes first and unquoted, so the shell reads it as variable assignments for
        // the program.
        std::string cmd = env;
        cmd.append(" ").append(Quote(BatchProgram()));
        for (const auto& a : args)
            cmd.append(" ").append(Quote(a));
        fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        cmd.append(" >").append(Quote(out.string())).append(" 2>").append(Quote(err.string()));
        int raw = std::system(cmd.c_str());
        RunResult r;
        // A run ended by a signal has no exit code and is reported as -1.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadText(out);
        r.err = ReadText(err);
        // Both capture files are deleted so they do not stay among the test's files.
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

// A small picture with distinct colours everywhere and an alpha ramp.
inline TBitmap32 MakePicture(int w, int h) {
    TBitmap32 b(w, h);
    // max(1, ...) keeps a one-pixel side from dividing by zero. Alpha ramps from 40 at (0, 0) to
    // 40 + 215 = 255 at the far corner.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y,
                       Color32(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1),
                               (x * 37 + y * 91) & 255, 40 + (x + y) * 215 / std::max(1, w + h - 2)));
    return b;
}

// An opaque photo-like picture: smooth gradients with some texture, different for each seed.
inline TBitmap32 MakePhoto(int w, int h, int seed) {
    TBitmap32 b(w, h);
    // Each channel wraps at 255, and the seed shifts all three, so two seeds give different
    // pictures of the same size.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y,
                       Color32((x * 200 / w + seed * 40) & 255, (y * 180 / h + seed * 17) & 255,
                               ((x ^ y) * 3 + seed * 60) & 255, 255));
    return b;
}

// Taken by value, so the caller's picture keeps its alpha.
inline TBitmap32 Opaque(TBitmap32 b) {
    b.ResetAlpha();
    return b;
}

using kv::test::SamePixels;

// Files of a folder (names only, sorted), hidden ones included.
inline std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    // A missing folder gives an empty list instead of an error from the directory iterator.
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kv::batchtest
