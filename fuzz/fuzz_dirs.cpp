// libFuzzer harness: the input is the program folder's "Dirs.lst" when the editor starts.
#include "settings_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kv::fuzz::FuzzSettingsFile(kv::kDirsFileName, data, size);
}
