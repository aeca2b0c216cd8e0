// libFuzzer harness for the project reader: the input is opened as "Открыть" opens a ".qrv" file
// (from a file), and a project that loads is composed and saved again. A project that opened must
// compose at the base picture's size and read back after saving with the same pictures.
#include "core/error.h"
#include "document/document.h"
#include "document/opening.h"
#include "document/project.h"
#include "document/quiet_platform.h"
#include "fuzz_temp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& temp = kv::fuzz::TTempFolder::Get();
    const std::string file = temp.Write("fuzz.qrv", data, size).string();
    kv::TQuietPlatform platform;
    platform.Folder = temp.Path().string();
    kv::TLoadedFile loaded;
    try {
        loaded = kv::LoadDocumentFile(file, platform);
    } catch (const kv::Error&) {
        temp.Empty();
        return 0;
    }
    temp.Empty();
    kv::TDocument doc;
    const std::size_t layers = loaded.Content.Layers.size();
    kv::ApplyLoadedFile(doc, std::move(loaded));
    const int w = doc.Base().Width(), h = doc.Base().Height();
    if (doc.Empty() || doc.Layers().Count() != int(layers)) std::abort();

    doc.Compose();
    if (doc.Composite.Width() != w || doc.Composite.Height() != h) std::abort();
    doc.Composite.Delete();

    // What was opened can be saved and opened again.
    const kv::codecs::Bytes saved = kv::EncodeProject(doc);
    try {
        const kv::TProjectContent again = kv::DecodeProject(saved.data(), saved.size(), "saved.qrv");
        if (again.Base.Width() != w || again.Base.Height() != h || again.Layers.size() != layers)
            std::abort();
    } catch (const kv::Error&) {
        std::abort(); // a saved project that does not open again
    }
    return 0;
}
