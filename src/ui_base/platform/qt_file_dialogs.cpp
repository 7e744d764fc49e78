#include "ui_base/platform/qt_file_dialogs.h"

#include <qcoro/qcorosignal.h>
#include <QFileDialog>
#include <QPointer>

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QWidget* parent, QString title,
                                                            QString filter) {
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title, QString(), filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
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
