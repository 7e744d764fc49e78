// The rules the month's GSTR-1 file breaks, each a warning: the business's
// GSTIN, then each invoice's in date and number order (the invoices read and
// those the running record holds: gst_return_invoices), then the credit
// notes that name no invoice.

#include "base/json_text.h"
#include "core/utils/gst_utils.h"
#include "core/utils/place_of_supply.h"
#include "modules/gstr1_month.h"
#include "store/figures.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_set>

namespace srv::gstr1 {

namespace {

using json_text::putString;

QString gstinProblem(const QString& gstin) {
    return GstUtils::gstinError(gstin).value_or(QString());
}

// Every allowed character is one byte of UTF-8, so bytes count as characters.
bool inumShaped(std::string_view n) {
    return !n.empty() && n.size() <= 16 && std::all_of(n.begin(), n.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '/' || c == '-';
    });
}

std::string escaped(const QString& text) {
    std::string out;
    json_text::putEscaped(out, text.toStdString());
    return out;
}

constexpr std::string_view kUsedTwice = "the number is used more than once in the financial year";

// The warnings as the JSON text of their list: a month of invoices that each
// break a rule has as many warnings as invoices.
class Warnings {
public:
    Warnings(SqliteDb& db, qint64 business, Reading& r) : m_db(db), m_business(business), m_r(r) {}

    std::string take() { return std::move(m_text); }

    void warn(const QString& w) {
        if (!m_text.empty())
            m_text += ',';
        putString(m_text, w);
    }

    void business() {
        const Supplier& s = m_r.supplier;
        if (s.gstin.isEmpty())
            warn(QStringLiteral("Business GSTIN is missing: set it in the business profile"));
        else if (const QString p = gstinProblem(s.gstin); !p.isEmpty())
            warn(QStringLiteral("Business GSTIN %1: %2").arg(s.gstin, p));
    }

    void invoices();

    void unnamedCreditNotes() {
        for (const QString& number :
             NoteGst::unnamedCreditNotes(m_db, m_business, m_r.from, m_r.to))
            warn(QStringLiteral("Credit note %1 names no invoice: it is booked without GST and "
                                "left out of the return. To take back GST, enter the invoice "
                                "number as its reference (a note may do so up to 30 November "
                                "after the invoice's financial year).")
                     .arg(number));
    }

private:
    // An invoice's warning, written as JSON text (a month can hold one for
    // each of tens of thousands of invoices): `json` its parts as JSON text
    // already, the number escaped unless `plain` (letters, digits, "/", "-").
    void warnInvoice(std::string_view number, bool plain,
                     std::initializer_list<std::string_view> json) {
        if (!m_text.empty())
            m_text += ',';
        m_text += "\"Invoice ";
        if (plain)
            m_text += number;
        else
            json_text::putEscaped(m_text, number);
        m_text += ": ";
        for (const std::string_view part : json) m_text += part;
        m_text += '"';
    }

    // The rules one invoice breaks, each a warning, in the order they are checked.
    void checkInvoice(std::string_view number, const Party& party,
                      const std::vector<const HsnCode*>& badHsn, bool igst, bool cgst,
                      bool gapTooWide, const HsnCode* service = nullptr,
                      const QString& customerPos = QString()) {
        const bool plain = inumShaped(number);
        if (!party.ctin.isEmpty()) {  // B2B
            auto problem = m_gstinProblems.constFind(party.ctin);
            if (problem == m_gstinProblems.constEnd())
                problem = m_gstinProblems.insert(party.ctin, gstinProblem(party.ctin));
            if (const QString& p = *problem; !p.isEmpty())
                warnInvoice(number, plain,
                            {"customer GSTIN ", escaped(party.ctin), ": ", escaped(p)});
        }
        if (!plain)
            warnInvoice(number, plain,
                        {R"(the number must be 1 to 16 letters, digits, \"/\" or \"-\")"});
        if (!m_repeated.empty() && m_repeated.contains(m_numberText.assign(number)))
            warnInvoice(number, plain, {kUsedTwice});
        const bool known = party.knownPlace;
        // Without a known place, only IGST lacks one: a sale within the
        // state is placed in it.
        if (!known && party.pos.isEmpty()) {
            if (igst)
                warnInvoice(number, plain,
                            {"the customer's state is unknown, so its IGST has no place of supply: "
                             "set the customer's state or GSTIN"});
        } else if (!known) {
            warnInvoice(number, plain,
                        {R"(place of supply \")", escaped(party.pos), R"(\" is not a state code)"});
        }
        for (const HsnCode* code : badHsn)
            warnInvoice(number, plain,
                        {R"(HSN \")", code->json, R"(\" must have 4, 6 or 8 digits)"});
        if (known && !m_r.supplier.stateCode.isEmpty()) {
            const bool between = party.between;
            if (igst && !between)
                warnInvoice(number, plain, {"IGST is charged on a supply within the state"});
            if (cgst && between)
                warnInvoice(number, plain,
                            {"CGST and SGST are charged on a supply to another state"});
        }
        // A service to a registered buyer is mostly supplied where the
        // buyer is, and one to an unregistered buyer at its address on
        // record; one taxed where it is performed is not, so the invoice
        // stands and is only pointed out.
        const QString& own = m_r.supplier.stateCode;
        if (service && !own.isEmpty() && PlaceOfSupply::stateName(customerPos) &&
            customerPos != own) {
            const bool registered = !party.ctin.isEmpty();
            warnInvoice(number, plain,
                        {"service SAC ", service->json, " is taxed CGST + SGST, but the ",
                         registered ? "registered buyer is in "
                                    : "unregistered buyer's address on record is in ",
                         escaped(PlaceOfSupply::describe(customerPos)), " and the business in ",
                         escaped(PlaceOfSupply::describe(own)),
                         registered ? ": most services to a registered buyer are supplied in the "
                                      "buyer's state (IGST)"
                                    : ": a service to an unregistered buyer is supplied at its "
                                      "address on record (IGST)",
                         "; CGST + SGST stands only for a service taxed where it is performed"});
        }
        if (gapTooWide)
            warnInvoice(number, plain, {"the GST does not match taxable value × rate"});
    }

    void readRepeated();
    void readRecord();
    void checkBefore(std::string_view date, qint64 id);

    SqliteDb& m_db;
    qint64 m_business;
    Reading& m_r;
    std::string m_text;
    QHash<QString, QString> m_gstinProblems;  // each customer's GSTIN checked once
    // Numbers used more than once among the live invoices of the financial year.
    std::unordered_set<std::string> m_repeated;
    std::string m_numberText;
    // The invoices of a repeated number, in date and number order.
    struct Repeat {
        std::string date;
        qint64 id;
        std::string number;
    };
    std::vector<Repeat> m_repeats;
    std::deque<MonthInvoice>::const_iterator m_inv;
    std::vector<Repeat>::const_iterator m_repeat;
};

// Numbers used more than once among the live invoices of the financial
// year: the few of its running counts above one; and, unless every invoice
// is read, the month's invoices that carry them.
void Warnings::readRepeated() {
    {
        SqlRows r(m_db,
                  QStringLiteral("SELECT invoice_number FROM sales_number_uses "
                                 "INDEXED BY sales_number_uses_repeated "
                                 "WHERE business_id = ? AND year = ? AND uses > 1"),
                  {m_business, gst_month::yearStart(m_r.month.first).year()});
        while (r.next()) m_repeated.emplace(r.utf8(0));
    }
    if (m_r.everyInvoice)
        return;
    for (const std::string& number : m_repeated) {
        SqlRows r(m_db,
                  QStringLiteral("SELECT date, id FROM sales_invoices "
                                 "INDEXED BY sales_invoices_live_number "
                                 "WHERE business_id = ? AND invoice_number = ? "
                                 "AND deleted_at IS NULL AND %1 AND date BETWEEN ? AND ?")
                      .arg(Figures::asksPaymentSql(QString())),
                  {m_business, QString::fromStdString(number), m_r.from, m_r.to});
        while (r.next()) m_repeats.push_back({std::string(r.utf8(0)), r.integer(1), number});
    }
    std::sort(m_repeats.begin(), m_repeats.end(), [](const Repeat& a, const Repeat& b) {
        return std::tie(a.date, a.id) < std::tie(b.date, b.id);
    });
}

// Checks the invoices read and the repeated numbers' before an invoice of
// the record (not at it: a number's own invoice is checked whole).
void Warnings::checkBefore(std::string_view date, qint64 id) {
    const auto before = [](std::string_view date, qint64 id, std::string_view otherDate,
                           qint64 otherId) {
        return date < otherDate || (date == otherDate && id < otherId);
    };
    const auto invoicesEnd = m_r.invoices.cend();
    for (;;) {
        const bool invFirst = m_inv != invoicesEnd && before(m_inv->date, m_inv->id, date, id);
        const bool repeatFirst =
            m_repeat != m_repeats.cend() && before(m_repeat->date, m_repeat->id, date, id);
        if (invFirst &&
            (!repeatFirst || !before(m_repeat->date, m_repeat->id, m_inv->date, m_inv->id))) {
            if (repeatFirst && m_repeat->date == m_inv->date && m_repeat->id == m_inv->id)
                ++m_repeat;
            const LineCheck& c = m_inv->check;
            checkInvoice(m_inv->number, m_inv->place, c.badHsn, c.igst, c.cgst, c.gapTooWide(),
                         c.serviceWithinState, m_inv->customerPos);
            ++m_inv;
        } else if (repeatFirst) {
            warnInvoice(m_repeat->number, inumShaped(m_repeat->number), {kUsedTwice});
            ++m_repeat;
        } else {
            break;
        }
    }
    if (m_repeat != m_repeats.cend() && m_repeat->date == date && m_repeat->id == id)
        ++m_repeat;
}

// The record's invoices not read: their number, their customer's state (none
// has a GSTIN), what their lines break and their HSN codes not shaped, as
// "position:code" apart by char(31).
void Warnings::readRecord() {
    std::unordered_map<std::string, std::vector<const HsnCode*>> badLists;
    std::vector<std::pair<qint64, const HsnCode*>> placed;
    // Rows in a row mostly share their state and codes: each is looked up
    // only when it changes.
    std::string lastState, lastBad;
    const Party* party = nullptr;
    const std::vector<const HsnCode*>* badHsn = nullptr;
    SqlRows r(m_db,
              QStringLiteral("SELECT date, invoice_id, invoice_number, party_state, faults, "
                             "bad_hsn FROM gst_return_invoices "
                             "WHERE business_id = ? AND listed = 0 AND date BETWEEN ? AND ? "
                             "ORDER BY date, invoice_id"),
              {m_business, m_r.from, m_r.to});
    while (r.next()) {
        if (m_inv != m_r.invoices.cend() || m_repeat != m_repeats.cend())
            checkBefore(r.utf8(0), r.integer(1));
        if (const std::string_view state = r.utf8(3); !party || state != lastState) {
            lastState.assign(state);
            party = &m_r.parties.of({}, state);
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
                                    &m_r.codes.of(piece.substr(std::min(colon + 1, piece.size()))));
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

// The invoices that may break a rule are those read and those the record
// holds, but one whose number is used again elsewhere: those are found by
// their numbers. All are checked in date and number order.
void Warnings::invoices() {
    readRepeated();
    m_inv = m_r.invoices.cbegin();
    m_repeat = m_repeats.cbegin();
    if (!m_r.everyInvoice)
        readRecord();
    const QByteArray last = m_r.to.toUtf8();
    checkBefore(std::string_view(last.constData(), size_t(last.size())),
                std::numeric_limits<qint64>::max());
}

}  // namespace

std::string warnings(SqliteDb& db, qint64 business, Reading& r) {
    Warnings w(db, business, r);
    w.business();
    w.invoices();
    w.unnamedCreditNotes();
    return w.take();
}

}  // namespace srv::gstr1
