/*
 * Ties the shared party form to vendors, with saves and updates going to a VendorsProvider that
 * must outlive the screen.
 */
#include "features/parties/add_vendor_screen.h"

#include "core/providers/vendors_provider.h"
#include "features/parties/party_stores.h"

AddVendorScreen::AddVendorScreen(const QVariant& argument, QWidget* parent)
    : AddVendorScreen(partyStore<VendorsProvider>(), argument, parent) {}

AddVendorScreen::AddVendorScreen(VendorsProvider& store, const QVariant& argument, QWidget* parent)
    : PartyFormScreen(PartyKind::Vendor, partyFormStore(store), argument, parent) {}
