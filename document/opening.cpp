/*
 * Loads a file by its extension: a project file, a metafile rendered through the platform, or any
 * other picture through the codecs. The decoded content is checked for emptiness and only then
 * installed into a document. The file also holds the exact-case extension tests that decide
 * whether saving is enabled, and the recent-files list logic.
 */
#include "document/opening.h"
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "document/document.h"
#include "document/platform.h"
#include "document/settings.h"

#include <algorithm>
#include <filesystem>

namespace kv {

// Only the last path component counts, so dots in directory names are ignored. For example
// "dir.v2/Photo.JPG" gives ".JPG" and "README" gives "".
std::string RawExtensionOf(const std::string& fileName) {
    const std::string leaf = std::filesystem::path(fileName).filename().string();
    const std::size_t dot = leaf.rfind('.');
    return dot == std::string::npos ? std::string() : leaf.substr(dot);
}

bool IsProjectName(const std::string& fileName) {
    // Compares the codecs::ExtensionOf result with the lower-case ".qrv".
    return codecs::ExtensionOf(fileName) == ".qrv";
}

namespace {
bool OneOf(const std::string& ext, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == e; });
}
} // namespace

// The match is exact, so "a.Jpg" fails here and in the command-line list. This list has ".png" but
// not ".qrv"; the command-line list is the other way round.
bool SaveEnabledAfterOpen(const std::string& fileName) {
    return OneOf(RawExtensionOf(fileName),
                 {".gif", ".GIF", ".png", ".PNG", ".JPG", ".jpg", ".JPEG", ".jpeg", ".BMP", ".bmp"});
}

bool SaveEnabledAfterCommandLine(const std::string& fileName) {
    return OneOf(RawExtensionOf(fileName),
                 {".gif", ".GIF", ".JPG", ".jpg", ".JPEG", ".jpeg", ".BMP", ".bmp", ".qrv", ".QRV"});
}

TLoadedFile LoadDocumentFile(const std::string& fileName, TMetafileService& platform) {
    TLoadedFile f;
    const std::string ext = codecs::ExtensionOf(fileName);
    if (ext == ".qrv") {
        f.Project = true;
        f.Content = ReadProjectFile(fileName);
    } else if (ext == ".emf" || ext == ".wmf") {
        // The size is checked before any pixels are allocated. The bitmap is cleared to 0,
        // rendered, and then given alpha 255, so every pixel ends up opaque whatever the renderer
        // did to alpha.
        const TExtent size = platform.MetafileSize(fileName);
        CheckBitmapSize(size.Width, size.Height);
        if (size.Width <= 0 || size.Height <= 0) throw Error(fileName + ": the metafile has no size");
        f.Content.Base.SetSize(size.Width, size.Height);
        f.Content.Base.Clear(0);
        platform.RenderMetafile(fileName, size.Width, size.Height, f.Content.Base);
        f.Content.Base.ResetAlpha(255);
    } else {
        f.Content.Base = codecs::LoadPicture(fileName);
    }
    // Applies to all three paths, so a project or codec result with no pixels is refused as well.
    if (f.Content.Base.Empty()) throw Error(fileName + ": the picture is empty");
    return f;
}

void ApplyLoadedFile(TDocument& doc, TLoadedFile&& file) {
    // New content is started before either kind of content is installed.
    doc.StartNewContent();
    if (file.Project) {
        ApplyProject(doc, std::move(file.Content));
        doc.Select(nullptr); // after opening no layer is selected, whichever path opened it
    } else
        doc.TakeBasePixels(file.Content.Base); // the decoded pixels themselves, no copy
}

bool TRecentFiles::Contains(const std::string& name) const {
    return std::find(Captions.begin(), Captions.end(), name) != Captions.end();
}

bool TRecentFiles::IsPlaceholder(int index) const {
    return Captions.size() == 1 && index == 0 && Captions[0] == kRecentPlaceholder;
}

// An earlier entry with the same name is not removed, so duplicates can occur unless the caller
// checks Contains. With the list already at kMaxRecentFiles entries, the insert adds one more and
// the resize drops the oldest.
void TRecentFiles::Add(const std::string& name) {
    if (Captions.empty() || IsPlaceholder(0)) {
        Captions.assign(1, name);
    } else {
        Captions.insert(Captions.begin(), name);
        if (int(Captions.size()) > kMaxRecentFiles) Captions.resize(kMaxRecentFiles);
    }
    // The marker always moves to the newest entry.
    MarkerIndex = 0;
}

// The list is reset to the placeholder with no marker before anything else. Otherwise up to
// kMaxRecentFiles lines are taken in order, blank ones included, and the marker stays at -1.
void TRecentFiles::Load(const std::vector<std::string>& lines) {
    Captions.assign(1, kRecentPlaceholder);
    MarkerIndex = -1;
    if (lines.empty() || lines[0] == kRecentNeverWritten) return;
    Captions.assign(lines.begin(),
                    lines.begin() + std::min<std::ptrdiff_t>(std::ptrdiff_t(lines.size()), kMaxRecentFiles));
}

} // namespace kv
