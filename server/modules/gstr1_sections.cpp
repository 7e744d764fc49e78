// The sections of the month's GSTR-1 file, each from the month's reading
// (gstr1_month.h). Taxed supplies go to B2B, B2CL and B2CS by rate; what is
// sold at 0 % goes to the nil-rated section by supply type. Credit notes
// follow the invoice they name: to a registered buyer in CDNR, against a
// B2CL invoice in CDNUR, any other taking its share off the B2CS figure of
// its rate and place (and off the nil-rated one at 0 %).

#include "base/json_text.h"
#include "modules/gst_books.h"
#include "modules/gstr1_month.h"
#include "modules/sales_common.h"
#include "store/figures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace srv::gstr1 {

namespace {

using gst_books::portalDate;
using gst_books::rateNumber;
using json_text::putNumber;
using json_text::putPaise;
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
    putPaise(out, t.taxable);
    if (interState) {
        out += ",\"iamt\":";
        putPaise(out, t.igst);
    } else {
        out += ",\"camt\":";
        putPaise(out, t.cgst);
        out += ",\"samt\":";
        putPaise(out, t.sgst);
    }
    out += ",\"csamt\":0";
}

// A stored date as the portal writes it (gst_books::portalDate), written as a
// JSON string from its UTF-8 text: its parts rearranged, without a calendar.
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

// The items of an entry, a taxed rate each, as JSON text in `items` (empty
// when none); reused from entry to entry, so a busy month makes no buffer
// for each.
void itemsOf(std::string& items, const std::map<qint64, Taxes>& rates, bool interState) {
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
}

// An invoice or note of the B2B, B2CL, CDNR or CDNUR section, as JSON text
// added to `list`: `head` its own fields, then its place and kind.
void putEntry(std::string& list, const std::string& head, const QString& pos, bool registered,
              bool note, const std::string& items) {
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
}

// A section of entries grouped by `key` (`ctin` or `pos`) under `list`,
// added to `out` (its room made once: a busy month's is megabytes).
void grouped(const QMap<QString, std::string>& groups, const char* key, const char* list,
             std::string& out) {
    size_t size = 2;
    for (const std::string& entries : groups) size += entries.size() + 64;
    out.reserve(out.size() + size);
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
}

// The invoices of a segment listed one by one ("b2b" by the customer's
// GSTIN, "b2cl" by place), as JSON text per group.
QMap<QString, std::string> listedInvoices(const Reading& r, QLatin1String segment) {
    const bool registered = segment == QLatin1String("b2b");
    QMap<QString, std::string> groups;
    std::string head, items;
    for (const MonthInvoice& inv : r.invoices) {
        if (inv.inRunningB2cs || inv.segment != segment)
            continue;
        itemsOf(items, inv.rates, inv.interState);
        if (items.empty())
            continue;  // nothing taxed: the nil-rated section holds it
        head = "\"inum\":";
        putString(head, inv.number);
        head += ",\"idt\":";
        putPortalDate(head, inv.date);
        head += ",\"val\":";
        putPaise(head, inv.total);
        putEntry(groups[registered ? inv.ctin : inv.pos], head, inv.pos, registered, false, items);
    }
    return groups;
}

// A credit note as the file places it: its place, its segment (that of the
// invoice it names) and its lines summed per rate.
struct NotePlace {
    QString pos;
    bool inter = false;
    QString segment;
    std::map<qint64, Taxes> rates;
};

NotePlace placed(const Reading& r, const NoteGst::Note& note) {
    NotePlace p;
    p.inter = note.interState;
    p.pos = r.placeFor(placeOf(note.partyGstin, note.partyState), p.inter);
    p.segment = Figures::gstSegment(note.partyGstin, note.interState, note.documentTotal);
    for (const NoteGst::Line& l : note.split.lines) p.rates[l.rateMicro].add(l);
    return p;
}

// The credit notes on invoices of a segment ("b2b" by the customer's GSTIN
// in CDNR, "b2cl" in CDNUR), as JSON text per group.
QMap<QString, std::string> listedNotes(const Reading& r, QLatin1String segment) {
    const bool registered = segment == QLatin1String("b2b");
    QMap<QString, std::string> groups;
    std::string head, items;
    for (const NoteGst::Note& note : r.creditNotes) {
        const NotePlace p = placed(r, note);
        if (p.segment != segment)
            continue;
        itemsOf(items, p.rates, p.inter);
        if (items.empty())
            continue;
        head = "\"ntty\":\"C\",\"nt_num\":";
        putString(head, note.number);
        head += ",\"nt_dt\":";
        putString(head, portalDate(note.date));
        // The note's value: the taxable value and GST it takes back, without
        // the TCS or round-off that came back with them.
        head += ",\"val\":";
        putPaise(head, note.split.value());
        putEntry(groups[registered ? note.partyGstin : QString()], head, p.pos, registered, true,
                 items);
    }
    return groups;
}

QJsonArray hsnRows(const HsnSums& sums) {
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
}

}  // namespace

void b2bSection(const Reading& r, std::string& out) {
    grouped(listedInvoices(r, QLatin1String("b2b")), "ctin", "inv", out);
}

void b2clSection(const Reading& r, std::string& out) {
    grouped(listedInvoices(r, QLatin1String("b2cl")), "pos", "inv", out);
}

void cdnrSection(const Reading& r, std::string& out) {
    grouped(listedNotes(r, QLatin1String("b2b")), "ctin", "nt", out);
}

std::string cdnurSection(const Reading& r) {
    const QMap<QString, std::string> notes = listedNotes(r, QLatin1String("b2cl"));
    return '[' + notes.value(QString()) + ']';
}

// The B2CS supplies by supply type, place and rate: the running figures'
// (or the invoices read, when every one is), less the credit notes on them.
std::string b2csSection(const Reading& r) {
    struct B2csKey {
        bool inter;
        QString pos;
        qint64 rate;
        bool operator<(const B2csKey& o) const {
            return std::tie(inter, pos, rate) < std::tie(o.inter, o.pos, o.rate);
        }
    };
    std::map<B2csKey, Taxes> b2cs;
    if (!r.everyInvoice) {
        for (const B2cRow& row : r.b2cRows)
            if (row.rate != 0)
                b2cs[{row.inter, row.pos, row.rate}].add(row.taxes);
    }
    for (const MonthInvoice& inv : r.invoices) {
        if (inv.inRunningB2cs || inv.segment == QLatin1String("b2b") ||
            inv.segment == QLatin1String("b2cl"))
            continue;
        const bool inter = inv.interState;
        for (const auto& [rate, t] : inv.rates)
            if (rate != 0)
                b2cs[{inter, inv.pos, rate}].add(t);
    }
    for (const NoteGst::Note& note : r.creditNotes) {
        const NotePlace p = placed(r, note);
        if (p.segment == QLatin1String("b2b") || p.segment == QLatin1String("b2cl"))
            continue;
        for (const auto& [rate, t] : p.rates)
            if (rate != 0)
                b2cs[{p.inter, p.pos, rate}].add(t, -1);
    }
    QJsonArray section;
    for (const auto& [key, t] : b2cs) {
        if (t.isZero())
            continue;
        QJsonObject o{{QStringLiteral("sply_ty"),
                       key.inter ? QStringLiteral("INTER") : QStringLiteral("INTRA")},
                      {QStringLiteral("pos"), key.pos},
                      {QStringLiteral("typ"), QStringLiteral("OE")},
                      {QStringLiteral("rt"), rateNumber(key.rate)}};
        putTaxes(o, t, key.inter);
        section.append(o);
    }
    return jsonText(section);
}

// What is sold at 0 %, by supply type (between states or within, to
// registered buyers or not), net of the credit notes' 0 % share.
std::string nilSection(const Reading& r) {
    const auto supplyType = [](bool inter, bool b2b) {
        return QStringLiteral("%1%2").arg(inter ? QStringLiteral("INTR") : QStringLiteral("INTRA"),
                                          b2b ? QStringLiteral("B2B") : QStringLiteral("B2C"));
    };
    std::map<QString, qint64> nil;
    if (!r.everyInvoice) {
        for (const B2cRow& row : r.b2cRows)
            if (row.rate == 0)
                nil[supplyType(row.inter, false)] += row.taxes.taxable;
    }
    for (const MonthInvoice& inv : r.invoices) {
        if (inv.inRunningB2cs)
            continue;
        if (const auto zero = inv.rates.find(0); zero != inv.rates.end())
            nil[supplyType(inv.interState, inv.segment == QLatin1String("b2b"))] +=
                zero->second.taxable;
    }
    for (const NoteGst::Note& note : r.creditNotes) {
        const NotePlace p = placed(r, note);
        if (const auto zero = p.rates.find(0); zero != p.rates.end())
            nil[supplyType(p.inter, p.segment == QLatin1String("b2b"))] -= zero->second.taxable;
    }
    // Supply types in the portal's order.
    static const QStringList kSupplyTypes{QStringLiteral("INTRB2B"), QStringLiteral("INTRAB2B"),
                                          QStringLiteral("INTRB2C"), QStringLiteral("INTRAB2C")};
    QJsonArray rows;
    for (const QString& type : kSupplyTypes) {
        const auto found = nil.find(type);
        if (found == nil.end() || found->second == 0)
            continue;
        rows.append(QJsonObject{{QStringLiteral("sply_ty"), type},
                                {QStringLiteral("nil_amt"), rupees(found->second)},
                                {QStringLiteral("expt_amt"), 0},
                                {QStringLiteral("ngsup_amt"), 0}});
    }
    return jsonText(QJsonObject{{QStringLiteral("inv"), rows}});
}

// The HSN summary by code, unit and rate, its B2B part (supplies to
// registered buyers and their notes) apart from the rest.
std::string hsnSection(const Reading& r) {
    HsnSums b2b = r.hsnB2bInvoices;
    HsnSums rest = r.everyInvoice ? r.hsnOtherInvoices : r.hsnRunning;
    if (!r.everyInvoice) {
        // The B2B invoices' lines, part of the month's running HSN figures,
        // are not in the B2C part.
        for (const auto& [k, h] : r.hsnB2bInvoices) {
            HsnSum& other = rest[k];
            other.quantityMicro -= h.quantityMicro;
            other.taxes.add(h.taxes, -1);
        }
    }
    UnitCodes units;
    for (const NoteGst::Note& note : r.creditNotes) {
        const bool registered = Figures::gstSegment(note.partyGstin, note.interState,
                                                    note.documentTotal) == QLatin1String("b2b");
        for (const NoteGst::Line& l : note.split.lines)
            addHsn(registered ? b2b : rest, units, l, -1);
    }
    return jsonText(QJsonObject{{QStringLiteral("hsn_b2b"), hsnRows(b2b)},
                                {QStringLiteral("hsn_b2c"), hsnRows(rest)}});
}

}  // namespace srv::gstr1
