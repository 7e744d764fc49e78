#pragma once

#include "core/export/export_format.h"
#include "core/utils/app_error.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <optional>

// The user stopped an export; nothing was saved and nothing is to be shown.
class TableModel;

class ExportCancelled : public AppError {
public:
    ExportCancelled() : AppError(QStringLiteral("Export cancelled")) {}
};

// The progress of one long export, and the user's wish to stop it: the page
// fetches report the rows gathered and stop before the next request once
// cancel() was called.
class ExportProgress : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // Raises ExportCancelled when cancelled.
    void check() const;
    void report(int rowsDone, int rowsTotal) { emit progressed(rowsDone, rowsTotal); }

signals:
    void progressed(int rowsDone, int rowsTotal);

private:
    bool m_cancelled = false;
};

// Whole-table and whole-business exports. Static, holds nothing between
// calls. Every file is built in memory, then the save dialog asks where it
// goes; a cancelled dialog is no failure (the result is none). Failures of
// the server, of a reply's shape or of writing the file propagate.
class ExportService {
public:
    // How a workbook looks: a table saved from a screen (a wide first
    // column), or a fixed report of the reports hub (bold headers on blue,
    // every column 20 wide).
    enum class Look { Table, Report };

    // Today's date stamp, year-month-day.
    static QString today();

    // A screen's table as CSV or as a one-sheet workbook named after `title`,
    // saved as "<stem>_<date>.csv|xlsx": the model's exported columns and
    // export values, every row whatever a view filters. The model is read
    // before this returns. None when cancelled or the workbook could not be
    // encoded.
    static QCoro::Task<std::optional<QString>> saveTable(const TableModel& model, QString title,
                                                         bool asXlsx);

    // Asks where to save `fileName` (filtered on its extension), adds the
    // extension when the chosen path lacks it, writes the bytes (flushed)
    // off the UI thread and answers the path; none when cancelled.
    static QCoro::Task<std::optional<QString>> deliverFile(QByteArray bytes, QString fileName);

    // Every row of every page of a server list, 200 rows a request, in page
    // order. Stops when the rows reach the reply's total, or on an empty or
    // short page; a reply without a total ends after its first page.
    static QCoro::Task<QList<QJsonObject>> fetchAllPages(QString path, QUrlQuery params,
                                                         QString listKey = QStringLiteral("data"),
                                                         QPointer<ExportProgress> progress = {});

    static QString buildCsv(const QList<ExportRow>& table) { return ExportFormat::buildCsv(table); }
    static QCoro::Task<std::optional<QString>> deliverCsv(QString csv, QString fileName);

    // The fixed report files of the reports hub.
    static QCoro::Task<> exportSalesInvoices(QPointer<ExportProgress> progress = {});
    static QCoro::Task<> exportSalesInvoicesXlsx(QPointer<ExportProgress> progress = {});
    static QCoro::Task<> exportPurchaseInvoices(QPointer<ExportProgress> progress = {});
    static QCoro::Task<> exportOutstanding(QString partyType);
    static QCoro::Task<> exportOutstandingXlsx(QString partyType);
    static QCoro::Task<> exportStockSummary(QPointer<ExportProgress> progress = {});
    static QCoro::Task<> exportDayBook(QPointer<ExportProgress> progress = {});
    static QCoro::Task<> exportProfitLoss(QString from, QString to);
    static QCoro::Task<> exportProfitLossXlsx();

    // Every sales and purchase invoice as one Tally import file.
    static QCoro::Task<> exportTallyXml(QPointer<ExportProgress> progress = {});

    // The workbook bytes of a model's exported columns (tests and
    // benchmarks look inside them); empty when it cannot be encoded. The
    // model is read before this returns.
    static QCoro::Task<QByteArray> workbook(const TableModel& model, QString sheetName,
                                            Look look = Look::Table);
    static QCoro::Task<QByteArray> workbook(ExportSheet sheet, QString sheetName, Look look);
};
