// The command monkey: the whole editor model (every commands object) on the scripted platform,
// driven through random menu commands, layer actions and dialog answers from a seeded generator,
// with the document's invariants checked after every step. A failure names the seed and the step
// and lists the last actions, so it replays: KV_MONKEY_SEED=<seed> KV_MONKEY_STEPS=<step + 1>.
// KV_MONKEY_STEPS and KV_MONKEY_SEED (one seed) make a long run.
#include "adjust/adjust_commands.h"
#include "adjust/canvas.h"
#include "adjust/colour_dialogs.h"
#include "adjust/image_size.h"
#include "adjust/povor.h"
#include "adjust/progeomo.h"
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "document/history.h"
#include "document/mainform.h"
#include "document/project.h"
#include "document/saving.h"
#include "effects/browser.h"
#include "effects/effect_commands.h"
#include "effects/effect_dialogs.h"
#include "effects/effect_registry.h"
#include "frames/caption.h"
#include "frames/frame_commands.h"
#include "frames/frame_settings.h"
#include "frames/panel.h"
#include "frames/preset_catalog.h"
#include "frames/texture_picker.h"
#include "print/print_form.h"
#include "styles/borders.h"
#include "styles/button.h"
#include "styles/lite.h"
#include "styles/masks.h"
#include "styles/master_frame.h"
#include "styles/oval_dialog.h"
#include "styles/ovaloid.h"
#include "styles/realistic.h"
#include "styles/style_commands.h"
#include "styles/style_dialog.h"
#include "styles/style_registry.h"
#include "styles/super_dialog.h"
#include "styles/vector.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace kv::testing {

namespace {

namespace fs = std::filesystem;

// Pictures of the open pool stay under this many pixels; larger results are replaced by a small
// picture so thousands of steps stay fast.
constexpr long long kMonkeyPixelCap = 320 * 240;
// Widths and heights the dialogs are given stay below this (the tables allow far more).
constexpr int kMonkeySideCap = 320;

// Compares the sizes and then the raw pixel memory. An empty picture is compared by size alone, so
// Bits() is never read when there are zero pixels.
bool SameBits(const TBitmap32& a, const TBitmap32& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           (a.PixelCount() == 0 || std::memcmp(a.Bits(), b.Bits(), a.PixelCount() * sizeof(TColor32)) == 0);
}

// One layer as DocState::Take sees it. Bitmap says whether it is a TBitmapLayer, and only then are
// Picture and Alpha filled; Location is filled only for positioned layers.
struct LayerState {
    bool Bitmap = false;
    TBitmap32 Picture;
    TFloatRect Location{};
    int Tag = 0;
    int Alpha = 255;
    bool Visible = true;
};

// What the checks compare across one step.
struct DocState {
    // Base is the document's base picture and Clean is its CleanPhoto.
    TBitmap32 Base, Clean;
    std::vector<LayerState> Layers;
    int Modified = kMarkClean;
    std::string Marker;
    std::string UndoKind, RedoKind;
    int UndoLayer = 0;
    TBitmap32 UndoPicture;
    TFloatRect UndoLocation{};

    // Takes a snapshot of the base, the clean photo, each layer and the history's undo side. Check
    // compares the snapshot taken before a step with the one taken after it.
    static DocState Take(TDocument& doc) {
        DocState s;
        s.Base.Assign(doc.Base());
        s.Clean.Assign(doc.CleanPhoto);
        for (int i = 0; i < doc.Layers().Count(); ++i) {
            TCustomLayer& l = doc.Layers()[i];
            LayerState ls;
            ls.Tag = l.Tag;
            ls.Visible = l.Visible();
            if (auto* p = dynamic_cast<TPositionedLayer*>(&l)) ls.Location = p->Location();
            if (auto* b = dynamic_cast<TBitmapLayer*>(&l)) {
                ls.Bitmap = true;
                ls.Picture.Assign(b->Bitmap);
                ls.Alpha = b->Bitmap.MasterAlpha();
            }
            s.Layers.push_back(std::move(ls));
        }
        s.Modified = doc.Modified;
        s.Marker = doc.FramedBaseMarker;
        s.UndoKind = doc.History.UndoKind;
        s.RedoKind = doc.History.RedoKind;
        s.UndoLayer = doc.History.UndoLayer;
        s.UndoPicture.Assign(doc.History.UndoPicture);
        s.UndoLocation = doc.History.UndoLocation;
        return s;
    }
    // Content means the base plus the layers, compared by kind, pixels, location, opacity and
    // visibility. The clean photo, tags, modified mark and history are left out, so a change to
    // those alone does not count as a change of the document.
    bool SameContent(const DocState& o) const {
        if (!SameBits(Base, o.Base) || Layers.size() != o.Layers.size()) return false;
        for (std::size_t i = 0; i < Layers.size(); ++i) {
            const LayerState &a = Layers[i], &b = o.Layers[i];
            if (a.Bitmap != b.Bitmap || !SameBits(a.Picture, b.Picture) || !(a.Location == b.Location) ||
                a.Alpha != b.Alpha || a.Visible != b.Visible)
                return false;
        }
        return true;
    }
    // The picture an undo step of this kind and layer restores, as it stood in this state.
    const TBitmap32* Target(int layer) const {
        // The base index maps to the base picture. An index outside the layer list, or one naming
        // a non-bitmap layer, gives null, which callers treat as nothing to compare.
        if (layer == kBaseLayerIndex) return &Base;
        if (layer < 0 || layer >= int(Layers.size()) || !Layers[std::size_t(layer)].Bitmap) return nullptr;
        return &Layers[std::size_t(layer)].Picture;
    }
};

// An undo step the last command recorded, with the target as it was before and after it.
struct PendingStep {
    // Kind is the history kind recorded and Layer the index of its target. Before and After are
    // the target's pixels around the command, which are checked again after an undo and a redo.
    bool Valid = false;
    std::string Kind;
    int Layer = kBaseLayerIndex;
    TBitmap32 Before, After;
    TFloatRect LocationBefore{}, LocationAfter{};
};

class Monkey;

// The scripted platform answering every question at random.
struct MonkeyPlatform : FakePlatform {
    // Points back to the monkey that supplies random answers and the log; the Monkey constructor
    // sets it before the form is made.
    Monkey* M = nullptr;
    TMsgAnswer MessageBox(const std::string& text, TMsgButtons buttons) override;
    TModalResult ShowModal(TDialogModel& dialog) override;
    std::optional<TWinColor> ColorDialog(TWinColor start) override;
    std::optional<TFontSpec> FontDialog(const TFontSpec& start) override;
    std::optional<TFileDialogResult> OpenFileDialog(const TFileDialogOptions& options) override;
    std::optional<TFileDialogResult> SaveFileDialog(const TFileDialogOptions& options) override;
    bool PrinterSetupDialog() override;
    // The preset catalog stays open beside the window; the monkey clicks in it now and then.
    TPresety* Presets = nullptr;
    // Remembers the preset catalog while it is shown and forgets it when it is hidden, so panel
    // clicks reach the catalog only while it is open.
    void ShowToolWindow(TDialogModel& dialog) override {
        if (auto* p = dynamic_cast<TPresety*>(&dialog)) Presets = p;
    }
    void HideToolWindow(TDialogModel& dialog) override {
        if (&dialog == Presets) Presets = nullptr;
    }
    // Every metafile that exists has one small natural size and draws a gradient.
    TExtent MetafileSize(const std::string& fileName) override {
        // A missing file throws Error the way a failed load does, so metafile paths that do not
        // exist reach the error paths.
        if (!fs::exists(fileName)) throw Error("Cannot open metafile " + fileName);
        return {96, 72};
    }
    void RenderMetafile(const std::string& fileName, int width, int height, TBitmap32& dst) override {
        if (!fs::exists(fileName)) throw Error("Cannot open metafile " + fileName);
        dst.SetSize(width, height);
        dst.Clear(0);
        // Draws coloured lines on every third row over black, so the rendered picture is not a
        // single colour.
        for (int y = 0; y < height; y += 3)
            for (int x = 0; x < width; ++x)
                dst.SetPixel(x, y, Color32(x & 255, y & 255, 90, 255));
    }
};

class Monkey {
  public:
    // Each seed gets its own temporary folder, removed and made afresh, with a program folder, an
    // output folder and a folder that saving cannot write into.
    Monkey(unsigned seed, fs::path dir) : fSeed(seed), fRng(seed), fDir(std::move(dir)) {
        fs::remove_all(fDir);
        fs::create_directories(fDir / "prog");
        fs::create_directories(fDir / "out");
        fs::create_directories(fDir / "locked");
        // The artwork the build made: folders linked, files copied (settings files are written).
        const fs::path bin = KV_BIN_DIR;
        for (const char* name : {"Children", "Lite", "MASTER", "MTextures", "Masks", "NTextures", "Patterns",
                                 "STextures", "Super", "Textures", "Vector", "Help"})
            if (fs::exists(bin / name)) fs::create_directory_symlink(bin / name, fDir / "prog" / name);
        for (const char* name : {"BLIKG.bmp", "SHADOWG.bmp", "Presets.lst", "Oval.png", "RoundRect.png",
                                 "Complex.png", "Gradient.png", "M11.jpg"})
            if (fs::exists(bin / name)) fs::copy_file(bin / name, fDir / "prog" / name);
        if (fs::exists(bin / "Presets"))
            fs::copy(bin / "Presets", fDir / "prog" / "Presets", fs::copy_options::recursive);
        // The owner may only read and list the "locked" folder, so saving into it fails. The
        // destructor gives back owner_all before removing the tree.
        fs::permissions(fDir / "locked", fs::perms::owner_read | fs::perms::owner_exec);

        platform.M = this;
        platform.ProgramDir = (fDir / "prog").string() + "/";
        platform.WorkingDir = (fDir / "out").string() + "/";
        // The form comes first; the commands objects then bind their menu items to it in this
        // order, and the style commands take the frame commands they were given.
        form = std::make_unique<TMainForm>(platform);
        form->Folders = ResolveDataFolders(platform.ProgramFolder());
        frames = std::make_unique<TFrameCommands>(*form);
        styles = std::make_unique<TStyleCommands>(*form, *frames);
        effects = std::make_unique<TEffectCommands>(*form);
        adjust = std::make_unique<TAdjustCommands>(*form);
        print = std::make_unique<TPrintCommands>(*form);
        form->FormCreate();
        form->Doc.ImgView.SetClientSize(640, 480);
        form->FormShow({});
        BuildPool();
    }
    // Commands objects are destroyed before the form, in reverse order of creation, so their
    // bindings are released while the menus still exist.
    ~Monkey() {
        print.reset();
        adjust.reset();
        effects.reset();
        styles.reset();
        frames.reset();
        form.reset();
        std::error_code ec;
        fs::permissions(fDir / "locked", fs::perms::owner_all, ec);
        fs::remove_all(fDir, ec);
    }

    // Runs the steps; stops at the first broken invariant. Returns the number of steps run.
    int Run(int steps) {
        // Each step takes a snapshot, resets the per-step flags and the platform's records, runs
        // one action, fires the timers and checks the invariants against the snapshot.
        for (fStep = 0; fStep < steps; ++fStep) {
            const DocState before = DocState::Take(form->Doc);
            fThrew = false;
            fRecentOpen = false;
            fErrorText.clear();
            platform.ClearCalls();
            platform.Printed.clear();
            const TCommandId id = Act();
            // Timers armed by the action run once here, guarded like a click. They are then
            // dropped so that none carries over into the next step.
            Guard("timers", [&] { platform.FireTimers(); });
            platform.Timers.clear();
            Check(before, id);
            // HasFailure sees every failure so far, so the run stops at the first failing step. It
            // returns fStep + 1, the step count that replays up to and including that step.
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "monkey stopped: seed " << fSeed << ", step " << fStep << "\nlast actions:\n"
                              << History();
                return fStep + 1;
            }
            KeepSmall();
            // Progress lines are printed only in runs longer than 5000 steps, once every 5000
            // steps.
            if (steps > 5000 && (fStep + 1) % 5000 == 0) {
                std::printf("monkey progress: %d steps; %s\n", fStep + 1, Stats().c_str());
                std::fflush(stdout);
            }
        }
        return steps;
    }

    std::string Stats() const {
        std::ostringstream s;
        s << "seed " << fSeed << ": " << fCommands << " commands, " << fDialogs << " dialogs, " << fErrors
          << " error messages, " << fUndoChecks << " undo checks, " << fRecordChecks
          << " recorded steps checked\n  dialogs:";
        for (const auto& [name, count] : fDialogNames)
            s << " " << name << " " << count;
        return s.str();
    }

    MonkeyPlatform platform;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TFrameCommands> frames;
    std::unique_ptr<TStyleCommands> styles;
    std::unique_ptr<TEffectCommands> effects;
    std::unique_ptr<TAdjustCommands> adjust;
    std::unique_ptr<TPrintCommands> print;

    // Random helpers.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(fRng); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(fRng); }
    template <class T> const T& Pick(const std::vector<T>& v) {
        return v[std::size_t(Int(0, int(v.size()) - 1))];
    }

    // A value of a table row: anywhere in its range, sometimes at one of its ends; sides and other
    // wide ranges are kept small.
    long long Value(const TParamSpec& p) {
        // Colours span 0 to 0xFFFFFF. For any other range wider than 1000, the top is cut to
        // kMonkeySideCap above the low end, or above 0 when the low end is negative: -5000..5000
        // becomes -5000..320.
        if (p.Kind == TParamKind::Colour) return Int(0, 0xFFFFFF);
        long long lo = p.Min, hi = p.Max;
        if (hi < lo) std::swap(lo, hi);
        if (hi - lo > 1000) hi = std::min<long long>(hi, std::max<long long>(lo, 0) + kMonkeySideCap);
        // One draw in ten returns the low end, one returns the high end, and the other eight give
        // a uniform value in the range.
        const int r = Int(0, 9);
        if (r == 0) return lo;
        if (r == 1) return hi;
        return std::uniform_int_distribution<long long>(lo, hi)(fRng);
    }
    // Applies only when the dialog is an S, setting each non-text row of S's table with chance
    // 0.6. It returns whether the type matched, so RandomizeAny's || chain stops at the first
    // match.
    template <class S> bool Randomize(TDialogModel& d) {
        S* s = dynamic_cast<S*>(&d);
        if (!s) return false;
        for (const TParam<S>& p : S::Params())
            if (p.Kind != TParamKind::Text && Chance(0.6)) p.Set(*s, Value(p));
        return true;
    }
    void RandomizeAny(TDialogModel& d) {
        Randomize<TGammaSettings>(d) || Randomize<TBridSettings>(d) || Randomize<THolstSettings>(d) ||
            Randomize<TRasmSettings>(d) || Randomize<TPovorSettings>(d) || Randomize<TSborSettings>(d) ||
            Randomize<TEButosSettings>(d) || Randomize<TLiteSettings>(d) || Randomize<TMaskiSettings>(d) ||
            Randomize<TOvalisSettings>(d) || Randomize<TReFramesSettings>(d) ||
            Randomize<TSuperSettings>(d) || Randomize<TVectoraSettings>(d);
    }

    // A click in a window: an error is shown in a message box and the window stays open.
    template <class Fn> bool Guard(const std::string& what, Fn&& fn) {
        try {
            fn();
            return true;
        } catch (const Error& e) {
            ++fErrors;
            fErrorText = e.what();
            Log("  error: " + fErrorText);
        } catch (const std::exception& e) {
            ADD_FAILURE() << what << ": " << typeid(e).name() << " escaped: " << e.what();
        } catch (...) {
            ADD_FAILURE() << what << ": an unknown exception escaped";
        }
        fThrew = true;
        return false;
    }

    // Counts dialogs by name and answers Cancel past a nesting depth of four, so dialogs that open
    // further dialogs cannot recurse without end.
    TModalResult Answer(TDialogModel& d) {
        ++fDialogs;
        ++fDialogNames[d.DialogName()];
        Log("  dialog " + d.DialogName());
        if (fDialogDepth > 3) return TModalResult::Cancel;
        ++fDialogDepth;
        const TModalResult r = AnswerDialog(d);
        --fDialogDepth;
        return r;
    }

    TModalResult AnswerDialog(TDialogModel& d) {
        // The OK-or-Cancel choice is made up front, with a 0.7 chance of OK, and every kind of
        // dialog below uses it.
        const bool ok = Chance(0.7);
        if (auto* e = dynamic_cast<TEffectDialog*>(&d)) {
            for (const TParamSpec* p : e->Controls())
                if (p->Kind != TParamKind::Text && Chance(0.6)) e->SetControlValue(p->Name, Value(*p));
            if (Chance(0.3)) Guard("effect preview", [&] { e->PreviewClick(); });
            if (ok) return TModalResult::Ok;
            Guard("effect cancel", [&] { e->CancelClick(); });
            return TModalResult::Cancel;
        }
        // OkClick may reject the settings. A throw then counts as Cancel, and OkCloses says
        // whether the dialog would close.
        if (auto* s = dynamic_cast<TStyleDialog*>(&d)) {
            RandomizeAny(d);
            if (auto* super = dynamic_cast<TSuper*>(&d); super && Chance(0.2))
                Guard("shadow", [&] { super->Button1Click(); });
            if (Chance(0.3)) Guard("style preview", [&] { s->PreviewClick(); });
            if (!ok) return TModalResult::Cancel;
            if (!Guard("style OK", [&] { s->OkClick(); })) return TModalResult::Cancel;
            return s->OkCloses() ? TModalResult::Ok : TModalResult::Cancel;
        }
        if (auto* m = dynamic_cast<TMasterFrame*>(&d)) {
            // The index is drawn from -1, so the button is sometimes pressed with nothing
            // selected.
            if (m->FView.Count() > 0) m->FView.SetSelected(Int(-1, m->FView.Count() - 1));
            if (ok) Guard("catalog", [&] { m->Button4Click(); });
            return ok ? TModalResult::Ok : TModalResult::Cancel;
        }
        if (auto* b = dynamic_cast<TBrowser*>(&d)) {
            if (b->FView.Count() > 0) b->FView.SetSelected(Int(-1, b->FView.Count() - 1));
            if (ok) Guard("effects catalog", [&] { b->OKClick(); });
            return ok ? TModalResult::Ok : TModalResult::Cancel;
        }
        // The preset catalog always reports Cancel; it has effect only through LoadClick.
        if (auto* p = dynamic_cast<TPresety*>(&d)) {
            if (p->View.Count() > 0) p->View.SetSelected(Int(-1, p->View.Count() - 1));
            if (ok) Guard("presets", [&] { p->LoadClick(); });
            return TModalResult::Cancel;
        }
        if (auto* t = dynamic_cast<TTextur*>(&d)) {
            if (t->View.Count() > 0) t->View.SetSelected(Int(-1, t->View.Count() - 1));
            return ok ? TModalResult::Ok : TModalResult::Cancel;
        }
        if (auto* t = dynamic_cast<TTexter*>(&d)) {
            TCaptionSettings s;
            for (const TParam<TCaptionSettings>& p : TCaptionSettings::Params())
                if (p.Kind != TParamKind::Text && Chance(0.5)) p.Set(s, Value(p));
            // The caption size is capped at 40, and the text comes from a fixed list that includes
            // empty, blank and multi-line texts.
            s.Size = std::min(s.Size, 40);
            static const std::vector<std::string> texts = {"", "Привет", "A\nBB\nCCC", " ", "Svalbard 2026"};
            Guard("caption settings", [&] { t->ApplySettings(s, Pick(texts)); });
            return ok ? TModalResult::Ok : TModalResult::Cancel;
        }
        if (auto* c = dynamic_cast<TCompress*>(&d)) {
            c->UpDown1Change(Int(1, 100));
            return ok ? TModalResult::Ok : TModalResult::Cancel;
        }
        if (auto* g = dynamic_cast<TGifType*>(&d)) {
            // Picks one of four choices by index.
            g->Choice = TGifType::TChoice(Int(0, 3));
            return ok ? TModalResult::Ok : TModalResult::Cancel;
        }
        // The print form acts only through its buttons and always reports Cancel.
        if (auto* p = dynamic_cast<TPrintForm*>(&d)) {
            if (Chance(0.5)) Guard("print layout", [&] { p->SpeedButtonClick(Int(1, 9)); });
            if (ok) Guard("print", [&] { p->Button1Click(); });
            return TModalResult::Cancel;
        }
        // Any other dialog gets its table filled when it is one of RandomizeAny's types, and is
        // otherwise only answered.
        RandomizeAny(d);
        return ok ? TModalResult::Ok : TModalResult::Cancel;
    }

    // The open dialog is cancelled one time in ten; otherwise it returns a pool file, which may be
    // broken or missing.
    std::optional<TFileDialogResult> OpenAnswer() {
        if (Chance(0.1)) return std::nullopt;
        return TFileDialogResult{Pick(fPool), 1};
    }
    std::optional<TFileDialogResult> SaveAnswer(const TFileDialogOptions& o) {
        if (Chance(0.1)) return std::nullopt;
        // The filter index chooses the format; the extension is the monkey's.
        const int filters = int(std::count(o.Filter.begin(), o.Filter.end(), '|') + 1) / 2;
        static const std::vector<std::string> exts = {".bmp", ".jpg", ".gif", ".png", ".tif", ".qrv", ""};
        std::string folder = (fDir / "out").string();
        // One draw in twenty saves into a folder that does not exist and one into the locked
        // folder, so save errors happen. Only names in the output folder that have an extension
        // are listed in fSaved.
        const int where = Int(0, 19);
        if (where == 0) folder = (fDir / "missing").string();
        if (where == 1) folder = (fDir / "locked").string();
        const std::string name = folder + "/save" + std::to_string(Int(0, 5)) + Pick(exts);
        if (where > 1 && fs::path(name).has_extension()) fSaved.push_back(name);
        return TFileDialogResult{name, filters > 0 ? Int(1, filters) : 1};
    }

  private:
    void BuildPool() {
        const fs::path corpus = KV_CORPUS_DIR;
        for (const char* sub : {"bmp", "png", "gif", "jpeg", "ico", "wmf", "emf"}) {
            std::vector<std::string> files;
            for (const auto& e : fs::recursive_directory_iterator(corpus / sub))
                if (e.is_regular_file() && e.file_size() < 12000 && e.path().extension() != ".txt" &&
                    e.path().extension() != ".md")
                    files.push_back(e.path().string());
            std::sort(files.begin(), files.end());
            // A fixed choice of each folder's small files, good and bad, copied: "Сохранить..."
            // writes to the file that was opened.
            fs::create_directories(fDir / "pool" / sub);
            // The step is files.size()/12, at least 1, which spreads about a dozen picks over each
            // sorted folder and keeps the choice the same from run to run: 30 files give a step of
            // 2 and 15 picks.
            for (std::size_t i = 0; i < files.size(); i += std::max<std::size_t>(1, files.size() / 12)) {
                const fs::path copy = fDir / "pool" / sub / fs::path(files[i]).filename();
                fs::copy_file(files[i], copy, fs::copy_options::overwrite_existing);
                fPool.push_back(copy.string());
            }
        }
        // A path that is never created, for the open-failure path.
        fPool.push_back((fDir / "no such file.png").string());
        // Two pictures of the monkey's own, one of them a project with layers.
        const std::string photo = (fDir / "out" / "photo.png").string();
        // The 120x90 generated photo goes into the pool and is also kept as fSmall, the picture
        // KeepSmall reopens.
        codecs::SavePNG(Photo(120, 90), photo);
        fPool.push_back(photo);
        fSmall = photo;
    }
    static TBitmap32 Photo(int w, int h) {
        TBitmap32 b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.SetPixel(x, y, Color32((x * 13 + y) & 255, (y * 7) & 255, (x ^ y) & 255, 255));
        return b;
    }

  public:
    // Only the last 40 lines are kept, each tagged with its step; History prints them when a step
    // fails.
    void Log(const std::string& s) {
        fLog.push_back("[" + std::to_string(fStep) + "] " + s);
        if (fLog.size() > 40) fLog.pop_front();
    }

  private:
    std::string History() const {
        std::string s;
        for (const std::string& l : fLog)
            s += l + "\n";
        return s;
    }

    // The menu items that can run now, every menu, submenus included (recent files too).
    // Each with the id of the submenu that holds it (None at the top level).
    std::vector<std::pair<TMenuItem*, TCommandId>> RunnableItems() {
        // Each menu is opened first so that enabled states are current, and then its leaf items
        // are collected. A submenu is entered only when it is enabled, and its items carry its id
        // as their parent.
        std::vector<std::pair<TMenuItem*, TCommandId>> out;
        std::function<void(std::vector<TMenuItem>&, TCommandId)> visit = [&](std::vector<TMenuItem>& items,
                                                                             TCommandId parent) {
            for (TMenuItem& it : items) {
                if (!it.Items.empty()) {
                    if (it.Enabled) visit(it.Items, it.Id);
                    continue;
                }
                // Not headless: "Выход" closes the window for good.
                if (it.Id == TCommandId::Exit) continue;
                // A submenu without items (an empty recent list) has nothing to run.
                if (it.Handler && TMainForm::ItemRunnable(it)) out.emplace_back(&it, parent);
            }
        };
        for (TMenu& m : form->Menus) {
            form->MenuOpened(m.Caption);
            visit(m.Items, TCommandId::None);
        }
        return out;
    }

    // One random action; returns the command run (None for a layer or panel action).
    TCommandId Act() {
        TDocument& doc = form->Doc;
        // Often an undo right after a recorded step, so the restored bits are checked.
        const int kind = fPending.Valid && Chance(0.3) ? 100 : Int(0, 99);
        if (kind == 100) {
            Log("undo (after a recorded step)");
            ++fCommands;
            Guard("undo", [&] { form->UndoClick(); });
            return TCommandId::Undo;
        }
        if (kind < 6) {
            // Every style of the catalog, as its dispatch runs it.
            const int position = Int(0, int(StyleRows().size()) - 1);
            Log("style " + std::to_string(position));
            ++fCommands;
            Guard("style", [&] { styles->RunStyle(position); });
            return TCommandId::FrameStyles;
        }
        if (kind < 70) {
            // Layer commands need a selection, which most commands clear: often pick one first.
            if (doc.Layers().Count() > 0 && Chance(0.5)) {
                const int i = Int(0, doc.Layers().Count() - 1);
                Log("select layer " + std::to_string(i));
                doc.Select(&doc.Layers()[i]);
            }
            const auto items = RunnableItems();
            if (items.empty()) return TCommandId::None;
            const auto [it, parent] = Pick(items);
            const TCommandId id = it->Id;
            // Remembered so that Check treats opening a recent file like Open.
            fRecentOpen = parent == TCommandId::RecentFiles;
            Log("command \"" + it->Caption + "\"");
            ++fCommands;
            Guard("command " + it->Caption, [&] { it->Handler(*form); });
            return id;
        }
        const int n = doc.Layers().Count();
        if (kind < 76) {
            // An index of -1 clears the selection.
            const int i = Int(-1, n - 1);
            Log("select layer " + std::to_string(i));
            doc.Select(i < 0 ? nullptr : &doc.Layers()[i]);
        } else if (kind < 80) {
            // Moving needs a positioned layer; without one this step does nothing.
            if (auto* p = dynamic_cast<TPositionedLayer*>(doc.Selection())) {
                TFloatRect r = p->Location();
                const float dx = float(Int(-60, 60)), dy = float(Int(-60, 60));
                r.Left += dx, r.Right += dx, r.Top += dy, r.Bottom += dy;
                Log("move layer by " + std::to_string(int(dx)) + "," + std::to_string(int(dy)));
                p->SetLocation(r);
            }
        } else if (kind < 83) {
            Log("delete selected layer");
            Guard("delete layer", [&] { doc.DeleteSelectedLayer(); });
        } else if (kind < 86) {
            const int a = Int(0, 255);
            Log("layer opacity " + std::to_string(a));
            doc.LayerOpacityChange(a);
        } else if (kind < 88) {
            Log("layer interpolation");
            doc.LayerInterpolateClick(Chance(0.5));
        } else if (kind < 91) {
            PanelClick();
        } else if (kind < 95) {
            TFramePanel& panel = frames->Panel();
            const auto params = FrameParams();
            const FrameParam& p = params[std::size_t(Int(0, int(params.size()) - 1))];
            // Text rows are skipped, since Value only produces numbers.
            if (p.Kind != TParamKind::Text) {
                const long long v = Value(p);
                Log("panel " + std::string(p.Name) + " = " + std::to_string(v));
                Guard("panel", [&] { panel.SetValue(p.Name, v); });
            }
        } else if (kind < 97) {
            Log("clipboard gets a picture");
            // Sizes start at 1x1, so the paste commands also see tiny pictures.
            platform.Clipboard = Photo(Int(1, 150), Int(1, 110));
        } else {
            Log(Chance(0.5) ? "zoom in" : "zoom out");
            Guard("zoom", [&] {
                if (Chance(0.5))
                    ImgViewMouseWheelUp(form->Zoom, doc);
                else
                    ImgViewMouseWheelDown(form->Zoom, doc);
            });
        }
        return TCommandId::None;
    }

    // The side panel's buttons and the preset catalog's, when it is open.
    void PanelClick() {
        TFramePanel& panel = frames->Panel();
        const bool on = Chance(0.5);
        // Any swatch from the first enum value up to and including Panel12.
        const TSwatch swatch = TSwatch(Int(0, int(TSwatch::Panel12)));
        // The lambdas capture by reference; panel, on and swatch stay alive until Guard below has
        // run the chosen click.
        const std::vector<std::pair<const char*, std::function<void()>>> clicks = {
            {"Цвет", [&] { panel.ColaClick(); }},
            {"Градиент", [&] { panel.GradientClick(); }},
            {"Текстура", [&] { panel.TexturaClick(); }},
            {"Внешняя", [&] { panel.OutFramaClick(); }},
            {"Внутренняя", [&] { panel.InFramaClick(); }},
            {"Prolong", [&] { panel.ProlongClick(); }},
            {"Mat colour", [&] { panel.MatColorClick(); }},
            {"Mat gradient", [&] { panel.MatGradientClick(); }},
            {"Mat texture", [&] { panel.MatTextureClick(); }},
            {"Matte", [&] { panel.MatteClick(on); }},
            {"Press1", [&] { panel.Press1Click(on); }},
            {"colour button", [&] { panel.ColorButtonClick(swatch); }},
            {"Просмотр (panel)", [&] { frames->Button6Click(); }},
            {"Сохранить рамку", [&] { frames->Button3Click(); }},
            {"Загрузить рамку", [&] { frames->LoadPresetClick(); }},
            {"Включить надпись", [&] { frames->NadpisClick(on); }},
            {"edit caption", [&] { frames->EditCaptionClick(); }},
            {"preset catalog: Загрузить",
             [&] {
                 // The catalog can be reached only while it is shown as a tool window.
                 if (!platform.Presets) return;
                 TPresety& p = *platform.Presets;
                 if (p.View.Count() > 0) p.View.SetSelected(Int(-1, p.View.Count() - 1));
                 p.LoadClick();
             }},
            {"preset catalog: close",
             [&] {
                 if (platform.Presets) platform.Presets->CloseClick();
             }},
        };
        const auto& [caption, click] = clicks[std::size_t(Int(0, int(clicks.size()) - 1))];
        Log(std::string("panel click ") + caption + (on ? " (on)" : " (off)"));
        Guard(caption, click);
    }

    // Commands that only look at the document or change the view.
    static bool ViewOnly(TCommandId id) {
        switch (id) {
        case TCommandId::Scale100:
        case TCommandId::FitToWindow:
        case TCommandId::FullScreen:
        case TCommandId::StepsPanel:
        case TCommandId::SidePanel:
        case TCommandId::ClassicStyle:
        case TCommandId::ModernStyle:
        case TCommandId::Help:
        case TCommandId::Support:
        case TCommandId::WebSite:
        case TCommandId::About:
        case TCommandId::Copy:
        case TCommandId::CopyAll:
        case TCommandId::PrinterSetup:
            return true;
        default:
            return false;
        }
    }
    // Save, Save As and every export id from ExportBmp through ExportTiff.
    static bool Saves(TCommandId id) {
        return id == TCommandId::Save || id == TCommandId::SaveAs ||
               (int(id) >= int(TCommandId::ExportBmp) && int(id) <= int(TCommandId::ExportTiff));
    }
    // Undo and Redo always count. Another command counts when an effect row uses the item's
    // caption as its menu or quick-menu caption, and then that row's RefreshesClean flag decides.
    bool RefreshesClean(TCommandId id) const {
        if (id == TCommandId::Undo || id == TCommandId::Redo) return true;
        const TMenuItem* it = form->Menus.Find(id);
        if (!it) return false;
        for (const TEffectRow& r : EffectRows())
            if (r.Menu == it->Caption || (!r.QuickMenu.empty() && r.QuickMenu == it->Caption))
                return r.RefreshesClean;
        return false;
    }

    void CheckPictureSize(const TBitmap32& b, const char* what) {
        EXPECT_LE(b.Width(), kMaxBitmapSide) << what;
        EXPECT_LE(b.Height(), kMaxBitmapSide) << what;
        EXPECT_LE(b.PixelCount(), std::size_t(kMaxBitmapPixels)) << what;
    }

    void Check(const DocState& before, TCommandId id) {
        TDocument& doc = form->Doc;
        const DocState after = DocState::Take(doc);
        // Selection inside the stack.
        if (TCustomLayer* sel = doc.Selection()) {
            EXPECT_GE(doc.Layers().IndexOf(sel), 0) << "selection outside the stack";
        }
        // Pictures within the size limit; layers within the coordinate limits.
        CheckPictureSize(doc.Base(), "base picture");
        // With the sides the monkey gives the dialogs, no command has cause to make a picture
        // this large from a small one.
        EXPECT_LE(doc.Base().PixelCount(), std::size_t(kMonkeyPixelCap * 200))
            << "the picture grew to " << doc.Base().Width() << "x" << doc.Base().Height() << " from "
            << before.Base.Width() << "x" << before.Base.Height();
        CheckPictureSize(doc.CleanPhoto, "clean photo");
        for (const LayerState& l : after.Layers) {
            for (float v : {l.Location.Left, l.Location.Top, l.Location.Right, l.Location.Bottom})
                EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= kMaxLayerCoordinate)
                    << "layer location " << v;
            if (l.Bitmap) CheckPictureSize(l.Picture, "layer picture");
        }
        // At most one layer may carry the caption tag.
        int captions = 0;
        for (const LayerState& l : after.Layers)
            captions += l.Tag == kTagCaption;
        EXPECT_LE(captions, 1) << "more than one caption layer";
        EXPECT_TRUE(doc.Modified == kMarkClean || doc.Modified == kMarkModified) << doc.Modified;

        // Changed means the content differs as SameContent judges it, so edits to the clean photo
        // or the history alone do not count.
        const bool changed = !before.SameContent(after);
        const bool opening = id == TCommandId::Open || fRecentOpen;
        // The modified mark follows every change (opening a file leaves it clean).
        if (changed && !opening && !fThrew) {
            EXPECT_TRUE(doc.IsModified()) << "a change left the document clean";
        }
        if (ViewOnly(id)) {
            EXPECT_FALSE(changed) << "a view command changed the document";
            // Copying reports a change of the view on purpose, which marks the document modified.
            if (id != TCommandId::Copy && id != TCommandId::CopyAll) {
                EXPECT_EQ(after.Modified, before.Modified) << "a view command changed the modified mark";
            }
            EXPECT_TRUE(SameBits(after.Clean, before.Clean)) << "a view command changed the clean photo";
        }
        if (Saves(id)) {
            EXPECT_FALSE(changed) << "saving changed the document";
            // A save that failed must not clear a mark that was set before it.
            if (fThrew && before.Modified == kMarkModified) {
                EXPECT_TRUE(doc.IsModified())
                    << "a failed save (" << fErrorText << ") cleared the modified mark";
            }
        }
        // Opening and pasting: the clean photo is the new picture, the history starts afresh.
        if ((opening || id == TCommandId::PasteAsNew) && changed && !fThrew && !doc.Empty()) {
            EXPECT_TRUE(SameBits(doc.CleanPhoto, doc.Base())) << "the clean photo is not the opened picture";
            if (id != TCommandId::RecentFiles && !fRecentOpen) {
                EXPECT_TRUE(after.Marker.empty()) << "framed marker after open/paste";
            }
        }
        if (id == TCommandId::Open && changed && !fThrew) {
            EXPECT_TRUE(after.UndoKind == kHistNone && after.RedoKind == kHistNone)
                << "opening kept the history";
        }
        if (id == TCommandId::RemoveFrame && !fThrew) {
            // Only the caption comes back, while "Включить надпись" is checked.
            for (const LayerState& l : after.Layers) {
                EXPECT_EQ(l.Tag, kTagCaption) << "\"Снять рамку\" left a layer";
            }
            EXPECT_TRUE(SameBits(doc.Base(), before.Clean))
                << "\"Снять рамку\" did not bring the clean photo back";
        }
        // Commands that refresh the clean photo do so unless the base picture carries a frame.
        if (RefreshesClean(id) && changed && !fThrew && after.Marker.empty()) {
            EXPECT_TRUE(SameBits(doc.CleanPhoto, doc.Base())) << "the clean photo was not refreshed";
        }

        // Undo restores the bits the previous command recorded; redo brings its result back.
        if (id == TCommandId::Undo && fPending.Valid && !fThrew && before.UndoKind == fPending.Kind) {
            ++fUndoChecks;
            const TBitmap32* t = after.Target(fPending.Layer);
            ASSERT_NE(t, nullptr) << "undo lost its layer " << fPending.Layer;
            EXPECT_TRUE(SameBits(*t, fPending.Before))
                << "undo (" << fPending.Kind << ") did not restore the bits";
            if (fPending.Kind == kHistGeom) {
                EXPECT_TRUE(after.Layers[std::size_t(fPending.Layer)].Location == fPending.LocationBefore);
            }
            // And redo puts the result back.
            Log("redo (after the checked undo)");
            // Redo runs at once within the same step, and its target must match the picture taken
            // right after the recorded command.
            Guard("redo", [&] { form->RedoClick(); });
            const DocState redone = DocState::Take(doc);
            const TBitmap32* r = redone.Target(fPending.Layer);
            ASSERT_NE(r, nullptr);
            EXPECT_TRUE(SameBits(*r, fPending.After))
                << "redo (" << fPending.Kind << ") did not bring the result back";
        }
        // A pending step lasts one step only; it is set again below when this step recorded a new
        // one.
        fPending.Valid = false;
        // A new step: its picture is the target as it was before the command.
        const bool recorded =
            after.UndoKind != kHistNone && id != TCommandId::Redo &&
            (after.UndoKind != before.UndoKind || !SameBits(after.UndoPicture, before.UndoPicture));
        // A step counts as recorded when the undo kind changed or the undo picture differs. Undo
        // and Redo are left out, and the layer count must match so that the same index names the
        // same layer before and after.
        if (recorded && id != TCommandId::Undo && before.Layers.size() == after.Layers.size()) {
            const TBitmap32* b = before.Target(after.UndoLayer);
            const TBitmap32* a = after.Target(after.UndoLayer);
            // Steps of kinds kHistSize and kHistHolst are compared on the base, whatever UndoLayer
            // holds.
            if (after.UndoKind == kHistSize || after.UndoKind == kHistHolst)
                b = &before.Base, a = &after.Base;
            if (b && a) {
                ++fRecordChecks;
                EXPECT_TRUE(SameBits(after.UndoPicture, *b))
                    << "the recorded " << after.UndoKind << " step is not the picture before the command";
                fPending.Valid = true;
                fPending.Kind = after.UndoKind;
                fPending.Layer = after.UndoKind == kHistSize || after.UndoKind == kHistHolst
                                     ? kBaseLayerIndex
                                     : after.UndoLayer;
                fPending.Before.Assign(*b);
                fPending.After.Assign(*a);
                // Geometry steps on a layer must also have saved its location from before the
                // command.
                if (after.UndoKind == kHistGeom && fPending.Layer != kBaseLayerIndex) {
                    fPending.LocationBefore = before.Layers[std::size_t(fPending.Layer)].Location;
                    EXPECT_TRUE(after.UndoLocation == fPending.LocationBefore) << "geometry step location";
                }
            }
        }
    }

    // Pictures that grew past the cap are replaced by a small one, as the user opening a new photo.
    void KeepSmall() {
        const TDocument& doc = form->Doc;
        // Four times the cap, 307,200 pixels, in the base or in any bitmap layer triggers a
        // reopen.
        bool big = doc.Base().PixelCount() > std::size_t(kMonkeyPixelCap * 4);
        for (int i = 0; i < form->Doc.Layers().Count(); ++i)
            if (auto* b = dynamic_cast<TBitmapLayer*>(&form->Doc.Layers()[i]))
                big = big || b->Bitmap.PixelCount() > std::size_t(kMonkeyPixelCap * 4);
        if (!big) return;
        Log("(picture too large for the monkey: opening the small photo)");
        fForcedOpen = true;
        // Queues the answers OpenClick receives: the small photo, then No to the save question.
        // Both queues are cleared afterwards, so later steps get random answers again.
        platform.OpenAnswers.push_back(TFileDialogResult{fSmall, 1});
        platform.MessageAnswers.push_back(TMsgAnswer::No); // "Сохранить?": no
        Guard("reopen", [&] { form->Files.OpenClick(); });
        platform.MessageAnswers.clear();
        platform.OpenAnswers.clear();
        fForcedOpen = false;
        // Reopening replaces the picture the pending step targeted, so the pending step is
        // dropped.
        fPending.Valid = false;
    }

    unsigned fSeed;
    std::mt19937 fRng;
    fs::path fDir;
    std::vector<std::string> fPool, fSaved;
    std::string fSmall;
    std::deque<std::string> fLog;
    PendingStep fPending;
    std::string fErrorText;
    bool fThrew = false, fForcedOpen = false, fRecentOpen = false;
    int fStep = 0, fDialogDepth = 0;
    std::map<std::string, int> fDialogNames;
    long long fCommands = 0, fDialogs = 0, fErrors = 0, fUndoChecks = 0, fRecordChecks = 0;

  public:
    bool ForcedOpen() const { return fForcedOpen; }
};

TMsgAnswer MonkeyPlatform::MessageBox(const std::string& text, TMsgButtons buttons) {
    M->Log("  message: " + text);
    // Queued answers come before random ones. For YesNoCancel the answer is drawn from enum values
    // 1 to 3.
    if (!MessageAnswers.empty()) {
        const TMsgAnswer a = MessageAnswers.front();
        MessageAnswers.pop_front();
        return a;
    }
    switch (buttons) {
    case TMsgButtons::Ok:
        return TMsgAnswer::Ok;
    case TMsgButtons::OkCancel:
        return M->Chance(0.5) ? TMsgAnswer::Ok : TMsgAnswer::Cancel;
    case TMsgButtons::YesNoCancel:
        return TMsgAnswer(M->Int(1, 3));
    }
    return TMsgAnswer::Cancel;
}
TModalResult MonkeyPlatform::ShowModal(TDialogModel& dialog) {
    return M->Answer(dialog);
}
std::optional<TWinColor> MonkeyPlatform::ColorDialog(TWinColor) {
    if (M->Chance(0.2)) return std::nullopt;
    return TWinColor(M->Int(0, 0xFFFFFF));
}
std::optional<TFontSpec> MonkeyPlatform::FontDialog(const TFontSpec& start) {
    if (M->Chance(0.2)) return std::nullopt;
    TFontSpec f = start;
    // The font dialog keeps the start font and changes only the size, boldness and colour.
    f.Size = M->Int(1, 40);
    f.Bold = M->Chance(0.5);
    f.Color = TWinColor(M->Int(0, 0xFFFFFF));
    return f;
}
std::optional<TFileDialogResult> MonkeyPlatform::OpenFileDialog(const TFileDialogOptions&) {
    if (!OpenAnswers.empty()) {
        auto a = OpenAnswers.front();
        OpenAnswers.pop_front();
        return a;
    }
    return M->OpenAnswer();
}
std::optional<TFileDialogResult> MonkeyPlatform::SaveFileDialog(const TFileDialogOptions& options) {
    return M->SaveAnswer(options);
}
bool MonkeyPlatform::PrinterSetupDialog() {
    return M->Chance(0.5);
}

// An unset or empty variable gives the fallback, and atoi turns non-numeric text into 0.
int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

fs::path MonkeyDir(unsigned seed) {
    // The process id and the seed in the name keep parallel test processes and different seeds in
    // separate folders.
    return fs::temp_directory_path() /
           ("kv_monkey_" + std::to_string(::getpid()) + "_" + std::to_string(seed));
}

} // namespace

// A few hundred steps for each of a few fixed seeds; KV_MONKEY_SEED and KV_MONKEY_STEPS run one
// seed for as long as wanted.
TEST(CommandMonkey, RandomCommandsKeepTheDocumentSound) {
    // Without KV_MONKEY_SEED, seeds 1, 2 and 3 each run 300 steps unless KV_MONKEY_STEPS says
    // otherwise.
    std::vector<unsigned> seeds = {1, 2, 3};
    if (const char* s = std::getenv("KV_MONKEY_SEED"); s && *s)
        seeds = {unsigned(std::strtoul(s, nullptr, 10))};
    const int steps = EnvInt("KV_MONKEY_STEPS", 300);
    for (unsigned seed : seeds) {
        Monkey m(seed, MonkeyDir(seed));
        const int ran = m.Run(steps);
        std::printf("monkey %s, %d steps\n", m.Stats().c_str(), ran);
        // Stops after the first failing seed, so that seed's report is the last one printed.
        if (::testing::Test::HasFailure()) break;
    }
}

} // namespace kv::testing
