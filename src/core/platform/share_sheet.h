#pragma once

#include "core/utils/app_error.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

// The file was saved, but nothing here could show it to the user: no
// failure of the save, so callers say it was saved and where.
class FolderNotShown : public AppError {
public:
    explicit FolderNotShown(QString folder);
    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
};

// Offers a saved file to the user to pass on (mail, a pen drive, a chat),
// with a line of text that goes with it. Tests install MemoryShareSheet.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;

    // Done when the offer has been handled; raises FolderNotShown when the
    // file is there but could not be shown, AppError when it could not be
    // offered.
    virtual QCoro::Task<> shareFile(QString path, QString text) = 0;

    // The installed sheet; the system's until another is installed.
    static ShareSheet& instance();
    // Installs `sheet`; none restores the system's.
    static void install(std::unique_ptr<ShareSheet> sheet);
};

// A desktop has no share sheet: the file's folder opens with the file in it,
// so the user can pick it up from there.
class SystemShareSheet : public ShareSheet {
public:
    QCoro::Task<> shareFile(QString path, QString text) override;
};

// Records every file offered (path and text); fails when told to.
class MemoryShareSheet : public ShareSheet {
public:
    QCoro::Task<> shareFile(QString path, QString text) override;
    void setFailure(const QString& text) { m_failure = text; }
    // Every offer answers that nothing could show the file's folder.
    void setFolderNotShown(bool notShown) { m_folderNotShown = notShown; }
    const QList<QPair<QString, QString>>& shared() const { return m_shared; }

private:
    QString m_failure;
    bool m_folderNotShown = false;
    QList<QPair<QString, QString>> m_shared;
};
