#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QDialog;
class QWidget;

// Marks a page (or a dialog) that may hold work the user has not saved. Every
// way the user leaves it — Escape, the back button, the side menu, a shortcut
// to another page, closing the window — asks through mayLeave first, and a
// page holding changes asks "Discard changes?" (Discard / Keep editing).
// Leaving by the program (after a save) does not ask.
class LeaveGuard : public QObject {
    Q_OBJECT
public:
    using UnsavedCheck = std::function<bool()>;

    // Guards `page`: `unsaved` answers whether it now holds changes not saved.
    static void install(QWidget* page, UnsavedCheck unsaved);
    // Whether `page`, or a guarded widget inside it, holds unsaved changes.
    static bool hasUnsavedChanges(const QWidget* page);
    // True when none of `pages` holds unsaved changes, or the user chose
    // Discard; false for Keep editing (or the question closed any other way).
    static QCoro::Task<bool> mayLeave(QList<QPointer<QWidget>> pages);

    // Guards a dialog with fields: Escape and the window's close button ask
    // first once a field differs from how it was when the dialog was shown
    // (its own Cancel button is the user's choice and does not ask). A dialog
    // that knows its changes better (a form whose lines are rebuilt) tells
    // them through `unsaved`.
    static void guardDialog(QDialog* dialog, UnsavedCheck unsaved = {});

private:
    explicit LeaveGuard(QWidget* page, UnsavedCheck unsaved);
    UnsavedCheck m_unsaved;
};
