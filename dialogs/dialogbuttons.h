#pragma once

#include <QString>

class QDialog;
class QPushButton;

namespace zrm {

struct OkCancel {
    QPushButton* ok;
    QPushButton* cancel;
};

// The OK button (the default, named btnOK) and the Cancel button (named
// btnCancel, rejecting the dialog) of a settings dialog.
OkCancel makeOkCancel(QDialog* dialog, const QString& okText = QStringLiteral("&OK"),
                      const QString& cancelText = QStringLiteral("&Cancel"));

} // namespace zrm
