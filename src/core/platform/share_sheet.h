#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

// Offers a saved file to the user to pass on (mail, a pen drive, a chat),
// with a line of text that goes with it. Tests install MemoryShareSheet.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;

    // Done when the offer has been handled; raises AppError when the file
    // could not be offered.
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
    const QList<QPair<QString, QString>>& shared() const { return m_shared; }

private:
    QString m_failure;
    QList<QPair<QString, QString>> m_shared;
};
