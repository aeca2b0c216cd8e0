/*
 * Command-line front end of the batch tool: it turns the argument list into Options, prints the
 * usage text and hands off to RunBatch or ListPresets. Each option is a row of kOptions holding
 * its long and short name, whether it takes a value, and a handler that checks the value and
 * either sets an option or appends a step. Steps keep command-line order. Values are checked
 * against the same parameter tables the editor's dialogs use, so the ranges match the dialogs.
 * Checks that need the whole command line run in CheckParsed once every argument has been read,
 * and Main turns usage errors into exit status 2 and other failures into 1.
 */
#include "app/batch/batch.h"

#include "adjust/colour_dialogs.h"
#include "adjust/image_size.h"
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "document/params.h"
#include "document/saving.h"
#include "effects/effect_dialogs.h"
#include "effects/effect_registry.h"
#include "frames/frame_settings.h"
#include "styles/style_registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <thread>

#include <unistd.h>

namespace kv::batch {

namespace {

// The one integer parser, with the one text, as a command-line mistake.
int WholeValue(const std::string& option, const std::string& text, long long lo, long long hi) {
    try {
        // The Error from ParseWhole is thrown again as a UsageError, so Main reports it as a
        // command-line mistake with status 2.
        return ParseWhole(option, text, int(lo), int(hi));
    } catch (const Error& e) {
        throw UsageError(e.what());
    }
}

// A value within the range of a dialog's control, named by the option.
template <class S>
int ControlValue(const std::string& option, const std::string& text, std::string_view control) {
    // The control names passed here are fixed strings naming rows of the dialog's table, and that
    // row's Min and Max become the allowed range.
    const TParam<S>& p = *FindParam(S::Params(), control);
    return WholeValue(option, text, p.Min, p.Max);
}

// Empty items are kept. "a,,b" gives "a", "", "b". An empty string gives one empty item, and a
// trailing separator gives a trailing empty item.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return parts;
        start = p + 1;
    }
}

// Digits only.
bool IsDigits(const std::string& s) {
    // At most 12 digits keeps a later std::stoll far from overflow. Signs and empty text are
    // rejected.
    return !s.empty() && s.size() <= 12 && s.find_first_not_of("0123456789") == std::string::npos;
}

// "...:KEY=VALUE,..." at the end of an option's value: the part before the last ':' and the
// list, when every item of what follows that ':' is KEY=VALUE; else the whole value and no list.
std::pair<std::string, std::string> SplitKeyList(const std::string& v) {
    // The last ':' is used, so the text may hold colons. "Time 12:30:Size=40" splits into "Time
    // 12:30" and "Size=40". Plain "Time 12:30" keeps the whole value, because "30" has no '='.
    // Likewise, a value ending in ':' keeps the whole value.
    const std::size_t colon = v.rfind(':');
    if (colon == std::string::npos) return {v, ""};
    const std::string list = v.substr(colon + 1);
    if (list.empty()) return {v, ""};
    for (const std::string& item : Split(list, ','))
        if (item.find('=') == std::string::npos || item.front() == '=') return {v, ""};
    return {v.substr(0, colon), list};
}

// Each item is split at its first '=', so a value may itself contain '='. Errors from the settings
// table are prefixed with the option's name.
template <class S> void ApplyKeyList(const std::string& option, const std::string& list, S& s) {
    if (list.empty()) return;
    for (const std::string& item : Split(list, ',')) {
        const std::size_t eq = item.find('=');
        try {
            SetParamText(S::Params(), s, item.substr(0, eq), item.substr(eq + 1));
        } catch (const Error& e) {
            throw UsageError(option + ": " + e.what());
        }
    }
}

} // namespace

CaptionStep ParseCaption(const std::string& value) {
    const auto [raw, list] = SplitKeyList(value);
    CaptionStep step;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Only the two-character sequence backslash-n becomes a line break, and any other
        // backslash is kept. For example, "A\nB" typed on the command line gives two lines.
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
            step.text += '\n';
            ++i;
        } else {
            step.text += raw[i];
        }
    }
    if (step.text.empty()) throw UsageError("--caption: the text is empty");
    ApplyKeyList("--caption", list, step.settings);
    // This check runs after the key list, so an explicit empty Font= is rejected too.
    if (step.settings.Font.empty()) throw UsageError("--caption: the font name is empty");
    return step;
}

TransformStep ParseTransform(const std::string& value) {
    const auto [corners, list] = SplitKeyList(value);
    // Exactly eight comma-separated numbers are needed, each within -1000000..1000000. The
    // optional list sets Bg and Bilinear from the free-transform settings table.
    const std::vector<std::string> parts = Split(corners, ',');
    if (parts.size() != 8)
        throw UsageError("--transform expects X0,Y0,X1,Y1,X2,Y2,X3,Y3 (the corners top-left, top-right, "
                         "bottom-right, bottom-left in picture pixels), got \"" +
                         corners + "\"");
    TransformStep step;
    try {
        for (int i = 0; i < 4; ++i) {
            step.quad[std::size_t(i)].X =
                ParseWhole("--transform", parts[std::size_t(2 * i)], -1000000, 1000000);
            step.quad[std::size_t(i)].Y =
                ParseWhole("--transform", parts[std::size_t(2 * i + 1)], -1000000, 1000000);
        }
    } catch (const Error& e) {
        throw UsageError(e.what());
    }
    ApplyKeyList("--transform", list, step.settings);
    return step;
}

StyleStep ParseStyle(const std::string& text) {
    StyleStep step;
    // Unlike SplitKeyList, this splits at the first ':', so the style key never holds a colon and
    // values after it may.
    const auto colon = text.find(':');
    step.key = text.substr(0, colon);
    const TStyleRow* row = FindStyle(step.key);
    // Only styles with a Make function can be used from the command line.
    if (!row || !row->Make)
        throw UsageError("unknown style \"" + step.key + "\" (use " + StyleKeyList(", ") + ")");
    if (colon == std::string::npos) return step;
    for (const std::string& kv : Split(text.substr(colon + 1), ',')) {
        const auto eq = kv.find('=');
        if (eq == std::string::npos || eq == 0)
            throw UsageError("--style " + step.key + " expects KEY=VALUE, got \"" + kv + "\"");
        std::string name = kv.substr(0, eq), value = kv.substr(eq + 1);
        try {
            // Each KEY=VALUE pair is checked by the style's own row now, so errors are reported
            // before any file is opened. The value is kept as text for the run.
            row->CheckParam(name, value);
        } catch (const Error& e) {
            throw UsageError("--style " + step.key + ": " + e.what());
        }
        step.params.emplace_back(std::move(name), std::move(value));
    }
    return step;
}

ResizeStep ParseResize(const std::string& text) {
    // Both the filter names and the side range come from the image-size dialog's table. The
    // UpDown1 row's limits serve for both width and height.
    const TParamSpec& resample = *FindParam(TRasmSettings::Params(), "Resample");
    const TParamSpec& side = *FindParam(TRasmSettings::Params(), "UpDown1");
    const std::string syntax =
        "--resize expects WxH[:" + std::string(resample.Names) + "], got \"" + text + "\"";
    ResizeStep step;
    std::string size = text;
    // The first ':' ends the size. "1600x1200:spline" gives size "1600x1200" and the filter item
    // of "spline". Without a ':', ResizeStep's own default filter stays.
    if (auto colon = text.find(':'); colon != std::string::npos) {
        size = text.substr(0, colon);
        const std::string name = text.substr(colon + 1);
        const int item = ListIndex(resample.Names, name);
        if (item < 0)
            throw UsageError("unknown resize filter \"" + name + "\" (use " +
                             std::string(ListItem(resample.Names, 0)) + ", " +
                             std::string(ListItem(resample.Names, 1)) + " or " +
                             std::string(ListItem(resample.Names, 2)) + ")");
        step.resample = item;
    }
    // The first 'x' or 'X' separates the two numbers, so "800X600" is accepted and "800x600x2"
    // fails the digit check.
    auto x = size.find_first_of("xX");
    if (x == std::string::npos) throw UsageError(syntax);
    const std::string ws = size.substr(0, x), hs = size.substr(x + 1);
    if (!IsDigits(ws) || !IsDigits(hs)) throw UsageError(syntax);
    const long long w = std::stoll(ws), h = std::stoll(hs);
    // The ranges of the image-size dialog's width and height fields.
    if (w < side.Min || h < side.Min || w > side.Max || h > side.Max)
        throw UsageError("--resize: width and height must be " + std::to_string(side.Min) + ".." +
                         std::to_string(side.Max) + ", got \"" + size + "\"");
    step.width = int(w);
    step.height = int(h);
    return step;
}

std::optional<OutputFormat> FormatByName(const std::string& name) {
    std::string n;
    // Only ASCII letters are lowered, so "PNG" and "Png" both find ".png".
    for (char c : name)
        n += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The editor's format table, and "jpe", which names JPEG here as in the open dialog.
    const TFormatRow* row = SaveFormatByExtension(n == "jpe" ? ".jpg" : "." + n);
    if (!row) return std::nullopt;
    // BMP maps to the 24-bit output. The 32-bit output is chosen only through --bmp32.
    switch (row->Format) {
    case TPictureFormat::Bmp:
        return OutputFormat::BMP24;
    case TPictureFormat::Jpeg:
        return OutputFormat::JPEG;
    case TPictureFormat::Gif:
        return OutputFormat::GIF;
    case TPictureFormat::Png:
        return OutputFormat::PNG;
    case TPictureFormat::Tiff:
        return OutputFormat::TIFF;
    case TPictureFormat::Project:
        return OutputFormat::Project;
    }
    return std::nullopt;
}

std::optional<OutputFormat> FormatByExtension(const std::string& fileName) {
    const std::string ext = codecs::ExtensionOf(fileName);
    // An extension of fewer than two characters, counting the first one that substr drops, gives
    // no format.
    if (ext.size() < 2) return std::nullopt;
    return FormatByName(ext.substr(1));
}

std::string ExtensionFor(OutputFormat format) {
    switch (format) {
    case OutputFormat::BMP24:
    case OutputFormat::BMP32:
        return ".bmp";
    case OutputFormat::JPEG:
        return ".jpg";
    case OutputFormat::GIF:
        return ".gif";
    case OutputFormat::PNG:
        return ".png";
    case OutputFormat::TIFF:
        return ".tif";
    case OutputFormat::Project:
        return ".qrv";
    }
    // This is the result for any value outside the listed formats.
    return ".png";
}

OutputFormat DefaultFormatFor(const std::string& inputName) {
    // TIFF is written but not read, so a TIFF never is an input.
    auto f = FormatByExtension(inputName);
    // For example, "a.tif" gives PNG, "a.jpe" gives JPEG and "a.xyz" gives PNG.
    return f && *f != OutputFormat::TIFF ? *f : OutputFormat::PNG;
}

namespace {

// What the parser has gathered so far.
struct TParse {
    Options opt;
    // These flags tell an option that was given apart from its default, which CheckParsed needs.
    bool outputSet = false, formatSet = false;
};

// None rejects "--opt=value". Required takes an inline value or the next argument. Ignored takes
// no next argument but accepts and drops an inline value, so "--help=x" works like "--help".
enum class TValue { None, Required, Ignored };

// One option: its names, whether it takes a value, and what it does with it.
struct TOption {
    const char* Long;
    const char* Short; // "" when none
    TValue Value;
    // name is the option as typed, short or long, so handlers can quote it in errors.
    void (*Handle)(TParse& p, const std::string& name, const std::string& value);
};

void AddEffect(TParse& p, const std::string&, const std::string& key) {
    // Only effects in the dispatcher registry are accepted. Their parameters arrive through later
    // --param options.
    if (!FindEffect(key, TEffectEntry::Dispatcher))
        throw UsageError("unknown effect \"" + key + "\" (use " +
                         EffectKeyList(TEffectEntry::Dispatcher, ", ") + ")");
    p.opt.steps.push_back(EffectStep{key, {}});
}

void AddParam(TParse& p, const std::string&, const std::string& param) {
    // A --param attaches only when the step right before it is an effect. "--effect wave --sepia
    // --param X=1" fails because the last step is sepia.
    EffectStep* effect = p.opt.steps.empty() ? nullptr : std::get_if<EffectStep>(&p.opt.steps.back());
    if (!effect) throw UsageError("--param " + param + " must follow an --effect KEY");
    const auto eq = param.find('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError("--param expects NAME=VALUE, got \"" + param + "\"");
    // The pair is split at its first '=' and checked later, in CheckParsed, against the effect
    // dialogs.
    effect->params.emplace_back(param.substr(0, eq), param.substr(eq + 1));
}

void AddBlur(TParse& p, const std::string& name, const std::string& text) {
    std::string v = text;
    BlurStep step;
    if (auto colon = v.find(':'); colon != std::string::npos) {
        // The only suffix accepted is ":defocus". The number before it must lie in the blur
        // dialog's Value range.
        if (v.substr(colon + 1) != "defocus")
            throw UsageError("--blur expects N[:defocus], got \"" + v + "\"");
        step.defocus = true;
        v = v.substr(0, colon);
    }
    step.value = ControlValue<TBlurSettings>(name, v, "Value");
    p.opt.steps.push_back(step);
}

void AddBalance(TParse& p, const std::string& name, const std::string& text) {
    std::string v = text;
    BalanceStep step;
    // Without a mode suffix, BalanceStep keeps its default mode. The three values are checked
    // against the three gauges of the gamma dialog.
    if (auto colon = v.find(':'); colon != std::string::npos) {
        const std::string mode = v.substr(colon + 1);
        if (mode == "speed")
            step.mode = TBalanceMode::Speed;
        else if (mode == "quality")
            step.mode = TBalanceMode::Quality;
        else
            throw UsageError("--balance mode must be speed or quality, got \"" + mode + "\"");
        v = v.substr(0, colon);
    }
    const auto parts = Split(v, ',');
    if (parts.size() != 3) throw UsageError("--balance expects SR,SG,SB[:speed|quality], got \"" + v + "\"");
    step.sr = ControlValue<TGammaSettings>(name, parts[0], "GaugeBar1");
    step.sg = ControlValue<TGammaSettings>(name, parts[1], "GaugeBar2");
    step.sb = ControlValue<TGammaSettings>(name, parts[2], "GaugeBar3");
    p.opt.steps.push_back(step);
}

// --brightness and --contrast next to each other are one use of the dialog.
void AddBrightnessContrast(TParse& p, const std::string& name, const std::string& text) {
    const bool brightness = name == "--brightness";
    // Brightness takes the range of GaugeBar1 and contrast that of GaugeBar2.
    const int v = ControlValue<TBridSettings>(name, text, brightness ? "GaugeBar1" : "GaugeBar2");
    auto* last = p.opt.steps.empty() ? nullptr : std::get_if<BrightnessContrastStep>(&p.opt.steps.back());
    // The other gauge of the same dialog use, when it is still free.
    if (!last || (brightness ? last->brightness.has_value() : last->contrast.has_value())) {
        p.opt.steps.push_back(BrightnessContrastStep{});
        last = &std::get<BrightnessContrastStep>(p.opt.steps.back());
    }
    (brightness ? last->brightness : last->contrast) = v;
}

// FindOption scans this table in order. Steps are appended in the order their options appear on
// the command line.
const TOption kOptions[] = {
    {"--help", "-h", TValue::Ignored, [](TParse& p, auto&, auto&) { p.opt.help = true; }},
    {"--output", "-o", TValue::Required,
     [](TParse& p, auto&, auto& v) {
         // A second -o is rejected rather than replacing the first.
         if (p.outputSet) throw UsageError("only one output may be given");
         if (v.empty()) throw UsageError("the output name is empty");
         p.opt.output = v;
         p.outputSet = true;
     }},
    {"--recursive", "-r", TValue::None, [](TParse& p, auto&, auto&) { p.opt.recursive = true; }},
    {"--name", "", TValue::Required,
     [](TParse& p, auto&, auto& v) {
         // The pattern is tried on a sample name only to catch a bad pattern now. The result is
         // dropped and the pattern is stored as given.
         ApplyNamePattern(v, "a", "jpg", 1); // throws for a bad pattern
         p.opt.namePattern = v;
         p.opt.nameSet = true;
     }},
    {"--format", "", TValue::Required,
     [](TParse& p, auto&, auto& v) {
         // The format is checked here but stored as text. CheckParsed and the run convert it again
         // with FormatByName.
         if (!FormatByName(v))
             throw UsageError("--format expects bmp, jpg, gif, png, tif or qrv, got \"" + v + "\"");
         p.opt.format = v;
         p.formatSet = true;
     }},
    {"--quality", "", TValue::Required,
     [](TParse& p, auto& n, auto& v) { p.opt.quality = WholeValue(n, v, 1, 100); }},
    {"--overwrite", "", TValue::None, [](TParse& p, auto&, auto&) { p.opt.overwrite = true; }},
    {"--jobs", "-j", TValue::Required,
     [](TParse& p, auto& n, auto& v) { p.opt.jobs = WholeValue(n, v, 1, 256); }},
    {"--auto-orient", "", TValue::None, [](TParse& p, auto&, auto&) { p.opt.autoOrient = true; }},
    {"--list-presets", "", TValue::None, [](TParse& p, auto&, auto&) { p.opt.listPresets = true; }},
    {"--presets", "", TValue::Required,
     [](TParse& p, auto&, auto& v) {
         if (v.empty()) throw UsageError("the preset file name is empty");
         p.opt.presetsFile = v;
     }},
    {"--bmp32", "", TValue::None, [](TParse& p, auto&, auto&) { p.opt.bmp32 = true; }},
    {"--print-pdf", "", TValue::Required,
     [](TParse& p, auto&, auto& v) {
         // printPdf is optional, so a second --print-pdf is detected by it already holding a
         // value.
         if (p.opt.printPdf) throw UsageError("only one --print-pdf may be given");
         p.opt.printPdf = ParsePrintPdf(v);
     }},
    {"--style", "", TValue::Required,
     [](TParse& p, auto&, auto& v) { p.opt.steps.push_back(ParseStyle(v)); }},
    {"--resize", "", TValue::Required,
     [](TParse& p, auto&, auto& v) { p.opt.steps.push_back(ParseResize(v)); }},
    {"--frame", "", TValue::Required,
     [](TParse& p, auto&, auto& v) {
         // The frame values are applied to a throwaway settings object only to check them. The
         // step keeps the raw text, which is applied again for each file.
         FrameSettings scratch;
         try {
             SetFrameParams(scratch, v);
         } catch (const Error& e) {
             throw UsageError(std::string("--frame: ") + e.what());
         }
         p.opt.steps.push_back(FrameStep{v});
     }},
    {"--preset", "", TValue::Required,
     [](TParse& p, auto& n, auto& v) { p.opt.steps.push_back(PresetStep{WholeValue(n, v, 0, 1 << 24)}); }},
    {"--effect", "", TValue::Required, AddEffect},
    {"--param", "", TValue::Required, AddParam},
    {"--noise", "", TValue::Required,
     [](TParse& p, auto&, auto& v) {
         if (!FindEffect(v, TEffectEntry::Noise))
             throw UsageError("--noise expects " + EffectKeyList(TEffectEntry::Noise, " or ") + ", got \"" +
                              v + "\"");
         p.opt.steps.push_back(NoiseStep{v});
     }},
    {"--sharpen", "", TValue::Required,
     [](TParse& p, auto& n, auto& v) {
         p.opt.steps.push_back(SharpenStep{ControlValue<TSharpenSettings>(n, v, "Value")});
     }},
    {"--blur", "", TValue::Required, AddBlur},
    {"--balance", "", TValue::Required, AddBalance},
    {"--brightness", "", TValue::Required, AddBrightnessContrast},
    {"--contrast", "", TValue::Required, AddBrightnessContrast},
    {"--sepia", "", TValue::None, [](TParse& p, auto&, auto&) { p.opt.steps.push_back(SepiaStep{}); }},
    {"--bw", "", TValue::None, [](TParse& p, auto&, auto&) { p.opt.steps.push_back(BlackAndWhiteStep{}); }},
    {"--tint", "", TValue::Required,
     [](TParse& p, auto& n, auto& v) {
         try {
             // Colour errors are thrown again as usage errors, so Main exits with status 2.
             p.opt.steps.push_back(TintStep{Color32FromWinColor(ParseWinColour(n, v))});
         } catch (const Error& e) {
             throw UsageError(e.what());
         }
     }},
    {"--rotate", "", TValue::Required,
     [](TParse& p, auto&, auto& v) {
         // Only these three exact strings pass, so std::stoi cannot fail, and "+90" or "090" are
         // refused.
         if (v != "90" && v != "-90" && v != "180")
             throw UsageError("--rotate expects 90, -90 or 180, got \"" + v + "\"");
         p.opt.steps.push_back(RotateStep{std::stoi(v)});
     }},
    {"--caption", "", TValue::Required,
     [](TParse& p, auto&, auto& v) { p.opt.steps.push_back(ParseCaption(v)); }},
    {"--transform", "", TValue::Required,
     [](TParse& p, auto&, auto& v) { p.opt.steps.push_back(ParseTransform(v)); }},
    {"--flip", "", TValue::Required,
     [](TParse& p, auto&, auto& v) {
         if (v != "h" && v != "v") throw UsageError("--flip expects h or v, got \"" + v + "\"");
         // "h" makes a horizontal flip (true), and "v" a vertical one.
         p.opt.steps.push_back(FlipStep{v == "h"});
     }},
};

const TOption* FindOption(const std::string& name) {
    for (const TOption& o : kOptions)
        if (name == o.Long || (*o.Short && name == o.Short)) return &o;
    return nullptr;
}

// The checks that need the whole command line, made before any file is touched.
void CheckParsed(const TParse& p) {
    const Options& opt = p.opt;
    // Inputs are required here. Help and the preset list return before this check, so they need
    // none.
    if (opt.inputs.empty()) throw UsageError("no INPUT given");
    // Effect parameters are checked against their dialogs.
    for (const Step& s : opt.steps)
        if (const auto* e = std::get_if<EffectStep>(&s)) {
            // Effect parameters are checked once the whole line is read, because each --param
            // arrives separately after its --effect.
            for (const auto& [n, v] : e->params)
                try {
                    CheckEffectParam(n, v);
                } catch (const Error& err) {
                    throw UsageError(std::string("--param: ") + err.what());
                }
        }
    if (opt.printPdf && (p.outputSet || p.formatSet || opt.nameSet || opt.bmp32))
        throw UsageError("--print-pdf writes its pages into its PDF file; -o, --name, --format and --bmp32 "
                         "are for picture files");

    // The format and the output name must agree only when both are given and the output is a
    // single file. A trailing '/' or an existing folder counts as a folder. For example, "-o
    // out.jpg --format png" is refused, while "-o out --format png" passes because "out" has no
    // known extension.
    if (p.outputSet && p.formatSet) {
        namespace fs = std::filesystem;
        std::error_code ec;
        const bool folder = opt.output.back() == '/' || fs::is_directory(opt.output, ec);
        if (!folder) {
            auto byName = FormatByExtension(opt.output);
            // FormatByName cannot be empty here, because --format already checked the name.
            if (byName && *byName != *FormatByName(opt.format))
                throw UsageError("--format " + opt.format + " does not match the output name \"" +
                                 opt.output + "\"");
        }
    }
}

} // namespace

Options ParseCommandLine(const std::vector<std::string>& args) {
    TParse p;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Empty arguments, arguments without a leading '-', a lone "-" and everything after "--"
        // are inputs.
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            p.opt.inputs.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" or "--name value"
        std::string name = a, value;
        bool inlineValue = false;
        // Only long options may carry "=value". A short form such as "-o=x" is looked up whole and
        // rejected as unknown.
        if (a.rfind("--", 0) == 0)
            if (auto eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                inlineValue = true;
            }
        const TOption* option = FindOption(name);
        if (!option) throw UsageError("unknown option \"" + a + "\"");
        if (option->Value == TValue::None && inlineValue) throw UsageError(name + " takes no value");
        if (option->Value == TValue::Required && !inlineValue) {
            if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
            // The next argument is taken even when it starts with '-', so "--rotate -90" works.
            value = args[++i];
        }
        // Handlers run as options are read, so a bad option anywhere fails the parse even when
        // --help is also given.
        option->Handle(p, name, value);
    }
    // Help and the preset list skip the whole-line checks, which would otherwise demand an input.
    if (p.opt.help || p.opt.listPresets) return p.opt;
    CheckParsed(p);
    return p.opt;
}

namespace {

// text as lines of the option descriptions' column.
std::string Wrapped(const std::string& text) {
    // Words are wrapped greedily to lines of at most 70 characters, each indented 24 spaces to sit
    // under the option descriptions. A single longer word gets a line of its own.
    const std::string indent(24, ' ');
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > 70) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

} // namespace

// Fixed text is interleaved with lists drawn from the effect and style registries, so the help
// follows whatever those registries hold.
void PrintUsage(std::ostream& out) {
    out << "Usage: korvalis-batch [OPTIONS] [STEPS] INPUT...\n"
           "\n"
           "Opens every INPUT (a picture file, a .qrv project, or a folder of them) as the editor's\n"
           "\"Открыть\" does, applies the STEPS in the order given, each exactly as the editor's command\n"
           "of the same name, and writes the result as \"Сохранить как...\" does. Folders give their\n"
           "picture files (.bmp .jpg .jpeg .jpe .png .gif .ico .wmf .emf .pcx .tga .tif .tiff .qrv), sorted "
           "by\n"
           "name.\n"
           "\n"
           "Output:\n"
           "  -o, --output PATH     a file for a single INPUT, else a folder (made when missing; the\n"
           "                        subfolders of a --recursive input are made inside it). Without -o\n"
           "                        each result is written beside its input.\n"
           "                          korvalis-batch --preset 3 -o out/ photos/\n"
           "  --name PATTERN        output name without extension: {stem} the input's name without\n"
           "                        extension, {ext} its extension, {n} its number in the batch\n"
           "                        (default {stem}_framed)\n"
           "                          korvalis-batch --preset 3 --name 'frame_{n}' -o out/ photos/\n"
           "  --format F            bmp, jpg, gif, png, tif or qrv (default: the input's own format\n"
           "                        when it can be written, else png)\n"
           "                          korvalis-batch --preset 0 --format png -o out/ photos/\n"
           "  --quality Q           JPEG quality 1..100 (default 92)\n"
           "  --bmp32               write the 32-bit BMP stream (alpha kept)\n"
           "  --overwrite           replace existing output files (they are skipped otherwise; an\n"
           "                        output never replaces an input)\n"
           "  -r, --recursive       take the subfolders of folder INPUTs too\n"
           "  -j, --jobs N          files processed at the same time (default: the number of cores);\n"
           "                        the results do not depend on N\n"
           "                          korvalis-batch --jobs 2 --preset 3 -o out/ photos/\n"
           "  --auto-orient         turn photos upright by their EXIF orientation before the steps\n"
           "                        and write orientation 1\n"
           "                          korvalis-batch --auto-orient --preset 3 -o out/ photos/\n"
           "\n"
           "Steps (any number, in command-line order):\n"
           "  --frame KEY=VALUE,... set frame panel values, then build the frame as \"Просмотр\" does.\n"
           "                        Keys: Thicka DWF FDE InShad InBliks InFrama Mixer\n"
           "                        Fill=Cola|Gradient|Textura SColor k1 k2 RTX Tab Texture MoColor\n"
           "                        Matte Press1 Pole PhotoForm Mat=Prolong|MatColor|MatGradient|MatTexture\n"
           "                        MatteTone MatSC MatK1 MatK2 MatTab MatTexture Panel12; colours as\n"
           "                        RRGGBB; a texture by its file name in the tab's folder or a path\n"
           "                          korvalis-batch --frame Thicka=12,Fill=Textura,Texture=Дуб.jpg -o out/ "
           "photos/\n"
           "  --preset N            apply preset record N and build it (the \"Рамки\" menu frames are\n"
           "                        records 0, 1, 3, 4, 5, 6, 10, 11)\n"
           "                          korvalis-batch --preset 3 -o out/ photos/\n"
           "  --presets FILE        the preset file for --preset and --list-presets (default: the\n"
           "                        installed \"Presets.lst\")\n"
           "  --effect KEY [--param NAME=VALUE ...]\n";
    // The effect keys and their parameter names come from the registry at run time, so they are
    // wrapped rather than laid out by hand.
    out << Wrapped("an effect (" + EffectKeyList(TEffectEntry::Dispatcher, " ") +
                   ") with its dialog's values: " + EffectParamNames())
        << "                          korvalis-batch --effect wave --param TWaves.Value=12 -o out/ photos/\n"
        << "  --noise " << EffectKeyList(TEffectEntry::Noise, "|")
        << "    add colour or monochrome noise\n"
           "  --sharpen N           \"Настройка резкости\" with value N (2..5; 5 is \"Быстрая резкость\")\n"
           "  --blur N[:defocus]    \"Настройка размытия\" with value N (1..100)\n"
           "                          korvalis-batch --blur 3:defocus -o out/ photos/\n"
           "  --balance SR,SG,SB[:speed|quality]\n"
           "                        \"Цветовой баланс\", each -50..50 (default mode speed)\n"
           "                          korvalis-batch --balance 10,0,-5:quality -o out/ photos/\n"
           "  --brightness B --contrast C\n"
           "                        \"Яркость / контраст\", each -200..200; given next to each other they\n"
           "                        are one use of the dialog (contrast first, then brightness)\n"
           "  --sepia               \"Эффект сепия\"\n"
           "  --bw                  \"Сделать чёрно-белым\"\n"
           "  --tint RRGGBB         \"Оттенки одного цвета\" with that colour\n"
           "  --rotate 90|-90|180   \"На 90° вправо\", \"На 90° влево\", \"На 180°\"\n"
           "  --flip h|v            \"Зеркально\", \"Вертикально\"\n"
           "  --resize WxH[:F]      \"Размер изображения\", W and H 1..10000, resampling F nearest,\n"
           "                        linear2 or spline (default linear2)\n"
           "                          korvalis-batch --resize 1600x1200:spline --preset 3 -o out/ photos/\n"
           "  --caption TEXT[:KEY=VALUE,...]\n"
           "                        \"Надпись\" confirmed with TEXT (\\n starts a new line) over the\n"
           "                        picture's centre; keys Font Size Color Bg Bold Italic Underline\n"
           "                        Align=left|centre|right Alpha=0|1 (\"Прозрачный фон\") Margin "
           "(\"Поля\")\n"
           "                        Opacity=0..80 (\"Прозрачность\") Pos=TL|TM|TR|ML|MM|MR|BL|BM|BR; it "
           "stays\n"
           "                        on top through later frame steps; the output is the composed picture\n"
           "                          korvalis-batch --caption 'Лето "
           "2025:Size=40,Color=FFFFFF,Pos=BR,Margin=10' photo.jpg\n"
           "  --transform X0,Y0,X1,Y1,X2,Y2,X3,Y3[:Bg=RRGGBB,Bilinear=0|1]\n"
           "                        \"Свободное преобразование...\" of the picture: its corners go to the\n"
           "                        quad's top-left, top-right, bottom-right and bottom-left (picture\n"
           "                        pixels); Bg fills around it (default FFFFFF)\n"
           "                          korvalis-batch --transform 0,0,799,40,799,559,0,599 photo.jpg\n"
           "  --style NAME[:KEY=VALUE,...]\n";
    out << Wrapped("a frame style of \"Стили рамок...\" confirmed with those values of its dialog; the "
                   "others as the dialog starts. Colours RRGGBB; a file by its name in the style's data "
                   "folder or a path (a value with a '/'). The composed picture is written.");
    // Only styles with a Make function and a non-empty key are listed, the same styles that
    // ParseStyle accepts.
    for (const TStyleRow& r : StyleRows())
        if (r.Make && !r.Key.empty())
            out << Wrapped(std::string(r.Key) + " (\"" + std::string(r.Title) + "\"): " + r.KeyList());
    out << "                          korvalis-batch --style borders:Wd=40,Fill=Ornament,Pattern=7 -o out/ "
           "photos/\n"
           "\n"
           "Printing:\n"
           "  --print-pdf FILE.pdf[:KEY=VALUE,...]\n"
           "                        print every result as \"Печать\" does, one page per input in input\n"
           "                        order, into one PDF file instead of writing picture files. Keys:\n"
           "                        Top Left Right Bottom margins in cm (default 1), Pos=TL|TM|TR|ML|MM|\n"
           "                        MR|BL|BM|BR (default MM), Size=normal|fit|stretch|specified (default\n"
           "                        fit), Width Height for specified, in cm (default 6 and 4), Gamma\n"
           "                        (default 1), Paper=A4|A5|Letter|... (default A4),\n"
           "                        Orient=portrait|landscape, Dpi (default 600); decimals take a\n"
           "                        point or a comma\n"
           "                          korvalis-batch --preset 3 --print-pdf album.pdf:Top=2,Pos=TM photos/\n"
           "\n"
           "Other:\n"
           "  --list-presets        print the preset records with their numbers and main settings\n"
           "  -h, --help            show this text\n"
           "\n"
           "Progress goes to stderr: a bar with the file count, rate and time left on a terminal, one\n"
           "line per file otherwise; then \"N обработано, M с ошибками\" and every failed file with its\n"
           "error. One bad file never stops the others. Each file is written to a temporary name and\n"
           "renamed when complete, so Ctrl+C leaves no half-written file.\n"
           "\n"
           "Environment: KV_THREADS=N limits the threads one file's pixel loops may use.\n"
           "Exit status: 0 every file done, 1 some file failed or was skipped, 2 the command line is\n"
           "wrong, 130 interrupted.\n";
}

std::string ExecutableFolder() {
    std::error_code ec;
    // On Linux, /proc/self/exe links to the running program. When it cannot be read, the current
    // folder is used instead, and if that fails too, the result is just "/".
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string dir = ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
    // The result always ends in '/', so file names can be appended to it directly.
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        Options opt = ParseCommandLine(args);
        // Help wins over the preset list when both are given.
        if (opt.help) {
            PrintUsage(out);
            return 0;
        }
        if (opt.listPresets) {
            ListPresets(opt, out);
            return 0;
        }
        return RunBatch(opt, err);
    } catch (const UsageError& e) {
        // Usage errors get exit status 2 and a pointer to the help. Every other failure, including
        // running out of memory, gets status 1.
        err << "korvalis-batch: " << e.what() << "\n(korvalis-batch --help shows every option)\n";
        return 2;
    } catch (const std::bad_alloc&) {
        err << "korvalis-batch: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        err << "korvalis-batch: " << e.what() << "\n";
        return 1;
    }
}

} // namespace kv::batch
