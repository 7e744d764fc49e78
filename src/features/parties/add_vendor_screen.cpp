#include "features/parties/add_vendor_screen.h"

#include "core/providers/vendors_provider.h"
#include "features/parties/party_stores.h"

namespace {

PartyFormStore storeOf(VendorsProvider& store) {
    PartyFormStore s;
    s.save = [&store](QJsonObject fields) {
        return store.save(fields);
    };
    s.update = [&store](int id, QJsonObject fields) {
        return store.update(id, fields);
    };
    return s;
}

}  // namespace

AddVendorScreen::AddVendorScreen(const QVariant& argument, QWidget* parent)
    : AddVendorScreen(partyStore<VendorsProvider>(), argument, parent) {}

AddVendorScreen::AddVendorScreen(VendorsProvider& store, const QVariant& argument, QWidget* parent)
    : PartyFormScreen(PartyKind::Vendor, storeOf(store), argument, parent) {}
