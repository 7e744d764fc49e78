#pragma once

#include "core/models/tally_import_records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Reading Tally's XML: export files the user picks and the replies of Tally's
// XML server. The text is read as UTF-8 bytes in one pass by a small
// well-formedness-checking reader of its own (elements, attributes, text,
// CDATA, comments, processing instructions; no DTD), which keeps only the
// elements of the record at hand and views into the bytes, so a large export
// costs little beyond its bytes and the records found. Tally is an outside
// party, so its text is read defensively:
//
// - no DTD is processed: a document with a DOCTYPE fails as malformed XML
//   does, so no entity of the file's own is ever expanded;
// - character references that XML 1.0 forbids (Tally writes "&#4;" before
//   its reserved group names) are dropped where they stand, in text and in
//   attribute values, so such exports read; any other malformed text still
//   fails;
// - the nesting depth, the attributes of an element and the size of a file
//   are bounded, and the reading takes time in proportion to the bytes.
//
// Failures are AppError with a text for the user. Nothing here touches
// widgets; the readers run on any thread.
namespace tally_xml {

// What one pass over an export file finds, each list in document order.
struct Records {
    QList<TallyPartyRecord> ledgers;
    QList<TallyProductRecord> stockItems;
    QList<TallyInvoiceRecord> vouchers;  // every voucher, each with its taxes
    QList<TallyPaymentRecord> payments;
    bool empty() const {
        return ledgers.isEmpty() && stockItems.isEmpty() && vouchers.isEmpty() &&
               payments.isEmpty();
    }
};

// Files larger than this are refused before they are read.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
// Elements nested deeper than this make a document fail.
constexpr int kMaxDepth = 200;
// An element with more attributes than this makes a document fail (Tally
// writes a few).
constexpr int kMaxAttributes = 10'000;

// The bytes of a file as text: a UTF-16 byte-order mark (FF FE little-endian,
// FE FF big-endian; a last odd byte is ignored), else UTF-8, else, when that
// is not valid UTF-8, Latin-1.
QString decode(const QByteArray& bytes);

// The text with character references to characters XML 1.0 forbids removed.
QString withoutForbiddenReferences(const QString& text);

// Reads the four kinds of records in one pass. `progress`, when given, is
// called now and then with the share read (0 to 1) from the reading thread.
// Raises AppError when the text is not well-formed XML or is refused.
Records readAll(const QString& text, const std::function<void(double)>& progress = {});

// Decodes and reads a whole file's bytes.
Records readFile(QByteArray bytes, const std::function<void(double)>& progress = {});

// The single readings, each over the whole text.
QList<TallyPartyRecord> ledgers(const QString& text);
QList<TallyProductRecord> stockItems(const QString& text);
QList<TallyInvoiceRecord> fileVouchers(const QString& text);
QList<TallyPaymentRecord> payments(const QString& text);
// The "Stock Summary" reply: pairs of DSPACCNAME and DSPSTKINFO under ENVELOPE.
QList<TallyProductRecord> stockSummary(const QString& text);
// The "Voucher Register" reply, for the voucher type name `typeName`. A
// voucher is read as a file's is (fileVouchers), typed `typeName`.
QList<TallyInvoiceRecord> liveVouchers(const QString& text, const QString& typeName);

// Cleaning rules, exposed for tests.
// Every character but digits, "." and "-" removed, read as a number.
double amount(const QString& text, double fallback = 0);
// The same with "-" removed too.
double quantity(const QString& text, double fallback = 0);
// "20240405" → "2024-04-05"; any other text unchanged.
QString dateForm(const QString& text);

}  // namespace tally_xml
