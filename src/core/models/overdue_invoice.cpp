/*
 * Reads one object of the server's overdue list into an OverdueInvoice by passing each field to a
 * shared JSON reader.
 */
#include "core/models/overdue_invoice.h"

#include "core/models/json_fields.h"

namespace {

// Text that is no ISO date comes out as an invalid QDate, not an error; the trim keeps a leading
// blank from spoiling the parse.
QDate dateOf(const QJsonObject& o, const char* key) {
    return QDate::fromString(jsonfields::textForm(o, QLatin1String(key)).trimmed(), Qt::ISODate);
}

}  // namespace

OverdueInvoice OverdueInvoice::fromJson(const QJsonObject& o) {
    using jsonfields::at;
    OverdueInvoice r;
    r.id = parseInt(at(o, "id"));
    r.customerId = parseInt(at(o, "customer_id"));
    r.partyName = jsonfields::textForm(o, QLatin1String("party_name"));
    r.partyPhone = jsonfields::textForm(o, QLatin1String("party_phone"));
    r.invoiceNumber = jsonfields::textForm(o, QLatin1String("invoice_number"));
    r.date = dateOf(o, "date");
    r.dueDate = dateOf(o, "due_date");
    r.total = parseMoney(at(o, "total"));
    r.dueAmount = parseMoney(at(o, "due_amount"));
    r.daysOverdue = parseInt(at(o, "days_overdue"));
    return r;
}
