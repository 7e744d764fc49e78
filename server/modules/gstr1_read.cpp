// What the month's GSTR-1 file reads of the month, once: the running B2CS
// and HSN figures, the invoices it lists one by one (or every invoice, when
// the running figures cannot stand for them) and the credit notes.

#include "base/json_text.h"
#include "core/database/sqlite_db.h"
#include "core/utils/gst_utils.h"
#include "core/utils/place_of_supply.h"
#include "modules/gst_books.h"
#include "modules/gstr1_month.h"
#include "store/figures.h"

#include <algorithm>

namespace srv::gstr1 {

namespace {

bool allDigits(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool hsnShaped(const QString& code) {
    return (code.size() == 4 || code.size() == 6 || code.size() == 8) && allDigits(code);
}

// The columns every reading of invoices with their lines selects, in this order.
const char* const kInvoiceColumns =
    "i.id, i.invoice_number, i.date, i.party_gstin, i.party_state, i.is_inter_state, "
    "i.total_paise, it.id IS NOT NULL, it.hsn_code, it.unit, it.quantity_micro, "
    "it.gst_rate_micro, it.taxable_paise, it.gst_paise, it.igst_paise, it.cgst_paise, "
    "it.sgst_paise";

// The B2CS invoices' lines by state, inter-state flag and rate. Their
// invoices are left to the running figures while each state's place is
// known and agrees with the flag the record's checks of the heads used.
void readRunningB2cs(SqliteDb& db, qint64 business, Reading& reading) {
    SqlRows r(db,
              QStringLiteral("SELECT party_state, inter, rate_micro, lines, taxable_paise, "
                             "igst_paise, cgst_paise, sgst_paise FROM gst_month_b2c "
                             "WHERE business_id = ? AND month = ?"),
              {business, reading.month.key()});
    while (r.next()) {
        if (r.integer(3) == 0)
            continue;  // every line of it went
        const Party& party = reading.parties.of({}, r.utf8(0));
        const bool inter = r.integer(1) != 0;
        // A sale within the state is placed there, whether or not the
        // customer's state is known; one taxed IGST needs the customer's.
        if ((!party.knownPlace && inter) ||
            (party.knownPlace && !reading.supplier.stateCode.isEmpty() && party.between != inter))
            reading.everyInvoice = true;
        reading.b2cRows.push_back(
            {reading.placeFor(party.pos, inter), inter, r.integer(2), Taxes::at(r, 4)});
    }
}

// Every invoice line of the month, from the running HSN figures.
void readRunningHsn(SqliteDb& db, qint64 business, Reading& reading) {
    UnitCodes units;
    SqlRows r(db,
              QStringLiteral("SELECT hsn, unit, rate_micro, qty_micro, taxable_paise, igst_paise, "
                             "cgst_paise, sgst_paise FROM hsn_month_figures "
                             "WHERE business_id = ? AND month = ? AND direction = 'out'"),
              {business, reading.month.key()});
    while (r.next()) {
        const Taxes t = Taxes::at(r, 4);
        addHsn(reading.hsnRunning, units,
               {r.text(0).trimmed(), r.text(1), r.integer(2), r.integer(3), t.taxable, t.igst,
                t.cgst, t.sgst},
               1);
    }
}

// The month's invoices the file reads, each with its lines, in date and
// number order: those the record lists (B2B, B2CL and the few whose lines it
// cannot stand for) through its key, or every one through the invoices'
// index.
void readInvoices(SqliteDb& db, qint64 business, Reading& reading) {
    // Units repeat: each one's text is made once, found by its stored bytes.
    std::unordered_map<std::string, QString> units;
    std::string key;
    const auto unitOf = [&](std::string_view utf8) -> const QString& {
        key.assign(utf8);
        auto found = units.find(key);
        if (found == units.end())
            found =
                units.emplace(key, QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))).first;
        return found->second;
    };
    UnitCodes uqcs;
    const bool everyInvoice = reading.everyInvoice;
    SqlRows r(
        db,
        everyInvoice
            ? QStringLiteral("SELECT %1 FROM sales_invoices i "
                             "INDEXED BY sales_invoices_register "
                             "LEFT JOIN sales_invoice_items it ON it.invoice_id = i.id "
                             "WHERE i.business_id = ? AND i.date BETWEEN ? AND ? "
                             "AND i.deleted_at IS NULL AND %2 "
                             "ORDER BY i.date, i.id, it.position")
                  .arg(QLatin1String(kInvoiceColumns), Figures::asksPaymentSql(QStringLiteral("i")))
            : QStringLiteral("SELECT %1 FROM gst_return_invoices g "
                             "JOIN sales_invoices i ON i.id = g.invoice_id "
                             "LEFT JOIN sales_invoice_items it ON it.invoice_id = i.id "
                             "WHERE g.business_id = ? AND g.listed = 1 "
                             "AND g.date BETWEEN ? AND ? "
                             "ORDER BY g.date, g.invoice_id, it.position")
                  .arg(QLatin1String(kInvoiceColumns)),
        {business, reading.from, reading.to});
    while (r.next()) {
        const qint64 id = r.integer(0);
        if (reading.invoices.empty() || reading.invoices.back().id != id) {
            MonthInvoice& inv = reading.invoices.emplace_back();
            inv.id = id;
            inv.number = r.utf8(1);
            inv.date = r.utf8(2);
            inv.interState = r.integer(5) != 0;
            inv.total = r.integer(6);
            const Party& customer = reading.parties.of(r.utf8(3), r.utf8(4));
            inv.customerPos = customer.pos;
            inv.place = reading.placed(customer, inv.interState);
            inv.ctin = inv.place.ctin;
            inv.pos = inv.place.pos;
            inv.segment = Figures::gstSegment(inv.ctin, inv.interState, inv.total);
            // The running figures trim a GSTIN of its spaces alone.
            const std::string_view gstin = r.utf8(3);
            inv.inRunningB2cs =
                !everyInvoice && inv.segment == QLatin1String("b2c") &&
                std::all_of(gstin.begin(), gstin.end(), [](char c) { return c == ' '; });
        }
        if (r.integer(7) == 0)
            continue;  // an invoice without lines
        MonthInvoice& inv = reading.invoices.back();
        const HsnCode& code = reading.codes.of(r.utf8(8));
        const NoteGst::Line l{code.text,     unitOf(r.utf8(9)), r.integer(11), r.integer(10),
                              r.integer(12), r.integer(14),     r.integer(15), r.integer(16)};
        inv.rates[l.rateMicro].add(l);
        inv.check.add(code, r.integer(13), l);
        // Read by the running HSN figures too, for every invoice but B2B.
        if (inv.segment == QLatin1String("b2b"))
            addHsn(reading.hsnB2bInvoices, uqcs, l, 1);
        else if (everyInvoice)
            addHsn(reading.hsnOtherInvoices, uqcs, l, 1);
    }
}

}  // namespace

Taxes Taxes::at(const SqlRows& r, int first) {
    return {r.integer(first), r.integer(first + 1), r.integer(first + 2), r.integer(first + 3)};
}

const HsnCode& HsnCodes::of(std::string_view utf8) {
    m_key.assign(utf8);
    auto found = m_codes.find(m_key);
    if (found == m_codes.end()) {
        HsnCode code;
        code.text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed();
        json_text::putEscaped(code.json, code.text.toStdString());
        code.shaped = hsnShaped(code.text);
        found = m_codes.emplace(m_key, std::move(code)).first;
    }
    return found->second;
}

void LineCheck::add(const HsnCode& code, qint64 gstPaise, const NoteGst::Line& l) {
    gap += __int128(gstPaise) * 100'000'000 - __int128(l.taxable) * l.rateMicro;
    ++lines;
    addHsn(code);
    igst = igst || l.igst != 0;
    const bool withinState = l.cgst != 0 || l.sgst != 0;
    cgst = cgst || withinState;
    if (withinState && !serviceWithinState && code.text.startsWith(QLatin1String("99")))
        serviceWithinState = &code;
}

void LineCheck::addHsn(const HsnCode& code) {
    if (!code.shaped && std::none_of(badHsn.begin(), badHsn.end(),
                                     [&](const HsnCode* c) { return c->text == code.text; }))
        badHsn.push_back(&code);
}

QString placeOf(const QString& gstin, const QString& state) {
    return PlaceOfSupply::codeFor(gstin, state);
}

Party Reading::placed(const Party& customer, bool interState) const {
    Party p = customer;
    p.pos = placeFor(customer.pos, interState);
    // The place is the customer's (whose state was looked up once) or the
    // business's own.
    p.knownPlace = p.pos == customer.pos ? customer.knownPlace : supplierPlaceKnown;
    p.between = p.pos != supplier.stateCode;
    return p;
}

const Party& Parties::of(std::string_view gstin, std::string_view state) {
    m_key.assign(gstin);
    m_key += '\0';
    m_key += state;
    auto party = m_parties.find(m_key);
    if (party == m_parties.end()) {
        const QString ctin =
            GstUtils::normalizeGstin(QString::fromUtf8(gstin.data(), qsizetype(gstin.size())));
        const QString pos = placeOf(ctin, QString::fromUtf8(state.data(), qsizetype(state.size())));
        party = m_parties
                    .emplace(m_key, Party{ctin, pos, PlaceOfSupply::stateName(pos).has_value(),
                                          pos != m_supplier.stateCode})
                    .first;
    }
    return party->second;
}

const QString& UnitCodes::of(const QString& unit) {
    auto uqc = m_codes.constFind(unit);
    if (uqc == m_codes.constEnd())
        uqc = m_codes.insert(unit, gst_books::uqcOf(unit));
    return *uqc;
}

void addHsn(HsnSums& sums, UnitCodes& units, const NoteGst::Line& l, int sign) {
    HsnSum& h = sums[{l.hsn, units.of(l.unit), l.rateMicro}];
    h.taxes.add(l, sign);
    h.quantityMicro += sign * l.qtyMicro;
}

Reading::Reading(const Supplier& s, const gst_month::Month& m)
    : supplier(s),
      supplierPlaceKnown(PlaceOfSupply::stateName(s.stateCode).has_value()),
      month(m),
      from(m.first.toString(Qt::ISODate)),
      to(m.last.toString(Qt::ISODate)),
      parties(supplier) {}

void readMonth(SqliteDb& db, qint64 business, Reading& reading) {
    readRunningB2cs(db, business, reading);
    if (!reading.everyInvoice)
        readRunningHsn(db, business, reading);
    readInvoices(db, business, reading);
    reading.creditNotes = NoteGst::creditNotes(db, business, reading.from, reading.to);
}

}  // namespace srv::gstr1
