#include "core/providers/feature_flags_provider.h"
#include "core/config/preference_keys.h"

#include "core/platform/preferences.h"

#include <QTimer>

FeatureFlagsProvider::FeatureFlagsProvider(QObject* parent) : QObject(parent) {
    QTimer::singleShot(0, this, &FeatureFlagsProvider::load);
}

void FeatureFlagsProvider::load() {
    const Preferences& prefs = Preferences::instance();
    const auto read = [&prefs](QLatin1String key) {
        return prefs.getBool(QString(key)).value_or(true);
    };
    m_quotations = read(PreferenceKeys::featureQuotations);
    m_proforma = read(PreferenceKeys::featureProforma);
    m_salesOrders = read(PreferenceKeys::featureSalesOrders);
    m_deliveryChallans = read(PreferenceKeys::featureDeliveryChallans);
    m_creditNotes = read(PreferenceKeys::featureCreditNotes);
    m_recurring = read(PreferenceKeys::featureRecurringInvoices);
    m_purchaseOrders = read(PreferenceKeys::featurePurchaseOrders);
    m_debitNotes = read(PreferenceKeys::featureDebitNotes);
    m_accounting = read(PreferenceKeys::featureAccounting);
    m_loaded = true;
    emit changed();
}
