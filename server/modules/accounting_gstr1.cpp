// The month's GSTR-1 in the GST portal's upload form with the rules it
// breaks (/accounting.php?action=gstr1_json). Sums of the B2CS invoices and
// the HSN summary come from the running figures of store/figures.h; only
// the invoices it lists one by one and the credit notes are read.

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
#include <charconv>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "modules/gst_month.h"

namespace srv {

namespace {

using namespace gst_month;

using Rows = SqlRows;

bool allDigits(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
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
    // The same with another entry's sums.
    void add(const Taxes& t, int sign = 1) {
        taxable += sign * t.taxable;
        igst += sign * t.igst;
        cgst += sign * t.cgst;
        sgst += sign * t.sgst;
    }
    // Four columns of a row from `first` on: taxable, IGST, CGST, SGST.
    static Taxes at(const SqlRows& r, int first) {
        return {r.integer(first), r.integer(first + 1), r.integer(first + 2), r.integer(first + 3)};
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

bool hsnShaped(const QString& code) {
    return (code.size() == 4 || code.size() == 6 || code.size() == 8) && allDigits(code);
}

// An HSN code as the return shows it (trimmed), made once per stored text.
struct HsnCode {
    QString text;
    std::string json;  // its UTF-8, escaped for a JSON string
    bool shaped = false;
};

// The checks of an invoice's lines.
struct LineCheck {
    __int128 gap = 0;  // Σ (GST × 10^8 − taxable × rate), paise × 10^8
    qint64 lines = 0;
    std::vector<const HsnCode*> badHsn;  // each code once, in the lines' order
    bool igst = false, cgst = false;
    void add(const HsnCode& code, qint64 gstPaise, const NoteGst::Line& l) {
        gap += __int128(gstPaise) * 100'000'000 - __int128(l.taxable) * l.rateMicro;
        ++lines;
        addHsn(code);
        igst = igst || l.igst != 0;
        cgst = cgst || l.cgst != 0 || l.sgst != 0;
    }
    void addHsn(const HsnCode& code) {
        if (!code.shaped && std::none_of(badHsn.begin(), badHsn.end(),
                                         [&](const HsnCode* c) { return c->text == code.text; }))
            badHsn.push_back(&code);
    }
    // More than a paisa a line between the GST charged and taxable × rate.
    bool gapTooWide() const { return (gap < 0 ? -gap : gap) > __int128(lines) * 100'000'000; }
};

// A customer as the return names it: its GSTIN and place of supply.
struct Party {
    QString ctin, pos;
    bool knownPlace = false;  // pos is a state's code
    bool between = false;     // pos is not the business's state
};

// One invoice of the month with its lines summed per rate.
struct MonthInvoice {
    qint64 id = 0;
    std::string number;  // UTF-8
    std::string date;    // as stored, yyyy-MM-dd
    const Party* party = nullptr;
    QString ctin;
    QString pos;
    bool interState = false;
    qint64 total = 0;
    QString segment;
    // Its sums are the running B2CS figures' (read for its checks alone).
    bool inRunningB2cs = false;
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

// The columns every reading of invoices with their lines selects, in this order.
const char* const kInvoiceColumns =
    "i.id, i.invoice_number, i.date, i.party_gstin, i.party_state, i.is_inter_state, "
    "i.total_paise, it.id IS NOT NULL, it.hsn_code, it.unit, it.quantity_micro, "
    "it.gst_rate_micro, it.taxable_paise, it.gst_paise, it.igst_paise, it.cgst_paise, "
    "it.sgst_paise";

}  // namespace

// The return file of a month. The B2CS invoices (no GSTIN, not large and
// inter-state) are not read one by one: their sums by rate and place come
// from the running B2CS figures (gst_month_b2c), the HSN summary from the
// running HSN figures less the B2B invoices' lines read here, and the
// warnings of those that may break a rule from the running record
// (gst_return_invoices; store/running/gst_return.cpp), which also lists the
// invoices read whole (B2B, B2CL and the few whose lines it cannot stand
// for). Only when a B2CS customer's state gives no known place of supply,
// or a place the invoice's stored inter-state flag disagrees with (the
// business's state changed since), is every invoice of the month read, as
// then their warnings are not all in that record.
Reply gst_month::gstr1Json(ActionContext& ctx) {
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

    const auto interOf = [&](const QString& pos) {
        return pos != supplier.stateCode;
    };
    // Supply types of the nil-rated section, in the portal's order.
    static const QStringList kSupplyTypes{QStringLiteral("INTRB2B"), QStringLiteral("INTRAB2B"),
                                          QStringLiteral("INTRB2C"), QStringLiteral("INTRAB2C")};
    std::map<QString, qint64> nil;
    const auto supplyType = [](bool inter, bool b2b) {
        return QStringLiteral("%1%2").arg(inter ? QStringLiteral("INTR") : QStringLiteral("INTRA"),
                                          b2b ? QStringLiteral("B2B") : QStringLiteral("B2C"));
    };
    struct B2csKey {
        bool inter;
        QString pos;
        qint64 rate;
        bool operator<(const B2csKey& o) const {
            return std::tie(inter, pos, rate) < std::tie(o.inter, o.pos, o.rate);
        }
    };
    std::map<B2csKey, Taxes> b2cs;
    // The HSN summary by code, unit and rate, its B2B part (supplies to
    // registered buyers and their notes) apart from the rest.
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
    const auto hsnSum = [&](bool b2bPart, const QString& hsn, const QString& unit,
                            qint64 rate) -> HsnSum& {
        auto uqc = uqcs.constFind(unit);
        if (uqc == uqcs.constEnd())
            uqc = uqcs.insert(unit, uqcOf(unit));
        return (b2bPart ? hsnB2b : hsnB2c)[{hsn, *uqc, rate}];
    };
    const auto addHsn = [&](bool b2bPart, const NoteGst::Line& l, int sign) {
        HsnSum& h = hsnSum(b2bPart, l.hsn, l.unit, l.rateMicro);
        h.taxes.add(l, sign);
        h.quantityMicro += sign * l.qtyMicro;
    };
    // Customers repeat: each one's GSTIN and place are worked out once,
    // found by the stored bytes of the GSTIN and state.
    std::unordered_map<std::string, Party> parties;
    std::string partyKey;
    const auto partyOf = [&](std::string_view gstin, std::string_view state) -> const Party& {
        partyKey.assign(gstin);
        partyKey += '\0';
        partyKey += state;
        auto party = parties.find(partyKey);
        if (party == parties.end()) {
            const QString ctin =
                GstUtils::normalizeGstin(QString::fromUtf8(gstin.data(), qsizetype(gstin.size())));
            const QString pos =
                placeOf(ctin, QString::fromUtf8(state.data(), qsizetype(state.size())), supplier);
            party =
                parties
                    .emplace(partyKey, Party{ctin, pos, PlaceOfSupply::stateName(pos).has_value(),
                                             interOf(pos)})
                    .first;
        }
        return party->second;
    };

    // The B2CS invoices' lines by state, inter-state flag and rate. Their
    // invoices are left to the running figures while each state's place is
    // known and agrees with the flag the record's checks of the heads used.
    struct B2cRow {
        QString pos;
        bool inter;
        qint64 rate;
        Taxes taxes;
    };
    std::vector<B2cRow> b2cRows;
    bool everyInvoice = false;
    {
        Rows r(db,
               QStringLiteral("SELECT party_state, inter, rate_micro, lines, taxable_paise, "
                              "igst_paise, cgst_paise, sgst_paise FROM gst_month_b2c "
                              "WHERE business_id = ? AND month = ?"),
               {business, m.key()});
        while (r.next()) {
            if (r.integer(3) == 0)
                continue;  // every line of it went
            const Party& party = partyOf({}, r.utf8(0));
            if (!party.knownPlace ||
                (!supplier.stateCode.isEmpty() && party.between != (r.integer(1) != 0)))
                everyInvoice = true;
            b2cRows.push_back({party.pos, party.between, r.integer(2), Taxes::at(r, 4)});
        }
    }
    if (!everyInvoice) {
        for (const B2cRow& row : b2cRows) {
            if (row.rate == 0) {
                nil[supplyType(row.inter, false)] += row.taxes.taxable;
                continue;
            }
            b2cs[{row.inter, row.pos, row.rate}].add(row.taxes);
        }
        // Every invoice line of the month; the B2B ones read below move to
        // the B2B part.
        Rows r(db,
               QStringLiteral("SELECT hsn, unit, rate_micro, qty_micro, taxable_paise, igst_paise, "
                              "cgst_paise, sgst_paise FROM hsn_month_figures "
                              "WHERE business_id = ? AND month = ? AND direction = 'out'"),
               {business, m.key()});
        while (r.next()) {
            HsnSum& h = hsnSum(false, r.text(0).trimmed(), r.text(1), r.integer(2));
            h.quantityMicro += r.integer(3);
            h.taxes.add(Taxes::at(r, 4));
        }
    }

    // The month's invoices the file reads, each with its lines, in date and
    // number order: those the record lists (B2B, B2CL and the few whose
    // lines it cannot stand for) through its key, or every one through the
    // invoices' index.
    std::deque<MonthInvoice> invoices;  // grows without moving what it holds
    // Codes and units repeat: each one's text is made once, found by its
    // stored bytes.
    std::unordered_map<std::string, HsnCode> hsnCodes;
    std::unordered_map<std::string, QString> units;
    std::string key;
    const auto codeOf = [&](std::string_view utf8) -> const HsnCode& {
        key.assign(utf8);
        auto found = hsnCodes.find(key);
        if (found == hsnCodes.end()) {
            HsnCode code;
            code.text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed();
            json_text::putEscaped(code.json, code.text.toStdString());
            code.shaped = hsnShaped(code.text);
            found = hsnCodes.emplace(key, std::move(code)).first;
        }
        return found->second;
    };
    const auto unitOf = [&](std::string_view utf8) -> const QString& {
        key.assign(utf8);
        auto found = units.find(key);
        if (found == units.end())
            found =
                units.emplace(key, QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))).first;
        return found->second;
    };
    {
        Rows r(db,
               everyInvoice
                   ? QStringLiteral("SELECT %1 FROM sales_invoices i "
                                    "INDEXED BY sales_invoices_register "
                                    "LEFT JOIN sales_invoice_items it ON it.invoice_id = i.id "
                                    "WHERE i.business_id = ? AND i.date BETWEEN ? AND ? "
                                    "AND i.deleted_at IS NULL AND %2 "
                                    "ORDER BY i.date, i.id, it.position")
                         .arg(QLatin1String(kInvoiceColumns),
                              Figures::asksPaymentSql(QStringLiteral("i")))
                   : QStringLiteral("SELECT %1 FROM gst_return_invoices g "
                                    "JOIN sales_invoices i ON i.id = g.invoice_id "
                                    "LEFT JOIN sales_invoice_items it ON it.invoice_id = i.id "
                                    "WHERE g.business_id = ? AND g.listed = 1 "
                                    "AND g.date BETWEEN ? AND ? "
                                    "ORDER BY g.date, g.invoice_id, it.position")
                         .arg(QLatin1String(kInvoiceColumns)),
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
                const Party& party = partyOf(r.utf8(3), r.utf8(4));
                inv.party = &party;
                inv.ctin = party.ctin;
                inv.pos = party.pos;
                inv.segment = Figures::gstSegment(inv.ctin, inv.interState, inv.total);
                // The running figures trim a GSTIN of its spaces alone.
                const std::string_view gstin = r.utf8(3);
                inv.inRunningB2cs =
                    !everyInvoice && inv.segment == QLatin1String("b2c") &&
                    std::all_of(gstin.begin(), gstin.end(), [](char c) { return c == ' '; });
            }
            if (r.integer(7) == 0)
                continue;  // an invoice without lines
            MonthInvoice& inv = invoices.back();
            const HsnCode& code = codeOf(r.utf8(8));
            const NoteGst::Line l{code.text,     unitOf(r.utf8(9)), r.integer(11), r.integer(10),
                                  r.integer(12), r.integer(14),     r.integer(15), r.integer(16)};
            inv.rates[l.rateMicro].add(l);
            inv.check.add(code, r.integer(13), l);
            // Read by the running HSN figures too, for every invoice but B2B.
            const bool b2b = inv.segment == QLatin1String("b2b");
            if (everyInvoice || b2b)
                addHsn(b2b, l, 1);
        }
    }
    if (!everyInvoice) {
        // The B2B invoices' lines, part of the month's running HSN figures,
        // are not in the B2C part.
        for (const auto& [k, h] : hsnB2b) {
            HsnSum& rest = hsnB2c[k];
            rest.quantityMicro -= h.quantityMicro;
            rest.taxes.add(h.taxes, -1);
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
    const auto inumShaped = [](std::string_view n) {
        return !n.empty() && n.size() <= 16 && std::all_of(n.begin(), n.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '/' || c == '-';
        });
    };
    QHash<QString, QString> gstinProblems;  // each customer's GSTIN checked once
    // An invoice's warning, written as JSON text (a month can hold one for
    // each of tens of thousands of invoices): `json` its parts as JSON text
    // already, the number escaped unless `plain` (letters, digits, "/", "-").
    const auto warnInvoice = [&](std::string_view number, bool plain,
                                 std::initializer_list<std::string_view> json) {
        if (!warnings.empty())
            warnings += ',';
        warnings += "\"Invoice ";
        if (plain)
            warnings += number;
        else
            json_text::putEscaped(warnings, number);
        warnings += ": ";
        for (const std::string_view part : json) warnings += part;
        warnings += '"';
    };
    const auto escaped = [](const QString& text) {
        std::string out;
        json_text::putEscaped(out, text.toStdString());
        return out;
    };
    constexpr std::string_view kUsedTwice =
        "the number is used more than once in the financial year";
    std::string numberText;
    // The rules one invoice breaks, each a warning, in the order they are checked.
    const auto checkInvoice = [&](std::string_view number, const Party& party,
                                  const std::vector<const HsnCode*>& badHsn, bool igst, bool cgst,
                                  bool gapTooWide) {
        const bool plain = inumShaped(number);
        if (!party.ctin.isEmpty()) {  // B2B
            auto problem = gstinProblems.constFind(party.ctin);
            if (problem == gstinProblems.constEnd())
                problem = gstinProblems.insert(party.ctin, gstinProblem(party.ctin));
            if (const QString& p = *problem; !p.isEmpty())
                warnInvoice(number, plain,
                            {"customer GSTIN ", escaped(party.ctin), ": ", escaped(p)});
        }
        if (!plain)
            warnInvoice(number, plain,
                        {R"(the number must be 1 to 16 letters, digits, \"/\" or \"-\")"});
        if (!repeated.empty() && repeated.contains(numberText.assign(number)))
            warnInvoice(number, plain, {kUsedTwice});
        const bool known = party.knownPlace;
        if (!known)
            warnInvoice(number, plain,
                        {R"(place of supply \")", escaped(party.pos), R"(\" is not a state code)"});
        for (const HsnCode* code : badHsn)
            warnInvoice(number, plain,
                        {R"(HSN \")", code->json, R"(\" must have 4, 6 or 8 digits)"});
        if (known && !supplier.stateCode.isEmpty()) {
            const bool between = party.between;
            if (igst && !between)
                warnInvoice(number, plain, {"IGST is charged on a supply within the state"});
            if (cgst && between)
                warnInvoice(number, plain,
                            {"CGST and SGST are charged on a supply to another state"});
        }
        if (gapTooWide)
            warnInvoice(number, plain, {"the GST does not match taxable value × rate"});
    };

    // The invoices that may break a rule are those read above and those the
    // record holds, but one whose number is used again elsewhere: those are
    // found by their numbers. All are checked in date and number order.
    struct Repeat {
        std::string date;
        qint64 id;
        std::string number;
    };
    std::vector<Repeat> repeats;
    if (!everyInvoice) {
        for (const std::string& number : repeated) {
            Rows r(db,
                   QStringLiteral("SELECT date, id FROM sales_invoices "
                                  "INDEXED BY sales_invoices_live_number "
                                  "WHERE business_id = ? AND invoice_number = ? "
                                  "AND deleted_at IS NULL AND %1 AND date BETWEEN ? AND ?")
                       .arg(Figures::asksPaymentSql(QString())),
                   {business, QString::fromStdString(number), from, to});
            while (r.next()) repeats.push_back({std::string(r.utf8(0)), r.integer(1), number});
        }
        std::sort(repeats.begin(), repeats.end(), [](const Repeat& a, const Repeat& b) {
            return std::tie(a.date, a.id) < std::tie(b.date, b.id);
        });
    }
    const auto before = [](std::string_view date, qint64 id, std::string_view otherDate,
                           qint64 otherId) {
        return date < otherDate || (date == otherDate && id < otherId);
    };
    auto inv = invoices.cbegin();
    auto repeat = repeats.cbegin();
    // Checks the invoices read and the repeated numbers' before an invoice
    // of the record (not at it: a number's own invoice is checked whole).
    const auto checkBefore = [&](std::string_view date, qint64 id) {
        for (;;) {
            const bool invFirst = inv != invoices.cend() && before(inv->date, inv->id, date, id);
            const bool repeatFirst =
                repeat != repeats.cend() && before(repeat->date, repeat->id, date, id);
            if (invFirst &&
                (!repeatFirst || !before(repeat->date, repeat->id, inv->date, inv->id))) {
                if (repeatFirst && repeat->date == inv->date && repeat->id == inv->id)
                    ++repeat;
                const LineCheck& c = inv->check;
                checkInvoice(inv->number, *inv->party, c.badHsn, c.igst, c.cgst, c.gapTooWide());
                ++inv;
            } else if (repeatFirst) {
                warnInvoice(repeat->number, inumShaped(repeat->number), {kUsedTwice});
                ++repeat;
            } else {
                break;
            }
        }
        if (repeat != repeats.cend() && repeat->date == date && repeat->id == id)
            ++repeat;
    };
    if (!everyInvoice) {
        // The record's invoices not read: their number, their customer's
        // state (none has a GSTIN), what their lines break and their HSN
        // codes not shaped, as "position:code" apart by char(31).
        std::unordered_map<std::string, std::vector<const HsnCode*>> badLists;
        std::vector<std::pair<qint64, const HsnCode*>> placed;
        // Rows in a row mostly share their state and codes: each is looked
        // up only when it changes.
        std::string lastState, lastBad;
        const Party* party = nullptr;
        const std::vector<const HsnCode*>* badHsn = nullptr;
        Rows r(db,
               QStringLiteral("SELECT date, invoice_id, invoice_number, party_state, faults, "
                              "bad_hsn FROM gst_return_invoices "
                              "WHERE business_id = ? AND listed = 0 AND date BETWEEN ? AND ? "
                              "ORDER BY date, invoice_id"),
               {business, from, to});
        while (r.next()) {
            if (inv != invoices.cend() || repeat != repeats.cend())
                checkBefore(r.utf8(0), r.integer(1));
            if (const std::string_view state = r.utf8(3); !party || state != lastState) {
                lastState.assign(state);
                party = &partyOf({}, state);
            }
            const qint64 faults = r.integer(4);
            const std::string_view bad = r.utf8(5);
            if (badHsn && bad == lastBad) {
                // as the row before
            } else if (auto list = badLists.find(lastBad.assign(bad)); list != badLists.end()) {
                badHsn = &list->second;
            } else {
                placed.clear();
                for (std::string_view rest = bad; !rest.empty();) {
                    const size_t end = std::min(rest.find('\x1f'), rest.size());
                    const std::string_view piece = rest.substr(0, end);
                    rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
                    const size_t colon = std::min(piece.find(':'), piece.size());
                    qint64 position = 0;
                    std::from_chars(piece.data(), piece.data() + colon, position);
                    placed.emplace_back(position,
                                        &codeOf(piece.substr(std::min(colon + 1, piece.size()))));
                }
                std::stable_sort(placed.begin(), placed.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                LineCheck c;
                for (const auto& [position, code] : placed) c.addHsn(*code);
                badHsn = &badLists.emplace(lastBad, std::move(c.badHsn)).first->second;
            }
            checkInvoice(r.utf8(2), *party, *badHsn, (faults & 2) != 0, (faults & 4) != 0,
                         (faults & 1) != 0);
        }
    }
    {
        const QByteArray last = to.toUtf8();
        checkBefore(std::string_view(last.constData(), size_t(last.size())),
                    std::numeric_limits<qint64>::max());
    }

    // The sections. Taxed supplies go to B2B, B2CL and B2CS by rate; what
    // is sold at 0 % goes to the nil-rated section by supply type. Credit
    // notes follow the invoice they name: to a registered buyer in CDNR,
    // against a B2CL invoice in CDNUR, any other taking its share off the
    // B2CS figure of its rate and place (and off the nil-rated one at 0 %).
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

    QMap<QString, std::string> b2b;   // ctin → invoices, JSON text
    QMap<QString, std::string> b2cl;  // pos → invoices, JSON text
    std::string head, items;          // an entry's own fields and items, as JSON text
    for (const MonthInvoice& inv : invoices) {
        if (inv.inRunningB2cs)
            continue;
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
                b2cs[{inter, inv.pos, rate}].add(t);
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
                b2cs[{inter, pos, rate}].add(t, -1);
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
    // The warnings (megabytes when each invoice breaks a rule) follow as they
    // are, not copied after the rest.
    auto tail = std::make_shared<std::string>(std::move(warnings));
    *tail += "]}";
    return Reply::streamed([text, tail](const ReplyWriter& out) {
        constexpr size_t kPiece = 64 * 1024;
        for (const std::string* part : {text.get(), tail.get()})
            for (size_t at = 0; at < part->size(); at += kPiece)
                if (!out(std::string_view(*part).substr(at, kPiece)))
                    return false;
        return true;
    });
}

namespace gst_books {

QString uqcOf(const QString& unit) {
    return srv::uqcOf(unit);
}

}  // namespace gst_books

}  // namespace srv
