/*
 * Builds the Qt windows of the picture-adjustment models: colour balance, brightness/contrast,
 * image size, crop, canvas size, rotate and free transform. Each Make function creates a QDialog
 * named after its model class, takes ranges from the model's settings tables and starting values
 * from its fields, and connects each control to a model handler, mostly inside Guarded with the
 * platform. When a handler rewrites fields, the window reads them back under QSignalBlocker, so
 * the echo does not call the handler again. The lambdas keep references to the model and platform,
 * so both must outlive the window.
 */
#include "ui/adjust_dialogs.h"

#include "core/progress.h"
#include "ui/dialog_widgets.h"
#include "ui/guarded.h"
#include "ui/qt_platform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::ui {

namespace {

// autoDefault is off, so Enter in a dialog triggers only the button made default (OK), not
// whichever button last had focus.
QPushButton* Button(QWidget* parent, const char* caption, const char* name) {
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// A gauge that applies like the colour dialogs want: dragging only moves the position, releasing the
// mouse applies, and a move without the mouse holding the handle (keyboard, wheel, a click on the
// groove) applies at once, since no release follows it.
struct ColourGauge {
    // The slider that drives the model.
    QSlider* Slider;
    // Label showing the slider's value; it is set by hand whenever the slider's signals are
    // blocked.
    QLabel* Number;
};

// Puts one gauge on the given grid row: left caption, slider, right caption and value label. gauge
// is the 1-based number passed to GaugeChange and GaugeKeyChange, and value is the starting
// position. The label follows every value change, and each model call goes through Guarded. Model
// and platform are captured by reference; the widgets are captured by pointer and are all children
// of owner.
template <class Model>
ColourGauge AddGauge(QDialog* owner, QGridLayout* grid, int row, Model& model, TPlatform& platform, int gauge,
                     const char* name, const char* left, const char* right, int lo, int hi, int value) {
    auto* l = new QLabel(U(left), owner);
    auto* s = new QSlider(Qt::Horizontal, owner);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setPageStep(10);
    s->setMinimumWidth(260);
    auto* r = new QLabel(U(right), owner);
    auto* n = new QLabel(QString::number(value), owner);
    n->setMinimumWidth(36);
    n->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(l, row, 0);
    grid->addWidget(s, row, 1);
    grid->addWidget(r, row, 2);
    grid->addWidget(n, row, 3);
    QObject::connect(s, &QSlider::valueChanged, owner, [&model, &platform, s, n, gauge](int v) {
        n->setText(QString::number(v));
        Guarded(platform, [&] {
            if (s->isSliderDown())
                model.GaugeChange(gauge, v);
            else
                model.GaugeKeyChange(gauge, v);
        });
    });
    QObject::connect(s, &QSlider::sliderReleased, owner,
                     [&model, &platform] { Guarded(platform, [&] { model.GaugeMouseUp(); }); });
    return ColourGauge{s, n};
}

// Moves a gauge without calling the model. The blocker suppresses valueChanged, so the value
// label, which that handler would have updated, is set here.
void SetGauge(const ColourGauge& g, int v) {
    const QSignalBlocker block(g.Slider);
    g.Slider->setValue(v);
    g.Number->setText(QString::number(v));
}

// "Сброс", "OK", "Cancel" at the bottom; Esc and the title bar close count as Cancel.
QHBoxLayout* ResetOkCancel(QDialog* d, QPushButton** reset) {
    // reset receives the new button so the caller can connect it to its model's ResetClick.
    auto* row = new QHBoxLayout;
    *reset = Button(d, "Сброс", "Reset");
    auto* ok = Button(d, "OK", "OK");
    ok->setDefault(true);
    auto* cancel = Button(d, "Cancel", "Cancel");
    row->addWidget(*reset);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return row;
}

// The same row without the reset button; Esc and the title bar close still reject through QDialog.
QHBoxLayout* OkCancel(QDialog* d) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = Button(d, "OK", "OK");
    ok->setDefault(true);
    auto* cancel = Button(d, "Cancel", "Cancel");
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return row;
}

// Adds the "Сброс", "OK", "Cancel" row of a colour dialog; "Сброс" runs the model's ResetClick and
// moves every gauge back to 0.
template <class Model>
void AddResetOkCancel(QDialog* d, QVBoxLayout* lay, Model& m, TPlatform& platform,
                      std::vector<ColourGauge> gauges) {
    // The gauges vector is copied into the lambda. The model resets first, then each slider goes
    // to 0 under its own blocker, so the reset does not send a GaugeKeyChange for every gauge.
    QPushButton* reset = nullptr;
    lay->addLayout(ResetOkCancel(d, &reset));
    QObject::connect(reset, &QPushButton::clicked, d, [&m, &platform, gauges] {
        Guarded(platform, [&] { m.ResetClick(); });
        for (const ColourGauge& g : gauges)
            SetGauge(g, 0);
    });
}

// The range of gauge n (1-based) of a settings table.
template <class S> std::pair<int, int> Range(std::span<const TParam<S>> table, int n) {
    // n must lie between 1 and the table size, since there is no bounds check; n = 1 reads
    // table[0].
    const TParam<S>& p = table[std::size_t(n - 1)];
    return {p.Min, p.Max};
}

// The range of the named row of a settings table.
template <class S> std::pair<int, int> Range(std::span<const TParam<S>> table, std::string_view name) {
    // name must be a row of the table, because FindParam's result is dereferenced without a check.
    const TParam<S>& p = *FindParam(table, name);
    return {p.Min, p.Max};
}

// A dialog window named after its model class (the platform finds it by that name).
QDialog* NewDialog(QWidget* parent, const char* name, const QString& title) {
    auto* d = new QDialog(parent);
    d->setObjectName(name);
    d->setWindowTitle(title);
    return d;
}

// ---- "Цветовой баланс" --------------------------------------------------------------------------

QDialog* MakeGamma(TGamma& m, TPlatform& platform, QWidget* parent) {
    // Three gauges, numbered 1 to 3 for the model, take their ranges from rows 1 to 3 of
    // TGammaSettings and their positions from GaugeBar1 to GaugeBar3. The speed/quality pair uses
    // clicked, which only user action emits, so checking the starting button calls neither
    // handler.
    auto* d = NewDialog(parent, "TGamma", U("Цветовой баланс"));
    auto* lay = new QVBoxLayout(d);
    auto* group = new QGroupBox(U("Установить баланс"), d);
    auto* grid = new QGridLayout(group);
    std::vector<ColourGauge> gauges{AddGauge(d, grid, 0, m, platform, 1, "GaugeBar1", "Голубой", "Красный",
                                             Range(TGammaSettings::Params(), 1).first,
                                             Range(TGammaSettings::Params(), 1).second, m.GaugeBar1),
                                    AddGauge(d, grid, 1, m, platform, 2, "GaugeBar2", "Пурпурный", "Зелёный",
                                             Range(TGammaSettings::Params(), 2).first,
                                             Range(TGammaSettings::Params(), 2).second, m.GaugeBar2),
                                    AddGauge(d, grid, 2, m, platform, 3, "GaugeBar3", "Жёлтый", "Синий",
                                             Range(TGammaSettings::Params(), 3).first,
                                             Range(TGammaSettings::Params(), 3).second, m.GaugeBar3)};
    lay->addWidget(group);
    auto* mode = new QGroupBox(U("Скорость и качество"), d);
    auto* ml = new QVBoxLayout(mode);
    auto* speed = new QRadioButton(U("Высокая скорость"), mode);
    speed->setObjectName("Speed");
    auto* qval = new QRadioButton(U("Высокое качество"), mode);
    qval->setObjectName("Qval");
    (m.Qval ? qval : speed)->setChecked(true);
    ml->addWidget(speed);
    ml->addWidget(qval);
    lay->addWidget(mode);
    QObject::connect(speed, &QRadioButton::clicked, d,
                     [&m, &platform] { Guarded(platform, [&] { m.SpeedClick(); }); });
    QObject::connect(qval, &QRadioButton::clicked, d,
                     [&m, &platform] { Guarded(platform, [&] { m.QvalClick(); }); });
    AddResetOkCancel(d, lay, m, platform, std::move(gauges));
    return d;
}

// ---- "Яркость / Контраст" -----------------------------------------------------------------------

QDialog* MakeBrid(TBrid& m, TPlatform& platform, QWidget* parent) {
    // Two gauges on a grid added straight to the layout; their right captions are empty.
    auto* d = NewDialog(parent, "TBrid", U("Яркость / Контраст"));
    auto* lay = new QVBoxLayout(d);
    auto* grid = new QGridLayout;
    std::vector<ColourGauge> gauges{AddGauge(d, grid, 0, m, platform, 1, "GaugeBar1", "Яркость", "",
                                             Range(TBridSettings::Params(), 1).first,
                                             Range(TBridSettings::Params(), 1).second, m.GaugeBar1),
                                    AddGauge(d, grid, 1, m, platform, 2, "GaugeBar2", "Контраст", "",
                                             Range(TBridSettings::Params(), 2).first,
                                             Range(TBridSettings::Params(), 2).second, m.GaugeBar2)};
    lay->addLayout(grid);
    AddResetOkCancel(d, lay, m, platform, std::move(gauges));
    return d;
}

// ---- "Размер изображения" -----------------------------------------------------------------------

QSpinBox* Spin(QWidget* parent, const char* name, int lo, int hi, int value) {
    // With keyboard tracking on, valueChanged fires on every keystroke, so the model sees each
    // intermediate number as it is typed.
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setKeyboardTracking(true);
    return s;
}

// A spin box named after its row of a settings table, with the row's range.
template <class S> QSpinBox* Spin(QWidget* parent, const char* name, int value) {
    // name is both the object name and the key looked up in S::Params() for the range.
    const auto [lo, hi] = Range(S::Params(), name);
    return Spin(parent, name, lo, hi, value);
}

// A spin box whose change runs a model handler; sync then shows every field the handler wrote,
// without those spin boxes firing again.
template <class Handler, class Sync>
void OnSpin(QDialog* d, QSpinBox* spin, TPlatform& platform, Handler handler, Sync sync) {
    // handler and sync are copied into the connection. sync runs after the Guarded call and reads
    // the model back into the spin boxes under blockers.
    QObject::connect(spin, &QSpinBox::valueChanged, d, [&platform, handler, sync](int v) {
        Guarded(platform, [&] { handler(v); });
        sync();
    });
}

// Width, height and size in KB are linked through the model. A change to one runs its EditNChange,
// which may rewrite the others, and sync then shows all three. Prop and Resample are written
// straight into the model fields with no handler. The resample list gets one entry per value from
// the Resample row's Min to Max, with text from its Items.
QDialog* MakeRasm(TRasm& m, TPlatform& platform, QWidget* parent) {
    auto* d = NewDialog(parent, "TRasm", U("Размер изображения"));
    auto* lay = new QVBoxLayout(d);
    auto* group = new QGroupBox(U("Размеры"), d);
    auto* grid = new QGridLayout(group);
    auto* w = Spin<TRasmSettings>(group, "UpDown1", m.UpDown1);
    auto* h = Spin<TRasmSettings>(group, "UpDown2", m.UpDown2);
    auto* kb = Spin<TRasmSettings>(group, "UpDown3", m.UpDown3);
    const char* labels[] = {"Ширина", "Высота", "Размер"};
    const char* units[] = {"точек", "точек", "КБайт"};
    QSpinBox* spins[] = {w, h, kb};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(U(labels[i]), group), i, 0);
        grid->addWidget(spins[i], i, 1);
        grid->addWidget(new QLabel(U(units[i]), group), i, 2);
    }
    auto* prop = new QCheckBox(U("Сохранять пропорции"), group);
    prop->setObjectName("Prop");
    prop->setChecked(m.Prop);
    grid->addWidget(prop, 3, 0, 1, 3);
    lay->addWidget(group);
    lay->addWidget(new QLabel(U("Метод ресэмплинга:"), d));
    auto* resample = new QComboBox(d);
    resample->setObjectName("Resample");
    const TParamSpec& items = *FindParam(TRasmSettings::Params(), "Resample");
    for (int i = items.Min; i <= items.Max; ++i) {
        const std::string_view item = ListItem(items.Items, i);
        resample->addItem(QString::fromUtf8(item.data(), qsizetype(item.size())));
    }
    resample->setCurrentIndex(m.Resample);
    lay->addWidget(resample);
    lay->addLayout(OkCancel(d));

    // All three boxes are blocked together, so writing one value cannot start the chain again
    // through another box.
    auto sync = [&m, w, h, kb] {
        const QSignalBlocker a(w), b(h), c(kb);
        w->setValue(m.UpDown1);
        h->setValue(m.UpDown2);
        kb->setValue(m.UpDown3);
    };
    OnSpin(
        d, w, platform, [&m](int v) { m.Edit1Change(v); }, sync);
    OnSpin(
        d, h, platform, [&m](int v) { m.Edit2Change(v); }, sync);
    OnSpin(
        d, kb, platform, [&m](int v) { m.Edit3Change(v); }, sync);
    QObject::connect(prop, &QCheckBox::toggled, d, [&m](bool on) { m.Prop = on; });
    QObject::connect(resample, &QComboBox::currentIndexChanged, d,
                     [&m](int i) { m.Resample = std::max(0, i); });
    return d;
}

// ---- "Обрезка изображения" ----------------------------------------------------------------------

// The crop dialog's view: paints the model's view (darkened picture, bright rectangle, handles)
// and hands the mouse to its rubber band.
class CropView : public QWidget {
  public:
    // Size comes from the model's client size, at least 1×1. Both the change subscription and
    // OnInvalidate repaint the widget, and the destructor removes both so the model does not call
    // a destroyed widget. Mouse tracking lets moves arrive without a button held, so the cursor
    // can follow the handles.
    CropView(TCropLa& model, QWidget* parent) : QWidget(parent), fModel(model) {
        setObjectName("Cropos");
        setMouseTracking(true);
        // The model fitted its scale to this client size when it was shown.
        setFixedSize(std::max(1, model.Cropos.ClientWidth()), std::max(1, model.Cropos.ClientHeight()));
        fSubscription = model.Cropos.SubscribeChange([this] { update(); });
        model.Cropos.OnInvalidate = [this] { update(); };
    }
    ~CropView() override {
        fModel.Cropos.UnsubscribeChange(fSubscription);
        fModel.Cropos.OnInvalidate = nullptr;
    }

  protected:
    // The model renders into its buffer first; the widget then fills its background and draws that
    // buffer at the top-left.
    void paintEvent(QPaintEvent*) override {
        fModel.Cropos.Paint();
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.drawImage(0, 0, QImageFromBitmap(fModel.Cropos.Buffer()));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const QPoint pt = e->position().toPoint();
        fModel.MouseDown(pt.x(), pt.y());
        update();
    }
    // During a drag, moves go to the model; otherwise only the cursor changes. HandleAt's result
    // indexes the six shapes after clamping to 0–5, so 7 shows the last shape and -1 the arrow.
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint pt = e->position().toPoint();
        if (fModel.Dragging()) {
            fModel.MouseMove(pt.x(), pt.y());
            update();
            return;
        }
        static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,   Qt::SizeAllCursor,   Qt::SizeHorCursor,
                                                 Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor};
        setCursor(shapes[std::clamp(fModel.HandleAt(pt.x(), pt.y()), 0, 5)]);
    }
    // Only the left button ends a drag, matching the press handler.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) fModel.MouseUp();
    }

  private:
    TCropLa& fModel;
    int fSubscription = 0;
};

// The crop window takes no platform; its view calls the model directly.
QDialog* MakeCrop(TCropLa& m, QWidget* parent) {
    auto* d = NewDialog(parent, "TCropLa", U("Обрезка изображения"));
    auto* lay = new QVBoxLayout(d);
    lay->addWidget(new CropView(m, d));
    lay->addLayout(OkCancel(d));
    return d;
}

// ---- "Canvas Size" ------------------------------------------------------------------------------

// The preview panel of the canvas dialog: the composite at scale 1/K, centred, with the dragged
// rectangle drawn over it.
class CanvasPreview : public QWidget {
  public:
    // The widget is fixed to the model's preview size; the picture is loaded only by Refresh.
    CanvasPreview(THolst& model, QWidget* parent) : QWidget(parent), fModel(model) {
        setObjectName("Preview");
        setFixedSize(model.PreviewWidth, model.PreviewHeight);
        setCursor(Qt::CrossCursor);
    }
    // Uses the composite when there is one, otherwise the base picture, and keeps a converted copy
    // for painting.
    void Refresh() {
        const TBitmap32& pic =
            fModel.Form.Doc.Composite.Empty() ? fModel.Form.Doc.Base() : fModel.Form.Doc.Composite;
        fImage = QImageFromBitmap(pic);
        update();
    }

  protected:
    // The image is drawn at OffsetX/OffsetY shrunk by K; for example, 800×600 with K = 4 fills
    // 200×150. Nothing is drawn before an image is loaded or while K is 0 or less. The dragged
    // rectangle is XOR-drawn so it shows on both light and dark pixels, and normalized lets the
    // drag go in any direction.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().dark());
        if (!fImage.isNull() && fModel.K > 0) {
            const QRect target(fModel.OffsetX, fModel.OffsetY, int(fImage.width() / fModel.K),
                               int(fImage.height() / fModel.K));
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, fImage);
        }
        if (fModel.HasRect) {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 1, Qt::DashLine));
            p.drawRect(QRect(QPoint(fModel.X0, fModel.Y0), QPoint(fModel.X1, fModel.Y1)).normalized());
        }
    }
    // Presses are ignored while the model says the preview is hidden.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !fModel.PreviewShown) return;
        fModel.PreviewMouseDown(e->position().toPoint().x(), e->position().toPoint().y());
        update();
    }
    // Mouse tracking is off, so Qt sends moves here only while a button is held.
    void mouseMoveEvent(QMouseEvent* e) override {
        fModel.PreviewMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !fModel.Dragging) return;
        fModel.PreviewMouseUp(e->position().toPoint().x(), e->position().toPoint().y());
        update();
    }

  private:
    THolst& fModel;
    QImage fImage;
};

// The preview and Apply Selection start from PreviewShown, and Crop Visual and Place to Center
// follow the model's enable flags. The two spin boxes are linked through Edit1Change and
// Edit2Change like those of the image-size window. The swatch repaints from ExtensionColor after
// ColorClick.
QDialog* MakeHolst(THolst& m, TPlatform& platform, QWidget* parent) {
    auto* d = NewDialog(parent, "THolst", QStringLiteral("Canvas Size"));
    auto* outer = new QHBoxLayout(d);
    auto* left = new QVBoxLayout;
    outer->addLayout(left);
    auto* group = new QGroupBox("Size", d);
    auto* grid = new QGridLayout(group);
    auto* w = Spin<THolstSettings>(group, "UpDown1", m.UpDown1);
    auto* h = Spin<THolstSettings>(group, "UpDown2", m.UpDown2);
    grid->addWidget(new QLabel("Width", group), 0, 0);
    grid->addWidget(w, 0, 1);
    grid->addWidget(new QLabel("pixels", group), 0, 2);
    grid->addWidget(new QLabel("Height", group), 1, 0);
    grid->addWidget(h, 1, 1);
    grid->addWidget(new QLabel("pixels", group), 1, 2);
    left->addWidget(group);
    auto* cropVisual = Button(d, "Crop Visual", "CropVisual");
    left->addWidget(cropVisual);
    auto* centre = new QCheckBox("Place to Center", d);
    centre->setObjectName("PlaceToCenter");
    centre->setChecked(m.PlaceToCenter);
    left->addWidget(centre);
    left->addWidget(new QLabel("Canvas Extension Color", d));
    auto* swatch = Button(d, "", "ExtensionColor");
    PaintSwatch(swatch, m.ExtensionColor);
    left->addWidget(swatch);
    left->addStretch(1);
    auto* apply = Button(d, "Apply Selection", "ApplySelection");
    left->addWidget(apply);
    left->addLayout(OkCancel(d));

    auto* preview = new CanvasPreview(m, d);
    outer->addWidget(preview);
    preview->setVisible(m.PreviewShown);
    apply->setEnabled(m.PreviewShown);
    cropVisual->setEnabled(m.CropVisualEnabled);
    centre->setEnabled(m.PlaceToCenterEnabled);

    auto sync = [&m, w, h] {
        const QSignalBlocker a(w), b(h);
        w->setValue(m.UpDown1);
        h->setValue(m.UpDown2);
    };
    OnSpin(
        d, w, platform, [&m](int v) { m.Edit1Change(v); }, sync);
    OnSpin(
        d, h, platform, [&m](int v) { m.Edit2Change(v); }, sync);
    QObject::connect(centre, &QCheckBox::toggled, d, [&m](bool on) { m.PlaceToCenter = on; });
    QObject::connect(swatch, &QPushButton::clicked, d, [&m, &platform, swatch] {
        Guarded(platform, [&] { m.ColorClick(); });
        PaintSwatch(swatch, m.ExtensionColor);
    });
    // After CropVisualClick every flag is read back and the preview reloads its picture. The
    // window then widens to DialogWidth if needed; it is never narrowed here.
    QObject::connect(cropVisual, &QPushButton::clicked, d,
                     [d, &m, &platform, preview, apply, cropVisual, centre] {
                         Guarded(platform, [&] { m.CropVisualClick(); });
                         cropVisual->setEnabled(m.CropVisualEnabled);
                         centre->setEnabled(m.PlaceToCenterEnabled);
                         apply->setEnabled(m.PreviewShown);
                         preview->setVisible(m.PreviewShown);
                         preview->Refresh();
                         d->resize(std::max(d->width(), m.DialogWidth), d->height());
                     });
    // Applying the dragged selection rewrites the sizes, so the spin boxes are synced afterwards.
    QObject::connect(apply, &QPushButton::clicked, d, [&m, &platform, sync] {
        Guarded(platform, [&] { m.ApplySelectionClick(); });
        sync();
    });
    // Width comes from the model, height from the laid-out contents.
    d->resize(m.DialogWidth, d->sizeHint().height());
    return d;
}

// ---- "Rotate" -----------------------------------------------------------------------------------

QDialog* MakePovor(TPovor& m, TPlatform& platform, QWidget* parent) {
    // The slider and the spin box both show Angle. Each one's change goes to the model, then the
    // other control is set from m.Angle under a blocker, so the pair cannot trigger each other.
    // The spin box value reaches Edit1Change as text, for example 45 as "45".
    auto* d = NewDialog(parent, "TPovor", QStringLiteral("Rotate"));
    auto* lay = new QVBoxLayout(d);
    auto* group = new QGroupBox(U("Поворот"), d);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel("Angle", group));
    auto* gauge = new QSlider(Qt::Horizontal, group);
    gauge->setObjectName("Angle");
    const auto [lo, hi] = Range(TPovorSettings::Params(), "Angle");
    gauge->setRange(lo, hi);
    gauge->setValue(m.Angle);
    gauge->setMinimumWidth(220);
    row->addWidget(gauge, 1);
    // A spin box instead of a free text field: the range is kept while typing, and a lone "-" is
    // simply unfinished input.
    auto* edit = Spin(group, "Edit1", lo, hi, m.Angle);
    row->addWidget(edit);
    lay->addWidget(group);
    auto* inter = new QCheckBox("Bilinear interpolation", d);
    inter->setObjectName("Inter");
    inter->setChecked(m.Inter);
    lay->addWidget(inter);
    auto* buttons = new QHBoxLayout;
    auto* preview = Button(d, "Preview", "Preview");
    buttons->addWidget(preview);
    buttons->addLayout(OkCancel(d));
    lay->addLayout(buttons);

    QObject::connect(gauge, &QSlider::valueChanged, d, [&m, edit](int v) {
        m.AngleChange(v);
        const QSignalBlocker b(edit);
        edit->setValue(m.Angle);
    });
    QObject::connect(edit, &QSpinBox::valueChanged, d, [&m, &platform, gauge](int v) {
        Guarded(platform, [&] { m.Edit1Change(std::to_string(v)); });
        const QSignalBlocker b(gauge);
        gauge->setValue(m.Angle);
    });
    QObject::connect(inter, &QCheckBox::toggled, d, [&m](bool on) { m.Inter = on; });
    QObject::connect(preview, &QPushButton::clicked, d,
                     [&m, &platform] { Guarded(platform, [&] { m.PreviewClick(); }); });
    return d;
}

// ---- "Geometry" (free transform) ----------------------------------------------------------------

class GeomoPreview : public QWidget {
  public:
    // The widget is fixed to the model's client size. With mouse tracking off, moves arrive only
    // while a button is held.
    GeomoPreview(TProGeomo& model, TPlatform& platform, QWidget* parent)
        : QWidget(parent), fModel(model), fPlatform(platform) {
        setObjectName("Dst");
        setFixedSize(model.ClientWidth, model.ClientHeight);
        setMouseTracking(false);
    }
    // Set by MakeProGeomo to refresh the problem text; it is called after each move.
    std::function<void()> OnChanged;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (!fModel.Dst.Empty()) p.drawImage(0, 0, QImageFromBitmap(fModel.Dst));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const QPoint q = e->position().toPoint();
        Guarded(fPlatform, [&] { fModel.DstMouseDown(q.x(), q.y()); });
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint q = e->position().toPoint();
        Guarded(fPlatform, [&] { fModel.DstMouseMove(q.x(), q.y()); });
        if (OnChanged) OnChanged();
        update();
    }
    // Releasing any button ends the model's drag.
    void mouseReleaseEvent(QMouseEvent*) override { fModel.DstMouseUp(); }

  private:
    TProGeomo& fModel;
    TPlatform& fPlatform;
};

// refresh shows the model's Problem text in red and repaints the preview. It runs after each
// change, after each timer tick and once at the end of building. OK accepts only when CanApply
// returns true; otherwise the window stays open.
QDialog* MakeProGeomo(TProGeomo& m, TPlatform& platform, QWidget* parent) {
    auto* d = NewDialog(parent, "TProGeomo", QStringLiteral("Geometry"));
    auto* outer = new QHBoxLayout(d);
    auto* preview = new GeomoPreview(m, platform, d);
    outer->addWidget(preview);
    auto* side = new QVBoxLayout;
    outer->addLayout(side);
    side->addWidget(new QLabel("Background Color", d));
    auto* swatch = Button(d, "", "SpeedButton1");
    PaintSwatch(swatch, m.Panel1);
    side->addWidget(swatch);
    auto* bilinear = new QCheckBox("Bilinear Interpolation", d);
    bilinear->setObjectName("CheckBox1");
    bilinear->setChecked(m.CheckBox1);
    side->addWidget(bilinear);
    auto* problem = new QLabel(d);
    problem->setObjectName("Problem");
    problem->setWordWrap(true);
    problem->setMaximumWidth(180);
    problem->setStyleSheet("color: #b00000");
    side->addWidget(problem);
    side->addStretch(1);
    auto* reset = Button(d, "Reset", "Reset");
    side->addWidget(reset);
    auto* ok = Button(d, "OK", "OK");
    ok->setDefault(true);
    auto* cancel = Button(d, "Cancel", "Cancel");
    side->addWidget(ok);
    side->addWidget(cancel);

    auto refresh = [&m, preview, problem] {
        problem->setText(QString::fromStdString(m.Problem));
        preview->update();
    };
    preview->OnChanged = refresh;
    QObject::connect(swatch, &QPushButton::clicked, d, [&m, &platform, swatch] {
        Guarded(platform, [&] { m.SpeedButton1Click(); });
        PaintSwatch(swatch, m.Panel1);
    });
    QObject::connect(bilinear, &QCheckBox::toggled, d, [&m, &platform, refresh](bool on) {
        Guarded(platform, [&] { m.CheckBox1Click(on); });
        refresh();
    });
    QObject::connect(reset, &QPushButton::clicked, d, [&m, &platform, refresh] {
        Guarded(platform, [&] { m.ResetClick(); });
        refresh();
    });
    QObject::connect(ok, &QPushButton::clicked, d, [d, &m, &platform] {
        bool can = false;
        Guarded(platform, [&] { can = m.CanApply(); });
        if (can) d->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    // The outline crawls while the window waits for the user.
    auto* crawl = new QTimer(d);
    QObject::connect(crawl, &QTimer::timeout, d, [&m, &platform, refresh] {
        if (progress::InPump()) return; // long work is showing its progress: the outline waits
        Guarded(platform, [&] { m.ApplicationIdle(); });
        refresh();
    });
    // The timer is a child of the window, so it goes away with it. Every 60 ms it calls
    // ApplicationIdle and refreshes.
    crawl->start(60);
    refresh();
    return d;
}

} // namespace

// reg wraps a maker that takes the base TDialogModel into the factory form RegisterDialog expects.
// Each maker dynamic_casts to its own class and returns nullptr when the model is of another type.
void RegisterAdjustDialogs(QtPlatform& platform, TAdjustCommands&) {
    // Each window is built for one showing from the model it is asked for; the model keeps the values.
    auto reg = [&platform](const char* name, auto make) {
        platform.RegisterDialog(name, [&platform, make](TDialogModel& model, QWidget* parent) -> QDialog* {
            return make(model, platform, parent);
        });
    };
    reg("TGamma", [](TDialogModel& m, TPlatform& p, QWidget* parent) -> QDialog* {
        auto* g = dynamic_cast<TGamma*>(&m);
        return g ? MakeGamma(*g, p, parent) : nullptr;
    });
    reg("TBrid", [](TDialogModel& m, TPlatform& p, QWidget* parent) -> QDialog* {
        auto* b = dynamic_cast<TBrid*>(&m);
        return b ? MakeBrid(*b, p, parent) : nullptr;
    });
    reg("TRasm", [](TDialogModel& m, TPlatform& p, QWidget* parent) -> QDialog* {
        auto* r = dynamic_cast<TRasm*>(&m);
        return r ? MakeRasm(*r, p, parent) : nullptr;
    });
    // The crop window needs no platform.
    reg("TCropLa", [](TDialogModel& m, TPlatform&, QWidget* parent) -> QDialog* {
        auto* c = dynamic_cast<TCropLa*>(&m);
        return c ? MakeCrop(*c, parent) : nullptr;
    });
    reg("THolst", [](TDialogModel& m, TPlatform& p, QWidget* parent) -> QDialog* {
        auto* h = dynamic_cast<THolst*>(&m);
        return h ? MakeHolst(*h, p, parent) : nullptr;
    });
    reg("TPovor", [](TDialogModel& m, TPlatform& p, QWidget* parent) -> QDialog* {
        auto* r = dynamic_cast<TPovor*>(&m);
        return r ? MakePovor(*r, p, parent) : nullptr;
    });
    reg("TProGeomo", [](TDialogModel& m, TPlatform& p, QWidget* parent) -> QDialog* {
        auto* g = dynamic_cast<TProGeomo*>(&m);
        return g ? MakeProGeomo(*g, p, parent) : nullptr;
    });
}

} // namespace kv::ui
