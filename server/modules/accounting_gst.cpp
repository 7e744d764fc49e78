// /accounting.php overview and GST returns: the figures of the reports hub
// (summary), the GSTR-1 and GSTR-3B figures of a month (gst_reports) and the
// month's GSTR-1 in the GST portal's upload form with the rules it breaks
// (gstr1_json). Sums of a period come from the running figures of
// store/figures.h; only the return file reads the month's documents, as it
// lists each of them.

#include "core/database/sqlite_db.h"
#include "core/utils/gst_utils.h"
#include "core/utils/place_of_supply.h"
#include "http/json_text.h"
#include "modules/gst_books.h"
#include "modules/ledger_books.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/note_gst.h"
#include "store/party_balances.h"
#include "store/sql_rows.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace srv {

namespace {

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

// --- gst_reports ---------------------------------------------------------------------

// The GSTR-1 and GSTR-3B figures of one month (Figures::gstMonth), from the
// live invoices that ask for payment, the bills and the notes that reverse
// GST (deleted and proforma invoices are left out). GSTR-1: the invoices as
// its B2B and B2C sections list them (B2B: the customer's GSTIN is set; B2C
// every other invoice, of which B2CL are the large inter-state ones), the
// month's credit notes beside them, and by rate (rate_<label>; `nil` at 0 %)
// the taxable value net of those notes. GSTR-3B: outward supplies net of
// credit notes and ITC net of debit notes, head by head, as the output and
// input tax accounts moved; net_tax is the tax left to pay in cash once the
// credit is set off in the legal order (Figures::setOff).
Reply gstReports(ActionContext& ctx) {
    const Month m = monthOf(ctx);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const Figures::GstMonth g = Figures::gstMonth(db, business, m.key());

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
        {QStringLiteral("cdn_count"),
         g.creditB2b.documents + g.creditB2c.documents + g.creditB2cl.documents},
        {QStringLiteral("cdn_value"), rupees(g.creditValue)},
    };
    qint64 nil = 0;
    for (const auto& [rate, taxable] : g.rates) {
        if (rate == 0)
            nil += taxable;
        else
            gstr1.insert(QStringLiteral("rate_") + rateLabel(rate), rupees(taxable));
    }
    gstr1.insert(QStringLiteral("nil"), rupees(nil));

    const Figures::GstSums outward = g.outward();
    const Figures::GstSums itc = g.itc();
    const Figures::GstSetOff paid = Figures::setOff(outward, itc);
    const QJsonObject gstr3b{
        {QStringLiteral("outward_taxable"), rupees(outward.taxable)},
        {QStringLiteral("outward_igst"), rupees(outward.igst)},
        {QStringLiteral("outward_cgst"), rupees(outward.cgst)},
        {QStringLiteral("outward_sgst"), rupees(outward.sgst)},
        {QStringLiteral("inward_taxable"), rupees(itc.taxable)},
        {QStringLiteral("itc_igst"), rupees(itc.igst)},
        {QStringLiteral("itc_cgst"), rupees(itc.cgst)},
        {QStringLiteral("itc_sgst"), rupees(itc.sgst)},
        {QStringLiteral("output_gst"), rupees(outward.tax())},
        {QStringLiteral("total_itc"), rupees(itc.tax())},
        {QStringLiteral("net_tax"), rupees(paid.cash.tax())},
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
    // Adds (sign 1) or takes out (sign -1) a line's figures.
    void add(const NoteGst::Line& l, int sign = 1) {
        taxable += sign * l.taxable;
        igst += sign * l.igst;
        cgst += sign * l.cgst;
        sgst += sign * l.sgst;
    }
    bool isZero() const { return taxable == 0 && igst == 0 && cgst == 0 && sgst == 0; }
};

// The return's invoices and notes (tens of thousands in a busy month) are
// written as JSON text: building them as JSON objects cost more than the
// rest of the return.
using json_text::putNumber;
using json_text::putString;

std::string jsonText(const QJsonValue& value) {
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
}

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

// The same as JSON text, after the entry's other fields.
void putTaxes(std::string& out, const Taxes& t, bool interState) {
    out += ",\"txval\":";
    putNumber(out, rupees(t.taxable));
    if (interState) {
        out += ",\"iamt\":";
        putNumber(out, rupees(t.igst));
    } else {
        out += ",\"camt\":";
        putNumber(out, rupees(t.cgst));
        out += ",\"samt\":";
        putNumber(out, rupees(t.sgst));
    }
    out += ",\"csamt\":0";
}

QString portalDate(const QString& iso) {
    // A stored date is yyyy-MM-dd: its parts rearranged, without a calendar.
    if (iso.size() == 10 && iso[4] == u'-' && iso[7] == u'-')
        return iso.mid(8, 2) + u'-' + iso.mid(5, 2) + u'-' + iso.left(4);
    return QDate::fromString(iso, Qt::ISODate).toString(QStringLiteral("dd-MM-yyyy"));
}

// The same written as a JSON string, from the stored date's UTF-8 text.
void putPortalDate(std::string& out, std::string_view iso) {
    const bool shaped = iso.size() == 10 && iso[4] == '-' && iso[7] == '-' &&
                        std::all_of(iso.begin(), iso.end(),
                                    [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    if (!shaped) {
        putString(out, portalDate(QString::fromUtf8(iso.data(), qsizetype(iso.size()))));
        return;
    }
    out += '"';
    out += iso.substr(8, 2);
    out += '-';
    out += iso.substr(5, 2);
    out += '-';
    out += iso.substr(0, 4);
    out += '"';
}

// The checks of an invoice's lines.
struct LineCheck {
    __int128 stated = 0;    // Σ GST, paise × 10^8
    __int128 expected = 0;  // Σ taxable × rate, paise × 10^8
    qint64 lines = 0;
    QStringList badHsn;
    bool igst = false, cgst = false;
};

// One invoice of the month with its lines summed per rate.
struct MonthInvoice {
    qint64 id = 0;
    std::string number;  // UTF-8
    std::string date;    // as stored, yyyy-MM-dd
    QString ctin;
    QString pos;
    bool interState = false;
    qint64 total = 0;
    QString segment;
    std::map<qint64, Taxes> rates;
    LineCheck check;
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
    // The warnings as the JSON text of their list: a month of invoices
    // that each break a rule has as many warnings as invoices.
    std::string warnings;
    auto warn = [&](const QString& w) {
        if (!warnings.empty())
            warnings += ',';
        putString(warnings, w);
    };

    if (supplier.gstin.isEmpty())
        warn(QStringLiteral("Business GSTIN is missing: set it in the business profile"));
    else if (const QString p = gstinProblem(supplier.gstin); !p.isEmpty())
        warn(QStringLiteral("Business GSTIN %1: %2").arg(supplier.gstin, p));

    // Line checks and sums; the HSN summary by code, unit and rate, its B2B
    // part (supplies to registered buyers and their notes) apart from the rest.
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
    std::map<HsnKey, HsnSum> hsnB2b, hsnB2c;
    QHash<QString, QString> uqcs;  // unit → code
    const auto addHsn = [&](bool b2bPart, const NoteGst::Line& l, int sign) {
        auto uqc = uqcs.constFind(l.unit);
        if (uqc == uqcs.constEnd())
            uqc = uqcs.insert(l.unit, uqcOf(l.unit));
        HsnSum& h = (b2bPart ? hsnB2b : hsnB2c)[{l.hsn, *uqc, l.rateMicro}];
        h.taxes.add(l, sign);
        h.quantityMicro += sign * l.qtyMicro;
    };
    const auto hsnShaped = [](const QString& code) {
        return (code.size() == 4 || code.size() == 6 || code.size() == 8) && allDigits(code);
    };
    // The month's invoices, each with its lines, in date and number order: one
    // pass over the invoices' index, the lines by theirs.
    std::deque<MonthInvoice> invoices;  // grows without moving what it holds
    {
        // Customers, codes and units repeat: each one's text is made (and a
        // customer's GSTIN and place worked out) once, found by its stored bytes.
        struct Party {
            QString ctin, pos;
        };
        std::unordered_map<std::string, Party> parties;
        std::unordered_map<std::string, QString> hsnCodes, units;
        std::string key;
        const auto once = [&key](std::unordered_map<std::string, QString>& seen,
                                 std::string_view utf8, auto make) -> const QString& {
            key.assign(utf8);
            auto found = seen.find(key);
            if (found == seen.end())
                found = seen.emplace(key, make()).first;
            return found->second;
        };
        Rows r(db,
               QStringLiteral(
                   "SELECT i.id, i.invoice_number, i.date, i.party_gstin, i.party_state, "
                   "i.is_inter_state, i.total_paise, it.id IS NOT NULL, it.hsn_code, it.unit, "
                   "it.quantity_micro, it.gst_rate_micro, it.taxable_paise, it.gst_paise, "
                   "it.igst_paise, it.cgst_paise, it.sgst_paise FROM sales_invoices i "
                   "INDEXED BY sales_invoices_register "
                   "LEFT JOIN sales_invoice_items it ON it.invoice_id = i.id "
                   "WHERE i.business_id = ? AND i.date BETWEEN ? AND ? "
                   "AND i.deleted_at IS NULL AND %1 ORDER BY i.date, i.id, it.position")
                   .arg(Figures::asksPaymentSql(QStringLiteral("i"))),
               {business, from, to});
        while (r.next()) {
            const qint64 id = r.integer(0);
            if (invoices.empty() || invoices.back().id != id) {
                MonthInvoice& inv = invoices.emplace_back();
                inv.id = id;
                inv.number = r.utf8(1);
                inv.date = r.utf8(2);
                inv.interState = r.integer(5) != 0;
                inv.total = r.integer(6);
                key.assign(r.utf8(3));
                key += '\0';
                key += r.utf8(4);
                auto party = parties.find(key);
                if (party == parties.end()) {
                    const QString ctin = GstUtils::normalizeGstin(r.text(3));
                    party =
                        parties.emplace(key, Party{ctin, placeOf(ctin, r.text(4), supplier)}).first;
                }
                inv.ctin = party->second.ctin;
                inv.pos = party->second.pos;
                inv.segment = Figures::gstSegment(inv.ctin, inv.interState, inv.total);
            }
            if (r.integer(7) == 0)
                continue;  // an invoice without lines
            MonthInvoice& inv = invoices.back();
            const NoteGst::Line l{once(hsnCodes, r.utf8(8), [&] { return r.text(8).trimmed(); }),
                                  once(units, r.utf8(9), [&] { return r.text(9); }),
                                  r.integer(11),
                                  r.integer(10),
                                  r.integer(12),
                                  r.integer(14),
                                  r.integer(15),
                                  r.integer(16)};
            inv.rates[l.rateMicro].add(l);
            addHsn(inv.segment == QLatin1String("b2b"), l, 1);

            LineCheck& c = inv.check;
            c.stated += __int128(r.integer(13)) * 100'000'000;
            c.expected += __int128(l.taxable) * l.rateMicro;
            ++c.lines;
            if (!hsnShaped(l.hsn) && !c.badHsn.contains(l.hsn))
                c.badHsn.append(l.hsn);
            c.igst = c.igst || l.igst != 0;
            c.cgst = c.cgst || l.cgst != 0 || l.sgst != 0;
        }
    }

    // Numbers used more than once among the live invoices of the financial
    // year: the few of its running counts above one.
    std::unordered_set<std::string> repeated;
    {
        Rows r(db,
               QStringLiteral("SELECT invoice_number FROM sales_number_uses "
                              "INDEXED BY sales_number_uses_repeated "
                              "WHERE business_id = ? AND year = ? AND uses > 1"),
               {business, yearStart(m.first).year()});
        while (r.next()) repeated.emplace(r.utf8(0));
    }

    // Every allowed character is one byte of UTF-8, so bytes count as characters.
    const auto inumShaped = [](const std::string& n) {
        return !n.empty() && n.size() <= 16 && std::all_of(n.begin(), n.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '/' || c == '-';
        });
    };
    QHash<QString, QString> gstinProblems;  // each customer's GSTIN checked once
    QHash<QString, bool> knownPlaces;
    // An invoice's warning, put together as UTF-8 (a month can hold one for
    // each of tens of thousands of invoices).
    std::string line;
    const auto warnInvoice = [&](const MonthInvoice& inv,
                                 std::initializer_list<std::string_view> parts) {
        line = "Invoice ";
        line += inv.number;
        line += ": ";
        for (const std::string_view part : parts) line += part;
        if (!warnings.empty())
            warnings += ',';
        putString(warnings, line);
    };
    const auto utf8 = [](const QByteArray& bytes) {
        return std::string_view(bytes.constData(), size_t(bytes.size()));
    };
    for (const MonthInvoice& inv : invoices) {
        if (inv.segment == QLatin1String("b2b")) {
            auto problem = gstinProblems.constFind(inv.ctin);
            if (problem == gstinProblems.constEnd())
                problem = gstinProblems.insert(inv.ctin, gstinProblem(inv.ctin));
            if (const QString& p = *problem; !p.isEmpty())
                warnInvoice(inv,
                            {"customer GSTIN ", utf8(inv.ctin.toUtf8()), ": ", utf8(p.toUtf8())});
        }
        if (!inumShaped(inv.number))
            warnInvoice(inv, {"the number must be 1 to 16 letters, digits, \"/\" or \"-\""});
        if (repeated.contains(inv.number))
            warnInvoice(inv, {"the number is used more than once in the financial year"});
        auto place = knownPlaces.constFind(inv.pos);
        if (place == knownPlaces.constEnd())
            place = knownPlaces.insert(inv.pos, PlaceOfSupply::stateName(inv.pos).has_value());
        const bool knownPlace = *place;
        if (!knownPlace)
            warnInvoice(inv,
                        {"place of supply \"", utf8(inv.pos.toUtf8()), "\" is not a state code"});
        const LineCheck& c = inv.check;
        for (const QString& code : c.badHsn)
            warnInvoice(inv, {"HSN \"", utf8(code.toUtf8()), "\" must have 4, 6 or 8 digits"});
        if (knownPlace && !supplier.stateCode.isEmpty()) {
            const bool between = inv.pos != supplier.stateCode;
            if (c.igst && !between)
                warnInvoice(inv, {"IGST is charged on a supply within the state"});
            if (c.cgst && between)
                warnInvoice(inv, {"CGST and SGST are charged on a supply to another state"});
        }
        const __int128 gap = c.stated > c.expected ? c.stated - c.expected : c.expected - c.stated;
        if (gap > __int128(c.lines) * 100'000'000)
            warnInvoice(inv, {"the GST does not match taxable value × rate"});
    }

    // The sections. Taxed supplies go to B2B, B2CL and B2CS by rate; what
    // is sold at 0 % goes to the nil-rated section by supply type. Credit
    // notes follow the invoice they name: to a registered buyer in CDNR,
    // against a B2CL invoice in CDNUR, any other taking its share off the
    // B2CS figure of its rate and place (and off the nil-rated one at 0 %).
    const auto interOf = [&](const QString& pos) {
        return pos != supplier.stateCode;
    };
    // The items of an entry, a taxed rate each, as JSON text in `items`
    // (empty when none); reused from entry to entry, so a busy month makes
    // no buffer for each.
    const auto itemsOf = [](std::string& items, const std::map<qint64, Taxes>& rates,
                            bool interState) {
        items.clear();
        qint64 n = 0;
        for (const auto& [rate, t] : rates) {
            if (rate == 0 || t.isZero())
                continue;
            items += n == 0 ? "{\"num\":" : ",{\"num\":";
            putNumber(items, ++n);
            items += ",\"itm_det\":{\"rt\":";
            putNumber(items, rateNumber(rate));
            putTaxes(items, t, interState);
            items += "}}";
        }
    };
    // An invoice or note of the B2B, B2CL, CDNR or CDNUR section, as JSON
    // text added to `list`: `head` its own fields, then its place and kind.
    const auto putEntry = [](std::string& list, const std::string& head, const QString& pos,
                             bool registered, bool note, const std::string& items) {
        if (!list.empty())
            list += ',';
        list += '{';
        list += head;
        if (registered) {
            list += ",\"pos\":";
            putString(list, pos);
            list += ",\"rchrg\":\"N\",\"inv_typ\":\"R\"";
        } else if (note) {
            list += ",\"typ\":\"B2CL\",\"pos\":";
            putString(list, pos);
        }
        list += ",\"itms\":[";
        list += items;
        list += "]}";
    };
    // Supply types of the nil-rated section, in the portal's order.
    static const QStringList kSupplyTypes{QStringLiteral("INTRB2B"), QStringLiteral("INTRAB2B"),
                                          QStringLiteral("INTRB2C"), QStringLiteral("INTRAB2C")};
    std::map<QString, qint64> nil;
    const auto supplyType = [](bool inter, bool b2b) {
        return QStringLiteral("%1%2").arg(inter ? QStringLiteral("INTR") : QStringLiteral("INTRA"),
                                          b2b ? QStringLiteral("B2B") : QStringLiteral("B2C"));
    };

    QMap<QString, std::string> b2b;   // ctin → invoices, JSON text
    QMap<QString, std::string> b2cl;  // pos → invoices, JSON text
    struct B2csKey {
        bool inter;
        QString pos;
        qint64 rate;
        bool operator<(const B2csKey& o) const {
            return std::tie(inter, pos, rate) < std::tie(o.inter, o.pos, o.rate);
        }
    };
    std::map<B2csKey, Taxes> b2cs;
    std::string head, items;  // an entry's own fields and items, as JSON text
    for (const MonthInvoice& inv : invoices) {
        const bool inter = interOf(inv.pos);
        const bool registered = inv.segment == QLatin1String("b2b");
        if (const auto zero = inv.rates.find(0); zero != inv.rates.end())
            nil[supplyType(inter, registered)] += zero->second.taxable;
        if (registered || inv.segment == QLatin1String("b2cl")) {
            itemsOf(items, inv.rates, inter);
            if (items.empty())
                continue;  // nothing taxed: the nil-rated section holds it
            head = "\"inum\":";
            putString(head, inv.number);
            head += ",\"idt\":";
            putPortalDate(head, inv.date);
            head += ",\"val\":";
            putNumber(head, rupees(inv.total));
            putEntry(registered ? b2b[inv.ctin] : b2cl[inv.pos], head, inv.pos, registered, false,
                     items);
        } else {
            for (const auto& [rate, t] : inv.rates) {
                if (rate == 0)
                    continue;
                Taxes& sum = b2cs[{inter, inv.pos, rate}];
                sum.taxable += t.taxable;
                sum.igst += t.igst;
                sum.cgst += t.cgst;
                sum.sgst += t.sgst;
            }
        }
    }

    QMap<QString, std::string> cdnr;  // ctin → notes, JSON text
    std::string cdnur;                // JSON text
    for (const NoteGst::Note& note : NoteGst::creditNotes(db, business, from, to)) {
        const QString pos = placeOf(note.partyGstin, note.partyState, supplier);
        const bool inter = interOf(pos);
        const QString segment =
            Figures::gstSegment(note.partyGstin, note.interState, note.documentTotal);
        const bool registered = segment == QLatin1String("b2b");
        std::map<qint64, Taxes> rates;
        for (const NoteGst::Line& l : note.split.lines) {
            rates[l.rateMicro].add(l);
            addHsn(registered, l, -1);
        }
        if (const auto zero = rates.find(0); zero != rates.end())
            nil[supplyType(inter, registered)] -= zero->second.taxable;
        if (registered || segment == QLatin1String("b2cl")) {
            itemsOf(items, rates, inter);
            if (items.empty())
                continue;
            head = "\"ntty\":\"C\",\"nt_num\":";
            putString(head, note.number);
            head += ",\"nt_dt\":";
            putString(head, portalDate(note.date));
            head += ",\"val\":";
            putNumber(head, rupees(note.amount));
            putEntry(registered ? cdnr[note.partyGstin] : cdnur, head, pos, registered, true,
                     items);
        } else {
            for (const auto& [rate, t] : rates) {
                if (rate == 0)
                    continue;
                Taxes& sum = b2cs[{inter, pos, rate}];
                sum.taxable -= t.taxable;
                sum.igst -= t.igst;
                sum.cgst -= t.cgst;
                sum.sgst -= t.sgst;
            }
        }
    }
    for (const QString& number : NoteGst::unnamedCreditNotes(db, business, from, to))
        warn(QStringLiteral("Credit note %1 names no invoice: it is booked without GST and left "
                            "out of the return. To take back GST, enter the invoice number as its "
                            "reference.")
                 .arg(number));

    // A section of entries grouped by `key` (`ctin` or `pos`) under `list`.
    const auto grouped = [](std::string& out, const QMap<QString, std::string>& groups,
                            const char* key, const char* list) {
        out += '[';
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            if (it != groups.cbegin())
                out += ',';
            out += "{\"";
            out += key;
            out += "\":";
            putString(out, it.key());
            out += ",\"";
            out += list;
            out += "\":[";
            out += it.value();
            out += "]}";
        }
        out += ']';
    };
    QJsonArray b2csSection, nilRows;
    for (const auto& [key, t] : b2cs) {
        if (t.isZero())
            continue;
        QJsonObject o{{QStringLiteral("sply_ty"),
                       key.inter ? QStringLiteral("INTER") : QStringLiteral("INTRA")},
                      {QStringLiteral("pos"), key.pos},
                      {QStringLiteral("typ"), QStringLiteral("OE")},
                      {QStringLiteral("rt"), rateNumber(key.rate)}};
        putTaxes(o, t, key.inter);
        b2csSection.append(o);
    }
    for (const QString& type : kSupplyTypes) {
        const auto found = nil.find(type);
        if (found == nil.end() || found->second == 0)
            continue;
        nilRows.append(QJsonObject{{QStringLiteral("sply_ty"), type},
                                   {QStringLiteral("nil_amt"), rupees(found->second)},
                                   {QStringLiteral("expt_amt"), 0},
                                   {QStringLiteral("ngsup_amt"), 0}});
    }

    const auto hsnRows = [](const std::map<HsnKey, HsnSum>& sums) {
        QJsonArray rows;
        int n = 0;
        for (const auto& [key, h] : sums) {
            if (h.taxes.isZero() && h.quantityMicro == 0)
                continue;  // every line of it was credited
            rows.append(QJsonObject{{QStringLiteral("num"), ++n},
                                    {QStringLiteral("hsn_sc"), key.hsn},
                                    {QStringLiteral("uqc"), key.uqc},
                                    {QStringLiteral("qty"), sales::microNumber(h.quantityMicro)},
                                    {QStringLiteral("rt"), rateNumber(key.rate)},
                                    {QStringLiteral("txval"), rupees(h.taxes.taxable)},
                                    {QStringLiteral("iamt"), rupees(h.taxes.igst)},
                                    {QStringLiteral("camt"), rupees(h.taxes.cgst)},
                                    {QStringLiteral("samt"), rupees(h.taxes.sgst)},
                                    {QStringLiteral("csamt"), 0}});
        }
        return rows;
    };

    // The reply is written as text: a busy month's is megabytes, most of it
    // the invoices already written above.
    auto text = std::make_shared<std::string>("{\"json\":{\"b2b\":");
    grouped(*text, b2b, "ctin", "inv");
    *text += ",\"b2cl\":";
    grouped(*text, b2cl, "pos", "inv");
    *text += ",\"b2cs\":" + jsonText(b2csSection);
    *text += ",\"cdnr\":";
    grouped(*text, cdnr, "ctin", "nt");
    *text += ",\"cdnur\":[";
    *text += cdnur;
    *text += ']';
    *text += ",\"fp\":";
    putString(*text, m.first.toString(QStringLiteral("MMyyyy")));
    *text += ",\"gstin\":";
    putString(*text, supplier.gstin);
    *text += ",\"hsn\":" + jsonText(QJsonObject{{QStringLiteral("hsn_b2b"), hsnRows(hsnB2b)},
                                                {QStringLiteral("hsn_b2c"), hsnRows(hsnB2c)}});
    *text += ",\"nil\":" + jsonText(QJsonObject{{QStringLiteral("inv"), nilRows}});
    *text += "},\"message\":\"OK\",\"success\":true,\"warnings\":[";
    *text += warnings;
    *text += "]}";
    return Reply::streamed([text](const ReplyWriter& out) {
        constexpr size_t kPiece = 64 * 1024;
        for (size_t at = 0; at < text->size(); at += kPiece)
            if (!out(std::string_view(*text).substr(at, kPiece)))
                return false;
        return true;
    });
}

}  // namespace

namespace gst_books {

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
