#include "features/parties/add_customer_screen.h"

#include "core/providers/customers_provider.h"
#include "features/parties/party_stores.h"

namespace {

PartyFormStore storeOf(CustomersProvider& store) {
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

AddCustomerScreen::AddCustomerScreen(const QVariant& argument, QWidget* parent)
    : AddCustomerScreen(partyStore<CustomersProvider>(), argument, parent) {}

AddCustomerScreen::AddCustomerScreen(CustomersProvider& store, const QVariant& argument,
                                     QWidget* parent)
    : PartyFormScreen(PartyKind::Customer, storeOf(store), argument, parent) {}
