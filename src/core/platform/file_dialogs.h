#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

// Asks the user for files. The real dialogs need widgets, so they live with
// the UI (QtFileDialogs, installed at start-up); tests install
// MemoryFileDialogs and say what the "user" picks.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // One existing file to open, `filter` as QFileDialog takes it
    // ("Images (*.png *.jpg)"); none when cancelled.
    virtual QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString title,
                                                         QString filter) = 0;

    // Where to save a new file: `proposedName` as the suggested name, `filter`
    // as openFile takes it (empty: any file); none when cancelled. Without a
    // parent the dialog belongs to the active window.
    virtual QCoro::Task<std::optional<QString>> saveFile(QWidget* parent, QString title,
                                                         QString proposedName, QString filter);

    // Where a save dialog starts, always an absolute path in a folder that
    // exists: a bare proposed name goes into the user's Documents folder
    // (made when missing, as in a fresh profile; the home folder when it
    // cannot be made), never the program's working folder; a name with a
    // folder of its own stays as it is.
    static QString startPath(const QString& proposedName);
    // Where an open dialog starts: that Documents folder.
    static QString startFolder();

    // The installed dialogs; until some are installed, every question is
    // answered as cancelled.
    static FileDialogs& instance();
    static void install(std::unique_ptr<FileDialogs> dialogs);
};

// Answers from a list given in advance; records every question asked.
class MemoryFileDialogs : public FileDialogs {
public:
    struct Question {
        QString title;
        QString filter;
        QString proposedName;  // save questions only
    };

    // What the next openFile or saveFile answers; none (or an empty path) is
    // a cancel.
    void answerNext(std::optional<QString> path) { m_next = std::move(path); }
    const QList<Question>& questions() const { return m_questions; }

    QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString title,
                                                 QString filter) override;
    QCoro::Task<std::optional<QString>> saveFile(QWidget* parent, QString title,
                                                 QString proposedName, QString filter) override;

private:
    std::optional<QString> m_next;
    QList<Question> m_questions;
};
