// /accounting.php cash_book and day_book: the cash book (mode "Cash") or
// the bank book (mode "Bank Transfer") of a period with a running balance,
// and every movement of money of one day, both books.
//
// The books are the ledger's Cash in Hand and Bank Accounts
// (Figures::books): every journal line on either, whatever posted it
// (payments received and made, expenses, vouchers, the bank accounts'
// opening balances), and the money of the fixed asset register. A payment
// in "Cash" moves cash in hand, in any other mode the bank; the TDS a
// customer withheld moves no money.
//
// Read from book_moves (one row per movement, keyed in book order) and
// book_day_figures (its sums per day), both kept by triggers
// (store/running/book_moves.cpp), so a page costs the same at any history:
// the balance before the period and before the page's day sum a row per
// earlier day, and the page is a range of the key within its day onward.

#include "base/page_request.h"
#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <optional>

namespace srv {

namespace {

constexpr qint64 kDefaultRows = 50;
constexpr qint64 kMostRows = 200;

QString text(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toString();
}
qint64 number(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toLongLong();
}

// The kind of a movement as the books show it, in words: "Payment In",
// "Journal". The cash and day books' screens and their files show it as it
// comes; the party ledger keeps codes of its own.
QString kindInWords(const QString& kind) {
    static const QHash<QString, QString> words{
        {QStringLiteral("sales_invoice"), QStringLiteral("Sales Invoice")},
        {QStringLiteral("purchase_invoice"), QStringLiteral("Purchase Bill")},
        {QStringLiteral("purchase_bill"), QStringLiteral("Purchase Bill")},
        {QStringLiteral("vendor_advance"), QStringLiteral("Vendor Advance")},
        {QStringLiteral("expense"), QStringLiteral("Expense")},
        {QStringLiteral("payment_in"), QStringLiteral("Payment In")},
        {QStringLiteral("payment_out"), QStringLiteral("Payment Out")},
        {QStringLiteral("fixed_asset"), QStringLiteral("Fixed Asset")},
        {QStringLiteral("journal"), QStringLiteral("Journal")},
        {QStringLiteral("credit_note"), QStringLiteral("Credit Note")},
        {QStringLiteral("debit_note"), QStringLiteral("Debit Note")},
        {QStringLiteral("party_opening"), QStringLiteral("Opening Balance")},
        {QStringLiteral("bank_opening"), QStringLiteral("Opening Balance")},
    };
    if (const auto it = words.constFind(kind); it != words.constEnd())
        return *it;
    // A kind without words of its own: its code, spaced and capitalised.
    QStringList parts = kind.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    for (QString& p : parts) p[0] = p[0].toUpper();
    return parts.join(QLatin1Char(' '));
}

// What a movement is, read from the document or voucher that made it.
struct Described {
    QString referenceType, reference, customer, vendor, description, mode;
};

QString describedKey(const QVariantMap& move) {
    return text(move, "source") + QLatin1Char('/') + QString::number(number(move, "source_id")) +
           QLatin1Char('/') + QString::number(number(move, "line_id"));
}

// The documents and vouchers behind some movements: one query per source.
QHash<QString, Described> describe(SqliteDb& db, const QList<QVariantMap>& moves) {
    QHash<QString, QList<QVariantMap>> bySource;
    for (const QVariantMap& m : moves) bySource[text(m, "source")] << m;
    QHash<QString, Described> out;
    const auto marks = [](qsizetype n) {
        QStringList m;
        for (qsizetype i = 0; i < n; ++i) m << QStringLiteral("?");
        return m.join(QLatin1Char(','));
    };
    // Reads the rows of `sql` (whose %1 takes the ids) for the movements of
    // one source, and describes each movement by its document's row.
    auto each = [&](const QString& source, const char* sql, auto&& read) {
        const QList<QVariantMap> of = bySource.take(source);
        if (of.isEmpty())
            return;
        QVariantList ids;
        for (const QVariantMap& m : of) ids << number(m, "source_id");
        QHash<qint64, QVariantMap> rows;
        for (const QVariantMap& r : db.query(QString::fromLatin1(sql).arg(marks(ids.size())), ids))
            rows.insert(number(r, "id"), r);
        for (const QVariantMap& m : of)
            out.insert(describedKey(m), read(rows.value(number(m, "source_id")), m));
    };
    each(QStringLiteral("invoice_payment"),
         "SELECT ip.id, ip.mode, i.invoice_number, i.party_name FROM invoice_payments ip "
         "JOIN sales_invoices i ON i.id = ip.invoice_id WHERE ip.id IN (%1)",
         [](const QVariantMap& r, const QVariantMap&) {
             const QString doc = text(r, "invoice_number");
             return Described{QStringLiteral("sales_invoice"),
                              doc,
                              text(r, "party_name"),
                              QString(),
                              QStringLiteral("Payment received for ") + doc,
                              text(r, "mode")};
         });
    each(QStringLiteral("vendor_payment"),
         "SELECT vp.id, vp.kind, vp.mode, b.bill_number, p.name AS vendor "
         "FROM vendor_payments vp LEFT JOIN purchase_bills b ON b.id = vp.bill_id "
         "LEFT JOIN parties p ON p.id = vp.vendor_id WHERE vp.id IN (%1)",
         [](const QVariantMap& r, const QVariantMap&) {
             const bool advance = text(r, "kind") == QLatin1String("advance");
             const QString doc = text(r, "bill_number");
             return Described{
                 advance ? QStringLiteral("vendor_advance") : QStringLiteral("purchase_invoice"),
                 doc,
                 QString(),
                 text(r, "vendor"),
                 advance ? QStringLiteral("Advance paid")
                         : QStringLiteral("Payment made for ") + doc,
                 text(r, "mode")};
         });
    each(QStringLiteral("expense"),
         "SELECT id, category, description, payment_mode FROM expenses WHERE id IN (%1)",
         [](const QVariantMap& r, const QVariantMap&) {
             const QString category = text(r, "category");
             const QString description = text(r, "description");
             return Described{QStringLiteral("expense"),
                              category,
                              QString(),
                              QString(),
                              description.isEmpty() ? category : description,
                              text(r, "payment_mode")};
         });
    each(QStringLiteral("payment"),
         "SELECT id, direction, party_name, mode, reference FROM payments WHERE id IN (%1)",
         [](const QVariantMap& r, const QVariantMap&) {
             const bool received = text(r, "direction") == QLatin1String("receipt");
             const QString party = text(r, "party_name");
             return Described{
                 received ? QStringLiteral("payment_in") : QStringLiteral("payment_out"),
                 text(r, "reference"),
                 received ? party : QString(),
                 received ? QString() : party,
                 received ? QStringLiteral("Payment received") : QStringLiteral("Payment made"),
                 text(r, "mode")};
         });
    each(QStringLiteral("fixed_asset"),
         "SELECT id, name, paid_from FROM fixed_assets WHERE id IN (%1)",
         [](const QVariantMap& r, const QVariantMap& m) {
             const bool sold = number(m, "line_id") % 2 != 0;
             return Described{QStringLiteral("fixed_asset"),
                              text(r, "name"),
                              QString(),
                              QString(),
                              (sold ? QStringLiteral("Fixed asset sold - ")
                                    : QStringLiteral("Fixed asset bought - ")) +
                                  text(r, "name"),
                              number(m, "is_cash") != 0 ? QStringLiteral("Cash")
                                                        : QStringLiteral("Bank Transfer")};
         });
    // Vouchers (their entry is their own source) and whatever else the
    // ledger posts to Cash or Bank (bank openings): the journal entry's
    // number and narration.
    each(QStringLiteral("manual"),
         "SELECT id, entry_number, narration FROM journal_entries WHERE id IN (%1)",
         [](const QVariantMap& r, const QVariantMap& m) {
             const QString narration = text(r, "narration");
             return Described{QStringLiteral("journal"),
                              text(r, "entry_number"),
                              QString(),
                              QString(),
                              narration.isEmpty() ? QStringLiteral("Journal entry") : narration,
                              number(m, "is_cash") != 0 ? QStringLiteral("Cash")
                                                        : QStringLiteral("Bank Transfer")};
         });
    for (auto it = bySource.cbegin(); it != bySource.cend(); ++it) {
        const QString source = it.key();
        QVariantList params{source};
        for (const QVariantMap& m : it.value()) params << number(m, "source_id");
        QHash<qint64, QVariantMap> rows;
        for (const QVariantMap& r :
             db.query(QStringLiteral("SELECT source_id AS id, entry_number, narration "
                                     "FROM journal_entries WHERE source = ? AND source_id IN (%1)")
                          .arg(marks(it.value().size())),
                      params))
            rows.insert(number(r, "id"), r);
        for (const QVariantMap& m : it.value()) {
            const QVariantMap r = rows.value(number(m, "source_id"));
            out.insert(describedKey(m),
                       Described{source, text(r, "entry_number"), QString(), QString(),
                                 text(r, "narration"),
                                 number(m, "is_cash") != 0 ? QStringLiteral("Cash")
                                                           : QStringLiteral("Bank Transfer")});
        }
    }
    return out;
}

// One movement as the book and the day book show it; `balance` only in a book.
QJsonObject moveJson(const QVariantMap& m, const Described& d, std::optional<qint64> balance) {
    const qint64 paise = number(m, "amount_paise");
    QJsonObject o{
        {QStringLiteral("date"), text(m, "date")},
        {QStringLiteral("type"), paise >= 0 ? QStringLiteral("credit") : QStringLiteral("debit")},
        {QStringLiteral("reference_type"), kindInWords(d.referenceType)},
        {QStringLiteral("reference"), d.reference},
        {QStringLiteral("customer_name"), d.customer},
        {QStringLiteral("vendor_name"), d.vendor},
        {QStringLiteral("party_name"), d.customer.isEmpty() ? d.vendor : d.customer},
        {QStringLiteral("description"), d.description},
        {QStringLiteral("payment_mode"), d.mode},
        {QStringLiteral("amount"), rupees(paise >= 0 ? paise : -paise)},
    };
    if (balance)
        o.insert(QStringLiteral("balance"), rupees(*balance));
    return o;
}

// The book asked: "Cash", or "Bank Transfer" (also "Bank"), in any case.
bool cashBookAsked(const ActionContext& ctx) {
    const QString mode = ctx.param(QStringLiteral("mode")).toLower();
    if (mode.isEmpty() || mode == QLatin1String("cash"))
        return true;
    if (mode == QLatin1String("bank transfer") || mode == QLatin1String("bank"))
        return false;
    throw ApiError(422, QStringLiteral("Mode must be Cash or Bank Transfer"));
}

Reply cashBook(ActionContext& ctx) {
    const QString invalid = QStringLiteral("Dates must be YYYY-MM-DD");
    const QString today = sales::today(ctx);
    const QString to = sales::isoDate(ctx.param(QStringLiteral("to")), today, invalid);
    const QDate toDay = QDate::fromString(to, Qt::ISODate);
    const QString from =
        sales::isoDate(ctx.param(QStringLiteral("from")),
                       QDate(toDay.year(), toDay.month(), 1).toString(Qt::ISODate), invalid);
    if (from > to)
        throw ApiError(422, QStringLiteral("The period ends before it starts"));
    const bool cash = cashBookAsked(ctx);
    const PageRequest asked = readPage(
        ctx.query,
        {.defaultLimit = kDefaultRows, .maxLimit = kMostRows, .refusal = PageRules::Refusal::Both});
    const qint64 page = asked.page, limit = asked.limit;
    const qint64 business = ctx.caller.businessId;
    const qint64 isCash = cash ? 1 : 0;
    SqliteDb& db = ctx.db();

    // What the book held the day before the period, as the dashboard counts it.
    const Figures::Books prior = Figures::books(
        db, business, QDate::fromString(from, Qt::ISODate).addDays(-1).toString(Qt::ISODate));
    const qint64 opening = cash ? prior.cash : prior.bank;
    const Figures::BookMoves period = Figures::bookMoves(db, business, from, to, cash);
    const qint64 total = period.moves;
    const qint64 in = period.in;
    const qint64 out = period.out;

    // The day the page starts on, from the period's counts per day: the
    // rows and money of the days before it are skipped without reading
    // them, so a deep page reads no more than its own day's rows before it.
    // (A page past the end, however large its number, asks for no rows.)
    const qint64 first = page - 1 > total / limit ? total : std::min((page - 1) * limit, total);
    const qint64 rows = std::min(limit, total - first);
    QList<QVariantMap> moves;
    qint64 before = 0;  // what the period moved before the page
    if (rows > 0) {
        QString startDay = from;
        qint64 skippedRows = 0;
        for (const QVariantMap& d :
             db.query(QStringLiteral("SELECT date, moves, in_paise - out_paise AS net "
                                     "FROM book_day_figures WHERE business_id = ? AND is_cash = ? "
                                     "AND date >= ? AND date <= ? AND moves > 0 ORDER BY date"),
                      {business, isCash, from, to})) {
            const qint64 dayRows = number(d, "moves");
            startDay = text(d, "date");
            if (skippedRows + dayRows > first)
                break;
            skippedRows += dayRows;
            before += number(d, "net");
        }
        const QString range = QStringLiteral(
            "FROM book_moves WHERE business_id = ? AND is_cash = ? AND date >= ? AND date <= ? "
            "ORDER BY date, created_at, line_id ");
        const qint64 offset = first - skippedRows;
        moves = db.query(QStringLiteral("SELECT is_cash, date, source, source_id, line_id, "
                                        "amount_paise ") +
                             range + QStringLiteral("LIMIT ? OFFSET ?"),
                         {business, isCash, startDay, to, rows, offset});
        before += db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_paise), 0) FROM ("
                                           "SELECT amount_paise ") +
                                range + QStringLiteral("LIMIT ?)"),
                            {business, isCash, startDay, to, offset})
                      .toLongLong();
    }

    const QHash<QString, Described> described = describe(db, moves);
    QJsonArray entries;
    qint64 balance = opening + before;
    for (const QVariantMap& m : moves) {
        balance += number(m, "amount_paise");
        entries.append(moveJson(m, described.value(describedKey(m)), balance));
    }
    return Reply::ok(
        QStringLiteral("OK"),
        {{QStringLiteral("entries"), entries},
         {QStringLiteral("from"), from},
         {QStringLiteral("to"), to},
         {QStringLiteral("mode"), cash ? QStringLiteral("Cash") : QStringLiteral("Bank Transfer")},
         {QStringLiteral("opening_balance"), rupees(opening)},
         {QStringLiteral("total_in"), rupees(in)},
         {QStringLiteral("total_out"), rupees(out)},
         {QStringLiteral("closing_balance"), rupees(opening + in - out)},
         {QStringLiteral("page"), page},
         {QStringLiteral("limit"), limit},
         {QStringLiteral("total"), total}});
}

}  // namespace

DayMoves bookMovesOfDay(SqliteDb& db, qint64 businessId, const QString& date, qint64 offset,
                        qint64 limit) {
    DayMoves day;
    const Figures::BookMoves sums = Figures::bookMoves(db, businessId, date, date);
    day.count = sums.moves;
    day.in = sums.in;
    day.out = sums.out;
    // Both books, a movement between them once in each (out of one, into
    // the other), in the order they were written.
    const QList<QVariantMap> moves = db.query(
        QStringLiteral("SELECT is_cash, date, created_at, source, source_id, line_id, amount_paise "
                       "FROM book_moves WHERE business_id = ? AND is_cash IN (0, 1) AND date = ? "
                       "ORDER BY created_at, line_id, is_cash LIMIT ? OFFSET ?"),
        {businessId, date, limit == 0 ? qint64(-1) : limit, offset});
    const QHash<QString, Described> described = describe(db, moves);
    for (const QVariantMap& m : moves)
        day.rows.append(moveJson(m, described.value(describedKey(m)), std::nullopt));
    return day;
}

void registerBookActions(ActionRegistry& registry) {
    registry.add("accounting", {{"cash_book", Method::Get, cashBook}});
}

}  // namespace srv
