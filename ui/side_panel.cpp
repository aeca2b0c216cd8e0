/*
 * Builds the side panel as a scrolling column of collapsible sections, each a caption strip with
 * two buttons above one content widget. A SidePanelSection fixes its own height: the strip alone
 * when collapsed, or the larger of its nominal height and what the content asks for when expanded.
 * ApplyHeight recomputes this after Expand, Collapse and SetContent, and after each content layout
 * change the section catches through its event filter. SidePanel fills three sections from
 * CreateFramePanelSection and a fourth from CreateCaptionSection, which ties a check box to the
 * texter's Nadpis flag in both directions.
 */
#include "ui/side_panel.h"

#include "ui/frame_panel_widget.h"

#include "frames/caption.h"
#include "frames/frame_commands.h"
#include "ui/guarded.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::ui {

SidePanelSection::SidePanelSection(const QString& caption, int expandedHeight, QWidget* parent)
    : QWidget(parent), fNominalHeight(expandedHeight) {
    // Zero margins and spacing make the strip plus the content add up to the height ApplyHeight
    // fixes, with no extra gap.
    fLayout = new QVBoxLayout(this);
    fLayout->setContentsMargins(0, 0, 0, 0);
    fLayout->setSpacing(0);

    auto* strip = new QFrame(this);
    strip->setObjectName("CaptionStrip");
    strip->setFrameShape(QFrame::StyledPanel);
    // The strip's fixed height equals kCollapsedHeight, so a collapsed section shows exactly the
    // strip and nothing else.
    strip->setFixedHeight(kCollapsedHeight);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Mid);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 0, 1, 0);
    row->setSpacing(1);
    fCaption = new QLabel(caption, strip);
    QFont bold = fCaption->font();
    bold.setBold(true);
    fCaption->setFont(bold);
    row->addWidget(fCaption, 1);
    // Each button is two pixels smaller than the strip (19 by 19 for the 21-pixel strip) so it
    // fits inside it; NoFocus keeps keyboard focus off them.
    auto button = [&](const QString& tip, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(strip);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setIcon(style()->standardIcon(icon));
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(kCollapsedHeight - 2, kCollapsedHeight - 2);
        row->addWidget(b);
        return b;
    };
    fExpand = button(QStringLiteral("Развернуть"), QStyle::SP_TitleBarUnshadeButton);
    fCollapse = button(QStringLiteral("Свернуть"), QStyle::SP_TitleBarShadeButton);
    connect(fExpand, &QPushButton::clicked, this, &SidePanelSection::Expand);
    connect(fCollapse, &QPushButton::clicked, this, &SidePanelSection::Collapse);
    fLayout->addWidget(strip);
    // Must come after both buttons exist, since ApplyHeight dereferences them; with no content yet
    // the height is the nominal one and only Collapse is enabled.
    ApplyHeight();
}

QString SidePanelSection::Caption() const {
    return fCaption->text();
}

void SidePanelSection::SetContent(QWidget* content) {
    // Only the old content's layout slot is released; the new widget is reparented to the section,
    // watched for layout requests and given the stretch below the strip.
    if (fContent) fLayout->removeWidget(fContent);
    fContent = content;
    if (fContent) {
        fContent->setParent(this);
        fContent->installEventFilter(this);
        fLayout->addWidget(fContent, 1);
    }
    ApplyHeight();
}

int SidePanelSection::ExpandedHeight() const {
    // Without content the nominal height stands. Example: nominal 163 and a content hint of 180
    // give max(163, 21 + 180) = 201; a hint of 100 gives 121, so 163 stays.
    const int needed = fContent ? kCollapsedHeight + fContent->sizeHint().height() : 0;
    return std::max(fNominalHeight, needed);
}

bool SidePanelSection::eventFilter(QObject* watched, QEvent* event) {
    // A LayoutRequest on the content signals a changed size hint; the height is reapplied only
    // while expanded and only when it differs, and the event is passed on, not consumed.
    if (watched == fContent && event->type() == QEvent::LayoutRequest && !fCollapsed &&
        height() != ExpandedHeight())
        ApplyHeight();
    return QWidget::eventFilter(watched, event);
}

void SidePanelSection::Expand() {
    fCollapsed = false;
    ApplyHeight();
}

void SidePanelSection::Collapse() {
    fCollapsed = true;
    ApplyHeight();
}

void SidePanelSection::ApplyHeight() {
    // Hiding the content when collapsed keeps it out of the strip-high section; each button is
    // enabled only when pressing it would change the state.
    if (fContent) fContent->setVisible(!fCollapsed);
    setFixedHeight(fCollapsed ? kCollapsedHeight : ExpandedHeight());
    fExpand->setEnabled(fCollapsed);
    fCollapse->setEnabled(!fCollapsed);
}

namespace {

// "Включить надпись" (Nadpis) and "Редактировать текст"; the check box follows the caption dialog's OK.
QWidget* CreateCaptionSection(TFrameCommands& frames, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(6, 4, 6, 4);
    auto* nadpis = new QCheckBox(QString::fromUtf8("Включить надпись"), w);
    nadpis->setObjectName("Nadpis");
    auto* edit = new QPushButton(QString::fromUtf8("Редактировать текст"), w);
    edit->setObjectName("EditCaption");
    v->addWidget(nadpis);
    v->addWidget(edit);
    TTexter& texter = frames.Texter();
    nadpis->setChecked(texter.Nadpis);
    // The blocker stops this programmatic setChecked from emitting toggled, which would call
    // NadpisClick again.
    texter.OnNadpisChanged = [nadpis, &texter] {
        const QSignalBlocker block(nadpis);
        nadpis->setChecked(texter.Nadpis);
    };
    // Clearing the callback when the widget is destroyed keeps the texter from calling into a
    // deleted check box.
    QObject::connect(w, &QObject::destroyed, [&texter] { texter.OnNadpisChanged = nullptr; });
    TPlatform& platform = frames.Form.Platform;
    // User toggles reach the model inside Guarded with the platform; passing w as context drops
    // the connection together with the widget.
    QObject::connect(nadpis, &QCheckBox::toggled, w,
                     [&frames, &platform](bool on) { Guarded(platform, [&] { frames.NadpisClick(on); }); });
    QObject::connect(edit, &QPushButton::clicked, w,
                     [&frames, &platform] { Guarded(platform, [&] { frames.EditCaptionClick(); }); });
    return w;
}

} // namespace

SidePanel::SidePanel(TFrameCommands& frames, QWidget* parent) : QWidget(parent) {
    setObjectName("SidePanel");
    setMinimumWidth(kMinimumWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The sections stack from the top; when they are taller than the window the panel scrolls.
    auto* scroll = new QScrollArea(this);
    // A resizable body follows the viewport width, and with the horizontal bar off the sections
    // narrow with the panel down to kMinimumWidth.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(3);
    // Nominal expanded heights of the three frame-panel sections, in the order of the index passed
    // to CreateFramePanelSection.
    const struct {
        const char* caption;
        int height;
    } sections[] = {
        {"Основные параметры рамки", 163}, {"Тип и наполнение рамки", 211}, {"Фон под рамкой", 277}};
    // The bound matches the three rows above; slot 3 is filled separately with the caption
    // section.
    for (int i = 0; i < 3; ++i) {
        fSections[i] = new SidePanelSection(QString::fromUtf8(sections[i].caption), sections[i].height, body);
        fSections[i]->SetContent(CreateFramePanelSection(i, frames, fSections[i]));
        column->addWidget(fSections[i]);
    }
    fSections[3] = new SidePanelSection(QString::fromUtf8("Добавление надписи"), 70, body);
    fSections[3]->SetContent(CreateCaptionSection(frames, fSections[3]));
    column->addWidget(fSections[3]);
    // The stretch keeps the fixed-height sections packed at the top, so collapsing one moves the
    // sections below it up.
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
}

} // namespace kv::ui
