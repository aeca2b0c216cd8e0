// libFuzzer harness for the preset file reader: the input is "Presets.lst" in a program folder;
// every whole record (the first 64) is read and decoded as applying the preset does. A decoded
// record holds values within the controls' ranges, so writing it and reading it back changes
// nothing.
#include "core/error.h"
#include "frames/frame_settings.h"
#include "frames/presets.h"
#include "fuzz_temp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& temp = kv::fuzz::TTempFolder::Get();
    const std::string file = temp.Write(kv::kPresetFileName, data, size).string();
    const std::string programFolder = temp.Path().string() + "/";
    const int count = kv::PresetCount(file);
    if (count < 0 || std::size_t(count) != size / kv::kPresetRecordSize) std::abort();
    for (int k = 0; k < std::min(count, 64); ++k) {
        const kv::PresetRecord r = kv::ReadPresetRecord(file, k);
        const kv::FrameSettings s = kv::DecodePresetRecord(r, programFolder);
        const kv::PresetRecord written = kv::EncodePresetRecord(s);
        const kv::FrameSettings again = kv::DecodePresetRecord(written, programFolder);
        if (kv::EncodePresetRecord(again) != written) std::abort();
    }
    // A record past the end is refused with an error, not read.
    try {
        (void)kv::ReadPresetRecord(file, count);
        std::abort();
    } catch (const kv::Error&) {
    }
    temp.Empty();
    return 0;
}
