/*
 * Places widgets laid out in twips by converting position and size to pixels at the widget's own
 * scale, and supplies the matching font.
 */
#include "views/twiplayout.h"

#include "views/canvas.h"

namespace zrm {

void placeTwips(QWidget* widget, TwipRect r) {
    const double scale = Canvas::pixelsPerTwip(*widget);
    widget->setGeometry(twipsToPixels(r.left, scale), twipsToPixels(r.top, scale),
                        twipsToPixels(r.width, scale), twipsToPixels(r.height, scale));
}

QFont smallSansFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    // Steers the substitute when the family isn't installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

} // namespace zrm
