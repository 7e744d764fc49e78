#include "features/parties/customers_screen.h"

#include "core/providers/customers_provider.h"
#include "features/parties/party_stores.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"

namespace {

PartyListAccess accessOf(CustomersProvider& store) {
    PartyListAccess a;
    a.store = &store;
    a.rows = [&store] {
        return QList<Party>(store.customers().begin(), store.customers().end());
    };
    a.record = [&store](int row) {
        return QVariant::fromValue(store.customers().at(row));
    };
    a.load = [&store](QString query) {
        return store.load(query);
    };
    a.loadMore = [&store] {
        return store.loadMore();
    };
    a.remove = [&store](int id) {
        return store.remove(id);
    };
    return a;
}

}  // namespace

CustomersScreen::CustomersScreen(QWidget* parent)
    : CustomersScreen(partyStore<CustomersProvider>(), parent) {}

CustomersScreen::CustomersScreen(CustomersProvider& store, QWidget* parent)
    : PartyListScreen(PartyKind::Customer, accessOf(store), parent) {
    setObjectName(QStringLiteral("CustomersScreen"));
    build(QStringLiteral("Customers"));
}

QString CustomersScreen::text(const QString& english) const {
    const QString own = customerListText(AppLocalizations::of().localeName(), english);
    return own != english ? own : translateUiText(english);
}

QString CustomersScreen::deleteTitle() const {
    return translateUiText(QStringLiteral("Delete Customer"));
}

QString CustomersScreen::deleteText(const QString& name) const {
    return translateUiText(QStringLiteral("Delete Customer")) + QStringLiteral(" \"") + name +
           QStringLiteral("\"? ") + translateUiText(QStringLiteral("This cannot be undone."));
}

PartyListScreen::EmptyTexts CustomersScreen::emptyTexts() const {
    return {QStringLiteral("No customers yet"),
            QStringLiteral("Add your first customer to start tracking receivables."),
            QStringLiteral("Add Customer")};
}
