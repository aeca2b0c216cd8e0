// libFuzzer harness: EMF files are refused with kv::Error or drawn without a crash.
#include "metafile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzMetafile(data, size);
}
