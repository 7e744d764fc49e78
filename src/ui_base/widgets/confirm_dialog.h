#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

class QWidget;

// Asks a yes/no question in a modal dialog over `parent`'s window and answers
// true only for the confirming button. Closing the dialog any other way (Escape,
// the window's close button, the parent going away) answers false. The texts
// are shown as given (callers translate them).
QCoro::Task<bool> askToConfirm(QWidget* parent, QString title, QString text, QString cancelLabel,
                               QString confirmLabel, bool destructive = false);

// Shows a notice with one closing button over `parent`'s window; done when it
// closes, whichever way. The texts are shown as given.
QCoro::Task<> showNotice(QWidget* parent, QString title, QString text,
                         QString button = QStringLiteral("OK"),
                         QString objectName = QStringLiteral("noticeDialog"));
