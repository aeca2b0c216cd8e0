// The windows of the two styles drawn from the "Super" tiles: "Художественные рамки" with its
// "Настройка тени", and "Овальные рамки". Each shows its model's values and forwards the controls;
// an error of a handler is shown and the window stays open. The model's Execute activates it
// before the window shows and cancels after every close but OK (Esc and the close box included).
#include "ui/style_tile_dialogs.h"

#include "styles/oval_dialog.h"
#include "styles/super_dialog.h"
#include "ui/dialog_widgets.h"
#include "ui/guarded.h"
#include "ui/qt_platform.h"
#include "ui/thumbview_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kv::ui {

namespace {

// The shadow window edits the model's Super settings directly and has only an OK button; Esc and
// the close box reject. Sync runs on showing and after the check box or the colour button.
class ShadowWindow : public QDialog {
  public:
    ShadowWindow(TShadow& model, TPlatform& platform, QWidget* parent)
        : QDialog(parent), fModel(model), fPlatform(platform) {
        setObjectName(QStringLiteral("TShadow"));
        setWindowTitle(QStringLiteral("Настройка тени"));
        auto* v = new QVBoxLayout(this);
        fUse = new QCheckBox(QStringLiteral("Использовать тень"), this);
        fUse->setObjectName(QStringLiteral("CheckBox2"));
        auto* grid = new QGridLayout;
        fShada = Spin<TSuperSettings>(this, "Shada");
        fRasm = Spin<TSuperSettings>(this, "Rasm");
        fColour = Button(this, QStringLiteral("..."), "SpeedButton4");
        grid->addWidget(new QLabel(QStringLiteral("Отдалённость тени"), this), 0, 0);
        grid->addWidget(fShada, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Размытость тени"), this), 1, 0);
        grid->addWidget(fRasm, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Цвет фона"), this), 2, 0);
        grid->addWidget(fColour, 2, 1);
        auto* ok = Button(this, QStringLiteral("OK"), "Button4");
        ok->setDefault(true);
        v->addWidget(fUse);
        v->addLayout(grid);
        v->addWidget(ok, 0, Qt::AlignRight);
        // CheckBox2Click may change ControlsEnabled, so Sync follows to update which controls are
        // enabled.
        connect(fUse, &QCheckBox::toggled, this, [this](bool on) {
            fModel.CheckBox2Click(on);
            Sync();
        });
        // The spin boxes write Super's fields directly; Sync blocks them so that filling them in
        // does not write back.
        connect(fShada, &QSpinBox::valueChanged, this, [this](int v) { fModel.Super.Shada = v; });
        connect(fRasm, &QSpinBox::valueChanged, this, [this](int v) { fModel.Super.Rasm = v; });
        connect(fColour, &QPushButton::clicked, this, [this] {
            fModel.SpeedButton4Click();
            Sync();
        });
        // The wait cursor is restored once Guarded returns, whether Button4Click completed or not,
        // and the window accepts only when it did.
        connect(ok, &QPushButton::clicked, this, [this] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            bool done = false;
            Guarded(fPlatform, [&] {
                fModel.Button4Click();
                done = true;
            });
            QApplication::restoreOverrideCursor();
            if (done) accept();
        });
    }

  protected:
    void showEvent(QShowEvent* e) override {
        Sync();
        QDialog::showEvent(e);
    }

  private:
    // Blocking fUse keeps setChecked from calling CheckBox2Click, which would itself call Sync
    // again.
    void Sync() {
        const QSignalBlocker b1(fUse), b2(fShada), b3(fRasm);
        const TSuperSettings& s = fModel.Super;
        fUse->setChecked(s.Shadow);
        fShada->setValue(s.Shada);
        fRasm->setValue(s.Rasm);
        PaintSwatch(fColour, s.Bg);
        const bool on = fModel.ControlsEnabled();
        fShada->setEnabled(on);
        fRasm->setEnabled(on);
        fColour->setEnabled(on);
    }
    TShadow& fModel;
    TPlatform& fPlatform;
    QCheckBox* fUse = nullptr;
    QSpinBox *fShada = nullptr, *fRasm = nullptr;
    QPushButton* fColour = nullptr;
};

// The part both tile windows share: the "Super" browser over the thumbnails, "Размер рамки (в %)"
// and the three buttons; Esc and the close box cancel.
class TileWindow : public QDialog {
  protected:
    // Protected, so only the two tile windows build it; their constructors add their own rows and
    // then call AddButtons, so the buttons come last.
    TileWindow(TPlatform& platform, TTHumbview& view, const char* name, const QString& caption,
               QWidget* parent)
        : QDialog(parent), fPlatform(platform) {
        setObjectName(QString::fromLatin1(name));
        setWindowTitle(caption);
        fLayout = new QVBoxLayout(this);
        fGrid = new ThumbviewWidget(view, this);
        fGrid->setObjectName(QStringLiteral("FView"));
        fGrid->setMinimumSize(420, 300);
        fLayout->addWidget(fGrid, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Размер рамки (в %)"), this));
        fDal = new QSpinBox(this);
        fDal->setObjectName(QStringLiteral("Edit2"));
        // A model Dal outside 1 to 35 is shown clamped: 40 shows as 35.
        fDal->setRange(1, 35);
        row->addWidget(fDal);
        row->addStretch(1);
        fLayout->addLayout(row);
        resize(560, 560);
    }

    // extra goes at the left of the row, before the stretch; SuperWindow passes its shadow button
    // there.
    void AddButtons(const std::function<void()>& preview, const std::function<void()>& ok,
                    QWidget* extra = nullptr) {
        auto* row = new QHBoxLayout;
        if (extra) row->addWidget(extra);
        row->addStretch(1);
        auto* p = Button(this, QStringLiteral("Просмотр"), "Button3");
        auto* o = Button(this, QStringLiteral("OK"), "Button4");
        auto* c = Button(this, QStringLiteral("Cancel"), "Button2");
        row->addWidget(p);
        row->addWidget(o);
        row->addWidget(c);
        fLayout->addLayout(row);
        // preview and ok are copied into the lambdas because the arguments are temporaries built
        // in the caller's call.
        connect(p, &QPushButton::clicked, this, [this, preview] { Run(preview); });
        connect(o, &QPushButton::clicked, this, [this, ok] {
            // OK accepts only when the handler completed; after a failure the window stays open.
            if (Run(ok)) accept();
        });
        connect(c, &QPushButton::clicked, this, [this] { reject(); });
    }

    // Runs a handler with the wait cursor; an error is shown and false returned.
    bool Run(const std::function<void()>& fn) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bool done = false;
        Guarded(fPlatform, [&] {
            fn();
            done = true;
        });
        // Restored after Guarded returns, so a failing handler does not leave the wait cursor set.
        QApplication::restoreOverrideCursor();
        return done;
    }

    TPlatform& fPlatform;
    QVBoxLayout* fLayout = nullptr;
    ThumbviewWidget* fGrid = nullptr;
    QSpinBox* fDal = nullptr;
};

class SuperWindow : public TileWindow {
  public:
    // Dal and FITA are written straight into the model, the shadow button opens its window through
    // Run, and the controls are filled from the model only in showEvent.
    SuperWindow(TSuper& model, TPlatform& platform, QWidget* parent)
        : TileWindow(platform, model.FView, "TSuper", QStringLiteral("Художественные рамки"), parent),
          fModel(model) {
        fFita = new QCheckBox(QStringLiteral("Умещать в окне при просмотре"), this);
        fFita->setObjectName(QStringLiteral("FITA"));
        fLayout->addWidget(fFita);
        auto* shadow = Button(this, QStringLiteral("Настройка тени"), "Button1");
        AddButtons([this] { fModel.PreviewClick(); }, [this] { fModel.OkClick(); }, shadow);
        connect(fDal, &QSpinBox::valueChanged, this, [this](int v) { fModel.Dal = v; });
        connect(fFita, &QCheckBox::toggled, this, [this](bool on) { fModel.FITA = on; });
        connect(shadow, &QPushButton::clicked, this, [this] { Run([this] { fModel.Button1Click(); }); });
        // While the window exists, the view's double-click goes through Run, so an error is shown
        // and the wait cursor is set.
        fModel.FView.OnDblClick = [this](int) { Run([this] { fModel.FViewDblClick(); }); };
    }
    ~SuperWindow() override {
        // The replacement handler captures only the model, so the view's double-click never
        // reaches the destroyed window.
        fModel.FView.OnDblClick = [m = &fModel](int) { m->FViewDblClick(); };
    }

  protected:
    void showEvent(QShowEvent* e) override {
        // Blocked so filling the controls does not write Dal and FITA straight back into the
        // model.
        const QSignalBlocker b1(fDal), b2(fFita);
        fDal->setValue(fModel.Dal);
        fFita->setChecked(fModel.FITA);
        QDialog::showEvent(e);
    }

  private:
    TSuper& fModel;
    QCheckBox* fFita = nullptr;
};

// Adds the frame kind, the background colour with its swatch and pick-from-tile buttons, and a
// progress bar driven by the model through OnProgress; single thumbnail clicks go to FViewClick.
class OvalWindow : public TileWindow {
  public:
    OvalWindow(TOvalis& model, TPlatform& platform, QWidget* parent)
        : TileWindow(platform, model.FView, "TOvalis", QStringLiteral("Овальные рамки"), parent),
          fModel(model) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Тип рамки"), this));
        fKind = new QComboBox(this);
        fKind->setObjectName(QStringLiteral("RFM"));
        fKind->addItems({QStringLiteral("Натуральная"), QStringLiteral("Гладкая")});
        row->addWidget(fKind);
        row->addSpacing(16);
        row->addWidget(new QLabel(QStringLiteral("Цвет фона"), this));
        fSwatch = Button(this, QString(), "SBut");
        fFromTile = Button(this, QStringLiteral("Цвет из рамки"), "PBut");
        row->addWidget(fSwatch);
        row->addWidget(fFromTile);
        row->addStretch(1);
        fLayout->addLayout(row);
        fProgress = new QProgressBar(this);
        fProgress->setObjectName(QStringLiteral("PRG"));
        // The bar's range is fixed here; Sync and OnProgress both show the model's PRG within it.
        fProgress->setRange(0, 13);
        fProgress->setTextVisible(false);
        fLayout->addWidget(fProgress);
        AddButtons([this] { fModel.PreviewClick(); }, [this] { fModel.OkClick(); });
        connect(fDal, &QSpinBox::valueChanged, this, [this](int v) { fModel.Edit2Change(v); });
        // The combo index goes to RFMChange as it is; Sync maps okSmooth to index 1 and every
        // other value to 0.
        connect(fKind, &QComboBox::currentIndexChanged, this, [this](int i) { fModel.RFMChange(i); });
        // Sync follows even when the handler failed, so the swatch always shows the model's
        // colour.
        connect(fSwatch, &QPushButton::clicked, this, [this] {
            Run([this] { fModel.SButClick(); });
            Sync();
        });
        connect(fFromTile, &QPushButton::clicked, this, [this] {
            Run([this] { fModel.PButClick(); });
            Sync();
        });
        // The model calls OnProgress to move the bar while it works; the destructor clears it.
        fModel.OnProgress = [this] { fProgress->setValue(fModel.PRG); };
        fModel.FView.OnClick = [this](int) { fModel.FViewClick(); };
        fModel.FView.OnDblClick = [this](int) { Run([this] { fModel.FViewDblClick(); }); };
    }
    ~OvalWindow() override {
        // After this, neither OnProgress nor the double-click handler refers to this window.
        fModel.OnProgress = nullptr;
        fModel.FView.OnDblClick = [m = &fModel](int) { m->FViewDblClick(); };
    }

  protected:
    void showEvent(QShowEvent* e) override {
        Sync();
        QDialog::showEvent(e);
    }

  private:
    void Sync() {
        // Blocking fDal and fKind keeps setValue and setCurrentIndex from calling Edit2Change and
        // RFMChange.
        const QSignalBlocker b1(fDal), b2(fKind);
        fDal->setValue(fModel.Dal);
        fKind->setCurrentIndex(fModel.RFM == okSmooth ? 1 : 0);
        PaintSwatch(fSwatch, fModel.Bg);
        fProgress->setValue(fModel.PRG);
    }
    TOvalis& fModel;
    QComboBox* fKind = nullptr;
    QPushButton *fSwatch = nullptr, *fFromTile = nullptr;
    QProgressBar* fProgress = nullptr;
};

} // namespace

// The factories cast with static_cast, so each name must only be opened with a model of its
// matching type.
void RegisterTileStyleDialogs(QtPlatform& platform) {
    platform.RegisterDialog("TSuper", [&platform](TDialogModel& d, QWidget* parent) -> QDialog* {
        return new SuperWindow(static_cast<TSuper&>(d), platform, parent);
    });
    platform.RegisterDialog("TShadow", [&platform](TDialogModel& d, QWidget* parent) -> QDialog* {
        return new ShadowWindow(static_cast<TShadow&>(d), platform, parent);
    });
    platform.RegisterDialog("TOvalis", [&platform](TDialogModel& d, QWidget* parent) -> QDialog* {
        return new OvalWindow(static_cast<TOvalis&>(d), platform, parent);
    });
}

} // namespace kv::ui
