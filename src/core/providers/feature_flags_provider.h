#pragma once

#include <QList>
#include <QObject>
#include <QString>

// The nine module switches ("feature_quotations" and so on in the
// preferences store). Every switch is on until the user turns it off.
//
// Construction sets all nine on and reads the stored values on the next turn
// of the event loop (a missing or non-boolean value leaves the switch on),
// then emits changed() once. Views that show or hide a module connect to
// changed() and rebuild.
class FeatureFlagsProvider : public QObject {
    Q_OBJECT
public:
    explicit FeatureFlagsProvider(QObject* parent = nullptr);

    bool showQuotations() const { return m_quotations; }
    bool showProforma() const { return m_proforma; }
    bool showSalesOrders() const { return m_salesOrders; }
    bool showDeliveryChallans() const { return m_deliveryChallans; }
    bool showCreditNotes() const { return m_creditNotes; }
    bool showRecurring() const { return m_recurring; }
    bool showPurchaseOrders() const { return m_purchaseOrders; }
    bool showDebitNotes() const { return m_debitNotes; }
    bool showAccounting() const { return m_accounting; }
    // The nine preference keys, in the order the settings list their switches.
    static const QList<QLatin1String>& keys();
    // The flag stored under `key` (true when it is not one of the nine).
    bool flag(QLatin1String key) const;
    // Sets the flag at once, stores it, then emits changed(). Keys other than
    // the nine change nothing.
    void setFlag(QLatin1String key, bool value);
    // True once the stored values have been read.
    bool isLoaded() const { return m_loaded; }

signals:
    void changed();

private:
    void load();
    bool* slot(QLatin1String key);

    bool m_quotations = true;
    bool m_proforma = true;
    bool m_salesOrders = true;
    bool m_deliveryChallans = true;
    bool m_creditNotes = true;
    bool m_recurring = true;
    bool m_purchaseOrders = true;
    bool m_debitNotes = true;
    bool m_accounting = true;
    bool m_loaded = false;
};
