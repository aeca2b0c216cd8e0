// The caption window "Надпись" on the offscreen platform: its controls drive TTexter, "Просмотр"
// shows the caption layer, OK keeps it and checks "Включить надпись", Cancel takes it away.
#include "frames/caption.h"
#include "frames/frame_commands.h"
#include "tests/support/pixel_compare.h"
#include "tests/ui/menu_dialogs_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "ui/frame_panel_widget.h"
#include "ui/qt_platform.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

using namespace kv;

namespace {

using kv::test::Photo;
using kv::test::WhenModal;

// Tests run "Рамки" menu items on a 300 x 200 photo. Captions counts the layers tagged kTagCaption
// by adding each comparison as 0 or 1.
class CaptionDialogTest : public kv::test::MenuDialogsFixture<TFrameCommands, ui::RegisterFrameDialogs> {
  protected:
    CaptionDialogTest() : MenuDialogsFixture("kv_caption_ui_", "Рамки", Photo(300, 200)) {}
    int Captions() {
        int n = 0;
        for (int i = 0; i < form->Doc.Layers().Count(); ++i)
            n += form->Doc.Layers()[i].Tag == kTagCaption;
        return n;
    }
};

TEST_F(CaptionDialogTest, ControlsDriveTheModelAndOkKeepsTheCaption) {
    TTexter& t = commands->Texter();
    WhenModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Надпись"));
        auto* rtf = d->findChild<QTextEdit*>("Rtf");
        ASSERT_NE(rtf, nullptr);
        EXPECT_EQ(rtf->toPlainText(), QStringLiteral("Text"));
        rtf->setPlainText(QString::fromUtf8("Первая\nвторая строка"));
        EXPECT_EQ(t.Rtf.Lines, (std::vector<std::string>{"Первая", "вторая строка"}));
        // Alignment of the paragraph at the cursor.
        QTextCursor c = rtf->textCursor();
        c.movePosition(QTextCursor::End);
        rtf->setTextCursor(c);
        d->findChild<QToolButton*>("ToolButton14")->click();
        EXPECT_EQ(t.Rtf.AlignOf(1), TCaptionAlign::Right);
        EXPECT_TRUE(rtf->document()->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignRight);
        EXPECT_EQ(t.Rtf.AlignOf(0), TCaptionAlign::Left);
        auto* size = d->findChild<QComboBox*>("FoSize");
        size->setCurrentText("18");
        EXPECT_EQ(t.Rtf.Font.Size, 18);
        size->setCurrentText("5000"); // refused: the last valid size stays
        EXPECT_EQ(t.Rtf.Font.Size, 18);
        size->setCurrentText("24");
        // The size is left at 24 before bold is set, after the refused 5000.
        d->findChild<QToolButton*>("BoldButton")->click();
        EXPECT_TRUE(t.Rtf.Font.Bold);
        d->findChild<QSpinBox*>("TexOp")->setValue(80);
        d->findChild<QSpinBox*>("UpDown1")->setValue(7);
        // Clicking RM selects the bottom-right position, and the chosen position's button takes
        // the text "Text" while the others, such as TM, show none. Preview adds exactly one
        // caption layer, and OK must not add a second.
        d->findChild<QPushButton*>("RM")->click();
        EXPECT_EQ(t.LOBR, TCaptionPos::BR);
        EXPECT_EQ(d->findChild<QPushButton*>("RM")->text(), QStringLiteral("Text"));
        EXPECT_EQ(d->findChild<QPushButton*>("TM")->text(), QString());
        d->findChild<QPushButton*>("Preview")->click();
        EXPECT_EQ(Captions(), 1);
        d->findChild<QPushButton*>("OK")->click();
    });
    Run("Добавить надпись");
    EXPECT_EQ(Captions(), 1);
    EXPECT_TRUE(t.Nadpis);
    // The caption is layer 0 here. Opacity 80 on TexOp ends as master alpha 51. With the BR
    // position and a margin of 7, the layer sits flush right at 300 with its bottom at 200 - 7.
    auto* L = dynamic_cast<TBitmapLayer*>(&form->Doc.Layers()[0]);
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->Bitmap.MasterAlpha(), 51);
    EXPECT_FLOAT_EQ(L->Location().Bottom, 200 - 7);
    EXPECT_FLOAT_EQ(L->Location().Right, 300);

    // Cancel after a preview of other text brings the confirmed caption back.
    const TBitmap32 kept = L->Bitmap;
    WhenModal([&](QDialog* d) {
        d->findChild<QTextEdit*>("Rtf")->setPlainText("Something else");
        d->findChild<QPushButton*>("Preview")->click();
        d->findChild<QPushButton*>("Cancel")->click();
    });
    Run("Добавить надпись");
    ASSERT_EQ(Captions(), 1);
    EXPECT_TRUE(kv::test::SamePixels(dynamic_cast<TBitmapLayer&>(form->Doc.Layers()[0]).Bitmap, kept));
}

} // namespace
