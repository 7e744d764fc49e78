#pragma once

#include "features/parties/party_list_screen.h"

class CustomersProvider;

// The customers of the business, paged and searchable, with each one's
// balance; adds, edits and deletes customers and opens their ledger or
// statement. Its own words follow the language: Hindi and Marathi for the
// title, search hint, add action and balance words.
class CustomersScreen : public PartyListScreen {
    Q_OBJECT
public:
    // Over the application's CustomersProvider.
    explicit CustomersScreen(QWidget* parent = nullptr);
    explicit CustomersScreen(CustomersProvider& store, QWidget* parent = nullptr);

protected:
    QString text(const QString& english) const override;
    QString addRoute() const override { return QStringLiteral("/customers/add"); }
    QString deleteTitle() const override;
    QString deleteText(const QString& name) const override;
    EmptyTexts emptyTexts() const override;
};
