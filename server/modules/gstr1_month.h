#pragma once

// The month's GSTR-1 file in parts: what the file reads of the month, read
// once (readMonth), and each section of the file as a function of that
// reading, written as JSON text. gst_month::gstr1Json puts them together.
//
// The B2CS invoices (no GSTIN, not large and inter-state) are not read one
// by one: their sums by rate and place come from the running B2CS figures
// (gst_month_b2c), the HSN summary from the running HSN figures less the
// B2B invoices' lines, and the warnings of those that may break a rule from
// the running record (gst_return_invoices; store/running/gst_return.cpp),
// which also lists the invoices read whole (B2B, B2CL and the few whose
// lines it cannot stand for). Only when a B2CS customer's state gives no
// known place of supply, or a place the invoice's stored inter-state flag
// disagrees with (a head chosen by hand, or the business's state changed
// since), is every invoice of the month read, as then their warnings are not
// all in that record.
//
// A supply's place and heads follow the tax it was charged: one taxed CGST
// + SGST is within the business's state whoever buys it (its place is the
// business's), one taxed IGST is made at the customer's place. So the file
// carries every invoice's tax under the heads GSTR-3B counts it in.

#include "modules/gst_month.h"
#include "store/note_gst.h"
#include "store/sql_rows.h"

#include <QHash>
#include <QList>
#include <QString>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace srv::gstr1 {

using gst_month::Supplier;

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
    static Taxes at(const SqlRows& r, int first);
    bool isZero() const { return taxable == 0 && igst == 0 && cgst == 0 && sgst == 0; }
};

// An HSN code as the return shows it (trimmed), made once per stored text.
struct HsnCode {
    QString text;
    std::string json;  // its UTF-8, escaped for a JSON string
    bool shaped = false;
};

// Codes repeat: each one's text is made once, found by its stored bytes.
class HsnCodes {
public:
    const HsnCode& of(std::string_view utf8);

private:
    std::unordered_map<std::string, HsnCode> m_codes;
    std::string m_key;
};

// The checks of an invoice's lines.
struct LineCheck {
    __int128 gap = 0;  // Σ (GST × 10^8 − taxable × rate), paise × 10^8
    qint64 lines = 0;
    std::vector<const HsnCode*> badHsn;  // each code once, in the lines' order
    bool igst = false, cgst = false;
    // The first service (SAC, "99…") line taxed CGST + SGST, or none.
    const HsnCode* serviceWithinState = nullptr;
    void add(const HsnCode& code, qint64 gstPaise, const NoteGst::Line& l);
    void addHsn(const HsnCode& code);
    // More than a paisa a line between the GST charged and taxable × rate.
    bool gapTooWide() const { return (gap < 0 ? -gap : gap) > __int128(lines) * 100'000'000; }
};

// A customer as the return names it: its GSTIN and place of supply.
struct Party {
    QString ctin, pos;
    bool knownPlace = false;  // pos is a state's code
    bool between = false;     // pos is not the business's state
};

// Where a customer is (PlaceOfSupply::codeFor): the state of its GSTIN, else
// its state; empty when neither tells. An unknown place is never taken for
// the business's own: a sale taxed IGST to it is filed without a place and
// warned of.
QString placeOf(const QString& gstin, const QString& state);

// Customers repeat: each one's GSTIN and place are worked out once, found
// by the stored bytes of the GSTIN and state.
class Parties {
public:
    explicit Parties(const Supplier& supplier) : m_supplier(supplier) {}
    const Party& of(std::string_view gstin, std::string_view state);

private:
    const Supplier& m_supplier;
    std::unordered_map<std::string, Party> m_parties;
    std::string m_key;
};

// One invoice of the month with its lines summed per rate.
struct MonthInvoice {
    qint64 id = 0;
    std::string number;   // UTF-8
    std::string date;     // as stored, yyyy-MM-dd
    Party place;          // its customer at the place of supply its tax heads say
    QString customerPos;  // where the customer is, whatever the heads say
    QString ctin;
    QString pos;
    bool interState = false;  // taxed IGST, else CGST + SGST
    qint64 total = 0;
    QString segment;
    // Its sums are the running B2CS figures' (read for its checks alone).
    bool inRunningB2cs = false;
    std::map<qint64, Taxes> rates;
    LineCheck check;
};

// The unit quantity codes of the return, each unit's worked out once.
class UnitCodes {
public:
    const QString& of(const QString& unit);

private:
    QHash<QString, QString> m_codes;
};

// The HSN summary's entries by code, unit code and rate.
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
using HsnSums = std::map<HsnKey, HsnSum>;
// Adds (sign 1) or takes out (sign -1) a line under its code, unit and rate.
void addHsn(HsnSums& sums, UnitCodes& units, const NoteGst::Line& l, int sign);

// A row of the running B2CS figures: a place of supply, the inter-state
// flag and a rate, with its lines' sums.
struct B2cRow {
    QString pos;
    bool inter;
    qint64 rate;
    Taxes taxes;
};

// What the file reads of a month, once.
struct Reading {
    Reading(const Supplier& s, const gst_month::Month& m);
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    Supplier supplier;
    bool supplierPlaceKnown;  // the business's state is a state's code
    gst_month::Month month;
    QString from, to;  // ISO dates
    Parties parties;
    HsnCodes codes;
    // Every invoice of the month is read (the running figures cannot stand
    // for the B2CS ones); else b2cRows and hsnRunning hold them.
    bool everyInvoice = false;
    std::vector<B2cRow> b2cRows;
    // The running HSN figures of every invoice line of the month.
    HsnSums hsnRunning;
    // The invoices read, each with its lines, in date and number order
    // (grows without moving what it holds).
    std::deque<MonthInvoice> invoices;
    // Their lines in the HSN summary: those of B2B invoices, and (when
    // every invoice is read) the rest.
    HsnSums hsnB2bInvoices, hsnOtherInvoices;
    // The month's credit notes that reverse GST.
    QList<NoteGst::Note> creditNotes;

    // The place of supply of a sale to a customer at `customerPos`, as its
    // tax heads say: a sale taxed CGST + SGST is a supply within the
    // business's state (the goods are delivered there, whoever buys them);
    // one taxed IGST is made at the customer's place.
    QString placeFor(const QString& customerPos, bool interState) const {
        return interState || supplier.stateCode.isEmpty() ? customerPos : supplier.stateCode;
    }
    // The same for a customer as the return names it.
    Party placed(const Party& customer, bool interState) const;
};

void readMonth(SqliteDb& db, qint64 business, Reading& reading);

// The sections, each as the JSON text of its value (the long ones added to
// `out`).
void b2bSection(const Reading& r, std::string& out);
void b2clSection(const Reading& r, std::string& out);
std::string b2csSection(const Reading& r);
void cdnrSection(const Reading& r, std::string& out);
std::string cdnurSection(const Reading& r);
std::string hsnSection(const Reading& r);
std::string nilSection(const Reading& r);
// Table 13, the documents issued in the month, by kind and number series.
std::string docIssueSection(SqliteDb& db, qint64 business, const Reading& r);

// The rules the month's invoices and notes break, as the JSON text of the
// list's items (without its brackets).
std::string warnings(SqliteDb& db, qint64 business, Reading& r);

}  // namespace srv::gstr1
