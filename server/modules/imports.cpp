// Spreadsheet imports: /inventory.php import_products and /parties.php
// import_parties. Every row is matched by name (case-insensitive) within the
// caller's business: a new name is added, a known one updated.
//
// A request whose shape is wrong (no list of rows, a row that is not an
// object, too many rows) is refused as a whole and changes nothing. A row
// whose values cannot be read (a price that is not a number, a name too
// long) is checked in full before anything of it is written, left out, and
// reported in `errors`; the other rows go in. An empty cell never replaces a
// stored value: a column the user did not map arrives as empty texts and must
// not wipe the records.
//
// The rows are written in turns, each a transaction of its own, and other
// writes take their turns in between: a large import holds up nobody for
// long. An import cut short (the server stopped) keeps the turns it
// finished; sending it again matches those rows by name and ends the same.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "core/utils/place_of_supply.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/party_balances.h"
#include "store/restore_uploads.h"
#include "store/server_store.h"
#include "store/stock_moves.h"
#include "store/voucher_numbers.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <sqlite3.h>

#include <optional>

namespace srv {

namespace {

// A spreadsheet program's sheet holds about a million rows; a request body
// is capped well below what that many rows would take.
constexpr qsizetype kMaxRows = 50'000;
// Error texts sent back; the rest are counted in one closing line.
constexpr int kMaxErrors = 100;

QList<QJsonObject> requestRows(const ActionContext& ctx) {
    const QJsonValue rows = ctx.body.value(QStringLiteral("rows"));
    if (!rows.isArray())
        throw ApiError(422, QStringLiteral("Rows must be a list"));
    const QJsonArray list = rows.toArray();
    if (list.size() > kMaxRows)
        throw ApiError(422,
                       QStringLiteral("At most %L1 rows can be imported at once").arg(kMaxRows));
    QList<QJsonObject> out;
    out.reserve(list.size());
    for (const QJsonValue& row : list) {
        if (!row.isObject())
            throw ApiError(422, QStringLiteral("Each row must be an object"));
        out.append(row.toObject());
    }
    return out;
}

// The counts and error texts of one import.
class Tally {
public:
    int inserted = 0, updated = 0, skipped = 0;

    void fail(int index, const QString& name, const QString& why) {
        ++skipped;
        ++m_failed;
        if (m_errors.size() < kMaxErrors) {
            m_errors.append(name.isEmpty()
                                ? QStringLiteral("Row %1: %2").arg(index + 1).arg(why)
                                : QStringLiteral("Row %1 (%2): %3").arg(index + 1).arg(name, why));
        }
    }

    Reply reply() const {
        QJsonArray errors = m_errors;
        if (m_failed > m_errors.size())
            errors.append(
                QStringLiteral("… and %1 more rows with errors").arg(m_failed - m_errors.size()));
        return Reply::ok(QStringLiteral("Imported %1 new, %2 updated, %3 skipped")
                             .arg(inserted)
                             .arg(updated)
                             .arg(skipped),
                         {{QStringLiteral("inserted"), inserted},
                          {QStringLiteral("updated"), updated},
                          {QStringLiteral("skipped"), skipped},
                          {QStringLiteral("errors"), errors}});
    }

private:
    QJsonArray m_errors;
    int m_failed = 0;
};

// A turn writes this many rows at most (and stops sooner once it has taken
// ServerStore::kTurnMilliseconds), so a write waiting behind it waits no
// longer.
constexpr qsizetype kRowsPerTurn = 500;

// Writes rows 0 to count − 1 with writeRow(db, row, firstOfTurn), in turns
// (ServerStore::inTurns) of at least one row. The turn that writes the last
// row keeps the reply with the action's audit row and idempotency record.
// A business being restored meanwhile stops the import between two turns.
// A disk that fills after some turns were kept refuses the rest in words that
// say how many rows are in: "nothing was saved" would be untrue, and the user
// who frees space and sends the file again needs to know the saved rows are
// matched by name, not doubled.
template <typename WriteRow>
Reply writeInTurns(ActionContext& ctx, qsizetype count, const Tally& tally, WriteRow writeRow) {
    qsizetype next = 0;
    qsizetype kept = 0;  // rows of the turns already committed
    std::optional<Reply> done;
    try {
        ctx.store().inTurns([&](SqliteDb& db) {
            kept = next;
            if (ctx.store().stopping())
                throw ApiError(503, texts::serverStopping());
            ctx.store().restoreUploads().refuseWhileRestoring(ctx.caller.businessId);
            QElapsedTimer turn;
            turn.start();
            const qsizetype first = next;
            while (next < count &&
                   (next == first || (next - first < kRowsPerTurn &&
                                      !turn.hasExpired(ServerStore::kTurnMilliseconds)))) {
                writeRow(db, next, next == first);
                ++next;
            }
            if (next < count)
                return false;
            done = tally.reply();
            ctx.recordSuccess(db, *done);
            return true;
        });
    } catch (const SqliteError& e) {
        if ((e.code() & 0xff) != SQLITE_FULL || kept == 0)
            throw;
        throw ApiError(507, QStringLiteral("The server's disk filled during the import: the first "
                                           "%1 of %2 rows were saved, the rest were not. Free "
                                           "some space on the server, then import the file "
                                           "again; the rows already saved are matched by name.")
                                .arg(kept)
                                .arg(count));
    }
    return *done;
}

// A row's name, trimmed; what the error texts call the row by.
QString rowName(const QJsonObject& row) {
    try {
        return RequestValues::text(row, QStringLiteral("name")).trimmed();
    } catch (const ApiError&) {
        return {};
    }
}

// --- products ------------------------------------------------------------------

// What one product row carries; none: the cell was empty.
struct ProductRow {
    QString name;
    std::optional<qint64> salePaise, purchasePaise, stockMicro, gstMicro;
    QString unit, hsnCode, category;
};

std::optional<Money> nonNegative(const QJsonObject& row, const char* key, const QString& label) {
    const auto m = RequestValues::money(row.value(QLatin1String(key)),
                                        QStringLiteral("%1 must be a number").arg(label));
    if (m && m->isNegative())
        throw ApiError(422, QStringLiteral("%1 cannot be negative").arg(label));
    return m;
}

std::optional<qint64> paiseOf(const std::optional<Money>& m, const QString& label) {
    if (!m)
        return std::nullopt;
    try {
        return toPaise(*m);
    } catch (const MoneyError&) {
        throw ApiError(422, QStringLiteral("%1 is too large").arg(label));
    }
}

// Reads row `i` with `read`; a row that cannot be read, or has no name, is
// counted as failed with the reason and answers none.
template <typename Row, typename Read>
std::optional<Row> readNamedRow(const QList<QJsonObject>& rows, qsizetype i, Read read,
                                Tally& tally) {
    Row row;
    try {
        row = read(rows[i]);
    } catch (const ApiError& e) {
        tally.fail(int(i), rowName(rows[i]), e.message());
        return std::nullopt;
    } catch (const MoneyError&) {
        tally.fail(int(i), rowName(rows[i]), QStringLiteral("A figure is too large"));
        return std::nullopt;
    }
    if (row.name.isEmpty()) {
        tally.fail(int(i), {}, QStringLiteral("Name is missing"));
        return std::nullopt;
    }
    return row;
}

ProductRow readProductRow(const QJsonObject& row) {
    ProductRow p;
    p.name = RequestValues::text(row, QStringLiteral("name")).trimmed();
    if (p.name.size() > 200)
        throw ApiError(422, QStringLiteral("Product name is too long (200 characters at most)"));
    p.salePaise = paiseOf(nonNegative(row, "sale_price", QStringLiteral("Sale price")),
                          QStringLiteral("Sale price"));
    p.purchasePaise = paiseOf(nonNegative(row, "purchase_price", QStringLiteral("Purchase price")),
                              QStringLiteral("Purchase price"));
    if (const auto stock = nonNegative(row, "stock", QStringLiteral("Opening stock")))
        p.stockMicro = stock->units();
    if (const auto gst = nonNegative(row, "gst_rate", QStringLiteral("GST rate"))) {
        if (*gst > Money(100))
            throw ApiError(422, QStringLiteral("GST rate must be from 0 to 100 %"));
        p.gstMicro = gst->units();
    }
    p.unit = RequestValues::text(row, QStringLiteral("unit")).trimmed();
    p.hsnCode = RequestValues::text(row, QStringLiteral("hsn_code")).trimmed();
    p.category = RequestValues::text(row, QStringLiteral("category")).trimmed();
    if (p.category.size() > kMaxCategoryNameLength)
        throw ApiError(422, QStringLiteral("Category name is too long (%1 characters at most)")
                                .arg(kMaxCategoryNameLength));
    return p;
}

// The category of that name, created when the business has none yet.
qint64 categoryId(SqliteDb& db, qint64 businessId, const QString& name,
                  QHash<QString, qint64>& known) {
    const QString key = name.toCaseFolded();
    if (const auto it = known.constFind(key); it != known.cend())
        return *it;
    const QVariant found = db.scalar(
        QStringLiteral("SELECT id FROM categories WHERE business_id = ? AND name = ? COLLATE "
                       "NOCASE ORDER BY id LIMIT 1"),
        {businessId, name});
    qint64 id = found.toLongLong();
    if (found.isNull()) {
        db.execute(QStringLiteral("INSERT INTO categories (business_id, name) VALUES (?, ?)"),
                   {businessId, name});
        id = db.lastInsertRowId();
    }
    known.insert(key, id);
    return id;
}

Reply importProducts(ActionContext& ctx) {
    ctx.requireOwnCompany();
    const QList<QJsonObject> rows = requestRows(ctx);
    const qint64 business = ctx.caller.businessId;
    const QString today = sales::today(ctx);
    QHash<QString, qint64> categories;
    Tally tally;
    return writeInTurns(ctx, rows.size(), tally, [&](SqliteDb& db, qsizetype i, bool firstOfTurn) {
        // Another write may have changed the categories since the last turn.
        if (firstOfTurn)
            categories.clear();
        const std::optional<ProductRow> read =
            readNamedRow<ProductRow>(rows, i, readProductRow, tally);
        if (!read)
            return;
        const ProductRow& p = *read;
        const QVariant category = p.category.isEmpty()
                                      ? QVariant()
                                      : QVariant(categoryId(db, business, p.category, categories));
        const QVariant existing = db.scalar(
            QStringLiteral("SELECT id FROM products WHERE business_id = ? AND name = ? COLLATE "
                           "NOCASE ORDER BY id LIMIT 1"),
            {business, p.name});
        const auto orNull = [](const auto& value) {
            return value ? QVariant(*value) : QVariant();
        };
        const auto textOrNull = [](const QString& text) {
            return text.isEmpty() ? QVariant() : QVariant(text);
        };
        if (existing.isNull()) {
            db.execute(QStringLiteral(
                           "INSERT INTO products (business_id, name, unit, hsn_code, category_id, "
                           "sale_price_paise, purchase_price_paise, gst_rate_micro) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {business, p.name, p.unit.isEmpty() ? QStringLiteral("Pcs") : p.unit,
                        p.hsnCode, category, p.salePaise.value_or(0), p.purchasePaise.value_or(0),
                        p.gstMicro.value_or(18 * Money::kScale)});
            const qint64 id = db.lastInsertRowId();
            if (p.stockMicro && *p.stockMicro != 0)
                StockMoves::move(
                    db, business, id, *p.stockMicro, QStringLiteral("opening"),
                    StockMoves::Source::Manual, 0, today, QStringLiteral("Opening stock"),
                    Figures::stockValuePaise(*p.stockMicro, p.purchasePaise.value_or(0)));
            ++tally.inserted;
        } else {
            // The stock of a known product belongs to its moves: an import
            // changes its details, never its stock.
            db.execute(
                QStringLiteral("UPDATE products SET unit = COALESCE(?, unit), "
                               "hsn_code = COALESCE(?, hsn_code), "
                               "category_id = COALESCE(?, category_id), "
                               "sale_price_paise = COALESCE(?, sale_price_paise), "
                               "purchase_price_paise = COALESCE(?, purchase_price_paise), "
                               "gst_rate_micro = COALESCE(?, gst_rate_micro), "
                               "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
                {textOrNull(p.unit), textOrNull(p.hsnCode), category, orNull(p.salePaise),
                 orNull(p.purchasePaise), orNull(p.gstMicro), existing.toLongLong()});
            ++tally.updated;
        }
    });
}

// --- parties -------------------------------------------------------------------

const QStringList kPartyTexts = {QStringLiteral("phone"), QStringLiteral("email"),
                                 QStringLiteral("gstin"), QStringLiteral("address"),
                                 QStringLiteral("city"),  QStringLiteral("state")};

struct PartyRow {
    QString name;
    QStringList texts;  // kPartyTexts, in that order; empty: keep
    std::optional<qint64> openingPaise;
};

PartyRow readPartyRow(const QJsonObject& row) {
    PartyRow p;
    p.name = RequestValues::text(row, QStringLiteral("name")).trimmed();
    for (const QString& key : kPartyTexts) {
        QString text = RequestValues::text(row, key).trimmed();
        if (key == QLatin1String("gstin"))
            text = text.toUpper();
        if (key == QLatin1String("state"))
            if (const auto unread = PlaceOfSupply::unreadableState(text))
                throw ApiError(422, *unread);
        p.texts << text;
    }
    p.openingPaise = RequestValues::paise(row.value(QStringLiteral("opening_balance")),
                                          QStringLiteral("Opening balance must be a number"));
    return p;
}

Reply importParties(ActionContext& ctx) {
    const QString type = RequestValues::text(ctx.body, QStringLiteral("type")).trimmed().toLower();
    if (type != QLatin1String("customer") && type != QLatin1String("vendor"))
        throw ApiError(422, QStringLiteral("Type must be customer or vendor"));
    ctx.requireOwnCompany();
    const QList<QJsonObject> rows = requestRows(ctx);
    const qint64 business = ctx.caller.businessId;
    Tally tally;
    return writeInTurns(ctx, rows.size(), tally, [&](SqliteDb& db, qsizetype i, bool) {
        const std::optional<PartyRow> read = readNamedRow<PartyRow>(rows, i, readPartyRow, tally);
        if (!read)
            return;
        const PartyRow& p = *read;
        const auto found = db.query(
            QStringLiteral("SELECT id, opening_balance_paise FROM parties WHERE business_id = ? "
                           "AND type = ? AND name = ? COLLATE NOCASE ORDER BY id LIMIT 1"),
            {business, type, p.name});
        QVariantList params;
        for (const QString& text : std::as_const(p.texts))
            params << (text.isEmpty() ? QVariant() : QVariant(text));
        if (found.isEmpty()) {
            // The opening amount is on the party's usual side: owed to us by
            // a customer, owed by us to a vendor. A new party starts with its
            // balance at it, in the one row written (see PartyBalances), so
            // its opening is posted once.
            const qint64 opening = p.openingPaise.value_or(0);
            QVariantList values{business, type, p.name};
            for (const QString& text : std::as_const(p.texts)) values << text;
            // A party with a GSTIN and no state is in its GSTIN's state.
            values[3 + kPartyTexts.indexOf(QStringLiteral("state"))] =
                PlaceOfSupply::stateOrGstinState(
                    p.texts.at(kPartyTexts.indexOf(QStringLiteral("gstin"))),
                    p.texts.at(kPartyTexts.indexOf(QStringLiteral("state"))));
            values << opening << opening
                   << VoucherNumbers::next(db, VoucherNumbers::Series::PartyOpening, business);
            db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, phone, email, "
                                      "gstin, address, city, state, opening_balance_paise, "
                                      "balance_paise, voucher_no) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       values);
            ++tally.inserted;
        } else {
            const QVariantMap& stored = found.first();
            // A new opening amount moves the balance by the difference only,
            // so what the documents did to it stays.
            const qint64 change =
                p.openingPaise
                    ? *p.openingPaise -
                          stored.value(QStringLiteral("opening_balance_paise")).toLongLong()
                    : 0;
            const qint64 id = stored.value(QStringLiteral("id")).toLongLong();
            const QString gstinState = PlaceOfSupply::stateOrGstinState(
                p.texts.at(kPartyTexts.indexOf(QStringLiteral("gstin"))), QString());
            params << (gstinState.isEmpty() ? QVariant() : QVariant(gstinState)) << id;
            db.execute(QStringLiteral("UPDATE parties SET phone = COALESCE(?, phone), "
                                      "email = COALESCE(?, email), gstin = COALESCE(?, gstin), "
                                      "address = COALESCE(?, address), "
                                      "city = COALESCE(?, city), "
                                      "state = COALESCE(?, NULLIF(state, ''), ?, state), "
                                      "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                      "WHERE id = ?"),
                       params);
            PartyBalances::move(db, business, id, change, PartyBalances::Cause::Opening);
            ++tally.updated;
        }
    });
}

}  // namespace

void registerImportActions(ActionRegistry& registry) {
    // Imports write in turns of their own (above), so they take the lock themselves.
    registry.add("inventory",
                 {{"import_products", Method::Post, importProducts, Access::Business, true}});
    registry.add("parties",
                 {{"import_parties", Method::Post, importParties, Access::Business, true}});
}

}  // namespace srv
