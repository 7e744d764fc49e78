#include "core/providers/vendors_provider.h"

#include "core/repositories/parties_repository.h"

namespace {

PartyListSource<Vendor> repositorySource() {
    PartyListSource<Vendor> source;
    source.page = [](int limit, int page, QString query) {
        return PartiesRepository::instance().getVendorsPage(limit, page, query);
    };
    source.all = [] {
        return PartiesRepository::instance().getVendors();
    };
    source.save = [](QJsonObject fields) {
        return PartiesRepository::instance().saveVendor(fields);
    };
    source.update = [](int id, QJsonObject fields) {
        return PartiesRepository::instance().updateVendor(id, fields);
    };
    source.remove = [](int id) {
        return PartiesRepository::instance().deleteVendor(id);
    };
    return source;
}

}  // namespace

VendorsProvider::VendorsProvider(QObject* parent) : VendorsProvider(repositorySource(), parent) {}

VendorsProvider::VendorsProvider(PartyListSource<Vendor> source, QObject* parent)
    : PartyListStore<Vendor>(std::move(source), parent) {}
