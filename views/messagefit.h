#pragma once

#include <QString>

class QFontMetrics;

namespace zrm {

// text as it fits into width pixels of metrics' font. A text that does not
// fit gives up the middle of its longest path or address (a word holding
// "/", "\", "@", or "." or ":" before its end) for "…": a third of the word
// stays from its start and two thirds from its end, so the file name or the
// port shows. A path with blanks runs from the word that starts it with "/"
// to the last word holding a "/". Where one is not enough the next longest
// gives way too; where the paths cannot make room keeping ten characters
// each, the whole text gives up its middle in the same way. A text without a
// path is cut at its end with "…".
QString fittedMessage(const QString& text, const QFontMetrics& metrics, int width);

} // namespace zrm
