#pragma once

#include "views/celltext.h"

#include <QLabel>
#include <QString>

#include <optional>

namespace zrm {

// A status bar panel: a label that shapes a new text once, for the width it
// needs and for every paint after, where a plain label shapes it again at
// each. The statistics take a new text with nearly every packet.
class StatusPanel : public QLabel {
  public:
    explicit StatusPanel(QWidget* parent = nullptr);

    // Shows text; nothing happens when it is the text shown.
    void showText(const QString& text);
    // Pixels the text shown takes.
    qreal textWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    const CellText& shaped() const;
    // The contents less the margin and the indent: where the text is drawn.
    QRect textArea() const;
    // Where the panel looks different with after than with before.
    QRect changedPart(const CellText& before, const CellText& after);

    mutable std::optional<CellText> m_shaped;
    mutable PlainShaper m_shaper;
};

} // namespace zrm
