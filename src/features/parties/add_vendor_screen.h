#pragma once

#include "features/parties/party_form_screen.h"

class VendorsProvider;

// Creates a vendor, or edits the one given as the route argument; a
// CarryOver argument presets state and city.
class AddVendorScreen : public PartyFormScreen {
    Q_OBJECT
public:
    // Over the application's VendorsProvider.
    explicit AddVendorScreen(const QVariant& argument = {}, QWidget* parent = nullptr);
    AddVendorScreen(VendorsProvider& store, const QVariant& argument, QWidget* parent = nullptr);
};
