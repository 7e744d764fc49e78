/*
 * Fills one ActionRegistry by passing it in turn to the register function of each area of the
 * program. The server's constructor does this before it creates the Dispatcher, which keeps a
 * reference to the same registry.
 */
#include "app/module_registry.h"

#include "modules/modules.h"

namespace srv {

// Runs before start() opens the database, so the register functions get the registry alone and no
// store. An action that is not registered is not found by bodyRuleOf, which then allows its body
// only kPublicBytes.
void registerAllModules(ActionRegistry& registry) {
    registerAuthModule(registry);
    registerPartiesModule(registry);
    registerSettingsModule(registry);
    registerSalesModule(registry);
    registerBusinessSetupActions(registry);
    registerSalesOverdueActions(registry);
    registerInventoryModule(registry);
    registerPurchaseModule(registry);
    registerDashboardModule(registry);
    registerPricingToolsActions(registry);
    registerAccountingReadActions(registry);
    registerAccountingGstActions(registry);
    registerAccountingPaymentActions(registry);
    registerAccountingLedgerActions(registry);
    registerItemFieldActions(registry);
    registerRecurringModule(registry);
    registerSalesmanCommissionActions(registry);
    registerFixedAssetActions(registry);
    registerImportActions(registry);
    registerPartyRateActions(registry);
    registerCombineActions(registry);
    registerGodownActions(registry);
    registerSerialNumberActions(registry);
    registerUpdateActions(registry);
    registerSettingsAccountActions(registry);
    registerGstToolsActions(registry);
    registerEInvoiceActions(registry);
    registerTallyActions(registry);
    registerSettingsUserActions(registry);
    registerAccountingChartActions(registry);
    registerAccountingBankActions(registry);
    registerRegisterActions(registry);
    registerStatementActions(registry);
    registerSettingsInvoiceActions(registry);
    registerSettingsRestoreActions(registry);
    registerChequeActions(registry);
    registerBookActions(registry);
    // Last addition: bodyRuleOf looks actions up without a lock of its own, so registration must
    // be over before the server listens.
    registerBooksCloseActions(registry);
}

}  // namespace srv
