/*
 * Runs message boxes modally with exec, so a call returns only once the user has answered.
 */
#include "views/messagebox.h"

#include <QMessageBox>

namespace zrm {

void showMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ZRM"), text, QMessageBox::Ok, parent);
    box.exec();
}

// The handler keeps the bare pointer, so parent must outlive it.
MessageHandler messageBoxHandler(QWidget* parent) {
    return [parent](const QString& text) { showMessage(parent, text); };
}

bool askYesNo(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ZRM"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Escape answers No.
    return box.exec() == QMessageBox::Yes;
}

} // namespace zrm
