#pragma once
// Reads PDF files back with poppler's command-line tools (pdfinfo, pdfimages, pdftoppm): page
// count and size, the embedded pictures' pixel sizes, and where ink lies on a rendered page.
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kv::testing {

inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

inline std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct PdfInfo {
    int Pages = 0;
    double WidthPt = 0, HeightPt = 0;
};

inline PdfInfo ReadPdfInfo(const std::string& pdf) {
    PdfInfo info;
    std::istringstream in(Shell("pdfinfo " + Quoted(pdf) + " 2>&1"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Pages:", 0) == 0) info.Pages = std::atoi(line.c_str() + 6);
        if (line.rfind("Page size:", 0) == 0)
            std::sscanf(line.c_str() + 10, "%lf x %lf", &info.WidthPt, &info.HeightPt);
    }
    return info;
}

// Width x height in pixels of every picture in the file, in page order.
inline std::vector<TPoint> PdfImageSizes(const std::string& pdf) {
    std::vector<TPoint> sizes;
    std::istringstream in(Shell("pdfimages -list " + Quoted(pdf) + " 2>&1"));
    std::string line;
    while (std::getline(in, line)) {
        int page = 0, num = 0, w = 0, h = 0;
        char type[32];
        if (std::sscanf(line.c_str(), "%d %d %31s %d %d", &page, &num, type, &w, &h) == 5)
            sizes.push_back(TPoint{w, h});
    }
    return sizes;
}

// The bounding box, in pixels of a rendering at `dpi`, of every pixel darker than near-white on
// one page (counted from 1); empty when the page is blank.
inline TRect PdfInkBox(const std::string& pdf, int page, int dpi) {
    const std::string base = pdf + ".probe";
    Shell("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
          std::to_string(page) + " -singlefile " + Quoted(pdf) + " " + Quoted(base));
    std::ifstream f(base + ".ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    f >> magic >> w >> h >> max;
    f.get();
    std::vector<unsigned char> px(std::size_t(w) * std::size_t(h) * 3);
    f.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    std::remove((base + ".ppm").c_str());
    if (magic != "P6" || !f) {
        ADD_FAILURE() << "pdftoppm did not render page " << page << " of " << pdf;
        return TRect{};
    }
    TRect box{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            if (p[0] < 200 || p[1] < 200 || p[2] < 200) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
        }
    return box.IsEmpty() ? TRect{} : box;
}

} // namespace kv::testing
