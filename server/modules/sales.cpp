// /sales.php: sales invoices and payments, quotations and proforma invoices,
// sales orders, delivery challans and credit notes. Each group of actions
// lives in its own sales_*.cpp file.

#include "modules/modules.h"
#include "modules/sales_common.h"

namespace srv {

void registerSalesModule(ActionRegistry& registry) {
    sales::registerInvoiceActions(registry);
    sales::registerQuotationAndOrderActions(registry);
    sales::registerChallanAndCreditNoteActions(registry);
    sales::registerConversionActions(registry);
}

}  // namespace srv
