/*
 * Runs the image and effects menu commands in two ways. TAdjustCommands' handlers show a dialog
 * model and act on its result. The free Run* functions take the dialog's values directly and
 * repeat the same steps. Each command records its history step, then changes the base picture or
 * the effect target, then refreshes the clean photo. The effect commands share PrepareTarget,
 * which fills Form.AlphaStore and reports whether a layer is the target, and FinishEffect, which
 * drops the effect snapshot.
 */
#include "adjust/adjust_commands.h"

#include "adjust/picture_ops.h"
#include "core/error.h"
#include "core/turns.h"
#include "document/history.h"

namespace kv {

namespace {

const char* const kImageMenu = "Изображение";
const char* const kEffectsMenu = "Эффекты";

// A layer target keeps its transparency; AlphaStore holds it as grey, as the effect dispatch does.
bool PrepareTarget(TMainForm& form) {
    TBitmapLayer* layer = form.Doc.SelectedBitmapLayer();
    if (!layer) return false;
    const TBitmap32& pic = layer->Bitmap;
    form.AlphaStore.SetSize(pic.Width(), pic.Height());
    for (std::size_t i = 0; i < pic.PixelCount(); ++i)
        form.AlphaStore.Bits()[i] = Gray32(AlphaComponent(pic.Bits()[i]));
    form.AlphaStore.Changed();
    return true;
}

// The end of every colour command on the effect target.
void FinishEffect(TMainForm& form) {
    form.EffectSnapshot.Delete();
    form.Doc.RefreshCleanPhoto();
}

// Runs a modal dialog; an exception on the way still lets the model put the picture back.
template <class Model> TModalResult Modal(TMainForm& form, Model& model) {
    // Before rethrowing, the model is closed with Cancel. For TGamma and TBrid that restores the
    // base picture from their kept copy, so a failed dialog leaves no half-applied change.
    try {
        return form.Platform.ShowModal(model);
    } catch (...) {
        model.FormClose(TModalResult::Cancel);
        throw;
    }
}

} // namespace

// Whether every value lies in the range of its gauge (gauge n is row n - 1 of the table).
template <class S> bool GaugesInRange(std::initializer_list<int> values) {
    // n pairs each value with the table row at the same position. For TGammaSettings, {sr, sg, sb}
    // meet GaugeBar1..3 (-50..50), so sr = 60 returns false.
    std::size_t n = 0;
    for (int v : values) {
        const TParam<S>& p = S::Params()[n++];
        if (v < p.Min || v > p.Max) return false;
    }
    return true;
}

void RunColourBalance(TMainForm& form, int sr, int sg, int sb, TBalanceMode mode) {
    // The range is checked before the emptiness test, so bad values throw even when the document
    // is empty.
    if (!GaugesInRange<TGammaSettings>({sr, sg, sb}))
        throw Error("Значения баланса могут лежать в диапазоне от -50 до 50.");
    TDocument& doc = form.Doc;
    if (doc.Empty()) return;
    // This is the same order as ColourBalanceClick: clear the selection, record the effect step,
    // change the base picture, refresh the clean photo.
    doc.Select(nullptr);
    RecordEffectStep(doc);
    Balance(doc.Base(), sr, sg, sb, mode);
    doc.RefreshCleanPhoto();
}

void RunBrightnessContrast(TMainForm& form, int brightness, int contrast) {
    if (!GaugesInRange<TBridSettings>({brightness, contrast}))
        throw Error("Значения яркости и контраста могут лежать в диапазоне от -200 до 200.");
    TDocument& doc = form.Doc;
    if (doc.Empty()) return;
    doc.Select(nullptr);
    RecordEffectStep(doc);
    BrightnessContrast(doc.Base(), brightness, contrast);
    doc.RefreshCleanPhoto();
}

void RunSepia(TMainForm& form) {
    if (form.Doc.Empty()) return;
    RecordEffectStep(form.Doc);
    // PrepareTarget runs after the step is recorded and before the effect; its result tells the
    // effect whether to keep each pixel's alpha.
    const bool layer = PrepareTarget(form);
    SepiaPicture(EffectTargetPicture(form.Doc), layer);
    FinishEffect(form);
}

void RunBlackAndWhite(TMainForm& form) {
    if (form.Doc.Empty()) return;
    RecordEffectStep(form.Doc);
    const bool layer = PrepareTarget(form);
    BlackAndWhitePicture(EffectTargetPicture(form.Doc), layer);
    FinishEffect(form);
}

void RunOneColourTint(TMainForm& form, TColor32 colour) {
    if (form.Doc.Empty()) return;
    RecordEffectStep(form.Doc);
    const bool layer = PrepareTarget(form);
    OneColourTintPicture(EffectTargetPicture(form.Doc), colour, layer);
    FinishEffect(form);
}

void RunRotate(TMainForm& form, int degrees) {
    // The check comes before the emptiness test, so RunRotate(form, 45) throws even with no
    // picture.
    if (degrees != 90 && degrees != -90 && degrees != 180)
        throw Error("Поворот возможен только на 90, -90 или 180 градусов.");
    TDocument& doc = form.Doc;
    if (doc.Empty()) return;
    RecordCanvasStep(doc);
    // The recorded step is tied to the base layer index, as THolst::OkClick also does, because
    // rotation acts on the base picture.
    doc.History.UndoLayer = kBaseLayerIndex;
    if (degrees == 90)
        TurnClockwise(doc.Base());
    else if (degrees == -90)
        TurnCounterClockwise(doc.Base());
    else
        TurnHalf(doc.Base());
    doc.RefreshCleanPhoto();
}

void RunFlip(TMainForm& form, bool horizontal) {
    TDocument& doc = form.Doc;
    if (doc.Empty()) return;
    RecordCanvasStep(doc);
    doc.History.UndoLayer = kBaseLayerIndex;
    if (horizontal)
        MirrorHorizontal(doc.Base());
    else
        MirrorVertical(doc.Base());
    doc.RefreshCleanPhoto();
}

void RunImageSize(TMainForm& form, int width, int height, int resample) {
    // The resampling range comes from the "Resample" row of TRasmSettings' table (0..2); width and
    // height are checked inside ResizeImage.
    const TParamSpec& items = *FindParam(TRasmSettings::Params(), "Resample");
    if (resample < items.Min || resample > items.Max) throw Error("Метод ресэмплинга: 0, 1 или 2.");
    form.Doc.Select(nullptr);
    ResizeImage(form, width, height, resample);
}

namespace {

// The menu items of the adjustments and their handlers.
struct TAdjustItem {
    const char* Menu;
    const char* Caption;
    void (TAdjustCommands::*Handler)();
};
// The constructor walks this table in order and binds each caption under its menu to the handler,
// so a new command needs a row here and a member function.
const TAdjustItem kItems[] = {
    {kImageMenu, "Цветовой баланс", &TAdjustCommands::ColourBalanceClick},
    {kImageMenu, "Яркость / контраст", &TAdjustCommands::BrightnessContrastClick},
    {kImageMenu, "Обрезать изображение", &TAdjustCommands::CropClick},
    {kImageMenu, "Размер изображения", &TAdjustCommands::ImageSizeClick},
    {kImageMenu, "Размер холста...", &TAdjustCommands::CanvasSizeClick},
    {kImageMenu, "На 90° вправо", &TAdjustCommands::RotateRightClick},
    {kImageMenu, "На 90° влево", &TAdjustCommands::RotateLeftClick},
    {kImageMenu, "На 180°", &TAdjustCommands::RotateHalfClick},
    {kImageMenu, "Повернуть на угол...", &TAdjustCommands::RotateAngleClick},
    {kImageMenu, "Зеркально", &TAdjustCommands::MirrorClick},
    {kImageMenu, "Вертикально", &TAdjustCommands::VerticalClick},
    {kImageMenu, "Свободное преобразование...", &TAdjustCommands::FreeTransformClick},
    {kEffectsMenu, "Эффект сепия", &TAdjustCommands::SepiaClick},
    {kEffectsMenu, "Сделать чёрно-белым", &TAdjustCommands::BlackAndWhiteClick},
    {kEffectsMenu, "Оттенки одного цвета", &TAdjustCommands::OneColourClick},
};

} // namespace

TAdjustCommands::TAdjustCommands(TMainForm& form)
    : Form(form), Gamma(form), Brid(form), Rasm(form), CropLa(form), Holst(form), Povor(form),
      ProGeomo(form) {
    // Each binding captures this, so the handlers call into this object for as long as fBindings,
    // one of its members, lives.
    for (const TAdjustItem& item : kItems)
        fBindings.Bind(item.Menu, item.Caption, [this, fn = item.Handler] { (this->*fn)(); });
}

TAdjustCommands::~TAdjustCommands() = default;

void TAdjustCommands::ColourBalanceClick() {
    TDocument& doc = Form.Doc;
    // The step is recorded while the base still holds the untouched picture. FormShow then keeps
    // its own copy for the live preview, and FormClose puts that copy back unless the result is
    // Ok.
    doc.Select(nullptr);
    RecordEffectStep(doc);
    Gamma.FormShow();
    Gamma.FormClose(Modal(Form, Gamma));
    doc.RefreshCleanPhoto();
}

void TAdjustCommands::BrightnessContrastClick() {
    TDocument& doc = Form.Doc;
    doc.Select(nullptr);
    RecordEffectStep(doc);
    Brid.FormShow();
    Brid.FormClose(Modal(Form, Brid));
    doc.RefreshCleanPhoto();
}

void TAdjustCommands::CropClick() {
    CropLa.FormShow();
    TModalResult r;
    try {
        r = Form.Platform.ShowModal(CropLa);
        if (r == TModalResult::Ok) CropLa.OkClick();
    } catch (...) {
        CropLa.FormClose();
        throw;
    }
    CropLa.FormClose();
    // A declined or empty crop leaves the clean photo: a framed base picture must not become it.
    if (r == TModalResult::Ok && CropLa.Cropped) {
        Form.Doc.CleanPhoto.Assign(Form.Doc.Base());
        Form.Doc.ClearBaseFramed(); // the cut-out comes from the clean photo and carries no frame
    }
}

void TAdjustCommands::ImageSizeClick() {
    Form.Doc.Select(nullptr);
    Rasm.FormShow();
    // Any result but Ok leaves the picture alone; Rasm's Edit handlers keep its sides within
    // kSideMin..kSideMax.
    if (Form.Platform.ShowModal(Rasm) != TModalResult::Ok) return;
    ResizeImage(Form, Rasm.UpDown1, Rasm.UpDown2, Rasm.Resample);
}

void TAdjustCommands::CanvasSizeClick() {
    TDocument& doc = Form.Doc;
    doc.Select(nullptr);
    // Compose fills doc.Composite, which THolst::CropVisualClick shows in its preview (it falls
    // back to the base picture when the composite is empty); the composite is deleted on both exit
    // paths.
    doc.Compose();
    Holst.FormShow();
    try {
        if (Form.Platform.ShowModal(Holst) == TModalResult::Ok) Holst.OkClick();
    } catch (...) {
        Holst.FormClose();
        doc.Composite.Delete();
        throw;
    }
    Holst.FormClose();
    doc.Composite.Delete();
    ShowPictureSize(Form);
    if (doc.ImgView.OnInvalidate) doc.ImgView.OnInvalidate();
}

void TAdjustCommands::RotateRightClick() {
    RunRotate(Form, 90);
}
void TAdjustCommands::RotateLeftClick() {
    RunRotate(Form, -90);
}
void TAdjustCommands::RotateHalfClick() {
    RunRotate(Form, 180);
}
void TAdjustCommands::MirrorClick() {
    RunFlip(Form, true);
}
void TAdjustCommands::VerticalClick() {
    RunFlip(Form, false);
}

void TAdjustCommands::RotateAngleClick() {
    if (!Povor.FormShow()) {
        Form.Platform.MessageBox(kSelectLayerText, TMsgButtons::Ok);
        return;
    }
    // Any result but Ok, including an exception from ShowModal, goes through CancelClick before
    // FormClose.
    TModalResult r = TModalResult::Cancel;
    try {
        r = Form.Platform.ShowModal(Povor);
    } catch (...) {
        Povor.CancelClick();
        Povor.FormClose();
        throw;
    }
    if (r == TModalResult::Ok)
        Povor.OkClick();
    else
        Povor.CancelClick();
    Povor.FormClose();
}

void TAdjustCommands::FreeTransformClick() {
    if (!ProGeomo.FormShow(ProGeomo.ClientWidth, ProGeomo.ClientHeight)) return;
    try {
        if (Form.Platform.ShowModal(ProGeomo) == TModalResult::Ok) ProGeomo.OkClick();
    } catch (...) {
        ProGeomo.FormClose();
        throw;
    }
    ProGeomo.FormClose();
}

void TAdjustCommands::SepiaClick() {
    // Stores the sepia colour in the shared colour value, so the next "Оттенки одного цвета"
    // dialog opens on it; RunSepia alone leaves Form.AllColor as it was.
    Form.AllColor = kSepiaColour;
    RunSepia(Form);
}

void TAdjustCommands::BlackAndWhiteClick() {
    RunBlackAndWhite(Form);
}

void TAdjustCommands::OneColourClick() {
    TDocument& doc = Form.Doc;
    if (doc.Empty()) return;
    // The step is recorded before the colour dialog, so it is in the history whether or not a
    // colour is chosen. A cancelled dialog skips only the tint; FinishEffect still runs.
    RecordEffectStep(doc);
    if (auto c = Form.Platform.ColorDialog(Form.AllColor)) {
        Form.AllColor = *c;
        const bool layer = PrepareTarget(Form);
        OneColourTintPicture(EffectTargetPicture(doc), Color32FromWinColor(*c), layer);
    }
    FinishEffect(Form);
}

} // namespace kv
