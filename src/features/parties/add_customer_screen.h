#pragma once

#include "features/parties/party_form_screen.h"

class CustomersProvider;

// Creates a customer, or edits the one given as the route argument; a
// CarryOver argument presets state and city.
class AddCustomerScreen : public PartyFormScreen {
    Q_OBJECT
public:
    // Over the application's CustomersProvider.
    explicit AddCustomerScreen(const QVariant& argument = {}, QWidget* parent = nullptr);
    AddCustomerScreen(CustomersProvider& store, const QVariant& argument,
                      QWidget* parent = nullptr);
};
