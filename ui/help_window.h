#pragma once
// The editor's own help window, for systems without a program for HTML files: a modeless browser
// over the help pages with back, forward and contents buttons. Links between the pages open in it;
// links to web addresses go to the system's browser.
#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace kv::ui {

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the page (a local HTML file) and makes it the contents page of the "Содержание" button.
    void ShowPage(const QString& fileName);
    QTextBrowser* Browser() const { return fBrowser; }
    QUrl CurrentPage() const;

  private:
    QTextBrowser* fBrowser = nullptr;
    QToolButton* fBack = nullptr;
    QToolButton* fForward = nullptr;
    QToolButton* fHome = nullptr;
    QUrl fContents;
};

} // namespace kv::ui
