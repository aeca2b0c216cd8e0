/*
 * Builds the Qt windows of two saving dialogs, JPEG compression quality and GIF colour count, and
 * registers factories for them with the platform under the names "TCompress" and "TGifType". Each
 * window keeps a reference to its model and passes every control change to it. The model decides
 * the resulting values and whether "Save" closes the window with accept(). CompressWindow keeps
 * its slider and spin box in step by writing to the model and then redrawing both controls from it
 * under signal blockers.
 */
#include "ui/save_dialogs.h"

#include "document/saving.h"
#include "ui/qt_platform.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kv::ui {

namespace {

// Quality bounds shared by the slider and the spin box, so both controls accept the same range.
constexpr int kQualityMin = 1;
constexpr int kQualityMax = 100;

// Shared by both windows: the button is parented to the dialog, so Qt deletes it with the window,
// and it is made the default, so Enter presses it.
QPushButton* SaveButton(QDialog* d, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), d);
    b->setObjectName("SaveButton");
    b->setDefault(true);
    return b;
}

} // namespace

CompressWindow::CompressWindow(TCompress& model, QWidget* parent) : QDialog(parent), fModel(model) {
    setObjectName(QString::fromStdString(model.DialogName()));
    setWindowTitle(QString::fromUtf8("Настройка компрессии JPEG"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QString::fromUtf8("Качество изображения"), this));
    auto* row = new QHBoxLayout;
    fGauge = new QSlider(Qt::Horizontal, this);
    fGauge->setObjectName("TrackBar1");
    fGauge->setRange(kQualityMin, kQualityMax);
    fGauge->setPageStep(10);
    fGauge->setMinimumWidth(240);
    fUpDown = new QSpinBox(this);
    fUpDown->setObjectName("UpDown1");
    fUpDown->setRange(kQualityMin, kQualityMax);
    row->addWidget(fGauge, 1);
    row->addWidget(fUpDown);
    lay->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* save = SaveButton(this, "Сохранить");
    buttons->addWidget(save);
    lay->addLayout(buttons);
    // Called before any connect, so filling in the first values cannot reach the model's change
    // handlers.
    ShowModel();

    // The raw value goes to the model first, and ShowModel then shows the model's TrackBar1 and
    // UpDown1 in both controls, so each control shows what the model made of the move.
    connect(fGauge, &QSlider::valueChanged, this, [this](int v) {
        fModel.TrackBar1Change(v);
        ShowModel();
    });
    connect(fUpDown, &QSpinBox::valueChanged, this, [this](int v) {
        fModel.UpDown1Change(v);
        ShowModel();
    });
    // The edit box's own text: a number being typed reaches the gauge as soon as it is in range.
    connect(fUpDown, &QSpinBox::textChanged, this, [this](const QString& text) {
        // Only the gauge is updated, with its signals blocked. The spin box is not rewritten while
        // its text is being typed.
        fModel.Edit1Change(text.toStdString());
        const QSignalBlocker block(fGauge);
        fGauge->setValue(fModel.TrackBar1);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        // Any result other than Ok leaves the window open.
        if (fModel.SaveButtonClick() == TModalResult::Ok) accept();
    });
}

// The blockers last until the end of the function. Without them, setValue would fire valueChanged
// and re-enter the model handlers from the lambdas above.
void CompressWindow::ShowModel() {
    const QSignalBlocker blockGauge(fGauge);
    const QSignalBlocker blockUpDown(fUpDown);
    fGauge->setValue(fModel.TrackBar1);
    fUpDown->setValue(fModel.UpDown1);
}

GifTypeWindow::GifTypeWindow(TGifType& model, QWidget* parent) : QDialog(parent), fModel(model) {
    setObjectName(QString::fromStdString(model.DialogName()));
    setWindowTitle(QString::fromUtf8("Настройка GIF"));
    auto* lay = new QVBoxLayout(this);
    auto* group = new QGroupBox(QString::fromUtf8("Установите число цветов"), this);
    auto* radios = new QHBoxLayout(group);
    fChoices = new QButtonGroup(this);
    const struct {
        const char* caption;
        const char* name;
        TGifType::TChoice choice;
    } kChoices[] = {{"2", "Radio2", TGifType::Two},
                    {"16", "Radio16", TGifType::Sixteen},
                    {"256", "Radio256", TGifType::Palette256},
                    {"Auto", "RadioAuto", TGifType::Auto}};
    for (const auto& c : kChoices) {
        auto* b = new QRadioButton(QString::fromUtf8(c.caption), group);
        b->setObjectName(c.name);
        b->setChecked(model.Choice == c.choice);
        // Button ids are the enum values, so idToggled can cast the id straight back to a TChoice.
        fChoices->addButton(b, int(c.choice));
        radios->addWidget(b);
    }
    lay->addWidget(group);
    // Set once here; picking another count does not change this text in the window.
    fInfo = new QLabel(QString::fromStdString(model.InfoText), this);
    fInfo->setObjectName("Panel1");
    fInfo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    fInfo->setWordWrap(true);
    fInfo->setMargin(6);
    // Wide enough for the longest count on one line.
    fInfo->setMinimumWidth(
        fInfo->fontMetrics().horizontalAdvance(QString::fromStdString(GifInfoText(16777216))) +
        2 * (fInfo->margin() + fInfo->frameWidth()) + 8);
    lay->addWidget(fInfo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* save = SaveButton(this, "Сохранять");
    buttons->addWidget(save);
    lay->addLayout(buttons);

    // idToggled fires for the button being unchecked as well; only the newly checked one is
    // stored.
    connect(fChoices, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) fModel.Choice = TGifType::TChoice(id);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        if (fModel.SaveButtonClick() == TModalResult::Ok) accept();
    });
}

void RegisterSaveDialogs(QtPlatform& platform) {
    platform.RegisterDialog("TCompress", [](TDialogModel& m, QWidget* parent) -> QDialog* {
        // The cast checks that the model really has the registered type; for any other type the
        // factory returns null instead of a window.
        auto* c = dynamic_cast<TCompress*>(&m);
        return c ? new CompressWindow(*c, parent) : nullptr;
    });
    platform.RegisterDialog("TGifType", [](TDialogModel& m, QWidget* parent) -> QDialog* {
        auto* g = dynamic_cast<TGifType*>(&m);
        return g ? new GifTypeWindow(*g, parent) : nullptr;
    });
}

} // namespace kv::ui
