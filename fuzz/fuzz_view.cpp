// libFuzzer harness: the input is the program folder's "View.atp" when the editor starts.
#include "settings_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kv::fuzz::FuzzSettingsFile(kv::kViewFileName, data, size);
}
