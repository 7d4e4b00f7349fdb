#pragma once

#include "views/celltext.h"

#include <QLabel>
#include <QString>

#include <memory>
#include <optional>

namespace zrm {

// A status bar panel: a label that shapes a new text once, for the width it
// needs and for every paint after, where a plain label shapes it again at
// each. The statistics take a new text with nearly every packet.
class StatusPanel : public QLabel {
  public:
    explicit StatusPanel(QWidget* parent = nullptr);

    // Shapes with a shaper other panels in the same font use too: what one
    // has learnt of a character the others need not learn again.
    void shareShaper(std::shared_ptr<PlainShaper> shaper);

    // Shows text; nothing happens when it is the text shown.
    void showText(const QString& text);
    // Pixels the text shown takes.
    qreal textWidth() const;
    // A text wider than the panel is shown shortened to its width (see
    // fittedMessage) instead of cut off at the edge; text() stays whole.
    void setShortenedToFit(bool on);
    // The text as the panel draws it.
    QString shownText() const;

    // A panel of fixed size hints at that size. The status bar asks every
    // panel with a new text for its hints whenever it lays itself out (panel
    // 1 has a new message), and the label's own lay the whole text out again.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    const CellText& shaped() const;
    // The contents less the margin and the indent: where the text is drawn.
    QRect textArea() const;
    // Where the panel looks different with after than with before.
    QRect changedPart(const CellText& before, const CellText& after);

    // text as the panel draws it at its present width.
    QString fitted(const QString& text) const;

    mutable std::optional<CellText> m_shaped;
    std::shared_ptr<PlainShaper> m_shaper;
    bool m_shortened = false;
};

// Holds a panel that takes whatever room the status bar leaves, the size of
// the slot. A label with a new text asks its layout for a new size, and the
// status bar's layout then asks the window's, which lays out the whole window
// again, though such a panel's size never depends on its text. Held by a slot
// without a layout, the ask ends in the slot.
class StatusPanelSlot : public QWidget {
  public:
    // The panel becomes the slot's child; the slot goes into the layout in
    // its place.
    explicit StatusPanelSlot(StatusPanel* panel, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    StatusPanel* m_panel;
};

} // namespace zrm
