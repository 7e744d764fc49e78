#pragma once

#include "core/models/party_ledger.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

class QWidget;

// What the ledger, statement of account and outstanding screens read
// through and hand their documents to. Empty members use the accounting
// repository, PdfService and the date picker dialog; tests replace them.
struct LedgerDeps {
    std::function<QCoro::Task<LedgerPage>(qint64 partyId, QString type, int page, int limit,
                                          QDate from, QDate to)>
        page;
    std::function<QCoro::Task<LedgerPage>(qint64 partyId, QString type, QDate from, QDate to,
                                          int pageSize)>
        whole;
    std::function<QCoro::Task<OutstandingPage>(QString type, int page, QString query)> outstanding;
    std::function<QCoro::Task<QByteArray>(QVariantMap business, QVariantList entries,
                                          QString partyName, QString partyType,
                                          QVariantMap summary)>
        statement;
    // Saves and opens the PDF as "<name>.pdf".
    std::function<QCoro::Task<QString>(QByteArray pdf, QString name)> share;
    // A day between `first` and `last`, opening on `initial` (clamped); none
    // when cancelled.
    std::function<QCoro::Task<std::optional<QDate>>(QDate initial, QDate first, QDate last,
                                                    QWidget* parent)>
        pickDate;
    // The signed-in business as the statement's header reads it.
    std::function<QVariantMap()> business;

    // Fills every empty member with the real one.
    LedgerDeps withDefaults() const;
};

namespace ledger_screens {

// The statement rows and summary PdfService reads.
QVariantList statementEntries(const QList<LedgerEntry>& entries);

}  // namespace ledger_screens
