// The cash and bank book and the day book of AccountingRepository.

#include "core/export/export_service.h"
#include "core/repositories/accounting_repository.h"
#include "core/transport/api_service.h"
#include "core/utils/date_utils.h"

#include <QUrlQuery>

namespace {

// The book's request up to its paging: the mode travels form-encoded, its
// blank as a plus sign ("Bank+Transfer"), so it is written into the path
// (every value here is a fixed form: ISO dates and one of two modes).
QString bookPath(MoneyBook book, QDate from, QDate to) {
    // The plus sign is put in by hand, so "Bank Transfer" becomes "Bank+Transfer". All three
    // values go into one arg() call, which keeps a percent sign inside one value from being read
    // as a place marker.
    QString mode = BookDisplay::mode(book);
    mode.replace(QLatin1Char(' '), QLatin1Char('+'));
    return QStringLiteral("/accounting.php?action=cash_book&from=%1&to=%2&mode=%3")
        .arg(isoDate(from), isoDate(to), mode);
}

// Holds only the paging keys: the action, dates and mode are already in the path from bookPath(),
// and repeating them here would send them twice.
QUrlQuery pageQuery(int page, int limit) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("page"), QString::number(page));
    q.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    return q;
}

// One row per object, in the order received.
QList<BookRow> rowsOf(const QList<QJsonObject>& objects) {
    QList<BookRow> out;
    out.reserve(objects.size());
    for (const QJsonObject& o : objects) out << BookRow::fromJson(o);
    return out;
}

}  // namespace

QCoro::Task<BookPage> AccountingRepository::cashBook(MoneyBook book, QDate from, QDate to,
                                                     int page) {
    // The path and query are temporaries that end with this statement, before the await below, so
    // get() must not depend on references to them afterwards.
    auto request = api().get(bookPath(book, from, to), pageQuery(page, kBookPageRows));
    const QJsonObject reply = co_await std::move(request);
    co_return BookPage::fromReply(reply, page);
}

QCoro::Task<QList<BookRow>> AccountingRepository::wholeCashBook(MoneyBook book, QDate from,
                                                                QDate to,
                                                                QPointer<ExportProgress> progress) {
    // The query is empty because the path already names the book and its period. `progress` is a
    // QPointer, which turns null if the object it watches is destroyed while pages are still being
    // fetched.
    auto fetch = ExportService::fetchAllPages(bookPath(book, from, to), QUrlQuery(),
                                              QStringLiteral("entries"), progress);
    // Rows are converted only after the whole fetch has finished, so a failure part way raises its
    // exception here and no partial book is returned.
    const QList<QJsonObject> rows = co_await std::move(fetch);
    co_return rowsOf(rows);
}

// Unlike the cash book, this request has no mode that needs a plus sign, so all its keys can go
// through QUrlQuery.
QCoro::Task<BookPage> AccountingRepository::dayBook(QDate day, int page) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), QStringLiteral("day_book"));
    q.addQueryItem(QStringLiteral("date"), isoDate(day));
    q.addQueryItem(QStringLiteral("page"), QString::number(page));
    q.addQueryItem(QStringLiteral("limit"), QString::number(kBookPageRows));
    auto request = api().get(QStringLiteral("/accounting.php"), q);
    const QJsonObject reply = co_await std::move(request);
    co_return BookPage::fromReply(reply, page);
}

QCoro::Task<QList<BookRow>> AccountingRepository::wholeDayBook(QDate day,
                                                               QPointer<ExportProgress> progress) {
    // The same keys as dayBook() but without page and limit, since fetchAllPages() walks the
    // pages. A key added to one of the two queries belongs in the other too, or the export and the
    // screen would differ.
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), QStringLiteral("day_book"));
    q.addQueryItem(QStringLiteral("date"), isoDate(day));
    auto fetch = ExportService::fetchAllPages(QStringLiteral("/accounting.php"), q,
                                              QStringLiteral("entries"), progress);
    const QList<QJsonObject> rows = co_await std::move(fetch);
    co_return rowsOf(rows);
}
