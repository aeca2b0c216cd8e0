// libFuzzer harness for korvalis-batch's command line: the input is split into arguments at NUL
// and newline bytes and parsed as the tool parses them before it touches any file; each argument
// also goes through the --frame, --style, --caption, --transform, --resize and --print-pdf value
// parsers. Every mistake must be a usage error (a message and exit status 2); any other exception
// escapes and is reported as a crash.
#include "app/batch/batch.h"
#include "core/error.h"
#include "frames/frame_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

template <class F> void Usage(F&& f) {
    try {
        f();
    } catch (const kv::batch::UsageError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = char(data[i]);
        if (c == '\0' || c == '\n')
            args.emplace_back();
        else
            args.back() += c;
    }
    Usage([&] { (void)kv::batch::ParseCommandLine(args); });
    for (const std::string& a : args) {
        Usage([&] { (void)kv::batch::ParseStyle(a); });
        Usage([&] { (void)kv::batch::ParseCaption(a); });
        Usage([&] { (void)kv::batch::ParseTransform(a); });
        Usage([&] { (void)kv::batch::ParseResize(a); });
        Usage([&] { (void)kv::batch::ParsePrintPdf(a); });
        try {
            kv::FrameSettings scratch;
            kv::SetFrameParams(scratch, a);
        } catch (const kv::Error&) {
        }
    }
    return 0;
}
