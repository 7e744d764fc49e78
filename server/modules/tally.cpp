// Records read from Tally's XML, one per request: /parties.php and
// /inventory.php upsert_from_tally, /sales.php upsert_from_tally (vouchers)
// and /accounting.php import_payment_from_tally.
//
// Each request is one transaction (the dispatcher's) in the caller's
// business. Importing the same file twice changes nothing the second time:
// parties and products are matched by name and never gain their opening
// balance or stock again, and vouchers and payments are remembered by their
// identity in tally_imports, so a repeat answers `skipped` true.
//
// Tally's ledgers are signed debit-negative: a customer's opening of -1250
// (1250 Dr) is 1250 owed to us, a vendor's 5000 (Cr) 5000 we owe.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "core/utils/gst_utils.h"
#include "core/utils/invoice_math.h"
#include "core/utils/place_of_supply.h"
#include "modules/action_context.h"
#include "modules/gst_month.h"
#include "modules/ledger_books.h"
#include "modules/modules.h"
#include "modules/purchase_common.h"
#include "modules/sales_common.h"
#include "store/batch_stock.h"
#include "store/books_lock.h"
#include "store/document_write.h"
#include "store/figures.h"
#include "store/note_gst.h"
#include "store/party_balances.h"
#include "store/stock_moves.h"
#include "store/voucher_numbers.h"

#include <QDate>
#include <QJsonArray>
#include <QLocale>

#include <optional>

namespace srv {

namespace {

using sales::moneyText;
using sales::trimmed;

// --- request values -----------------------------------------------------------

QString requiredName(const QJsonObject& body, const QString& key, const QString& missing) {
    const QString name = RequestValues::text(body, key).trimmed();
    if (name.isEmpty())
        throw ApiError(422, missing);
    return name;
}

// An amount in paise that may not be negative; missing → 0.
qint64 amountPaise(const QJsonObject& body, const QString& key, const QString& label) {
    const auto paise =
        RequestValues::paise(body.value(key), QStringLiteral("%1 must be a number").arg(label));
    if (paise && *paise < 0)
        throw ApiError(422, QStringLiteral("%1 cannot be negative").arg(label));
    return paise.value_or(0);
}

qint64 quantityMicro(const QJsonValue& value, const QString& label) {
    const auto m = RequestValues::money(value, QStringLiteral("%1 must be a number").arg(label));
    if (m && m->isNegative())
        throw ApiError(422, QStringLiteral("%1 cannot be negative").arg(label));
    return m ? m->units() : 0;
}

// Tally's dates arrive as year-month-day, or as Tally shows them
// ("5-Apr-2024", "5-Apr-24"); anything else is refused.
QString voucherDate(const QJsonObject& body) {
    const QString text = RequestValues::text(body, QStringLiteral("date")).trimmed();
    if (text.isEmpty())
        throw ApiError(422, QStringLiteral("Date is missing"));
    QDate date = QDate::fromString(text, Qt::ISODate);
    const QLocale c = QLocale::c();
    for (const char* format : {"d-MMM-yyyy", "d-MMM-yy"}) {
        if (date.isValid())
            break;
        date = c.toDate(text, QLatin1String(format));
        if (date.isValid() && date.year() < 1970)
            date = date.addYears(100);
    }
    if (!date.isValid() || date.year() < 1900 || date.year() > 9999)
        throw ApiError(422, QStringLiteral("Date \"%1\" is not a date").arg(text));
    return date.toString(Qt::ISODate);
}

Reply skipped(const QString& reason) {
    return Reply::ok(reason,
                     {{QStringLiteral("skipped"), true}, {QStringLiteral("reason"), reason}});
}

// --- parties and products -------------------------------------------------------

struct PartyRef {
    qint64 id = 0;
    QString name, phone, gstin, address, state, pincode;
};

std::optional<PartyRef> findParty(SqliteDb& db, qint64 business, const QString& type,
                                  const QString& name) {
    const auto rows = db.query(
        QStringLiteral("SELECT id, name, phone, gstin, address, state, pincode FROM parties "
                       "WHERE business_id = ? AND type = ? AND name = ? COLLATE NOCASE "
                       "ORDER BY id LIMIT 1"),
        {business, type, name});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantMap& r = rows.first();
    PartyRef p;
    p.id = r.value(QStringLiteral("id")).toLongLong();
    p.name = r.value(QStringLiteral("name")).toString();
    p.phone = r.value(QStringLiteral("phone")).toString();
    p.gstin = r.value(QStringLiteral("gstin")).toString();
    p.address = r.value(QStringLiteral("address")).toString();
    p.state = r.value(QStringLiteral("state")).toString();
    p.pincode = r.value(QStringLiteral("pincode")).toString();
    return p;
}

// The party of that name and type, made when missing with the name and the
// GSTIN and state the voucher gives (its state from its GSTIN when the
// voucher names none).
PartyRef partyNamed(SqliteDb& db, qint64 business, const QString& type, const QString& name,
                    const QString& gstin = QString(), const QString& state = QString()) {
    if (const auto found = findParty(db, business, type, name))
        return *found;
    PartyRef p;
    p.name = name;
    p.gstin = gstin.isNull() ? QStringLiteral("") : gstin;
    p.state = PlaceOfSupply::stateOrGstinState(gstin, state);
    db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, gstin, state, "
                              "voucher_no) VALUES (?, ?, ?, ?, ?, ?)"),
               {business, type, name, p.gstin, p.state,
                VoucherNumbers::next(db, VoucherNumbers::Series::PartyOpening, business)});
    p.id = db.lastInsertRowId();
    return p;
}

struct ProductRef {
    qint64 id = 0;
    QString name, hsnCode, unit;
    qint64 purchasePricePaise = 0;
};

std::optional<ProductRef> findProduct(SqliteDb& db, qint64 business, const QString& name) {
    const auto rows = db.query(
        QStringLiteral("SELECT id, name, hsn_code, unit, purchase_price_paise FROM products "
                       "WHERE business_id = ? AND name = ? COLLATE NOCASE ORDER BY id LIMIT 1"),
        {business, name});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantMap& r = rows.first();
    return ProductRef{
        r.value(QStringLiteral("id")).toLongLong(), r.value(QStringLiteral("name")).toString(),
        r.value(QStringLiteral("hsn_code")).toString(), r.value(QStringLiteral("unit")).toString(),
        r.value(QStringLiteral("purchase_price_paise")).toLongLong()};
}

qint64 categoryNamed(SqliteDb& db, qint64 business, const QString& name) {
    const QVariant found = db.scalar(
        QStringLiteral("SELECT id FROM categories WHERE business_id = ? AND name = ? COLLATE "
                       "NOCASE"),
        {business, name});
    if (!found.isNull())
        return found.toLongLong();
    db.execute(QStringLiteral("INSERT INTO categories (business_id, name) VALUES (?, ?)"),
               {business, name});
    return db.lastInsertRowId();
}

Reply upsertParty(ActionContext& ctx) {
    ctx.requireOwnCompany();
    const QJsonObject& body = ctx.body;
    const QString name =
        requiredName(body, QStringLiteral("name"), QStringLiteral("Party name is missing"));
    const QString type = RequestValues::text(body, QStringLiteral("type")).trimmed().toLower();
    if (type == QLatin1String("other"))
        return skipped(QStringLiteral("%1 is not a customer or vendor ledger").arg(name));
    if (type != QLatin1String("customer") && type != QLatin1String("vendor"))
        throw ApiError(422, QStringLiteral("Type must be customer, vendor or other"));
    const QString phone = trimmed(body, QStringLiteral("phone"));
    const QString email = trimmed(body, QStringLiteral("email"));
    const QString gstin = trimmed(body, QStringLiteral("gstin")).toUpper();
    const QString address = trimmed(body, QStringLiteral("address"));
    const QString state = trimmed(body, QStringLiteral("state"));
    if (PlaceOfSupply::unreadableState(state))
        throw ApiError(422, QStringLiteral("Ledger %1 was not imported: its state \"%2\" is not "
                                           "the name of a state. Correct it in Tally and import "
                                           "the file again.")
                                .arg(name, state));
    const qint64 opening = RequestValues::paise(body.value(QStringLiteral("opening_balance")),
                                                QStringLiteral("Opening balance must be a number"))
                               .value_or(0);

    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    if (const auto found = findParty(db, business, type, name)) {
        // Details fill in or change; what the books say of the balance stays.
        const auto orNull = [](const QString& t) {
            return t.isEmpty() ? QVariant() : QVariant(t);
        };
        // A state given replaces the stored one; without one, a party
        // without a state takes its GSTIN's.
        const QString gstinState =
            PlaceOfSupply::stateOrGstinState(gstin.isEmpty() ? found->gstin : gstin, QString());
        db.execute(QStringLiteral("UPDATE parties SET phone = COALESCE(?, phone), "
                                  "email = COALESCE(?, email), gstin = COALESCE(?, gstin), "
                                  "address = COALESCE(?, address), "
                                  "state = COALESCE(?, NULLIF(state, ''), ?, state), "
                                  "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                  "WHERE id = ?"),
                   {orNull(phone), orNull(email), orNull(gstin), orNull(address), orNull(state),
                    orNull(gstinState), found->id});
        return Reply::ok(QStringLiteral("Party %1 updated").arg(found->name),
                         {{QStringLiteral("skipped"), false},
                          {QStringLiteral("created"), false},
                          {QStringLiteral("party_id"), found->id}});
    }
    db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, phone, email, gstin, "
                              "address, state, voucher_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {business, type, name, phone, email, gstin, address,
                PlaceOfSupply::stateOrGstinState(gstin, state),
                VoucherNumbers::next(db, VoucherNumbers::Series::PartyOpening, business)});
    const qint64 id = db.lastInsertRowId();
    const qint64 balance = type == QLatin1String("customer") ? -opening : opening;
    PartyBalances::move(db, business, id, balance, PartyBalances::Cause::Opening);
    return Reply::ok(QStringLiteral("Party %1 created").arg(name),
                     {{QStringLiteral("skipped"), false},
                      {QStringLiteral("created"), true},
                      {QStringLiteral("party_id"), id}});
}

// What marks the opening stock of a stock item read from Tally.
constexpr const char* kTallyOpening = "Opening stock from Tally";

// A voucher dated before the opening stock of an item it moves takes that
// opening back to the start of its own financial year: Tally's books begin
// before their first voucher. Never into a closed period.
void openingBefore(SqliteDb& db, qint64 business, const char* lines, const char* document,
                   qint64 id, const QString& date) {
    QString start = ledger::yearStart(date);
    const QString lock = BooksLock::lockedUntil(db, business);
    if (!lock.isEmpty() && start <= lock)
        start = QDate::fromString(lock, Qt::ISODate).addDays(1).toString(Qt::ISODate);
    if (start > date)
        return;
    db.execute(QStringLiteral("UPDATE stock_moves INDEXED BY stock_moves_opening SET date = ? "
                              "WHERE business_id = ? AND kind = 'opening' AND date > ? "
                              "AND reason = ? AND product_id IN (SELECT product_id FROM %1 "
                              "WHERE %2 = ?)")
                   .arg(QLatin1String(lines), QLatin1String(document)),
               {start, business, date, QLatin1String(kTallyOpening), id});
}

Reply upsertProduct(ActionContext& ctx) {
    ctx.requireOwnCompany();
    const QJsonObject& body = ctx.body;
    const QString name =
        requiredName(body, QStringLiteral("name"), QStringLiteral("Product name is missing"));
    QString unit = trimmed(body, QStringLiteral("unit"));
    const QString hsn = trimmed(body, QStringLiteral("hsn_code"));
    const QString category = trimmed(body, QStringLiteral("category"));
    const qint64 gstMicro =
        quantityMicro(body.value(QStringLiteral("gst_rate")), QStringLiteral("GST rate"));
    if (gstMicro > 100 * Money::kScale)
        throw ApiError(422, QStringLiteral("GST rate must be from 0 to 100 %"));
    const qint64 stockMicro =
        quantityMicro(body.value(QStringLiteral("opening_stock")), QStringLiteral("Opening stock"));
    const qint64 purchase =
        amountPaise(body, QStringLiteral("purchase_price"), QStringLiteral("Purchase price"));
    const qint64 sale =
        amountPaise(body, QStringLiteral("sale_price"), QStringLiteral("Sale price"));

    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QVariant categoryId =
        category.isEmpty() ? QVariant() : QVariant(categoryNamed(db, business, category));
    if (const auto found = findProduct(db, business, name)) {
        // Its stock belongs to its moves: the opening stock came once.
        const auto textOrNull = [](const QString& t) {
            return t.isEmpty() ? QVariant() : QVariant(t);
        };
        const auto positiveOrNull = [](qint64 v) {
            return v > 0 ? QVariant(v) : QVariant();
        };
        db.execute(QStringLiteral("UPDATE products SET unit = COALESCE(?, unit), "
                                  "hsn_code = COALESCE(?, hsn_code), "
                                  "category_id = COALESCE(?, category_id), "
                                  "gst_rate_micro = COALESCE(?, gst_rate_micro), "
                                  "purchase_price_paise = COALESCE(?, purchase_price_paise), "
                                  "sale_price_paise = COALESCE(?, sale_price_paise), "
                                  "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                  "WHERE id = ?"),
                   {textOrNull(unit), textOrNull(hsn), categoryId, positiveOrNull(gstMicro),
                    positiveOrNull(purchase), positiveOrNull(sale), found->id});
        return Reply::ok(QStringLiteral("Product %1 updated").arg(found->name),
                         {{QStringLiteral("skipped"), false},
                          {QStringLiteral("created"), false},
                          {QStringLiteral("product_id"), found->id}});
    }
    if (unit.isEmpty())
        unit = QStringLiteral("Pcs");
    db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, hsn_code, "
                              "category_id, gst_rate_micro, purchase_price_paise, "
                              "sale_price_paise) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {business, name, unit, hsn, categoryId, gstMicro, purchase, sale});
    const qint64 id = db.lastInsertRowId();
    // Tally's opening stock stands at the start of its books, before every
    // voucher of them: the start of this financial year, or of the year of
    // an earlier voucher that moves it (openingBefore).
    if (stockMicro > 0)
        StockMoves::move(db, business, id, stockMicro, QStringLiteral("opening"),
                         StockMoves::Source::Manual, 0, ledger::yearStart(sales::today(ctx)),
                         QLatin1String(kTallyOpening),
                         Figures::stockValuePaise(stockMicro, purchase));
    return Reply::ok(QStringLiteral("Product %1 created").arg(name),
                     {{QStringLiteral("skipped"), false},
                      {QStringLiteral("created"), true},
                      {QStringLiteral("product_id"), id}});
}

// --- identities of imported documents ------------------------------------------

bool known(SqliteDb& db, qint64 business, const QString& kind, const QString& identity) {
    return !db.scalar(QStringLiteral("SELECT doc_id FROM tally_imports WHERE business_id = ? AND "
                                     "kind = ? AND identity = ?"),
                      {business, kind, identity})
                .isNull();
}

void remember(SqliteDb& db, qint64 business, const QString& kind, const QString& identity,
              qint64 docId) {
    db.execute(QStringLiteral("INSERT INTO tally_imports (business_id, kind, identity, doc_id) "
                              "VALUES (?, ?, ?, ?)"),
               {business, kind, identity, docId});
}

QString identityOf(const QStringList& parts) {
    return parts.join(QChar(0x1f));
}

// --- vouchers -------------------------------------------------------------------

enum class Kind { SalesInvoice, CreditNote, DebitNote, Bill };

QString kindName(Kind k) {
    switch (k) {
        case Kind::SalesInvoice:
            return QStringLiteral("sales_invoice");
        case Kind::CreditNote:
            return QStringLiteral("credit_note");
        case Kind::DebitNote:
            return QStringLiteral("debit_note");
        case Kind::Bill:
            return QStringLiteral("purchase_bill");
    }
    return {};
}

// What a voucher type becomes; none: nothing is stored for it.
std::optional<Kind> kindOf(const QString& type) {
    const QString t = type.toLower();
    if (t.contains(QLatin1String("order")))
        return std::nullopt;
    if (t.contains(QLatin1String("credit note")))
        return Kind::CreditNote;
    if (t.contains(QLatin1String("debit note")))
        return Kind::DebitNote;
    if (t.contains(QLatin1String("sales")))
        return Kind::SalesInvoice;
    if (t.contains(QLatin1String("purchase")))
        return Kind::Bill;
    return std::nullopt;
}

struct VoucherLine {
    QString name;
    qint64 quantityMicro = 0;
    qint64 rateMicro = 0;
    qint64 amountPaise = 0;
    // Its share of the voucher's discount: what the line is taxed on is the
    // rest.
    qint64 discountPaise = 0;
    // The line's GST rate (millionths of a percent) where the file gives it.
    std::optional<qint64> gstRateMicro;

    qint64 taxable() const { return amountPaise - discountPaise; }
};

struct Voucher {
    Kind kind = Kind::SalesInvoice;
    QString party, date, number, narration;
    // The party's GSTIN and state as the voucher names them, when it does.
    QString partyGstin, partyState;
    // The document a note is against, as the voucher names it.
    QString reference;
    QList<VoucherLine> lines;  // named lines with a quantity: they move stock
    qint64 subtotal = 0, cgst = 0, sgst = 0, igst = 0, roundOff = 0, total = 0;
    // What a discount ledger took off the items before tax (on their lines).
    qint64 discount = 0;
    // No tax ledger, but the lines' rates give the tax the party is charged:
    // its heads follow the place of supply (placeTaxHeads).
    bool taxOnRates = false;

    QString name() const {
        return number.isEmpty() ? QStringLiteral("of %1 on %2").arg(party, date) : number;
    }
};

// A round-off beyond this is no round-off.
constexpr qint64 kMaxRoundOffPaise = 9999;

QList<VoucherLine> voucherLines(const QJsonObject& body) {
    const QJsonValue items = body.value(QStringLiteral("items"));
    if (items.isUndefined() || items.isNull())
        return {};
    if (!items.isArray())
        throw ApiError(422, QStringLiteral("Items must be a list"));
    sales::checkLineCount(items.toArray().size());
    QList<VoucherLine> out;
    for (const QJsonValue& v : items.toArray()) {
        if (!v.isObject())
            throw ApiError(422, QStringLiteral("Each item must be an object"));
        const QJsonObject o = v.toObject();
        VoucherLine l;
        l.name = RequestValues::text(o, QStringLiteral("name")).trimmed();
        l.quantityMicro = quantityMicro(o.value(QStringLiteral("qty")), QStringLiteral("Quantity"));
        l.rateMicro = quantityMicro(o.value(QStringLiteral("rate")), QStringLiteral("Rate"));
        l.amountPaise = amountPaise(o, QStringLiteral("amount"), QStringLiteral("Amount"));
        if (o.contains(QStringLiteral("gst_rate"))) {
            l.gstRateMicro =
                quantityMicro(o.value(QStringLiteral("gst_rate")), QStringLiteral("GST rate"));
            if (*l.gstRateMicro > 100 * Money::kScale)
                throw ApiError(422, QStringLiteral("GST rate must be from 0 to 100 %"));
        }
        // A line without a stock item or a quantity only adds to the total.
        if (!l.name.isEmpty() && l.quantityMicro > 0)
            out << l;
    }
    return out;
}

// The tax of the lines at the rates the file gives them, as an invoice of
// them would be taxed; none unless every line has its rate.
std::optional<InvoiceTotals> taxAtLineRates(const QList<VoucherLine>& lines, bool interState) {
    if (lines.isEmpty())
        return std::nullopt;
    QList<InvoiceLineInput> in;
    for (const VoucherLine& l : lines) {
        if (!l.gstRateMicro)
            return std::nullopt;
        InvoiceLineInput li;
        li.quantity = Money(1);
        li.price = Money::fromUnits(l.taxable() * (Money::kScale / 100));
        li.gstRate = Money::fromUnits(*l.gstRateMicro);
        in << li;
    }
    return InvoiceMath::storedQuotation(in, interState, false);
}

// A discount ledger lowers the taxable value: it is the items' discount, on
// each in proportion to its amount (to the paisa), so each line is taxed on
// what is left, as the voucher's tax was worked out. What the items do not
// carry of it stays netted in the taxable value beside them.
void takeDiscountOffItems(Voucher& v, qint64 discount) {
    QList<qint64> amounts;
    qint64 onItems = 0;
    for (const VoucherLine& l : v.lines) {
        amounts << l.amountPaise;
        onItems += l.amountPaise;
    }
    v.discount = std::min(discount, onItems);
    if (v.discount <= 0)
        return;
    const QList<qint64> parts = NoteGst::shares(v.discount, amounts);
    for (qsizetype i = 0; i < v.lines.size(); ++i) v.lines[i].discountPaise = parts[i];
}

Voucher readVoucher(const QJsonObject& body, Kind kind) {
    Voucher v;
    v.kind = kind;
    v.party = requiredName(body, QStringLiteral("party"), QStringLiteral("Party name is missing"));
    v.date = voucherDate(body);
    v.number = trimmed(body, QStringLiteral("voucher_no"));
    v.narration = trimmed(body, QStringLiteral("narration"));
    v.partyGstin = GstUtils::normalizeGstin(trimmed(body, QStringLiteral("party_gstin")));
    v.partyState = trimmed(body, QStringLiteral("place_of_supply"));
    if (PlaceOfSupply::unreadableState(v.partyState))
        throw ApiError(422, QStringLiteral("Voucher %1 was not imported: its place of supply "
                                           "\"%2\" is not the name of a state. Correct it in "
                                           "Tally and import the file again.")
                                .arg(v.name(), v.partyState));
    v.reference = trimmed(body, QStringLiteral("reference"));
    v.lines = voucherLines(body);
    v.total = amountPaise(body, QStringLiteral("total"), QStringLiteral("Total"));
    // No cess is kept: its voucher cannot be stored as Tally booked it.
    if (const qint64 cess = amountPaise(body, QStringLiteral("cess"), QStringLiteral("Cess"));
        cess > 0)
        throw ApiError(422, QStringLiteral("Voucher %1 was not imported: ₹%2 of it is a cess, a "
                                           "tax these books do not keep, so it cannot be stored "
                                           "as Tally booked it. Enter it by hand without the "
                                           "cess, or keep it in Tally.")
                                .arg(v.name(), moneyText(cess)));
    const bool live =
        body.contains(QStringLiteral("subtotal")) || body.contains(QStringLiteral("cgst")) ||
        body.contains(QStringLiteral("sgst")) || body.contains(QStringLiteral("igst"));
    if (live) {
        v.subtotal = amountPaise(body, QStringLiteral("subtotal"), QStringLiteral("Subtotal"));
        v.cgst = amountPaise(body, QStringLiteral("cgst"), QStringLiteral("CGST"));
        v.sgst = amountPaise(body, QStringLiteral("sgst"), QStringLiteral("SGST"));
        v.igst = amountPaise(body, QStringLiteral("igst"), QStringLiteral("IGST"));
        v.roundOff = RequestValues::paise(body.value(QStringLiteral("round_off")),
                                          QStringLiteral("Round-off must be a number"))
                         .value_or(0);
        if (v.roundOff > kMaxRoundOffPaise || v.roundOff < -kMaxRoundOffPaise)
            throw ApiError(422, QStringLiteral("Voucher %1 was not imported: its round-off of "
                                               "₹%2 is beyond ±₹99.99.")
                                    .arg(v.name(), moneyText(v.roundOff)));
        takeDiscountOffItems(
            v, amountPaise(body, QStringLiteral("discount"), QStringLiteral("Discount")));
        const qint64 taxes = v.cgst + v.sgst + v.igst;
        const qint64 sum = v.subtotal + taxes + v.roundOff;
        // Without tax ledgers the lines' own rates may give the tax; its
        // heads are known only with the place of supply (placeTaxHeads).
        const std::optional<InvoiceTotals> atRates =
            taxes == 0 ? taxAtLineRates(v.lines, false) : std::nullopt;
        const qint64 rateTax = atRates ? toPaise(atRates->totalGst) : 0;
        if (sum != v.total && rateTax > 0 && sum + rateTax == v.total) {
            v.taxOnRates = true;
        } else if (sum != v.total) {
            throw ApiError(
                422, QStringLiteral("Voucher %1 was not imported: its items and amounts "
                                    "(₹%2), taxes (₹%3) and round-off (₹%4) add up to ₹%5, but "
                                    "the party's amount is ₹%6.")
                         .arg(v.name(), moneyText(v.subtotal), moneyText(taxes),
                              moneyText(v.roundOff), moneyText(sum), moneyText(v.total)));
        }
        if (v.igst != 0 && v.cgst + v.sgst != 0)
            throw ApiError(422, QStringLiteral("Voucher %1 was not imported: it charges IGST and "
                                               "CGST + SGST at once; a supply is either within "
                                               "the state or to another.")
                                    .arg(v.name()));
    } else {
        // An export file read before its taxes were read carries no tax
        // split: the whole total is stored untaxed.
        v.subtotal = v.total;
    }
    if (v.total <= 0)
        throw ApiError(422, QStringLiteral("The voucher has no amount"));
    qint64 onItems = 0;
    for (const VoucherLine& l : v.lines) onItems += l.taxable();
    if (!v.lines.isEmpty() && onItems > v.subtotal)
        throw ApiError(422, QStringLiteral("Voucher %1: its items add up to ₹%2, more than its "
                                           "taxable value of ₹%3. Enter the invoice by hand.")
                                .arg(v.name(), moneyText(onItems), moneyText(v.subtotal)));
    return v;
}

// Where the voucher's party is, by the voucher's own GSTIN and state, else
// the stored party's (its PIN code the last, as for an invoice made here).
QString placeOfVoucher(SqliteDb& db, qint64 business, const Voucher& v, const QString& type) {
    QString gstin = v.partyGstin, state = v.partyState, pin;
    if (const auto found = findParty(db, business, type, v.party)) {
        if (gstin.isEmpty())
            gstin = found->gstin;
        if (state.isEmpty())
            state = found->state;
        pin = found->pincode;
    }
    return PlaceOfSupply::placeOf(gstin, state, pin);
}

// The tax heads follow the place of supply, as they do for an invoice made
// here: a sale taxed IGST to a party of the business's own state, or of no
// known place, is refused in words and stores nothing; a voucher whose tax
// only its lines' rates give takes IGST between states, else CGST + SGST.
void placeTaxHeads(ActionContext& ctx, Voucher& v) {
    SqliteDb& db = ctx.db();
    const QString own = gst_month::supplierOf(db, ctx.caller.businessId).stateCode;
    const bool sale = v.kind == Kind::SalesInvoice || v.kind == Kind::CreditNote;
    const QString place = placeOfVoucher(
        db, ctx.caller.businessId, v, sale ? QStringLiteral("customer") : QStringLiteral("vendor"));
    if (v.taxOnRates) {
        const bool inter = !own.isEmpty() && !place.isEmpty() && place != own;
        const InvoiceTotals t = *taxAtLineRates(v.lines, inter);
        v.igst = toPaise(t.igst);
        v.cgst = toPaise(t.cgst);
        v.sgst = toPaise(t.sgst);
        const qint64 sum = v.subtotal + v.igst + v.cgst + v.sgst + v.roundOff;
        if (sum != v.total)
            throw ApiError(422, QStringLiteral("Voucher %1 was not imported: its items at their "
                                               "GST rates come to ₹%2, but the party's amount "
                                               "is ₹%3.")
                                    .arg(v.name(), moneyText(sum), moneyText(v.total)));
    }
    // A note's heads are its document's (NoteGst::stated).
    if (v.kind != Kind::SalesInvoice || v.igst == 0)
        return;
    if (const auto refused = PlaceOfSupply::igstRefusal(own, place, v.party))
        throw ApiError(422,
                       QStringLiteral("Voucher %1 was not imported: %2").arg(v.name(), *refused));
}

QString voucherIdentity(const Voucher& v) {
    if (!v.number.isEmpty())
        return identityOf({kindName(v.kind), v.number, v.date});
    return identityOf(
        {kindName(v.kind), QString(), v.date, v.party.toCaseFolded(), QString::number(v.total)});
}

// The GST rates a voucher's tax may be charged at, in millionths of a
// percent.
constexpr qint64 kGstRates[] = {100'000,    250'000,    1'000'000,  1'500'000,
                                3'000'000,  5'000'000,  6'000'000,  7'500'000,
                                12'000'000, 18'000'000, 28'000'000, 40'000'000};

// The lines a voucher is stored with: its items, and where they do not
// carry all of a taxed voucher's taxable value (a voucher of ledgers alone,
// or a ledger amount beside the items) one line without a stock item for
// the rest, so the invoice's lines add up to its taxable value and carry
// all its tax.
QList<VoucherLine> storedLines(const Voucher& v) {
    QList<VoucherLine> lines = v.lines;
    if (v.cgst + v.sgst + v.igst == 0)
        return lines;
    qint64 onItems = 0;
    for (const VoucherLine& l : lines) onItems += l.taxable();
    if (const qint64 rest = v.subtotal - onItems; rest > 0)
        lines << VoucherLine{QString(), Money::kScale, rest * (Money::kScale / 100), rest};
    return lines;
}

// What a voucher's line carries of its GST.
struct LineTax {
    qint64 rateMicro = 0;
    qint64 igst = 0, cgst = 0, sgst = 0;
    qint64 tax() const { return igst + cgst + sgst; }
};

// A voucher's GST placed on its lines, so every line carries the rate and
// tax the returns read and GSTR-1 files what GSTR-3B counts. A voucher from
// Tally names its tax by head (its tax ledgers' amounts) and no rate: the
// rate is its tax ÷ taxable value, taken as the GST rate that gives its tax
// to a paisa a head; where it is no one rate (items at several), each item
// is at its stock item's rate when those give the tax to a paisa a head and
// item. Each head is shared over the lines by their amounts at their rates
// (to the paisa, adding up to the head). A voucher whose taxed value is not
// all on its items, or whose tax neither way finds its rates, is refused in
// words: its GST has no place on its lines.
QList<LineTax> placedTax(SqliteDb& db, qint64 business, const Voucher& v,
                         const QList<VoucherLine>& lines) {
    QList<LineTax> out(lines.size());
    const qint64 tax = v.cgst + v.sgst + v.igst;
    if (tax == 0)
        return out;
    const QString name = v.name();
    qint64 onLines = 0;
    QList<qint64> weights;
    for (const VoucherLine& l : lines) {
        onLines += l.taxable();
        weights << l.taxable();
    }
    if (lines.isEmpty() || onLines != v.subtotal)
        throw ApiError(422,
                       QStringLiteral("Voucher %1: its items add up to ₹%2 but its taxable value "
                                      "is ₹%3, so its GST of ₹%4 cannot be placed on them. Give "
                                      "every taxed amount a stock item and a quantity in Tally, "
                                      "or enter the invoice by hand.")
                           .arg(name, moneyText(onLines), moneyText(v.subtotal), moneyText(tax)));
    // A line without a stock item (the rest of the taxable value) has no
    // rate of its own.
    const int heads = int(v.igst != 0) + int(v.cgst != 0) + int(v.sgst != 0);
    // The items' own rates, when those give the tax: the rates the file
    // gives them, else their stock items' rates.
    const bool fileRates = std::all_of(lines.begin(), lines.end(), [](const VoucherLine& l) {
        return l.name.isEmpty() || l.gstRateMicro.has_value();
    });
    QList<qint64> rates(lines.size(), 0);
    __int128 atTheirs = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].name.isEmpty())
            continue;
        rates[i] = fileRates ? *lines[i].gstRateMicro
                             : db.scalar(QStringLiteral("SELECT gst_rate_micro FROM products "
                                                        "WHERE business_id = ? AND name = ? "
                                                        "COLLATE NOCASE ORDER BY id LIMIT 1"),
                                         {business, lines[i].name})
                                   .toLongLong();
        atTheirs += (__int128(lines[i].taxable()) * rates[i] + 50'000'000) / 100'000'000;
    }
    qint64 rate = atTheirs > 0 && std::abs(qint64(atTheirs) - tax) <= heads * lines.size() ? -1 : 0;
    // Rates the file gives are the voucher's own: a tax they do not give is
    // not placed at some other rate.
    if (rate == 0 && fileRates && !v.lines.isEmpty())
        throw ApiError(422, QStringLiteral("Voucher %1 was not imported: its items at their GST "
                                           "rates come to ₹%2 of GST, but its tax ledgers to "
                                           "₹%3.")
                                .arg(name, moneyText(qint64(atTheirs)), moneyText(tax)));
    // Else one rate for all: the GST rate that gives the tax of taxable × it.
    for (qsizetype k = 0; rate == 0 && k < qsizetype(std::size(kGstRates)); ++k) {
        const __int128 n = __int128(v.subtotal) * kGstRates[k];
        const qint64 at = qint64((n + 50'000'000) / 100'000'000);
        if (std::abs(at - tax) <= heads) {
            rate = kGstRates[k];
            rates.fill(rate);
        }
    }
    if (rate == 0)
        throw ApiError(
            422,
            QStringLiteral("Voucher %1: its GST of ₹%2 on ₹%3 is %4 %, no one GST rate, so "
                           "it cannot be placed on its items. Enter the invoice by hand.")
                .arg(name, moneyText(tax), moneyText(v.subtotal),
                     QString::number(
                         v.subtotal > 0 ? 100.0 * double(tax) / double(v.subtotal) : 0.0, 'f', 2)));
    // Each line's part: its amount at its rate (in hundredths of a percent).
    for (qsizetype i = 0; i < weights.size(); ++i) weights[i] *= rates[i] / 10'000;
    const QList<qint64> igst = NoteGst::shares(v.igst, weights);
    const QList<qint64> cgst = NoteGst::shares(v.cgst, weights);
    const QList<qint64> sgst = NoteGst::shares(v.sgst, weights);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = LineTax{rates[i], igst[i], cgst[i], sgst[i]};
    return out;
}

ProductRef productFor(SqliteDb& db, qint64 business, const VoucherLine& l) {
    if (const auto found = findProduct(db, business, l.name))
        return *found;
    const qint64 pricePaise = toPaise(Money::fromUnits(l.rateMicro));
    db.execute(QStringLiteral("INSERT INTO products (business_id, name, gst_rate_micro, "
                              "sale_price_paise, purchase_price_paise) VALUES (?, ?, 0, ?, ?)"),
               {business, l.name, pricePaise, pricePaise});
    return ProductRef{db.lastInsertRowId(), l.name, QString(), QStringLiteral("Pcs"), pricePaise};
}

// A stored line's product: its stock item's, or none for the rest of the
// taxable value (storedLines), named by the voucher's narration.
ProductRef lineProduct(SqliteDb& db, qint64 business, const Voucher& v, const VoucherLine& l) {
    if (!l.name.isEmpty())
        return productFor(db, business, l);
    return ProductRef{0,
                      v.narration.isEmpty() ? QStringLiteral("As per Tally voucher") : v.narration,
                      QString(), QString(), 0};
}

// A line's discount as the invoice keeps it: a percentage of its amount
// (millionths of a percent), beside the amount itself.
qint64 discountPercentMicro(const VoucherLine& l) {
    if (l.discountPaise == 0 || l.amountPaise == 0)
        return 0;
    return qint64((__int128(l.discountPaise) * 100'000'000 + l.amountPaise / 2) / l.amountPaise);
}

// A bill keeps no discount: its line's price is what the voucher paid for
// each unit after it, so quantity × price is the line's taxable value.
qint64 netPriceMicro(const VoucherLine& l) {
    if (l.discountPaise == 0 || l.quantityMicro == 0)
        return l.rateMicro;
    return qint64((__int128(l.taxable()) * 10'000'000'000LL + l.quantityMicro / 2) /
                  l.quantityMicro);
}

qint64 storeSalesInvoice(ActionContext& ctx, const Voucher& v) {
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const PartyRef c =
        partyNamed(db, business, QStringLiteral("customer"), v.party, v.partyGstin, v.partyState);
    const QString number =
        v.number.isEmpty() ? sales::nextNumber(db, business, QStringLiteral("invoice"),
                                               sales::settingsPrefix(
                                                   db, business, QStringLiteral("invoice_prefix"),
                                                   QStringLiteral("INV")))
                           : v.number;
    const qint64 tax = v.cgst + v.sgst + v.igst;
    const QList<VoucherLine> lines = storedLines(v);
    const QList<LineTax> taxes = placedTax(db, business, v, lines);
    // On credit: the customer owes the whole total until a receipt comes.
    db.execute(QStringLiteral("INSERT INTO sales_invoices (business_id, invoice_number, "
                              "customer_id, party_name, party_phone, party_gstin, party_address, "
                              "party_state, date, payment_mode, is_inter_state, notes, "
                              "gross_paise, total_discount_paise, subtotal_paise, "
                              "total_tax_paise, cgst_paise, sgst_paise, igst_paise, "
                              "round_off_paise, total_paise) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'Credit', ?, ?, ?, ?, ?, ?, ?, "
                              "?, ?, ?, ?)"),
               {business,    number,
                c.id,        c.name,
                c.phone,     c.gstin,
                c.address,   PlaceOfSupply::documentState(c.gstin, c.state, c.pincode),
                v.date,      int(v.igst > 0),
                v.narration, v.subtotal + v.discount,
                v.discount,  v.subtotal,
                tax,         v.cgst,
                v.sgst,      v.igst,
                v.roundOff,  v.total});
    const qint64 id = db.lastInsertRowId();
    DocumentWrite::lines(db, DocumentWrite::kSalesInvoice, id, [&] {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const VoucherLine& l = lines[i];
            const ProductRef p = lineProduct(db, business, v, l);
            sales::Product product;
            product.id = p.id;
            product.purchasePricePaise = p.purchasePricePaise;
            product.trackStock =
                p.id > 0 && db.scalar(QStringLiteral("SELECT track_stock FROM products "
                                                     "WHERE id = ?"),
                                      {p.id})
                                    .toLongLong() == 1;
            db.execute(
                QStringLiteral("INSERT INTO sales_invoice_items (invoice_id, position, "
                               "product_id, product_name, hsn_code, unit, quantity_micro, "
                               "qty_display_micro, unit_used, price_micro, discount_micro, "
                               "gst_rate_micro, discount_amount_paise, taxable_paise, gst_paise, "
                               "igst_paise, cgst_paise, sgst_paise, total_paise, "
                               "purchase_price_paise, cost_paise) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?)"),
                {id,
                 qint64(i),
                 p.id,
                 p.name,
                 p.hsnCode,
                 p.unit,
                 l.quantityMicro,
                 l.quantityMicro,
                 p.unit,
                 l.rateMicro,
                 discountPercentMicro(l),
                 taxes[i].rateMicro,
                 l.discountPaise,
                 l.taxable(),
                 taxes[i].tax(),
                 taxes[i].igst,
                 taxes[i].cgst,
                 taxes[i].sgst,
                 l.taxable() + taxes[i].tax(),
                 p.purchasePricePaise,
                 sales::savedLineCost(product, l.quantityMicro)});
            if (p.id > 0)
                sales::moveStock(db, business, p.id, -l.quantityMicro, v.date, id);
        }
    });
    BatchStock::allocateSale(db, business, id);
    PartyBalances::move(db, business, c.id, v.total);
    return id;
}

qint64 storeBill(ActionContext& ctx, const Voucher& v) {
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const PartyRef s =
        partyNamed(db, business, QStringLiteral("vendor"), v.party, v.partyGstin, v.partyState);
    const QList<VoucherLine> lines = storedLines(v);
    const QList<LineTax> taxes = placedTax(db, business, v, lines);
    const QString number =
        sales::nextNumber(db, business, QStringLiteral("purchase_bill"), QStringLiteral("PB"));
    db.execute(
        QStringLiteral("INSERT INTO purchase_bills (business_id, bill_number, "
                       "vendor_invoice, vendor_id, party_name, party_phone, party_gstin, "
                       "date, payment_mode, is_inter_state, notes, subtotal_paise, "
                       "total_tax_paise, cgst_paise, sgst_paise, igst_paise, round_off_paise, "
                       "total_paise) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Credit', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {business, number, v.number, s.id, s.name, s.phone, s.gstin, v.date, int(v.igst > 0),
         v.narration, v.subtotal, v.cgst + v.sgst + v.igst, v.cgst, v.sgst, v.igst, v.roundOff,
         v.total});
    const qint64 id = db.lastInsertRowId();
    DocumentWrite::lines(db, DocumentWrite::kPurchaseBill, id, [&] {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const VoucherLine& l = lines[i];
            const ProductRef p = lineProduct(db, business, v, l);
            db.execute(
                QStringLiteral("INSERT INTO purchase_bill_items (bill_id, position, product_id, "
                               "product_name, hsn_code, unit, quantity_micro, "
                               "qty_display_micro, unit_used, price_micro, gst_rate_micro, "
                               "taxable_paise, gst_paise, total_paise) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, qint64(i), p.id, p.name, p.hsnCode, p.unit, l.quantityMicro, l.quantityMicro,
                 p.unit, netPriceMicro(l), taxes[i].rateMicro, l.taxable(), taxes[i].tax(),
                 l.taxable() + taxes[i].tax()});
            if (p.id > 0)
                StockMoves::move(db, business, p.id, l.quantityMicro, QStringLiteral("purchase"),
                                 StockMoves::Source::Document, id, v.date, {}, l.taxable());
        }
    });
    PartyBalances::move(db, business, s.id, v.total);
    return id;
}

// The GST a note voucher takes back, by head: "CGST ₹180.00 and SGST ₹180.00".
QString headsText(const Voucher& v) {
    QStringList heads;
    for (const auto& [name, paise] :
         {std::pair{"IGST", v.igst}, std::pair{"CGST", v.cgst}, std::pair{"SGST", v.sgst}})
        if (paise != 0)
            heads << QStringLiteral("%1 ₹%2").arg(QLatin1String(name), moneyText(paise));
    return heads.join(QStringLiteral(" and "));
}

// Notes are stored as amounts against the party, as a note made here is
// (sales::AmountNote), and move no stock. One without GST names no
// document: its whole amount comes off sales or purchases, as its voucher
// books it. One that states GST takes exactly that back, head by head,
// against the invoice or bill its reference names, as a note of the form
// naming it would; one whose reference names none of the party's, or whose
// GST that document cannot give back, is refused in words naming its GST,
// and nothing is stored.
qint64 storeNote(ActionContext& ctx, const Voucher& v) {
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const bool credit = v.kind == Kind::CreditNote;
    const PartyRef party = partyNamed(
        db, business, credit ? QStringLiteral("customer") : QStringLiteral("vendor"), v.party);
    sales::AmountNote note;
    note.partyId = party.id;
    note.partyName = party.name;
    note.date = v.date;
    note.amountPaise = v.total;
    note.reason = v.narration;
    note.number = v.number;
    const auto insert = [&] {
        return credit ? sales::insertCreditNote(ctx, note).id
                      : purchase::insertDebitNote(ctx, note).id;
    };
    if (v.cgst + v.sgst + v.igst == 0)
        return insert();
    note.reference = v.reference;
    NoteGst::Split stated;
    stated.taxable = v.subtotal;
    stated.igst = v.igst;
    stated.cgst = v.cgst;
    stated.sgst = v.sgst;
    stated.roundOff = v.roundOff;
    note.stated = stated;
    try {
        return insert();
    } catch (const ApiError& e) {
        throw ApiError(
            e.status(),
            QStringLiteral("Voucher %1 was not imported: its GST (%2) "
                           "cannot be taken back against the %3 it was "
                           "charged on. %4")
                .arg(v.name(), headsText(v),
                     credit ? QStringLiteral("invoice") : QStringLiteral("bill"), e.message()));
    }
}

// A voucher keeps its own number as the document's (a bill keeps it as the
// vendor's number and takes one of the series): one a document of the
// business already has is refused, as two documents never share a number.
void refuseTakenNumber(SqliteDb& db, qint64 business, const Voucher& v) {
    if (v.number.isEmpty() || v.kind == Kind::Bill)
        return;
    const char* kind = v.kind == Kind::SalesInvoice ? "invoice"
                       : v.kind == Kind::CreditNote ? "credit_note"
                                                    : "debit_note";
    if (!sales::numberTaken(db, business, QLatin1String(kind), v.number))
        return;
    const QString what = v.kind == Kind::SalesInvoice ? QStringLiteral("an invoice")
                         : v.kind == Kind::CreditNote ? QStringLiteral("a credit note")
                                                      : QStringLiteral("a debit note");
    throw ApiError(409, QStringLiteral("Voucher %1 was not imported: %2 of this business already "
                                       "has the number %1.")
                            .arg(v.number, what));
}

Reply upsertVoucher(ActionContext& ctx) {
    ctx.requireOwnCompany();
    const QString type = RequestValues::text(ctx.body, QStringLiteral("type")).trimmed();
    const std::optional<Kind> kind = kindOf(type);
    if (!kind) {
        const QString shown = type.isEmpty() ? QStringLiteral("(none)") : type;
        return skipped(type.toLower().contains(QLatin1String("order"))
                           ? QStringLiteral("Orders are not imported (%1)").arg(shown)
                           : QStringLiteral("Voucher type %1 is not imported").arg(shown));
    }
    if (*kind == Kind::Bill || *kind == Kind::DebitNote)
        ctx.require(Permission::createPurchase);
    Voucher v = readVoucher(ctx.body, *kind);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QString identity = voucherIdentity(v);
    if (known(db, business, kindName(v.kind), identity))
        return skipped(QStringLiteral("Already imported"));
    refuseTakenNumber(db, business, v);
    placeTaxHeads(ctx, v);
    qint64 id = 0;
    switch (v.kind) {
        case Kind::SalesInvoice:
            id = storeSalesInvoice(ctx, v);
            openingBefore(db, business, "sales_invoice_items", "invoice_id", id, v.date);
            break;
        case Kind::Bill:
            id = storeBill(ctx, v);
            openingBefore(db, business, "purchase_bill_items", "bill_id", id, v.date);
            break;
        case Kind::CreditNote:
        case Kind::DebitNote:
            id = storeNote(ctx, v);
            break;
    }
    remember(db, business, kindName(v.kind), identity, id);
    return Reply::ok(QStringLiteral("Voucher imported"),
                     {{QStringLiteral("skipped"), false},
                      {QStringLiteral("kind"), kindName(v.kind)},
                      {QStringLiteral("id"), id}});
}

// --- payments -------------------------------------------------------------------

Reply importPayment(ActionContext& ctx) {
    ctx.requireOwnCompany();
    const QJsonObject& body = ctx.body;
    const QString direction = RequestValues::text(body, QStringLiteral("type")).trimmed().toLower();
    if (direction != QLatin1String("receipt") && direction != QLatin1String("payment"))
        throw ApiError(422, QStringLiteral("Type must be receipt or payment"));
    const QString partyName =
        requiredName(body, QStringLiteral("party_name"), QStringLiteral("Party name is missing"));
    const qint64 amount = amountPaise(body, QStringLiteral("amount"), QStringLiteral("Amount"));
    if (amount <= 0)
        throw ApiError(422, QStringLiteral("Amount must be greater than zero"));
    const QString date = voucherDate(body);
    const QString mode = sales::paidMode(body, QStringLiteral("payment_mode"));
    const QString reference = trimmed(body, QStringLiteral("reference"));

    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QString identity =
        identityOf({partyName.toCaseFolded(), date, reference, QString::number(amount)});
    if (known(db, business, direction, identity))
        return skipped(QStringLiteral("Already imported"));
    const bool receipt = direction == QLatin1String("receipt");
    const PartyRef p = partyNamed(
        db, business, receipt ? QStringLiteral("customer") : QStringLiteral("vendor"), partyName);
    // On account: no invoice is settled; the whole amount is the party's
    // advance, and lowers what the party owes or is owed.
    db.execute(QStringLiteral("INSERT INTO payments (business_id, direction, party_id, party_name, "
                              "date, amount_paise, mode, reference, notes, advance_paise, "
                              "voucher_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {business, direction, p.id, p.name, date, amount, mode, reference,
                trimmed(body, QStringLiteral("narration")), amount,
                VoucherNumbers::next(db, VoucherNumbers::Series::Payment, business)});
    const qint64 id = db.lastInsertRowId();
    PartyBalances::move(db, business, p.id, -amount);
    remember(db, business, direction, identity, id);
    return Reply::ok(receipt ? QStringLiteral("Payment received") : QStringLiteral("Payment made"),
                     {{QStringLiteral("skipped"), false}, {QStringLiteral("payment_id"), id}});
}

}  // namespace

void registerTallyActions(ActionRegistry& registry) {
    registry.add("parties", {{"upsert_from_tally", Method::Post, upsertParty}});
    registry.add("inventory", {{"upsert_from_tally", Method::Post, upsertProduct}});
    registry.add("sales", {{"upsert_from_tally", Method::Post, upsertVoucher}});
    registry.add("accounting", {{"import_payment_from_tally", Method::Post, importPayment}});
}

}  // namespace srv
