/*
 * Works out how a payment and its TDS are split over a party's open invoices, and builds the
 * request from the result. Amounts are kept as the text in the fields and parsed each time a
 * figure is needed. Changing the amount or the TDS runs distribute(), which rewrites the shares of
 * the ticked invoices and forgets which were typed by hand; editing one share only marks it as
 * typed. The labels, checks and body() draw on the same derived figures, so what the form shows
 * matches what is sent. refusal() is meant to be asked before body(), which checks nothing itself.
 */
#include "core/models/payment_entry.h"

#include "core/models/json_fields.h"
#include "core/models/purchase_bill_entry.h"
#include "core/utils/currency_utils.h"

#include <QJsonArray>

namespace {

// The largest remainder that unallocatedText() still treats as nothing left.
const Money kCent = Money::fromString(QLatin1String("0.01"));

QString money(Money m) {
    return CurrencyUtils::format(m.toDouble());
}

}  // namespace

OpenInvoice OpenInvoice::fromJson(const QJsonObject& o) {
    OpenInvoice inv;
    // An id that does not read stays none. Such an invoice is listed but gets no allocation entry,
    // so it cannot be ticked.
    if (const auto id = readWholeNumber(jsonfields::textForm(o, QLatin1String("id")).trimmed()))
        inv.id = *id;
    inv.number = jsonfields::text(o, QLatin1String("invoice_number"), QStringLiteral("—"));
    inv.date = jsonfields::textForm(o, QLatin1String("date"));
    inv.status = jsonfields::textForm(o, QLatin1String("payment_status"));
    inv.due = parseMoney(o.value(QLatin1String("due_amount")));
    return inv;
}

QString OpenInvoice::dateText() const {
    if (date.size() < 10)
        return date;
    // Only the first ten characters count, so a time after the date is dropped: "2025-04-05T10:00"
    // gives "05/04/2025".
    const QStringList parts = date.left(10).split(QLatin1Char('-'));
    if (parts.size() != 3)
        return date;
    return parts[2] + QLatin1Char('/') + parts[1] + QLatin1Char('/') + parts[0];
}

// ---------------------------------------------------------------------------

PaymentEntry::PaymentEntry(bool receipt) : m_receipt(receipt) {}

QString PaymentEntry::documentWord() const {
    return m_receipt ? QStringLiteral("Payment In") : QStringLiteral("Payment Out");
}

QString PaymentEntry::partyType() const {
    return m_receipt ? QStringLiteral("customer") : QStringLiteral("vendor");
}

// Empty or unreadable text counts as 0, so the totals keep working while a field is half typed.
// The error checks parse for themselves where that difference matters.
Money PaymentEntry::parsed(const QString& text) {
    return Money::parse(QStringView(text).trimmed()).value_or(Money());
}

void PaymentEntry::setAmountText(const QString& text) {
    m_amountText = text;
    distribute();
}

void PaymentEntry::setTdsSection(const QString& code) {
    // A code that tdsSections() does not know is stored as no section, which also empties the TDS
    // amount below.
    m_tdsSection = tdsSectionWithCode(code) ? code : QString();
    if (m_tdsSection.isEmpty())
        m_tdsText.clear();
    distribute();
}

void PaymentEntry::setTdsAmountText(const QString& text) {
    m_tdsText = text;
    distribute();
}

void PaymentEntry::setInvoices(const QList<OpenInvoice>& invoices) {
    m_invoices = invoices;
    m_allocations.clear();
    m_selected.clear();
    m_typed.clear();
    m_advance = false;
    // The keys of m_allocations are the ids that toggle() and setAllocationText() accept, so each
    // readable id needs its entry here.
    for (const OpenInvoice& inv : m_invoices)
        if (inv.id)
            m_allocations.insert(*inv.id, QStringLiteral("0.00"));
}

// The typed amount, the TDS and the advance choice keep their values; only what belongs to the
// invoices goes.
void PaymentEntry::forgetInvoices() {
    m_invoices.clear();
    m_allocations.clear();
    m_selected.clear();
    m_typed.clear();
}

// Ticking shares out the whole sum again unless a ticked invoice holds a typed amount, in which
// case the new one gets just the rest. Unticking sets that invoice to "0.00" and leaves the others
// as they are; the freed money is not moved to them. Either way the advance choice goes off.
void PaymentEntry::toggle(qint64 id, bool selected) {
    if (!m_allocations.contains(id))
        return;
    m_advance = false;
    if (selected) {
        if (m_selected.contains(id))
            return;
        bool typed = false;
        // Looked up before the new id is appended, so only amounts typed on invoices already
        // ticked hold back the redistribution.
        for (qint64 held : m_selected) typed = typed || m_typed.contains(held);
        m_selected.append(id);
        if (!typed) {
            distribute();
            return;
        }
        // What the others do not take, up to this invoice's due.
        Money left = settling();
        for (qint64 held : m_selected)
            if (held != id)
                left = left - parsed(m_allocations.value(held));
        for (const OpenInvoice& inv : m_invoices)
            if (inv.id == id) {
                // With 1000 to settle and 700 held by the others, an invoice due 500 gets 300. If
                // the others already take more than 1000, the rest is negative and the share is 0.
                const Money share = left.isNegative() ? Money() : (left < inv.due ? left : inv.due);
                m_allocations.insert(id, share.toString(2));
            }
    } else {
        m_selected.removeAll(id);
        // A mark left behind would count as a typed amount again once the invoice is ticked anew.
        m_typed.remove(id);
        m_allocations.insert(id, QStringLiteral("0.00"));
    }
}

void PaymentEntry::selectAll() {
    m_advance = false;
    // Invoices ticked earlier keep their place in the selection and the rest follow in list order.
    // The distribution afterwards replaces typed amounts too.
    for (const OpenInvoice& inv : m_invoices)
        if (inv.id && !m_selected.contains(*inv.id))
            m_selected.append(*inv.id);
    distribute();
}

void PaymentEntry::clearAll() {
    m_selected.clear();
    m_typed.clear();
    // The entries are zeroed rather than removed, because an id without an entry could no longer
    // be ticked.
    for (auto it = m_allocations.begin(); it != m_allocations.end(); ++it)
        *it = QStringLiteral("0.00");
}

// Ticking turns the advance off and this empties the selection, so an advance and ticked invoices
// do not occur together.
void PaymentEntry::chooseAdvance() {
    clearAll();
    m_advance = true;
}

bool PaymentEntry::allSelected() const {
    return !m_invoices.isEmpty() && m_selected.size() == m_invoices.size();
}

void PaymentEntry::setAllocationText(qint64 id, const QString& text) {
    // Setting the text already held does not mark it as typed, so a field that writes a computed
    // share back leaves later ticks free to redistribute.
    if (!m_allocations.contains(id) || m_allocations.value(id) == text)
        return;
    m_allocations.insert(id, text);
    m_typed.insert(id);
}

// Neither the other shares nor the typed amount change, so the allocations may now exceed amount +
// TDS; amountToSend() then raises the sum sent. An invoice without an id matches no id here.
void PaymentEntry::payInFull(qint64 id) {
    for (const OpenInvoice& inv : m_invoices)
        if (inv.id == id) {
            m_allocations.insert(id, inv.due.toString(2));
            m_typed.insert(id);
        }
}

bool PaymentEntry::isPaidInFull(qint64 id) const {
    // Paying more than the due also counts as full, and text that does not read counts as 0.
    for (const OpenInvoice& inv : m_invoices)
        if (inv.id == id)
            return inv.due <= parsed(m_allocations.value(id));
    return false;
}

// Full payment is ruled out first, so the remainder shown is above 0: a due of 500 with 200
// allocated leaves 300. An unknown id gives an empty note.
QString PaymentEntry::allocationNote(qint64 id) const {
    if (isPaidInFull(id))
        return QStringLiteral("Full payment");
    for (const OpenInvoice& inv : m_invoices)
        if (inv.id == id)
            return QStringLiteral("Partial  •  remaining: ") +
                   money(inv.due - parsed(m_allocations.value(id)));
    return {};
}

// Fills invoices in list order, whatever order they were ticked in: 1000 over dues of 400, 700 and
// 300 gives 400, 600 and 0. Unticked invoices are skipped and keep their text.
void PaymentEntry::distribute() {
    m_typed.clear();
    Money remaining = settling();
    for (const OpenInvoice& inv : m_invoices) {
        if (!inv.id || !m_selected.contains(*inv.id))
            continue;
        Money share;
        if (remaining >= inv.due)
            share = inv.due;
        else if (!remaining.isNegative())
            share = remaining;
        m_allocations.insert(*inv.id, share.toString(2));
        remaining = remaining - share;
        if (remaining.isNegative())
            remaining = Money();
    }
}

Money PaymentEntry::totalEntered() const {
    return parsed(m_amountText);
}

// Gives 0 for a payment out or without a section, so callers need not test for either.
Money PaymentEntry::tds() const {
    if (!m_receipt || m_tdsSection.isEmpty())
        return Money();
    return parsed(m_tdsText);
}

// Only ticked invoices count; an amount typed on an unticked one is left out.
Money PaymentEntry::totalAllocated() const {
    Money sum;
    for (qint64 id : m_selected) sum += parsed(m_allocations.value(id));
    return sum;
}

Money PaymentEntry::unallocated() const {
    const Money left = settling() - totalAllocated();
    return left.isNegative() ? Money() : left;
}

// Allocations cover money and TDS together, so the TDS comes off before comparing. With 900 typed,
// TDS 100 and 1200 allocated, 1100 is sent; with 500 allocated, the typed 900 stands.
Money PaymentEntry::amountToSend() const {
    if (!invoicesChosen())
        return totalEntered();
    const Money settled = totalAllocated() - tds();
    return settled > totalEntered() ? settled : totalEntered();
}

QString PaymentEntry::saveLabel() const {
    const QString save = QStringLiteral("Save ") + documentWord();
    if (!m_selected.isEmpty()) {
        QString label = save + QStringLiteral("  •  ") + money(amountToSend());
        if (tds().isPositive())
            label += QStringLiteral(" + TDS ") + money(tds());
        return label;
    }
    if (totalEntered().isPositive())
        return save + QStringLiteral("  •  ") + money(totalEntered());
    return save;
}

QString PaymentEntry::selectionText() const {
    const qsizetype n = m_selected.size();
    return QString::number(n) + QStringLiteral(" invoice") +
           (n >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(" selected");
}

QString PaymentEntry::allocatedText() const {
    return QStringLiteral("Allocated: ") + money(totalAllocated());
}

QString PaymentEntry::unallocatedText() const {
    // What the amount sent leaves over after the allocations (the summary
    // of selected invoices says so).
    if (m_selected.isEmpty())
        return {};
    // Cannot fall below 0, since amountToSend() rises with the allocations: 1100 + 100 − 1200
    // leaves 0.
    const Money left = amountToSend() + tds() - totalAllocated();
    if (left <= kCent)
        return {};
    return money(left) + QStringLiteral(" unallocated — will be recorded as advance");
}

// Shows the typed amount, not the one sent: 900 received and TDS 100 read as 1000 settled.
QString PaymentEntry::tdsSummary() const {
    if (!tds().isPositive())
        return {};
    return QStringLiteral("Received ") + money(totalEntered()) + QStringLiteral(" + TDS ") +
           money(tds()) + QStringLiteral(" = ") + money(settling()) +
           QStringLiteral(" settled against invoices");
}

QString PaymentEntry::amountError() const {
    const QString text = m_amountText.trimmed();
    if (text.isEmpty())
        return QStringLiteral("Amount is required");
    // Parsed here rather than with parsed(), which would turn unreadable text into 0 and lose the
    // difference between the two messages.
    const auto value = Money::parse(QStringView(text));
    if (!value)
        return QStringLiteral("Enter a valid amount");
    if (!value->isPositive())
        return QStringLiteral("Amount must be greater than zero");
    return {};
}

QString PaymentEntry::tdsAmountError() const {
    if (!m_receipt || m_tdsSection.isEmpty())
        return {};
    const auto value = Money::parse(QStringView(m_tdsText).trimmed());
    if (!value || !value->isPositive())
        return QStringLiteral("Enter TDS amount");
    return {};
}

// The TDS check comes first, since TDS is deducted on particular invoices and needs one ticked.
// The amount check uses the sum to be sent, so an empty amount field passes when the allocations
// less the TDS are above 0.
std::optional<QString> PaymentEntry::refusal() const {
    if (tds().isPositive() && !invoicesChosen())
        return QStringLiteral("Select the invoice(s) the customer deducted TDS on");
    if (!amountToSend().isPositive())
        return QStringLiteral("Amount must be greater than zero");
    return std::nullopt;
}

// The amount excludes the TDS while the invoice shares include it: 900 with a tds_amount of 100
// can settle shares of 1000.
QJsonObject PaymentEntry::body(const QString& partyName, std::optional<qint64> partyId,
                               const QString& paymentMode, const QDate& date,
                               const QString& reference, const QString& notes) const {
    QJsonObject b{
        {QStringLiteral("type"), m_receipt ? QStringLiteral("receipt") : QStringLiteral("payment")},
        {QStringLiteral("party_name"), partyName.trimmed()},
        {QStringLiteral("party_type"), partyType()},
        {QStringLiteral("amount"), jsonfields::number(amountToSend())},
        {QStringLiteral("payment_mode"), paymentMode},
        {QStringLiteral("date"), date.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("reference"), reference.trimmed()},
        {QStringLiteral("notes"), notes.trimmed()},
    };
    // Without an id the key is left out, and the party is given by name and type only.
    if (partyId)
        b.insert(QStringLiteral("party_id"), *partyId);
    if (tds().isPositive()) {
        const TdsSection* section = tdsSectionWithCode(m_tdsSection);
        b.insert(QStringLiteral("tds_section"), m_tdsSection);
        // The rate sent is the section's default, not one worked out from the typed TDS amount.
        b.insert(QStringLiteral("tds_rate"),
                 jsonfields::number(section ? section->defaultRate : Money()));
        b.insert(QStringLiteral("tds_amount"), jsonfields::number(tds()));
    }
    // Having no invoice ticked is enough to send an advance, even if the advance was not chosen
    // explicitly.
    if (!invoicesChosen()) {
        b.insert(QStringLiteral("is_advance"), 1);
    } else {
        QJsonArray list;
        // Listed in tick order, including ticked invoices whose share is 0.
        for (qint64 id : m_selected)
            list.append(QJsonObject{
                {QStringLiteral("id"), id},
                {QStringLiteral("type"),
                 m_receipt ? QStringLiteral("sales") : QStringLiteral("purchase")},
                {QStringLiteral("amount"), jsonfields::number(parsed(m_allocations.value(id)))}});
        b.insert(QStringLiteral("invoices"), list);
    }
    return b;
}
