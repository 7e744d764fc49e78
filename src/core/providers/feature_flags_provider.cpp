/*
 * Keeps the module switches in memory as plain flags, backed by the preferences store. A deferred
 * load() fills them once, after which setFlag() writes each change to both places and emits
 * changed(). Access by key goes through slot(), which maps a key to its member. A new switch
 * therefore has to be added to load(), keys() and slot() alike.
 */
#include "core/providers/feature_flags_provider.h"
#include "core/config/preference_keys.h"

#include "core/platform/preferences.h"

#include <QTimer>

FeatureFlagsProvider::FeatureFlagsProvider(QObject* parent) : QObject(parent) {
    // The zero timer runs load() from the event loop, so whoever creates the provider can connect
    // to changed() first. With `this` as context, the call is dropped if the provider is destroyed
    // before then.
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
    // Set before the signal, so listeners already see isLoaded() as true.
    m_loaded = true;
    emit changed();
}

const QList<QLatin1String>& FeatureFlagsProvider::keys() {
    using namespace PreferenceKeys;
    static const QList<QLatin1String> all{
        featureQuotations,  featureSalesOrders,       featureDeliveryChallans,
        featureCreditNotes, featureRecurringInvoices, featurePurchaseOrders,
        featureDebitNotes,  featureAccounting,        featureProforma,
    };
    return all;
}

bool* FeatureFlagsProvider::slot(QLatin1String key) {
    using namespace PreferenceKeys;
    // Built on every call, unlike the static list in keys(), because it points at this object's
    // own members.
    const std::pair<QLatin1String, bool*> table[] = {
        {featureQuotations, &m_quotations},
        {featureSalesOrders, &m_salesOrders},
        {featureDeliveryChallans, &m_deliveryChallans},
        {featureCreditNotes, &m_creditNotes},
        {featureRecurringInvoices, &m_recurring},
        {featurePurchaseOrders, &m_purchaseOrders},
        {featureDebitNotes, &m_debitNotes},
        {featureAccounting, &m_accounting},
        {featureProforma, &m_proforma},
    };
    for (const auto& [k, flag] : table)
        if (k == key)
            return flag;
    return nullptr;
}

bool FeatureFlagsProvider::flag(QLatin1String key) const {
    // The cast lets the const reader share slot() with setFlag(); the flag is only read through
    // it.
    const bool* f = const_cast<FeatureFlagsProvider*>(this)->slot(key);
    return !f || *f;
}

// The preferences store answers at once here, so a switch turned before the
// stored values were read is written all the same, and the read then finds it.
void FeatureFlagsProvider::setFlag(QLatin1String key, bool value) {
    bool* f = slot(key);
    if (!f)
        return;
    *f = value;
    // Stored before the signal, so a listener that reads the preferences finds the new value too.
    Preferences::instance().setBool(QString(key), value);
    emit changed();
}
