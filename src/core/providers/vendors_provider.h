#pragma once

#include "core/models/vendor.h"
#include "core/providers/party_list_store.h"

// The vendors shared by the screens: the list screen reads it page by page
// with the search typed, purchase forms read every vendor. Makes no request
// until a screen asks.
class VendorsProvider : public PartyListStore<Vendor> {
    Q_OBJECT
public:
    // Over PartiesRepository.
    explicit VendorsProvider(QObject* parent = nullptr);
    explicit VendorsProvider(PartyListSource<Vendor> source, QObject* parent = nullptr);

    const QList<Vendor>& vendors() const { return rows(); }
};
