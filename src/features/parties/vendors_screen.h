#pragma once

#include "features/parties/party_list_screen.h"

class VendorsProvider;
struct Vendor;

// The vendors (suppliers) of the business, paged and searchable, with what
// the business owes each; adds, edits and deletes vendors, opens their
// ledger or statement, and records a bill payment or an advance.
class VendorsScreen : public PartyListScreen {
    Q_OBJECT
public:
    // Over the application's VendorsProvider.
    explicit VendorsScreen(QWidget* parent = nullptr);
    explicit VendorsScreen(VendorsProvider& store, QWidget* parent = nullptr);

    // The two payment actions of a row; each completes when its dialog is
    // done (or, without unpaid bills, once the notice is shown).
    QCoro::Task<> showPaymentDialog(Vendor vendor);
    QCoro::Task<> showAdvanceDialog(Vendor vendor);

protected:
    QString text(const QString& english) const override { return english; }
    QString addRoute() const override { return QStringLiteral("/vendors/add"); }
    QList<MenuEntry> extraEntries() const override;
    QCoro::Task<> runExtra(int row, QString value) override;
    QString deleteTitle() const override;
    QString deleteText(const QString& name) const override;
    EmptyTexts emptyTexts() const override;

private:
    VendorsProvider& m_store;
};
