#pragma once

#include "core/models/customer.h"
#include "core/providers/party_list_store.h"

// The customers shared by the screens: the list screen reads it page by page
// with the search typed, entry forms read every customer. Makes no request
// until a screen asks.
class CustomersProvider : public PartyListStore<Customer> {
    Q_OBJECT
public:
    // Over PartiesRepository.
    explicit CustomersProvider(QObject* parent = nullptr);
    explicit CustomersProvider(PartyListSource<Customer> source, QObject* parent = nullptr);

    const QList<Customer>& customers() const { return rows(); }
};
