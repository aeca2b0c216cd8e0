// The frame styles' windows. Each shows its model's values and forwards the controls; the model's
// Execute runs activation before the window shows and Cancel after any close but OK, so Esc and the
// close box cancel like the "Cancel" button.
#include "ui/style_dialogs.h"

#include "frames/frame_commands.h"
#include "frames/panel.h"
#include "styles/borders.h"
#include "styles/button.h"
#include "styles/lite.h"
#include "styles/masks.h"
#include "styles/master_frame.h"
#include "styles/realistic.h"
#include "styles/style_commands.h"
#include "styles/vector.h"
#include "ui/dialog_widgets.h"
#include "ui/guarded.h"
#include "ui/qt_platform.h"
#include "ui/thumbview_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <vector>

namespace kv::ui {

namespace {

// Converts with the view's explicit length, since a string_view need not end in a null; the bytes
// are read as UTF-8.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The base of a style window: "Просмотр", "OK", "Cancel" at the bottom, the model's handlers
// behind them, and Sync after every change the model may have made.
class StyleWindow : public QDialog {
  public:
    // Only the layout is made here; each derived constructor fills fLayout first and calls
    // AddButtons last, so the button row ends up at the bottom.
    StyleWindow(TStyleDialog& model, TPlatform& platform, const QString& caption, QWidget* parent)
        : QDialog(parent), fModel(model), fPlatform(platform) {
        setWindowTitle(caption);
        fLayout = new QVBoxLayout(this);
    }

  protected:
    // Preview leaves the window open, OK may close it, and Cancel rejects at once without calling
    // any model handler from here.
    void AddButtons() {
        auto* row = new QHBoxLayout;
        auto* preview = Button(this, QStringLiteral("Просмотр"), "Button3");
        auto* ok = Button(this, QStringLiteral("OK"), "Button1");
        auto* cancel = Button(this, QStringLiteral("Cancel"), "Button2");
        ok->setDefault(true);
        row->addWidget(preview);
        row->addStretch(1);
        row->addWidget(ok);
        row->addWidget(cancel);
        fLayout->addLayout(row);
        // Preview goes through Run, so the controls are resynced after the model's preview.
        connect(preview, &QPushButton::clicked, this, [this] { Run([this] { fModel.PreviewClick(); }); });
        connect(ok, &QPushButton::clicked, this, [this] {
            // The window stays open when OkClick failed or when the model's OkCloses is false; in
            // both cases Run has already resynced the controls.
            if (Run([this] { fModel.OkClick(); }) && fModel.OkCloses()) accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    // A handler; an error is shown and the window stays open. True when it went through.
    bool Run(const std::function<void()>& fn) {
        // ok becomes true only when fn returns normally inside Guarded; Sync runs either way, so
        // the controls show whatever the model holds after a failed or partial handler.
        bool ok = false;
        Guarded(fPlatform, [&] {
            fn();
            ok = true;
        });
        Sync();
        return ok;
    }
    // Syncing here rather than in the base constructor lets the virtual call reach the derived
    // override, whose control pointers are all set by the time the window shows.
    void showEvent(QShowEvent* e) override {
        Sync();
        QDialog::showEvent(e);
    }
    // Overrides copy the model into their controls, blocking the signals that would otherwise send
    // the values straight back to the model.
    virtual void Sync() {}

    TStyleDialog& fModel;
    TPlatform& fPlatform;
    QVBoxLayout* fLayout = nullptr;
};

// The simple-borders window: thickness, one of three fills with its colour buttons, ornament list
// or texture button, relief, and the inner contour. Most controls go through Run, so Sync
// refreshes values and enabled states after each; the relief box writes its field directly.
class SborWindow : public StyleWindow {
  public:
    SborWindow(TSbor& m, TPlatform& platform, QWidget* parent)
        : StyleWindow(m, platform, QStringLiteral("Простые границы"), parent), fM(m) {
        setObjectName(QStringLiteral("TSbor"));
        auto* group = new QGroupBox(QStringLiteral("Параметры рамки"), this);
        auto* g = new QGridLayout(group);
        fWd = Spin<TSborSettings>(group, "Wd");
        g->addWidget(new QLabel(QStringLiteral("Толщина"), group), 0, 0);
        g->addWidget(fWd, 0, 1);
        fGradient = new QRadioButton(QStringLiteral("Использовать градиент"), group);
        fGradient->setObjectName(QStringLiteral("Gradient"));
        fK1 = Button(group, QString(), "SpeedButton2");
        fK2 = Button(group, QString(), "SpeedButton4");
        auto* colours = new QHBoxLayout;
        colours->addWidget(fK1);
        colours->addWidget(fK2);
        colours->addStretch(1);
        g->addWidget(fGradient, 1, 0, 1, 2);
        g->addLayout(colours, 2, 0, 1, 2);
        fOrnament = new QRadioButton(QStringLiteral("Использовать орнамент"), group);
        fOrnament->setObjectName(QStringLiteral("CheckBox1"));
        g->addWidget(fOrnament, 3, 0, 1, 2);
        fList = OrnamentList(group, m.Icons);
        g->addWidget(fList, 4, 0, 1, 2);
        fTexture = new QRadioButton(QStringLiteral("Использовать текстуру"), group);
        fTexture->setObjectName(QStringLiteral("Texturka"));
        fChoose = Button(group, QStringLiteral("Выбрать"), "Button4");
        g->addWidget(fTexture, 5, 0);
        g->addWidget(fChoose, 5, 1);
        fRelief = new QCheckBox(QStringLiteral("Рельефный контур рамки"), group);
        fRelief->setObjectName(QStringLiteral("Relief"));
        g->addWidget(fRelief, 6, 0, 1, 2);
        fLayout->addWidget(group);

        auto* inner = new QGroupBox(QStringLiteral("Внутренний контур"), this);
        auto* h = new QGridLayout(inner);
        fCont = Spin<TSborSettings>(inner, "Cont");
        fColor = Button(inner, QString(), "SpeedButton1");
        h->addWidget(new QLabel(QStringLiteral("Толщина"), inner), 0, 0);
        h->addWidget(fCont, 0, 1);
        h->addWidget(new QLabel(QStringLiteral("Цвет"), inner), 1, 0);
        h->addWidget(fColor, 1, 1);
        fLayout->addWidget(inner);
        AddButtons();

        // Button ids are the TBorderFill values, so idClicked converts straight back to the enum;
        // idClicked is raised only by clicks, so Sync's setChecked calls trigger no handler.
        auto* fills = new QButtonGroup(this);
        fills->addButton(fGradient, int(TBorderFill::Gradient));
        fills->addButton(fOrnament, int(TBorderFill::Ornament));
        fills->addButton(fTexture, int(TBorderFill::Texture));
        connect(fills, &QButtonGroup::idClicked, this,
                [this](int id) { Run([&] { fM.FillClick(TBorderFill(id)); }); });
        // Spin changes go through Run, whose Sync may move fCont's maximum and value to follow the
        // new thickness.
        connect(fWd, &QSpinBox::valueChanged, this, [this](int v) { Run([&] { fM.Edit1Change(v); }); });
        connect(fCont, &QSpinBox::valueChanged, this, [this](int v) { Run([&] { fM.Edit2Change(v); }); });
        connect(fList, &QListWidget::currentRowChanged, this,
                [this](int row) { Run([&] { fM.ListView1Select(row); }); });
        // Written straight to the model without Run, so no Sync follows a toggle.
        connect(fRelief, &QCheckBox::toggled, this, [this](bool on) { fM.Relief = on; });
        // ColourClick receives a pointer to the settings member it should edit; the swatch shows
        // the new colour once Sync repaints it after Run.
        connect(fK1, &QPushButton::clicked, this,
                [this] { Run([&] { fM.ColourClick(&TSborSettings::k1); }); });
        connect(fK2, &QPushButton::clicked, this,
                [this] { Run([&] { fM.ColourClick(&TSborSettings::k2); }); });
        connect(fColor, &QPushButton::clicked, this,
                [this] { Run([&] { fM.ColourClick(&TSborSettings::Color); }); });
        connect(fChoose, &QPushButton::clicked, this, [this] { Run([&] { fM.Button4Click(); }); });
    }

  protected:
    void Sync() override {
        // Blocking these four keeps setValue, setCurrentRow and setChecked from calling
        // Edit1Change, Edit2Change, ListView1Select or writing Relief; the radio buttons need no
        // blocker because the group reports only clicks.
        const QSignalBlocker a(fWd), b(fCont), c(fList), d(fRelief);
        fWd->setValue(fM.Wd);
        // The maximum is set before the value so the value is not clamped to an old maximum: with
        // an old maximum of 2, ContMax 5 and Cont 4 show 4, where the reverse order would show 2.
        // A negative ContMax gives a maximum of 0.
        fCont->setMaximum(std::max(0, fM.ContMax));
        fCont->setValue(fM.Cont);
        fGradient->setChecked(fM.Fill == TBorderFill::Gradient);
        fOrnament->setChecked(fM.Fill == TBorderFill::Ornament);
        fTexture->setChecked(fM.Fill == TBorderFill::Texture);
        fK1->setEnabled(fM.ColoursEnabled);
        fK2->setEnabled(fM.ColoursEnabled);
        fChoose->setEnabled(fM.TextureButtonEnabled);
        fList->setEnabled(fM.ListEnabled);
        // The list's enabled state and current row both come from the model after every handler,
        // so a fill change that disables the list shows at once.
        fList->setCurrentRow(fM.ListView1);
        fRelief->setChecked(fM.Relief);
        PaintSwatch(fK1, fM.k1);
        PaintSwatch(fK2, fM.k2);
        PaintSwatch(fColor, fM.Color);
    }

  private:
    TSbor& fM;
    QSpinBox *fWd, *fCont;
    QRadioButton *fGradient, *fOrnament, *fTexture;
    QPushButton *fK1, *fK2, *fColor, *fChoose;
    QListWidget* fList;
    QCheckBox* fRelief;
};

// Its three controls write PDM, Glub and RCNT straight into the model, so the window is synced
// only on showing and after Preview or OK.
class ButosWindow : public StyleWindow {
  public:
    ButosWindow(TEButos& m, TPlatform& platform, QWidget* parent)
        : StyleWindow(m, platform, QStringLiteral("Эффект кнопки"), parent), fM(m) {
        setObjectName(QStringLiteral("TEButos"));
        auto* g = new QGridLayout;
        fPDM = Spin<TEButosSettings>(this, "PDM");
        fGlub = Spin<TEButosSettings>(this, "Glub");
        fRCNT = new QCheckBox(QStringLiteral("Рельефный контур внутри"), this);
        fRCNT->setObjectName(QStringLiteral("RCNT"));
        g->addWidget(new QLabel(QStringLiteral("Ширина подъёма"), this), 0, 0);
        g->addWidget(fPDM, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Глубина подъёма"), this), 1, 0);
        g->addWidget(fGlub, 1, 1);
        g->addWidget(fRCNT, 2, 0, 1, 2);
        fLayout->addLayout(g);
        AddButtons();
        connect(fPDM, &QSpinBox::valueChanged, this, [this](int v) { fM.PDM = v; });
        connect(fGlub, &QSpinBox::valueChanged, this, [this](int v) { fM.Glub = v; });
        connect(fRCNT, &QCheckBox::toggled, this, [this](bool on) { fM.RCNT = on; });
    }

  protected:
    void Sync() override {
        const QSignalBlocker a(fPDM), b(fGlub), c(fRCNT);
        fPDM->setValue(fM.PDM);
        fGlub->setValue(fM.Glub);
        fRCNT->setChecked(fM.RCNT);
    }

  private:
    TEButos& fM;
    QSpinBox *fPDM, *fGlub;
    QCheckBox* fRCNT;
};

// Holds only the thickness spin box and the texture button; the spin box writes Cont directly,
// while the button goes through Run.
class ReFramesWindow : public StyleWindow {
  public:
    ReFramesWindow(TReFrames& m, TPlatform& platform, QWidget* parent)
        : StyleWindow(m, platform, QStringLiteral("Реалистичные рамки"), parent), fM(m) {
        setObjectName(QStringLiteral("TReFrames"));
        auto* row = new QHBoxLayout;
        fCont = Spin<TReFramesSettings>(this, "Cont");
        row->addWidget(new QLabel(QStringLiteral("Толщина рамки в %"), this));
        row->addWidget(fCont);
        fLayout->addLayout(row);
        auto* note = new QLabel(QStringLiteral("Вид багета задаётся на панели настройки."), this);
        fLayout->addWidget(note);
        fChoose = Button(this, QStringLiteral("Выбрать"), "Button4");
        fLayout->addWidget(fChoose, 0, Qt::AlignLeft);
        AddButtons();
        connect(fCont, &QSpinBox::valueChanged, this, [this](int v) { fM.Cont = v; });
        connect(fChoose, &QPushButton::clicked, this, [this] { Run([&] { fM.Button4Click(); }); });
    }

  protected:
    void Sync() override {
        const QSignalBlocker a(fCont);
        fCont->setValue(fM.Cont);
        // TextureButtonEnabled is a method here and is read anew after each handler, so the button
        // follows the model's current state.
        fChoose->setEnabled(fM.TextureButtonEnabled());
    }

  private:
    TReFrames& fM;
    QSpinBox* fCont;
    QPushButton* fChoose;
};

// Two tabs: a shape picker over the model's View thumbnails and a fill page that works like
// SborWindow's fill controls, with TMaskFill values as the button ids.
class MaskiWindow : public StyleWindow {
  public:
    MaskiWindow(TMaski& m, TPlatform& platform, QWidget* parent)
        : StyleWindow(m, platform, QStringLiteral("Рамки из масок"), parent), fM(m) {
        setObjectName(QStringLiteral("TMaski"));
        auto* tabs = new QTabWidget(this);
        auto* shape = new QWidget(tabs);
        auto* sv = new QVBoxLayout(shape);
        sv->addWidget(new QLabel(QStringLiteral("Выберите форму создаваемой рамки:"), shape));
        fView = new ThumbviewWidget(m.View, shape);
        fView->setObjectName(QStringLiteral("View"));
        fView->setMinimumHeight(150);
        sv->addWidget(fView, 1);
        tabs->addTab(shape, QStringLiteral("Форма"));

        auto* fillPage = new QWidget(tabs);
        auto* g = new QGridLayout(fillPage);
        g->addWidget(new QLabel(QStringLiteral("Выберите наполнение создаваемой рамки:"), fillPage), 0, 0, 1,
                     2);
        fGradient = new QRadioButton(QStringLiteral("Использовать градиент"), fillPage);
        fGradient->setObjectName(QStringLiteral("Gradient"));
        fK1 = Button(fillPage, QString(), "SpeedButton4");
        fK2 = Button(fillPage, QString(), "SpeedButton2");
        auto* colours = new QHBoxLayout;
        colours->addWidget(fK1);
        colours->addWidget(fK2);
        colours->addStretch(1);
        g->addWidget(fGradient, 1, 0, 1, 2);
        g->addLayout(colours, 2, 0, 1, 2);
        fTexture = new QRadioButton(QStringLiteral("Использовать текстуру"), fillPage);
        fTexture->setObjectName(QStringLiteral("Texturka"));
        fChoose = Button(fillPage, QStringLiteral("Выбрать текстуру"), "Button4");
        g->addWidget(fTexture, 3, 0);
        g->addWidget(fChoose, 3, 1);
        fOrnament = new QRadioButton(QStringLiteral("Использовать орнамент"), fillPage);
        fOrnament->setObjectName(QStringLiteral("CheckBox1"));
        g->addWidget(fOrnament, 4, 0, 1, 2);
        fList = OrnamentList(fillPage, m.Icons);
        g->addWidget(fList, 5, 0, 1, 2);
        tabs->addTab(fillPage, QStringLiteral("Наполнение"));
        fLayout->addWidget(tabs, 1);
        AddButtons();
        // Sets only the starting size; the tab widget takes the extra room through its stretch in
        // fLayout.
        resize(560, 460);

        auto* fills = new QButtonGroup(this);
        fills->addButton(fGradient, int(TMaskFill::Gradient));
        fills->addButton(fTexture, int(TMaskFill::Texture));
        fills->addButton(fOrnament, int(TMaskFill::Ornament));
        connect(fills, &QButtonGroup::idClicked, this,
                [this](int id) { Run([&] { fM.FillClick(TMaskFill(id)); }); });
        connect(fList, &QListWidget::currentRowChanged, this,
                [this](int row) { Run([&] { fM.ListView1Select(row); }); });
        connect(fK1, &QPushButton::clicked, this,
                [this] { Run([&] { fM.ColourClick(&TMaskiSettings::k1); }); });
        connect(fK2, &QPushButton::clicked, this,
                [this] { Run([&] { fM.ColourClick(&TMaskiSettings::k2); }); });
        connect(fChoose, &QPushButton::clicked, this, [this] { Run([&] { fM.Button4Click(); }); });
        // A thumbnail double-click runs ViewDblClick through Run; the clicked index is not passed
        // on.
        connect(fView, &ThumbviewWidget::thumbnailDoubleClicked, this,
                [this](int) { Run([&] { fM.ViewDblClick(); }); });
    }

  protected:
    void Sync() override {
        // Only the list needs blocking: setCurrentRow would emit currentRowChanged and call
        // ListView1Select, while setChecked on the radio buttons does not raise idClicked.
        const QSignalBlocker c(fList);
        fGradient->setChecked(fM.Fill == TMaskFill::Gradient);
        fTexture->setChecked(fM.Fill == TMaskFill::Texture);
        fOrnament->setChecked(fM.Fill == TMaskFill::Ornament);
        fK1->setEnabled(fM.ColoursEnabled);
        fK2->setEnabled(fM.ColoursEnabled);
        fChoose->setEnabled(fM.TextureButtonEnabled);
        fList->setEnabled(fM.ListEnabled);
        fList->setCurrentRow(fM.ListView1);
        PaintSwatch(fK1, fM.k1);
        PaintSwatch(fK2, fM.k2);
    }

  private:
    TMaski& fM;
    ThumbviewWidget* fView;
    QRadioButton *fGradient, *fTexture, *fOrnament;
    QPushButton *fK1, *fK2, *fChoose;
    QListWidget* fList;
};

// Children's and light frames: the folder's pictures, the margin and the fit to the window.
class LiteWindow : public StyleWindow {
  public:
    // One class serves both light-frame styles: the caption comes from the subclass and the object
    // name from the model's DialogName.
    LiteWindow(TLiteDialog& m, TPlatform& platform, const QString& caption, QWidget* parent)
        : StyleWindow(m, platform, caption, parent), fM(m) {
        setObjectName(Q(m.DialogName()));
        fView = new ThumbviewWidget(m.FView, this);
        fView->setObjectName(QStringLiteral("FView"));
        fView->setMinimumHeight(262); // two rows of thumbnails
        fLayout->addWidget(fView, 1);
        auto* row = new QHBoxLayout;
        fDal = Spin<TLiteSettings>(this, "Dal");
        // The spin box's object name is set to Edit2 once Spin has created it.
        fDal->setObjectName(QStringLiteral("Edit2"));
        row->addWidget(new QLabel(QStringLiteral("Отдалить (в %)"), this));
        row->addWidget(fDal);
        row->addStretch(1);
        fLayout->addLayout(row);
        fFita = new QCheckBox(QStringLiteral("Умещать в окне при просмотре"), this);
        fFita->setObjectName(QStringLiteral("FITA"));
        fLayout->addWidget(fFita);
        AddButtons();
        resize(600, 400);
        // These two bypass Run, so no Sync follows a spin change or a toggle; only the
        // double-click below resyncs.
        connect(fDal, &QSpinBox::valueChanged, this, [this](int v) { fM.Edit2Change(v); });
        connect(fFita, &QCheckBox::toggled, this, [this](bool on) { fM.FITA = on; });
        connect(fView, &ThumbviewWidget::thumbnailDoubleClicked, this,
                [this](int) { Run([&] { fM.FViewDblClick(); }); });
    }

  protected:
    void Sync() override {
        const QSignalBlocker a(fDal), b(fFita);
        fDal->setValue(fM.Dal);
        fFita->setChecked(fM.FITA);
    }

  private:
    TLiteDialog& fM;
    ThumbviewWidget* fView;
    QSpinBox* fDal;
    QCheckBox* fFita;
};

// Differs from LitesWindow only in its model type and caption.
class ClasaWindow : public LiteWindow {
  public:
    ClasaWindow(TClasa& m, TPlatform& platform, QWidget* parent)
        : LiteWindow(m, platform, QStringLiteral("Детские рамки"), parent) {}
};

class LitesWindow : public LiteWindow {
  public:
    LitesWindow(TLites& m, TPlatform& platform, QWidget* parent)
        : LiteWindow(m, platform, QStringLiteral("Лёгкие рамки"), parent) {}
};

// A row of exclusive category buttons above the thumbnail browser, with the Dal spin box below;
// categories go through Run so Sync can update which buttons are enabled.
class VectoraWindow : public StyleWindow {
  public:
    VectoraWindow(TVectora& m, TPlatform& platform, QWidget* parent)
        : StyleWindow(m, platform, QStringLiteral("Векторные рамки"), parent), fM(m) {
        setObjectName(QStringLiteral("TVectora"));
        auto* panel = new QGroupBox(QStringLiteral("Типы рамок"), this);
        auto* h = new QHBoxLayout(panel);
        auto* group = new QButtonGroup(this);
        group->setExclusive(true);
        // Button ids are the category indexes and the names count from S1, so category 0 is S1;
        // the exclusive group keeps at most one button checked.
        for (int i = 0; i < kVectorCategories; ++i) {
            auto* b = Button(panel, Q(VectorCategoryCaption(TVectorCategory(i))), "");
            b->setObjectName(QStringLiteral("S%1").arg(i + 1));
            b->setCheckable(true);
            group->addButton(b, i);
            h->addWidget(b);
            fS[i] = b;
        }
        fLayout->addWidget(panel);
        fView = new ThumbviewWidget(m.FView, this);
        fView->setObjectName(QStringLiteral("FView"));
        fView->setMinimumHeight(262); // two rows of thumbnails
        fLayout->addWidget(fView, 1);
        auto* row = new QHBoxLayout;
        fDal = Spin<TVectoraSettings>(this, "Dal");
        fDal->setObjectName(QStringLiteral("Edit2"));
        row->addWidget(new QLabel(QStringLiteral("Отдалить (в %)"), this));
        row->addWidget(fDal);
        row->addStretch(1);
        fLayout->addLayout(row);
        AddButtons();
        resize(660, 440);
        connect(group, &QButtonGroup::idClicked, this,
                [this](int id) { Run([&] { fM.CategoryClick(TVectorCategory(id)); }); });
        // Bypasses Run, so a spin change is not followed by Sync.
        connect(fDal, &QSpinBox::valueChanged, this, [this](int v) { fM.Edit2Change(v); });
        connect(fView, &ThumbviewWidget::thumbnailDoubleClicked, this,
                [this](int) { Run([&] { fM.FViewDblClick(); }); });
    }

  protected:
    void Sync() override {
        const QSignalBlocker a(fDal);
        fDal->setValue(fM.Dal);
        // Each button is enabled from fM.Enabled and checked only when its index equals the
        // current category; setChecked does not raise idClicked, so no blocker is needed. Example:
        // Category 2 checks S3 and unchecks the others.
        for (int i = 0; i < kVectorCategories; ++i) {
            fS[i]->setEnabled(fM.Enabled[i]);
            fS[i]->setChecked(int(fM.Category) == i);
        }
    }

  private:
    TVectora& fM;
    QPushButton* fS[kVectorCategories];
    ThumbviewWidget* fView;
    QSpinBox* fDal;
};

// The catalog window derives from QDialog directly: it has no Preview and no Sync, and both OK and
// a thumbnail double-click run Button4Click.
class MasterWindow : public QDialog {
  public:
    MasterWindow(TMasterFrame& m, TPlatform& platform, QWidget* parent) : QDialog(parent), fM(m) {
        setObjectName(QStringLiteral("TMasterFrame"));
        setWindowTitle(Q(kMasterCaption));
        auto* v = new QVBoxLayout(this);
        v->addWidget(new QLabel(Q(kMasterPrompt), this));
        auto* grid = new ThumbviewWidget(m.FView, this);
        grid->setObjectName(QStringLiteral("FView"));
        v->addWidget(grid, 1);
        auto* row = new QHBoxLayout;
        auto* ok = Button(this, QStringLiteral("OK"), "Button4");
        auto* cancel = Button(this, QStringLiteral("Cancel"), "Cancel");
        ok->setDefault(true);
        row->addStretch(1);
        row->addWidget(ok);
        row->addWidget(cancel);
        v->addLayout(row);
        resize(460, 520);
        // accept() runs once Guarded returns, whether or not Button4Click completed.
        auto confirm = [this, &platform] {
            Guarded(platform, [&] { fM.Button4Click(); });
            accept();
        };
        connect(ok, &QPushButton::clicked, this, confirm);
        // The double-click's index argument is dropped, since the lambda takes none.
        connect(grid, &ThumbviewWidget::thumbnailDoubleClicked, this, confirm);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

  private:
    TMasterFrame& fM;
};

// Registers a factory under name; dynamic_cast gives null for a model of another type, and the
// factory then returns nullptr instead of a window.
template <class M, class W> void Reg(QtPlatform& platform, const char* name) {
    // platform is captured by reference, so it must outlive every call of the factory.
    platform.RegisterDialog(name, [&platform](TDialogModel& d, QWidget* parent) -> QDialog* {
        auto* m = dynamic_cast<M*>(&d);
        return m ? new W(*m, platform, parent) : nullptr;
    });
}

} // namespace

// Apart from the two light-frame windows, whose object name comes from DialogName, each registered
// name equals the object name its window sets.
void RegisterStyleDialogs(QtPlatform& platform) {
    Reg<TMasterFrame, MasterWindow>(platform, "TMasterFrame");
    Reg<TSbor, SborWindow>(platform, "TSbor");
    Reg<TEButos, ButosWindow>(platform, "TEButos");
    Reg<TReFrames, ReFramesWindow>(platform, "TReFrames");
    Reg<TLites, LitesWindow>(platform, "TLites");
    Reg<TMaski, MaskiWindow>(platform, "TMaski");
    Reg<TVectora, VectoraWindow>(platform, "TVectora");
    Reg<TClasa, ClasaWindow>(platform, "TClasa");
}

} // namespace kv::ui
