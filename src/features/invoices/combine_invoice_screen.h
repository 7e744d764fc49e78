#pragma once

#include "core/models/combinable.h"
#include "ui_base/widgets/list_core.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Bills several pending sales orders and delivery challans of one customer
// with one invoice: choose the customer, tick documents, and the invoice
// form opens filled from them. The screen itself writes nothing; the saved
// invoice names the documents and the server settles them.
class CombineInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    using View = ListCore::View;

    explicit CombineInvoiceScreen(QWidget* parent = nullptr);

    QCoro::Task<> load();
    // Opens the invoice form with the selected documents and waits until it
    // closes; then the selection empties and the lists reload.
    QCoro::Task<> createInvoice();

    // Makes `customerId` the chosen party (also when it already was) and
    // empties both selections.
    void chooseParty(qint64 customerId);
    void setOrderTicked(qint64 id, bool ticked);
    void setChallanTicked(qint64 id, bool ticked);
    // The "Select all" / "Clear" buttons of the two sections.
    void toggleAllOrders();
    void toggleAllChallans();

    View view() const;
    const CombinableDocuments& documents() const { return m_docs; }
    std::optional<qint64> chosenParty() const { return m_party; }
    const QSet<qint64>& selectedOrders() const { return m_orderIds; }
    const QSet<qint64>& selectedChallans() const { return m_challanIds; }
    QComboBox* partyField() const { return m_partyField; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* ordersToggle() const { return m_ordersToggle; }
    QPushButton* challansToggle() const { return m_challansToggle; }
    QList<QCheckBox*> orderChecks() const { return m_orderChecks; }
    QList<QCheckBox*> challanChecks() const { return m_challanChecks; }
    QWidget* bottomBar() const { return m_bottomBar; }
    QWidget* bodyWidget() const;

private:
    void rebuild();
    void rebuildSections();
    void syncChecks();
    void refreshSelection();
    QWidget* section(const QString& heading, QPushButton*& toggle,
                     void (CombineInvoiceScreen::*)());

    CombinableDocuments m_docs;
    std::optional<qint64> m_party;
    QSet<qint64> m_orderIds;
    QSet<qint64> m_challanIds;

    ListCore* m_core = nullptr;
    QWidget* m_listPage = nullptr;
    QComboBox* m_partyField = nullptr;
    QVBoxLayout* m_sections = nullptr;
    QPushButton* m_ordersToggle = nullptr;
    QPushButton* m_challansToggle = nullptr;
    QList<QCheckBox*> m_orderChecks;
    QList<QCheckBox*> m_challanChecks;
    QWidget* m_bottomBar = nullptr;
    QPushButton* m_create = nullptr;
};
