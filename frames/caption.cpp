/*
 * Builds the caption overlay: text is held as lines with a per-line alignment, measured by
 * LayoutCaption, drawn into Image by RenderIt, and turned by BuildLayer into one tagged bitmap
 * layer placed around the visible centre. Open snapshots any existing caption layer so that
 * cancelling, or an exception, puts it back. The text can also be loaded from or saved to plain
 * text or simple HTML, parsed with regular expressions.
 */
#include "frames/caption.h"

#include "core/codecs/codecs.h"
#include "core/error.h"
#include "core/round.h"
#include "document/document.h"
#include "document/mainform.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace kv {

namespace {

const char* const kCaptionOpenFilter =
    "Supported files|*.txt; *.htm; *.html|Text|*.txt|HTML files|*.htm; *.html";
const char* const kCaptionSaveFilter = "HTML files|*.html|Text files|*.txt";

// Case-insensitive suffix test, so "Photo.HTML" matches ".html".
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), s.rbegin(), [](char a, char b) {
               return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
           });
}

int LeadingTabs(const std::string& s) {
    int k = 0;
    while (k < int(s.size()) && s[std::size_t(k)] == '\t')
        ++k;
    return k;
}

// Writes the low byte first, so 0x00FF8000 becomes "#0080ff".
std::string Hex(TWinColor c) {
    char b[8];
    std::snprintf(b, sizeof b, "#%02x%02x%02x", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                  unsigned((c >> 16) & 0xFF));
    return b;
}

// The inverse of Hex: it needs '#' plus exactly six hex digits, all consumed, then swaps the outer
// bytes back, so "#0080ff" gives 0x00FF8000.
bool ParseHex(const std::string& s, TWinColor& c) {
    if (s.size() != 7 || s[0] != '#') return false;
    unsigned v = 0;
    const auto [p, ec] = std::from_chars(s.data() + 1, s.data() + 7, v, 16);
    if (ec != std::errc() || p != s.data() + 7) return false;
    c = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
    return true;
}

// Only &, <, > and tab are escaped; tabs survive as &#9; so that leading-tab indentation comes
// back on load.
std::string Escape(const std::string& s) {
    std::string r;
    for (char ch : s) {
        switch (ch) {
        case '&':
            r += "&amp;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '>':
            r += "&gt;";
            break;
        case '\t':
            r += "&#9;";
            break;
        default:
            r += ch;
        }
    }
    return r;
}

// Decodes only the listed entities. A name longer than seven characters, or one with no ';',
// leaves the '&' as it is, and an unknown entity is copied unchanged including its ';'.
std::string Unescape(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            r += s[i];
            continue;
        }
        const std::size_t e = s.find(';', i);
        if (e == std::string::npos || e - i > 8) {
            r += s[i];
            continue;
        }
        const std::string name = s.substr(i + 1, e - i - 1);
        if (name == "amp")
            r += '&';
        else if (name == "lt")
            r += '<';
        else if (name == "gt")
            r += '>';
        else if (name == "quot")
            r += '"';
        else if (name == "nbsp")
            r += ' ';
        else if (name == "#9")
            r += '\t';
        else if (name == "#39" || name == "apos")
            r += '\'';
        else {
            r += s.substr(i, e - i + 1);
        }
        i = e;
    }
    return r;
}

// Line breaks become '\n' before all other tags are dropped.
std::string StripTags(const std::string& s) {
    static const std::regex br("<br\\s*/?>", std::regex::icase);
    static const std::regex tag("<[^>]*>");
    return std::regex_replace(std::regex_replace(s, br, "\n"), tag, "");
}

// Read in binary so that "\r\n" reaches SetText unchanged.
std::string ReadWholeFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    if (!f) throw Error("Не удалось открыть файл " + name + ".");
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Wraps the file layer's error with the file name.
void WriteWholeFile(const std::string& name, const std::string& content) {
    // The file layer replaces the old file only once the new one is complete.
    try {
        codecs::WriteWholeFile(name, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    } catch (const Error& e) {
        throw Error("Не удалось записать файл " + name + " (" + e.what() + ").");
    }
}

} // namespace

// Joins with '\n' and no trailing newline, the inverse of SetText.
std::string TCaptionText::Text() const {
    std::string r;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i) r += '\n';
        r += Lines[i];
    }
    return r;
}

// Splits on "\r\n", '\r' or '\n'. A trailing break leaves a final empty line, and empty text gives
// one empty line, so Lines is never empty. For example, "a\r\nb\n" gives {"a", "b", ""}.
void TCaptionText::SetText(const std::string& text) {
    Lines.clear();
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r') {
            Lines.push_back(cur);
            cur.clear();
        } else {
            cur += text[i];
        }
    }
    Lines.push_back(cur);
    // Existing alignments are kept, new lines start left-aligned, and extra entries are dropped.
    Align.resize(Lines.size(), TCaptionAlign::Left);
    // Keeps CurrentLine a valid index after the line count changes.
    CurrentLine = std::clamp(CurrentLine, 0, int(Lines.size()) - 1);
}

// Lines beyond Align's length read as left-aligned.
TCaptionAlign TCaptionText::AlignOf(int line) const {
    return line >= 0 && line < int(Align.size()) ? Align[std::size_t(line)] : TCaptionAlign::Left;
}

// Grows Align first when it is shorter than Lines, so any existing line can be set.
void TCaptionText::SetAlign(int line, TCaptionAlign a) {
    if (line < 0 || line >= int(Lines.size())) return;
    if (Align.size() < Lines.size()) Align.resize(Lines.size(), TCaptionAlign::Left);
    Align[std::size_t(line)] = a;
}

// Every line steps down by the first line's height, starting at y = 5, and the height adds 10.
// Each item's text gets a leading space. Left lines start at 10 per tab + 1. Right lines end at
// the widest width plus their indent: with the widest at 200 and a one-tab line of 120, x = 200 +
// 10 - 120 = 90. Centred lines at the same sizes get RoundRatio(80, 2) + 10.
TCaptionLayout LayoutCaption(const TCaptionText& rtf, const TFontSpec& font, TTextService& text) {
    TCaptionLayout L;
    const std::vector<std::string> none{""};
    const std::vector<std::string>& lines = rtf.Lines.empty() ? none : rtf.Lines;
    // An empty first line still has a line's height.
    L.LineHeight = text.TextExtent(lines[0].empty() ? " " : lines[0], font).Height;
    // Each line without its leading tabs, shifted 10 pixels per tab: the image is wide enough for
    // the shifted text.
    std::vector<int> widths;
    for (const std::string& line : lines) {
        const int k = LeadingTabs(line);
        widths.push_back(text.TextExtent(line.substr(std::size_t(k)), font).Width);
        L.WidestLine = std::max(L.WidestLine, widths.back() + 10 * k);
    }
    // Widths and heights are computed in long long so the limit check sees sizes that would
    // overflow int.
    const long long w = (long long)text.TextExtent("  ", font).Width + L.WidestLine;
    const long long h = (long long)L.LineHeight * (long long)lines.size() + 10;
    if (!SizeWithinLimit(w, h)) throw Error(kCaptionTooLargeText);
    L.Width = int(w), L.Height = int(h);
    int y = 5;
    for (std::size_t i = 0; i < lines.size(); ++i, y += L.LineHeight) {
        const int k = LeadingTabs(lines[i]);
        const int ws = widths[i], wmax = L.WidestLine;
        int x = 10 * k + 1;
        switch (rtf.AlignOf(int(i))) {
        case TCaptionAlign::Left:
            break;
        case TCaptionAlign::Right:
            x = wmax + 10 * k - ws;
            break;
        case TCaptionAlign::Centre:
            x = int(RoundRatio(wmax - ws, 2)) + 10 * k;
            break;
        }
        L.Items.push_back({" " + lines[i].substr(std::size_t(k)), x, y});
    }
    return L;
}

// Yields, in bitmap pixels, the centre of the part of the bitmap the viewport shows. For example,
// a 1000-pixel bitmap drawn over 0..2000 in a viewport of 0..800 gives cx = 200. An axis with no
// overlap, empty rectangles or a zero size keep the bitmap's own centre.
void VisibleCentre(const TImgView32& view, double& cx, double& cy) {
    const int W = view.Bitmap.Width(), H = view.Bitmap.Height();
    cx = W / 2.0, cy = H / 2.0;
    const TRect vp = view.GetViewportRect(), br = view.GetBitmapRect();
    if (vp.IsEmpty() || br.IsEmpty() || W == 0 || H == 0) return;
    auto span = [](int v0, int v1, int b0, int b1, int size, double& c) {
        const int lo = std::max(v0, b0), hi = std::min(v1, b1);
        if (hi <= lo) return;
        const double p0 = double(lo - b0) * size / (b1 - b0), p1 = double(hi - b0) * size / (b1 - b0);
        c = (p0 + p1) / 2;
    };
    span(vp.Left, vp.Right, br.Left, br.Right, W, cx);
    span(vp.Top, vp.Bottom, br.Top, br.Bottom, H, cy);
}

// pos runs row by row, TL to BR, as in the Pos choice. The right and bottom positions end at twice
// the centre, and the margin applies only vertically: bottom row, cy 300, h 50, m 10 gives y =
// 540.
TFloatRect CaptionPlace(TCaptionPos pos, double cx, double cy, int w, int h, int m) {
    const int col = int(pos) % 3, row = int(pos) / 3;
    const double x = col == 0 ? 0.0 : col == 1 ? cx - w / 2.0 : 2 * cx - w;
    const double y = row == 0 ? 0.0 + m : row == 1 ? cy - h / 2.0 : 2 * cy - h - m;
    return TFloatRect{float(x), float(y), float(x + w), float(y + h)};
}

// The integer ranges match the clamps in FoSizeChange (1..1000), UpDown1Change (0..1000) and
// TexOpChange (0..80).
std::span<const TParam<TCaptionSettings>> TCaptionSettings::Params() {
    using S = TCaptionSettings;
    using K = TParamKind;
    static const TParam<S> t[] = {
        Param<&S::Font>({"Font", "Шрифт", K::Text}),
        Param<&S::Size>({"Size", "Размер", K::Integer, 1, 1000}),
        Param<&S::Color>({"Color", "Цвет текста", K::Colour}),
        Param<&S::Bg>({"Bg", "Цвет фона", K::Colour}),
        Param<&S::Bold>({"Bold", "Полужирный", K::Flag}),
        Param<&S::Italic>({"Italic", "Курсив", K::Flag}),
        Param<&S::Underline>({"Underline", "Подчёркнутый", K::Flag}),
        Param<&S::Align>({"Align", "Выравнивание", K::Choice, 0, 2, "left|centre|right"}),
        Param<&S::Alpha>({"Alpha", "Прозрачный фон", K::Flag}),
        Param<&S::Margin>({"Margin", "Поля", K::Integer, 0, 1000}),
        Param<&S::Opacity>({"Opacity", "Прозрачность", K::Integer, 0, 80}),
        Param<&S::Pos>({"Pos", "Положение", K::Choice, 0, 8, "TL|TM|TR|ML|MM|MR|BL|BM|BR"}),
    };
    return t;
}

// Every line gets the one alignment. The style buttons are toggled only when they differ, because
// their click handlers invert them.
void TTexter::ApplySettings(const TCaptionSettings& s, const std::string& text) {
    Rtf.SetText(text);
    Rtf.Align.assign(Rtf.Lines.size(), s.Align);
    Fontos = s.Font;
    FoSizeChange(std::to_string(s.Size));
    FoColo = s.Color;
    BcColo = s.Bg;
    SetParams();
    if (BoldButton != s.Bold) BoldButtonClick();
    if (ItBut != s.Italic) ItButClick();
    if (Under != s.Underline) UnderClick();
    Alpha = s.Alpha;
    UpDown1Change(s.Margin);
    TexOpChange(s.Opacity);
    PositionClick(s.Pos);
}

// Sizes 1..32 followed by twenty larger steps up to 120, built once.
const std::vector<int>& TTexter::FoSizeItems() {
    static const std::vector<int> items = [] {
        std::vector<int> v;
        for (int i = 1; i <= 32; ++i)
            v.push_back(i);
        for (int i : {34, 36, 40, 42, 44, 46, 48, 50, 54, 58, 62, 66, 70, 74, 78, 85, 90, 95, 100, 120})
            v.push_back(i);
        return v;
    }();
    return items;
}

void TTexter::FormActivate() {
    // The text colour dialog starts from white again on each activation.
    fTextColourStart = 0x00FFFFFF;
    // A text left too large by an earlier try must not keep the dialog from opening to shorten it:
    // the refusal comes with "Просмотр" or "OK".
    try {
        RenderIt(false);
    } catch (const Error&) {
        Image.Delete();
    }
    Rtf.WordWrap = Peren;
    SetParams();
}

// Bold, italic and underline are not copied here; their toggles set Rtf.Font directly.
void TTexter::SetParams() {
    Rtf.Font.Family = Fontos;
    Rtf.Font.Size = FoSizeValue;
    Rtf.Font.Color = FoColo;
    Rtf.Background = BcColo;
}

void TTexter::FontosChange(const std::string& name) {
    if (name.empty()) return;
    Fontos = name;
    SetParams();
}

// The typed text is always kept, but only a valid value changes the size in use.
void TTexter::FoSizeChange(const std::string& text) {
    FoSize = text;
    int v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Anything but a whole number 1..1000 keeps the last valid size.
    if (ec != std::errc() || p != text.data() + text.size() || v < 1 || v > 1000) return;
    FoSizeValue = v;
    SetParams();
}

void TTexter::FoColoClick() {
    // Starts from the remembered start colour rather than the current text colour, and remembers
    // the new choice.
    if (auto c = Form.Platform.ColorDialog(fTextColourStart)) {
        FoColo = *c;
        fTextColourStart = *c;
        SetParams();
    }
}

void TTexter::BcColoClick() {
    if (auto c = Form.Platform.ColorDialog(BcColo)) {
        BcColo = *c;
        SetParams();
    }
}

void TTexter::BoldButtonClick() {
    BoldButton = !BoldButton;
    Rtf.Font.Bold = BoldButton;
}
void TTexter::ItButClick() {
    ItBut = !ItBut;
    Rtf.Font.Italic = ItBut;
}
void TTexter::UnderClick() {
    Under = !Under;
    Rtf.Font.Underline = Under;
}

// Only the line holding the cursor changes alignment.
void TTexter::AlignClick(TCaptionAlign a) {
    Rtf.SetAlign(Rtf.CurrentLine, a);
}

void TTexter::PerenClick(bool checked) {
    Peren = checked;
    Rtf.WordWrap = checked;
}

void TTexter::UpDown1Change(int v) {
    UpDown1 = std::clamp(v, 0, 1000);
}
void TTexter::TexOpChange(int v) {
    TexOp = std::clamp(v, 0, 80);
}

void TTexter::PositionClick(TCaptionPos pos) {
    LOBR = pos;
}

// The layout uses the font of the previous rendering, and fImageFont only then takes the current
// font, so a font change needs two calls before the sizes match. A mask is white text on black. In
// alpha mode the picture is the text colour filled over the whole image, with no text drawn.
void TTexter::RenderIt(bool mask) {
    // Measured with the font the image had from the previous rendering, drawn with the editor's.
    TCaptionLayout L = LayoutCaption(Rtf, fImageFont, Form.Platform);
    Image.SetSize(L.Width, L.Height);
    Image.Clear(0);
    fImageFont = Rtf.Font;
    TFontSpec font = Rtf.Font;
    if (mask) {
        font.Color = 0x00FFFFFF;
    } else if (Alpha) {
        Image.Clear(Color32FromWinColor(font.Color));
        fLayout = std::move(L);
        return;
    } else {
        Image.Clear(Color32FromWinColor(Rtf.Background));
    }
    for (const TCaptionLayout::Item& it : L.Items)
        Form.Platform.DrawText(Image, it.X, it.Y, it.Text, font);
    fLayout = std::move(L);
}

void TTexter::BuildLayer() {
    TDocument& doc = Form.Doc;
    // Both renderings come first: a refused caption leaves the document as it is.
    TBitmap32 picture;
    // The solid text-colour picture is kept and the white-on-black mask is rendered into Image;
    // both then go to IntensityToAlpha.
    if (Alpha) {
        RenderIt(false);
        picture.Assign(Image);
        RenderIt(true);
        IntensityToAlpha(&picture, &Image);
    } else {
        Image.Clear(Color32FromWinColor(Rtf.Background));
        RenderIt(false);
        picture.Assign(Image);
    }
    // Any earlier caption layer is removed only after both renderings have succeeded.
    doc.RemoveCaptionLayer();
    TBitmapLayer& L = doc.Layers().Add<TBitmapLayer>();
    L.Bitmap.BeginUpdate();
    L.Bitmap.Assign(picture);
    L.Bitmap.SetDrawMode(dmBlend);
    // Maps the 0..80 percent to master alpha: 80 gives 255 - 204 = 51.
    L.Bitmap.SetMasterAlpha(255 - int(RoundRatio((long long)TexOp * 255, 100)));
    L.Bitmap.EndUpdate();
    double cx, cy;
    VisibleCentre(doc.ImgView, cx, cy);
    L.SetLocation(CaptionPlace(LOBR, cx, cy, picture.Width(), picture.Height(), UpDown1));
    L.SetScaled(true);
    // The tag lets RemoveCaptionLayer, TakeSnapshot and RestoreSnapshot find this layer.
    L.Tag = kTagCaption;
    doc.Select(&L);
    doc.LayerInterpolateClick(true);
}

// Renders twice so that the second layout is measured with the current font (see RenderIt).
void TTexter::RebuildCaption() {
    if (Form.Doc.Empty()) return;
    RenderIt(false);
    RenderIt(false);
    BuildLayer();
}

// Nadpis on rebuilds the caption; off removes it.
void TTexter::NadpisClick() {
    if (Nadpis)
        RebuildCaption();
    else
        Form.Doc.RemoveCaptionLayer();
}

void TTexter::RecreateCaption() {
    if (Nadpis) RebuildCaption();
}

void TTexter::PreviewClick() {
    RebuildCaption();
}

void TTexter::OkClick() {
    RebuildCaption();
    Nadpis = true;
    if (OnNadpisChanged) OnNadpisChanged();
}

// Records only the first caption-tagged layer, with its place in the stack and the selection. A
// tagged layer that is not a bitmap layer still stops the search, leaving Had false.
void TTexter::TakeSnapshot() {
    fSnap = Snapshot{};
    TDocument& doc = Form.Doc;
    fSnap.Selection = doc.Selection();
    TLayerCollection& layers = doc.Layers();
    for (int i = 0; i < layers.Count(); ++i)
        if (layers[i].Tag == kTagCaption) {
            if (auto* b = dynamic_cast<TBitmapLayer*>(&layers[i])) {
                fSnap.Had = true;
                fSnap.Picture.Assign(b->Bitmap);
                fSnap.Location = b->Location();
                fSnap.Scaled = b->Scaled();
                fSnap.Visible = b->Visible();
                fSnap.Index = i;
                fSnap.Selected = doc.Selection() == b;
            }
            break;
        }
}

void TTexter::RestoreSnapshot() {
    TDocument& doc = Form.Doc;
    TLayerCollection& layers = doc.Layers();
    // A previewed caption goes the way a selected layer goes, so the history's layer indices
    // stay right.
    for (int i = 0; i < layers.Count(); ++i)
        if (layers[i].Tag == kTagCaption) {
            doc.Select(&layers[i]);
            doc.DeleteSelectedLayer();
            break;
        }
    if (fSnap.Had) {
        TBitmapLayer& L = layers.Add<TBitmapLayer>();
        L.Bitmap.Assign(fSnap.Picture);
        L.SetLocation(fSnap.Location);
        L.SetScaled(fSnap.Scaled);
        L.SetVisible(fSnap.Visible);
        L.Tag = kTagCaption;
        // Put back at its old stack position, not on top.
        L.SetIndex(fSnap.Index);
        if (fSnap.Selected) doc.Select(&L);
    }
    // The old selection is restored only if that layer still exists.
    if (!fSnap.Selected && fSnap.Selection && layers.IndexOf(fSnap.Selection) >= 0)
        doc.Select(fSnap.Selection);
    fSnap = Snapshot{};
}

void TTexter::CancelClick() {
    // Restores when a preview added a caption since opening, or when one existed and may have been
    // replaced.
    if (Form.Doc.Layers().Count() > fLayersAtOpen || fSnap.Had) RestoreSnapshot();
}

// An empty document opens nothing. If the modal loop or OK throws, the caption state is restored
// before rethrowing; any result but OK restores it too.
void TTexter::Open() {
    if (Form.Doc.Empty()) return;
    fLayersAtOpen = Form.Doc.Layers().Count();
    TakeSnapshot();
    FormActivate();
    TModalResult r = TModalResult::Cancel;
    try {
        r = Form.Platform.ShowModal(*this);
        if (r == TModalResult::Ok) OkClick();
    } catch (...) {
        CancelClick();
        throw;
    }
    if (r != TModalResult::Ok) CancelClick();
    fSnap = Snapshot{};
    Form.Repaint();
}

void TTexter::OpenTextClick() {
    TFileDialogOptions o;
    o.Filter = kCaptionOpenFilter;
    auto chosen = Form.Platform.OpenFileDialog(o);
    if (!chosen) return;
    const std::string content = ReadWholeFile(chosen->FileName);
    // A file not named .htm or .html is taken as plain text, keeping the existing alignments where
    // lines remain.
    if (!EndsWith(chosen->FileName, ".htm") && !EndsWith(chosen->FileName, ".html")) {
        Rtf.SetText(content);
        return;
    }
    // Paragraphs with their alignment; the body's style gives the font and the colours.
    static const std::regex para("<p([^>]*)>([\\s\\S]*?)</p>", std::regex::icase);
    static const std::regex alignRe("(?:align=\"?|text-align:\\s*)(left|center|right)", std::regex::icase);
    std::vector<std::string> lines;
    std::vector<TCaptionAlign> aligns;
    // Each <p ...>...</p> pair, matched lazily across newlines, becomes one line: tags are
    // stripped, breaks removed, entities decoded, and the alignment is read from align= or
    // text-align.
    for (std::sregex_iterator it(content.begin(), content.end(), para), end; it != end; ++it) {
        std::string body = StripTags((*it)[2].str());
        body.erase(std::remove(body.begin(), body.end(), '\n'), body.end());
        lines.push_back(Unescape(body));
        std::smatch m;
        const std::string attrs = (*it)[1].str();
        TCaptionAlign a = TCaptionAlign::Left;
        if (std::regex_search(attrs, m, alignRe)) {
            const char c = char(std::tolower((unsigned char)m[1].str()[0]));
            a = c == 'c' ? TCaptionAlign::Centre : c == 'r' ? TCaptionAlign::Right : TCaptionAlign::Left;
        }
        aligns.push_back(a);
    }
    // HTML without paragraphs is loaded whole as stripped text.
    if (lines.empty()) {
        Rtf.SetText(Unescape(StripTags(content)));
    } else {
        Rtf.Lines = lines;
        Rtf.Align = aligns;
        Rtf.CurrentLine = 0;
    }
    std::smatch m;
    static const std::regex family("font-family:\\s*'?([^;'\"]+)'?", std::regex::icase);
    static const std::regex size("font-size:\\s*(\\d+)pt", std::regex::icase);
    // The [^-] keeps background-color from matching as the text colour.
    static const std::regex colour("[^-]color:\\s*(#[0-9a-fA-F]{6})", std::regex::icase);
    static const std::regex back("background-color:\\s*(#[0-9a-fA-F]{6})", std::regex::icase);
    if (std::regex_search(content, m, family)) Fontos = m[1].str();
    if (std::regex_search(content, m, size)) FoSizeChange(m[1].str());
    TWinColor c;
    if (std::regex_search(content, m, colour) && ParseHex(m[1].str(), c)) FoColo = c;
    if (std::regex_search(content, m, back) && ParseHex(m[1].str(), c)) BcColo = c;
    // Exact, space-free spellings as SaveTextClick writes them; a style that is absent turns its
    // flag off.
    BoldButton = content.find("font-weight:bold") != std::string::npos;
    ItBut = content.find("font-style:italic") != std::string::npos;
    Under = content.find("text-decoration:underline") != std::string::npos;
    SetParams();
    // Set after SetParams, which leaves these three untouched.
    Rtf.Font.Bold = BoldButton, Rtf.Font.Italic = ItBut, Rtf.Font.Underline = Under;
}

void TTexter::SaveTextClick() {
    TFileDialogOptions o;
    o.Filter = kCaptionSaveFilter;
    auto chosen = Form.Platform.SaveFileDialog(o);
    if (!chosen) return;
    std::string name = chosen->FileName;
    // FilterIndex 2 is the second save filter, text; any other index saves HTML.
    if (chosen->FilterIndex == 2) {
        if (!EndsWith(name, ".txt")) name += ".txt";
        WriteWholeFile(name, Rtf.Text());
        return;
    }
    if (!EndsWith(name, ".html") && !EndsWith(name, ".htm")) name += ".html";
    const TFontSpec& f = Rtf.Font;
    // The body style is written in the forms the OpenTextClick patterns read back.
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>\n<body style=\"font-family:'" +
        f.Family + "'; font-size:" + std::to_string(f.Size) + "pt; color:" + Hex(f.Color) +
        "; background-color:" + Hex(Rtf.Background);
    if (f.Bold) html += "; font-weight:bold";
    if (f.Italic) html += "; font-style:italic";
    if (f.Underline) html += "; text-decoration:underline";
    html += "\">\n";
    for (std::size_t i = 0; i < Rtf.Lines.size(); ++i) {
        const TCaptionAlign a = Rtf.AlignOf(int(i));
        html += std::string("<p align=\"") +
                (a == TCaptionAlign::Centre  ? "center"
                 : a == TCaptionAlign::Right ? "right"
                                             : "left") +
                "\">" + Escape(Rtf.Lines[i]) + "</p>\n";
    }
    html += "</body></html>\n";
    WriteWholeFile(name, html);
}

void TTexter::ClearClick() {
    // Leaves one empty, left-aligned line.
    Rtf.SetText("");
    Rtf.Align.assign(1, TCaptionAlign::Left);
    Rtf.CurrentLine = 0;
}

void TTexter::FontClick() {
    TFontSpec start = Rtf.Font;
    if (auto f = Form.Platform.FontDialog(start)) {
        Fontos = f->Family;
        // The size is clamped so that FoSizeChange accepts it.
        FoSizeChange(std::to_string(std::clamp(f->Size, 1, 1000)));
        FoColo = f->Color;
        BoldButton = f->Bold, ItBut = f->Italic, Under = f->Underline;
        SetParams();
        Rtf.Font.Bold = BoldButton, Rtf.Font.Italic = ItBut, Rtf.Font.Underline = Under;
    }
}

} // namespace kv
