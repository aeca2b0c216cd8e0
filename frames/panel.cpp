/*
 * Keeps the frame panel's control state and its enabling rules. Click handlers write a field of S,
 * then RefreshFrameSection or RefreshMatSection recompute which controls are enabled and which
 * thumbnail tab sets show. SetStripVisible then lays out the strip, and Changed notifies the
 * subscribed views. SetValue routes a named, range-limited value through the same handlers, so a
 * value set by name obeys the same rules as a click. ShowPreset loads whole settings, and
 * TakeTextureChoices copies strip selections back into S.
 */
#include "frames/panel.h"

#include "core/error.h"
#include "core/round.h"
#include "document/mainform.h"
#include "document/zoom.h"
#include "frames/textures.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

void SetupStrip(TTHumbview& v, const std::string& folder) {
    // Strips show 80-pixel cells in one scrolling row; the Qt view decodes the pictures between
    // events so start-up does not wait for the galleries.
    v.SetSize(40);
    v.ScrollMode = SMHorizontal;
    v.Deferred = true;
    v.SetDirectory(folder);
}

} // namespace

// The frame strips and the mat strips list the same three folders but keep separate selections.
TFramePanel::TFramePanel(TMainForm& form) : Form(form) {
    const std::string prog = form.Platform.ProgramFolder();
    SetupStrip(NView, prog + TextureFolderName(kTabNatural));
    SetupStrip(SView, prog + TextureFolderName(kTabSpecial));
    SetupStrip(MView, prog + TextureFolderName(kTabMono));
    SetupStrip(MNatural, prog + TextureFolderName(kTabNatural));
    SetupStrip(MSpec, prog + TextureFolderName(kTabSpecial));
    SetupStrip(MMono, prog + TextureFolderName(kTabMono));
    // Once, at start-up: activation comes back after every dialog, and resetting the lists then
    // would throw away the user's choices.
    S.RTX = 2;
    S.PhotoForm = 0;
    // These refreshes run before any view can subscribe, so their change notices reach no
    // listener.
    RefreshFrameSection();
    RefreshMatSection();
}

TTHumbview& TFramePanel::FrameView(int tab) {
    // Any tab other than special or mono, including out-of-range values, falls back to the natural
    // strip.
    return tab == kTabSpecial ? SView : tab == kTabMono ? MView : NView;
}

TTHumbview& TFramePanel::MatView(int tab) {
    return tab == kTabSpecial ? MSpec : tab == kTabMono ? MMono : MNatural;
}

// Static, since the lookup needs only the shared table. An unknown name throws instead of
// returning null, so Value and SetValue can dereference the result.
const FrameParam& TFramePanel::Param(std::string_view name) {
    const FrameParam* p = FindFrameParam(name);
    if (!p) throw Error("Неизвестный параметр рамки: " + std::string(name));
    return *p;
}

long long TFramePanel::Value(std::string_view name) const {
    const FrameParam& p = Param(name);
    // Text fields have no numeric value: they read as 0, and SetValue ignores them.
    if (p.Kind == TParamKind::Text) return 0;
    return p.Get(S);
}

void TFramePanel::SetValue(std::string_view name, long long value) {
    const FrameParam& p = Param(name);
    if (p.Kind == TParamKind::Text) return;
    // Clamped first, so an out-of-range choice still lands on a valid enumerator before the casts
    // below.
    const long long v = ClampToRange(p, value);
    if (name == "Fill") {
        const TFrameFill f = TFrameFill(int(v));
        if (f == TFrameFill::Cola) ColaClick();
        if (f == TFrameFill::Gradient) GradientClick();
        // TexturaClick does nothing while the inner frame is chosen, so Fill = Textura is dropped
        // then.
        if (f == TFrameFill::Textura) TexturaClick();
        return;
    }
    if (name == "Mat") {
        const TMatFill m = TMatFill(int(v));
        if (m == TMatFill::Prolong) ProlongClick();
        if (m == TMatFill::MatColor) MatColorClick();
        if (m == TMatFill::MatGradient) MatGradientClick();
        if (m == TMatFill::MatTexture) MatTextureClick();
        return;
    }
    if (name == "InFrama") {
        v ? InFramaClick() : OutFramaClick();
        return;
    }
    // Matte is ignored while disabled (inner frame). MatteTone is likewise ignored unless the mat
    // continues the frame.
    if (name == "Matte") return MatteClick(v != 0);
    if (name == "Press1") return Press1Click(v != 0);
    if (name == "Tab") return SetFrameTab(int(v));
    if (name == "MatTab") return SetMatTab(int(v));
    if (name == "MatteTone" && !MatteToneEnabled) return;
    // Plain numeric and colour fields are stored directly.
    p.Set(S, v);
    // These share the layer property controls' handler: the document becomes modified, but the
    // selected layer's opacity stays as it is.
    if (name == "Mixer" || name == "Pole" || name == "MatteTone") Form.Doc.Modified = kMarkModified;
    Changed();
}

void TFramePanel::ColaClick() {
    S.Fill = TFrameFill::Cola;
    RefreshFrameSection();
}

void TFramePanel::GradientClick() {
    S.Fill = TFrameFill::Gradient;
    RefreshFrameSection();
}

void TFramePanel::TexturaClick() {
    if (!TexturaEnabled) return;
    S.Fill = TFrameFill::Textura;
    RefreshFrameSection();
}

void TFramePanel::OutFramaClick() {
    S.InFrama = false;
    TexturaEnabled = true;
    RefreshFrameSection();
    MatteEnabled = true;
    Changed();
}

void TFramePanel::InFramaClick() {
    S.InFrama = true;
    TexturaEnabled = false;
    // An inner frame cannot be textured, so a textured fill falls back to colour. S.Matte is left
    // as it is, because MatBuilt already ignores it for an inner frame.
    if (S.Fill == TFrameFill::Textura) S.Fill = TFrameFill::Cola;
    RefreshFrameSection();
    MatteEnabled = false;
    Changed();
}

void TFramePanel::ProlongClick() {
    S.Mat = TMatFill::Prolong;
    RefreshMatSection();
}

void TFramePanel::MatColorClick() {
    S.Mat = TMatFill::MatColor;
    RefreshMatSection();
}

void TFramePanel::MatGradientClick() {
    S.Mat = TMatFill::MatGradient;
    RefreshMatSection();
}

void TFramePanel::MatTextureClick() {
    S.Mat = TMatFill::MatTexture;
    RefreshMatSection();
}

void TFramePanel::MatteClick(bool checked) {
    // A disabled checkbox leaves S.Matte and the caption untouched.
    if (!MatteEnabled) return;
    S.Matte = checked;
    if (OnCaptionToggle) OnCaptionToggle();
    Changed();
}

void TFramePanel::Press1Click(bool checked) {
    S.Press1 = checked;
    if (OnCaptionToggle) OnCaptionToggle();
    Changed();
}

void TFramePanel::SetFrameTab(int tab) {
    // Limited to the three tabs 0..2.
    S.Tab = std::clamp(tab, 0, 2);
    Changed();
}

void TFramePanel::SetMatTab(int tab) {
    S.MatTab = std::clamp(tab, 0, 2);
    Changed();
}

TWinColor TFramePanel::Swatch(TSwatch swatch) const {
    switch (swatch) {
    case TSwatch::SColor:
        return S.SColor;
    case TSwatch::k1:
        return S.k1;
    case TSwatch::k2:
        return S.k2;
    case TSwatch::MoColor:
        return S.MoColor;
    case TSwatch::MatSC:
        return S.MatSC;
    case TSwatch::MatK1:
        return S.MatK1;
    case TSwatch::MatK2:
        return S.MatK2;
    case TSwatch::Panel12:
        return S.Panel12;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

void TFramePanel::SetSwatch(TSwatch swatch, TWinColor c) {
    // The top byte is cleared, keeping the value in the 0x00BBGGRR range the table gives colours.
    c &= 0xFFFFFFu;
    switch (swatch) {
    case TSwatch::SColor:
        S.SColor = c;
        break;
    case TSwatch::k1:
        S.k1 = c;
        break;
    case TSwatch::k2:
        S.k2 = c;
        break;
    case TSwatch::MoColor:
        S.MoColor = c;
        break;
    case TSwatch::MatSC:
        S.MatSC = c;
        break;
    case TSwatch::MatK1:
        S.MatK1 = c;
        break;
    case TSwatch::MatK2:
        S.MatK2 = c;
        break;
    case TSwatch::Panel12:
        S.Panel12 = c;
        break;
    }
    Changed();
}

void TFramePanel::ColorButtonClick(TSwatch swatch) {
    // AllColor is one start colour shared by every swatch button. A cancelled dialog changes
    // neither it nor the swatch.
    const std::optional<TWinColor> c = Form.Platform.ColorDialog(Form.AllColor);
    if (!c) return;
    Form.AllColor = *c;
    SetSwatch(swatch, *c);
}

void TFramePanel::SetStripVisible(bool visible) {
    const bool was = StripVisible;
    StripVisible = visible;
    // Captions show only when both tab sets share the strip.
    const bool both = FrameTabsVisible && MatTabsVisible;
    StripCaptionsVisible = both;
    if (both) {
        // With both shown, the mat tabs get half the strip and the frame tabs the rest, so the two
        // widths always add up to StripWidth. For example, 600 splits 300/300.
        MatTabsWidth = RoundRatioI(StripWidth, 2);
        FrameTabsWidth = StripWidth - MatTabsWidth;
    } else {
        MatTabsWidth = MatTabsVisible ? StripWidth : 0;
        FrameTabsWidth = FrameTabsVisible ? StripWidth : 0;
    }
    // The view's area changes with the strip: fit the picture to it again.
    if (was != visible) FitToWindow(Form.Zoom, Form.Doc);
}

void TFramePanel::RefreshFrameSection() {
    // Recomputed from InFrama, so presets and window activation agree with the frame-kind buttons.
    TexturaEnabled = !S.InFrama;
    SColorEnabled = S.Fill == TFrameFill::Cola;
    GradientEnabled = S.Fill == TFrameFill::Gradient;
    RTXEnabled = S.Fill == TFrameFill::Textura;
    FrameTabsVisible = S.Fill == TFrameFill::Textura;
    // The strip shows while either section is filled with a texture.
    SetStripVisible(FrameTabsVisible || MatTabsVisible);
    Changed();
}

void TFramePanel::RefreshMatSection() {
    MatteToneEnabled = S.Mat == TMatFill::Prolong;
    // Toning applies only when the mat continues the frame (see MatIt), so any other choice resets
    // it to 0.
    if (!MatteToneEnabled) S.MatteTone = 0;
    MatSCEnabled = S.Mat == TMatFill::MatColor;
    MatGradientEnabled = S.Mat == TMatFill::MatGradient;
    MatTabsVisible = S.Mat == TMatFill::MatTexture;
    SetStripVisible(FrameTabsVisible || MatTabsVisible);
    Changed();
}

void TFramePanel::FormActivate() {
    RefreshFrameSection();
    RefreshMatSection();
}

void TFramePanel::TakeTextureChoices() {
    // Only visible tab sets are read. A hidden section keeps its stored texture path.
    if (FrameTabsVisible) S.Texture = FrameView(S.Tab).SelectedFile();
    if (MatTabsVisible) S.MatTexture = MatView(S.MatTab).SelectedFile();
}

void TFramePanel::ShowPreset(const FrameSettings& s) {
    S = s;
    // Set here because the InFrama and OutFrama handlers are not run for a preset.
    MatteEnabled = !S.InFrama;
    // A stored texture is selected only in the strip of its own tab, and only when it fills its
    // section.
    if (S.Fill == TFrameFill::Textura && !S.Texture.empty()) FrameView(S.Tab).SetSelectedFile(S.Texture);
    if (S.Mat == TMatFill::MatTexture && !S.MatTexture.empty())
        MatView(S.MatTab).SetSelectedFile(S.MatTexture);
    RefreshFrameSection();
    // This can reset the preset's MatteTone to 0 when its Mat is not Prolong.
    RefreshMatSection();
}

int TFramePanel::Subscribe(std::function<void()> fn) {
    // Ids start at 1 and only grow, so an id is never reused after Unsubscribe.
    fListeners.emplace_back(fNextListener, std::move(fn));
    return fNextListener++;
}

void TFramePanel::Unsubscribe(int id) {
    // An unknown id removes nothing.
    std::erase_if(fListeners, [id](const auto& l) { return l.first == id; });
}

void TFramePanel::Changed() {
    // A copy: a listener may subscribe or unsubscribe while it runs.
    const auto listeners = fListeners;
    // Listeners run in subscription order.
    for (const auto& l : listeners)
        l.second();
}

} // namespace kv
