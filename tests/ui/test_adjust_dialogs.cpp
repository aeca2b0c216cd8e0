// The Qt windows of the adjustment dialogs on the offscreen platform: their controls drive the
// models, colour gauges preview on the document, Cancel restores, OK keeps one undoable result.
#include "adjust/adjust_commands.h"
#include "document/history.h"
#include "tests/support/pixel_compare.h"
#include "tests/ui/menu_dialogs_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "ui/adjust_dialogs.h"
#include "ui/qt_platform.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

using namespace kv;
using namespace kv::ui;
namespace fs = std::filesystem;

namespace {

using kv::test::Photo;
using kv::test::SamePixels;
using kv::test::WhenModal;

// Sends one synthetic mouse event to w at the widget-local point at, with the matching global
// point. Press and release report the left button as the cause, a move reports none, and held is
// the button state during the event. Because sendEvent is synchronous, the widget's handler has
// run before this returns, so a test can check the model right after each call.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Each test opens a dialog through the "Изображение" menu with Run, on a fresh 60 x 40 photo held
// in pic. The callback given to WhenModal is registered before Run and works on the dialog while
// it is open, so any check of the live preview has to happen inside that callback.
class AdjustDialogsTest : public kv::test::MenuDialogsFixture<TAdjustCommands, RegisterAdjustDialogs> {
  protected:
    AdjustDialogsTest() : MenuDialogsFixture("kv_adjust_ui_", "Изображение", Photo(60, 40)) {}
};

// The preview is captured inside the callback because the document is checked again after Esc. By
// then it must be back to pic, so an earlier preview that went unrecorded would make the test pass
// for the wrong reason.
TEST_F(AdjustDialogsTest, BalanceKeyboardMovesPreviewAndEscRestores) {
    bool previewed = false;
    WhenModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Цветовой баланс"));
        auto* red = d->findChild<QSlider*>("GaugeBar1");
        ASSERT_NE(red, nullptr);
        // One page step on the red gauge is expected to match Balance with red 10, so the preview
        // must already be applied without any slider release.
        red->triggerAction(QAbstractSlider::SliderPageStepAdd); // keyboard Page Up: no release follows
        TBitmap32 want(pic);
        Balance(want, 10, 0, 0, TBalanceMode::Speed);
        previewed = bool(SamePixels(form->Doc.Base(), want));
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &esc);
    });
    Run("Цветовой баланс");
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(SamePixels(form->Doc.Base(), pic));
}

// GaugeBar1 feeds the first argument of BrightnessContrast and GaugeBar2 the second. The gauges
// are set in reverse order to show that the result does not depend on order. CleanPhoto equal to
// the result shows the change was committed, and a single UndoClick going back to pic shows it was
// stored as one step.
TEST_F(AdjustDialogsTest, BrightnessContrastOkKeepsTheResultAsOneStep) {
    WhenModal([&](QDialog* d) {
        d->findChild<QSlider*>("GaugeBar2")->setValue(90);
        d->findChild<QSlider*>("GaugeBar1")->setValue(10);
        d->findChild<QPushButton*>("OK")->click();
    });
    Run("Яркость / контраст");
    TBitmap32 want(pic);
    BrightnessContrast(want, 10, 90);
    EXPECT_TRUE(SamePixels(form->Doc.Base(), want));
    EXPECT_TRUE(SamePixels(form->Doc.CleanPhoto, want));
    form->UndoClick();
    EXPECT_TRUE(SamePixels(form->Doc.Base(), pic));
}

TEST_F(AdjustDialogsTest, ImageSizeSpinBoxesShowTheCoupling) {
    WhenModal([&](QDialog* d) {
        auto* w = d->findChild<QSpinBox*>("UpDown1");
        auto* h = d->findChild<QSpinBox*>("UpDown2");
        EXPECT_EQ(w->value(), 60);
        // Halving the width to 30 halves the height from 40 to 20, so the aspect ratio stays
        // coupled.
        w->setValue(30);
        EXPECT_EQ(h->value(), 20);
        EXPECT_EQ(d->findChild<QSpinBox*>("UpDown3")->value(), 2); // 30 x 20 x 4 / 1024 = 2.3
        d->findChild<QPushButton*>("OK")->click();
    });
    Run("Размер изображения");
    EXPECT_EQ(form->Doc.Base().Width(), 30);
    EXPECT_EQ(form->Doc.Base().Height(), 20);
    // The size status panel is updated to the new size.
    EXPECT_EQ(form->Shell.StatusPanel1, "30x20");
}

// The darkened corner sample shows that the top-left picture pixel starts outside the crop
// rectangle. Dragging the middle by 40 view pixels to the right moves the rectangle's Left by more
// than 1 in picture units.
TEST_F(AdjustDialogsTest, CropDragsTheRectangleAndCropsAfterTheQuestion) {
    WhenModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Обрезка изображения"));
        QWidget* view = d->findChild<QWidget*>("Cropos");
        ASSERT_NE(view, nullptr);
        // The view shows the darkened picture outside the rectangle.
        const QImage shot = view->grab().toImage();
        const TRect r = commands->CropLa.Cropos.GetBitmapRect();
        TBitmap32 dark(pic);
        Brighten(dark, -130);
        EXPECT_EQ(shot.pixel(r.Left + 1, r.Top + 1) & 0xFFFFFF, dark.Pixel(0, 0) & 0xFFFFFF);
        // Move the rectangle by dragging its middle.
        const TFloatRect before = commands->CropLa.CropRect();
        const QPoint mid((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        Mouse(view, QEvent::MouseButtonPress, mid, Qt::LeftButton);
        Mouse(view, QEvent::MouseMove, mid + QPoint(40, 0), Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, mid + QPoint(40, 0), Qt::NoButton);
        EXPECT_GT(commands->CropLa.CropRect().Left, before.Left + 1);
        // The question comes after OK; answer it.
        WhenModal([](QDialog* box) {
            auto* mb = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(mb, nullptr);
            mb->buttons().first()->click(); // "ОК"
        });
        d->findChild<QPushButton*>("OK")->click();
    });
    Run("Обрезать изображение");
    // After the crop, CleanPhoto matches the narrower base and the step is a canvas (kHistHolst)
    // undo.
    EXPECT_TRUE(commands->CropLa.Cropped);
    EXPECT_LT(form->Doc.Base().Width(), 60);
    EXPECT_TRUE(SamePixels(form->Doc.CleanPhoto, form->Doc.Base()));
    EXPECT_EQ(form->Doc.History.UndoKind, kHistHolst);
}

// The dialog acts on the selected 8 x 6 layer at {4, 4, 12, 10}. Setting the spin box Edit1 to 90
// also moves the Angle slider. Preview really rotates the layer bitmap, so its width becomes 6.
// Cancel must then restore both the pixels and the location.
TEST_F(AdjustDialogsTest, RotateOnAnglePreviewsAndCancelRestoresTheLayer) {
    auto& layer = form->Doc.Layers().Add<TBitmapLayer>();
    layer.Bitmap.Assign(Photo(8, 6));
    layer.SetLocation({4, 4, 12, 10});
    form->Doc.Select(&layer);
    int previewWidth = 0;
    WhenModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Rotate");
        d->findChild<QSpinBox*>("Edit1")->setValue(90);
        EXPECT_EQ(d->findChild<QSlider*>("Angle")->value(), 90);
        d->findChild<QPushButton*>("Preview")->click();
        previewWidth = layer.Bitmap.Width();
        d->findChild<QPushButton*>("Cancel")->click();
    });
    Run("Повернуть на угол...");
    EXPECT_EQ(previewWidth, 6);
    EXPECT_TRUE(SamePixels(layer.Bitmap, Photo(8, 6)));
    EXPECT_EQ(layer.Location(), (TFloatRect{4, 4, 12, 10}));
}

// The 60 x 40 picture is grown to 90 x 60: setting the width to 90 couples the height to 60. The
// old picture ends up centred, so its pixel (0, 0) lands at ((90 - 60) / 2, (60 - 40) / 2) = (15,
// 10).
TEST_F(AdjustDialogsTest, CanvasSizeGrowsTheCanvas) {
    WhenModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Canvas Size");
        d->findChild<QSpinBox*>("UpDown1")->setValue(90);
        EXPECT_EQ(d->findChild<QSpinBox*>("UpDown2")->value(), 60);
        d->findChild<QPushButton*>("OK")->click();
    });
    Run("Размер холста...");
    EXPECT_EQ(form->Doc.Base().Width(), 90);
    EXPECT_EQ(form->Doc.Base().Height(), 60);
    EXPECT_EQ(form->Doc.Base().Pixel(15, 10), pic.Pixel(0, 0));
}

// The preview stays hidden until CropVisual is clicked. That click then disables CropVisual itself
// and PlaceToCenter.
TEST_F(AdjustDialogsTest, CanvasCropVisualTakesTheRectangleDraggedInThePreview) {
    WhenModal([&](QDialog* d) {
        auto* preview = d->findChild<QWidget*>("Preview");
        ASSERT_NE(preview, nullptr);
        EXPECT_FALSE(preview->isVisibleTo(d));
        d->findChild<QPushButton*>("CropVisual")->click();
        EXPECT_TRUE(preview->isVisibleTo(d));
        EXPECT_FALSE(d->findChild<QPushButton*>("CropVisual")->isEnabled());
        EXPECT_FALSE(d->findChild<QCheckBox*>("PlaceToCenter")->isEnabled());
        const THolst& m = commands->Holst;
        // A drag over the middle half of the shown picture, then "Apply Selection".
        const int w = int(60 / m.K), h = int(40 / m.K);
        const QPoint a(m.OffsetX + w / 4, m.OffsetY + h / 4), b(m.OffsetX + 3 * w / 4, m.OffsetY + 3 * h / 4);
        Mouse(preview, QEvent::MouseButtonPress, a, Qt::LeftButton);
        Mouse(preview, QEvent::MouseMove, b, Qt::LeftButton);
        Mouse(preview, QEvent::MouseButtonRelease, b, Qt::NoButton);
        d->findChild<QPushButton*>("ApplySelection")->click();
        // ApplySelection copies the dragged size into the model and its spin boxes, and OK then
        // crops the canvas as one undoable canvas step.
        EXPECT_EQ(d->findChild<QSpinBox*>("UpDown1")->value(), m.UpDown1);
        EXPECT_NEAR(m.UpDown1, 30, 1);
        EXPECT_NEAR(m.UpDown2, 20, 1);
        d->findChild<QPushButton*>("OK")->click();
    });
    Run("Размер холста...");
    EXPECT_NEAR(form->Doc.Base().Width(), 30, 1);
    EXPECT_NEAR(form->Doc.Base().Height(), 20, 1);
    EXPECT_EQ(form->Doc.History.UndoKind, kHistHolst);
    form->UndoClick();
    EXPECT_TRUE(SamePixels(form->Doc.Base(), pic));
}

// Every control of a table row shows the row's range and the value of a fresh model, which is the
// row's start value.
template <class S> void ExpectControlsAtTable(QDialog* d) {
    // Each table row is found by using its Name as the control's object name. The name is
    // converted from UTF-8 with its explicit size, from data and size. An ASSERT failure leaves
    // this helper, so the rows after it go unchecked. An integer row may be shown either as a spin
    // box or as a slider.
    for (const TParam<S>& p : S::Params()) {
        const QString name = QString::fromUtf8(p.Name.data(), qsizetype(p.Name.size()));
        SCOPED_TRACE(name.toStdString());
        QWidget* w = d->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr);
        switch (p.Kind) {
        case TParamKind::Integer:
            if (auto* spin = qobject_cast<QSpinBox*>(w)) {
                EXPECT_EQ(spin->minimum(), p.Min);
                EXPECT_EQ(spin->maximum(), p.Max);
                EXPECT_EQ(spin->value(), p.Start);
            } else {
                auto* slider = qobject_cast<QSlider*>(w);
                ASSERT_NE(slider, nullptr);
                EXPECT_EQ(slider->minimum(), p.Min);
                EXPECT_EQ(slider->maximum(), p.Max);
                EXPECT_EQ(slider->value(), p.Start);
            }
            break;
        case TParamKind::Flag:
            ASSERT_NE(qobject_cast<QCheckBox*>(w), nullptr);
            EXPECT_EQ(qobject_cast<QCheckBox*>(w)->isChecked(), p.Start != 0);
            break;
        case TParamKind::Colour: {
            auto* swatch = qobject_cast<QPushButton*>(w);
            ASSERT_NE(swatch, nullptr);
            // A colour row is a button whose icon is filled with the colour. The pixel at (2, 2)
            // of the rendered icon has to equal the row's start value turned into a QColor.
            const QImage shown = swatch->icon().pixmap(swatch->iconSize()).toImage();
            EXPECT_EQ(shown.pixelColor(2, 2), QColorFromWinColor(TWinColor(p.Start)));
            break;
        }
        // A parameter kind with no branch here fails the test, so a new kind cannot pass
        // unchecked.
        default:
            ADD_FAILURE() << "no control check for this kind";
        }
    }
}

// Both models are built directly and shown with ShowModal, without the menu. Values outside the
// range are clamped: 20000 becomes 10000 in both the spin box and THolst. -500 becomes -180 in
// TPovor and in the coupled Angle slider.
TEST_F(AdjustDialogsTest, CanvasAndRotationControlsStartAtTheirTableValuesAndKeepItsRanges) {
    THolst holst(*form);
    WhenModal([&](QDialog* d) {
        ExpectControlsAtTable<THolstSettings>(d);
        auto* w = d->findChild<QSpinBox*>("UpDown1");
        w->setValue(20000);
        EXPECT_EQ(w->value(), 10000);
        EXPECT_EQ(holst.UpDown1, 10000);
        d->reject();
    });
    platform->ShowModal(holst);

    TPovor povor(*form);
    WhenModal([&](QDialog* d) {
        ExpectControlsAtTable<TPovorSettings>(d);
        auto* edit = d->findChild<QSpinBox*>("Edit1");
        EXPECT_EQ(edit->minimum(), -180);
        EXPECT_EQ(edit->maximum(), 180);
        edit->setValue(-500);
        EXPECT_EQ(povor.Angle, -180);
        EXPECT_EQ(d->findChild<QSlider*>("Angle")->value(), -180);
        d->reject();
    });
    platform->ShowModal(povor);
}

} // namespace

namespace {

// "Свободное преобразование...": a drag on the preview moves a corner, OK warps the picture into
// the quad's size as one canvas step; a degenerate quad keeps the window open with the message.
TEST_F(AdjustDialogsTest, FreeTransformDragAndOk) {
    // The Dst widget is sized to the model's client area, and CheckBox1 starts checked. The press
    // lands exactly on corner P[2], so the drag moves that corner by the same (-100, -40). OK then
    // warps the picture as one canvas step while keeping its 60-pixel width.
    TProGeomo& g = commands->ProGeomo;
    WhenModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Geometry"));
        QWidget* dst = d->findChild<QWidget*>("Dst");
        ASSERT_NE(dst, nullptr);
        EXPECT_EQ(dst->size(), QSize(g.ClientWidth, g.ClientHeight));
        ASSERT_NE(d->findChild<QCheckBox*>("CheckBox1"), nullptr);
        EXPECT_TRUE(d->findChild<QCheckBox*>("CheckBox1")->isChecked());
        const QPoint p2(g.P[2].X, g.P[2].Y);
        Mouse(dst, QEvent::MouseButtonPress, p2, Qt::LeftButton);
        Mouse(dst, QEvent::MouseMove, p2 - QPoint(100, 40), Qt::LeftButton);
        Mouse(dst, QEvent::MouseButtonRelease, p2 - QPoint(100, 40), Qt::NoButton);
        EXPECT_EQ(g.P[2], (TPoint{p2.x() - 100, p2.y() - 40}));
        d->findChild<QPushButton*>("OK")->click();
    });
    Run("Свободное преобразование...");
    // Preview 590 x 393 of 60 x 40: the quad still spans the full width and height.
    EXPECT_EQ(form->Doc.Base().Width(), 60);
    EXPECT_EQ(form->Doc.History.UndoKind, kHistHolst);
    EXPECT_FALSE(SamePixels(form->Doc.Base(), pic));

    // The undo brings the base back to pic before the second run. Dragging corners 1 to 3 to (0,
    // 0) makes a quad with no mapping, so the Problem label fills in. OK then opens a message box
    // and leaves the dialog visible, and refused records that this box had a label. Cancel closes
    // the dialog with the document unchanged.
    form->UndoClick();
    bool refused = false;
    WhenModal([&](QDialog* d) {
        QWidget* dst = d->findChild<QWidget*>("Dst");
        // Every corner dragged onto one point: no mapping.
        for (int i = 1; i < 4; ++i) {
            const QPoint p(g.P[std::size_t(i)].X, g.P[std::size_t(i)].Y);
            Mouse(dst, QEvent::MouseButtonPress, p, Qt::LeftButton);
            Mouse(dst, QEvent::MouseMove, QPoint(0, 0), Qt::LeftButton);
            Mouse(dst, QEvent::MouseButtonRelease, QPoint(0, 0), Qt::NoButton);
        }
        EXPECT_FALSE(d->findChild<QLabel*>("Problem")->text().isEmpty());
        WhenModal([&](QDialog* box) {
            refused = box->findChild<QLabel*>() != nullptr;
            box->reject();
        });
        d->findChild<QPushButton*>("OK")->click();
        EXPECT_TRUE(d->isVisible());
        d->findChild<QPushButton*>("Cancel")->click();
    });
    Run("Свободное преобразование...");
    EXPECT_TRUE(refused);
    EXPECT_TRUE(SamePixels(form->Doc.Base(), pic));
}

} // namespace
