/*
 * Builds the caption editor window for a TTexter model and registers it under the name "TTexter".
 * The window mirrors the model in both directions. LoadFromModel pushes every model value into the
 * controls, and each control's signal handler writes its change back through a TTexter handler or
 * field. After that, ApplyFont, ShowAlignment or ShowPosition redraws the part that changed.
 * Editor commands that can replace the whole caption run under Guarded and then reload every
 * control. The fLoading flag is set while loading, so the text, font-name and size handlers do not
 * write half-loaded controls back into the model.
 */
#include "ui/caption_dialog.h"

#include "frames/caption.h"
#include "ui/guarded.h"
#include "ui/qt_platform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::ui {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Centre maps to AlignHCenter and Right maps to AlignRight; every other value maps to AlignLeft.
Qt::Alignment QtAlign(TCaptionAlign a) {
    return a == TCaptionAlign::Centre  ? Qt::AlignHCenter
           : a == TCaptionAlign::Right ? Qt::AlignRight
                                       : Qt::AlignLeft;
}
// The centre bit is tested before the right bit. A block aligned Qt::AlignRight gives Right, and
// any other alignment, such as justify, falls back to Left.
TCaptionAlign ModelAlign(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return TCaptionAlign::Centre;
    if (a & Qt::AlignRight) return TCaptionAlign::Right;
    return TCaptionAlign::Left;
}

// Holds references to the model and the platform, so both must outlive the window; every widget is
// parented to the dialog, so Qt deletes it with the window.
class TexterWindow : public QDialog {
  public:
    TexterWindow(TTexter& model, TPlatform& platform, QWidget* parent)
        : QDialog(parent), fModel(model), fPlatform(platform) {
        setObjectName("TTexter");
        setWindowTitle(U("Надпись"));
        auto* lay = new QVBoxLayout(this);

        // Editor commands and the font row.
        auto* commands = new QHBoxLayout;
        // The reload runs whether or not the handler succeeded, because opening, clearing or the
        // font dialog can change any model value.
        auto command = [&](const char* caption, const char* name, void (TTexter::*fn)()) {
            auto* b = new QPushButton(U(caption), this);
            b->setObjectName(name);
            b->setAutoDefault(false);
            commands->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, fn] {
                Guarded(fPlatform, [&] { (fModel.*fn)(); });
                LoadFromModel();
            });
            return b;
        };
        command("Открыть...", "OpenText", &TTexter::OpenTextClick);
        command("Сохранить...", "SaveText", &TTexter::SaveTextClick);
        command("Очистить", "ClearText", &TTexter::ClearClick);
        command("Шрифт...", "FontDialog", &TTexter::FontClick);
        commands->addStretch(1);
        lay->addLayout(commands);

        auto* fontRow = new QHBoxLayout;
        fFontos = new QFontComboBox(this);
        fFontos->setObjectName("Fontos");
        fontRow->addWidget(fFontos, 1);
        fFoSize = new QComboBox(this);
        fFoSize->setObjectName("FoSize");
        fFoSize->setEditable(true);
        // The list offers the model's preset sizes, but the box is editable, so any typed text
        // also reaches FoSizeChange.
        for (int v : TTexter::FoSizeItems())
            fFoSize->addItem(QString::number(v));
        fFoSize->setMinimumContentsLength(4);
        fontRow->addWidget(fFoSize);
        // Builds the two colour buttons the same way as the command buttons, so a colour change
        // also reloads every control.
        auto colour = [&](const char* caption, const char* name, void (TTexter::*fn)()) {
            auto* b = new QPushButton(U(caption), this);
            b->setObjectName(name);
            b->setAutoDefault(false);
            fontRow->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, fn] {
                Guarded(fPlatform, [&] { (fModel.*fn)(); });
                LoadFromModel();
            });
        };
        colour("Цвет текста", "FoColo", &TTexter::FoColoClick);
        colour("Цвет фона", "BcColo", &TTexter::BcColoClick);
        // The toggles react to clicked, not toggled, so the setChecked calls in ApplyFont and
        // ShowAlignment do not re-run the model handlers.
        auto toggle = [&](const char* caption, const char* name, const char* tip) {
            auto* b = new QToolButton(this);
            b->setText(U(caption));
            b->setObjectName(name);
            b->setToolTip(U(tip));
            b->setCheckable(true);
            fontRow->addWidget(b);
            return b;
        };
        fBold = toggle("Ж", "BoldButton", "Полужирный");
        fItalic = toggle("К", "ItBut", "Курсив");
        fUnder = toggle("Ч", "Under", "Подчёркнутый");
        // Each style button shows its own style on its face.
        QFont f = fBold->font();
        f.setBold(true);
        fBold->setFont(f);
        f = fItalic->font();
        f.setItalic(true);
        fItalic->setFont(f);
        f = fUnder->font();
        f.setUnderline(true);
        fUnder->setFont(f);
        fAlign[0] = toggle("⯇", "ToolButton12", "По левому краю");
        fAlign[1] = toggle("≡", "ToolButton13", "По центру");
        fAlign[2] = toggle("⯈", "ToolButton14", "По правому краю");
        fAlign[0]->setText(U("Лев"));
        fAlign[1]->setText(U("Центр"));
        fAlign[2]->setText(U("Прав"));
        // The exclusive group unchecks the other two buttons when one is checked, so ShowAlignment
        // only needs to check one.
        auto* alignGroup = new QButtonGroup(this);
        alignGroup->setExclusive(true);
        for (QToolButton* b : fAlign)
            alignGroup->addButton(b);
        lay->addLayout(fontRow);

        fRtf = new QTextEdit(this);
        fRtf->setObjectName("Rtf");
        // Only plain text is accepted; per-paragraph alignment is the one piece of formatting
        // TakeText carries back to the model.
        fRtf->setAcceptRichText(false);
        fRtf->setTabChangesFocus(false);
        fRtf->setMinimumSize(460, 160);
        lay->addWidget(fRtf, 1);

        // Look and position.
        auto* bottom = new QHBoxLayout;
        auto* look = new QVBoxLayout;
        fAlpha = new QCheckBox(U("Прозрачный фон"), this);
        fAlpha->setObjectName("Alpha");
        look->addWidget(fAlpha);
        fPeren = new QCheckBox(U("Переносить по словам"), this);
        fPeren->setObjectName("Peren");
        look->addWidget(fPeren);
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel(U("Поля"), this), 0, 0);
        fMargin = new QSpinBox(this);
        fMargin->setObjectName("UpDown1");
        fMargin->setRange(0, 1000);
        grid->addWidget(fMargin, 0, 1);
        grid->addWidget(new QLabel(U("Прозрачность"), this), 1, 0);
        fOpacity = new QSpinBox(this);
        fOpacity->setObjectName("TexOp");
        fOpacity->setRange(0, 80);
        fOpacity->setSuffix(" %");
        grid->addWidget(fOpacity, 1, 1);
        look->addLayout(grid);
        look->addStretch(1);
        bottom->addLayout(look);

        auto* place = new QGroupBox(U("Положение"), this);
        auto* pg = new QGridLayout(place);
        static const char* names[9] = {"TL", "TM", "TR", "ML", "MM", "MR", "BL", "BM", "RM"};
        for (int i = 0; i < 9; ++i) {
            auto* b = new QPushButton(place);
            b->setObjectName(names[i]);
            b->setFixedSize(48, 28);
            b->setAutoDefault(false);
            // The nine buttons fill a 3×3 grid row by row, for example i = 5 goes to row 1, column
            // 2, and the same index is cast to TCaptionPos.
            pg->addWidget(b, i / 3, i % 3);
            fPos[i] = b;
            // After the model takes the new position, the labels are redrawn so that only the
            // chosen cell reads "Text".
            connect(b, &QPushButton::clicked, this, [this, i] {
                fModel.PositionClick(TCaptionPos(i));
                ShowPosition();
            });
        }
        bottom->addWidget(place);
        lay->addLayout(bottom);

        auto* buttons = new QHBoxLayout;
        auto* preview = new QPushButton(U("Просмотр"), this);
        preview->setObjectName("Preview");
        preview->setAutoDefault(false);
        buttons->addWidget(preview);
        buttons->addStretch(1);
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("OK");
        auto* cancel = new QPushButton("Cancel", this);
        cancel->setObjectName("Cancel");
        cancel->setAutoDefault(false);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        lay->addLayout(buttons);

        connect(preview, &QPushButton::clicked, this,
                [this] { Guarded(fPlatform, [&] { fModel.PreviewClick(); }); });
        // OK renders in the command after the window closes, so a refused caption reports there.
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(fFontos, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
            // This returns early while LoadFromModel sets the font, so loading does not write the
            // font back or re-apply it halfway through.
            if (fLoading) return;
            Guarded(fPlatform, [&] { fModel.FontosChange(font.family().toStdString()); });
            ApplyFont();
        });
        // Because the box is editable, this fires on every keystroke; the trimmed text goes to the
        // model, which may reject a value Guarded then handles.
        connect(fFoSize, &QComboBox::currentTextChanged, this, [this](const QString& text) {
            if (fLoading) return;
            Guarded(fPlatform, [&] { fModel.FoSizeChange(text.trimmed().toStdString()); });
            ApplyFont();
        });
        connect(fBold, &QToolButton::clicked, this, [this] {
            // The model flips its own flag; ApplyFont then sets the button's check state from that
            // flag, so the button always shows the model's value.
            fModel.BoldButtonClick();
            ApplyFont();
        });
        connect(fItalic, &QToolButton::clicked, this, [this] {
            fModel.ItButClick();
            ApplyFont();
        });
        connect(fUnder, &QToolButton::clicked, this, [this] {
            fModel.UnderClick();
            ApplyFont();
        });
        for (int i = 0; i < 3; ++i)
            connect(fAlign[i], &QToolButton::clicked, this, [this, i] {
                fModel.AlignClick(TCaptionAlign(i));
                // Only the paragraph holding the cursor gets the new alignment, which keeps the
                // editor matching the model's per-line alignment.
                QTextBlockFormat bf = fRtf->textCursor().blockFormat();
                bf.setAlignment(QtAlign(TCaptionAlign(i)));
                fRtf->textCursor().setBlockFormat(bf);
            });
        // Unlike the other controls, the transparent-background flag is written straight to the
        // model field.
        connect(fAlpha, &QCheckBox::toggled, this, [this](bool on) { fModel.Alpha = on; });
        connect(fPeren, &QCheckBox::toggled, this, [this](bool on) {
            fModel.PerenClick(on);
            SetWrap(on);
        });
        connect(fMargin, &QSpinBox::valueChanged, this, [this](int v) { fModel.UpDown1Change(v); });
        connect(fOpacity, &QSpinBox::valueChanged, this, [this](int v) { fModel.TexOpChange(v); });
        connect(fRtf, &QTextEdit::textChanged, this, [this] { TakeText(); });
        // Moving the cursor makes its paragraph the model's current line and shows that
        // paragraph's alignment in the three toggles.
        connect(fRtf, &QTextEdit::cursorPositionChanged, this, [this] {
            fModel.Rtf.CurrentLine = fRtf->textCursor().blockNumber();
            ShowAlignment();
        });
        // This loads only after every connection exists, so the first load already runs through
        // the fLoading checks.
        LoadFromModel();
    }

  private:
    // The lines keep the editor's width either way, so a paragraph's alignment shows against it;
    // only the breaking of long lines follows "Переносить по словам".
    void SetWrap(bool on) {
        // Lines always wrap at the editor's width in mode, so alignment has a width to act on,
        // while the word-wrap mode decides whether long lines actually break.
        fRtf->setLineWrapMode(QTextEdit::WidgetWidth);
        fRtf->setWordWrapMode(on ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    }
    // The editor's paragraphs and their alignment into the model.
    void TakeText() {
        // setPlainText in LoadFromModel emits textChanged, and this check keeps that echo out of
        // the model.
        if (fLoading) return;
        std::vector<std::string> lines;
        std::vector<TCaptionAlign> aligns;
        // A document always has at least one block, so an empty editor gives one empty line with
        // Left alignment.
        for (QTextBlock b = fRtf->document()->begin(); b.isValid(); b = b.next()) {
            lines.push_back(b.text().toStdString());
            aligns.push_back(ModelAlign(b.blockFormat().alignment()));
        }
        // Lines and Align are rebuilt together, so both always have one entry per paragraph.
        fModel.Rtf.Lines = lines;
        fModel.Rtf.Align = aligns;
        fModel.Rtf.CurrentLine = fRtf->textCursor().blockNumber();
    }
    void ApplyFont() {
        const TCaptionText& r = fModel.Rtf;
        QFont f(Q(r.Font.Family));
        // Model sizes are points and are turned into pixels at 96 per 72 with integer division: 12
        // pt gives 16 px, 10 pt gives 13 px, and 0 or less is raised to 1.
        f.setPixelSize(std::max(1, r.Font.Size * 96 / 72));
        f.setBold(r.Font.Bold);
        f.setItalic(r.Font.Italic);
        f.setUnderline(r.Font.Underline);
        fRtf->document()->setDefaultFont(f);
        QPalette pal = fRtf->palette();
        // The editor's base and text colours come from the model's background and font colour, so
        // the editor previews the caption's colours.
        pal.setColor(QPalette::Base, QColorFromWinColor(r.Background));
        pal.setColor(QPalette::Text, QColorFromWinColor(r.Font.Color));
        fRtf->setPalette(pal);
        fBold->setChecked(fModel.BoldButton);
        fItalic->setChecked(fModel.ItBut);
        fUnder->setChecked(fModel.Under);
    }
    void ShowAlignment() {
        // The model's alignment for the current line is used directly as the button index.
        const int a = int(fModel.Rtf.AlignOf(fModel.Rtf.CurrentLine));
        fAlign[a]->setChecked(true);
    }
    void ShowPosition() {
        for (int i = 0; i < 9; ++i)
            fPos[i]->setText(i == int(fModel.LOBR) ? QStringLiteral("Text") : QString());
    }
    // Every control from the model (at showing and after the editor commands).
    void LoadFromModel() {
        // Only the text, font-name and size handlers test this flag; the check boxes and spin
        // boxes still fire their handlers, with the model's own values.
        fLoading = true;
        const TCaptionText& r = fModel.Rtf;
        fRtf->setPlainText(Q(r.Text()));
        QTextCursor c(fRtf->document());
        int i = 0;
        // Each paragraph gets its alignment from the model by its index, AlignOf(i), through a
        // cursor placed at the block's start.
        for (QTextBlock b = fRtf->document()->begin(); b.isValid(); b = b.next(), ++i) {
            c.setPosition(b.position());
            QTextBlockFormat bf = b.blockFormat();
            bf.setAlignment(QtAlign(r.AlignOf(i)));
            c.setBlockFormat(bf);
        }
        SetWrap(r.WordWrap);
        fFontos->setCurrentFont(QFont(Q(fModel.Fontos)));
        fFoSize->setCurrentText(Q(fModel.FoSize));
        fAlpha->setChecked(fModel.Alpha);
        fPeren->setChecked(fModel.Peren);
        fMargin->setValue(fModel.UpDown1);
        fOpacity->setValue(fModel.TexOp);
        fLoading = false;
        fModel.Rtf.CurrentLine = 0;
        ApplyFont();
        ShowAlignment();
        ShowPosition();
    }

    TTexter& fModel;
    TPlatform& fPlatform;
    bool fLoading = false;
    QTextEdit* fRtf = nullptr;
    QFontComboBox* fFontos = nullptr;
    QComboBox* fFoSize = nullptr;
    QToolButton *fBold = nullptr, *fItalic = nullptr, *fUnder = nullptr;
    QToolButton* fAlign[3] = {};
    QCheckBox *fAlpha = nullptr, *fPeren = nullptr;
    QSpinBox *fMargin = nullptr, *fOpacity = nullptr;
    QPushButton* fPos[9] = {};
};

} // namespace

void RegisterCaptionDialog(QtPlatform& platform) {
    // dynamic_cast gives nullptr for a model of any other type, and the factory then returns
    // nullptr instead of a window.
    platform.RegisterDialog("TTexter", [&platform](TDialogModel& d, QWidget* parent) -> QDialog* {
        auto* t = dynamic_cast<TTexter*>(&d);
        return t ? new TexterWindow(*t, platform, parent) : nullptr;
    });
}

} // namespace kv::ui
