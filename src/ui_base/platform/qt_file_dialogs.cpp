/*
 * Shows a file dialog and suspends the calling coroutine until it finishes, without a nested event
 * loop. Both methods follow the same path: create, open, await finished, then return the first
 * selected path, or an empty optional when the user cancels.
 */
#include "ui_base/platform/qt_file_dialogs.h"

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QWidget* parent, QString title,
                                                            QString filter) {
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title, startFolder(), filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<QString> chosen;
    // The dialog is a child of parent and can be destroyed with it during the wait; the QPointer
    // then reads null and chosen stays empty.
    if (dialog) {
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen = dialog->selectedFiles().constFirst();
        // Deferred because this code may be running inside the dialog's own finished signal.
        dialog->deleteLater();
    }
    co_return chosen;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QWidget* parent, QString title,
                                                            QString proposedName, QString filter) {
    // Gives the dialog a window to be modal to; it may still be null when no window is active.
    if (!parent)
        parent = QApplication::activeWindow();
    const QString start = startPath(proposedName);
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title, start, filter);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(start);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<QString> chosen;
    if (dialog) {
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen = dialog->selectedFiles().constFirst();
        dialog->deleteLater();
    }
    co_return chosen;
}
