/*
 * Turns the --print-pdf argument into PrintPdfOptions and collects pages from many inputs into one
 * PDF, in input order. ParsePrintPdf separates the file name from a comma-separated KEY=VALUE list
 * and checks the range and wording of each value. TPdfPageSink opens a writer from those options.
 * Workers call Put with their input's index, and each page waits in a map until every lower index
 * has arrived, all under one mutex. Finish then writes the file, or Abort drops it.
 */
#include "app/batch/batch_print.h"

#include "core/error.h"
#include "print/layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace kv::batch {

namespace {

std::string Lower(std::string s) {
    // Each byte goes through unsigned char, so bytes above 127 never reach tolower as negative
    // values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool EndsWithPdf(const std::string& s) {
    // More than four characters are needed, so a bare ".pdf" is not a file name; case is ignored,
    // so "A.PDF" passes.
    return s.size() > 4 && Lower(s.substr(s.size() - 4)) == ".pdf";
}

// A number as the dialog reads it (a comma or a point), which must be one and lie in [lo, hi].
std::string Length(const std::string& key, const std::string& value, double lo, double hi, const char* unit) {
    // NaN is the fallback for text ReadReal can't read, and isnan catches it. The checked text is
    // returned, not the number, so the option keeps the user's own spelling, with a comma or a
    // point.
    const double v = ReadReal(value, std::nan(""));
    if (std::isnan(v) || v < lo || v > hi)
        throw UsageError("--print-pdf: " + key + " expects a number " + FormatReal(lo, 2) + ".." +
                         FormatReal(hi, 2) + unit + ", got \"" + value + "\"");
    return value;
}

} // namespace

PrintPdfOptions ParsePrintPdf(const std::string& text) {
    PrintPdfOptions o;
    // FILE.pdf, then ':' and the list; a ':' inside the file's name stays there.
    std::string list;
    // Splits at the first ':' whose preceding text ends in .pdf. For "a:b.pdf:Top=1", the ':'
    // after "a" is passed over, the next gives file "a:b.pdf" and list "Top=1".
    std::size_t split = std::string::npos;
    for (std::size_t i = text.find(':'); i != std::string::npos; i = text.find(':', i + 1))
        if (EndsWithPdf(text.substr(0, i))) {
            split = i;
            break;
        }
    o.file = split == std::string::npos ? text : text.substr(0, split);
    if (split != std::string::npos) list = text.substr(split + 1);
    if (!EndsWithPdf(o.file))
        throw UsageError("--print-pdf expects FILE.pdf[:KEY=VALUE,...], got \"" + text + "\"");

    // The items; digits after a comma without a key are a decimal comma ("Top=1,5").
    std::vector<std::string> items;
    std::size_t start = 0;
    // The loop runs once more with start at the list's end, so a trailing comma gives an empty
    // piece that fails the KEY=VALUE check. "Top=1,5,Dpi=300" splits into "Top=1", "5" and
    // "Dpi=300"; "5" is all digits and follows an item with '=', so it joins it as "Top=1,5".
    while (start <= list.size() && !list.empty()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string piece = list.substr(start, end - start);
        start = end + 1;
        const bool digits = !piece.empty() && piece.find_first_not_of("0123456789") == std::string::npos;
        if (digits && !items.empty() && items.back().find('=') != std::string::npos)
            items.back() += "," + piece;
        else
            items.push_back(piece);
    }
    for (const std::string& item : items) {
        const auto eq = item.find('=');
        if (eq == std::string::npos || eq == 0)
            throw UsageError("--print-pdf: expected KEY=VALUE, got \"" + item + "\"");
        const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        // Keys and word values are compared in lower case; numbers keep their original text.
        const std::string k = Lower(key), v = Lower(value);
        if (k == "top")
            o.top = Length(key, value, 0, kMaxLengthCm, " cm");
        else if (k == "left")
            o.left = Length(key, value, 0, kMaxLengthCm, " cm");
        else if (k == "right")
            o.right = Length(key, value, 0, kMaxLengthCm, " cm");
        else if (k == "bottom")
            o.bottom = Length(key, value, 0, kMaxLengthCm, " cm");
        else if (k == "width")
            o.width = Length(key, value, kMinSizeCm, kMaxLengthCm, " cm");
        else if (k == "height")
            o.height = Length(key, value, kMinSizeCm, kMaxLengthCm, " cm");
        else if (k == "gamma")
            o.gamma = Length(key, value, 0, 100, "");
        else if (k == "pos") {
            static const char* const kPlaces[] = {"tl", "tm", "tr", "ml", "mm", "mr", "bl", "bm", "br"};
            const auto* at = std::find(std::begin(kPlaces), std::end(kPlaces), v);
            if (at == std::end(kPlaces))
                throw UsageError("--print-pdf: Pos expects TL, TM, TR, ML, MM, MR, BL, BM or BR, got \"" +
                                 value + "\"");
            // Positions are numbered 1..9 in row order: "tl" gives 1, "mm" 5, "br" 9.
            o.position = int(at - std::begin(kPlaces)) + 1;
        } else if (k == "size") {
            static const char* const kSizes[] = {"normal", "fit", "stretch", "specified"};
            const auto* at = std::find(std::begin(kSizes), std::end(kSizes), v);
            if (at == std::end(kSizes))
                throw UsageError("--print-pdf: Size expects normal, fit, stretch or specified, got \"" +
                                 value + "\"");
            // Size is counted from 0: normal 0, fit 1, stretch 2, specified 3.
            o.size = int(at - std::begin(kSizes));
        } else if (k == "paper") {
            if (!pdf::KnownPaper(value))
                throw UsageError("--print-pdf: unknown Paper \"" + value + "\" (use " +
                                 pdf::CommonPaperNames() + ")");
            o.paper = pdf::PaperName(value);
        } else if (k == "orient") {
            if (v != "portrait" && v != "landscape")
                throw UsageError("--print-pdf: Orient expects portrait or landscape, got \"" + value + "\"");
            o.landscape = v == "landscape";
        } else if (k == "dpi") {
            const double d = ReadReal(value, std::nan(""));
            // The whole-number test turns down values such as 300.5 as well as those outside
            // 72..2400.
            if (std::isnan(d) || d != std::floor(d) || d < 72 || d > 2400)
                throw UsageError("--print-pdf: Dpi expects a whole number 72..2400, got \"" + value + "\"");
            o.dpi = int(d);
        } else {
            throw UsageError(
                "--print-pdf: unknown key \"" + key +
                "\" (use Top, Left, Right, Bottom, Pos, Size, Width, Height, Gamma, Paper, Orient, "
                "Dpi)");
        }
    }
    return o;
}

TPdfPageSink::TPdfPageSink(const PrintPdfOptions& options) : fFile(options.file) {
    // Only paper, orientation and dpi reach the writer; margins, position and size are not used
    // here.
    pdf::TPdfPage page;
    page.Paper = options.paper;
    page.Landscape = options.landscape;
    page.Dpi = options.dpi;
    fWriter = std::make_unique<pdf::TPdfWriter>(options.file, page);
}

void TPdfPageSink::Put(int index, std::optional<PrintedPage> page) {
    std::lock_guard lock(fMutex);
    // An empty entry is stored as well, so its index still moves fNext on; putting an index again
    // replaces its waiting entry.
    fWaiting[index] = std::move(page);
    WriteReady();
}

void TPdfPageSink::WriteReady() {
    // Writes while the next expected index is waiting. With fNext 0 and entries 2 and 0 present,
    // page 0 is written and fNext becomes 1, while 2 waits for 1.
    for (auto it = fWaiting.find(fNext); it != fWaiting.end(); it = fWaiting.find(fNext)) {
        std::optional<PrintedPage> page = std::move(it->second);
        fWaiting.erase(it);
        ++fNext;
        // Empty entries, and every entry after the writer is gone, only move the counter on.
        if (!page || !fWriter) continue;
        try {
            fWriter->AddPage(page->picture, page->rect);
        } catch (const std::exception& e) {
            // The file can't be completed: every later page is dropped and Finish reports this.
            fError = e.what();
            // With the writer gone, Pages reports 0 and Finish throws fError; the rethrow hands
            // the failure to whoever called Put.
            fWriter.reset();
            throw;
        }
    }
}

int TPdfPageSink::Pages() {
    std::lock_guard lock(fMutex);
    return fWriter ? fWriter->Pages() : 0;
}

void TPdfPageSink::Finish(bool overwrite) {
    std::lock_guard lock(fMutex);
    // A lost writer reports its stored message, or just that the file is closed when there is
    // none.
    if (!fWriter) throw Error(fError.empty() ? "\"" + fFile + "\" is closed" : fError);
    if (fWriter->Pages() == 0) {
        fWriter.reset();
        throw Error("no page was printed; \"" + fFile + "\" is not written");
    }
    // The writer is moved out before finishing, so fWriter is null afterwards even if Finish
    // throws, and a second Finish reports the file as closed.
    auto writer = std::move(fWriter);
    writer->Finish(overwrite);
}

void TPdfPageSink::Abort() {
    std::lock_guard lock(fMutex);
    // The writer is dropped without calling its Finish, so the file is not completed.
    fWriter.reset();
}

} // namespace kv::batch
