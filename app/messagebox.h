#pragma once

#include <QString>

class QWidget;

namespace zrm {

// The program's message box: title "ZRM", the text, an OK button, no icon.
void showMessage(QWidget* parent, const QString& text);

// A question with Yes and No; true for Yes.
bool askYesNo(QWidget* parent, const QString& text);

} // namespace zrm
