#pragma once

#include "core/utils/money.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// One open invoice (for a vendor: an open bill) a payment may settle, as the
// server's outstanding_invoices sends it.
struct OpenInvoice {
    std::optional<qint64> id;  // none: the id did not read as a whole number
    QString number;            // "—" when missing
    QString date;              // as sent
    QString status;            // payment_status as sent, "" when missing
    Money due;

    static OpenInvoice fromJson(const QJsonObject& o);
    // The date as day/month/year when it starts with an ISO date, else as sent.
    QString dateText() const;
};

// A party a payment is received from or made to, as the party search sends it.
struct PaymentParty {
    std::optional<qint64> id;
    QString name;
    QString phone;
};

// What the payment entry form holds and computes, without any widget: the
// typed amount and TDS, the party's open invoices, the selection in the order
// it was ticked, the "Paying now" allocation of each invoice, the advance
// choice, the checks and the request body.
//
// The amount sent is the money that really moved: the typed amount, or the
// allocations less the TDS when they settle more (after "Full"). Whatever of
// amount + TDS the allocations leave over is booked as the party's advance by
// the server, so the remainder the form announces is never lost.
class PaymentEntry {
public:
    explicit PaymentEntry(bool receipt);

    bool isReceipt() const { return m_receipt; }
    QString documentWord() const;  // "Payment In" / "Payment Out"
    QString partyType() const;     // "customer" / "vendor"

    // --- inputs ---
    void setAmountText(const QString& text);  // redistributes
    QString amountText() const { return m_amountText; }
    // A section code of tdsSections(); the empty code (no TDS) also empties
    // the TDS amount. Redistributes.
    void setTdsSection(const QString& code);
    QString tdsSection() const { return m_tdsSection; }
    void setTdsAmountText(const QString& text);  // redistributes
    QString tdsAmountText() const { return m_tdsText; }

    // The party's open invoices arrived: every allocation starts at "0.00",
    // nothing is selected and the advance choice goes off.
    void setInvoices(const QList<OpenInvoice>& invoices);
    // The party changed: no invoices, no selection, no allocations.
    void forgetInvoices();
    const QList<OpenInvoice>& invoices() const { return m_invoices; }

    void toggle(qint64 id, bool selected);
    void selectAll();
    void clearAll();
    void chooseAdvance();  // clears the selection first
    bool advanceChosen() const { return m_advance; }
    bool isSelected(qint64 id) const { return m_selected.contains(id); }
    const QList<qint64>& selection() const { return m_selected; }
    bool allSelected() const;

    // "Paying now" of one invoice, as typed; no redistribution. Once a
    // selected invoice holds a typed amount, ticking another keeps every
    // amount and gives the new one what is left of amount + TDS (up to its
    // due), so a split typed a moment before is never thrown away.
    void setAllocationText(qint64 id, const QString& text);
    QString allocationText(qint64 id) const { return m_allocations.value(id); }
    // Sets the invoice's allocation to its whole due.
    void payInFull(qint64 id);
    bool isPaidInFull(qint64 id) const;
    QString allocationNote(qint64 id) const;  // "Full payment" / "Partial  •  remaining: ₹…"

    // Spreads amount + TDS over the selected invoices in list order.
    void distribute();

    // --- derived ---
    Money totalEntered() const;
    Money tds() const;
    Money settling() const { return totalEntered() + tds(); }
    Money totalAllocated() const;
    Money unallocated() const;  // amount + TDS − allocations, at least 0
    bool invoicesChosen() const { return !m_advance && !m_selected.isEmpty(); }
    // The money received or paid, as sent.
    Money amountToSend() const;

    QString saveLabel() const;
    QString selectionText() const;    // "2 invoices selected"
    QString allocatedText() const;    // "Allocated: ₹…"
    QString unallocatedText() const;  // empty without a selection or nothing left (≤ 0.01)
    QString tdsSummary() const;       // empty without TDS

    // --- checks ---
    QString amountError() const;     // empty when the amount is fine
    QString tdsAmountError() const;  // only while a section is chosen
    // A refusal shown in the message bar before anything is sent, or none.
    std::optional<QString> refusal() const;

    QJsonObject body(const QString& partyName, std::optional<qint64> partyId,
                     const QString& paymentMode, const QDate& date, const QString& reference,
                     const QString& notes) const;
    // The form's fields beside the allocation, as the body takes them.
    struct Details {
        QString partyName;
        std::optional<qint64> partyId;
        QString paymentMode;
        QDate date;
        QString reference;
        QString notes;
    };
    QJsonObject body(const Details& d) const {
        return body(d.partyName, d.partyId, d.paymentMode, d.date, d.reference, d.notes);
    }

private:
    static Money parsed(const QString& text);

    bool m_receipt;
    QString m_amountText;
    QString m_tdsSection;
    QString m_tdsText;
    QList<OpenInvoice> m_invoices;
    QHash<qint64, QString> m_allocations;
    // Invoices whose "Paying now" the user typed (or set with "Full") since
    // the last distribution: ticking another invoice keeps their amounts.
    QSet<qint64> m_typed;
    QList<qint64> m_selected;  // in tick order
    bool m_advance = false;
};
