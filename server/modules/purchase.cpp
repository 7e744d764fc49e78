// /purchase.php: purchase bills and their payments, vendor advances, expenses,
// purchase orders with goods receipt and returns, and debit notes. Each group
// of actions lives in its own purchase_*.cpp file; the two purchase reports
// in purchase_reports.cpp.

#include "modules/modules.h"
#include "modules/purchase_common.h"

namespace srv {

void registerPurchaseModule(ActionRegistry& registry) {
    purchase::registerBillActions(registry);
    purchase::registerOrderActions(registry);
    purchase::registerReportActions(registry);
}

}  // namespace srv
