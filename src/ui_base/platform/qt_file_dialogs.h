#pragma once

#include "core/platform/file_dialogs.h"

// The platform's own file dialogs (QFileDialog), opened window-modal so the
// event loop keeps running while the user chooses.
class QtFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString title,
                                                 QString filter) override;
    QCoro::Task<std::optional<QString>> saveFile(QWidget* parent, QString title,
                                                 QString proposedName, QString filter) override;
};
