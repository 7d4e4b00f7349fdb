#pragma once

#include "meter/meterstate.h"

#include <QDialog>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zrm {

// frmScale: asks for a zoom rate. The caller sets the label ("X zoom rate:"
// for the graph, "Y zoom rate:" for the graph printout) and the starting
// text, shows the dialog modally and reads GraphXScale once it is accepted;
// OK stores a number greater than 0 there and leaves it otherwise. Cancel
// (or the close box) rejects it and leaves GraphXScale.
class ScaleDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ScaleDialog(Graph& graph, QWidget* parent = nullptr);

    void setLabelText(const QString& text);
    void setText(const QString& text);
    QString text() const;

    // What the key filter of txtX does with a key.
    enum class KeyAction { Pass, PressOk, Swallow };
    static KeyAction keyAction(const QKeyEvent& event);

    // The characters a zoom rate is typed with; any other is dropped from
    // pasted or dropped text.
    static QString filteredText(const QString& text);

    // The leading number of a text after blanks: sign, digits and one point;
    // 0 when there is none.
    static double leadingNumber(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void okClicked();
    void textEdited(const QString& text);

    Graph& m_graph;
    QLabel* m_label1;  // the prompt above the zoom box
    QLineEdit* m_txtX; // the new X zoom
    QPushButton* m_btnOK;
    QPushButton* m_btnCancel;
};

} // namespace zrm
