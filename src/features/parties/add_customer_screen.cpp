/*
 * Ties the shared party form to customers; the adapter from partyFormStore() only refers to the
 * store, so the store must outlive the screen.
 */
#include "features/parties/add_customer_screen.h"

#include "core/providers/customers_provider.h"
#include "features/parties/party_stores.h"

AddCustomerScreen::AddCustomerScreen(const QVariant& argument, QWidget* parent)
    : AddCustomerScreen(partyStore<CustomersProvider>(), argument, parent) {}

AddCustomerScreen::AddCustomerScreen(CustomersProvider& store, const QVariant& argument,
                                     QWidget* parent)
    : PartyFormScreen(PartyKind::Customer, partyFormStore(store), argument, parent) {}
