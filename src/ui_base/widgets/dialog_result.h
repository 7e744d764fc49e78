#pragma once

#include <qcoro/qcorotask.h>

class QDialog;

// Opens `dialog` window-modal and completes with its result code once it
// finishes; with QDialog::Rejected when it is destroyed first. The dialog is
// not deleted: the caller reads what it needs, then deletes it.
QCoro::Task<int> awaitDialog(QDialog* dialog);
