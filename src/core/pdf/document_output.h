#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

// Where a finished PDF goes: the print dialog, the system's viewer, the
// platform's share operation. One instance per process; tests install a
// fake that records what it was handed.
class DocumentOutput {
public:
    virtual ~DocumentOutput() = default;

    // Opens the system print dialog for the document; done when the dialog
    // has been handled. Raises AppError when printing is not possible.
    // `jobName` names the job and the file a "print to file" proposes.
    virtual QCoro::Task<> print(QByteArray pdf, QString jobName) = 0;
    // The file the last print() wrote, when the user printed to a file;
    // empty otherwise.
    virtual QString printedFile() const { return {}; }
    // Opens a saved file in its default application; false when nothing
    // could open it.
    virtual bool open(const QString& path) = 0;
    // Hands the document to the platform's share operation under `fileName`.
    virtual QCoro::Task<> share(QByteArray pdf, QString fileName) = 0;
    // The print dialog for a roll receipt, offering the roll `widthMm` wide
    // with `marginMm` on every side. Without a roll printer: print().
    virtual QCoro::Task<> printRoll(QByteArray pdf, QString jobName, double widthMm,
                                    double marginMm);
    // Whether this platform can print, respectively share, at all.
    virtual bool canPrint() const { return true; }
    virtual bool canShare() const { return true; }

    static DocumentOutput& current();
    // Replaces the output; null restores the real one. Not owned.
    static void setForTesting(DocumentOutput* output);
};
