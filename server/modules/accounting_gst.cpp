// /accounting.php overview and GST returns: the figures of the reports hub
// (summary), the GSTR-1 and GSTR-3B figures of a month (gst_reports) and the
// month's GSTR-1 in the GST portal's upload form with the rules it breaks
// (gstr1_json). Sums of a period come from the running figures of
// store/figures.h; only the return file reads the month's documents, as it
// lists each of them.

#include "core/database/sqlite_db.h"
#include "core/utils/gst_utils.h"
#include "core/utils/place_of_supply.h"
#include "modules/gst_books.h"
#include "modules/ledger_books.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/party_balances.h"
#include "store/sql_rows.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <map>

namespace srv {

namespace {

qint64 number(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toLongLong();
}
QString text(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toString();
}

using Rows = SqlRows;

bool allDigits(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The financial year (April to March) that `day` falls in starts on this date.
QDate yearStart(const QDate& day) {
    return QDate(day.month() >= 4 ? day.year() : day.year() - 1, 4, 1);
}

// --- summary -----------------------------------------------------------------------

// This financial year up to today as the profit and loss shows it
// (ledger::profit), so the hub's net (sales − purchase − expenses, worked
// out by the screen) is its net profit: sales, the cost of the goods sold
// as the purchase, and the expenses with the depreciation; cash and bank as
// the books stand today; what customers owe and what is owed to vendors.
Reply summary(ActionContext& ctx) {
    const QString today = sales::today(ctx);
    const QString from = yearStart(QDate::fromString(today, Qt::ISODate)).toString(Qt::ISODate);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const ledger::Profit p = ledger::profit(db, business, from, today, today);
    const Figures::Books books = Figures::books(db, business, today);
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("data"),
                       QJsonObject{
                           {QStringLiteral("from"), from},
                           {QStringLiteral("to"), today},
                           {QStringLiteral("total_sales"), rupees(p.sales)},
                           {QStringLiteral("total_purchase"), rupees(p.purchase)},
                           {QStringLiteral("total_expenses"), rupees(p.expenses + p.depreciation)},
                           {QStringLiteral("cash_balance"), rupees(books.cash)},
                           {QStringLiteral("bank_balance"), rupees(books.bank)},
                           {QStringLiteral("receivable"),
                            rupees(PartyBalances::owed(db, business, QStringLiteral("customer")))},
                           {QStringLiteral("payable"),
                            rupees(PartyBalances::owed(db, business, QStringLiteral("vendor")))},
                       }}});
}

// --- the month asked -----------------------------------------------------------------

struct Month {
    QDate first;
    QDate last;
    QString key() const { return first.toString(QStringLiteral("yyyy-MM")); }
};

Month monthOf(const ActionContext& ctx) {
    bool okMonth = false, okYear = false;
    const int month = ctx.param(QStringLiteral("month")).toInt(&okMonth);
    const int year = ctx.param(QStringLiteral("year")).toInt(&okYear);
    if (!okMonth || !okYear || month < 1 || month > 12 || year < 2000 || year > 2999)
        throw ApiError(422, QStringLiteral("Month must be 1 to 12 and year four digits"));
    const QDate first(year, month, 1);
    return {first, first.addMonths(1).addDays(-1)};
}

// A GST rate in its shortest form: 18, 0.25.
QString rateLabel(qint64 rateMicro) {
    QString t = QString::number(rateMicro / 1'000'000) + QLatin1Char('.') +
                QStringLiteral("%1").arg(rateMicro % 1'000'000, 6, 10, QLatin1Char('0'));
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

// A rate as the JSON number of the return (18, 0.25).
double rateNumber(qint64 rateMicro) {
    return double(rateMicro) / 1'000'000.0;
}

// The business's own GSTIN and state code ("" when neither tells).
struct Supplier {
    QString gstin;
    QString stateCode;
    QJsonObject asMap;
};

Supplier supplierOf(SqliteDb& db, qint64 business) {
    Supplier s;
    const auto rows =
        db.query(QStringLiteral("SELECT gstin, state FROM businesses WHERE id = ?"), {business});
    if (rows.isEmpty())
        return s;
    s.gstin = GstUtils::normalizeGstin(text(rows.first(), "gstin"));
    const QString state = text(rows.first(), "state");
    s.asMap = QJsonObject{{QStringLiteral("gstin"), s.gstin}, {QStringLiteral("state"), state}};
    s.stateCode = PlaceOfSupply::codeFor(s.gstin, state);
    if (s.stateCode.isEmpty() && s.gstin.size() >= 2 && PlaceOfSupply::stateName(s.gstin.left(2)))
        s.stateCode = s.gstin.left(2);
    return s;
}

// The month's debit notes: their taxable value and the tax they take back,
// split as the vendor's place says (between states: IGST; otherwise CGST,
// half rounded, and SGST the rest). A note without a taxable value carries
// no tax. Read from the month's notes (a few), by date.
Figures::GstSums debitNotes(SqliteDb& db, qint64 business, const Month& m,
                            const Supplier& supplier) {
    Figures::GstSums s;
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT d.amount_paise, COALESCE(d.taxable_paise, d.amount_paise) "
                                 "AS taxable, p.gstin, p.state FROM debit_notes d "
                                 "JOIN parties p ON p.id = d.vendor_id "
                                 "WHERE d.business_id = ? AND d.date BETWEEN ? AND ?"),
                  {business, m.first.toString(Qt::ISODate), m.last.toString(Qt::ISODate)})) {
        const qint64 taxable = number(r, "taxable");
        const qint64 tax = number(r, "amount_paise") - taxable;
        ++s.documents;
        s.taxable += taxable;
        if (PlaceOfSupply::isInterState(supplier.asMap, text(r, "gstin"), text(r, "state"))
                .value_or(false)) {
            s.igst += tax;
        } else {
            const qint64 cgst = (tax >= 0 ? tax + 1 : tax - 1) / 2;
            s.cgst += cgst;
            s.sgst += tax - cgst;
        }
    }
    return s;
}

// --- gst_reports ---------------------------------------------------------------------

// The GSTR-1 and GSTR-3B figures of one month, from the live invoices that
// ask for payment, credit notes and bills of the month (deleted and proforma
// invoices are left out). B2B: the customer's GSTIN is set; B2C every other
// invoice, of which B2CL are the large inter-state ones; rate_<label> is the
// taxable value of the lines at that rate, `nil` that at 0 %. GSTR-3B:
// outward = the invoices; inward and ITC = the bills less the debit notes;
// net_tax = output_gst − total_itc.
Reply gstReports(ActionContext& ctx) {
    const Month m = monthOf(ctx);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const Supplier supplier = supplierOf(db, business);
    const Figures::GstMonth g = Figures::gstMonth(db, business, m.key());
    const QString from = m.first.toString(Qt::ISODate);
    const QString to = m.last.toString(Qt::ISODate);

    const auto notes =
        db.query(QStringLiteral("SELECT COUNT(*) AS notes, COALESCE(SUM(amount_paise), 0) AS "
                                "value FROM credit_notes WHERE business_id = ? "
                                "AND date BETWEEN ? AND ?"),
                 {business, from, to});
    const Figures::GstSums debits = debitNotes(db, business, m, supplier);

    QJsonObject gstr1{
        {QStringLiteral("b2b_count"), g.b2b.documents},
        {QStringLiteral("b2b_taxable"), rupees(g.b2b.taxable)},
        {QStringLiteral("b2b_igst"), rupees(g.b2b.igst)},
        {QStringLiteral("b2b_cgst"), rupees(g.b2b.cgst)},
        {QStringLiteral("b2b_sgst"), rupees(g.b2b.sgst)},
        {QStringLiteral("b2c_count"), g.b2c.documents + g.b2cl.documents},
        {QStringLiteral("b2cl_count"), g.b2cl.documents},
        {QStringLiteral("b2c_taxable"), rupees(g.b2c.taxable + g.b2cl.taxable)},
        {QStringLiteral("b2c_gst"), rupees(g.b2c.tax() + g.b2cl.tax())},
        {QStringLiteral("cdn_count"), number(notes.first(), "notes")},
        {QStringLiteral("cdn_value"), rupees(number(notes.first(), "value"))},
    };
    qint64 nil = 0;
    for (const auto& [rate, taxable] : g.rates) {
        if (rate == 0)
            nil += taxable;
        else
            gstr1.insert(QStringLiteral("rate_") + rateLabel(rate), rupees(taxable));
    }
    gstr1.insert(QStringLiteral("nil"), rupees(nil));

    const qint64 outIgst = g.b2b.igst + g.b2c.igst + g.b2cl.igst;
    const qint64 outCgst = g.b2b.cgst + g.b2c.cgst + g.b2cl.cgst;
    const qint64 outSgst = g.b2b.sgst + g.b2c.sgst + g.b2cl.sgst;
    const qint64 itcIgst = g.bills.igst - debits.igst;
    const qint64 itcCgst = g.bills.cgst - debits.cgst;
    const qint64 itcSgst = g.bills.sgst - debits.sgst;
    const qint64 output = outIgst + outCgst + outSgst;
    const qint64 itc = itcIgst + itcCgst + itcSgst;
    const QJsonObject gstr3b{
        {QStringLiteral("outward_taxable"), rupees(g.b2b.taxable + g.b2c.taxable + g.b2cl.taxable)},
        {QStringLiteral("outward_igst"), rupees(outIgst)},
        {QStringLiteral("outward_cgst"), rupees(outCgst)},
        {QStringLiteral("outward_sgst"), rupees(outSgst)},
        {QStringLiteral("inward_taxable"), rupees(g.bills.taxable - debits.taxable)},
        {QStringLiteral("itc_igst"), rupees(itcIgst)},
        {QStringLiteral("itc_cgst"), rupees(itcCgst)},
        {QStringLiteral("itc_sgst"), rupees(itcSgst)},
        {QStringLiteral("output_gst"), rupees(output)},
        {QStringLiteral("total_itc"), rupees(itc)},
        {QStringLiteral("net_tax"), rupees(output - itc)},
    };
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("month"), m.first.month()},
                                            {QStringLiteral("year"), m.first.year()},
                                            {QStringLiteral("gstr1"), gstr1},
                                            {QStringLiteral("gstr3b"), gstr3b}});
}

// --- gstr1_json ----------------------------------------------------------------------

// The unit quantity codes of the return for the units the app offers; any
// other unit is "OTH".
QString uqcOf(const QString& unit) {
    static const QHash<QString, QString> codes{
        {QStringLiteral("PCS"), QStringLiteral("PCS")},
        {QStringLiteral("NOS"), QStringLiteral("NOS")},
        {QStringLiteral("KG"), QStringLiteral("KGS")},
        {QStringLiteral("KGS"), QStringLiteral("KGS")},
        {QStringLiteral("G"), QStringLiteral("GMS")},
        {QStringLiteral("GM"), QStringLiteral("GMS")},
        {QStringLiteral("GMS"), QStringLiteral("GMS")},
        {QStringLiteral("L"), QStringLiteral("LTR")},
        {QStringLiteral("LTR"), QStringLiteral("LTR")},
        {QStringLiteral("ML"), QStringLiteral("MLT")},
        {QStringLiteral("M"), QStringLiteral("MTR")},
        {QStringLiteral("MTR"), QStringLiteral("MTR")},
        {QStringLiteral("BOX"), QStringLiteral("BOX")},
        {QStringLiteral("DOZ"), QStringLiteral("DOZ")},
        {QStringLiteral("PAC"), QStringLiteral("PAC")},
        {QStringLiteral("SET"), QStringLiteral("SET")},
        {QStringLiteral("BAG"), QStringLiteral("BAG")},
        {QStringLiteral("PAIR"), QStringLiteral("PRS")},
    };
    return codes.value(unit.trimmed().toUpper(), QStringLiteral("OTH"));
}

// The taxes of an itms/b2cs/hsn entry: IGST between states, else CGST + SGST.
struct Taxes {
    qint64 taxable = 0;
    qint64 igst = 0;
    qint64 cgst = 0;
    qint64 sgst = 0;
};

void putTaxes(QJsonObject& o, const Taxes& t, bool interState) {
    o.insert(QStringLiteral("txval"), rupees(t.taxable));
    if (interState) {
        o.insert(QStringLiteral("iamt"), rupees(t.igst));
    } else {
        o.insert(QStringLiteral("camt"), rupees(t.cgst));
        o.insert(QStringLiteral("samt"), rupees(t.sgst));
    }
    o.insert(QStringLiteral("csamt"), 0);
}

QString portalDate(const QString& iso) {
    return QDate::fromString(iso, Qt::ISODate).toString(QStringLiteral("dd-MM-yyyy"));
}

// One invoice of the month with its lines summed per rate.
struct MonthInvoice {
    qint64 id = 0;
    QString number;
    QString date;
    QString ctin;
    QString pos;
    bool interState = false;
    qint64 total = 0;
    QString segment;
    std::map<qint64, Taxes> rates;
};

// The place of supply of a customer: the state code of its GSTIN, else its
// state (a name, or a code as given), else the business's own state.
QString placeOf(const QString& gstin, const QString& state, const Supplier& supplier) {
    if (gstin.size() >= 2 && PlaceOfSupply::stateName(gstin.left(2)))
        return gstin.left(2);
    const QString s = state.trimmed();
    if (s.size() == 2 && allDigits(s))
        return s;
    const QString code = PlaceOfSupply::codeForStateName(s);
    return code.isEmpty() ? supplier.stateCode : code;
}

QString gstinProblem(const QString& gstin) {
    return GstUtils::gstinError(gstin).value_or(QString());
}

Reply gstr1Json(ActionContext& ctx) {
    const Month m = monthOf(ctx);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const Supplier supplier = supplierOf(db, business);
    const QString from = m.first.toString(Qt::ISODate);
    const QString to = m.last.toString(Qt::ISODate);
    QJsonArray warnings;
    auto warn = [&](const QString& w) {
        warnings.append(w);
    };

    if (supplier.gstin.isEmpty())
        warn(QStringLiteral("Business GSTIN is missing: set it in the business profile"));
    else if (const QString p = gstinProblem(supplier.gstin); !p.isEmpty())
        warn(QStringLiteral("Business GSTIN %1: %2").arg(supplier.gstin, p));

    // The month's invoices and their lines, in date and number order.
    QList<MonthInvoice> invoices;
    QHash<qint64, int> at;
    {
        // Customers repeat: each one's place is worked out once.
        QHash<QPair<QString, QString>, QString> places;
        Rows r(db,
               QStringLiteral("SELECT id, invoice_number, date, party_gstin, party_state, "
                              "is_inter_state, total_paise FROM sales_invoices "
                              "WHERE business_id = ? AND date BETWEEN ? AND ? "
                              "AND deleted_at IS NULL AND %1 ORDER BY date, id")
                   .arg(Figures::asksPaymentSql()),
               {business, from, to});
        while (r.next()) {
            MonthInvoice inv;
            inv.id = r.integer(0);
            inv.number = r.text(1);
            inv.date = r.text(2);
            inv.ctin = GstUtils::normalizeGstin(r.text(3));
            inv.interState = r.integer(5) != 0;
            inv.total = r.integer(6);
            const QPair<QString, QString> party{inv.ctin, r.text(4)};
            auto place = places.constFind(party);
            if (place == places.constEnd())
                place = places.insert(party, placeOf(party.first, party.second, supplier));
            inv.pos = *place;
            inv.segment = Figures::gstSegment(inv.ctin, inv.interState, inv.total);
            at.insert(inv.id, int(invoices.size()));
            invoices.append(std::move(inv));
        }
    }

    // Line checks and sums; the HSN summary by code, unit and rate.
    struct HsnKey {
        QString hsn, uqc;
        qint64 rate;
        bool operator<(const HsnKey& o) const {
            return std::tie(hsn, uqc, rate) < std::tie(o.hsn, o.uqc, o.rate);
        }
    };
    struct HsnSum {
        Taxes taxes;
        qint64 quantityMicro = 0;
    };
    std::map<HsnKey, HsnSum> hsn;
    struct LineCheck {
        __int128 stated = 0;    // Σ GST, paise × 10^8
        __int128 expected = 0;  // Σ taxable × rate, paise × 10^8
        qint64 lines = 0;
        QStringList badHsn;
        bool igst = false, cgst = false;
    };
    QHash<qint64, LineCheck> checks;
    const auto hsnShaped = [](const QString& code) {
        return (code.size() == 4 || code.size() == 6 || code.size() == 8) && allDigits(code);
    };
    if (!invoices.isEmpty()) {
        Rows r(db,
               QStringLiteral("SELECT it.invoice_id, it.hsn_code, it.unit, it.quantity_micro, "
                              "it.gst_rate_micro, it.taxable_paise, it.gst_paise, it.igst_paise, "
                              "it.cgst_paise, it.sgst_paise FROM sales_invoices i "
                              "JOIN sales_invoice_items it ON it.invoice_id = i.id "
                              "WHERE i.business_id = ? AND i.date BETWEEN ? AND ? "
                              "AND i.deleted_at IS NULL AND %1 ORDER BY it.invoice_id, it.position")
                   .arg(Figures::asksPaymentSql(QStringLiteral("i"))),
               {business, from, to});
        QHash<QString, QString> uqcs;  // unit → code
        while (r.next()) {
            const qint64 id = r.integer(0);
            const auto found = at.constFind(id);
            if (found == at.constEnd())
                continue;
            MonthInvoice& inv = invoices[*found];
            const qint64 rate = r.integer(4);
            const Taxes t{r.integer(5), r.integer(7), r.integer(8), r.integer(9)};
            Taxes& byRate = inv.rates[rate];
            byRate.taxable += t.taxable;
            byRate.igst += t.igst;
            byRate.cgst += t.cgst;
            byRate.sgst += t.sgst;

            const QString code = r.text(1).trimmed();
            const QString unit = r.text(2);
            auto uqc = uqcs.constFind(unit);
            if (uqc == uqcs.constEnd())
                uqc = uqcs.insert(unit, uqcOf(unit));
            HsnSum& h = hsn[{code, *uqc, rate}];
            h.taxes.taxable += t.taxable;
            h.taxes.igst += t.igst;
            h.taxes.cgst += t.cgst;
            h.taxes.sgst += t.sgst;
            h.quantityMicro += r.integer(3);

            LineCheck& c = checks[id];
            c.stated += __int128(r.integer(6)) * 100'000'000;
            c.expected += __int128(t.taxable) * rate;
            ++c.lines;
            if (!hsnShaped(code) && !c.badHsn.contains(code))
                c.badHsn.append(code);
            c.igst = c.igst || t.igst != 0;
            c.cgst = c.cgst || t.cgst != 0 || t.sgst != 0;
        }
    }

    // Numbers used more than once among the live invoices of the financial
    // year: each of the month's invoices (by date) looks its number up among
    // the live invoices (by number). The order is fixed: the other way round
    // reads every invoice of the business.
    const QDate fyStart = yearStart(m.first);
    QSet<QString> repeated;
    for (const QVariantMap& r :
         db.query(QStringLiteral(
                      "SELECT DISTINCT a.invoice_number "
                      "FROM sales_invoices a INDEXED BY sales_invoices_live_dates "
                      "CROSS JOIN sales_invoices b INDEXED BY sales_invoices_live_number "
                      "ON b.business_id = a.business_id AND b.invoice_number = a.invoice_number "
                      "AND b.id <> a.id AND b.deleted_at IS NULL AND %1 "
                      "AND b.date BETWEEN ? AND ? "
                      "WHERE a.business_id = ? AND a.date BETWEEN ? AND ? "
                      "AND a.deleted_at IS NULL AND %2")
                      .arg(Figures::asksPaymentSql(QStringLiteral("b")),
                           Figures::asksPaymentSql(QStringLiteral("a"))),
                  {fyStart.toString(Qt::ISODate),
                   fyStart.addYears(1).addDays(-1).toString(Qt::ISODate), business, from, to}))
        repeated.insert(text(r, "invoice_number"));

    const auto inumShaped = [](const QString& n) {
        return !n.isEmpty() && n.size() <= 16 && std::all_of(n.begin(), n.end(), [](QChar c) {
            return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                   (c >= u'0' && c <= u'9') || c == u'/' || c == u'-';
        });
    };
    QHash<QString, QString> gstinProblems;  // each customer's GSTIN checked once
    QHash<QString, bool> knownPlaces;
    for (const MonthInvoice& inv : invoices) {
        const QString name = QStringLiteral("Invoice %1: ").arg(inv.number);
        if (inv.segment == QLatin1String("b2b")) {
            auto problem = gstinProblems.constFind(inv.ctin);
            if (problem == gstinProblems.constEnd())
                problem = gstinProblems.insert(inv.ctin, gstinProblem(inv.ctin));
            if (const QString& p = *problem; !p.isEmpty())
                warn(name + QStringLiteral("customer GSTIN %1: %2").arg(inv.ctin, p));
        }
        if (!inumShaped(inv.number))
            warn(name + QStringLiteral("the number must be 1 to 16 letters, digits, \"/\" or "
                                       "\"-\""));
        if (repeated.contains(inv.number))
            warn(name + QStringLiteral("the number is used more than once in the financial "
                                       "year"));
        auto place = knownPlaces.constFind(inv.pos);
        if (place == knownPlaces.constEnd())
            place = knownPlaces.insert(inv.pos, PlaceOfSupply::stateName(inv.pos).has_value());
        const bool knownPlace = *place;
        if (!knownPlace)
            warn(name + QStringLiteral("place of supply \"%1\" is not a state code").arg(inv.pos));
        const LineCheck c = checks.value(inv.id);
        for (const QString& code : c.badHsn)
            warn(name + QStringLiteral("HSN \"%1\" must have 4, 6 or 8 digits").arg(code));
        if (knownPlace && !supplier.stateCode.isEmpty()) {
            const bool between = inv.pos != supplier.stateCode;
            if (c.igst && !between)
                warn(name + QStringLiteral("IGST is charged on a supply within the state"));
            if (c.cgst && between)
                warn(name + QStringLiteral("CGST and SGST are charged on a supply to another "
                                           "state"));
        }
        const __int128 gap = c.stated > c.expected ? c.stated - c.expected : c.expected - c.stated;
        if (gap > __int128(c.lines) * 100'000'000)
            warn(name + QStringLiteral("the GST does not match taxable value × rate"));
    }

    // The sections.
    auto itemsOf = [](const MonthInvoice& inv, bool interState) {
        QJsonArray items;
        int n = 0;
        for (const auto& [rate, t] : inv.rates) {
            QJsonObject det{{QStringLiteral("rt"), rateNumber(rate)}};
            putTaxes(det, t, interState);
            items.append(
                QJsonObject{{QStringLiteral("num"), ++n}, {QStringLiteral("itm_det"), det}});
        }
        return items;
    };
    auto invoiceOf = [&](const MonthInvoice& inv, bool withSupplyFacts) {
        QJsonObject o{{QStringLiteral("inum"), inv.number},
                      {QStringLiteral("idt"), portalDate(inv.date)},
                      {QStringLiteral("val"), rupees(inv.total)}};
        if (withSupplyFacts) {
            o.insert(QStringLiteral("pos"), inv.pos);
            o.insert(QStringLiteral("rchrg"), QStringLiteral("N"));
            o.insert(QStringLiteral("inv_typ"), QStringLiteral("R"));
        }
        o.insert(QStringLiteral("itms"), itemsOf(inv, inv.pos != supplier.stateCode));
        return o;
    };

    QMap<QString, QJsonArray> b2b;   // ctin → invoices
    QMap<QString, QJsonArray> b2cl;  // pos → invoices
    struct B2csKey {
        bool inter;
        QString pos;
        qint64 rate;
        bool operator<(const B2csKey& o) const {
            return std::tie(inter, pos, rate) < std::tie(o.inter, o.pos, o.rate);
        }
    };
    std::map<B2csKey, Taxes> b2cs;
    for (const MonthInvoice& inv : invoices) {
        const bool inter = inv.pos != supplier.stateCode;
        if (inv.segment == QLatin1String("b2b")) {
            b2b[inv.ctin].append(invoiceOf(inv, true));
        } else if (inv.segment == QLatin1String("b2cl")) {
            b2cl[inv.pos].append(invoiceOf(inv, false));
        } else {
            for (const auto& [rate, t] : inv.rates) {
                Taxes& s = b2cs[{inter, inv.pos, rate}];
                s.taxable += t.taxable;
                s.igst += t.igst;
                s.cgst += t.cgst;
                s.sgst += t.sgst;
            }
        }
    }
    QJsonArray b2bSection, b2clSection, b2csSection;
    for (auto it = b2b.cbegin(); it != b2b.cend(); ++it)
        b2bSection.append(
            QJsonObject{{QStringLiteral("ctin"), it.key()}, {QStringLiteral("inv"), it.value()}});
    for (auto it = b2cl.cbegin(); it != b2cl.cend(); ++it)
        b2clSection.append(
            QJsonObject{{QStringLiteral("pos"), it.key()}, {QStringLiteral("inv"), it.value()}});
    for (const auto& [key, t] : b2cs) {
        QJsonObject o{{QStringLiteral("sply_ty"),
                       key.inter ? QStringLiteral("INTER") : QStringLiteral("INTRA")},
                      {QStringLiteral("pos"), key.pos},
                      {QStringLiteral("typ"), QStringLiteral("OE")},
                      {QStringLiteral("rt"), rateNumber(key.rate)}};
        putTaxes(o, t, key.inter);
        b2csSection.append(o);
    }

    // Credit notes to registered customers: the note's taxable value and the
    // tax it takes back, at the rate they imply, split as the customer's place says.
    QMap<QString, QJsonArray> cdnr;
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT n.credit_number, n.date, n.amount_paise, "
                                 "COALESCE(n.taxable_paise, n.amount_paise) AS taxable, "
                                 "COALESCE(NULLIF(i.party_gstin, ''), p.gstin) AS gstin, "
                                 "COALESCE(NULLIF(i.party_state, ''), p.state) AS state "
                                 "FROM credit_notes n JOIN parties p ON p.id = n.customer_id "
                                 "LEFT JOIN sales_invoices i ON i.id = n.invoice_id "
                                 "WHERE n.business_id = ? AND n.date BETWEEN ? AND ? "
                                 "ORDER BY n.date, n.id"),
                  {business, from, to})) {
        const QString ctin = GstUtils::normalizeGstin(text(r, "gstin"));
        if (ctin.isEmpty())
            continue;
        const QString pos = placeOf(ctin, text(r, "state"), supplier);
        const bool inter = pos != supplier.stateCode;
        Taxes t;
        t.taxable = number(r, "taxable");
        const qint64 tax = number(r, "amount_paise") - t.taxable;
        if (inter) {
            t.igst = tax;
        } else {
            t.cgst = (tax >= 0 ? tax + 1 : tax - 1) / 2;
            t.sgst = tax - t.cgst;
        }
        const double rate =
            t.taxable == 0 ? 0.0 : std::round(double(tax) * 10000.0 / double(t.taxable)) / 100.0;
        QJsonObject det{{QStringLiteral("rt"), rate}};
        putTaxes(det, t, inter);
        cdnr[ctin].append(QJsonObject{
            {QStringLiteral("ntty"), QStringLiteral("C")},
            {QStringLiteral("nt_num"), text(r, "credit_number")},
            {QStringLiteral("nt_dt"), portalDate(text(r, "date"))},
            {QStringLiteral("val"), rupees(number(r, "amount_paise"))},
            {QStringLiteral("pos"), pos},
            {QStringLiteral("rchrg"), QStringLiteral("N")},
            {QStringLiteral("inv_typ"), QStringLiteral("R")},
            {QStringLiteral("itms"),
             QJsonArray{QJsonObject{{QStringLiteral("num"), 1}, {QStringLiteral("itm_det"), det}}}},
        });
    }
    QJsonArray cdnrSection;
    for (auto it = cdnr.cbegin(); it != cdnr.cend(); ++it)
        cdnrSection.append(
            QJsonObject{{QStringLiteral("ctin"), it.key()}, {QStringLiteral("nt"), it.value()}});

    QJsonArray hsnData;
    int n = 0;
    for (const auto& [key, h] : hsn) {
        QJsonObject o{{QStringLiteral("num"), ++n},
                      {QStringLiteral("hsn_sc"), key.hsn},
                      {QStringLiteral("uqc"), key.uqc},
                      {QStringLiteral("qty"), sales::microNumber(h.quantityMicro)},
                      {QStringLiteral("rt"), rateNumber(key.rate)},
                      {QStringLiteral("txval"), rupees(h.taxes.taxable)},
                      {QStringLiteral("iamt"), rupees(h.taxes.igst)},
                      {QStringLiteral("camt"), rupees(h.taxes.cgst)},
                      {QStringLiteral("samt"), rupees(h.taxes.sgst)},
                      {QStringLiteral("csamt"), 0}};
        hsnData.append(o);
    }

    const QJsonObject json{
        {QStringLiteral("gstin"), supplier.gstin},
        {QStringLiteral("fp"), m.first.toString(QStringLiteral("MMyyyy"))},
        {QStringLiteral("b2b"), b2bSection},
        {QStringLiteral("b2cl"), b2clSection},
        {QStringLiteral("b2cs"), b2csSection},
        {QStringLiteral("cdnr"), cdnrSection},
        {QStringLiteral("hsn"), QJsonObject{{QStringLiteral("data"), hsnData}}},
    };
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("json"), json}, {QStringLiteral("warnings"), warnings}});
}

}  // namespace

namespace gst_books {

Figures::GstSums debitNotes(SqliteDb& db, qint64 businessId, const QString& from,
                            const QString& to) {
    const Month span{QDate::fromString(from, Qt::ISODate), QDate::fromString(to, Qt::ISODate)};
    return srv::debitNotes(db, businessId, span, supplierOf(db, businessId));
}

QString uqcOf(const QString& unit) {
    return srv::uqcOf(unit);
}

}  // namespace gst_books

void registerAccountingGstActions(ActionRegistry& registry) {
    registry.add("accounting", {
                                   {"summary", Method::Get, summary},
                                   {"gst_reports", Method::Get, gstReports},
                                   {"gstr1_json", Method::Get, gstr1Json},
                               });
}

}  // namespace srv
