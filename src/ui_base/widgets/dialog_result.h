#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>

// Opens `dialog` window-modal and completes with its result code once it
// finishes; with QDialog::Rejected when it is destroyed first. The dialog is
// not deleted: the caller reads what it needs, then deletes it.
QCoro::Task<int> awaitDialog(QDialog* dialog);

// Opens `dialog` (deleted once closed) as the one dialog of its kind a screen
// keeps open, held in `held`; each time it asks to save, `save` runs with it
// (a pointer that turns null once it has closed).
template <typename Dialog, typename Save>
void openHeldDialog(QObject* context, QPointer<Dialog>& held, Dialog* dialog, Save save) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    held = dialog;
    QObject::connect(dialog, &Dialog::saveRequested, context,
                     [dialog, save] { save(QPointer<Dialog>(dialog)); });
    dialog->open();
}
