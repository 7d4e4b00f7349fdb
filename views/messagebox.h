#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zrm {

// The program's message box: title "ZRM", the text, an OK button, no icon.
void showMessage(QWidget* parent, const QString& text);

// Where a window or command sends its messages: the message box over
// `parent`, unless a test puts a handler of its own in its place.
using MessageHandler = std::function<void(const QString&)>;
MessageHandler messageBoxHandler(QWidget* parent);

// A question with Yes and No; true for Yes.
bool askYesNo(QWidget* parent, const QString& text);

} // namespace zrm
