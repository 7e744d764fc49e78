#pragma once

#include "core/models/customer.h"
#include "core/models/paginated_result.h"
#include "core/models/vendor.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

// The client's access to the server module "/parties.php": customers and
// vendors, one list on the server told apart by `type`.
//
// Page 1 without a search, and every whole-list read, is kept for the
// signed-in business (the records as JSON in a snapshot, their main columns
// in a table) and answered from there while the server cannot be reached.
// Writes fail on an error status or a reply with success false; a write kept
// in the offline queue counts as done. Each write drops its list's snapshot.
class PartiesRepository : public RepositoryBase {
public:
    static PartiesRepository& instance();

    // Reads
    QCoro::Task<PaginatedResult<Customer>> getCustomersPage(int limit, int page,
                                                            QString query = {});
    QCoro::Task<PaginatedResult<Vendor>> getVendorsPage(int limit, int page, QString query = {});
    // Every row, asked in pages of 200 one after another.
    QCoro::Task<QList<Customer>> getCustomers();
    QCoro::Task<QList<Vendor>> getVendors();

    // Writes. The repository puts `type` (and `id` for an update) in front
    // of the body's fields.
    QCoro::Task<> saveCustomer(PartyBody body);
    QCoro::Task<> saveCustomer(NewCustomer customer);
    QCoro::Task<> updateCustomer(int id, PartyBody body);
    QCoro::Task<> deleteCustomer(int id);
    QCoro::Task<> saveVendor(PartyBody body);
    QCoro::Task<> updateVendor(int id, PartyBody body);
    QCoro::Task<> deleteVendor(int id);

    // The columns a customer or vendor leaves in its table: id, name, phone,
    // email, gstin, address, city, state, balance.
    static QVariantMap partyRow(const Party& party);

private:
    explicit PartiesRepository(ApiService& api) : RepositoryBase(api) {}

    QCoro::Task<> save(QString type, QString snapshotKey, QJsonObject fields);
    QCoro::Task<> update(QString type, QString snapshotKey, int id, QJsonObject fields);
    QCoro::Task<> remove(QString type, QString snapshotKey, QString table, int id);
};
