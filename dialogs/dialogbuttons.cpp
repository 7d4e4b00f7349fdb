/*
 * Builds the button pair the dialogs share; OK is left unconnected, so the caller decides what has
 * to happen before the dialog is accepted.
 */
#include "dialogs/dialogbuttons.h"

#include <QDialog>
#include <QPushButton>

namespace zrm {

OkCancel makeOkCancel(QDialog* dialog, const QString& okText, const QString& cancelText) {
    // The dialog is the parent and deletes both buttons.
    auto* ok = new QPushButton(okText, dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

} // namespace zrm
