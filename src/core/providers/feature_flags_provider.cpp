#include "core/providers/feature_flags_provider.h"

#include "core/platform/preferences.h"

#include <QTimer>

FeatureFlagsProvider::FeatureFlagsProvider(QObject* parent) : QObject(parent) {
    QTimer::singleShot(0, this, &FeatureFlagsProvider::load);
}

void FeatureFlagsProvider::load() {
    const Preferences& prefs = Preferences::instance();
    const auto read = [&prefs](const char* key) {
        return prefs.getBool(QString::fromLatin1(key)).value_or(true);
    };
    m_quotations = read("feature_quotations");
    m_proforma = read("feature_proforma");
    m_salesOrders = read("feature_sales_orders");
    m_deliveryChallans = read("feature_delivery_challans");
    m_creditNotes = read("feature_credit_notes");
    m_recurring = read("feature_recurring_invoices");
    m_purchaseOrders = read("feature_purchase_orders");
    m_debitNotes = read("feature_debit_notes");
    m_accounting = read("feature_accounting");
    m_loaded = true;
    emit changed();
}
