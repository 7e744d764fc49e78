#pragma once

// The GSTR-2B file a business downloads from the GST portal, read for the
// match with its purchase bills and debit notes. The supplier invoices of
// the B2B section and the suppliers' notes of the CDNR section are read:
// `data` (inside an outer object that also holds `chksum`, or alone) with
// `gstin`, `rtnprd` (MMYYYY), `docdata.b2b` [{ctin, trdnm, inv [{inum, dt,
// val, items [{rt, txval, igst, cgst, sgst, cess}]}]}] and `docdata.cdnr`
// [{ctin, trdnm, nt [{ntnum, typ ("C" or "D"), dt, val, items […]}]}]. Every
// other key is ignored; a missing or odd one reads as empty or 0, never as
// an error.

#include <QJsonValue>
#include <QList>
#include <QString>

namespace srv::gstr2b {

struct PortalInvoice {
    QString supplierGstin;  // normalised (trimmed, upper-case)
    QString supplierName;
    QString number;  // as the portal gave it
    QString key;     // invoiceKey(number)
    QString serial;  // serialKey(number)
    QString date;    // as the portal gave it (DD-MM-YYYY)
    qint64 valuePaise = 0;
    qint64 taxablePaise = 0;
    qint64 taxPaise = 0;  // IGST + CGST + SGST + cess
    qint64 igstPaise = 0;
    qint64 cgstPaise = 0;
    qint64 sgstPaise = 0;
};

struct PortalFile {
    QString gstin;
    int month = 0;  // 1-12 from rtnprd; 0 when it did not say
    int year = 0;
    // The suppliers' invoices, and their debit notes (which add to the
    // credit as an invoice does: the books hold them as bills).
    QList<PortalInvoice> invoices;
    // The suppliers' credit notes, which take credit back: the books hold
    // them as debit notes. Their figures are as the file gives them, not
    // negated.
    QList<PortalInvoice> creditNotes;
    // "MM-YYYY", or empty without a readable rtnprd.
    QString period() const;
};

// An invoice number as the match compares it: upper-cased, without the
// separators between its letters and digits (anything else: blanks, "-",
// "/", "."), so VB-101, vb 101 and VB/101 are one number.
QString invoiceKey(const QString& number);
// The same with the number at its end read as a number, so its leading
// zeros do not count within the same prefix: INV-7, INV-007 and inv 07 are
// one number, INV/2025/7 and INV-2025-007 another. A number that does not
// end in digits has none (empty).
QString serialKey(const QString& number);
// The same when the number's key is at hand.
QString serialKey(const QString& number, const QString& key);

// Reads the value sent as `data`: a portal file object, or a list of them
// (their invoices together; the first readable rtnprd and gstin count).
// Anything else raises ApiError 422. Never throws for odd content.
PortalFile read(const QJsonValue& data);

}  // namespace srv::gstr2b
