/*
 * Builds CSV, XLSX and XML files from server replies or a table model and saves them where the
 * user chooses. A report typically reads its rows from the API, fills a local TableModel and takes
 * an ExportSheet copy, which becomes CSV text or a workbook encoded in the background. Saving goes
 * through deliverFile, which asks for the path and writes the bytes. Bad replies, a cancelled
 * export and failed writes leave as exceptions, while a dismissed dialog or an empty workbook ends
 * quietly.
 */
#include "core/export/export_service.h"

#include "core/export/report_tables.h"
#include "core/export/xlsx_writer.h"
#include "core/models/table_model.h"
#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/transport/api_service.h"
#include "core/utils/error_utils.h"
#include "core/utils/in_background.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>

namespace {

// Rows asked for per request, and the page size fetchAllPages assumes when a reply names no limit.
constexpr int kPageSize = 200;
constexpr quint32 kHeaderFill = 0x1565C0;

// A whole number read from a reply value's text form; none when absent or
// not a whole number.
std::optional<qint64> wholeNumber(const QJsonValue& v) {
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    bool ok = false;
    // Going through the cell text treats 200 and "200" alike; 1.5 becomes the text 1.5, which
    // toLongLong rejects.
    const qint64 n =
        ExportFormat::cellText(ExportFormat::cellFromJson(v)).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// The list under `key` of a single-request reply: missing counts as no rows;
// anything but a list of objects is a ParseError.
QList<QJsonObject> listOf(const QJsonObject& reply, const QString& key) {
    const QJsonValue list = reply.value(key);
    if (list.isUndefined() || list.isNull())
        return {};
    if (!list.isArray())
        throw ParseError(QStringLiteral("The reply's %1 is not a list").arg(key));
    QList<QJsonObject> rows;
    for (const QJsonValue& v : list.toArray()) {
        // One bad row refuses the whole reply, so an export cannot silently lack rows.
        if (!v.isObject())
            throw ParseError(QStringLiteral("A row of the reply's %1 is not an object").arg(key));
        rows.append(v.toObject());
    }
    return rows;
}

QUrlQuery actionQuery(const QString& action) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), action);
    return q;
}

// Gives names such as sales_invoices_2025-04-01.csv; the date is read when the name is built,
// after the rows have been fetched.
QString datedName(const QString& stem, const QString& extension) {
    return stem + QLatin1Char('_') + ExportService::today() + QLatin1Char('.') + extension;
}

// A table cell into the workbook: numbers stay numbers; a workbook has no
// NaN or infinity, so those stay readable as their text.
void writeCell(XlsxWriter& book, const ExportCell& cell) {
    if (std::holds_alternative<std::monostate>(cell)) {
        book.skip();
    } else if (const auto* integer = std::get_if<qint64>(&cell)) {
        // Passed on as a double, which is exact for whole numbers up to 2^53.
        book.number(double(*integer));
    } else if (const auto* number = std::get_if<double>(&cell); number && std::isfinite(*number)) {
        // The finite test is part of the condition so that NaN and infinity fall through to the
        // text branch.
        book.number(*number);
    } else {
        book.text(ExportFormat::cellText(cell));
    }
}

// Encodes off the UI thread; an empty result means the workbook could not
// be written.
template <typename Fill>
QCoro::Task<QByteArray> encode(Fill fill) {
    // Holds its own copy of fill, and with it the captured sheet, so the background run depends on
    // nothing owned by the caller.
    const auto work = [fill]() {
        QByteArray bytes = fill();
        if (bytes.isEmpty())
            qWarning("Workbook not encoded");
        return bytes;
    };
    co_return co_await inBackground(work);
}

// Drops the path deliverCsv returns: to the caller a dismissed dialog looks like a finished save,
// and only a failed write is reported, by exception.
QCoro::Task<> saveCsv(QList<ExportRow> table, QString fileName) {
    const QString csv = ExportFormat::buildCsv(table);
    co_await ExportService::deliverCsv(csv, fileName);
}

// A fixed report's workbook, saved through deliverFile; nothing when it
// cannot be encoded.
QCoro::Task<> saveReportWorkbook(ExportSheet sheet, QString sheetName, QString fileName) {
    const QByteArray bytes =
        co_await ExportService::workbook(std::move(sheet), sheetName, ExportService::Look::Report);
    // Checked before deliverFile so that the user is not asked for a path when there is nothing to
    // write.
    if (bytes.isEmpty())
        co_return;
    co_await ExportService::deliverFile(bytes, fileName);
}

// Names the file from the title and today's date, as in Stock_Ledger_2025-04-01.xlsx, then encodes
// by format. The result is the saved path, or nullopt when the dialog was dismissed or the
// workbook came out empty; a failed write throws AppError instead.
QCoro::Task<std::optional<QString>> saveSheet(ExportSheet sheet, QString title, bool asXlsx) {
    const QString base = ExportFormat::fileStem(title) + QLatin1Char('_') + ExportService::today();
    if (!asXlsx) {
        const QString csv = ExportFormat::buildCsv(sheet.records());
        co_return co_await ExportService::deliverCsv(csv, base + QStringLiteral(".csv"));
    }
    // Made from the title and not from the file stem, since a sheet name may keep blanks and other
    // characters that fileStem replaces.
    const auto sheetName = ExportFormat::sheetName(title);
    const QByteArray bytes =
        co_await ExportService::workbook(std::move(sheet), sheetName, ExportService::Look::Table);
    if (bytes.isEmpty())
        co_return std::nullopt;
    co_return co_await ExportService::deliverFile(bytes, base + QStringLiteral(".xlsx"));
}

// Any type other than "vendor" counts as receivables; exportOutstandingXlsx picks its sheet name
// by the same test.
QString outstandingStem(const QString& partyType) {
    return partyType == QLatin1String("vendor") ? QStringLiteral("payables")
                                                : QStringLiteral("receivables");
}

// One request without paging: the list in this single reply is taken as complete.
QCoro::Task<QList<QJsonObject>> outstandingRows(QString partyType) {
    QUrlQuery q = actionQuery(QStringLiteral("outstanding"));
    q.addQueryItem(QStringLiteral("type"), partyType);
    const QJsonObject reply =
        co_await ApiService::instance().get(QStringLiteral("/accounting.php"), q);
    co_return listOf(reply, QStringLiteral("data"));
}

QCoro::Task<ReportTables::ProfitLoss> profitLossFigures(QUrlQuery q) {
    const QJsonObject reply =
        co_await ApiService::instance().get(QStringLiteral("/accounting.php"), q);
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // Missing or null data passes and is read as an empty object; any other kind of value is
    // refused.
    if (!data.isUndefined() && !data.isNull() && !data.isObject())
        throw ParseError(QStringLiteral("The profit and loss reply's data is not an object"));
    co_return ReportTables::ProfitLoss::fromJson(data.toObject());
}

}  // namespace

// Cancelling is cooperative: fetchAllPages calls this before each request, so a request already
// under way completes first.
void ExportProgress::check() const {
    if (m_cancelled)
        throw ExportCancelled();
}

QString ExportService::today() {
    return ExportFormat::dateStamp(Clock::today());
}

// Asks for a path, completes its extension and writes the bytes in the background. Returns the
// path written, or nullopt when no path was chosen; a failed write throws AppError with the path
// and the system's message.
QCoro::Task<std::optional<QString>> ExportService::deliverFile(QByteArray bytes, QString fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? fileName.mid(dot + 1) : QString();
    // For report.csv this is "*.csv (*.csv)"; a name without a dot gets no filter and no extension
    // check below.
    const QString filter =
        extension.isEmpty() ? QString() : QStringLiteral("*.%1 (*.%1)").arg(extension);
    std::optional<QString> chosen = co_await FileDialogs::instance().saveFile(
        nullptr, QStringLiteral("Save ") + fileName, fileName, filter);
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    QString path = *chosen;
    // Compared without regard to case: REPORT.CSV is kept, report becomes report.csv, and data.txt
    // becomes data.txt.csv.
    if (!extension.isEmpty() && !path.toLower().endsWith(QLatin1Char('.') + extension.toLower()))
        path += QLatin1Char('.') + extension;
    // The error text, empty when the file was written and flushed.
    const auto write = [path, bytes] {
        // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
        // leaves an existing file as it was.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
            return QString();
        return file.errorString();
    };
    const QString error = co_await inBackground(write);
    // Tests for null, not empty: success is the null QString returned above.
    if (!error.isNull())
        throw AppError(
            QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), error));
    co_return path;
}

// Requests page after page and collects the rows under listKey in reply order. With a total of 450
// and a limit of 200 it reads 200, 200 and 50 rows, then stops as 450 is reached. An exception on
// any page discards the rows gathered so far.
QCoro::Task<QList<QJsonObject>> ExportService::fetchAllPages(QString path, QUrlQuery params,
                                                             QString listKey,
                                                             QPointer<ExportProgress> progress) {
    QList<QJsonObject> rows;
    qint64 page = 1;
    while (true) {
        // The QPointer turns null if the progress object is destroyed during a wait, so it is
        // tested again at each use.
        if (progress)
            progress->check();
        QUrlQuery q = params;
        // Any page or limit the caller put in params is removed, so the request carries one of
        // each.
        q.removeAllQueryItems(QStringLiteral("page"));
        q.removeAllQueryItems(QStringLiteral("limit"));
        q.addQueryItem(QStringLiteral("page"), QString::number(page));
        q.addQueryItem(QStringLiteral("limit"), QString::number(kPageSize));
        const QJsonObject reply = co_await ApiService::instance().get(path, q);
        const QList<QJsonObject> pageRows = listOf(reply, listKey);
        rows += pageRows;

        // Without a usable total the rows read so far stand in for it, which ends the loop after
        // this page.
        const qint64 total =
            wholeNumber(reply.value(QStringLiteral("total"))).value_or(rows.size());
        const std::optional<qint64> replyPage = wholeNumber(reply.value(QStringLiteral("page")));
        // The limit the server reports wins over the one asked for: if it caps pages at 100, a
        // page of 100 rows is full and not a short last page.
        const qint64 limit = wholeNumber(reply.value(QStringLiteral("limit"))).value_or(kPageSize);
        // The total is raised to the rows already read, so progress does not pass 100% when the
        // server's count is too low.
        if (progress)
            progress->report(int(rows.size()), int(std::max<qint64>(total, rows.size())));
        // An empty or short page ends the loop even below the total, for instance when rows were
        // deleted between requests.
        if (rows.size() >= total || pageRows.isEmpty() || pageRows.size() < limit)
            break;
        page = replyPage.value_or(page) + 1;
    }
    co_return rows;
}

QCoro::Task<std::optional<QString>> ExportService::deliverCsv(QString csv, QString fileName) {
    const auto bytes = ExportFormat::csvBytes(csv);
    co_return co_await deliverFile(bytes, fileName);
}

QCoro::Task<QByteArray> ExportService::workbook(const TableModel& model, QString sheetName,
                                                Look look) {
    // Not a coroutine itself: the model is copied during the call, so no reference to it is held
    // while the encoding is awaited.
    return workbook(ExportSheet::of(model), std::move(sheetName), look);
}

QCoro::Task<QByteArray> ExportService::workbook(ExportSheet sheet, QString sheetName, Look look) {
    const auto fill = [sheet, sheetName, look] {
        // The writer is created inside the lambda, so the whole workbook is built in the
        // background from captured copies.
        XlsxWriter book(sheetName);
        QList<double> widths;
        // A Report has equal columns of 20; a Table with three columns gets 32, 18 and 18.
        for (int c = 0; c < sheet.headers.size(); ++c)
            widths << (look == Look::Report ? 20 : c == 0 ? 32 : 18);
        book.setColumnWidths(widths);
        if (look == Look::Report)
            book.setHeaderFill(kHeaderFill);
        book.writeHeader(sheet.headers);
        for (const ExportRow& row : sheet.rows) {
            // Runs over the row's own cells, as a row may be shorter than the header.
            for (int c = 0; c < row.size(); ++c) {
                const ExportCell& cell = row[c];
                double value = 0;
                const auto* text = std::get_if<QString>(&cell);
                // In a numericText column the text "1500.50" is stored as the number 1500.5, while
                // "NaN" or "n/a" goes to writeCell as text. QList::value gives false for an index
                // past the end of the list.
                if (text && sheet.numericText.value(c) &&
                    ExportFormat::isNumericText(*text, &value) && std::isfinite(value))
                    book.number(value);
                else
                    writeCell(book, cell);
            }
            book.endRow();
        }
        return book.finish();
    };
    co_return co_await encode(fill);
}

QCoro::Task<std::optional<QString>> ExportService::saveTable(const TableModel& model, QString title,
                                                             bool asXlsx) {
    // As in the model overload of workbook, the copy is taken before any waiting, so the model may
    // change or go once this returns.
    return saveSheet(ExportSheet::of(model), std::move(title), asXlsx);
}

// --- the fixed report files ------------------------------------------------------

QCoro::Task<> ExportService::exportSalesInvoices(QPointer<ExportProgress> progress) {
    const auto query = actionQuery(QStringLiteral("invoices"));
    // All pages are read before the save dialog opens, so a cancelled export or a bad reply ends
    // here with no file touched. The other paged exports keep the same order.
    const QList<QJsonObject> rows = co_await fetchAllPages(QStringLiteral("/sales.php"), query,
                                                           QStringLiteral("data"), progress);
    TableModel table;
    ReportTables::fill(table, ReportTables::salesInvoices(), rows);
    const auto records = ExportSheet::of(table).records();
    const auto fileName = datedName(QStringLiteral("sales_invoices"), QStringLiteral("csv"));
    co_await saveCsv(records, fileName);
}

// Same rows and columns as the CSV export, but cells keep their types, so amounts reach the
// workbook as numbers rather than text.
QCoro::Task<> ExportService::exportSalesInvoicesXlsx(QPointer<ExportProgress> progress) {
    const auto query = actionQuery(QStringLiteral("invoices"));
    const QList<QJsonObject> rows = co_await fetchAllPages(QStringLiteral("/sales.php"), query,
                                                           QStringLiteral("data"), progress);
    TableModel table;
    ReportTables::fill(table, ReportTables::salesInvoices(), rows);
    const auto sheet = ExportSheet::of(table);
    const auto fileName = datedName(QStringLiteral("sales_invoices"), QStringLiteral("xlsx"));
    co_await saveReportWorkbook(sheet, QStringLiteral("Sales Invoices"), fileName);
}

// The action is "invoices" as for sales; the endpoint and the column set make the difference.
QCoro::Task<> ExportService::exportPurchaseInvoices(QPointer<ExportProgress> progress) {
    const auto query = actionQuery(QStringLiteral("invoices"));
    const QList<QJsonObject> rows = co_await fetchAllPages(QStringLiteral("/purchase.php"), query,
                                                           QStringLiteral("data"), progress);
    TableModel table;
    ReportTables::fill(table, ReportTables::purchaseInvoices(), rows);
    const auto records = ExportSheet::of(table).records();
    const auto fileName = datedName(QStringLiteral("purchase_invoices"), QStringLiteral("csv"));
    co_await saveCsv(records, fileName);
}

// partyType goes to the server as it is and also picks the file name: "vendor" gives payables,
// anything else receivables.
QCoro::Task<> ExportService::exportOutstanding(QString partyType) {
    const QList<QJsonObject> rows = co_await outstandingRows(partyType);
    TableModel table;
    ReportTables::fill(table, ReportTables::outstanding(), rows);
    const auto records = ExportSheet::of(table).records();
    const auto fileName = datedName(outstandingStem(partyType), QStringLiteral("csv"));
    co_await saveCsv(records, fileName);
}

QCoro::Task<> ExportService::exportOutstandingXlsx(QString partyType) {
    const QList<QJsonObject> rows = co_await outstandingRows(partyType);
    TableModel table;
    ReportTables::fill(table, ReportTables::outstanding(), rows);
    // Must agree with outstandingStem, or the sheet and the file would name different sides.
    const QString sheet = partyType == QLatin1String("vendor") ? QStringLiteral("Payables")
                                                               : QStringLiteral("Receivables");
    const auto rowsSheet = ExportSheet::of(table);
    const auto fileName = datedName(outstandingStem(partyType), QStringLiteral("xlsx"));
    co_await saveReportWorkbook(rowsSheet, sheet, fileName);
}

QCoro::Task<> ExportService::exportStockSummary(QPointer<ExportProgress> progress) {
    const auto query = actionQuery(QStringLiteral("stock_summary"));
    const QList<QJsonObject> rows = co_await fetchAllPages(QStringLiteral("/inventory.php"), query,
                                                           QStringLiteral("data"), progress);
    TableModel table;
    ReportTables::fill(table, ReportTables::stockSummary(), rows);
    const auto records = ExportSheet::of(table).records();
    const auto fileName = datedName(QStringLiteral("stock_summary"), QStringLiteral("csv"));
    co_await saveCsv(records, fileName);
}

QCoro::Task<> ExportService::exportDayBook(QPointer<ExportProgress> progress) {
    // Without a date the server answers today's entries, a page at a time;
    // every page is read so a busy day is not cut short.
    const auto query = actionQuery(QStringLiteral("day_book"));
    const QList<QJsonObject> rows = co_await fetchAllPages(QStringLiteral("/accounting.php"), query,
                                                           QStringLiteral("data"), progress);
    TableModel table;
    // The day book has its own fill function instead of a column set passed to ReportTables::fill.
    ReportTables::fillDayBook(table, rows);
    const auto records = ExportSheet::of(table).records();
    const auto fileName = datedName(QStringLiteral("day_book"), QStringLiteral("csv"));
    co_await saveCsv(records, fileName);
}

QCoro::Task<> ExportService::exportProfitLoss(QString from, QString to) {
    QUrlQuery q = actionQuery(QStringLiteral("profit_loss"));
    // The same two dates select the figures here and are passed to profitLossCsv below, so both
    // must stay as given.
    q.addQueryItem(QStringLiteral("from"), from);
    q.addQueryItem(QStringLiteral("to"), to);
    const ReportTables::ProfitLoss figures = co_await profitLossFigures(q);
    TableModel statement;
    ReportTables::fillProfitLoss(statement, figures);
    // Gets its records from profitLossCsv, which also takes the figures and the period, and not
    // from ExportSheet::records as the other CSV reports do.
    const auto csv = ReportTables::profitLossCsv(statement, figures, from, to);
    const auto fileName = datedName(QStringLiteral("profit_loss"), QStringLiteral("csv"));
    co_await saveCsv(csv, fileName);
}

QCoro::Task<> ExportService::exportProfitLossXlsx() {
    // Sends no from or to, so the period is left to the server.
    const QUrlQuery query = actionQuery(QStringLiteral("profit_loss"));
    const ReportTables::ProfitLoss figures = co_await profitLossFigures(query);
    TableModel statement;
    ReportTables::fillProfitLoss(statement, figures);
    const QString sheet = QStringLiteral("Profit & Loss");
    const QString fileName = datedName(QStringLiteral("profit_loss"), QStringLiteral("xlsx"));
    const auto rowsSheet = ExportSheet::of(statement);
    co_await saveReportWorkbook(rowsSheet, sheet, fileName);
}

QCoro::Task<> ExportService::exportTallyXml(QPointer<ExportProgress> progress) {
    const auto query = actionQuery(QStringLiteral("invoices"));
    const QList<QJsonObject> sales = co_await fetchAllPages(QStringLiteral("/sales.php"), query,
                                                            QStringLiteral("data"), progress);
    // Starts after the sales are complete; fetchAllPages counts its own rows, so the reported
    // progress begins again for the purchases.
    const QList<QJsonObject> purchases = co_await fetchAllPages(
        QStringLiteral("/purchase.php"), query, QStringLiteral("data"), progress);
    const QString xml = ReportTables::tallyXml(sales, purchases);
    // Goes straight to deliverFile: deliverCsv would put a byte-order mark in front.
    const auto bytes = xml.toUtf8();
    const auto fileName = QStringLiteral("tally_export_") + today() + QStringLiteral(".xml");
    co_await deliverFile(bytes, fileName);
}
