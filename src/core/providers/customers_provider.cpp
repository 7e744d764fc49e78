#include "core/providers/customers_provider.h"

#include "core/repositories/parties_repository.h"

namespace {

PartyListSource<Customer> repositorySource() {
    PartyListSource<Customer> source;
    source.page = [](int limit, int page, QString query) {
        return PartiesRepository::instance().getCustomersPage(limit, page, query);
    };
    source.all = [] {
        return PartiesRepository::instance().getCustomers();
    };
    source.save = [](QJsonObject fields) {
        return PartiesRepository::instance().saveCustomer(fields);
    };
    source.update = [](int id, QJsonObject fields) {
        return PartiesRepository::instance().updateCustomer(id, fields);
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
