// The batch itself: the input list, the output names, the worker threads, the safe writes, the
// progress on stderr, Ctrl+C and the summary.
#include "app/batch/batch.h"
#include "app/batch/batch_metadata.h"
#include "app/batch/batch_print.h"

#include "core/codecs/codecs.h"
#include "core/codecs/fileio.h"
#include "core/error.h"
#include "core/parallel.h"
#include "document/params.h"
#include "document/settings.h"
#include "frames/presets.h"
#include "metafile/metafile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::batch {

namespace fs = std::filesystem;

namespace {

// ---- Ctrl+C -------------------------------------------------------------------------------------

// The first SIGINT or SIGTERM asks the workers to stop: a file being worked on is dropped at its
// next step and its temporary file removed, so no output is ever left half-written. A second one
// removes the temporary files still open and ends the program at once.
constexpr int kMaxSlots = 256;
// Each worker owns the slot with its number. The path sits in a fixed buffer so the signal handler
// can read it without allocating.
struct TempSlot {
    std::atomic<bool> active{false};
    char path[4096];
};
// RunBatch caps the workers at kMaxSlots, so slot numbers always index this array.
TempSlot gSlots[kMaxSlots];
std::atomic<bool> gInterrupt{false};
std::atomic<int> gSignals{0};

// Uses only atomics, write, unlink and _exit here. fetch_add returns the old count, so only the
// first signal, with old value 0, prints and returns.
extern "C" void OnSignal(int) {
    gInterrupt.store(true);
    if (gSignals.fetch_add(1) < 1) {
        const char msg[] =
            "\nkorvalis-batch: stopping after the files in progress (Ctrl+C again ends at once)\n";
        // sizeof counts the terminating zero, hence the -1.
        [[maybe_unused]] ssize_t n = write(2, msg, sizeof msg - 1);
        return;
    }
    for (TempSlot& s : gSlots)
        if (s.active.load()) unlink(s.path);
    // 130 is the shell's status for a program ended by SIGINT (128 + 2).
    _exit(130);
}

void InstallSignalHandlers() {
    // Zero-initialised, so no flags are set and no signal is blocked while the handler runs.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// ---- Inputs -------------------------------------------------------------------------------------

bool IsPictureName(const fs::path& p) {
    static const std::set<std::string> kOpened = {".bmp", ".jpg", ".jpeg", ".jpe", ".png", ".gif",  ".ico",
                                                  ".wmf", ".emf", ".pcx",  ".tga", ".tif", ".tiff", ".qrv"};
    const std::string name = p.filename().string();
    // ExtensionOf's result includes the dot, as the set's entries do. Names starting with '.' are
    // hidden files and are skipped.
    return !name.empty() && name[0] != '.' && kOpened.count(codecs::ExtensionOf(name)) > 0;
}

// The key used for duplicate and clash checks. weakly_canonical resolves what exists of the path,
// so "d/../b.png" and "b.png" match; on error the absolute path is used instead.
std::string Canonical(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return (ec ? fs::absolute(p, ec) : c).lexically_normal().string();
}

// ---- Writing ------------------------------------------------------------------------------------

enum class TWriteResult { Written, Exists };

[[noreturn]] void WriteFailed(const std::string& name, int err) {
    throw Error("Can't write \"" + name + "\": " + std::strerror(err));
}

// Writes the bytes to a temporary file beside the output, flushes it to the disk, and only then
// gives it the output's name; without overwrite an output that appeared meanwhile is kept. An
// output folder is made when missing; the folder of a single output file must exist.
TWriteResult WriteOutput(const codecs::Bytes& bytes, const fs::path& output, bool overwrite, bool makeFolder,
                         int slot) {
    std::error_code ec;
    // When makeFolder is false, ec stays clear and the next check passes.
    if (makeFolder && !output.parent_path().empty()) fs::create_directories(output.parent_path(), ec);
    if (ec) throw Error("Can't make the folder \"" + output.parent_path().string() + "\": " + ec.message());
    // A hidden file in the output's own folder, so the rename stays within one file system. The
    // pid and slot keep workers and other runs apart: "out/a.png" with pid 4242 and slot 3 gives
    // "out/.a.png.kvtmp4242_3".
    const fs::path temp = output.parent_path() / ("." + output.filename().string() + ".kvtmp" +
                                                  std::to_string(getpid()) + "_" + std::to_string(slot));
    TempSlot& s = gSlots[slot];
    // The path is stored before active is set, so the handler never finds an active slot holding
    // an old name.
    std::snprintf(s.path, sizeof s.path, "%s", temp.c_str());
    s.active.store(true);
    // The temporary name is gone after a rename; after a failure or a hard link it is removed here.
    struct Release {
        TempSlot& s;
        const fs::path& temp;
        ~Release() {
            unlink(temp.c_str());
            s.active.store(false);
        }
    } release{s, temp};

    // The 0666 mode is further narrowed by the process umask.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) WriteFailed(output.string(), errno);
    if (!codecs::WriteAll(fd, bytes.data(), bytes.size())) {
        const int e = errno;
        close(fd);
        WriteFailed(output.string(), e);
    }
    // EINVAL means this file can't be synced, which is treated as success.
    if (fsync(fd) != 0 && errno != EINVAL) {
        const int e = errno;
        close(fd);
        WriteFailed(output.string(), e);
    }
    if (close(fd) != 0) WriteFailed(output.string(), errno);
    // Checked once the data is on disk but before the rename, so a stopped job never gives an
    // output; Release removes the temporary file.
    if (gInterrupt.load()) throw Interrupted{};

    if (overwrite) {
        // rename replaces an existing output in one step, so readers see either the old file or
        // the complete new one.
        if (rename(temp.c_str(), output.c_str()) != 0) WriteFailed(output.string(), errno);
    } else if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, output.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return TWriteResult::Exists;
        // EINVAL or ENOSYS means the flag itself is not supported; anything else is a real
        // failure.
        if (errno != EINVAL && errno != ENOSYS) WriteFailed(output.string(), errno);
        // A file system without the no-replace rename: a hard link fails as well when the name exists.
        if (link(temp.c_str(), output.c_str()) != 0) {
            if (errno == EEXIST) return TWriteResult::Exists;
            WriteFailed(output.string(), errno);
        }
    }
    return TWriteResult::Written;
}

// ---- Progress -----------------------------------------------------------------------------------

enum class TOutcome { Done, Failed, Skipped, NotStarted };

std::string Clock(double seconds) {
    // Rounds to the nearest second: 3725.4 becomes 3725, shown as "1:02:05"; 59.6 becomes 60,
    // shown as "1:00".
    long s = long(seconds + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

class TProgress {
  public:
    TProgress(std::ostream& err, int total, bool terminal)
        : fErr(err), fTotal(total), fTerminal(terminal), fStart(std::chrono::steady_clock::now()) {
        // On a terminal an empty bar appears at once.
        if (fTerminal) Draw();
    }

    // n is the job's place in the batch, not the order jobs finish in. fFinished counts every
    // report, NotStarted included, though that case prints nothing.
    void Report(int n, const std::string& input, TOutcome outcome, const std::string& text) {
        std::lock_guard lock(fMutex);
        ++fFinished;
        std::ostringstream line;
        line << "[" << n << "/" << fTotal << "] " << input;
        switch (outcome) {
        case TOutcome::Done:
            line << " -> " << text;
            break;
        case TOutcome::Failed:
            line << ": ошибка: " << text;
            break;
        case TOutcome::Skipped:
            line << ": пропущен: " << text;
            break;
        case TOutcome::NotStarted:
            return;
        }
        if (fTerminal) {
            // Successes show in the bar; problems stay on the screen above it.
            if (outcome != TOutcome::Done) fErr << "\r\033[K" << line.str() << "\n";
            Draw();
        } else {
            fErr << line.str() << "\n";
        }
        fErr.flush();
    }

    void Finish() {
        std::lock_guard lock(fMutex);
        // Clears the bar so the summary starts on an empty line.
        if (fTerminal) fErr << "\r\033[K";
        fErr.flush();
    }

  private:
    void Draw() {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count();
        constexpr int kWidth = 30;
        // 7 of 20 finished gives 7 * 30 / 20 = 10 '#' and 20 '-'; with no jobs the bar is full.
        const int filled = fTotal > 0 ? fFinished * kWidth / fTotal : kWidth;
        std::string bar(std::size_t(filled), '#');
        bar.append(std::size_t(kWidth - filled), '-');
        fErr << "\r\033[K[" << bar << "] " << fFinished << "/" << fTotal;
        if (fFinished > 0 && elapsed > 0) {
            // The time left is the unfinished count over the rate: 10 files in 5 s is 2.00 per
            // second, so 30 left show as "0:15".
            const double rate = fFinished / elapsed;
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", rate);
            fErr << "  " << buf << " файл/с  осталось " << Clock((fTotal - fFinished) / rate);
        }
        fErr.flush();
    }

    std::ostream& fErr;
    std::mutex fMutex;
    int fTotal;
    bool fTerminal;
    int fFinished = 0;
    std::chrono::steady_clock::time_point fStart;
};

// A job whose error is set during planning fails without any work; outcome stays NotStarted until
// the job runs.
struct Job {
    InputFile in;
    fs::path output;
    OutputFormat format = OutputFormat::PNG;
    std::string error; // known before any work (missing input, clashing names)
    TOutcome outcome = TOutcome::NotStarted;
    std::string text;
};

std::string LowerExtension(const std::string& name) {
    return codecs::ExtensionOf(name);
}

} // namespace

bool InterruptRequested() {
    // Relaxed is enough because the flag is only polled and no other data is passed through it.
    return gInterrupt.load(std::memory_order_relaxed);
}

// Example: "{stem}_{n}" with stem "photo" and n 3 gives "photo_3"; ext comes without its dot. Only
// '{' is special, so a lone '}' is copied as it is.
std::string ApplyNamePattern(const std::string& pattern, const std::string& stem, const std::string& ext,
                             int n) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '{') {
            out += pattern[i];
            continue;
        }
        const std::size_t close = pattern.find('}', i);
        if (close == std::string::npos)
            throw UsageError("--name: \"{\" without \"}\" in \"" + pattern + "\"");
        const std::string key = pattern.substr(i + 1, close - i - 1);
        if (key == "stem")
            out += stem;
        else if (key == "ext")
            out += ext;
        else if (key == "n")
            out += std::to_string(n);
        else
            throw UsageError("--name: unknown placeholder {" + key + "} (use {stem}, {ext} or {n})");
        // Jumps to the '}', and the loop's ++i moves past it.
        i = close;
    }
    // The result must be a single file name, as the caller adds the extension and folder.
    if (out.empty() || out == "." || out == "..")
        throw UsageError("--name \"" + pattern + "\" makes an empty file name");
    if (out.find('/') != std::string::npos)
        throw UsageError("--name \"" + pattern + "\" must make a file name, not a path");
    return out;
}

// Missing paths and unreadable or empty folders become entries carrying an error, so they show up
// in the summary. A folder's pictures are sorted by relative path, and readable files named twice
// are kept only once.
std::vector<InputFile> ExpandInputs(const Options& opt) {
    std::vector<InputFile> files;
    std::set<std::string> seen;
    const std::string outputFolder = opt.output.empty() ? std::string() : Canonical(opt.output);
    auto add = [&](InputFile f) {
        // Entries with an error are always added; for a file found twice the first one, with its
        // subfolder, wins.
        if (f.error.empty() && !seen.insert(Canonical(f.path)).second) return; // named twice
        files.push_back(std::move(f));
    };
    for (const std::string& in : opt.inputs) {
        std::error_code ec;
        const fs::file_status st = fs::status(in, ec);
        if (ec || !fs::exists(st)) {
            add({in, "", "файл или папка не найдены"});
            continue;
        }
        if (!fs::is_directory(st)) {
            // A file named directly is taken whatever its extension; the picture-name filter
            // applies only inside folders.
            add({in, "", ""});
            continue;
        }
        std::vector<std::pair<std::string, InputFile>> found;
        const fs::path root(in);
        auto take = [&](const fs::directory_entry& e) {
            std::error_code fe;
            if (!e.is_regular_file(fe) || !IsPictureName(e.path())) return;
            // Root "in" and file "in/a/b.png" give subfolder "a" and sort key "a/b.png", so folder
            // outputs can copy the input tree.
            const fs::path rel = e.path().lexically_relative(root);
            std::string sub = rel.parent_path().string();
            found.push_back({rel.string(), InputFile{e.path().string(), sub, ""}});
        };
        if (opt.recursive) {
            fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                // The output folder inside an input folder is not read back as input.
                if (it->is_directory() && !outputFolder.empty() && Canonical(it->path()) == outputFolder) {
                    it.disable_recursion_pending();
                    continue;
                }
                // Folders whose names start with '.' are not entered.
                if (it->is_directory() && it->path().filename().string().rfind('.', 0) == 0) {
                    it.disable_recursion_pending();
                    continue;
                }
                take(*it);
            }
        } else {
            fs::directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
            for (; !ec && it != end; it.increment(ec))
                take(*it);
        }
        // An iteration error drops everything found in that folder and reports the folder as one
        // failed entry.
        if (ec) {
            add({in, "", "Can't read the folder: " + ec.message()});
            continue;
        }
        // Sorting makes the order, and so {n} and the PDF page order, independent of how the
        // folder is listed.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (found.empty()) add({in, "", "в папке нет файлов изображений"});
        for (auto& [key, f] : found)
            add(std::move(f));
    }
    return files;
}

namespace {

// Every preset record asked for must exist, before any file is touched.
void CheckPresetRecords(const Options& opt) {
    // -1 means the presets file has not been read yet; it is read only if some preset step exists,
    // and at most once.
    int presetCount = -1;
    for (const Step& s : opt.steps)
        if (const auto* p = std::get_if<PresetStep>(&s)) {
            if (presetCount < 0) presetCount = PresetCount(opt.presetsFile);
            if (p->record >= presetCount)
                throw UsageError("--preset " + std::to_string(p->record) + ": \"" + opt.presetsFile +
                                 "\" holds " + std::to_string(presetCount) + " presets (0.." +
                                 std::to_string(presetCount - 1) + ")");
        }
}

// KV_THREADS, when set: the most threads one file's pixel loops may use.
int ThreadsVariable() {
    const char* v = std::getenv("KV_THREADS");
    // Unset or empty gives 0, which means no limit.
    if (!v || !*v) return 0;
    try {
        return ParseWhole("KV_THREADS", v, 1, 4096);
    } catch (const Error&) {
        throw UsageError(std::string("KV_THREADS must be a whole number 1..4096, got \"") + v + "\"");
    }
}

// Whether -o names the one output file (else it is a folder, or absent).
bool SingleOutputFile(const Options& opt, const std::vector<InputFile>& inputs) {
    if (opt.output.empty()) return false;
    std::error_code ec;
    // A trailing slash or an existing folder marks -o as a folder.
    const bool folderNamed = opt.output.back() == '/' || fs::is_directory(opt.output, ec);
    // A single output file needs exactly one argument, which is not a folder and yields one input.
    const bool oneDirectInput = inputs.size() == 1 && inputs[0].subfolder.empty() && opt.inputs.size() == 1 &&
                                !fs::is_directory(opt.inputs[0], ec);
    const bool singleFile = !folderNamed && oneDirectInput;
    // Many inputs with -o naming an existing file stop here instead of writing into that file.
    if (!singleFile && !folderNamed && fs::exists(opt.output, ec))
        throw UsageError("-o \"" + opt.output + "\" is a file; many inputs need an output folder");
    if (singleFile && opt.nameSet) throw UsageError("--name needs an output folder (-o DIR/)");
    return singleFile;
}

// The format and name of job's output: the -o file, or the name pattern in the output folder (or
// beside the input). n is the job's number in the batch.
void PlanOutput(const Options& opt, bool singleFile, int n, Job& job) {
    const fs::path in(job.in.path);
    if (singleFile) {
        job.output = opt.output;
        // The format comes from the bmp32 flag first, then --format, then the extension of -o.
        if (opt.bmp32) {
            job.format = OutputFormat::BMP32;
        } else if (!opt.format.empty()) {
            job.format = *FormatByName(opt.format);
        } else if (auto byName = FormatByExtension(opt.output)) {
            job.format = *byName;
        } else {
            const std::string ext = LowerExtension(opt.output);
            throw UsageError("-o \"" + opt.output + "\": " +
                             (ext.empty() ? std::string("the name has no extension")
                                          : "unknown picture file extension (" + ext + ")") +
                             "; use .bmp, .jpg, .gif, .png, .tif or .qrv, or end a folder's name with /");
        }
        return;
    }
    // Same order for folder outputs, but the last choice depends on the input.
    if (opt.bmp32)
        job.format = OutputFormat::BMP32;
    else if (!opt.format.empty())
        job.format = *FormatByName(opt.format);
    else
        job.format = DefaultFormatFor(job.in.path);
    const std::string inExt = LowerExtension(job.in.path);
    // The input's extension is kept when it maps to the chosen format, so "x.jpeg" written as JPEG
    // stays ".jpeg"; with bmp32 the format's standard extension is always used.
    const std::string ext =
        FormatByExtension(job.in.path) == job.format && !opt.bmp32 ? inExt : ExtensionFor(job.format);
    // Without -o the output goes beside its input; with a folder, the subfolder rebuilds the
    // input's relative path.
    const fs::path folder = opt.output.empty() ? in.parent_path() : fs::path(opt.output) / job.in.subfolder;
    const std::string name =
        ApplyNamePattern(opt.namePattern, in.stem().string(), inExt.empty() ? "" : inExt.substr(1), n);
    job.output = folder / (name + ext);
}

// One job per input, its output planned; an output that would replace an input or another job's
// output is that job's error.
std::vector<Job> PlanJobs(const Options& opt, std::vector<InputFile> inputs, bool singleFile, bool toPdf) {
    std::vector<Job> jobs;
    jobs.reserve(inputs.size());
    // Every valid input is collected first, so no job may replace any input, whether it comes
    // earlier or later.
    std::set<std::string> inputNames;
    for (const InputFile& f : inputs)
        if (f.error.empty()) inputNames.insert(Canonical(f.path));
    std::map<std::string, std::string> taken; // output -> the input that takes it
    int n = 0;
    for (InputFile& f : inputs) {
        Job job;
        job.in = std::move(f);
        // n counts every input, failed ones included, so {n} matches the progress numbers.
        ++n;
        if (!job.in.error.empty()) {
            job.error = job.in.error;
            jobs.push_back(std::move(job));
            continue;
        }
        // Every PDF job names the same PDF file, and no clash check is made, since all pages go
        // into one sink.
        if (toPdf) {
            job.output = opt.printPdf->file;
            jobs.push_back(std::move(job));
            continue;
        }
        PlanOutput(opt, singleFile, n, job);
        const std::string out = Canonical(job.output);
        if (inputNames.count(out)) {
            job.error = "the output \"" + job.output.string() + "\" would replace an input file";
        } else if (auto it = taken.find(out); it != taken.end()) {
            job.error =
                "the output \"" + job.output.string() + "\" is already the output of \"" + it->second + "\"";
        } else {
            // The first job to claim an output keeps it; later ones become errors.
            taken.emplace(out, job.in.path);
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Does one job: its known error, its page put into the PDF file, a skip for an existing output, or the
// file processed and written. pagePut tells whether the job's place in the PDF file was filled.
void RunJob(const Options& opt, bool singleFile, int slot, Job& job, int index, TPdfPageSink* sink,
            bool& pagePut) {
    std::string exists = "\"";
    exists += job.output.string();
    exists += "\" уже существует (--overwrite заменяет)";
    if (!job.error.empty()) {
        job.outcome = TOutcome::Failed;
        job.text = job.error;
    } else if (sink) {
        std::optional<PrintedPage> page = PrintFile(opt, job.in.path);
        // Set before Put, so if Put throws, RunJobs doesn't put this index a second time.
        pagePut = true;
        sink->Put(index, std::move(page));
        job.outcome = TOutcome::Done;
        job.text = job.output.string();
    } else if (!opt.overwrite && fs::exists(job.output)) {
        job.outcome = TOutcome::Skipped;
        job.text = exists;
    } else {
        const codecs::Bytes bytes = ProcessFile(opt, job.in.path, job.format);
        // A folder is created only for folder outputs; the folder of a single -o file must already
        // exist.
        if (WriteOutput(bytes, job.output, opt.overwrite, !singleFile, slot) == TWriteResult::Exists) {
            job.outcome = TOutcome::Skipped;
            job.text = exists;
        } else {
            job.outcome = TOutcome::Done;
            job.text = job.output.string();
        }
    }
}

// The jobs on `workers` threads, each taking the next job; progress goes to err.
void RunJobs(const Options& opt, bool singleFile, std::vector<Job>& jobs, int workers, TPdfPageSink* sink,
             std::ostream& err) {
    const int total = int(jobs.size());
    TProgress progress(err, total, isatty(2) == 1);
    std::atomic<int> next{0};
    auto work = [&](int slot) {
        for (;;) {
            // fetch_add gives each index to exactly one thread, and the jobs are taken in order.
            const int i = next.fetch_add(1);
            if (i >= total) return;
            Job& job = jobs[std::size_t(i)];
            // Checked after taking an index, so after a stop this job and all later ones stay
            // NotStarted.
            if (InterruptRequested()) return;
            bool pagePut = false;
            try {
                RunJob(opt, singleFile, slot, job, i, sink, pagePut);
            } catch (const Interrupted&) {
                // The thread reports nothing for this job and takes no more.
                job.outcome = TOutcome::NotStarted;
                return;
            } catch (const std::bad_alloc&) {
                job.outcome = TOutcome::Failed;
                job.text = "out of memory";
            } catch (const std::exception& e) {
                job.outcome = TOutcome::Failed;
                job.text = e.what();
            }
            // An input without a page must not hold back the pages after it.
            if (sink && !pagePut) {
                try {
                    sink->Put(i, std::nullopt);
                } catch (const std::exception& e) {
                    // This Put can write other inputs' waiting pages, so a writer failure shows up
                    // as this job's error.
                    if (job.outcome == TOutcome::Done) job.outcome = TOutcome::Failed;
                    if (job.text.empty() || job.outcome == TOutcome::Failed) job.text = e.what();
                }
            }
            progress.Report(i + 1, job.in.path, job.outcome, job.text);
        }
    };
    std::vector<std::thread> pool;
    // The calling thread is worker 0, so workers - 1 threads are started, with slots 0..workers-1.
    for (int w = 1; w < workers; ++w)
        pool.emplace_back(work, w);
    work(0);
    for (auto& t : pool)
        t.join();
    progress.Finish();
}

// The summary on err and the exit status.
int Summarise(const std::vector<Job>& jobs, const std::string& pdfError, std::ostream& err) {
    // Skipped jobs count as failed in the totals and in the exit status.
    int done = 0, failed = 0, notStarted = 0;
    for (const Job& j : jobs) {
        if (j.outcome == TOutcome::Done)
            ++done;
        else if (j.outcome == TOutcome::NotStarted)
            ++notStarted;
        else
            ++failed;
    }
    err << done << " обработано, " << failed << " с ошибками\n";
    for (const Job& j : jobs)
        if (j.outcome == TOutcome::Failed || j.outcome == TOutcome::Skipped)
            err << "  " << j.in.path << ": " << j.text << "\n";
    // A stop takes precedence, giving 130 whatever else went wrong.
    if (InterruptRequested()) {
        err << "Прервано: " << notStarted << " не обработано\n";
        return 130;
    }
    // A failed PDF gives status 1 even when every job succeeded.
    if (!pdfError.empty()) {
        err << "korvalis-batch: " << pdfError << "\n";
        return 1;
    }
    return failed == 0 ? 0 : 1;
}

} // namespace

int RunBatch(const Options& optIn, std::ostream& err) {
    // A copy, so the default presets file can be filled in.
    Options opt = optIn;
    if (opt.presetsFile.empty())
        opt.presetsFile = PresetFileForReading(ResolveDataFolders(ExecutableFolder())).string();
    // Checked before inputs are expanded, so a wrong preset number stops the run before any file
    // is touched.
    CheckPresetRecords(opt);
    const int threadLimit = ThreadsVariable();

    std::vector<InputFile> inputs = ExpandInputs(opt);

    // --print-pdf: the pages go into one file, which is only replaced with --overwrite.
    std::unique_ptr<TPdfPageSink> sink;
    if (opt.printPdf) {
        std::error_code existsError;
        // If the existence check itself fails, the file is treated as absent.
        if (!opt.overwrite && fs::exists(opt.printPdf->file, existsError))
            throw Error("\"" + opt.printPdf->file + "\" уже существует (--overwrite заменяет)");
        sink = std::make_unique<TPdfPageSink>(*opt.printPdf);
    }

    const bool singleFile = SingleOutputFile(opt, inputs);
    std::vector<Job> jobs = PlanJobs(opt, std::move(inputs), singleFile, sink != nullptr);

    const int total = int(jobs.size());
    const int wanted = opt.jobs > 0 ? opt.jobs : std::max(1, int(std::thread::hardware_concurrency()));
    // At least one worker even with no jobs, and never more than asked for, jobs or slots. 8 cores
    // and 3 jobs give 3 workers, and inner is 8 / 3 = 2.
    const int workers = std::max(1, std::min({wanted, total, kMaxSlots}));
    // Threads inside one file share the cores the jobs leave free; results are the same bits.
    int inner = std::max(1, wanted / workers);
    // KV_THREADS can only lower the inner count, never raise it.
    if (threadLimit > 0) inner = std::min(inner, threadLimit);
    SetMaxThreads(inner);

    InitMetadataLibrary();
    // Installed just before the work, so earlier usage errors end the program the normal way.
    InstallSignalHandlers();
    // Text in metafiles needs Qt's application object; it is made here, on the main thread,
    // before the workers start.
    if (std::any_of(jobs.begin(), jobs.end(), [](const Job& j) {
            const std::string ext = codecs::ExtensionOf(j.in.path);
            return ext == ".wmf" || ext == ".emf";
        }))
        metafile::EnsureGuiApplication();
    RunJobs(opt, singleFile, jobs, workers, sink.get(), err);

    std::string pdfError;
    if (sink) {
        // After a stop, the partly filled PDF is dropped instead of finished.
        if (InterruptRequested()) {
            sink->Abort();
        } else {
            try {
                sink->Finish(opt.overwrite);
            } catch (const std::exception& e) {
                pdfError = e.what();
            }
        }
    }
    // Each failure or skip is listed with its text, followed by the exit status chosen above.
    return Summarise(jobs, pdfError, err);
}

} // namespace kv::batch
