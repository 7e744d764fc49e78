/*
 * Delivers a finished PDF on a desktop by printing it, opening it or passing it on as a temporary
 * file. Failures to print or share become AppError, while open() reports its own as false. Callers
 * reach the process-wide output through current(), which checks the test override on each call and
 * otherwise gives one static instance.
 */
#include "core/pdf/document_output.h"
#include "core/pdf/pdf_printer.h"

#include "core/platform/app_folders.h"
#include "core/platform/app_modules.h"
#include "core/utils/app_error.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

class SystemOutput final : public DocumentOutput {
public:
    QCoro::Task<> print(QByteArray pdf, QString jobName) override {
        PdfPrinter* printer =
            co_await AppModules::load<PdfPrinter>(QString::fromLatin1(PdfPrinter::kModule));
        // Cleared before the printer runs, so an error it reports cannot leave an earlier job's
        // file in printedFile().
        m_printed.clear();
        const QString error = printer->print(pdf, jobName);
        if (!error.isEmpty())
            throw AppError(error);
        m_printed = printer->savedFile();
    }
    QString printedFile() const override { return m_printed; }
    QCoro::Task<> printRoll(QByteArray pdf, QString jobName, double widthMm,
                            double marginMm) override {
        RollPdfPrinter* printer =
            co_await AppModules::load<RollPdfPrinter>(QString::fromLatin1(RollPdfPrinter::kModule));
        const QString error = printer->print(pdf, jobName, widthMm, marginMm);
        if (!error.isEmpty())
            throw AppError(error);
    }
    bool open(const QString& path) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    // A desktop has no share sheet: the file goes to the temporary folder
    // and opens from there, so the user can pass it on.
    QCoro::Task<> share(QByteArray pdf, QString fileName) override {
        const QString dir = AppFolders::temporary();
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(fileName);
        QFile file(path);
        // A short write counts as a failure too. flush() pushes out the buffered bytes, so their
        // error shows here and not after a viewer has opened a truncated file.
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.flush()) {
            throw AppError(
                QStringLiteral("The PDF could not be shared: %1").arg(file.errorString()));
        }
        file.close();
        if (!open(path))
            throw AppError(
                QStringLiteral("The PDF could not be shared: no application opens %1.").arg(path));
        co_return;
    }

private:
    QString m_printed;
};

// Returned by reference so that setForTesting() writes the same pointer current() reads.
DocumentOutput*& override() {
    static DocumentOutput* o = nullptr;
    return o;
}

}  // namespace

// The default drops the width and margin and leaves the job to the derived class's print().
QCoro::Task<> DocumentOutput::printRoll(QByteArray pdf, QString jobName, double, double) {
    co_await print(std::move(pdf), std::move(jobName));
}

DocumentOutput& DocumentOutput::current() {
    static SystemOutput system;
    return override() ? *override() : system;
}

void DocumentOutput::setForTesting(DocumentOutput* output) {
    override() = output;
}
