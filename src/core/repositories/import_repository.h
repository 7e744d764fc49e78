#pragma once

#include "core/import/spreadsheet_import.h"
#include "core/models/tally_import_records.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QStringList>

// The spreadsheet imports of the server modules "/inventory.php" (products)
// and "/parties.php" (customers and vendors): all rows in one request, each
// row an object of the type's field keys with text values.
//
// The reply's `success` is not read: any reply that arrives counts, and only
// a failure that is thrown is one. A write the client queued offline comes
// back as a result marked queued, without counts.
class ImportRepository : public RepositoryBase {
public:
    static ImportRepository& instance();

    // `rows`: the records to send (spreadsheet_import::usableRows).
    QCoro::Task<spreadsheet_import::Result> importRows(
        spreadsheet_import::ImportType type, QList<spreadsheet_import::ImportRecord> rows);

    // The request body: `type` for parties, then `rows`, each record's object.
    static QJsonObject requestBody(spreadsheet_import::ImportType type,
                                   const QList<spreadsheet_import::ImportRecord>& rows);
    // Reads `inserted`, `updated`, `skipped` (missing: 0) and `errors`
    // (missing: none; each element by its text).
    static spreadsheet_import::Result readResult(const QJsonObject& reply);

    // --- Tally XML import (definitions in import_repository_tally.cpp) ---
    // One record as the Tally readers made it, posted unchanged (its toJson)
    // to its module's upsert. Raises what ApiService.post raises.
    enum class TallyKind { Party, Product, Voucher, Payment };
    enum class TallyOutcome { Imported, Skipped, Queued };
    // What became of one record, and the server's word for a skip.
    struct TallyReply {
        TallyOutcome outcome = TallyOutcome::Imported;
        QString reason;  // a skip's `reason` ("Voucher type Receipt is not imported")
    };
    QCoro::Task<TallyReply> postTallyRecord(const TallyPartyRecord& record);
    QCoro::Task<TallyReply> postTallyRecord(const TallyProductRecord& record);
    QCoro::Task<TallyReply> postTallyRecord(const TallyInvoiceRecord& record);
    QCoro::Task<TallyReply> postTallyRecord(const TallyPaymentRecord& record);
    // The body as it stands.
    QCoro::Task<TallyReply> postTallyJson(TallyKind kind, QJsonObject body);
    // Skipped: the reply's `skipped` is the boolean true; queued: the write
    // waits in the offline queue; otherwise imported.
    static TallyOutcome readTallyOutcome(const QJsonObject& reply);
    // The outcome with the reply's `reason` text (empty when it has none).
    static TallyReply readTallyReply(const QJsonObject& reply);
    static QString tallyPath(TallyKind kind);
    // After an import: the cached lists the records may have changed.
    QCoro::Task<> dropTallySnapshots();

private:
    explicit ImportRepository(ApiService& api) : RepositoryBase(api) {}
};
