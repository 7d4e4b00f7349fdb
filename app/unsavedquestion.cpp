/*
 * Shows a modal box and turns the button pressed into an UnsavedAnswer. Save is the default
 * button; Escape or closing the box counts as Cancel, so dismissing it never discards the
 * recording.
 */
#include "app/unsavedquestion.h"

#include <QMessageBox>

namespace zrm {

UnsavedAnswer askAboutUnsavedRecording(QWidget* parent) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ZRM"),
                    QString::fromLatin1(kUnsavedRecordingQuestion),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return UnsavedAnswer::Save;
    case QMessageBox::Discard:
        return UnsavedAnswer::Discard;
    default:
        return UnsavedAnswer::Cancel;
    }
}

} // namespace zrm
