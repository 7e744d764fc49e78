/*
 * Fills the shared party list with customer rows, wording and the route of the add form.
 */
#include "features/parties/customers_screen.h"

#include "core/providers/customers_provider.h"
#include "features/parties/party_stores.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"

CustomersScreen::CustomersScreen(QWidget* parent)
    : CustomersScreen(partyStore<CustomersProvider>(), parent) {}

CustomersScreen::CustomersScreen(CustomersProvider& store, QWidget* parent)
    : PartyListScreen(PartyKind::Customer, partyListAccess(store), parent) {
    setObjectName(QStringLiteral("CustomersScreen"));
    // Called here because virtual calls made in the base constructor would not reach the overrides
    // below.
    build(QStringLiteral("Customers"));
}

QString CustomersScreen::text(const QString& english) const {
    // Getting the English back unchanged counts as having no wording of its own, and the general
    // translation is used then.
    const QString own = customerListText(AppLocalizations::of().localeName(), english);
    return own != english ? own : translateUiText(english);
}

QString CustomersScreen::deleteTitle() const {
    return translateUiText(QStringLiteral("Delete Customer"));
}

QString CustomersScreen::deleteText(const QString& name) const {
    // In English this reads: Delete Customer "Corner Shop"? This cannot be undone.
    return translateUiText(QStringLiteral("Delete Customer")) + QStringLiteral(" \"") + name +
           QStringLiteral("\"? ") + translateUiText(QStringLiteral("This cannot be undone."));
}

PartyListScreen::EmptyTexts CustomersScreen::emptyTexts() const {
    return {QStringLiteral("No customers yet"),
            QStringLiteral("Add your first customer to start tracking receivables."),
            QStringLiteral("Add Customer")};
}
