/*
 * Binds the shared party list store to customers by filling its source with calls to the parties
 * repository. Paging and row keeping are left to the base class, and the second constructor takes
 * any other source.
 */
#include "core/providers/customers_provider.h"

#include "core/repositories/parties_repository.h"

namespace {

// The functions capture nothing and ask for the repository instance on each call, so building the
// provider does not touch the repository.
PartyListSource<Customer> repositorySource() {
    PartyListSource<Customer> source;
    source.page = [](int limit, int page, QString query) {
        return PartiesRepository::instance().getCustomersPage(limit, page, query);
    };
    source.all = [] {
        return PartiesRepository::instance().getCustomers();
    };
    source.save = [](PartyBody body) {
        return PartiesRepository::instance().saveCustomer(body);
    };
    source.update = [](int id, PartyBody body) {
        return PartiesRepository::instance().updateCustomer(id, body);
    };
    source.remove = [](int id) {
        return PartiesRepository::instance().deleteCustomer(id);
    };
    return source;
}

}  // namespace

CustomersProvider::CustomersProvider(QObject* parent)
    : CustomersProvider(repositorySource(), parent) {}

CustomersProvider::CustomersProvider(PartyListSource<Customer> source, QObject* parent)
    : PartyListStore<Customer>(std::move(source), parent) {}
