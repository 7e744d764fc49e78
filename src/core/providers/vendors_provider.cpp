/*
 * Connects the generic party list store to vendors. The default constructor builds a source of
 * five callbacks that forward to PartiesRepository and passes it to the constructor that accepts
 * any source.
 */
#include "core/providers/vendors_provider.h"

#include "core/repositories/parties_repository.h"

namespace {

PartyListSource<Vendor> repositorySource() {
    PartyListSource<Vendor> source;
    // Each callback looks the repository up when it is called, so building the source does not
    // touch it.
    source.page = [](int limit, int page, QString query) {
        return PartiesRepository::instance().getVendorsPage(limit, page, query);
    };
    source.all = [] {
        return PartiesRepository::instance().getVendors();
    };
    source.save = [](PartyBody body) {
        return PartiesRepository::instance().saveVendor(body);
    };
    source.update = [](int id, PartyBody body) {
        return PartiesRepository::instance().updateVendor(id, body);
    };
    source.remove = [](int id) {
        return PartiesRepository::instance().deleteVendor(id);
    };
    return source;
}

}  // namespace

VendorsProvider::VendorsProvider(QObject* parent) : VendorsProvider(repositorySource(), parent) {}

// A source passed in directly takes the place of PartiesRepository altogether.
VendorsProvider::VendorsProvider(PartyListSource<Vendor> source, QObject* parent)
    : PartyListStore<Vendor>(std::move(source), parent) {}
