/*
 * Builds the Qt window for the print settings model: four margin edits, a 3×3 grid of position
 * buttons, a size mode box with width and height edits, a gamma edit, a page preview, and Printer
 * Setup, OK and Cancel buttons. Every widget event goes to the model through Guarded. After events
 * that can change other values, SyncFromModel copies the model's edit texts, size mode, position
 * and size-enabled state back into the widgets, with signals blocked so nothing echoes. The model
 * calls OnPreview when its preview page changes, which repaints the preview box.
 * RegisterPrintDialogs adds a factory that builds this window under the name "TPrintForm".
 */
#include "ui/print_dialog.h"

#include "ui/guarded.h"
#include "ui/qt_platform.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace kv::ui {

namespace {

// The preview box: the page centred on a grey background with a drop shadow.
class PreviewBox : public QWidget {
  public:
    PreviewBox(TPrintForm& model, QWidget* parent) : QWidget(parent), fModel(model) {
        setObjectName(QStringLiteral("Preview"));
        setMinimumSize(220, 260);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

  protected:
    // The model learns the box's current size on each resize; paintEvent centres the page it keeps
    // in PreviewPage.
    void resizeEvent(QResizeEvent*) override { fModel.PreviewBoxResize(width(), height()); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const TBitmap32& page = fModel.PreviewPage;
        // Until the model has a page, only the grey background shows.
        if (page.Empty()) return;
        // Centring example: a 300×260 box and a 200×240 page give x = 50 and y = 10. The shadow is
        // drawn 4 px lower and further right before the page, so only a 4 px strip shows at the
        // right and bottom.
        const int x = (width() - page.Width()) / 2, y = (height() - page.Height()) / 2;
        p.fillRect(QRect(x + 4, y + 4, page.Width(), page.Height()), QColor(0x30, 0x30, 0x30));
        p.drawImage(x, y, QImageFromBitmap(page));
    }

  private:
    TPrintForm& fModel;
};

class PrintDialog : public QDialog {
  public:
    PrintDialog(TPrintForm& model, TPlatform& platform, QWidget* parent)
        : QDialog(parent), fModel(model), fPlatform(platform) {
        setWindowTitle(QStringLiteral("Print"));
        setObjectName(QStringLiteral("TPrintForm"));
        auto* top = new QHBoxLayout;
        auto* left = new QVBoxLayout;

        auto* margins = new QGroupBox(QStringLiteral("Margins (Cm) "), this);
        auto* mg = new QGridLayout(margins);
        const char* marginCaptions[] = {"Top", "Left", "Right", "Bottom"};
        // Edits 1 to 4 are the margins in the order Top, Left, Right, Bottom; EditWithArrows
        // stores edit n at fEdits[n-1].
        for (int i = 0; i < 4; ++i) {
            mg->addWidget(new QLabel(U(marginCaptions[i]), margins), i, 0);
            mg->addLayout(EditWithArrows(i + 1, margins), i, 1);
        }
        left->addWidget(margins);

        auto* position = new QGroupBox(QStringLiteral(" Position "), this);
        auto* pg = new QGridLayout(position);
        fPositions = new QButtonGroup(this);
        // Button ids 1 to 9 are the model's Position values. Button b goes to row (b-1)/3 and
        // column (b-1)%3, so 5 is the centre and 9 the bottom right.
        for (int b = 1; b <= 9; ++b) {
            auto* t = new QToolButton(position);
            t->setObjectName(QStringLiteral("SpeedButton%1").arg(b));
            t->setCheckable(true);
            t->setFixedSize(28, 28);
            t->setChecked(b == fModel.Position);
            fPositions->addButton(t, b);
            pg->addWidget(t, (b - 1) / 3, (b - 1) % 3);
        }
        connect(fPositions, &QButtonGroup::idClicked, this,
                [this](int b) { Guarded(fPlatform, [&] { fModel.SpeedButtonClick(b); }); });
        left->addWidget(position);

        auto* size = new QGroupBox(QStringLiteral(" Size "), this);
        auto* sg = new QGridLayout(size);
        fCombo = new QComboBox(size);
        fCombo->setObjectName(QStringLiteral("ComboBox1"));
        fCombo->addItems({QStringLiteral("Normal"), QStringLiteral("Fit to page"),
                          QStringLiteral("Stretch to page"), QStringLiteral("Specified size")});
        fCombo->setCurrentIndex(fModel.ComboBox1);
        sg->addWidget(fCombo, 0, 0, 1, 3);
        const char* sizeCaptions[] = {"Width", "Height"};
        for (int i = 0; i < 2; ++i) {
            auto* caption = new QLabel(U(sizeCaptions[i]), size);
            auto* unit = new QLabel(QStringLiteral("Cm"), size);
            sg->addWidget(caption, i + 1, 0);
            // Width and height are edits 5 and 6. Their captions and units here, with their edits
            // and arrows in EditWithArrows, go into fSizeWidgets so SyncFromModel can enable or
            // disable them together.
            sg->addLayout(EditWithArrows(5 + i, size), i + 1, 1);
            sg->addWidget(unit, i + 1, 2);
            fSizeWidgets << caption << unit;
        }
        // The mode can change the size edits and whether they are enabled, so everything is
        // re-read afterwards. SyncFromModel blocks fCombo's signals while it sets the index, so
        // this handler is not re-entered.
        connect(fCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
            Guarded(fPlatform, [&] { fModel.ComboBox1Change(index); });
            SyncFromModel();
        });
        left->addWidget(size);

        auto* gamma = new QGroupBox(QStringLiteral(" Gamma correction "), this);
        auto* gg = new QGridLayout(gamma);
        gg->addWidget(new QLabel(QStringLiteral("Value"), gamma), 0, 0);
        gg->addLayout(EditWithArrows(7, gamma), 0, 1);
        left->addWidget(gamma);
        left->addStretch(1);
        top->addLayout(left);

        auto* previewGroup = new QGroupBox(QStringLiteral(" Preview "), this);
        auto* pv = new QVBoxLayout(previewGroup);
        fPreview = new PreviewBox(fModel, previewGroup);
        pv->addWidget(fPreview);
        top->addWidget(previewGroup, 1);

        auto* buttons = new QHBoxLayout;
        auto* setup = new QPushButton(QStringLiteral("Printer Setup"), this);
        setup->setObjectName(QStringLiteral("Button4"));
        // With auto-default off, Enter in an edit presses OK, the only default button, and never
        // Printer Setup or Cancel.
        setup->setAutoDefault(false);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("Button1"));
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("Button2"));
        cancel->setAutoDefault(false);
        buttons->addWidget(setup);
        buttons->addStretch(1);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        connect(setup, &QPushButton::clicked, this,
                [this] { Guarded(fPlatform, [&] { fModel.Button4Click(); }); });
        // The dialog closes only when Button1Click returns true. If it throws, Guarded reports the
        // error, printed stays false, and the dialog stays open.
        connect(ok, &QPushButton::clicked, this, [this] {
            bool printed = false;
            Guarded(fPlatform, [&] { printed = fModel.Button1Click(); });
            if (printed) accept();
        });
        // Cancel closes the dialog without telling the model.
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

        auto* all = new QVBoxLayout(this);
        all->addLayout(top, 1);
        all->addLayout(buttons);
        resize(620, 480);

        // The hook captures this, so the destructor clears it before the dialog goes away.
        fModel.OnPreview = [this] { fPreview->update(); };
        SyncFromModel();
    }

    ~PrintDialog() override { fModel.OnPreview = nullptr; }

  protected:
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        // FormActivate runs only on the first showing; SyncFromModel then shows whatever it set.
        if (fActivated) return;
        fActivated = true;
        Guarded(fPlatform, [&] { fModel.FormActivate(); });
        SyncFromModel();
    }

  private:
    // Builds the edit and arrow buttons for model edit number edit (1 to 7) and records the edit
    // in fEdits. The constructor calls it once for each of 1 to 7 before SyncFromModel, which uses
    // all seven.
    QHBoxLayout* EditWithArrows(int edit, QWidget* parent) {
        auto* row = new QHBoxLayout;
        row->setSpacing(1);
        auto* line = new QLineEdit(QString::fromStdString(fModel.EditText(edit)), parent);
        line->setObjectName(QStringLiteral("Edit%1").arg(edit));
        line->setMaximumWidth(80);
        auto* arrows = new QVBoxLayout;
        arrows->setSpacing(0);
        auto arrow = [&](Qt::ArrowType type, bool up) {
            auto* b = new QToolButton(parent);
            b->setArrowType(type);
            b->setObjectName(QStringLiteral("UpDown%1%2")
                                 .arg(edit)
                                 .arg(up ? QStringLiteral("Up") : QStringLiteral("Down")));
            b->setFixedSize(18, 11);
            // Holding an arrow down repeats its clicks; each click steps the model once and
            // re-syncs every widget.
            b->setAutoRepeat(true);
            connect(b, &QToolButton::clicked, this, [this, edit, up] {
                Guarded(fPlatform, [&] { fModel.UpDownClick(edit, up); });
                SyncFromModel();
            });
            arrows->addWidget(b);
            return b;
        };
        QToolButton* up = arrow(Qt::UpArrow, true);
        QToolButton* down = arrow(Qt::DownArrow, false);
        row->addWidget(line);
        row->addLayout(arrows);
        row->addStretch(1);
        // textEdited fires only for the user's typing, never for setText, so SyncFromModel's
        // writes do not come back here. The model sees every keystroke.
        connect(line, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
            Guarded(fPlatform, [&] { fModel.EditChange(edit, text.toStdString()); });
        });
        fEdits[edit - 1] = line;
        if (edit == 5 || edit == 6) fSizeWidgets << line << up << down;
        return row;
    }

    void SyncFromModel() {
        for (int i = 0; i < 7; ++i) {
            const QString text = QString::fromStdString(fModel.EditText(i + 1));
            // Only texts that differ are replaced, so the edit being typed in keeps its cursor.
            if (fEdits[i]->text() != text) {
                const QSignalBlocker block(fEdits[i]);
                fEdits[i]->setText(text);
            }
        }
        {
            const QSignalBlocker block(fCombo);
            fCombo->setCurrentIndex(fModel.ComboBox1);
        }
        // button() returns null for a Position outside 1 to 9, and then no button changes.
        if (QAbstractButton* b = fPositions->button(fModel.Position)) b->setChecked(true);
        for (QWidget* w : fSizeWidgets)
            w->setEnabled(fModel.SizeEnabled());
        fPreview->update();
    }

    TPrintForm& fModel;
    TPlatform& fPlatform;
    QLineEdit* fEdits[7] = {};
    QComboBox* fCombo = nullptr;
    QButtonGroup* fPositions = nullptr;
    PreviewBox* fPreview = nullptr;
    QList<QWidget*> fSizeWidgets;
    bool fActivated = false;
};

} // namespace

void RegisterPrintDialogs(QtPlatform& platform) {
    // The factory keeps platform by reference. It returns null when the model is not a TPrintForm,
    // and ShowModal and WindowFor turn that into an error.
    platform.RegisterDialog("TPrintForm", [&platform](TDialogModel& model, QWidget* parent) -> QDialog* {
        auto* m = dynamic_cast<TPrintForm*>(&model);
        return m ? new PrintDialog(*m, platform, parent) : nullptr;
    });
}

} // namespace kv::ui
