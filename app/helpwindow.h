#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace zrm {

// The built-in help viewer for ZRM.hlp, an HTML document next to the
// program. One modeless window, created once and raised on every Contents…;
// the main window stays usable beside it.
class HelpWindow : public QWidget {
    Q_OBJECT

  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Loads helpFile afresh (so an edited file shows at once), then shows and
    // raises the window. A missing or unreadable file shows a notice in the
    // window naming the file and the reason.
    void showContents(const QString& helpFile);

    QTextBrowser* browser() const { return m_browser; }

  private:
    void showNotice(const QString& helpFile, const QString& reason);

    QTextBrowser* m_browser = nullptr;
};

} // namespace zrm
