#include "views/messagefit.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <vector>

namespace zrm {

namespace {

const QChar kEllipsis(0x2026);

// A path or address shortened further tells too little: the whole message
// gives way instead.
constexpr qsizetype kFewestOfPath = 10;

// A word's end may carry the sentence's punctuation ("name.000:", "…").
bool pathOrAddress(QStringView word) {
    while (!word.isEmpty() && QStringView(u",;:.\u2026)").contains(word.back()))
        word.chop(1);
    return std::any_of(word.begin(), word.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('@') ||
               c == QLatin1Char('.') || c == QLatin1Char(':');
    });
}

// The word with kept of its characters around "…": a third from its start,
// the rest from its end.
QString keptAround(const QString& word, qsizetype kept) {
    qsizetype head = kept / 3;
    qsizetype tail = kept - head;
    // A character outside the basic plane is kept whole or dropped.
    if (head > 0 && word[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && word[word.size() - tail].isLowSurrogate())
        --tail;
    return word.left(head) + kEllipsis + word.right(tail);
}

// The word shortened as little as fits into width, keeping fewest of its
// characters or more; as far as that goes when nothing fits.
QString shortenedWord(const QString& word, const QFontMetrics& metrics, int width,
                      qsizetype fewest) {
    qsizetype low = std::min(fewest, word.size() - 1), high = word.size() - 1;
    if (high < low)
        return word;
    if (metrics.horizontalAdvance(keptAround(word, low)) > width)
        return keptAround(word, low);
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(keptAround(word, middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return keptAround(word, low);
}

} // namespace

QString fittedMessage(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QStringList words = text.split(QLatin1Char(' '));
    // A path with blanks in it runs from a word that starts it to the last
    // word with a folder in it ("as /home/me/bench runs/volts.000").
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!words[i].startsWith(QLatin1Char('/')) && !words[i].startsWith(QStringLiteral("~/")))
            continue;
        qsizetype last = words.size() - 1;
        while (last > i && !words[last].contains(QLatin1Char('/')))
            --last;
        for (qsizetype j = i + 1; j <= last; ++j)
            words[i] += QLatin1Char(' ') + words[j];
        words.remove(i + 1, last - i);
    }
    // Several paths or addresses give way in turn, the longest first.
    std::vector<qsizetype> paths;
    for (qsizetype i = 0; i < words.size(); ++i)
        if (pathOrAddress(words[i]))
            paths.push_back(i);
    std::stable_sort(paths.begin(), paths.end(), [&words](qsizetype a, qsizetype b) {
        return words[a].size() > words[b].size();
    });
    for (const qsizetype i : paths) {
        const QString word = words[i];
        words[i].clear();
        const int room = width - metrics.horizontalAdvance(words.join(QLatin1Char(' ')));
        words[i] = shortenedWord(word, metrics, room, kFewestOfPath);
        const QString shortened = words.join(QLatin1Char(' '));
        if (metrics.horizontalAdvance(shortened) <= width)
            return shortened;
    }
    // A narrow panel: the words before the path give way too, the end stays.
    if (!paths.empty())
        return shortenedWord(text, metrics, width, 2);
    return metrics.elidedText(text, Qt::ElideRight, width);
}

} // namespace zrm
