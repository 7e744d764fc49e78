#include "core/platform/file_dialogs.h"

#include "core/platform/app_folders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Stands in until the UI installs the real dialogs: a program without
// windows has nobody to ask.
class NoFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QWidget*, QString, QString) override {
        co_return std::nullopt;
    }
};

std::unique_ptr<FileDialogs>& slot() {
    static std::unique_ptr<FileDialogs> dialogs;
    return dialogs;
}

}  // namespace

QCoro::Task<std::optional<QString>> FileDialogs::saveFile(QWidget*, QString, QString, QString) {
    co_return std::nullopt;
}

QString FileDialogs::startFolder() {
    // A fresh profile has no Documents folder: it is made, and where it
    // cannot be, the dialog starts at home. Never a folder that is not there.
    const QString documents = AppFolders::documents();
    if (!documents.isEmpty() && QDir().mkpath(documents))
        return QDir(documents).absolutePath();
    return QDir::homePath();
}

QString FileDialogs::startPath(const QString& proposedName) {
    if (proposedName.isEmpty())
        return startFolder();
    if (QFileInfo(proposedName).isAbsolute())
        return proposedName;
    return QDir(startFolder()).filePath(proposedName);
}

FileDialogs& FileDialogs::instance() {
    if (!slot())
        slot() = std::make_unique<NoFileDialogs>();
    return *slot();
}

void FileDialogs::install(std::unique_ptr<FileDialogs> dialogs) {
    slot() = std::move(dialogs);
}

QCoro::Task<std::optional<QString>> MemoryFileDialogs::openFile(QWidget*, QString title,
                                                                QString filter) {
    m_questions.append({title, filter});
    std::optional<QString> answer = m_next;
    if (answer && answer->isEmpty())
        answer.reset();
    co_return answer;
}

QCoro::Task<std::optional<QString>> MemoryFileDialogs::saveFile(QWidget*, QString title,
                                                                QString proposedName,
                                                                QString filter) {
    m_questions.append({title, filter, proposedName});
    std::optional<QString> answer = m_next;
    if (answer && answer->isEmpty())
        answer.reset();
    co_return answer;
}
