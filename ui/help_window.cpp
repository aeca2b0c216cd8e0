/*
 * Builds a modeless help window: a row of back, forward and contents tool buttons above a text
 * browser. The browser's history signals switch the arrows on and off, and each page change
 * retitles the window. ShowPage is the entry point: it records the page as the contents target,
 * loads it and brings the window forward. The contents button does nothing until ShowPage has been
 * called once.
 */
#include "ui/help_window.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::ui {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpWindow");
    setWindowTitle(QStringLiteral("Справка"));
    setAttribute(Qt::WA_DeleteOnClose, false); // kept and shown again by the next "Справка"
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    // Each button shows its caption beside a style icon and is appended to the row in call order,
    // so the three calls below fix their order on screen.
    auto button = [this, row](const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row->addWidget(b);
        return b;
    };
    fBack = button(QStringLiteral("Назад"), QStyle::SP_ArrowBack);
    fForward = button(QStringLiteral("Вперёд"), QStyle::SP_ArrowForward);
    fHome = button(QStringLiteral("Содержание"), QStyle::SP_DirHomeIcon);
    row->addStretch(1);
    column->addLayout(row);

    fBrowser = new QTextBrowser(this);
    fBrowser->setObjectName("HelpBrowser");
    fBrowser->setOpenLinks(true);         // relative links load the next page here
    fBrowser->setOpenExternalLinks(true); // web addresses go to the browser
    column->addWidget(fBrowser, 1);

    // Both arrows start disabled; the availability signals connected below turn them on once the
    // browser has history in that direction.
    fBack->setEnabled(false);
    fForward->setEnabled(false);
    connect(fBack, &QToolButton::clicked, fBrowser, &QTextBrowser::backward);
    connect(fForward, &QToolButton::clicked, fBrowser, &QTextBrowser::forward);
    connect(fHome, &QToolButton::clicked, this, [this] {
        // Before any ShowPage the contents URL is empty and invalid, so a click is ignored.
        if (fContents.isValid()) fBrowser->setSource(fContents);
    });
    connect(fBrowser, &QTextBrowser::backwardAvailable, fBack, &QToolButton::setEnabled);
    connect(fBrowser, &QTextBrowser::forwardAvailable, fForward, &QToolButton::setEnabled);
    connect(fBrowser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = fBrowser->documentTitle();
        // A page without a title falls back to the fixed window title.
        setWindowTitle(title.isEmpty() ? QStringLiteral("Справка") : title);
    });
    resize(760, 620);
}

void HelpWindow::ShowPage(const QString& fileName) {
    // Every call replaces the contents target, so the contents button returns to the most recently
    // requested page, not the first one.
    fContents = QUrl::fromLocalFile(fileName);
    fBrowser->setSource(fContents);
    show();
    // Raising and activating also brings forward a window that was already open behind others.
    raise();
    activateWindow();
}

QUrl HelpWindow::CurrentPage() const {
    return fBrowser->source();
}

} // namespace kv::ui
