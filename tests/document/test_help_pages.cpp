// The help pages that ship beside the program: every menu command and every frame style is
// described, and every link between the pages leads to a page that exists.
#include "document/main_menu.h"
#include "document/mainform.h"
#include "styles/style_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace kv;

namespace {

// The Help folder beside the built program; every test here reads its pages from this one place.
const fs::path kHelp = fs::path(KV_BIN_DIR) / "Help";

// Reads the whole file as raw bytes, so the UTF-8 captions are compared byte for byte with the
// program's strings. A file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Joins every .html page into one string, so a caption counts as described when it appears on any
// page.
std::string AllPages() {
    std::string all;
    for (const auto& e : fs::directory_iterator(kHelp))
        if (e.path().extension() == ".html") all += ReadText(e.path());
    return all;
}

} // namespace

TEST(HelpPages, EveryMenuCommandIsDescribed) {
    const std::string all = AllPages();
    ASSERT_FALSE(all.empty());
    for (const TMenu& menu : MainMenuLayout())
        for (const TMenuItem& it : menu.Items) {
            EXPECT_NE(all.find("«" + menu.Caption + "»"), std::string::npos) << menu.Caption;
            EXPECT_NE(all.find(it.Caption), std::string::npos) << menu.Caption << " / " << it.Caption;
            if (it.Caption == kRecentSubmenu) continue; // its items are file names
            for (const TMenuItem& sub : it.Items)
                EXPECT_NE(all.find(sub.Caption), std::string::npos) << it.Caption << " / " << sub.Caption;
        }
}

TEST(HelpPages, EveryFrameStyleIsDescribed) {
    const std::string styles = ReadText(kHelp / "styles.html");
    for (const TStyleRow& r : StyleRows())
        EXPECT_NE(styles.find(std::string(r.Title)), std::string::npos) << r.Title;
}

TEST(HelpPages, EveryLinkLeadsToAPage) {
    // The capture stops at the first quote, '#' or ':'. A link that starts with '#' captures
    // nothing and is skipped, and for other links only the file part before any anchor is checked.
    const std::regex href("href=\"([^\"#:]+)");
    int links = 0;
    for (const auto& e : fs::directory_iterator(kHelp)) {
        if (e.path().extension() != ".html") continue;
        const std::string text = ReadText(e.path());
        for (std::sregex_iterator m(text.begin(), text.end(), href), end; m != end; ++m) {
            ++links;
            EXPECT_TRUE(fs::exists(kHelp / (*m)[1].str())) << e.path().filename() << " -> " << (*m)[1];
        }
    }
    // More than ten links must be found, so an empty folder or a pattern that matches nothing
    // cannot pass.
    EXPECT_GT(links, 10);
}
