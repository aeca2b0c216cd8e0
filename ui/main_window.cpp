/*
 * Hosts the editor's main window around a TMainForm model: menus, tool bars, scale box, status
 * bar, picture view and side panel are built from the model or mirror its state. Menu actions are
 * made from fForm.Menus; on a click the item is looked up again by top menu and caption and its
 * handler runs. After each command, AfterCommand re-reads the shell state through RefreshShell and
 * closes the window if the form has set Closed. RefreshActions copies enabled and checked states
 * from the model whenever a menu opens and on every view change. Model calls go through Guard,
 * which turns an exception into an error box.
 */
#include "ui/main_window.h"

#include "frames/frame_commands.h"
#include "ui/imageview_widget.h"
#include "ui/print_dialog.h"
#include "ui/qt_platform.h"
#include "ui/side_panel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace kv::ui {

namespace {

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Icons: the freedesktop names from the icon theme, else a Qt standard icon, else a drawn badge.
struct IconName {
    const char* caption;
    const char* theme;
    int standard; // QStyle::StandardPixmap, or -1
    // Background of the drawn badge; used only when standard is -1.
    QColor badge;
    // The text drawn on the badge.
    const char* letter;
};
// Looked up by exact menu caption; a caption with no entry here gets no icon.
const IconName kIcons[] = {
    {"Открыть", "document-open", QStyle::SP_DialogOpenButton, {}, ""},
    {"Сохранить...", "document-save", QStyle::SP_DialogSaveButton, {}, ""},
    {"Сохранить как...", "document-save-as", QStyle::SP_DialogSaveButton, {}, ""},
    {"Печать", "document-print", -1, QColor(0x50, 0x50, 0x60), "P"},
    {"Выход", "application-exit", QStyle::SP_DialogCloseButton, {}, ""},
    {"Отменить", "edit-undo", QStyle::SP_ArrowBack, {}, ""},
    {"Повторить", "edit-redo", QStyle::SP_ArrowForward, {}, ""},
    {"Копировать", "edit-copy", -1, QColor(0x3A, 0x6E, 0xA5), "C"},
    {"Копировать всё", "edit-select-all", -1, QColor(0x3A, 0x6E, 0xA5), "A"},
    {"Вставить как новое", "edit-paste", -1, QColor(0x3A, 0x8E, 0x55), "V"},
    {"Цветовой баланс", "preferences-color", -1, QColor(0xC0, 0x50, 0x30), "Б"},
    {"Яркость / контраст", "display-brightness", -1, QColor(0xD0, 0x90, 0x20), "Я"},
    {"Каталог эффектов", "applications-graphics", -1, QColor(0x80, 0x40, 0xA0), "Э"},
    {"Каталог рамок", "view-grid", -1, QColor(0x8B, 0x5A, 0x2B), "Р"},
    {"Стили рамок...", "", -1, QColor(0xA0, 0x6A, 0x20), "С"},
    {"Обрезать изображение", "edit-cut", -1, QColor(0x40, 0x80, 0x80), "О"},
    {"Полноэкранный просмотр", "view-fullscreen", QStyle::SP_TitleBarMaxButton, {}, ""},
    {"Масштаб 100%", "zoom-original", -1, QColor(0x30, 0x60, 0x90), "1"},
    {"Уместить в окне", "zoom-fit-best", -1, QColor(0x30, 0x60, 0x90), "F"},
    {"Справка", "help-contents", QStyle::SP_DialogHelpButton, {}, ""},
    {"О программе", "help-about", QStyle::SP_MessageBoxInformation, {}, ""},
    {"Снять рамку", "edit-clear", QStyle::SP_DialogResetButton, {}, ""},
    {"Повернуть", "object-rotate-right", -1, QColor(0x40, 0x80, 0x80), "↻"},
    {"Отразить", "object-flip-horizontal", -1, QColor(0x40, 0x80, 0x80), "⇆"},
};

// Draws the rounded square and letter at sizes 16, 24, 32 and 48, so each tool bar's icon size
// finds a sharp pixmap. The corner radius is a fifth of the side and the letter two thirds: at 24
// px the radius is 4.8 and the letter 16 px.
QIcon Badge(const QColor& colour, const QString& letter) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(size * 2 / 3);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
        icon.addPixmap(pm);
    }
    return icon;
}

// The first entry with a matching caption wins. Its fallback is built before the theme is asked,
// so a badge is drawn even when the theme has the icon.
QIcon IconFor(const std::string& caption, const QStyle* style) {
    for (const IconName& n : kIcons) {
        if (caption != n.caption) continue;
        QIcon fallback = n.standard >= 0 ? style->standardIcon(QStyle::StandardPixmap(n.standard))
                                         : Badge(n.badge, QString::fromUtf8(n.letter));
        return QIcon::fromTheme(QString::fromLatin1(n.theme), fallback);
    }
    // Captions without an entry get a null icon, shown as no icon in menus and bars.
    return QIcon();
}

// The tool bars' buttons, each the action of a menu item; None is a separator.
const TCommandId kToolButtons[] = {
    TCommandId::Open,        TCommandId::Save,          TCommandId::Print,          TCommandId::None,
    TCommandId::Undo,        TCommandId::Redo,          TCommandId::Copy,           TCommandId::PasteAsNew,
    TCommandId::None,        TCommandId::ColourBalance, TCommandId::EffectsCatalog, TCommandId::FrameCatalog,
    TCommandId::FrameStyles, TCommandId::None,          TCommandId::Crop,           TCommandId::FullScreen,
    TCommandId::Scale100,    TCommandId::FitToWindow,
};

// what() is read as UTF-8, so non-ASCII message text survives.
QString ErrorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

// Order matters here. The platform learns the window before FormCreate runs, and menus exist
// before the tool bars reuse their actions. The view subscription comes after the form's own, so
// it sees the updated item states.
MainWindow::MainWindow(QtPlatform& platform, TMainForm& form, TFrameCommands& frames,
                       std::vector<std::string> args, QWidget* parent)
    : QMainWindow(parent), fPlatform(platform), fForm(form), fFrames(frames), fArgs(std::move(args)) {
    setWindowTitle(QStringLiteral("KORVALIS"));
    setAcceptDrops(true);
    // Without a desktop session Qt has no icon theme; the one Debian installs everywhere serves.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // Registered before the form's start-up work, so the platform already knows the window while
    // that work runs.
    fPlatform.SetMainWindow(this);

    // The main form's start-up work (settings files, recent files) comes after the commands
    // objects and the dialogs' windows, which the caller has made.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        fForm.Screen = TExtent{avail.width(), avail.height()};
        // Centres the form's stored size in the primary screen's free area. A 1920×1040 area at
        // (0,0) and a 1000×700 form give Left 460 and Top 170.
        fForm.Left = avail.x() + (avail.width() - fForm.Width) / 2;
        fForm.Top = avail.y() + (avail.height() - fForm.Height) / 2;
    }
    // A failing start-up step is reported in a box, and construction goes on with whatever state
    // the form has reached.
    Guard([this] { fForm.FormCreate(); });

    // Widgets.
    auto* left = new QWidget(this);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // BuildTopBar creates fPanel13, so it must run before the panel is added to the column.
    BuildTopBar(left);
    column->addWidget(fPanel13);
    fView = new ImageViewWidget(fForm.Doc, fForm.Zoom, left);
    column->addWidget(fView, 1);
    fPlatform.SetViewWidget(fView);

    fSidePanel = new SidePanel(fFrames, this);
    fSplitter = new QSplitter(Qt::Horizontal, this);
    fSplitter->addWidget(left);
    fSplitter->addWidget(fSidePanel);
    // The picture side takes all extra width and neither side can collapse. The starting sizes
    // give the panel its fixed width and the view the rest of the form width.
    fSplitter->setStretchFactor(0, 1);
    fSplitter->setStretchFactor(1, 0);
    fSplitter->setCollapsible(0, false);
    fSplitter->setCollapsible(1, false);
    fSplitter->setSizes({fForm.Width - SidePanel::kWidth, SidePanel::kWidth});
    setCentralWidget(fSplitter);

    // Menus come first, because BuildToolBars fetches the actions that AddItems registered by
    // command id and quietly skips any it does not find.
    BuildMenus();
    BuildToolBars();
    BuildStatusBar();

    // A wheel zoom changes the model's scale text, and ShowZoom copies it into the box.
    connect(fView, &ImageViewWidget::zoomChanged, this, &MainWindow::ShowZoom);
    fView->OnDeleteKey = [this] {
        Guard([this] { fForm.Doc.DeleteSelectedLayer(); });
        AfterCommand();
    };
    fView->OnViewMouseMove = [this](const TViewMouse& m) {
        // Moves skip AfterCommand, so sampling on every move does not refresh the whole shell.
        if (fForm.OnViewMouseMove) Guard([&] { fForm.OnViewMouseMove(m.X, m.Y); });
    };
    fView->OnViewMouseDown = [this](const TViewMouse& m) {
        // Only left presses reach the form, and only if it has installed a handler; the shell is
        // refreshed after the pick.
        if (m.Button == TViewMouse::Left && fForm.OnViewMouseDown) {
            Guard([&] { fForm.OnViewMouseDown(m.X, m.Y); });
            AfterCommand();
        }
    };
    // The form's own subscription has run first: the items' states are those of the new picture.
    fViewSubscription = fForm.Doc.ImgView.SubscribeChange([this] {
        RefreshActions();
        // The size text is blank while no picture is open.
        fStatus1->setText(fForm.Doc.Empty() ? QString() : Q(fForm.Shell.StatusPanel1));
        // The model has brought the scale text up to date; the box shows it at once, except while
        // the user's own typing is being applied (that handler shows the result itself).
        if (!fEditingScale) ShowZoom();
    });
    fForm.Shell.OnShellChanged = [this] { RefreshShell(); };
    // The application-wide filter sees each widget's ShortcutOverride, which is how Space on
    // focused controls is kept away from the preview shortcut.
    qApp->installEventFilter(this);

    // Every picture-dependent item starts in its empty-document state.
    for (const TMenu& m : fForm.Menus)
        fForm.MenuOpened(m.Caption);
    ApplyPlacement();
    RefreshShell();
    fView->setFocus();
}

// Every hook into the models is detached first, so no callback reaches this window while it is
// torn down.
MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    fForm.Shell.OnShellChanged = nullptr;
    fForm.Doc.ImgView.UnsubscribeChange(fViewSubscription);
    fPlatform.SetViewWidget(nullptr);
    // The widgets (the view, the panel sections, dialog windows parented here) refer to the models:
    // they go while the models are still there.
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // findChildren returns its own list, so deleting a child does not disturb the loop;
    // grandchildren go with their parents.
    for (QWidget* w : children)
        delete w;
}

// Returns whether fn finished. Any exception, standard or not, ends in a critical box titled with
// the application name, and the result is false. Callers still refresh afterwards, so the shell
// shows whatever state a failed handler left.
template <class Fn> bool MainWindow::Guard(Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QCoreApplication::applicationName(), ErrorText(e));
    } catch (...) {
        QMessageBox::critical(this, QCoreApplication::applicationName(),
                              QStringLiteral("Неизвестная ошибка."));
    }
    return false;
}

// ---- Menus and tool bars ----------------------------------------------------------------------

void MainWindow::BuildMenus() {
    // The caption is captured by value. When the menu opens, the form recomputes that menu's items
    // and the actions then copy their state.
    for (const TMenu& m : fForm.Menus) {
        QMenu* menu = menuBar()->addMenu(Q(m.Caption));
        fMenus[m.Caption] = menu;
        const std::string caption = m.Caption;
        connect(menu, &QMenu::aboutToShow, this, [this, caption] {
            Guard([&] { fForm.MenuOpened(caption); });
            RefreshActions();
        });
        AddItems(menu, m.Caption, m.Items);
    }
}

// Recursive. Every action is keyed by its top menu's caption plus its own caption, so nested items
// share the top menu's key space. A second item with the same caption under one top menu replaces
// the first in fActions.
void MainWindow::AddItems(QMenu* menu, const std::string& menuCaption, const std::vector<TMenuItem>& items) {
    for (const TMenuItem& it : items) {
        // The recent-files entry becomes a submenu filled from fForm.Recent and rebuilt each time
        // it opens, so it follows changes to the list.
        if (it.Id == TCommandId::RecentFiles) {
            QMenu* recent = menu->addMenu(Q(it.Caption));
            recent->setIcon(QIcon::fromTheme(QStringLiteral("document-open-recent")));
            connect(recent, &QMenu::aboutToShow, this, [this, recent] { RebuildRecentMenu(recent); });
            RebuildRecentMenu(recent);
            continue;
        }
        // Items with children become submenus; only their enabled state is tracked, through
        // fSubmenus.
        if (!it.Items.empty()) {
            QMenu* sub = menu->addMenu(IconFor(it.Caption, style()), Q(it.Caption));
            fSubmenus.push_back({{menuCaption, it.Caption}, sub});
            connect(sub, &QMenu::aboutToShow, this, &MainWindow::RefreshActions);
            AddItems(sub, menuCaption, it.Items);
            continue;
        }
        QAction* a = menu->addAction(IconFor(it.Caption, style()), Q(it.Caption));
        a->setToolTip(Q(it.Caption));
        a->setStatusTip(Q(it.Caption));
        // The shortcut text is parsed as a portable key sequence, such as "Ctrl+O".
        if (!it.Shortcut.empty()) a->setShortcut(QKeySequence(Q(it.Shortcut)));
        a->setCheckable(it.Checkable);
        const std::string caption = it.Caption;
        // A click runs the item by caption, so the form's current item is looked up at click time.
        connect(a, &QAction::triggered, this,
                [this, menuCaption, caption] { RunItem(menuCaption, caption); });
        fActions[{menuCaption, it.Caption}] = a;
        // Items without a command id cannot appear on tool bars; when two items share an id, the
        // later action wins.
        if (it.Id != TCommandId::None) fActionsById[it.Id] = a;
    }
}

// Entries are numbered by position, and a click passes that index to RecentItemClick. The marker
// entry gets an arrow icon and placeholder entries are disabled.
void MainWindow::RebuildRecentMenu(QMenu* menu) {
    menu->clear();
    const TRecentFiles& recent = fForm.Recent;
    for (int i = 0; i < int(recent.Captions.size()); ++i) {
        QAction* a = menu->addAction(Q(recent.Captions[std::size_t(i)]));
        if (i == recent.MarkerIndex) a->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
        a->setEnabled(!recent.IsPlaceholder(i));
        connect(a, &QAction::triggered, this, [this, i] {
            Guard([&] { fForm.Files.RecentItemClick(i); });
            AfterCommand();
        });
    }
}

// Both bars hold the same QAction objects, so their enabled and checked states are shared.
// RefreshShell shows exactly one of the two, chosen by ModernStyle.
void MainWindow::BuildToolBars() {
    auto build = [this](const char* name, const QString& title, int iconSize) {
        auto* bar = new QToolBar(title, this);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(iconSize, iconSize));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Hides the bar's entry in the tool bar context menu, so only the shell state decides
        // which bar is visible.
        bar->toggleViewAction()->setVisible(false);
        for (TCommandId id : kToolButtons) {
            if (id == TCommandId::None) {
                bar->addSeparator();
            } else if (QAction* a = ActionFor(id)) {
                bar->addAction(a);
            }
        }
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    fToolBar1 = build("ToolBar1", QStringLiteral("Классический"), 16);
    fToolBar3 = build("ToolBar3", QStringLiteral("Современный"), 24);
    // The classic control bar's empty part takes clicks of its own.
    fToolBar1->installEventFilter(this);
}

// fPanel13 holds the editable scale box, the frame preset buttons, a hidden progress bar and the
// preview button. RefreshShell decides which of these parts are visible.
void MainWindow::BuildTopBar(QWidget* parent) {
    fPanel13 = new QWidget(parent);
    fPanel13->setObjectName("Panel13");
    auto* row = new QHBoxLayout(fPanel13);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(new QLabel(QStringLiteral("Масштаб"), fPanel13));
    fScaleCombo = new QComboBox(fPanel13);
    fScaleCombo->setObjectName("ScaleCombo");
    fScaleCombo->setEditable(true);
    // NoInsert stops typed text from being added to the list of scale items.
    fScaleCombo->setInsertPolicy(QComboBox::NoInsert);
    fScaleCombo->setCompleter(nullptr); // the text is the handler's: no inline completion
    for (const std::string& item : fForm.Zoom.Items)
        fScaleCombo->addItem(Q(item));
    fScaleCombo->setMinimumContentsLength(6);
    row->addWidget(fScaleCombo);
    // Filled in before the edit signal is connected; after that, fShowingZoom keeps programmatic
    // updates out of the handler.
    ShowZoom();
    connect(fScaleCombo, &QComboBox::editTextChanged, this, &MainWindow::ScaleComboEdited);
    row->addSpacing(12);

    // Generic lambda: each handler receives the frame commands object and runs guarded, and then
    // the shell is refreshed.
    auto button = [this](const QString& text, auto handler) {
        auto* b = new QPushButton(text, fPanel13);
        connect(b, &QPushButton::clicked, this, [this, handler] {
            Guard([&] { handler(fFrames); });
            AfterCommand();
        });
        return b;
    };
    fSaveFrame = button(QStringLiteral("Сохранить рамку"), [](TFrameCommands& c) { c.Button3Click(); });
    fLoadFrame = button(QStringLiteral("Загрузить рамку"), [](TFrameCommands& c) { c.LoadPresetClick(); });
    fPreview = button(QStringLiteral("Просмотр"), [](TFrameCommands& c) { c.Button6Click(); });
    fPreview->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-start")));
    row->addWidget(fSaveFrame);
    row->addWidget(fLoadFrame);
    // Hidden at first; RefreshShell shows it and takes its range from the shell's PBR fields.
    fProgress = new QProgressBar(fPanel13);
    fProgress->setObjectName("PBR");
    fProgress->setTextVisible(false);
    fProgress->setMinimumWidth(200);
    fProgress->hide();
    row->addWidget(fProgress);
    row->addWidget(fPreview);
    row->addStretch(1);
}

void MainWindow::BuildStatusBar() {
    // Panel 0 stretches and its text can be selected; panel 1 is a permanent widget at the right.
    fStatus0 = new QLabel(this);
    fStatus1 = new QLabel(this);
    fStatus0->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fStatus1->setMinimumWidth(100);
    statusBar()->addWidget(fStatus0, 1);
    statusBar()->addPermanentWidget(fStatus1);
}

// Each lookup returns null when nothing is registered under the key.
QAction* MainWindow::ActionFor(const std::string& menu, const std::string& caption) const {
    auto it = fActions.find({menu, caption});
    return it == fActions.end() ? nullptr : it->second;
}

QAction* MainWindow::ActionFor(TCommandId id) const {
    auto it = fActionsById.find(id);
    return it == fActionsById.end() ? nullptr : it->second;
}

QMenu* MainWindow::MenuFor(const std::string& caption) const {
    auto it = fMenus.find(caption);
    return it == fMenus.end() ? nullptr : it->second;
}

// Indexes outside 0 to 2 give null instead of reaching the side panel.
SidePanelSection* MainWindow::Section(int i) const {
    return i >= 0 && i < 3 ? fSidePanel->Section(i) : nullptr;
}

void MainWindow::RunItem(const std::string& menu, const std::string& caption) {
    TMenuItem* it = fForm.FindItem(menu, caption);
    // A gone or unrunnable item is skipped, for example when a shortcut fires for an item the form
    // has since disabled.
    if (!it || !TMainForm::ItemRunnable(*it)) return;
    auto handler = it->Handler; // the handler may change the menus
    Guard([&] { handler(fForm); });
    AfterCommand();
}

void MainWindow::AfterCommand() {
    RefreshShell();
    // A handler asks to close by setting Closed; closeEvent then accepts without asking the form
    // again.
    if (fForm.Closed) close();
}

// Items no longer found are disabled. The checked state is copied only for checkable items that
// still exist.
void MainWindow::RefreshActions() {
    for (auto& [key, action] : fActions) {
        const TMenuItem* it = fForm.FindItem(key.first, key.second);
        action->setEnabled(it && TMainForm::ItemRunnable(*it));
        if (it && it->Checkable) action->setChecked(it->Checked);
    }
    for (auto& [key, menu] : fSubmenus) {
        const TMenuItem* it = fForm.FindItem(key.first, key.second);
        // Submenus follow the item's plain Enabled flag rather than ItemRunnable.
        menu->setEnabled(it && it->Enabled);
    }
}

void MainWindow::RefreshShell() {
    const TMainForm& f = fForm;
    fPanel13->setVisible(f.Shell.Panel13Visible);
    // The layout is flushed only when the side panel's visibility actually changes.
    if (fSidePanel->isVisibleTo(this) != f.Shell.SidePanelVisible) {
        fSidePanel->setVisible(f.Shell.SidePanelVisible);
        // Lay the splitter out now, so the view has its new size before the logic fits a picture.
        fSplitter->refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    fToolBar1->setVisible(!f.Shell.ModernStyle);
    fToolBar3->setVisible(f.Shell.ModernStyle);
    fSaveFrame->setVisible(f.Shell.PresetButtonsVisible);
    fLoadFrame->setVisible(f.Shell.PresetButtonsVisible);
    fProgress->setVisible(f.Shell.PBRVisible);
    // The range maximum is at least 1 and the position is clamped into it. PBRMax 0 with position
    // 5 gives the range 0 to 1 and the value 1.
    fProgress->setRange(0, std::max(1, f.Shell.PBRMax));
    fProgress->setValue(std::clamp(f.Shell.PBRPosition, 0, std::max(1, f.Shell.PBRMax)));
    fStatus0->setText(Q(f.Shell.StatusPanel0));
    fStatus1->setText(f.Doc.Empty() ? QString() : Q(f.Shell.StatusPanel1));
    ShowZoom();
    RefreshActions();
}

// ---- Scale box --------------------------------------------------------------------------------

void MainWindow::ShowZoom() {
    const TZoomModel& z = fForm.Zoom;
    // fShowingZoom marks the text change as programmatic, so ScaleComboEdited ignores it.
    fShowingZoom = true;
    fScaleCombo->setEditText(Q(z.Text));
    // CaretPos counts bytes of the UTF-8 text. It is clamped to the text length, and its prefix is
    // converted to find the QString position: a caret after one two-byte letter lands at 1.
    if (QLineEdit* edit = fScaleCombo->lineEdit())
        edit->setCursorPosition(
            int(Q(z.Text.substr(0, std::size_t(std::clamp<int>(z.CaretPos, 0, int(z.Text.size()))))).size()));
    fShowingZoom = false;
}

// Copies the typed text into the model and runs the scale handler. fEditingScale stops the view
// subscription from rewriting the box mid-typing, and the final ShowZoom shows the handler's text
// and caret.
void MainWindow::ScaleComboEdited(const QString& text) {
    if (fShowingZoom) return;
    fForm.Zoom.Text = text.toStdString();
    fEditingScale = true;
    Guard([this] { ScaleComboChange(fForm.Zoom, fForm.Doc); });
    fEditingScale = false;
    ShowZoom();
}

// ---- Opening, closing, placement --------------------------------------------------------------

bool MainWindow::OpenFile(const std::string& fileName) {
    // Stays false if opening throws; the shell is refreshed either way.
    bool opened = false;
    Guard([&] { opened = fForm.Files.OpenDroppedFile(fileName); });
    AfterCommand();
    return opened;
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Runs only on the first show; later shows, such as after minimising, pass straight through.
    if (fShown) return;
    fShown = true;
    // The command-line file opens once the window is on the screen, so a slow or failing load
    // shows over the window rather than before it.
    QTimer::singleShot(0, this, [this] {
        Guard([this] { fForm.FormShow(fArgs); });
        AfterCommand();
    });
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // A close the form already started through Closed is accepted without another query.
    if (fForm.Closed) {
        e->accept();
        return;
    }
    // Placement is stored first, so the form holds the current geometry before it is asked.
    StorePlacement();
    bool allowed = false;
    // allowed stays false if CloseQuery throws, so an error keeps the window open.
    Guard([&] { allowed = fForm.CloseQuery(); });
    if (!allowed) {
        e->ignore();
        RefreshShell();
        return;
    }
    // The window closes even if FormClose throws.
    Guard([&] { fForm.FormClose(); }); // a settings file that cannot be written is reported
    e->accept();
}

// WindowState 0 is normal, 1 minimised and 2 maximised; position and size are applied only in the
// normal state. fPlacing stops the move and resize events sent during these calls from writing
// back.
void MainWindow::ApplyPlacement() {
    fPlacing = true;
    const TMainForm& f = fForm;
    if (f.WindowState == 0) {
        resize(f.Width, f.Height);
        move(f.Left, f.Top);
    }
    if (f.WindowState == 2)
        setWindowState(Qt::WindowMaximized);
    else if (f.WindowState == 1)
        setWindowState(Qt::WindowMinimized);
    fPlacing = false;
}

void MainWindow::StorePlacement() {
    if (fPlacing) return;
    TMainForm& f = fForm;
    const Qt::WindowStates s = windowState();
    // Minimised wins; full screen is stored as maximised. Geometry is saved only in the normal
    // state, so the last normal size and place survive a maximise.
    f.WindowState = s & Qt::WindowMinimized ? 1 : (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? 2 : 0;
    if (f.WindowState == 0) {
        f.Left = pos().x();
        f.Top = pos().y();
        f.Width = width();
        f.Height = height();
    }
}

void MainWindow::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    StorePlacement();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    StorePlacement();
    // The form gets the status bar's width on every resize.
    fForm.Shell.StatusBarClientWidth = statusBar()->width();
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) StorePlacement();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    const QMimeData* m = e->mimeData();
    // Only a drag whose first URL is a local file is accepted; any further URLs are ignored.
    if (m && m->hasUrls() && !m->urls().isEmpty() && m->urls().first().isLocalFile())
        e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    const QMimeData* m = e->mimeData();
    if (!m || !m->hasUrls() || m->urls().isEmpty() || !m->urls().first().isLocalFile()) return;
    e->acceptProposedAction();
    const std::string name = m->urls().first().toLocalFile().toStdString();
    // Not inside the drag source's event: the question box and the load run from the event loop.
    QTimer::singleShot(0, this, [this, name] { OpenFile(name); });
}

// ---- Keys and clicks --------------------------------------------------------------------------

// Space is "Просмотр" while the view or the window itself has the focus; a focused button,
// check box or edit field keeps its own meaning of Space (press, toggle, type a blank).
// The key travels up from the focused widget through its parents; only a control that has a use
// for Space takes it, so from the view (or a plain container) it still reaches the shortcut.
bool MainWindow::SpaceBelongsToFocus(QObject* watched) const {
    auto* w = qobject_cast<QWidget*>(watched);
    // Widgets of other windows, the view and anything inside it give false, so Space there reaches
    // the shortcut.
    if (!w || w->window() != this || w == fView || fView->isAncestorOf(w)) return false;
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSlider*>(w) ||
           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QPlainTextEdit*>(w);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    // ShortcutOverride comes before the shortcut map acts; accepting it makes Qt deliver Space as
    // an ordinary key press.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The keypad flag is masked out, so Space with no other modifier counts from either key.
        if (k->key() == Qt::Key_Space && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            SpaceBelongsToFocus(watched)) {
            e->accept(); // the focused control takes the key; the shortcut does not fire
            return true;
        }
    }
    if (watched == fToolBar1 && e->type() == QEvent::MouseButtonPress) {
        // Only the bar's own empty part: presses on its buttons go to the buttons.
        fForm.ControlBarClick();
    }
    return QMainWindow::eventFilter(watched, e);
}

// Reads back the text currently shown in the first status panel.
QString MainWindow::FileNameText() const {
    return fStatus0->text();
}

// Reads back the text currently shown in the second status panel, which is empty while no picture
// is open.
QString MainWindow::SizeText() const {
    return fStatus1->text();
}

} // namespace kv::ui
