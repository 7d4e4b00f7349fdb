#include "app/helpwindow.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace zrm {

namespace {

// Far beyond any help text; a larger file is not ours and would only stall
// the window while it is laid out.
constexpr qint64 kMaxHelpFileBytes = 4 * 1024 * 1024;

const QString kDefaultTitle = QStringLiteral("ZRM Help");

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(kDefaultTitle);
    m_browser = new QTextBrowser(this);
    // Links to other pages open in the desktop's browser; anchors in the
    // document scroll the window.
    m_browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(680, 720);
}

void HelpWindow::showContents(const QString& helpFile) {
    const QFileInfo info(helpFile);
    if (!info.exists()) {
        showNotice(helpFile, QStringLiteral("The file does not exist."));
    } else if (!info.isFile() || !info.isReadable()) {
        showNotice(helpFile, QStringLiteral("The file cannot be read."));
    } else if (info.size() > kMaxHelpFileBytes) {
        showNotice(helpFile, QStringLiteral("The file is too large to be a help file."));
    } else {
        const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
        if (m_browser->source() == url) {
            m_browser->reload();
        } else {
            m_browser->clearHistory();
            m_browser->setSource(url, QTextDocument::HtmlResource);
        }
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? kDefaultTitle : title);
    }
    show();
    raise();
    activateWindow();
}

void HelpWindow::showNotice(const QString& helpFile, const QString& reason) {
    m_browser->setHtml(QStringLiteral("<h2>Help is not available</h2><p>%1</p><p>%2</p>"
                                      "<p>ZRM looks for its help file ZRM.hlp in the program "
                                      "folder, beside ZRM.ini and ZRM.inf.</p>")
                           .arg(helpFile.toHtmlEscaped(), reason));
    setWindowTitle(kDefaultTitle);
}

} // namespace zrm
