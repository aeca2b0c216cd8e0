#pragma once
// --print-pdf: the pages of the inputs written into one PDF file in the inputs' order, whichever
// worker finishes first.
#include "app/batch/batch.h"
#include "print/pdf/pdf_page.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kv::batch {

class TPdfPageSink {
  public:
    explicit TPdfPageSink(const PrintPdfOptions& options);
    // The page of input `index` (counted from 0), or nothing when that input made none. Pages are
    // written as soon as every input before them has been put.
    void Put(int index, std::optional<PrintedPage> page);
    int Pages();
    // Writes the file under its name; throws when no page was printed or the file can't be written.
    void Finish(bool overwrite);
    void Abort();

  private:
    void WriteReady();
    std::mutex fMutex;
    std::unique_ptr<pdf::TPdfWriter> fWriter;
    std::map<int, std::optional<PrintedPage>> fWaiting;
    int fNext = 0;
    std::string fFile;
    std::string fError;
};

} // namespace kv::batch
